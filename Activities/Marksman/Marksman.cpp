/*
 * Runs the bow game as a state machine gated by sound and animation. A state names its successor
 * with SetPending; the end of its cue is reported through SeqStop, the end of its animations
 * through Update and TransEnd, and TryAction enters the successor once Done accepts it. The shot
 * skips the gate: a release leads through Drag, Shoot and HitTarget to Right or Wrong, one step
 * per Update while the animations are at rest. BindCurricular fills mQuestion and builds its
 * letters, which stay hidden until RevealWords.
 */
#include "Activities/Marksman/Marksman.h"

#include "Activities/ActivityNodes.h"
#include "Activities/ActivityServices.h"
#include "DataBase/TextLetters.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/FlashFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"

namespace {

const char* const kSource = "Marksman.cpp";
const char* const strMarksman = "Marksman";
const char* const kDraggingLabel = "Dragging";

std::string numbered(const char* format, int n) {
  char text[32];
  std::snprintf(text, sizeof(text), format, n);
  return text;
}


void play(FlashAnimatedElement* element, const std::string& label) {
  ActivityNodes::Play(element, label, FLASH_PLAY_ONCE_2, FLASH_CHILD_PLAY_ON);
}

}  // namespace

// In radians despite the name: 16 degrees is about 0.279.
const float Marksman::SKEW_DEGREE = 16.0f * static_cast<float>(3.14159265358979323846 / 180.0);
const char* const Marksman::kDrawCue = "5_5_A2_B1_Activity_Arrow_SFX";
const char* const Marksman::kShotCue = "Marksman_Shot_SFX";

Marksman::~Marksman() {
  // No cue may call back into a deleted activity.
  mOwnedCues.StopAll();
  ActivityCues::Stop(mMusicInstId);
  ClearLetters();
}

// ---- the gate

void Marksman::TryAction(unsigned id) {
  Check(id);
  if (!Done(id)) return;
  EnterState(static_cast<int>(id));
  ClearAction(id);
}

void Marksman::SetPending(int state) {
  mNextState = state;
  // Drops marks left from an earlier visit; an old one could otherwise open the gate before the
  // current cue or animation has ended.
  ClearAction(static_cast<unsigned>(state));
}

// ---- start

void Marksman::Init(FlashScene* scene, CurriculaBase* curricula) {
  mScene = scene;
  mCurricula = curricula;
  mNotify.stateChanged = [this](const ISSequencerStateChanged& r) { SequenceStateChangedCallback(r); };
  mMusicNotify.stateChanged = [this](const ISSequencerStateChanged& r) { MusicStateChangedCallback(r); };
  // A scene without the bow or the targets cannot be played.
  if (!ActivityRun::Begin(mCurricula, kSource, "Marksman: no curriculum run; the activity ends\n",
                          [this] { return BindControls(); })) {
    mState = Exit;
    return;
  }
  BindCurricular();
  PlayMusic();
  EnterState(Learning);
  ActivityServices::SendUIPageEvent("ShowRestart", 0);
}

bool Marksman::BindControls() {
  using ActivityNodes::Child;
  mFlashFile = mScene ? mScene->GetFlashFile() : nullptr;
  mRoot = Child<FlashAnimatedElement>(mScene, strMarksman);
  mBow = Child<FlashAnimatedElement>(mRoot, "Bow");
  mBowIdle = Child<FlashAnimatedElement>(mBow, "Idle");
  mBowDragging = Child<FlashAnimatedElement>(mBow, "Dragging");
  mTexts = Child<FlashAnimatedElement>(mRoot, "Texts");
  mEffect = Child<FlashAnimatedElement>(mRoot, "Effect");
  // The drawn bow and the effect layer are not required here, which is why the loops over the two
  // bow drawings test for null.
  bool whole = mFlashFile && mRoot && mBow && mBowIdle && mTexts;
  for (int a = 0; a < kTargets; ++a) {
    mTextContainer[a] = Child<BoundingBoxNode>(mScene, numbered("Bounding_Shape%d", a + 1));
    if (!mTextContainer[a]) {
      ACTIVITY_TRACE(kSource, "Marksman: the scene has no word anchor \"Bounding_Shape%d\"\n", a + 1);
      whole = false;
    }
  }
  if (!whole) {
    ACTIVITY_TRACE(kSource, "Marksman: the scene lacks the bow, its grab area or the words; the activity ends\n");
    return false;
  }
  // Keeps the timeline's own skew from replacing the tilt that SetBowAim sets. The flag is added
  // to those already there, while mTexts has its flags replaced.
  for (FlashAnimatedElement* drawing : {mBowIdle, mBowDragging})
    if (drawing) drawing->SetAnimationIgnoreFlag(drawing->GetAnimationIgnoreFlag() | FLASH_IGNORE_SKEW);
  mTexts->SetAnimationIgnoreFlag(FLASH_IGNORE_VISIBILITY);
  return true;
}

