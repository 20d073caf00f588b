/*
 * Runs the activity as a state machine in which most states end only when two parts are over: the
 * cue part, reported by SeqStop, and the animation part, reported by TransEnd. EnterState runs the
 * entry of a state, which chooses mNextState and starts cues and animations. The sequencer
 * callback then walks the cue list while Update polls the animations, and TryAction moves on once
 * both parts are done. During play the animation part comes from ProcessInputs instead, when a
 * swipe crosses a rope. A cue that cannot start ends its part inside the call, so an entry must
 * set mNextState before it plays anything.
 */
#include "Activities/Strandfall/Strandfall.h"

#include "Activities/ActivityNodes.h"
#include "DataBase/BookAppConfig.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "GEBase/ContentPath.h"
#include "GERender/TextureManager.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"

#include <algorithm>
#include <cstdlib>

using namespace ActivityNodes;

// Serves both as the name of the root node in the scene and as a part of the configuration key, so
// a change here affects both lookups.
const char* const strStrandfall = "Strandfall";

namespace {
const char* const kSource = "Activities/Strandfall/Strandfall.cpp";
}

// ---- one rope ----------------------------------------------------------------

void Strandfall::AnswerResGroup::InitControls(FlashAnimatedElement* root, AnswerEnum index) {
  // Set first, because Number() builds the node names from it: index 0 gives "Star1",
  // "BarrelFront1" and so on. The rope and the answer are looked up below HangAnswer, not below
  // the root, and their names carry no number.
  mIndex = index;
  const std::string n = Number();
  mStar = Child<FlashAnimatedElement>(root, "Star" + n);
  mBarrelFront = Child<FlashAnimatedElement>(root, "BarrelFront" + n);
  mBarrel = Child<FlashAnimatedElement>(root, "Barrel" + n);
  mWater = Child<FlashAnimatedElement>(root, "Water" + n);
  mHangAnswer = Child<FlashAnimatedElement>(root, "HangAnswer" + n);
  mRope = Child<FlashAnimatedElement>(mHangAnswer, "Rope");
  mAnswer = Child<FlashAnimatedElement>(mHangAnswer, "Answer");
  mTextControl = Child<TextNode>(Child<FlashGroupNode>(mAnswer, "Text"), "TextControl");
  if (mTextControl) {
    mTextControl->SetText("");
    mTextControl->SetAnimationIgnoreFlag(FLASH_IGNORE_TEXT);
  }
  mCutBox = Child<BoundingBoxNode>(mRope, "Bounding");
}

// Puts one rope back to its uncut look for a new prompt. UpdateCurrentState watches the HangAnswer
// clip started here to learn when the prompt's animation part is over.
void Strandfall::AnswerResGroup::ResetAnimation() {
  Play(mHangAnswer, "Normal", 3, 2);
  Play(mRope, "Normal", 3, 0);
  Play(mAnswer, "Normal", 3, 0);
  Play(mBarrel, "Normal" + Number(), 2, 2);
  Play(mBarrelFront, "Normal" + Number(), 2, 2);
}

int Strandfall::AnswerResGroup::GetCutPosY(tMath::tVector<float, 2> from, tMath::tVector<float, 2> to) {
  if (!mCutBox) return -1;
  FlashNode::Vector entry{0.0f, 0.0f};
  if (!mCutBox->IntersectWithLine(from, to, entry)) return -1;
  // An entry between y 0 and 1 becomes 0, which ProcessInputs does not take as a cut.
  return (int)entry.y;
}

// ---- the activity ------------------------------------------------------------

Strandfall::Strandfall() = default;

// Cues are stopped first because their callback holds this object. The knife does not own the
// texture, so its pointer is cleared before the texture is released.
Strandfall::~Strandfall() {
  StopOwnedCues();
  mKnife.SetTexture(nullptr);
  if (mRibbonTexture) gxGetTextureManager2()->ReleaseTexture(mRibbonTexture);
}

