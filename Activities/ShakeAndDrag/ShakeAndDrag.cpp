/*
 * Runs the shake-and-drag activity as a state machine: Init binds the scene and the first
 * question, then Update drives the current state until the activity is finished. Entering a state
 * runs its OnStart handler, which starts cues and animations, and the OnUpdate handlers mark the
 * state's transition as over. The handlers also choose mNextState, and TryAction moves there once
 * the current state is done. Cues carry the number of the state that started them, so a cue's end
 * is credited to that state. The drag state is left through the check button in EndDrag instead.
 */
#include "Activities/ShakeAndDrag/ShakeAndDrag.h"

#include "Activities/ActivityNodes.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "IStage/ISMediaText.h"

using namespace ActivityNodes;

namespace {

const char* const kSource = "Activities/ShakeAndDrag/ShakeAndDrag.cpp";

// Cue types, looked up in the header's or the question's cue table.
const char* const sSequenceEnterActivity = "SFX";
const char* const sSequenceMUS = "MUS";
const char* const sSequenceLearning = "Instruction";
const char* const sShakeDevice = "Instruction_shake";
const char* const sSequenceDYK = "DYK";
const char* const sSequencePrompt = "Q1_Prompt";
const char* const sSequenceIAPOne = "Q1_IAP";
// Played when the check button pops up. From then on the idle prompt is "Q2_IAP"; while blanks are
// still open it is "Q1_IAP".
const char* const sSequenceFinished = "Q2";
const char* const sSequenceIAPTwo = "Q2_IAP";
const char* const sSequenceConfirm = "Confirm";
const char* const sSequenceWASFX = "WA_SFX";
const char* const sSequenceSCA = "SCA";
const char* const sSequenceWA = "WA";
const char* const sSequenceCA = "CA";
const char* const sSequenceOutroExit = "Outro_close";
const char* const sSequenceFIB = "Word_";

// Folds only A to Z; other bytes, such as those of accented letters in UTF-8, pass through
// unchanged.
std::string lowered(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return out;
}

}  // namespace

ShakeAndDrag::ShakeAndDrag() {
  mSensor = new Vireo::DeviceSensor(this);
  mSensor->EnableAccelerometer(false);
  mNotify.stateChanged = [this](const ISSequencerStateChanged& c) { SequenceStateChangedCallback(c); };
}

ShakeAndDrag::~ShakeAndDrag() {
  // The media text was given a pointer to mStoryText, which dies with this object, so the pointer
  // is taken back first.
  if (mMediaText) mMediaText->SetShakeAndDragContent(nullptr);
  // A sensor left on while the activity goes would keep the accelerometer on.
  if (mState == kShakeDevice) mSensor->EnableAccelerometer(false);
  // The music is tracked by its own instance id, not by the tag of a state, so it is stopped
  // through that id.
  ActivityCues::Stop(mMusicInstId);
  delete mSensor;
  ClearAnswers();
}

void ShakeAndDrag::TryAction(unsigned id) {
  Check(id);
  // Only the state the activity is in may move it on: a cue that ends after
  // its state was left changes nothing.
  if ((int)id != mState || !Done(id)) return;
  // The new state's start handler runs inside this call and may already have replaced mNextState
  // when it returns; only the old id is used afterwards.
  SetCurrentState(mNextState);
  ClearAction(id);
}

// Only latches the shake; OnUpdateShake acts on it at the next update. The value must exceed
// kShakeStrength: 1.5 is ignored, 2.0 counts.
void ShakeAndDrag::onShakeDeviceNotify(int, float value) {
  if (mState != kShakeDevice || mShaken) return;
  if (value > kShakeStrength) mShaken = true;
}

// ---- slots -------------------------------------------------------------------------

void ShakeAndDrag::Init(FlashScene* scene, CurriculaBase* curricula) {
  mScene = scene;
  mHasDropMarker = false;
  mCurricula = dynamic_cast<Curricular_ShakeAndDrag*>(curricula);
  BindControls();
  // Both failures below drop the curriculum and set mState directly instead of calling
  // SetCurrentState, so no start handler runs and IsFinished is true at once.
  if (!mRoot || !mMediaText) {
    ACTIVITY_TRACE(kSource, "ShakeAndDrag: the scene lacks \"ShakeAndDrag\" or its \"MediaText\"; the activity ends");
    mCurricula = nullptr;
    mState = kFinished;
    return;
  }
  if (!ActivityRun::Begin(mCurricula, kSource,
                          "ShakeAndDrag: no shake-and-drag curriculum run to play; the activity ends")) {
    mCurricula = nullptr;
    mState = kFinished;
    return;
  }
  BindCurricular();
  SetCurrentState(kIntro);
}

