/*
 * Runs the letter-cart round as a state machine. EnterState does the opening work of each state;
 * after that Update leaves the states timed by a scene animation or by the flight, while the end
 * of a cue leaves Prompt, Question, Right and Wrong. BindCurricular turns the curriculum's
 * question into labels for the letter and box slots and works out the offset that the cart's
 * places and the touch tests share. The child's choice is held only as the cart's x until
 * ShowAnswer turns it into an answer index, which the merging, the judging and the answer's cue
 * then read.
 */
#include "Activities/DragAndDrop/ISDragAndDrop.h"

#include "Activities/ActivityNodes.h"
#include "Activities/ActivityServices.h"
#include "DataBase/TextLetters.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"

namespace {

const char* const kSource = "ISDragAndDrop.cpp";

// Does double duty: it is the label that shows an empty slot and the character that marks a gap in
// the cart text, so a gap letter can be passed to PlayLetter like any other.
const char* const BlankLetterAnimation = "#";
const char* const DropAnimation = "Drop";
const char* const QuestionAnimation = "Question";
const char* const AnswerAnimation = "Answer";
const char* const RightAnimation = "Right";
const char* const DoneAnimation = "Done";
const char* const FadeInAnimation = "FadeIn";
const char* const WrongAnimation = "Wrong";
const char* const MergeBox = "Merge";
const char* const NormalBox = "Normal";

// Box and cart x at places 1, 2 and 3 (before the row's offset).
constexpr int kBoxX[3] = {44, 148, 252};
// At each place the cart stands 57 to the right of slot 0's box (101 - 44, 205 - 148, 309 - 252).
// Change both tables together, or the row slips off the cart.
constexpr int kCartXAt[3] = {101, 205, 309};
constexpr int kBoxStep = 40;
constexpr int kLetterInset = 4;
constexpr float kBoxY = 194.0f;
constexpr float kLetterY = 208.0f;
constexpr float kCartY = 138.0f;
// Where the cart flies to.
constexpr float kFlyToX = 205.0f;
constexpr float kFlyToY = 56.0f;
// The strip along the bottom of the screen that grabs the cart.
constexpr int kGrabFromX = 95, kGrabToX = 353;
constexpr int kGrabFromY = 225, kGrabToY = 268;
// Free cart positions up to this (from the row's offset) count as place 1,
// beyond the second as place 3.
constexpr int kPlace1To = 154, kPlace3From = 255;
constexpr int kLetterDepth = 2, kStarsDepth = 5, kBeforeGapDepth = 3, kFromGapDepth = 1;

std::string firstLetter(const std::string& text) {
  const std::vector<std::string> letters = textletters::split(text);
  return letters.empty() ? std::string() : letters.front();
}

}  // namespace

ISDragAndDrop::~ISDragAndDrop() {
  // No activity cue may call back into a deleted activity; the music, which
  // has no callbacks, does not outlive it either.
  mOwnedCues.StopAll();
  ActivityCues::Stop(mMusicInstId);
}

void ISDragAndDrop::Destroy() { mCurricula = nullptr; }

// ---- start

void ISDragAndDrop::Init(FlashScene* scene, CurriculaBase* curricula) {
  mScene = scene;
  mCurricula = curricula;
  mNotify.stateChanged = [this](const ISSequencerStateChanged& r) { SequenceStateChangedCallback(r); };
  mSelected = -1;
  if (!ActivityRun::Begin(mCurricula, kSource, "DragAndDrop: no curriculum run; the activity ends\n",
                          [this] { return BindControls(); })) {
    // Set directly and not through EnterState, whose Exit branch calls into mCurricula, and there
    // may be none here.
    mState = Exit;
    return;
  }
  EnterState(Start);
  PlayMusic();
  ActivityServices::SendUIPageEvent("ShowRestart", 0);
}