std::string Strandfall::RibbonTextureKey(const std::string& bookName) {
  // For a book named "Demo" this gives "Book.Demo.Activities.Strandfall.RibbonTexture".
  return std::string("Book.") + bookName + ".Activities." + strStrandfall + ".Ribbon" + "Texture";
}

void Strandfall::TryAction(unsigned id) {
  Check(id);
  if (!Done(id)) return;
  // The next state is entered before the old id is cleared, and its entry may itself run through
  // further states. The clear matters for kDropAnswer to kOutro, whose entries do not call
  // ClearAction: without it a second visit would find both parts already done.
  SetCurrentState(mNextState);
  ClearAction(id);
}

void Strandfall::Init(FlashScene* scene, CurriculaBase* curricula) {
  mScene = scene;
  // A curriculum of another kind becomes null here. When Begin refuses, the state is set directly,
  // not through EnterState, so no entry code runs on controls that were never bound.
  mCurricula = dynamic_cast<Curricular_Strandfall*>(curricula);
  if (!ActivityRun::Begin(mCurricula, kSource,
                          "Strandfall: no rope-cutting curriculum run to play; the activity ends")) {
    mCurricula = nullptr;
    mState = kFinished;
    return;
  }
  // The music is started before the callback is bound: its end reports nothing.
  PlaySequence(mCurricula->GetCurrientMusic().c_str(), (unsigned long)mState, mMusicInstId, 1);
  mNotify.stateChanged = [this](const ISSequencerStateChanged& c) { SequenceStateChangedCallback(c); };
  mWrongCount = 0;
  // The controls must be bound before the first state is entered, because a chain of cues that
  // cannot start may run on into entries that use them.
  BindControls();
  SetCurrentState(kLearning);
}

void Strandfall::BindControls() {
  mRoot = Child<FlashAnimatedElement>(mScene, strStrandfall);
  mCongratulate = Child<FlashAnimatedElement>(mRoot, "Congratulate");
  mCurtain = Child<FlashAnimatedElement>(mRoot, "Curtain");
  for (int k = 0; k < 3; ++k) mRopes[k].InitControls(mRoot, (AnswerEnum)k);
  std::string texture;
  const std::string key = RibbonTextureKey(ActivityServices::BookName());
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom(key.c_str(), nullptr, true), texture);
  // The path comes from configuration, so it has to pass contentpath::allow before it is loaded.
  // If there is no path, or it is refused or fails to load, mRibbonTexture stays null and the
  // knife draws its line strip.
  if (!texture.empty() && contentpath::allow(texture, ("the title's configuration (" + key + ")").c_str())) {
    mRibbonTexture = gxGetTextureManager2()->LoadTextureNoExpand(texture.c_str(), nullptr, nullptr, false);
    if (!mRibbonTexture) ACTIVITY_TRACE(kSource, "Strandfall: ribbon texture %s not loaded", texture.c_str());
  }
  mKnife.SetTexture(mRibbonTexture);
  mRestartButton = ActivityServices::GetUIButton("Restart");
  ActivityServices::ShowControl(mRestartButton, false);
}

int Strandfall::PlaySequence(const char* name, unsigned long tag, std::uint32_t& instId, unsigned long type) {
  // The tag comes back as seqId in the callback, which compares it with mState, so callers pass
  // the state the cue belongs to. A type of (unsigned long)-1 turns back into -1 in the cast to
  // int. Each cue is registered with mOwned so that StopOwnedCues can reach it.
  return CueStarted(
      ActivityCues::Play(name, (unsigned)tag, (int)type, ActivityCues::FlagsFor((int)type), mNotify, instId, &mOwned),
      mState);
}

void Strandfall::SetCurrentState(int state) {
  if (state != mState) EnterState(state);
}

