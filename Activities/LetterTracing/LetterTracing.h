#pragma once
// Letter tracing: the child traces letters stroke by stroke while spoken
// prompts guide it. The activity is a thin owner: the tracing stage draws,
// hit-tests and animates; the list player speaks the prompts; the course of
// a run is a state machine of nine states (LetterTracingStates.h).
#include "Activities/ActivityBase.h"
#include "Activities/ActivityServices.h"
#include "Activities/ICombinedAction.h"
#include "Activities/LetterTracing/FSMachine.h"
#include "DataBase/Curriculum/Curricular_LetterTracing.h"
#include "IStage/ISTracing/ISTracing.h"
#include "IStage/LLSequencer.h"

#include <cstdint>
#include <memory>

class FlashScene;

enum LT_InnerState : int {
  LT_LearningSeq = 0,
  LT_Introduction = 1,
  LT_Intro = 2,
  LT_Prompt = 3,
  LT_GamePlay = 4,
  LT_GoodAnswer = 5,
  LT_BadAnswer = 6,
  LT_Outro = 7,
  LT_Exit = 8,
};

class LetterTracing;
// The states get the frame time in seconds.
using LTMachine = tFSMachine<LT_InnerState, float, LetterTracing>;

// The list player's cues go through the activities' cue service.
class ActivityListCues : public LLCuePlayer {
public:
  int Play(const ISSndSeqPlayParam& param, const ISSndSeqCallback* delegates, HSEQ_INSTID* out) override;
  bool IsPlayingByInstId(HSEQ_INSTID id) override;
  int StopByInstId(HSEQ_INSTID id, bool notify) override;
};

class LetterTracing : public ICombinedAction<16>, public ActivityBase, public IStage::ISTracingOwner {
public:
  static constexpr const char* kFreeDrawing = "SPACE";
  static constexpr float kTutorialSpeed = 10.0f;

  LetterTracing();
  ~LetterTracing() override;

  // The gate is not used.
  void TryAction(unsigned id) override {}

  void Init(FlashScene* scene, CurriculaBase* curricula) override;
  void Update(float dt) override;
  void Destroy() override {}
  void BindCurricular() override {}
  void PushDown() override;
  void Restart() override;
  // Touches reach the stage through the input singleton; every message is
  // taken.
  bool ProcessInputs(const InputMessage& message) override;
  bool IsFinished() override { return mFinished; }
  void Render() override;
  virtual void onEnter();
  virtual void onExit();
  // A managed cue of package 4 with the caller tag; always 0.
  virtual int PlaySequence(const char* name, std::uint32_t tag, std::uint32_t& instId, int type);

  // The stage's callbacks.
  void ShowRestart(bool show) override;
  void onLiftUp() override;

  // For the states.
  void GenQuestion();
  bool IsTimeLinePlaying() const;
  // The curriculum as a letter-tracing one (null when the page gave none).
  Curricular_LetterTracing* Curriculum() const { return mCurricula; }
  const CurricularHeader_LatterTracing& Header() const;
  const QuestionItem_LetterTracing& Question() const { return *mQuestion; }
  bool IsFreeDrawing() const { return mQuestion->mLetterId == kFreeDrawing; }
  IStage::ISTracing* Tracing() const { return mTracing; }
  LLSequencer& Sequencer() { return mSequencer; }
  LTMachine& Machine() { return mFsm; }
  bool isMusicPlaying() const;

private:
  void playMusic();
  void stopMusic();
  void beginCurricula();
  void BindControls();

  FlashScene* mScene = nullptr;
  std::uint32_t mSeqInstId = 0;
  bool mFinished = false;
  LTMachine mFsm;
  IStage::ISTracing* mTracing = nullptr;
  Curricular_LetterTracing* mCurricula = nullptr;
  QuestionItem_LetterTracing* mQuestion = nullptr;
  ActivityListCues mListCues;
  LLSequencer mSequencer;
  std::uint32_t mMusicInstId = ActivityCues::kNone;
  IActivityControl* mRestartButton = nullptr;
};