void Marksman::ClearLetters() {
  // mLetters owns these sprites. Each is detached from its parent before it is deleted, and the
  // list is emptied so that a later call cannot delete it twice.
  for (auto& letters : mLetters) {
    for (SpriteNode* letter : letters) {
      letter->RemoveFromParent();
      delete letter;
    }
    letters.clear();
  }
}

void Marksman::BindCurricular() {
  ClearLetters();
  if (!mCurricula) return;
  mQuestion = QuestionItem_Marksman();
  mCurricula->GetQuestion(&mQuestion);
  if (!mFlashFile || !mRoot) return;
  for (int i = 0; i < kTargets && i < static_cast<int>(mQuestion.mAnswers.size()); ++i) {
    if (!mTextContainer[i]) continue;
    const FlashNode::Vector anchor = mTextContainer[i]->GetWorldPostion();
    int advance = 0;
    // Letters are laid out from the anchor to the right, then shifted back by half the total.
    // Widths 10, 12 and 8 put them at 0, 10 and 22; the total of 30 moves them to -15, -5 and 7. A
    // letter without a symbol is dropped and takes no room; one without a Bounding_Shape stays but
    // adds no width.
    for (const std::string& ch : textletters::split(mQuestion.mAnswers[i].mText)) {
      SpriteNode* letter = mFlashFile->CreateSprite(ch);
      if (!letter->GetAnimationDatas()) {
        ACTIVITY_TRACE(kSource, "Marksman: no letter symbol \"%s\"\n", ch.c_str());
        delete letter;
        continue;
      }
      letter->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_IGNORE);
      letter->SetVisible(false, false);
      letter->SetPosition(anchor.x + static_cast<float>(advance), anchor.y);
      if (mRoot->InsertChild(i, letter, true) < 0) {
        ACTIVITY_TRACE(kSource, "Marksman: no room for the letter \"%s\"\n", ch.c_str());
        delete letter;
        continue;
      }
      mLetters[i].push_back(letter);
      if (auto* box = ActivityNodes::Child<BoundingBoxNode>(letter, "Bounding_Shape"))
        advance += static_cast<int>(box->GetWidth());
    }
    // Centred on the anchor.
    for (SpriteNode* letter : mLetters[i]) letter->UpdatePosition(-static_cast<float>(advance) / 2.0f, 0.0f);
  }
}

// ---- sound

void Marksman::PlayMusic() {
  mBookSound.Silence();
  const CurricularHeader* header = mCurricula ? mCurricula->GetCurricularHeader() : nullptr;
  if (!header || header->mMusic.empty()) return;
  if (ActivityCues::Play(header->mMusic.c_str(), 0, 1, 0, mMusicNotify, mMusicInstId) < 0)
    ACTIVITY_TRACE(kSource, "Marksman: Play Music Failed: %s!\n", header->mMusic.c_str());
}

void Marksman::MusicStateChangedCallback(const ISSequencerStateChanged& record) {
  // The music is played once at a time and started again whenever it ends.
  if (record.newState != 0 || record.stoppedByCall || mState == Exit) return;
  mMusicInstId = ActivityCues::kNone;
  PlayMusic();
}

void Marksman::StopMusic() {
  ActivityMusic::StopAndGiveBack(mMusicInstId, mBookSound);
}