// Finds the nodes and refuses the scene if one is missing. SetSlotDepth, MoveToPosition, MoveCart
// and others use the nodes without a null check, so nothing past Init may run after a false
// result.
bool ISDragAndDrop::BindControls() {
  using ActivityNodes::Child;
  bool whole = mScene != nullptr;
  for (int i = 0; i < kSlots; ++i) {
    mLetterNodes[i] = Child<FlashAnimatedElement>(mScene, "Letter" + std::to_string(i));
    mBoxNodes[i] = Child<FlashAnimatedElement>(mScene, "Box" + std::to_string(i));
    whole = whole && mLetterNodes[i] && mBoxNodes[i];
  }
  mCart = Child<SpriteNode>(mScene, "Cart");
  FlashNode* stars = mScene ? mScene->GetChild("Stars", false) : nullptr;
  if (!whole || !mCart || !stars) {
    // Without every letter, box and the cart the word cannot be shown.
    ACTIVITY_TRACE(kSource, "DragAndDrop: the scene lacks a letter, a box, the cart or the stars; the activity ends\n");
    return false;
  }
  for (int i = 0; i < kSlots; ++i) SetSlotDepth(i, kLetterDepth);
  stars->SetZOrder(kStarsDepth);
  return true;
}

// ---- sound

void ISDragAndDrop::PlayMusic() {
  // Comes before the header check, so the book's own sound is silenced even when this activity has
  // no music to put in its place.
  mBookSound.Silence();
  const CurricularHeader* header = mCurricula ? mCurricula->GetCurricularHeader() : nullptr;
  if (!header || header->mMusic.empty()) return;
  // Looped by the sequencer, without callbacks.
  if (ActivityCues::Play(header->mMusic.c_str(), 0, 1, 2, ISSndSeqNotifyDelegates{}, mMusicInstId) < 0)
    ACTIVITY_TRACE(kSource, "DragAndDrop: Play Music Failed: %s!\n", header->mMusic.c_str());
}

void ISDragAndDrop::StopMusic() {
  ActivityMusic::StopAndGiveBack(mMusicInstId, mBookSound);
}

void ISDragAndDrop::StopPlayingSequence() { ActivityCues::Stop(mSeqInstId); }

// The current state travels as the cue's tag, which the callback compares later. When the cue does
// not start, CueEnded runs inside this call and may already have entered the next state, so a
// caller must make PlayCue its last step.
void ISDragAndDrop::PlayCue(const std::string& name) {
  // An empty name, a missing cue or one that cannot start counts as played,
  // so no state waits for an end that never comes.
  if (name.empty() ||
      ActivityCues::Play(name.c_str(), static_cast<unsigned>(mState), -1, 0, mNotify, mSeqInstId, &mOwnedCues) < 0)
    CueEnded();
}

// Takes only an end (newState 0) of a cue that was started in the state still current. A learning
// cue that ends after FadeIn has begun carries the tag 1, not 2, and must not push the newer state
// on.
void ISDragAndDrop::SequenceStateChangedCallback(const ISSequencerStateChanged& record) {
  if (static_cast<int>(record.seqId) != mState || record.newState != 0) return;
  mSeqInstId = ActivityCues::kNone;
  CueEnded();
}

// Learning has its own list; any other state gets the intro list, which is the one Prompt plays.
// The result points into the curriculum's header and is null without one.
const std::vector<std::string>* ISDragAndDrop::HeaderList(int state) const {
  const CurricularHeader* header = mCurricula ? mCurricula->GetCurricularHeader() : nullptr;
  if (!header) return nullptr;
  return state == Learning ? &header->mLearningSeq : &header->mIntroSeq;
}

void ISDragAndDrop::PlayNextFromList(const std::vector<std::string>& list) {
  // The index moves on before the cue starts: a cue that fails calls CueEnded at once, which comes
  // back here and must find the next entry, not the same one again.
  if (mSeqIndex < list.size()) PlayCue(list[mSeqIndex++]);
}

