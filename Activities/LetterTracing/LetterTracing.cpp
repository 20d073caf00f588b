/*
 * Builds the states of a tracing run and gives them one owner through which they reach the stage,
 * the question, the curriculum and the list player. Init creates the stage and begins the
 * curriculum; after that each Update keeps the music going, ticks the state machine and then
 * updates the stage. Without a curriculum mFinished is set, and Update does nothing. PushDown ends
 * the run and closes the stage, while onExit drops the current state so that a later onEnter
 * starts the course over.
 */
#include "Activities/LetterTracing/LetterTracing.h"

#include "Activities/LetterTracing/LetterTracingStates.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"

namespace {
const char* const kSource = "Activities/LetterTracing/LetterTracing.cpp";
const CurricularHeader_LatterTracing kNoHeader;
}  // namespace

// ---- list player's cues --------------------------------------------------------

int ActivityListCues::Play(const ISSndSeqPlayParam& param, const ISSndSeqCallback* delegates, HSEQ_INSTID* out) {
  return ActivityServices::Cues().Play(param, delegates, out);
}
bool ActivityListCues::IsPlayingByInstId(HSEQ_INSTID id) { return ActivityServices::Cues().IsPlayingByInstId(id); }
int ActivityListCues::StopByInstId(HSEQ_INSTID id, bool notify) {
  ActivityServices::Cues().StopByInstId(id, notify);
  return 0;
}

// ---- activity ------------------------------------------------------------------

LetterTracing::LetterTracing() {
  // mListCues is declared before mSequencer and so is destroyed after it, which keeps this pointer
  // valid for the sequencer's whole life.
  mSequencer.SetCuePlayer(&mListCues);
  mFsm.AddState(new ST_LearningSeq(&mFsm));
  mFsm.AddState(new ST_Introduction(&mFsm));
  mFsm.AddState(new ST_Intro(&mFsm));
  mFsm.AddState(new ST_Prompt(&mFsm));
  mFsm.AddState(new ST_GamePlay(&mFsm));
  mFsm.AddState(new ST_GoodAnswer(&mFsm));
  mFsm.AddState(new ST_BadAnswer(&mFsm));
  mFsm.AddState(new ST_Outro(&mFsm));
  mFsm.AddState(new ST_Exit(&mFsm));
  // Looks the id up among the states already added; called earlier, it would find none and leave
  // the start state null.
  mFsm.SetInitState(LT_Intro);
  mFsm.SetOwner(this);
  mQuestion = new QuestionItem_LetterTracing();
}

LetterTracing::~LetterTracing() {
  delete mQuestion;
  mQuestion = nullptr;
  mSequencer.StopAll(false);
  stopMusic();
  // The states go before the stage: their connections end with them.
  mFsm.Clear();
  delete mTracing;
  mTracing = nullptr;
}

void LetterTracing::Init(FlashScene* scene, CurriculaBase* curricula) {
  mScene = scene;
  mCurricula = dynamic_cast<Curricular_LetterTracing*>(curricula);
  mTracing = new IStage::ISTracing(this);
  mTracing->OnCreate();
  mTracing->OnInitResources(scene);
  if (!mCurricula) {
    // Without its question bank there is nothing to trace: the page closes
    // the activity at once.
    ACTIVITY_TRACE(kSource, "LetterTracing: no letter-tracing curriculum; the activity ends");
    mFinished = true;
    return;
  }
  beginCurricula();
  BindControls();
  playMusic();
}

void LetterTracing::Update(float dt) {
  if (mFinished) return;
  // Polled on each update, so music that has ended or did not start is tried again.
  if (!isMusicPlaying()) playMusic();
  // The machine goes first, so what a state asks of the stage is in place for the stage's update
  // in the same frame.
  mFsm.Tick(dt);
  if (mTracing) mTracing->OnUpdate(dt);
}

void LetterTracing::Render() {
  if (mTracing) mTracing->OnRender();
}

bool LetterTracing::ProcessInputs(const InputMessage&) {
  if (mTracing && !mFinished) mTracing->UpdateInput();
  return true;
}