void Marksman::StopPlayingSequence() { ActivityCues::Stop(mSeqInstId); }

void Marksman::PlayCue(const std::string& name) {
  // The cue carries the state that started it, and SequenceStateChangedCallback ignores an end
  // whose tag no longer matches. The shot cue is tagged Shoot (7), so once HitTarget (8) is
  // entered its end moves nothing on.
  const int tag = mState;
  if (ActivityCues::Play(name.c_str(), static_cast<unsigned>(tag), -1, ActivityCues::kManaged, mNotify, mSeqInstId,
                         &mOwnedCues) < 0)
    SeqStop(static_cast<unsigned>(mNextState));  // a cue that cannot start never blocks
}

const std::vector<std::string>* Marksman::CurrentList() const {
  const CurricularHeader* header = mCurricula ? mCurricula->GetCurricularHeader() : nullptr;
  if (!header) return nullptr;
  switch (mState) {
    case Learning: return &header->mLearningSeq;
    case Intro: return &header->mIntroSeq;
    case Outro: return &header->mOutroSeq;
    default: return nullptr;
  }
}

// Plays the list's next cue, or marks the pending state's sound done when
// none is left.
void Marksman::PlayListCue(const std::vector<std::string>& list) {
  // The index advances before the cue starts, so the end callback finds the following one. With
  // two cues it is 1 while the first plays and 2 while the second does; the end after that reports
  // to the gate.
  if (mSeqIndex < list.size())
    PlayCue(list[mSeqIndex++]);
  else
    SeqStop(static_cast<unsigned>(mNextState));
}

void Marksman::SequenceStateChangedCallback(const ISSequencerStateChanged& record) {
  if (static_cast<int>(record.seqId) != mState || record.newState != 0) return;
  mSeqInstId = ActivityCues::kNone;
  // The draw cue is started in WaitInput and its tag matches, but there the child, not a sound,
  // decides what follows.
  if (mState == Exit || mState == WaitInput) return;
  if (const std::vector<std::string>* list = CurrentList()) {
    PlayListCue(*list);
    return;
  }
  SeqStop(static_cast<unsigned>(mNextState));
}

// ---- states

void Marksman::EnterState(int state) {
  mState = state;
  switch (state) {
    case Learning:
    case Intro: {
      // The successor must be named before the list starts, since an empty or absent list reports
      // to mNextState at once.
      SetPending(state == Learning ? Intro : Prompt);
      mSeqIndex = 0;
      if (state == Learning) play(mScene, "Learning");
      const std::vector<std::string>* list = CurrentList();
      if (list)
        PlayListCue(*list);
      else
        SeqStop(static_cast<unsigned>(mNextState));
      break;
    }
    case Prompt: EnterPrompt(); break;
    case Right: EnterRight(); break;
    case Wrong: EnterWrong(); break;
    case Outro: EnterOutro(); break;
    case Exit: EnterExit(); break;
    default: break;
  }
}

void Marksman::EnterPrompt() {
  SetPending(WaitInput);
  BindCurricular();
  for (int n = 1; n <= kTargets; ++n) SetTextAppear(n);
  ActivityServices::SendUIPageEvent("ShowRestart", 1);
  PlayOnWords("Prompt");
  play(mBow, "Prompt");
  PlayCue(mQuestion.mPrompt);
  // The prompt cue was tagged Prompt, and this moves straight on to WaitInput: touches are
  // accepted while the prompt is still heard, and its end is ignored.
  ResetBow();
}

void Marksman::ResetBow() {
  play(mBow, "Normal");
  SetBowAim(kAimMiddleY);
  SetPending(WaitInput);
  mTransDone[WaitInput] = true;
  mState = WaitInput;
}