void ISDragAndDrop::CueEnded() {
  switch (mState) {
    case Learning:
      // Leaving the learning part is up to the scene; its cues only follow on.
      if (const std::vector<std::string>* list = HeaderList(Learning)) PlayNextFromList(*list);
      break;
    case Question: EnterState(Drop); break;
    case Prompt: {
      const std::vector<std::string>* list = HeaderList(Prompt);
      if (list && mSeqIndex < list->size())
        PlayNextFromList(*list);
      else
        EnterState(Drop);
      break;
    }
    case Right:
    case Wrong: AnswerCueEnded(); break;
    default: break;
  }
}

// ---- states

void ISDragAndDrop::PlaySceneLabel(const char* label, int payMode) {
  ActivityNodes::Play(mScene, label, payMode, FLASH_CHILD_IGNORE);
}

// Entering the current state again is not filtered out, so the opening work runs anew. Some
// branches enter a further state before they return, as Prompt does with an empty list, so mState
// may already differ from the argument afterwards.
void ISDragAndDrop::EnterState(int state) {
  mState = state;
  switch (state) {
    case Learning: {
      mSeqIndex = 0;
      const int level = mCurricula->GetCurrentLevel();
      // Levels 2 and 3 have their own learning scene; every other level falls back to the first.
      const char* label = level == 2 ? "Learn2" : level == 3 ? "Learn3" : "Learn1";
      ActivityNodes::Play(mScene, label, FLASH_PLAY_ONCE_2, FLASH_CHILD_PLAY_ON);
      if (const std::vector<std::string>* list = HeaderList(Learning)) PlayNextFromList(*list);
      break;
    }
    case FadeIn:
      PlaySceneLabel(FadeInAnimation, FLASH_SINGLE_FRAME);
      BindCurricular();
      PlaySceneLabel(FadeInAnimation, FLASH_PLAY_ONCE_2);
      break;
    case Prompt: EnterPrompt(); break;
    case Question:
      PlaySceneLabel(QuestionAnimation, FLASH_SINGLE_FRAME);
      BindCurricular();
      MoveToPosition(2);
      PlaySceneLabel(QuestionAnimation, FLASH_PLAY_ONCE_2);
      PlayCue(mQuestion.mPrompt);
      break;
    case Drop:
      PlaySceneLabel(DropAnimation, FLASH_PLAY_ONCE_2);
      // Reads the x back from the node, so that the key tests and PlaceOf start from where the
      // cart really stands.
      mCartX = static_cast<int>(mCart->GetPosition().x);
      break;
    // ProcessInputs ignores a touch-up outside Drop, so a drag flag left set here would last into
    // the next Drop and move the cart without a new grab. The index must be known before
    // MergeAnswer, which reads it; place 3 gives index 2.
    case ShowAnswer:
      // A drag still under way is judged where the cart stands and ends here.
      mDragging = false;
      mSelected = PlaceOf(mCartX) - 1;
      PlaySceneLabel(AnswerAnimation, FLASH_PLAY_ONCE_2);
      MergeAnswer();
      break;
    case Fly:
      // The way is split into equal steps from wherever the cart was left. From place 2 with no
      // offset, (205, 138), to (205, 56) that is 0 across and -82 / 24, about -3.4, down the y
      // axis per step.
      mFlyStep[0] = (kFlyToX - mCart->GetPosition().x) / kFlySteps;
      mFlyStep[1] = (kFlyToY - mCart->GetPosition().y) / kFlySteps;
      mFlyFrames = 0;
      break;
    case Right: EnterRight(); break;
    case Wrong: EnterWrong(); break;
    case Exit:
      mCurricula->EndCurricula();
      StopPlayingSequence();
      StopMusic();
      break;
    default: break;
  }
}

