// The tracing state: connects to the stage's signals while it is current,
// prompts and demonstrates each stroke, counts the bad tries of each stroke,
// plays the feedback, answers the letter and asks for what comes next.
#include "Activities/LetterTracing/LetterTracingStates.h"

#include "GEBase/Trace.h"

namespace {
const char* const kSource = "Activities/LetterTracing/GamePlay.cpp";
}

void ST_GamePlay::onEnter() {
  LetterTracing& lt = owner();
  IStage::ISTracing* stage = lt.Tracing();
  if (stage) {
    // Each connection is tied to this state: onExit (or the state's end)
    // ends them all, so no handler runs while another state is current.
    stage->sigTraceBegin.connect(sigc::mem_fun(*this, &ST_GamePlay::onTraceBegin));
    // sigc runs slots in the order they were connected, so the order matters: onTraceRelease stops
    // the trace sound before onLiftUp or onOutSide starts a hint through the same single player,
    // and onBadTry raises mBadTries only after the hint has tested it.
    stage->sigLiftUp.connect(sigc::mem_fun(*this, &ST_GamePlay::onTraceRelease));
    stage->sigOutSide.connect(sigc::mem_fun(*this, &ST_GamePlay::onTraceRelease));
    stage->sigLiftUp.connect(sigc::mem_fun(*this, &ST_GamePlay::onLiftUp));
    stage->sigLiftUp.connect(sigc::mem_fun(*this, &ST_GamePlay::onBadTry));
    stage->sigOutSide.connect(sigc::mem_fun(*this, &ST_GamePlay::onOutSide));
    stage->sigOutSide.connect(sigc::mem_fun(*this, &ST_GamePlay::onBadTry));
    stage->sigStrokeFinish.connect(sigc::mem_fun(*this, &ST_GamePlay::onStrokeFinish));
    stage->sigLetterFinish.connect(sigc::mem_fun(*this, &ST_GamePlay::onLetterFinish));
    stage->sigAnimEnd.connect(sigc::mem_fun(*this, &ST_GamePlay::onAnimEnd));
  }
  // Overwrites the LT_Prompt or LT_Outro that an earlier visit's onUpdate left here.
  mNextState = LT_GamePlay;
  if (stage) stage->ShowIntro();
  setTracing(false);
  // Phase 2 waits for a stroke's prompt to end, 1 for the letter's closing sounds, and 3 means the
  // letter is done; in 0 onUpdate has nothing to wait for.
  mPhase = 0;
  mActions.clear();
  resetStrokeCounters();
  mPerfect = true;
}

// The same state object is entered again for later letters, so connections left in place would run
// each handler twice.
void ST_GamePlay::onExit() { notify_callbacks(); }

void ST_GamePlay::setTracing(bool enabled) {
  if (IStage::ISTracing* stage = owner().Tracing()) stage->m_inputEnabled = enabled;
}

// Null once the index has passed the last stroke: with three strokes NextStroke can leave it at 3,
// so callers test the result.
const QuestionItem_LetterTracing::Stroke_Item* ST_GamePlay::currentStroke() const {
  const auto& strokes = owner().Question().mStrokes;
  return mStrokeIndex >= 0 && mStrokeIndex < (int)strokes.size() ? &strokes[(size_t)mStrokeIndex] : nullptr;
}

void ST_GamePlay::playEffect(const std::string& name) { ActivityCues::PlayQuiet(name.c_str(), 0, 0, 0); }

void ST_GamePlay::onAnimEnd(IStage::ISTracing::TracingAnimFlag flag) {
  switch ((int)flag) {
    case 0:
    case 6: PlayStrokePrompt(); break;
    case 1:
      if (IStage::ISTracing* stage = owner().Tracing()) stage->NextLetter();
      break;
    case 3: setTracing(true); break;
    default: break;
  }
}

void ST_GamePlay::PlayStrokePrompt() {
  setTracing(false);
  // Set before the free-drawing return: no prompt is started there, so onUpdate opens input as
  // soon as it finds silence and an empty queue.
  mPhase = 2;
  LetterTracing& lt = owner();
  if (lt.IsFreeDrawing()) return;
  if (const auto* stroke = currentStroke())
    lt.Sequencer().PlaySingle(stroke->mStrokePrompt, ActivityCues::kPackage, nullptr, false);
  if (IStage::ISTracing* stage = lt.Tracing()) {
    stage->ShowDots(true);
    stage->ShowTutorial(LetterTracing::kTutorialSpeed);
  }
}