void ShakeAndDrag::BindControls() {
  mRoot = Child<FlashAnimatedElement>(mScene, "ShakeAndDrag");
  mMask = Child<SpriteNode>(mRoot, "Mask");
  mShakeNotify = Child<FlashAnimatedElement>(mRoot, "ShakeNotify");
  mCheck = Child<SpriteNode>(mRoot, "Check");
  mMediaText = Child<ISMediaText>(Child<FlashGroupNode>(mRoot, "MediaText"), "Text");
  SetIgnoreFlags(mMask, 32);
  mRestartButton = ActivityServices::GetUIButton("Restart");
  mExitButton = ActivityServices::GetUIButton("Exit");
}

void ShakeAndDrag::Update(float dt) {
  // The state goes first, so a status it sets, such as kDropping, is seen by the words in the same
  // update. It may also replace all the words, which is done before the loop starts.
  UpdateCurrentState(dt);
  for (SADAnswerWordInfo* word : mAnswerWords) word->Update(dt);
}

bool ShakeAndDrag::ProcessInputs(const InputMessage& message) {
  // Input in any state restarts the idle clock, but only the drag state passes it on to the board.
  mStateTime = 0.0f;
  if (mState != kDragWords) return false;
  const Vec2 pos{(float)message.pos.x, (float)message.pos.y};
  switch (message.type) {
    case IMT_TouchDown: return StartDrag(pos);
    case IMT_TouchUp: return EndDrag(pos);
    case IMT_TouchDrag: return Draging(pos);
    default: return false;
  }
}

// The order matters: PrepareQuestionMediaText creates the words from mInfo, then
// RefreshAnswerContent gives them sprites and targets. Existing words are not removed here, so
// OnNextQuestion clears them beforehand.
void ShakeAndDrag::BindCurricular() {
  if (!mCurricula) return;
  mWrongCount = 0;
  mCurricula->GetQuestion(&mQuestion);
  mInfo.mWords = mQuestion.mDragList;
  mInfo.mText = mQuestion.mSentence.mText;
  PrepareQuestionMediaText();
  RefreshAnswerContent();
}

// Replays the same question from the learning state with the try count back at zero. Words and
// sprites are kept; OnStartLearning makes them follow their blanks again and deals new places. If
// learning is already the current state, SetCurrentState returns early and its handler is not run
// again.
void ShakeAndDrag::Restart() {
  // Once the outro runs there is nothing to restart.
  if (mState == kNone || mState >= kOutro) return;
  mWrongCount = 0;
  for (SADAnswerWordInfo* word : mAnswerWords) {
    FlashAnimatedElement* sprite = word->GetNode();
    Show(Child<FlashNode>(sprite, "Dropped"), false);
    word->SetControlPosition(0.0f, 0.0f);
    if (mQuestion.mHideAnswer) Play(Child<FlashAnimatedElement>(sprite, "TextControl"), "Hide", 2, 0);
  }
  // The jump to learning skips OnStartPostShake, which otherwise turns the sensor off.
  if (mState == kShakeDevice) mSensor->EnableAccelerometer(false);
  SetCurrentState(kLearning);
}

// Ends the activity early by jumping to the outro. If it has already finished, only the cue and
// the sensor are dealt with.
void ShakeAndDrag::PushDown() {
  StopPlayingSequence();
  if (mState == kShakeDevice) mSensor->EnableAccelerometer(false);
  if (mState == kFinished) return;
  SetCurrentState(kOutro);
  // The words outlive their picture blanks here, so DeletePictureBlanks has to detach them as
  // well.
  DeletePictureBlanks();
  mBlanks.clear();
  mDragged = nullptr;
}

void ShakeAndDrag::Destroy() { StopPlayingSequence(); }

// ---- states --------------------------------------------------------------------------

