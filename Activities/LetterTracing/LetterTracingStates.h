#pragma once
// The nine states of a letter-tracing run. Each derives from
// tTracingState<N>, which adds the end-of-sound flag and the queue of
// sequences still to play. The states reach the activity through the
// machine's owner.
#include "Activities/LetterTracing/LetterTracing.h"

#include <sigc++/sigc++.h>

#include <deque>
#include <functional>
#include <string>

using LTState = tFSMState<LT_InnerState, float, LetterTracing>;

template <LT_InnerState N>
class tTracingState : public LTState, public sigc::trackable {
public:
  struct OutroAction {
    std::int32_t mSeqType = 2;
    std::string mSeqName;
    std::uint32_t mInstId = 0xFFFFFFFFu;
  };

  explicit tTracingState(LTMachine* machine) : LTState(N, machine) {
    mSoundEnd = [this](const ISSequencerStateChanged& change) { onSoundEnd(change); };
  }

  void onSoundEnd(const ISSequencerStateChanged& change) { mSoundDone = change.newState == 0; }
  bool SoundDone() const { return mSoundDone; }

protected:
  LetterTracing& owner() const { return *mMachine->GetOwner(); }
  // Drops the first queued sequence once it no longer plays and starts the
  // next one.
  void stepQueue();
  // Starts a queued speech sequence, its instance id kept in the item.
  static void startAction(OutroAction& action);
  // A touch in this frame cuts the state's sound short.
  void checkInterrupt();

  bool mSoundDone = false;
  LLSequencer::Callback mSoundEnd;
  std::deque<OutroAction> mActions;
};

class ST_LearningSeq : public tTracingState<LT_LearningSeq> {
public:
  using tTracingState::tTracingState;
  LT_InnerState checkTrans_impl() const override { return mGoOn ? LT_Introduction : LT_LearningSeq; }
  bool mGoOn = false;
};

class ST_Introduction : public tTracingState<LT_Introduction> {
public:
  using tTracingState::tTracingState;
};

class ST_GoodAnswer : public tTracingState<LT_GoodAnswer> {
public:
  using tTracingState::tTracingState;
};

class ST_BadAnswer : public tTracingState<LT_BadAnswer> {
public:
  using tTracingState::tTracingState;
};

class ST_Intro : public tTracingState<LT_Intro> {
public:
  using tTracingState::tTracingState;
  void onEnter() override;
  LT_InnerState checkTrans_impl() const override;
};

class ST_Prompt : public tTracingState<LT_Prompt> {
public:
  using tTracingState::tTracingState;
  void onEnter() override;
  LT_InnerState checkTrans_impl() const override;
};

class ST_Outro : public tTracingState<LT_Outro> {
public:
  // Seconds between the last closing sequence (and the scene's timeline)
  // ending and the run's exit.
  static constexpr float kClosingDelay = 1.0f;
  using tTracingState::tTracingState;
  void onEnter() override;
  void onUpdate(const float& dt) override;
  LT_InnerState checkTrans_impl() const override { return mNextState; }
  // The sequences still queued, in order.
  std::deque<std::string> Queued() const;

private:
  LT_InnerState mNextState = LT_Outro;
  int mPhase = 0;
  float mTimer = 0.0f;
};

class ST_Exit : public tTracingState<LT_Exit> {
public:
  using tTracingState::tTracingState;
  void onEnter() override;
};

class ST_GamePlay : public tTracingState<LT_GamePlay> {
public:
  // A stroke is given up at its fifth bad try.
  static constexpr std::uint32_t kMaxBadTries = 4;
  using tTracingState::tTracingState;
  void onEnter() override;
  void onExit() override;
  void onUpdate(const float& dt) override;
  LT_InnerState checkTrans_impl() const override { return mNextState; }

  void onTraceBegin();
  void onTraceRelease();
  void onOutSide();
  void onLiftUp();
  void onBadTry();
  void onStrokeFinish();
  void onLetterFinish();
  void onAnimEnd(IStage::ISTracing::TracingAnimFlag flag);

  int StrokeIndex() const { return mStrokeIndex; }
  std::uint32_t BadTries() const { return mBadTries; }
  bool Perfect() const { return mPerfect; }
  int Phase() const { return mPhase; }

private:
  void PlayStrokePrompt();
  void NextStroke();
  void NextLetter();
  void resetStrokeCounters();
  // The current stroke's entry of the question; null past its end.
  const QuestionItem_LetterTracing::Stroke_Item* currentStroke() const;
  // A sequence that shares the activity's sounds (package 4, normal type).
  void playEffect(const std::string& name);
  // Feedback on an outline departure or an early lift.
  void feedback(int& count, const std::string QuestionItem_LetterTracing::Stroke_Item::*sequence);
  void setTracing(bool enabled);
  void VisualizeCA() {}
  void VisualizeWA() {}

  int mOutsideCount = 0;
  int mLiftCount = 0;
  std::uint32_t mBadTries = 0;
  int mStrokeIndex = 0;
  bool mPerfect = true;
  LT_InnerState mNextState = LT_GamePlay;
  int mPhase = 0;
};