void Strandfall::EnterState(int state) {
  // Stored before the entry runs, since PlayList uses mState as the cue tag. The entry may already
  // have moved on to another state when the call returns, so callers must not assume that mState
  // still equals state.
  mState = state;
  switch (state) {
    case kLearning: OnStartLearning(); break;
    case kIntro: OnStartIntro(); break;
    case kPrompt: OnStartPrompt(); break;
    case kGamePlay: OnStartGamePlay(); break;
    case kDropAnswer: OnStartDropAnswer(); break;
    case kGoodAnswer: OnStartGoodAnswer(); break;
    case kGoodAnswer2: OnStartGoodAnswer2(); break;
    case kBadAnswer: OnStartBadAnswer(); break;
    case kOutro: OnStartOutro(); break;
    case kFinished:
      if (mCurricula) mCurricula->EndCurricula();
      break;
    default: break;
  }
}

// Starts the first cue of a list and leaves the rest to the callback. An empty list ends the cue
// part at once, otherwise the state would wait for a cue that never comes.
void Strandfall::PlayList(const std::vector<std::string>& list) {
  mSeqIndex = 0;
  if (list.empty()) {
    SeqStop((unsigned)mState);
    return;
  }
  // Already points at the second entry before the first one plays, because NextInList returns the
  // entry at mSeqIndex and then advances it.
  mSeqIndex = 1;
  PlaySequence(list[0].c_str(), (unsigned long)mState, mSeqInstId, (unsigned long)-1);
}

Strandfall::AnswerResGroup* Strandfall::CutRope() {
  return mCutIndex >= 0 && mCutIndex < 3 ? &mRopes[mCutIndex] : nullptr;
}

// ---- states ----------------------------------------------------------------

void Strandfall::OnStartLearning() {
  ClearAction(kLearning);
  mNextState = kIntro;
  // There is no animation to wait for, so this part is reported at once and the cue list alone
  // decides when the state ends. It has to follow ClearAction, which would wipe it.
  TransEnd(kLearning);
  PlayList(mCurricula->GetCurrientLearningSeq());
}

void Strandfall::OnStartIntro() {
  ClearAction(kIntro);
  mNextState = kPrompt;
  PlayList(mCurricula->GetCurrientIntroList());
  TransEnd(kIntro);
}

void Strandfall::OnStartPrompt() {
  ClearAction(kPrompt);
  mNextState = kGamePlay;
  // Fetches the question and resets the ropes. It must come before the cue, whose name is taken
  // from mQuestion.
  BindCurricular();
  PlaySequence(mQuestion.mPrompt.c_str(), kPrompt, mSeqInstId, (unsigned long)-1);
}

void Strandfall::OnStartGamePlay() {
  // A cut made before a restart must not count for this round of play.
  ClearAction(kGamePlay);
  for (AnswerResGroup& rope : mRopes) Play(rope.mHangAnswer, "DropAnswer", 2, 2);
  mNextState = kDropAnswer;
  mCutY = -1;
  // Forgets the rope of the previous round, so CutRope() returns null until a new cut is made.
  mCutIndex = -1;
  ActivityServices::ShowControl(mRestartButton, true);
}

void Strandfall::OnStartDropAnswer() {
  AnswerResGroup* rope = CutRope();
  // Compares texts, not positions, because BindCurricular reorders the words. A rope without a
  // word counts as wrong.
  const bool right = rope && (size_t)mCutIndex < mAnswerWords.size() &&
                     mAnswerWords[(size_t)mCutIndex].mText == mQuestion.mCorrect.mText;
  if (right) {
    mNextState = kGoodAnswer;
    mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
  } else {
    mNextState = kBadAnswer;
    mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
  }
  // The sum uses integer division: a cut at 203 gives 8 * 25 - 64 = 136, a cut at 204 gives 8 * 26
  // - 64 = 144. Only y changes, x stays as it was.
  if (rope && rope->mRope) {
    // The cut end snaps to a multiple of 8 near the cut.
    const int y = 8 * ((mCutY + 4) / 8) - 64;
    rope->mRope->SetPosition(rope->mRope->GetPosition().x, (float)y);
    Play(rope->mRope, right ? "FadeOut" : "Dazzle", 2, 0);
  }
  if (rope) Play(rope->mAnswer, "Drop", 2, 2);
  // This state plays no cue, so the cue part is ended by hand and the falling answer alone decides
  // when it is over.
  SeqStop(kDropAnswer);
}