void ShakeAndDrag::SetCurrentState(int state) {
  // Asking for the current state again does nothing: its marks and timers stay and its handler is
  // not repeated.
  if (state == mState) return;
  if (state >= 0 && state < (int)kStateCount) {
    // The marks are cleared before the handler runs because some handlers mark their own state at
    // once, as OnStartMusic does; clearing them later would lose that. It also gives a state
    // entered again, such as kDropWords on a retry, a fresh start.
    mTransDone[state] = false;
    mTimer[state] = 0.0f;
  }
  mStateTime = 0.0f;
  mState = state;
  if (state >= 0 && state < (int)kStateCount) mSeqDone[state] = false;
  switch (state) {
    case kIntro: OnStartIntro(); break;
    case kMusic: OnStartMusic(); break;
    case kLearning: OnStartLearning(); break;
    case kPreShakeDevice: OnStartPreShake(); break;
    case kShakeDevice: OnStartShake(); break;
    case kPostShakeDevice: OnStartPostShake(); break;
    case kDropWords: OnStartDropWords(); break;
    case kDragWords: OnStartDragWords(); break;
    case kCheckAnswer: OnStartCheckAnswer(); break;
    case kWrong: OnStartWrong(); break;
    case kRight: OnStartRight(); break;
    case kOutro: OnStartOutro(); break;
    default: break;
  }
}

void ShakeAndDrag::UpdateCurrentState(float dt) {
  mStateTime += dt;
  switch (mState) {
    case kLearning: OnUpdateLearning(); break;
    case kPreShakeDevice: OnUpdatePreShake(); break;
    case kShakeDevice: OnUpdateShake(dt); break;
    case kPostShakeDevice: OnUpdatePostShake(); break;
    case kDropWords: OnUpdateDropWords(); break;
    case kDragWords: OnUpdateDragWords(); break;
    case kCheckAnswer: OnUpdateCheckAnswer(); break;
    case kWrong: OnUpdateWrong(); break;
    case kRight: OnUpdateRight(); break;
    case kOutro: OnUpdateOutro(); break;
    default: break;
  }
}

void ShakeAndDrag::OnStartIntro() {
  // The successor is set before anything is marked, since TryAction reads it as soon as the state
  // is done.
  mNextState = kMusic;
  PlaySequence(sSequenceEnterActivity, true);
  DisableActiveControl(true);
  // No animation is waited for, so the transition is marked at once and only the cue is left to
  // end.
  TransEnd(kIntro);
}

void ShakeAndDrag::OnStartMusic() {
  mNextState = kLearning;
  PlaySequence(sSequenceMUS, true);
  // Both marks are set here, so the activity moves on while the music keeps playing.
  SeqStop(kMusic);
  TransEnd(kMusic);
}

void ShakeAndDrag::OnStartLearning() {
  mNextState = kPreShakeDevice;
  PlaySequence(sSequenceLearning, true);
  Play(mRoot, "TransTo", 2, 1);
  for (SADAnswerWordInfo* word : mAnswerWords) {
    // Centres the text in its blank: with a blank 100 wide and a word 40 wide the offset is (100 -
    // 40) / 2 = 30. Pictures get no such offset.
    if (!mPictureMode) word->FollowOffset(Vec2{(float)((mBlankWidth - TextWidth(word->GetWord())) / 2), 0.0f});
    word->FollowNode(word->GetTargetNode());
  }
  // Places are dealt here and not in kDropWords, so after a wrong answer the words fall back to
  // the same places.
  ShuffleAnswerDropPos();
}

void ShakeAndDrag::OnUpdateLearning() {
  // The sprites were created at z-order -1 and are raised to 0 only after the root's opening
  // animation has ended.
  if (IsPlaying(mRoot)) return;
  for (SADAnswerWordInfo* word : mAnswerWords)
    if (word->GetNode()) word->GetNode()->SetZOrder(0);
  TransEnd(kLearning);
}

void ShakeAndDrag::OnStartPreShake() {
  mNextState = kShakeDevice;
  // Lets the header's prompt play on the first drop after a shake; OnStartDropWords clears the
  // flag, so a retry does not repeat it.
  mFirstPrompt = true;
  EnableActiveControl();
  Play(mShakeNotify, "Popup", 2, 1);
  SeqStop(kPreShakeDevice);
}

void ShakeAndDrag::OnUpdatePreShake() {
  if (!IsPlaying(mRoot)) TransEnd(kPreShakeDevice);
}

