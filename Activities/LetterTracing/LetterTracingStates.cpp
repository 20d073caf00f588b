/*
 * Plays the sounds around the tracing itself and ends the run. Intro and prompt share one pattern:
 * onEnter clears mSoundDone and starts a sound, the end-of-sound callback or a touch sets the
 * flag, and checkTrans_impl turns it into the next state. The outro works through a queue instead,
 * one sequence at a time from onUpdate, and leaves through mNextState after a short delay.
 */
#include "Activities/LetterTracing/LetterTracingStates.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/InputSystem/InputManager.h"

namespace {

const char* const kSource = "Activities/LetterTracing/LetterTracingStates.cpp";

// The letter-tracing states trace under their own category.
#define TRACING_STATE_TRACE(...)                                  \
  do {                                                            \
    TraceCategoryGuard tracingStateGuard_(4);                     \
    trace(kSource, __LINE__, false, false, false, __VA_ARGS__);   \
  } while (0)

}  // namespace

// ---- common --------------------------------------------------------------------

template <LT_InnerState N>
void tTracingState<N>::startAction(OutroAction& action) {
  HSEQ_INSTID id = 0;
  ActivityCues::PlayQuiet(action.mSeqName.c_str(), 0, action.mSeqType, 0, &id);
  action.mInstId = id;
}

template <LT_InnerState N>
void tTracingState<N>::stepQueue() {
  if (mActions.empty() || mActions.front().mSeqType != 2) return;
  if (ActivityServices::Cues().HoldsAWaitByInstId(mActions.front().mInstId)) return;
  // One sequence leaves per call and its successor starts in the same call, so the front item is
  // the one being played.
  mActions.pop_front();
  if (!mActions.empty() && mActions.front().mSeqType == 2) startAction(mActions.front());
}

template <LT_InnerState N>
void tTracingState<N>::checkInterrupt() {
  if (!InputManager::instance().touchScreen().isPointerHit()) return;
  owner().Sequencer().StopAll(false);
  // Set here as well, so the checkTrans_impl that called this leaves the state in the same pass
  // without waiting for a callback.
  mSoundDone = true;
}

// ---- intro and prompt -------------------------------------------------------------

void ST_Intro::onEnter() {
  mSoundDone = false;
  LetterTracing& lt = owner();
  const CurricularHeader_LatterTracing& header = lt.Header();
  std::vector<std::string> list{header.mIntroSfx, header.mIntroPrompt};
  if (!header.mInstructions.empty()) list.push_back(header.mInstructions);
  // Without a curriculum the level is -1, which the range test rejects. With two level prompts,
  // level 1 adds the second and level 2 adds none.
  const int level = lt.Curriculum() ? lt.Curriculum()->GetCurrentLevel() : -1;
  if (level >= 0 && level < (int)header.mLevelPrompts.size() && !header.mLevelPrompts[(size_t)level].empty())
    list.push_back(header.mLevelPrompts[(size_t)level]);
  if (lt.Sequencer().PlayList(list, ActivityCues::kPackage, mSoundEnd) < 0) {
    // With no sound started, no end callback can be counted on, so the flag is set here to keep
    // the run from stalling.
    mSoundDone = true;
    TRACING_STATE_TRACE("LetterTracing: play intro list failed!\n");
  }
}

LT_InnerState ST_Intro::checkTrans_impl() const {
  const_cast<ST_Intro*>(this)->checkInterrupt();
  return mSoundDone ? LT_Prompt : LT_Intro;
}

void ST_Prompt::onEnter() {
  mSoundDone = false;
  LetterTracing& lt = owner();
  // Must come first: the letter shown and the prompt spoken below are both taken from this
  // question.
  lt.GenQuestion();
  const QuestionItem_LetterTracing& q = lt.Question();
  if (!lt.IsFreeDrawing() && lt.Tracing()) lt.Tracing()->ChangeLetter(q.mLetterId);
  if (q.mLetterPrompt.empty()) return;
  if (lt.Sequencer().PlaySingle(q.mLetterPrompt, ActivityCues::kPackage, mSoundEnd, false) < 0) {
    mSoundDone = true;
    TRACING_STATE_TRACE("LetterTracing: play letter prompt failed!\n");
  }
}

LT_InnerState ST_Prompt::checkTrans_impl() const {
  const_cast<ST_Prompt*>(this)->checkInterrupt();
  return mSoundDone ? LT_GamePlay : LT_Prompt;
}

// ---- outro and exit ----------------------------------------------------------------

void ST_Outro::onEnter() {
  mActions.clear();
  mPhase = 0;
  mTimer = 0.0f;
  mNextState = LT_Outro;
  LetterTracing& lt = owner();
  if (IStage::ISTracing* stage = lt.Tracing()) {
    stage->Show(false);
    stage->EnableRepeatButton(false);
  }
  Curricular_LetterTracing* curriculum = lt.Curriculum();
  const CurricularHeader_LatterTracing& header = lt.Header();
  auto queue = [this](const std::string& name) {
    OutroAction action;
    action.mSeqType = 2;
    action.mSeqName = name;
    mActions.push_back(action);
  };
  if (curriculum && curriculum->IsCurRoundAllCa()) {
    if (lt.Tracing()) lt.Tracing()->PlaySentence(curriculum->GetCurrentRound());
    if (!header.mEndCompose1.empty()) queue(header.mEndCompose1);
    const std::string compose = curriculum->EndCompose_2(curriculum->GetCurrentLevel() - 1);
    if (!compose.empty()) queue(compose);
  } else if (lt.Tracing()) {
    lt.Tracing()->HideSentence();
  }
  // Queued in either case, so the queue is not empty when front() is read next.
  queue(header.mOutroComplete);
  if (mActions.front().mSeqType == 2) startAction(mActions.front());
  // The level badge follows the curriculum's own rule when the run ends.
  if (curriculum) curriculum->EndCurricula();
}

void ST_Outro::onUpdate(const float& dt) {
  stepQueue();
  if (mPhase == 0) {
    // Phase 0 waits for the timeline and the queue. The update that switches to phase 1 adds
    // nothing to the timer: at 0.25 s per update, the fourth one after it reaches the 1.0 s delay.
    if (!owner().IsTimeLinePlaying() && mActions.empty()) mPhase = 1;
  } else if (mPhase == 1) {
    mTimer += dt;
    if (mTimer >= kClosingDelay) mNextState = LT_Exit;
  }
}

std::deque<std::string> ST_Outro::Queued() const {
  std::deque<std::string> names;
  for (const OutroAction& a : mActions) names.push_back(a.mSeqName);
  return names;
}

void ST_Exit::onEnter() { owner().PushDown(); }

// The template bodies above are visible only in this source file, so the instantiations here let
// states implemented elsewhere link against them.
template class tTracingState<LT_LearningSeq>;
template class tTracingState<LT_Introduction>;
template class tTracingState<LT_Intro>;
template class tTracingState<LT_Prompt>;
template class tTracingState<LT_GamePlay>;
template class tTracingState<LT_GoodAnswer>;
template class tTracingState<LT_BadAnswer>;
template class tTracingState<LT_Outro>;
template class tTracingState<LT_Exit>;