void Strandfall::OnStartGoodAnswer() {
  ActivityServices::ShowControl(mRestartButton, false);
  mSeqQueue.clear();
  mNextState = kGoodAnswer2;
  // Tested before the reset below: one wrong cut on this question is enough to lose the point.
  if (mWrongCount < 1) ++mScore;
  mWrongCount = 0;
  mSeqQueue.push_back(mQuestion.mCorrect.mSequence);
  if (AnswerResGroup* rope = CutRope()) {
    // The barrel stays hidden until the star has finished; UpdateCurrentState shows it again at
    // the end of kGoodAnswer2.
    Show(rope->mBarrel, false);
    if (rope->mStar) {
      Show(rope->mStar, true);
      PlayWhole(rope->mStar, 2, 0);
    }
    PlayWhole(rope->mWater, 2, 2);
  }
  PlayWhole(mCongratulate, 2, 2);
  PlayList(mSeqQueue);
}

void Strandfall::OnStartGoodAnswer2() {
  // Asked before stepping, so StepToNextQuestion is called only while the round still has
  // questions.
  if (mCurricula->IsRoundFinished()) {
    mNextState = kOutro;
  } else {
    mNextState = kPrompt;
    mCurricula->StepToNextQuestion();
  }
  if (AnswerResGroup* rope = CutRope()) Play(rope->mAnswer, "ShowCA_" + rope->Number(), 2, 0);
  SeqStop(kGoodAnswer2);
}

void Strandfall::OnStartBadAnswer() {
  ActivityServices::ShowControl(mRestartButton, false);
  mSeqQueue.clear();
  // Counted before it is used below. Cuts 1 and 2 queue the hint and return to the prompt without
  // stepping, so the question stays. Cut 3 queues no hint and steps on, or goes to the outro when
  // the round is finished.
  ++mWrongCount;
  AnswerResGroup* rope = CutRope();
  if (rope) {
    Show(rope->mStar, false);
    Show(rope->mBarrel, true);
    PlayWhole(rope->mWater, 2, 2);
    Play(rope->mBarrel, "WA" + rope->Number(), 2, 0);
    Play(rope->mBarrelFront, "WA" + rope->Number(), 2, 0);
  }
  mSeqQueue.push_back(mQuestion.mWaSfx);
  mSeqQueue.push_back(rope && (size_t)mCutIndex < mAnswerWords.size() ? mAnswerWords[(size_t)mCutIndex].mSequence
                                                                     : std::string());
  if (mWrongCount < 3) mSeqQueue.push_back(mQuestion.mWaHint);
  // The pending state is chosen before the list starts: a list that cannot
  // play ends the cue part inside the call.
  if (mWrongCount < 3) {
    mNextState = kPrompt;
  } else if (mCurricula->IsRoundFinished()) {
    mNextState = kOutro;
  } else {
    mNextState = kPrompt;
    mCurricula->StepToNextQuestion();
    mWrongCount = 0;
  }
  PlayList(mSeqQueue);
}

void Strandfall::OnStartOutro() {
  mNextState = kFinished;
  // Copied into mSeqQueue, where the score cue can be appended and where NextInList looks during
  // the outro. A score of 4 adds the prefix followed by "4"; a score of 0 adds nothing.
  mSeqQueue = mCurricula->GetCurrientOutroList();
  if (mScore != 0) mSeqQueue.push_back(mCurricula->GetScorePrefix() + std::to_string(mScore));
  PlayWhole(mCurtain, 2, 2);
  PlayList(mSeqQueue);
  if (mCurricula) mCurricula->EndCurricula();
}

// ---- driving ---------------------------------------------------------------

const std::string* Strandfall::NextInList(unsigned tag) {
  const std::vector<std::string>* list = nullptr;
  // Must name the same list that the entry of the state gave to PlayList. Prompt and play start
  // single cues, so they find no list here and their cue part ends after the one cue.
  switch (tag) {
    case kLearning: list = &mCurricula->GetCurrientLearningSeq(); break;
    case kIntro: list = &mCurricula->GetCurrientIntroList(); break;
    case kGoodAnswer:
    case kBadAnswer:
    case kOutro: list = &mSeqQueue; break;
    default: break;
  }
  if (!list || mSeqIndex >= list->size()) return nullptr;
  return &(*list)[mSeqIndex++];
}