void ShakeAndDrag::OnStartShake() {
  mNextState = kPostShakeDevice;
  mSensor->EnableAccelerometer(true);
  mShaken = false;
  PlaySequence(sShakeDevice, true);
}

void ShakeAndDrag::OnUpdateShake(float dt) {
  if (mShaken) {
    TransEnd(kShakeDevice);
    return;
  }
  // The sensor is ticked in whole milliseconds and the fraction is cut off: a dt of 0.0167 gives
  // 16.
  mSensor->Tick((int)(dt * 1000.0f));
}

void ShakeAndDrag::OnStartPostShake() {
  mNextState = kDropWords;
  PlaySequence(sSequenceDYK, true);
  mSensor->EnableAccelerometer(false);
  mShaken = false;
  Play(mShakeNotify, "Popdown", 2, 1);
  SeqStop(kPostShakeDevice);
}

void ShakeAndDrag::OnUpdatePostShake() {
  if (!IsPlaying(mShakeNotify)) TransEnd(kPostShakeDevice);
}

void ShakeAndDrag::OnStartDropWords() {
  // With hidden answers no shake animation is started, so the fall has none to wait for.
  if (!mQuestion.mHideAnswer)
    for (SADAnswerWordInfo* word : mAnswerWords)
      if (word->GetStatus() != SADAnswerWordInfo::kCorrect) word->PlayAnimation("Shake");
  // On a retry, words already judged correct keep their blanks; the other slots are emptied
  // because their words are about to fall.
  for (SADAnswerWordInfo*& slot : mBlanks)
    if (slot && slot->GetStatus() != SADAnswerWordInfo::kCorrect) slot = nullptr;
  // The question's own prompt takes the place of the header's and plays at every drop, retries
  // included.
  if (!mQuestion.mPrompt.empty()) {
    // PlayQuiet does not go through PlaySequence, so the tag is set by hand; without it
    // IsPlayingSequence would ask about an earlier cue.
    mSeqTag = kDropWords;
    ActivityCues::PlayQuiet(mQuestion.mPrompt.c_str(), kDropWords, 0, 0);
  } else if (mFirstPrompt) {
    PlaySequence(sSequencePrompt, true);
  }
  mDropsStarted = false;
  mNextState = kDragWords;
  mFirstPrompt = false;
  // The fall does not wait for the prompt, which may run on into the drag state. There
  // IsPlayingSequence still sees it through mSeqTag and holds the check button back.
  SeqStop(kDropWords);
}

void ShakeAndDrag::OnUpdateDropWords() {
  // The flag makes this switch happen once. Without it, words that had landed would be sent
  // falling again at each update and the state would not end.
  if (!mDropsStarted && IsAllAnswerShakeFinished()) {
    mDropsStarted = true;
    for (SADAnswerWordInfo* word : mAnswerWords)
      if (word->GetStatus() != SADAnswerWordInfo::kCorrect) word->SetStatus(SADAnswerWordInfo::kDropping);
  }
  if (!IsAllAnswerDropFinished()) return;
  for (SADAnswerWordInfo* word : mAnswerWords) {
    FlashAnimatedElement* sprite = word->GetNode();
    if (auto* dropped = Child<FlashAnimatedElement>(sprite, "Dropped")) {
      Play(dropped, "Dropped", 2, 0);
      Show(dropped, true);
    }
    Play(Child<FlashAnimatedElement>(sprite, "TextControl"), "Normal", 2, 0);
  }
  TransEnd(kDropWords);
}

void ShakeAndDrag::OnStartDragWords() {
  // This state has no follow-up of its own; EndDrag calls SetCurrentState(kCheckAnswer) when the
  // check button is released.
  mNextState = kNone;
  mDragged = nullptr;
  EnableActiveControl();
  SeqStop(kDragWords);
}

void ShakeAndDrag::OnUpdateDragWords() {
  const bool filled = IsAllBlankFilled();
  // The button waits for the running cue, such as that of the word just dropped, and mCheckShown
  // keeps it from popping up again each update. Taking a word out pops it down without waiting for
  // a cue.
  if (filled && mCheckShown == 0 && !IsPlaying(mCheck) && !IsPlayingSequence()) {
    Play(mCheck, "Popup", 2, 2);
    mCheckShown = 1;
    PlaySequence(sSequenceFinished, true);
  } else if (!filled && mCheckShown == 1 && !IsPlaying(mCheck)) {
    Play(mCheck, "Popdown", 2, 2);
    mCheckShown = 0;
  }
  // Resetting the clock makes the prompt return after another kIdleSeconds instead of at the next
  // quiet update.
  if (mStateTime > kIdleSeconds && !IsPlayingSequence()) {
    mStateTime = 0.0f;
    PlaySequence(IsAllBlankFilled() ? sSequenceIAPTwo : sSequenceIAPOne, true);
  }
}