// Reached after the fade-in, by skipping the learning part and by Restart, so it binds the
// question itself and relies on no earlier state. The flags are OR-ed in, which makes a second
// pass harmless.
void ISDragAndDrop::EnterPrompt() {
  mSeqIndex = 0;
  // From now on the code places the cart and its row.
  for (FlashNode* node : {static_cast<FlashNode*>(mCart)})
    node->SetAnimationIgnoreFlag(node->GetAnimationIgnoreFlag() | FLASH_IGNORE_POSITION);
  for (int i = 0; i < kCartSlots; ++i)
    for (FlashNode* node : {static_cast<FlashNode*>(mLetterNodes[i]), static_cast<FlashNode*>(mBoxNodes[i])})
      node->SetAnimationIgnoreFlag(node->GetAnimationIgnoreFlag() | FLASH_IGNORE_POSITION);
  ActivityServices::SendUIPageEvent("ShowRestart", 1);
  PlaySceneLabel(QuestionAnimation, FLASH_SINGLE_FRAME);
  BindCurricular();
  PlaySceneLabel(QuestionAnimation, FLASH_PLAY_ONCE_2);
  const std::vector<std::string>* list = HeaderList(Prompt);
  if (list && !list->empty())
    PlayNextFromList(*list);
  else
    EnterState(Drop);
}

void ISDragAndDrop::EnterRight() {
  // The misses belong to one question; the next one starts with a full set of tries.
  mWrongCount = 0;
  mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
  PlaySceneLabel(RightAnimation, FLASH_SINGLE_FRAME);
  MergeAnswer();
  PlaySceneLabel(RightAnimation, FLASH_PLAY_ONCE_2);
  const int first = FirstSlot();
  const int n = static_cast<int>(mCartLetters.size());
  // The last box is left out. For "b##k", which sits in slots 1 to 4, this plays slots 1 to 3.
  for (int i = first; i < first + n - 1; ++i) PlayBox(i, DoneAnimation);
  PlayCue(mSelected >= 0 && mSelected < static_cast<int>(mAnswerList.size()) ? mAnswerList[mSelected].mSequence
                                                                               : std::string());
}

// Counts the miss before the cue starts, because AnswerCueEnded, which may run inside PlayCue,
// decides by that count. The last box has its own label, apart from the others of the word.
void ISDragAndDrop::EnterWrong() {
  ++mWrongCount;
  mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
  const int first = FirstSlot();
  const int n = static_cast<int>(mCartLetters.size());
  for (int i = first; i < first + n - 1; ++i) PlayBox(i, "Wrong1");
  PlayBox(first + n - 1, "Wrong2");
  PlaySceneLabel(WrongAnimation, FLASH_PLAY_ONCE_2);
  PlayCue(mSelected >= 0 && mSelected < static_cast<int>(mAnswerList.size()) ? mAnswerList[mSelected].mSequence
                                                                               : std::string());
}

void ISDragAndDrop::NextQuestionOrExit() {
  if (mCurricula->IsRoundFinished()) {
    EnterState(Exit);
    return;
  }
  mCurricula->StepToNextQuestion();
  EnterState(Question);
}

void ISDragAndDrop::AnswerCueEnded() {
  if (mState == Right) {
    NextQuestionOrExit();
    return;
  }
  // EnterWrong has already counted this miss: counts 1 and 2 ask the question again, and count 3
  // clears the counter and moves on as a right answer would.
  if (mWrongCount < kMaxMisses) {
    EnterState(Question);  // the same question, the answers in a new order
    return;
  }
  mWrongCount = 0;
  NextQuestionOrExit();
}

// The flight is served before the scene check, so it goes on whatever the scene plays. The other
// states listed here end when the scene stops; states missing from the switch wait for their cue
// instead. The elapsed time is not used.
void ISDragAndDrop::Update(float) {
  if (mState == Fly) {
    FlyStep();
    return;
  }
  if (ActivityNodes::IsPlaying(mScene)) return;
  switch (mState) {
    case Start: EnterState(Learning); break;
    case Learning: EnterState(FadeIn); break;
    case FadeIn: EnterState(Prompt); break;
    case Drop: EnterState(ShowAnswer); break;
    case ShowAnswer: EnterState(Fly); break;
    default: break;
  }
}