void Marksman::EnterRight() {
  mWrongCount = 0;
  // The verdict is recorded before IsRoundFinished is asked, and only then does the curriculum
  // step on. mQuestion keeps the old question until BindCurricular refills it, so the cue below
  // still belongs to the word that was hit.
  mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
  if (mCurricula->IsRoundFinished()) {
    SetPending(Outro);
  } else {
    SetPending(Prompt);
    mCurricula->StepToNextQuestion();
  }
  PlayOnWords(numbered("Right_%d", mAim + 1));
  PlayCue(mQuestion.mAnswers.size() > static_cast<std::size_t>(mAim) ? mQuestion.mAnswers[mAim].mSequence : "");
  SetTextAppear(mAim + 1);
  mNeedShowText = true;
}

void Marksman::EnterWrong() {
  mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
  // The first and second miss lead to TryAgain with the same question. The third gives the
  // question up, resets the count and has the words revealed anew at the next prompt.
  if (++mWrongCount >= kMaxShots) {
    if (mCurricula->IsRoundFinished()) {
      SetPending(Outro);
    } else {
      mCurricula->StepToNextQuestion();
      SetPending(Prompt);
    }
    mWrongCount = 0;
    mNeedShowText = true;
  } else {
    SetPending(TryAgain);
  }
  PlayOnWords(numbered("Wrong_%d", mAim + 1));
  PlayCue(mQuestion.mAnswers.size() > static_cast<std::size_t>(mAim) ? mQuestion.mAnswers[mAim].mSequence : "");
}