void Strandfall::SequenceStateChangedCallback(const ISSequencerStateChanged& changed) {
  // A cue that ends after its state was left is ignored.
  if (changed.newState != 0 || (int)changed.seqId != mState || !mCurricula) return;
  mSeqInstId = ActivityCues::kNone;
  const std::string* next = NextInList(changed.seqId);
  // An empty name ends the list just as its end does; entries after it are not played.
  if (next && !next->empty())
    PlaySequence(next->c_str(), (unsigned long)mState, mSeqInstId, (unsigned long)-1);
  else
    SeqStop((unsigned)mState);
}

void Strandfall::Update(float dt) {
  mKnife.update(dt);
  UpdateCurrentState(dt);
}

// Polls the animation each state waits for. The cue part may last longer, so TransEnd can be
// reported again on later frames. It can also change the state inside the call, so nothing may
// follow it in a case.
void Strandfall::UpdateCurrentState(float dt) {
  AnswerResGroup* rope = CutRope();
  switch (mState) {
    case kPrompt:
      // The first rope stands for all three, since RefreshAnswerContent starts them together.
      if (!IsPlaying(mRopes[0].mHangAnswer)) TransEnd(kPrompt);
      break;
    case kDropAnswer:
      if (!rope || !IsPlaying(rope->mAnswer)) TransEnd(kDropAnswer);
      break;
    case kGoodAnswer:
      // Waits for the splash only. The star may still be running and is waited for in
      // kGoodAnswer2.
      if (!rope || !IsPlaying(rope->mWater)) TransEnd(kGoodAnswer);
      break;
    case kGoodAnswer2:
      if (rope && IsPlaying(rope->mStar)) break;
      if (rope) {
        Show(rope->mStar, false);
        Show(rope->mBarrel, true);
        Play(rope->mBarrel, "Normal" + rope->Number(), 2, 0);
      }
      TransEnd(kGoodAnswer2);
      break;
    case kBadAnswer:
      if (rope && IsPlaying(rope->mBarrel)) break;
      // The barrel returns to its normal clip before the state can change.
      if (rope) Play(rope->mBarrel, "Normal" + rope->Number(), 2, 0);
      TransEnd(kBadAnswer);
      break;
    case kOutro:
      if (!IsPlaying(mCurtain)) TransEnd(kOutro);
      break;
    default:
      break;
  }
}

void Strandfall::Render() { mKnife.render(); }

bool Strandfall::ProcessInputs(const InputMessage& message) {
  const tMath::tVector<float, 2> point{(float)message.pos.x, (float)message.pos.y};
  if (mState == kGamePlay) {
    if (message.type == IMT_TouchDown) {
      mKnife.Dragto(point);
    } else if (message.type == IMT_TouchDrag) {
      const LightKnife::node* newest = mKnife.Newest();
      // No point is left when the touch did not begin in this state or all its points have
      // expired. Such a drag is ignored until the next touch down.
      if (!newest) return false;
      // Taken before Dragto adds the new point, because the cut test needs the segment between the
      // previous point and this one.
      const tMath::tVector<float, 2> from = newest->pos;
      mKnife.Dragto(point);
      int cut = -1;
      // Stops at the first rope hit, so a segment crossing several ropes cuts the one with the
      // lowest index.
      for (int k = 0; k < 3 && cut < 0; ++k) {
        mCutY = mRopes[k].GetCutPosY(from, point);
        if (mCutY >= 1) cut = k;
      }
      if (cut < 0) return false;
      ActivityServices::ShowControl(mRestartButton, false);
      // The rope is known before the cut cue starts: a cue that cannot start
      // ends the cut inside the call, and the rope judged is this one. A
      // later cut replaces an earlier one and its cue.
      mCutIndex = cut;
      StopPlayingSequence();
      PlaySequence(mCurricula->GetCutSfx().c_str(), (unsigned long)mState, mSeqInstId, 0);
      // The state can already have changed: if an earlier cut has reported the animation part, a
      // replacement cue that fails to start completes play inside PlaySequence. Otherwise play
      // ends when the cut cue does.
      if (mState == kGamePlay) TransEnd(kGamePlay);
    } else if (message.type == IMT_TouchUp) {
      mKnife.vanish();
    }
  } else if (mState == kDropAnswer) {
    // The trail still follows the finger while the answer falls, but no rope is tested any more.
    if (message.type == IMT_TouchDrag && mKnife.Newest())
      mKnife.Dragto(point);
    else if (message.type == IMT_TouchUp)
      mKnife.vanish();
  }
  return false;
}