// Makes one step per Update: calls 1 to 24 move the row and call 25 judges, so the flight's length
// follows the frame rate. An index with no answer behind it counts as wrong.
void ISDragAndDrop::FlyStep() {
  ++mFlyFrames;
  if (mFlyFrames <= kFlySteps) {
    MoveCartRow(mFlyStep[0], mFlyStep[1]);
    return;
  }
  ZoomAnimation(false);
  const bool right = mSelected >= 0 && mSelected < static_cast<int>(mAnswerList.size()) &&
                     mQuestion.IsCaAnswer(mAnswerList[mSelected].mText);
  EnterState(right ? Right : Wrong);
}

// ---- the word on the cart

void ISDragAndDrop::PlayLetter(int slot, const std::string& label) {
  if (slot < 0 || slot >= kSlots) return;
  ActivityNodes::Play(mLetterNodes[slot], label.empty() ? BlankLetterAnimation : label, FLASH_PLAY_ONCE_2,
                      FLASH_CHILD_PLAY_ON);
}

void ISDragAndDrop::PlayBox(int slot, const char* label) {
  if (slot < 0 || slot >= kSlots) return;
  ActivityNodes::Play(mBoxNodes[slot], label, FLASH_PLAY_ONCE_2, FLASH_CHILD_PLAY_ON);
}

void ISDragAndDrop::SetSlotDepth(int slot, int depth) {
  if (slot < 0 || slot >= kSlots) return;
  mLetterNodes[slot]->SetZOrder(depth);
  mBoxNodes[slot]->SetZOrder(depth);
}

// Blanks all slots first, so a shorter word or a missing answer leaves nothing of the last
// question behind. For "b##k" the word starts at slot 1: slot 1 ends as "Normal" because the gap
// follows, slots 2 and 3 keep a blank box, and slot 4 is "Normal" as the last one. mBlankPos is 2,
// the first gap only. Depth is 3 before the gap and 1 from the gap on.
void ISDragAndDrop::BindCurricular() {
  for (int i = 0; i < kSlots; ++i) {
    PlayLetter(i, BlankLetterAnimation);
    PlayBox(i, BlankLetterAnimation);
  }
  mQuestion = QuestionItem_DragAndDrop();
  mCurricula->GetQuestion(&mQuestion);
  mCartLetters = textletters::split(mQuestion.mCartText);
  const int n = static_cast<int>(mCartLetters.size());
  const int first = FirstSlot();
  mBlankPos = -1;
  int depth = kBeforeGapDepth;
  for (int i = 0; i < n && first + i < kCartSlots; ++i) {
    const int slot = first + i;
    PlayLetter(slot, mCartLetters[i]);
    if (mCartLetters[i] == BlankLetterAnimation) {
      depth = kFromGapDepth;
      if (mBlankPos == -1) {
        mBlankPos = slot;
        if (i > 0) PlayBox(slot - 1, NormalBox);
      }
    } else {
      PlayBox(slot, MergeBox);
    }
    SetSlotDepth(slot, depth);
  }
  if (n > 0 && first + n - 1 < kCartSlots) PlayBox(first + n - 1, NormalBox);
  // Shifts the row so that the gap, not the word, lines up with the tiles. With the gap in slot 2
  // the offset is 0 and at place 1 the gap's box is at 80 + 44 = 124; with the gap in slot 3 it is
  // -40, and -40 + 120 + 44 is 124 again.
  mCartBaseX = (2 - mBlankPos) * kBoxStep;

  mAnswerList = mQuestion.GetShufftedAnswerList();
  if (mAnswerList.size() < static_cast<std::size_t>(kAnswers))
    ACTIVITY_TRACE(kSource, "Drag And Drop Miss Answer List for Level %d, Question %s\n", mCurricula->GetCurrentLevel(),
                   mQuestion.mCartText.c_str());
  // Answer j owns slots 5 + 2j and 6 + 2j, so the answers use 5 and 6, 7 and 8, 9 and 10. Tiles
  // without an answer stay blank from the loop at the top.
  for (int j = 0; j < kAnswers && j < static_cast<int>(mAnswerList.size()); ++j) {
    const std::vector<std::string> letters = textletters::split(mAnswerList[j].mText);
    PlayLetter(5 + 2 * j, letters.empty() ? std::string() : letters[0]);
    if (letters.size() < 2) {
      PlayBox(5 + 2 * j, NormalBox);
      PlayBox(6 + 2 * j, BlankLetterAnimation);
    } else {
      // Only the first two letters fit on a tile; the whole text is judged.
      PlayBox(5 + 2 * j, MergeBox);
      PlayLetter(6 + 2 * j, letters[1]);
      PlayBox(6 + 2 * j, NormalBox);
    }
  }
  MoveToPosition(2);
}