void Marksman::EnterOutro() {
  SetPending(Exit);
  ActivityServices::SendUIPageEvent("ShowRestart", 0);
  mSeqIndex = 0;
  const CurricularHeader* header = mCurricula->GetCurricularHeader();
  const bool speak = mCurricula->IsRoundFinished() && header && !header->mOutroSeq.empty();
  ActivityNodes::Play(mRoot, "Outro", FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
  mCurricula->EndCurricula();
  if (speak)
    PlayListCue(header->mOutroSeq);
  else
    SeqStop(Exit);
}

void Marksman::EnterExit() {
  StopPlayingSequence();
  StopMusic();
}

void Marksman::PlayOnWords(const std::string& label) {
  play(mTexts, label);
  play(mEffect, label);
}

bool Marksman::IsPlayDone() const {
  if (ActivityNodes::IsPlaying(mBow) || ActivityNodes::IsPlaying(mTexts)) return false;
  for (int i = 0; i < kTargets; ++i)
    if (ActivityNodes::IsPlaying(ActivityNodes::Child<FlashAnimatedElement>(mTexts, numbered("Text_%d", i))))
      return false;
  return true;
}

bool Marksman::IsCorrectAnswer() const {
  return mAim >= 0 && static_cast<std::size_t>(mAim) < mQuestion.mAnswers.size() &&
         mQuestion.mAnswers[mAim].mText == mQuestion.mCorrectText;
}

void Marksman::Update(float) {
  // No state moves on here while an animation runs. After that, a gated state repeats
  // FinishTransition on each update until its sound is done too.
  if (mState == Exit || !IsPlayDone()) return;
  switch (mState) {
    case Learning:
    case Intro:
    case Right:
    case Wrong: FinishTransition(); break;
    case Drag: EnterState(Shoot); break;
    case Shoot: ShootArrow(); break;
    case HitTarget: EnterState(IsCorrectAnswer() ? Right : Wrong); break;
    case TryAgain:
      SetTextDisappear(mAim + 1);
      ResetBow();
      break;
    case Outro:
      if (!ActivityServices::Cues().HoldsAWaitByInstId(mSeqInstId) && !ActivityNodes::IsPlaying(mRoot))
        FinishTransition();
      break;
    case WaitInput: RevealWords(); break;
    default: break;
  }
}

void Marksman::ShootArrow() {
  SetPending(HitTarget);
  mTransDone[HitTarget] = true;
  // A void shot marks no question and leaves mWrongCount alone.
  if (IsTextDisappear(mAim)) {
    ResetBow();  // that word is gone: the shot is void
    return;
  }
  play(mBow, numbered("Shoot_%d", mAim + 1));
  PlayCue(kShotCue);
  EnterState(HitTarget);
}

void Marksman::RevealWords() {
  if (!mNeedShowText || ActivityNodes::IsPlaying(mBow) || ActivityNodes::IsPlaying(mTexts)) return;
  // One reveal per question. While the flag is set, ProcessInputs ignores drags and releases, so
  // aiming starts only after the words are shown.
  mNeedShowText = false;
  for (int n = 1; n <= kTargets; ++n) SetTextAppear(n);
  for (auto& letters : mLetters)
    for (SpriteNode* letter : letters) letter->SetVisible(true, false);
  play(mBow, "Normal");
  PlayOnWords("Normal");
}

// ---- words and aim

void Marksman::SetTextAppear(int number) {
  // Numbers run from 1 to 3 here, while mAim and IsTextDisappear count from 0. Only the flag
  // changes; RevealWords makes the letters visible.
  if (number >= 1 && number <= kTargets) mTextDisappear[number - 1] = false;
}

void Marksman::SetTextDisappear(int number) {
  if (number < 1 || number > kTargets) return;
  for (SpriteNode* letter : mLetters[number - 1]) letter->SetVisible(false, false);
  mTextDisappear[number - 1] = true;
}

void Marksman::SetBowAim(int y) {
  float skew = 0.0f;
  // Rows grow downwards: y from 181 aims at target 0, y up to 119 at target 2, and 120 to 180 at
  // target 1 without a tilt. Labels count from 1, so mAim 2 plays Shoot_3.
  if (y >= kLowTargetFromY) {
    mAim = 0;
    skew = -SKEW_DEGREE;
  } else if (y <= kHighTargetToY) {
    mAim = 2;
    skew = SKEW_DEGREE;
  } else {
    mAim = 1;
  }
  for (FlashAnimatedElement* drawing : {mBowIdle, mBowDragging})
    if (drawing) drawing->SetSkew(skew, skew);
}

// ---- input

bool Marksman::ProcessInputs(const InputMessage& message) {
  if (mState != WaitInput) return false;
  const int x = message.pos.x;
  const int y = message.pos.y;
  switch (message.type) {
    case IMT_TouchDown: {
      // The pick is the deepest node hit: the bow's drawing or a box inside it.
      for (FlashNode* node = mRoot->PickNode(FlashNode::Vector{static_cast<float>(x), static_cast<float>(y)});
           node && node != mRoot && !mTouching; node = node->GetParent())
        mTouching = mBowIdle && node == mBowIdle;
      break;
    }
    case IMT_TouchDrag:
      if (mNeedShowText || !mTouching) break;
      SetBowAim(y);
      // Column 39 draws the bow, 40 does not. Once drawn it stays so until the release, even if
      // the finger goes back to the right, and further drags still change the aim.
      if (mBow->HasNameFrame(kDraggingLabel) && !mReadyToFire && x <= kDrawBowToX) {
        play(mBow, kDraggingLabel);
        PlayCue(kDrawCue);
        mReadyToFire = true;
      }
      break;
    case IMT_TouchUp:
      mTouching = false;
      if (mNeedShowText) break;
      // A bow without the Dragging label cannot be drawn, so any release shoots. With the label,
      // releasing an undrawn bow leaves the state at WaitInput for another try.
      if (mReadyToFire || !mBow->HasNameFrame(kDraggingLabel)) {
        mReadyToFire = false;
        EnterState(Drag);
      }
      break;
    default: break;
  }
  return true;
}

// ---- the HUD

void Marksman::PushDown() {
  // Set before the sounds are stopped, so that their end callbacks start neither another cue nor
  // the music.
  mState = Exit;
  StopPlayingSequence();
  StopMusic();
  if (mCurricula) mCurricula->EndCurricula();
}

void Marksman::Restart() {
  // mNextState stays WaitInput from ResetBow until ShootArrow names HitTarget, so a restart is
  // refused once the arrow is on its way.
  if (mNextState != WaitInput || mState == Exit) return;
  mWrongCount = 0;
  mNeedShowText = true;
  // Sets the animation mark by hand and the sound mark next, so Prompt need not wait for either.
  // The curriculum is not stepped: EnterPrompt binds the current question again and restores the
  // removed words.
  mTransDone[Prompt] = true;
  SeqStop(Prompt);
}
