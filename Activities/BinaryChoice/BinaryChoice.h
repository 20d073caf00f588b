#pragma once
// The binary choice: the child hears a prompt and touches one of two answers
// (pictures, words or a yes/no pair). A right answer moves on; a wrong one
// replays the prompt, and the third wrong answer to a question moves on after
// a short pause. When the round is finished the outro plays and the activity
// is finished.
#include "Activities/ActivityBase.h"
#include "Activities/ActivityServices.h"
#include "Activities/ICombinedAction.h"
#include "DataBase/Curriculum/Curricular_BinaryChoice.h"

#include <cstdint>

class FlashAnimatedElement;
class FlashGroupNode;
class SpriteNode;

class BinaryChoice : public ICombinedAction<16>, public ActivityBase {
public:
  enum State : int {
    kNone = 0,
    kMusic = 1,
    kIntro = 2,
    kQuestion = 3,
    kPrompt = 4,
    kWaitAnswer = 5,
    kAnswerHeld = 6,
    kRight = 7,
    kWrong = 8,
    kTryAgain = 9,
    kCongratulate = 10,
    kOutro = 11,
    kExit = 12,
    kWait = 13,
  };
  // Seconds between the third wrong answer and what follows.
  static constexpr float kWaitSeconds = 0.5f;
  static constexpr const char* kThirdWrongCue = "UI_HUD_Icon_WA_WA";

  BinaryChoice();
  ~BinaryChoice() override;

  void TryAction(unsigned id) override;

  void Init(FlashScene* scene, CurriculaBase* curricula) override;
  void Update(float dt) override;
  void Destroy() override;
  void BindCurricular() override;
  void PushDown() override;
  void Restart() override;
  bool ProcessInputs(const InputMessage& message) override;
  bool IsFinished() override { return mState == kExit; }

  // Plays a cue of this activity (package 4, managed) into `instId`; a cue
  // that does not start marks the sequence of the pending state done.
  virtual int PlaySequence(const char* name, unsigned tag, std::uint32_t& instId, int type);

  int GetState() const { return mState; }
  const QuestionItem_BinaryChoice& GetQuestionItem() const { return mQuestion; }

private:
  void SequenceStateChangedCallback(const ISSequencerStateChanged& changed);
  void SetCurrentState(int state);
  void BindControls();
  void RefreshAnswerContent();
  bool OnTouchDownWaitAnswer(float x, float y);
  void StopPlayingSequence();
  void StopMusic();
  void ShowMask(bool visible);
  void ShowRestart(bool visible);

  void OnStartMusic();
  void OnStartIntro();
  void OnStartQuestion();
  void OnStartPrompt();
  void OnStartWaitAnswer();
  void OnStartRight();
  void OnStartWrong();
  void OnStartTryAgain();
  void OnStartCongratulate();
  void OnStartOutro();
  void OnStartExit();
  void OnStartWait();

  FlashScene* mScene = nullptr;
  FlashGroupNode* mGroup = nullptr;
  SpriteNode* mAnswerNode[2] = {nullptr, nullptr};
  FlashAnimatedElement* mContent[2] = {nullptr, nullptr};
  SpriteNode* mMask = nullptr;
  FlashAnimatedElement* mPressEffect = nullptr;
  FlashAnimatedElement* mEffects = nullptr;
  FlashAnimatedElement* mIntro = nullptr;
  int mWrongTries = 0;
  CurriculaBase* mCurricula = nullptr;
  QuestionItem_BinaryChoice mQuestion;
  int mState = kNone;
  int mNextState = kNone;
  ISSndSeqNotifyDelegates mDelegates;
  std::uint32_t mSeqInstance = ActivityCues::kNone;
  int mSeqIndex = 0;
  std::uint32_t mMusicInstance = ActivityCues::kNone;
  bool mIsCorrect = false;
  int mPicked = -1;
  int mAfterWait = 0;
  float mWaitTime = 0.0f;
  IActivityControl* mRestartButton = nullptr;
  // The music is being started: its end inside that very call must not
  // start it again (and again) from the callback.
  bool mStartingMusic = false;
  ActivityCues::OwnedCues mOwned;
};