void ShakeAndDrag::OnStartCheckAnswer() {
  DisableActiveControl(true);
  for (size_t i = 0; i < mBlanks.size(); ++i) {
    SADAnswerWordInfo* held = mBlanks[i];
    if (!held) continue;
    // Blank i belongs to answer word i, so the slot is right when it holds that very object. A
    // word in its own blank gets the effect and kCorrect only if the question's drag list names
    // it.
    if (held == mAnswerWords[i]) {
      for (const ShakeAndDrag_DragWord& drag : mQuestion.mDragList) {
        if (drag.mWord != held->GetWord()) continue;
        Play(Child<FlashAnimatedElement>(held->GetNode(), "TextControl"), "Correct", 2, 1);
        held->SetStatus(SADAnswerWordInfo::kCorrect);
      }
    } else {
      Play(Child<FlashAnimatedElement>(held->GetNode(), "TextControl"), "Wrong", 2, 1);
    }
  }
  const bool right = IsAllAnswerCorrect();
  mCurricula->MarkCurrentQuestionComplete(right ? Vireo::EAS_CORRECT : Vireo::EAS_WRONG);
  mNextState = right ? kRight : kWrong;
  PlaySequence(sSequenceConfirm, true);
}

void ShakeAndDrag::OnUpdateCheckAnswer() {
  if (IsAllAnswerEffectFinished()) TransEnd(kCheckAnswer);
}

void ShakeAndDrag::OnStartWrong() {
  mWASequenceCompleted = false;
  ++mWrongCount;
  // Wrong tries one and two lead back to kDropWords. The third goes to the outro if the round is
  // finished, else to the next question, where BindCurricular sets the count to zero again.
  if (mWrongCount <= 2) {
    mNextState = kDropWords;
    Play(mCheck, "Popdown", 2, 0);
    mCheckShown = 0;
  } else if (mCurricula->IsRoundFinished()) {
    mNextState = kOutro;
  } else {
    OnNextQuestion();
  }
  PlaySequence(sSequenceWASFX, true);
}

void ShakeAndDrag::OnUpdateWrong() {
  // Once the transition is marked the wait is over; only the cue's end is
  // still to come.
  if (mTransDone[kWrong] || IsPlayingSequence()) return;
  if (mWASequenceCompleted) {
    mWASequenceCompleted = false;
    TransEnd(kWrong);
    return;
  }
  // The first quiet update starts the follow-up cue and the next quiet one ends the state. After
  // the third try there is no follow-up, so the state's transition ends one update later.
  mWASequenceCompleted = true;
  if (mNextState == kDropWords) PlaySequence(IsHaveCorrectAnswer() ? sSequenceSCA : sSequenceWA, true);
}

void ShakeAndDrag::OnStartRight() {
  mWrongCount = 0;
  // This cue comes from the question's own table, so it has to start before OnNextQuestion steps
  // on.
  PlaySequence(sSequenceCA, false);
}

void ShakeAndDrag::OnUpdateRight() {
  // The next question is chosen once, however long the cue's end takes.
  if (mTransDone[kRight] || IsPlayingSequence()) return;
  if (mCurricula->IsRoundFinished())
    mNextState = kOutro;
  else
    OnNextQuestion();
  TransEnd(kRight);
}

void ShakeAndDrag::OnNextQuestion() {
  mNextState = kLearning;
  Play(mCheck, "Popdown", 2, 2);
  mCheckShown = 0;
  // The old words go before the step, because BindCurricular appends the new ones to the same
  // vectors.
  ClearAnswers();
  mCurricula->StepToNextQuestion();
  BindCurricular();
}