// Rebuilds the row from the cart text and then writes the chosen letters over it from the gap on,
// so it can be run again, as EnterRight does. For "b##k" with "oo" as answer 1, slots 7 and 8 go
// blank, slots 1 to 4 get the cart text, and slots 2 and 3 then become "o". Letters past slot 4
// are dropped.
void ISDragAndDrop::MergeAnswer() {
  const int n = static_cast<int>(mCartLetters.size());
  const int first = FirstSlot();
  if (mSelected >= 0 && mSelected < kAnswers) {
    for (int slot : {5 + 2 * mSelected, 6 + 2 * mSelected}) {
      PlayLetter(slot, BlankLetterAnimation);
      PlayBox(slot, BlankLetterAnimation);
    }
  }
  if (first == 1) {
    PlayLetter(0, BlankLetterAnimation);
    PlayBox(0, BlankLetterAnimation);
  }
  for (int i = 0; i < n && first + i < kCartSlots; ++i) {
    PlayLetter(first + i, mCartLetters[i]);
    PlayBox(first + i, MergeBox);
  }
  for (int slot = first + n; slot < kCartSlots; ++slot) {
    PlayLetter(slot, BlankLetterAnimation);
    PlayBox(slot, BlankLetterAnimation);
  }
  if (mBlankPos >= 0 && mSelected >= 0 && mSelected < static_cast<int>(mAnswerList.size())) {
    const std::vector<std::string> letters = textletters::split(mAnswerList[mSelected].mText);
    for (int j = 0; j < static_cast<int>(letters.size()) && mBlankPos + j < kCartSlots; ++j) {
      PlayLetter(mBlankPos + j, letters[j]);
      PlayBox(mBlankPos + j, MergeBox);
    }
  }
  if (mBlankPos > 0 && !mCartLetters.empty() && mCartLetters[0] != BlankLetterAnimation)
    PlayBox(mBlankPos - 1, MergeBox);
}

// Works from the label each letter shows now, so letters merged into the gap are kept. Only the
// first character is taken before the "1" is added: "a" becomes "a1", a second call with true
// gives "a1" again and not "a11", and false brings back "a".
void ISDragAndDrop::ZoomAnimation(bool on) {
  const int n = static_cast<int>(mCartLetters.size());
  const int first = FirstSlot();
  for (int i = 0; i < n && first + i < kCartSlots; ++i) {
    FlashAnimatedElement* letter = mLetterNodes[first + i];
    std::string label = firstLetter(letter->GetCurrentLabel());
    if (label.empty()) label = BlankLetterAnimation;
    if (on) label += "1";
    ActivityNodes::Play(letter, label, FLASH_LOOP, FLASH_CHILD_PLAY_ON);
  }
}

// ---- the cart's places

int ISDragAndDrop::FirstSlot() const { return mCartLetters.size() == kCartSlots ? 0 : 1; }

// Both limits belong to the lower place. With no offset, 154 is place 1, 155 to 255 is place 2 and
// 256 is place 3; positions beyond the outer places still count as 1 or 3.
int ISDragAndDrop::PlaceOf(int cartX) const {
  if (cartX <= mCartBaseX + kPlace1To) return 1;
  if (cartX > mCartBaseX + kPlace3From) return 3;
  return 2;
}