void Strandfall::BindCurricular() {
  if (!mCurricula) return;
  // Blanked first, so that nothing of the previous question remains where GetQuestion writes
  // nothing.
  mQuestion = QuestionItem_Strandfall();
  mCurricula->GetQuestion(&mQuestion);
  mAnswerWords.clear();
  mAnswerWords.push_back(mQuestion.mCorrect);
  mAnswerWords.insert(mAnswerWords.end(), mQuestion.mWrongs.begin(), mQuestion.mWrongs.end());
  if (!mCurricula->IsRandomAnswer()) {
    // Orders the words by mValue. Words of equal value keep their order, the correct one ahead of
    // the wrong ones.
    std::stable_sort(mAnswerWords.begin(), mAnswerWords.end(),
                     [](const WordWrapper& a, const WordWrapper& b) { return a.mValue < b.mValue; });
  } else {
    // Shuffles in place: with three words, i = 1 swaps with index 0 or 1, then i = 2 with 0, 1 or
    // 2. From here on, word k belongs to rope k, which OnStartDropAnswer relies on when it looks
    // up mCutIndex.
    for (size_t i = 1; i < mAnswerWords.size(); ++i) std::swap(mAnswerWords[i], mAnswerWords[(size_t)std::rand() % (i + 1)]);
  }
  for (int k = 0; k < 3; ++k)
    if ((size_t)k < mAnswerWords.size() && mRopes[k].mTextControl) mRopes[k].mTextControl->SetText(mAnswerWords[(size_t)k].mText);
  RefreshAnswerContent();
}

void Strandfall::RefreshAnswerContent() {
  for (AnswerResGroup& rope : mRopes) rope.ResetAnimation();
}

void Strandfall::Restart() {
  // While the child may cut (where the HUD shows its restart button).
  if (mState != kPrompt && mState != kGamePlay) return;
  // Gives the question its three tries back; mScore is kept.
  mWrongCount = 0;
  for (AnswerResGroup& rope : mRopes) {
    Show(rope.mStar, false);
    Show(rope.mBarrel, true);
    Play(rope.mBarrel, "Normal" + rope.Number(), 2, 0);
  }
  // The prompt cue stops without a callback, so the prompt is entered anew
  // (also when it is the current state) and its cue is played again.
  StopPlayingSequence();
  EnterState(kPrompt);
}

void Strandfall::PushDown() {
  // Cues go first, so none is left playing when the curriculum is ended. If the activity is
  // already finished, SetCurrentState does nothing and the curriculum is not ended again.
  StopOwnedCues();
  SetCurrentState(kFinished);
}

// Silences the activity but leaves state and texture alone; the destructor releases the texture.
void Strandfall::Destroy() { StopOwnedCues(); }

// Stops only the current voice or effect cue; the music has its own id and plays on.
void Strandfall::StopPlayingSequence() { ActivityCues::Stop(mSeqInstId); }
// May run several times, from PushDown, Destroy and the destructor. The ids are reset so that none
// refers to a stopped cue.
void Strandfall::StopOwnedCues() {
  // Every cue of this activity goes, the looped music included.
  mOwned.StopAll();
  mSeqInstId = ActivityCues::kNone;
  mMusicInstId = ActivityCues::kNone;
}