void LetterTracing::Restart() {
  // Lets Update run again. The machine keeps its current state; only the letter prompt and the
  // tutorial are repeated.
  mFinished = false;
  mSequencer.PlaySingle(mQuestion->mLetterPrompt, ActivityCues::kPackage, nullptr, false);
  if (!mTracing) return;
  mTracing->PostActAfterRepeat();
  mTracing->ShowTutorial(kTutorialSpeed);
}

void LetterTracing::PushDown() {
  stopMusic();
  mSequencer.StopAll(false);
  if (mTracing) mTracing->Close();
  mFinished = true;
  if (!mCurricula) return;
  // The level badge is the curriculum's to raise, when it ends the run.
  if (IsFreeDrawing() && mCurricula->IsRoundFinished())
    PlaySequence(Header().mOutroComplete.c_str(), LT_Outro, mSeqInstId, -1);
  // Comes after the IsRoundFinished test, so that the test sees the round before the curriculum is
  // ended.
  mCurricula->EndCurricula();
}

void LetterTracing::onEnter() {
  if (!mCurricula) return;
  beginCurricula();
  BindControls();
  playMusic();
}

void LetterTracing::onExit() {
  stopMusic();
  if (mCurricula) mCurricula->EndCurricula();
  mSequencer.StopAll(false);
  // The state left this way still ends its connections to the stage.
  if (auto* current = mFsm.GetCurState()) current->onExit();
  // With no current state, the next tick enters the initial state, LT_Intro, again.
  mFsm.ResetStates();
}

int LetterTracing::PlaySequence(const char* name, std::uint32_t tag, std::uint32_t& instId, int type) {
  HSEQ_INSTID id = 0;
  ActivityCues::PlayQuiet(name, tag, type, ActivityCues::kManaged, &id);
  instId = id;
  return 0;
}

void LetterTracing::ShowRestart(bool show) { ActivityServices::ShowControl(mRestartButton, show); }

void LetterTracing::onLiftUp() {
  // In free drawing each lift of the finger counts as a correct answer; other letters get their
  // mark in ST_GamePlay::onLetterFinish.
  if (mCurricula && IsFreeDrawing()) mCurricula->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
}

void LetterTracing::GenQuestion() {
  if (mCurricula) mCurricula->GetQuestion(mQuestion);
}

bool LetterTracing::IsTimeLinePlaying() const { return mScene && mScene->IsPlaying(); }

// Returns a reference, so the fallback has to be an object that outlives the call; callers can
// read the header without a null check.
const CurricularHeader_LatterTracing& LetterTracing::Header() const {
  return mCurricula ? mCurricula->GetHeader() : kNoHeader;
}

void LetterTracing::playMusic() {
  // The old cue is stopped first: once mMusicInstId is overwritten it could no longer be stopped
  // by its id.
  stopMusic();
  mMusicInstId = ActivityCues::kNone;
  const std::string& music = Header().mMusicSeq;
  if (music.empty()) return;
  HSEQ_INSTID id = 0;
  ActivityCues::PlayQuiet(music.c_str(), 0, 1, 0, &id);
  // An id still 0 means no cue to track, so mMusicInstId stays kNone and isMusicPlaying reports
  // false.
  if (id != 0) mMusicInstId = id;
}

void LetterTracing::stopMusic() {
  if (mMusicInstId == ActivityCues::kNone) return;
  ActivityServices::Cues().StopByInstId(mMusicInstId, false);
  mMusicInstId = ActivityCues::kNone;
}

bool LetterTracing::isMusicPlaying() const {
  return mMusicInstId != ActivityCues::kNone && ActivityServices::Cues().IsPlayingByInstId(mMusicInstId);
}

// Uses mCurricula unchecked: Init and onEnter both return before this call when it is null.
void LetterTracing::beginCurricula() {
  mCurricula->BeginCurricula();
  mCurricula->RevertWaToUninit();
}

void LetterTracing::BindControls() {
  mRestartButton = ActivityServices::GetUIButton("Restart");
  // The button starts hidden; the stage shows it later through the ShowRestart callback.
  ActivityServices::ShowControl(mRestartButton, false);
}