// Sets absolute positions for the cart and its five slots, which also removes whatever a drag or a
// flight added. The place must be 1, 2 or 3, as it indexes the tables unchecked, and mCartBaseX
// must already fit the current question.
void ISDragAndDrop::MoveToPosition(int place) {
  const int k = place - 1;
  for (int j = 0; j < kCartSlots; ++j) {
    const float boxX = static_cast<float>(mCartBaseX + kBoxStep * j + kBoxX[k]);
    mBoxNodes[j]->SetPosition(boxX, kBoxY);
    mLetterNodes[j]->SetPosition(boxX + kLetterInset, kLetterY);
  }
  mCartX = mCartBaseX + kCartXAt[k];
  mCart->SetPosition(static_cast<float>(mCartX), kCartY);
}

void ISDragAndDrop::MoveCartRow(float dx, float dy) {
  mCart->UpdatePosition(dx, dy);
  for (int j = 0; j < kCartSlots; ++j) {
    mLetterNodes[j]->UpdatePosition(dx, dy);
    mBoxNodes[j]->UpdatePosition(dx, dy);
  }
}

// There is no limit at either end; PlaceOf still finds a place for a cart dragged too far.
void ISDragAndDrop::MoveCart(int dx) {
  mCartX = static_cast<int>(mCart->GetPosition().x + static_cast<float>(dx));
  mCart->SetPosition(static_cast<float>(mCartX), mCart->GetPosition().y);
  for (int j = 0; j < kCartSlots; ++j) {
    mLetterNodes[j]->UpdatePosition(static_cast<float>(dx), 0.0f);
    mBoxNodes[j]->UpdatePosition(static_cast<float>(dx), 0.0f);
  }
}

// ---- input

bool ISDragAndDrop::ProcessInputs(const InputMessage& message) {
  // The cart obeys the child only while the drop animation runs; in any other state the message is
  // left to others.
  if (mState != Drop) return false;
  switch (message.type) {
    case IMT_KeyPressed:
      if (message.keys & kKeyLeft) {
        // Steps to the nearest place on the left, also from between two places: with no offset,
        // 309 or 250 goes to place 2, 205 goes to place 1, and 101 stays.
        if (mCartX > mCartBaseX + kCartXAt[1])
          MoveToPosition(2);
        else if (mCartX > mCartBaseX + kCartXAt[0])
          MoveToPosition(1);
      } else if (message.keys & kKeyRight) {
        if (mCartX < mCartBaseX + kCartXAt[1])
          MoveToPosition(2);
        else if (mCartX < mCartBaseX + kCartXAt[2])
          MoveToPosition(3);
      }
      return true;
    case IMT_TouchDown: {
      const int x = message.pos.x, y = message.pos.y;
      // The strip moves with the row's offset. Low edges are excluded and high ones included: with
      // no offset, x from 96 to 353 and y from 226 to 268 take hold.
      if (x > mCartBaseX + kGrabFromX && x <= mCartBaseX + kGrabToX && y > kGrabFromY && y <= kGrabToY) {
        mDragging = true;
        mLastTouchX = static_cast<float>(x);
        ZoomAnimation(true);
      }
      return true;
    }
    case IMT_TouchDrag:
      if (mDragging) {
        const int dx = static_cast<int>(static_cast<float>(message.pos.x) - mLastTouchX);
        mLastTouchX = static_cast<float>(message.pos.x);
        MoveCart(dx);
      }
      return true;
    case IMT_TouchUp:
      if (mDragging) {
        mDragging = false;
        // Letting go snaps the cart to the place it counts as, so what the child sees agrees with
        // what ShowAnswer would choose.
        MoveToPosition(PlaceOf(mCartX));
        ZoomAnimation(false);
      }
      return true;
    default: return false;
  }
}

// ---- the HUD

void ISDragAndDrop::PushDown() {
  if (mState == Exit) return;
  if (mState == Learning) {
    StopPlayingSequence();
    EnterState(Prompt);  // the learning part is skipped
    return;
  }
  EnterState(Exit);
}

// Goes back to the prompt from any running state. The curriculum is not stepped and mWrongCount is
// not cleared, so earlier misses still count towards the limit.
void ISDragAndDrop::Restart() {
  if (mState == Prompt || mState == Exit || mState == None) return;
  StopPlayingSequence();
  EnterState(Prompt);
}