void ShakeAndDrag::OnStartOutro() {
  mNextState = kFinished;
  // This comes before the closing cue, which is started below and would otherwise be stopped as
  // well.
  ActivityServices::Cues().StopAllManaged();
  ActivityCues::Stop(mMusicInstId);
  PlaySequence(sSequenceOutroExit, true);
  ActivityServices::ShowControl(mRestartButton, false);
  ActivityServices::ShowControl(mExitButton, false);
  Play(mRoot, "TransBack", 2, 1);
  if (mCurricula) mCurricula->EndCurricula();
}

void ShakeAndDrag::OnUpdateOutro() {
  if (!IsPlaying(mRoot)) TransEnd(kOutro);
}

// The mask and the restart button change together: mask up means no restart. The argument is not
// used.
void ShakeAndDrag::DisableActiveControl(bool) {
  Show(mMask, true);
  ActivityServices::ShowControl(mRestartButton, false);
}

void ShakeAndDrag::EnableActiveControl() {
  Show(mMask, false);
  ActivityServices::ShowControl(mRestartButton, true);
}

// ---- cues ------------------------------------------------------------------------------

std::string ShakeAndDrag::SequenceName(const char* type, bool fromHeader) {
  const std::string kind = type ? type : "";
  if (!mCurricula) return std::string();
  if (fromHeader) {
    // The cast holds because Init sets mCurricula only from a dynamic_cast to this type, or to
    // null.
    const auto& table = static_cast<Curricular_ShakeAndDrag*>(mCurricula)->GetHeader().mSequences;
    auto it = table.find(kind);
    return it == table.end() ? std::string() : it->second;
  }
  QuestionItem_ShakeAndDrag question;
  mCurricula->GetQuestion(&question);
  const std::string lowKind = lowered(kind);
  // Word cues are matched loosely: case is ignored and the table key need only contain the type,
  // so "Word_Cat" finds a key "Q1_word_cat". The first such entry wins. Other types need an exact
  // key.
  if (lowKind.find(lowered(sSequenceFIB)) != std::string::npos) {
    for (const auto& entry : question.mSequences)
      if (lowered(entry.first).find(lowKind) != std::string::npos) return entry.second;
    return std::string();
  }
  auto it = question.mSequences.find(kind);
  return it == question.mSequences.end() ? std::string() : it->second;
}

void ShakeAndDrag::PlaySequence(const char* type, bool fromHeader) {
  const std::string kind = type ? type : "";
  // The tag remembers which state's cue IsPlayingSequence and StopPlayingSequence refer to, even
  // after the state has changed.
  mSeqTag = (std::uint32_t)mState;
  const std::string name = SequenceName(type, fromHeader);
  const bool music = kind == sSequenceMUS;
  IActivityCues& cues = ActivityServices::Cues();
  // A new cue replaces the one this state is still playing, except in the intro; starting the
  // music stops nothing here.
  if (mState != kIntro && !music) cues.StopByTag((HSEQID)mState, ActivityCues::kPackage);
  ISSndSeqPlayParam param{};
  param.name = name.c_str();
  param.seqId = (HSEQID)mState;
  param.type = music ? 1 : -1;
  param.package = ActivityCues::kPackage;
  param.flags = music ? 2u : ActivityCues::kManaged;
  param.notify = true;
  // Taken before the call so that the result is credited to the state that asked, even if mState
  // changes meanwhile.
  const int state = mState;
  HSEQ_INSTID id = 0;
  const int result = cues.Play(param, &mNotify, music ? &id : nullptr);
  // The previous music is stopped only after the new one has really started, so a failed start
  // leaves it playing.
  if (music && result >= 0 && id != 0) {
    ActivityCues::Stop(mMusicInstId);
    mMusicInstId = id;
  }
  CueStarted(result, state);
}

bool ShakeAndDrag::IsPlayingSequence() {
  return mSeqTag != ActivityCues::kNone && ActivityServices::Cues().HoldsAWaitByTag(mSeqTag);
}

void ShakeAndDrag::StopPlayingSequence() {
  if (mSeqTag == ActivityCues::kNone) return;
  ActivityServices::Cues().StopByTag(mSeqTag, ActivityCues::kPackage);
  mSeqTag = ActivityCues::kNone;
}

void ShakeAndDrag::SequenceStateChangedCallback(const ISSequencerStateChanged& change) {
  // The sequence id is the state number given in PlaySequence, so it can be used as the action id
  // directly; ids outside the state range are ignored.
  if (change.newState != 0 || change.seqId >= kStateCount) return;
  SeqStop(change.seqId);
}