void ST_GamePlay::onUpdate(const float&) {
  LetterTracing& lt = owner();
  // The end of a sound is polled: a phase moves on only when neither a list nor a single cue plays
  // and mActions is empty.
  const bool silent = !lt.Sequencer().isPlayingList() && !lt.Sequencer().isPlayingSingle();
  if (mPhase == 2 && mActions.empty() && silent) {
    mPhase = 0;
    setTracing(true);
  } else if (mPhase == 1 && mActions.empty() && silent) {
    // Phase 3 matches neither branch, so the letter is advanced once, although the machine enters
    // the next state only on its following tick.
    mPhase = 3;
    if (lt.Tracing()) lt.Tracing()->NextLetterWithoutCallback();
    if (lt.Curriculum() && lt.Curriculum()->IsRoundFinished()) {
      mNextState = LT_Outro;
    } else {
      mNextState = LT_Prompt;
      NextLetter();
    }
  }
  stepQueue();
}

void ST_GamePlay::onTraceBegin() {
  owner().Sequencer().PlaySingle(owner().Header().mTraceSfx, ActivityCues::kPackage, nullptr, true);
}

void ST_GamePlay::onTraceRelease() { owner().Sequencer().StopPlaySingle(false); }

// The member pointer picks which of the stroke's cues to play. The counter goes from 0 to 1 and
// back to 0, so each slip gets its hint until mBadTries has passed kMaxBadTries.
void ST_GamePlay::feedback(int& count, const std::string QuestionItem_LetterTracing::Stroke_Item::*sequence) {
  ++count;
  if (count < 1 || mBadTries > kMaxBadTries) return;
  count = 0;
  const auto* stroke = currentStroke();
  if (!stroke) {
    TraceCategoryGuard guard(4);
    trace(kSource, __LINE__, false, false, false, "LetterTracing: stroke number miss match in %s\n",
          owner().Question().mLetterId.c_str());
    return;
  }
  owner().Sequencer().PlaySingle(stroke->*sequence, ActivityCues::kPackage, mSoundEnd, false);
}

void ST_GamePlay::onOutSide() { feedback(mOutsideCount, &QuestionItem_LetterTracing::Stroke_Item::mWaOl); }

void ST_GamePlay::onLiftUp() { feedback(mLiftCount, &QuestionItem_LetterTracing::Stroke_Item::mWaLu); }

void ST_GamePlay::onBadTry() {
  if (const auto* stroke = currentStroke()) playEffect(stroke->mWaSfx);
  ++mBadTries;
  // One slip per stroke is forgiven, as NextStroke zeroes mBadTries: one in each of three strokes
  // keeps the letter perfect, two in the same stroke do not.
  if (mBadTries > 1) mPerfect = false;
  if (mBadTries > kMaxBadTries) {
    const int strokes = (int)owner().Question().mStrokes.size();
    // On the last stroke, index 2 of three, the letter is closed here instead of asking the stage
    // for another. A letter without strokes also takes this branch, as 0 >= -1.
    if (mStrokeIndex >= strokes - 1) {
      onLetterFinish();
    } else if (IStage::ISTracing* stage = owner().Tracing()) {
      stage->NextStroke();
    }
  }
  VisualizeWA();
}

void ST_GamePlay::onStrokeFinish() {
  LetterTracing& lt = owner();
  if (lt.Tracing()) lt.Tracing()->ShowStrokeFinish();
  setTracing(false);
  if (mBadTries <= kMaxBadTries)
    if (const auto* stroke = currentStroke()) playEffect(stroke->mCaSfx);
  lt.Sequencer().StopAll(false);
  // Comes last because it zeroes mBadTries and moves the index, both of which the effect above
  // still needs.
  NextStroke();
}

void ST_GamePlay::onLetterFinish() {
  LetterTracing& lt = owner();
  setTracing(false);
  if (lt.Tracing()) lt.Tracing()->ShowDots(false);
  mPhase = 1;
  Curricular_LetterTracing* curriculum = lt.Curriculum();
  const std::string& closing = lt.Question().mCorrectPrompt;
  if (mPerfect) {
    if (curriculum) curriculum->MarkCurrentQuestionComplete(Vireo::EAS_CORRECT);
    lt.Sequencer().PlaySingle(closing, ActivityCues::kPackage, mSoundEnd, false);
    if (lt.Tracing()) lt.Tracing()->ShowLetterFinish();
  } else {
    if (curriculum) curriculum->MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
    // With the tries used up no closing prompt is started, so phase 1 ends once any other sounds
    // and actions are done.
    if (mBadTries <= kMaxBadTries) lt.Sequencer().PlaySingle(closing, ActivityCues::kPackage, mSoundEnd, false);
  }
  VisualizeCA();
}

void ST_GamePlay::NextStroke() {
  ++mStrokeIndex;
  mOutsideCount = 0;
  mBadTries = 0;
  mLiftCount = 0;
}

void ST_GamePlay::NextLetter() {
  if (Curricular_LetterTracing* curriculum = owner().Curriculum()) curriculum->StepToNextQuestion();
  resetStrokeCounters();
}

void ST_GamePlay::resetStrokeCounters() {
  mStrokeIndex = 0;
  mBadTries = 0;
  mLiftCount = 0;
  mOutsideCount = 0;
}
