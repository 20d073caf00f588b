#pragma once
// The quiz at the end of the book: a question (a word or a picture) with three
// answers; the child taps the one that matches. A right tap plays the answer
// and goes on; a wrong tap plays that answer and lets the child try again,
// and after the third wrong tap the curriculum's extra sequence plays and the
// quiz goes on. A scene with a timer gives 50 seconds of answering time in
// all and cycles through the rounds until it is used up; without one the
// quiz ends after one round. The prompt is replayed after 10 seconds without
// an answer.
#include "Activities/ActivityBase.h"
#include "Activities/ActivityServices.h"
#include "Activities/ICombinedAction.h"
#include "DataBase/Curriculum/Curricular_EOB.h"

#include <cstdint>
#include <string>
#include <vector>

class FlashAnimatedElement;
class SpriteNode;
class TextNode;

class EndOfBook : public ICombinedAction<11u>, public ActivityBase {
public:
  enum State : int {
    kMusic = 0,
    kIntro = 1,
    kQuestion = 2,
    kWaitAnswer = 3,
    kCheckAnswer = 5,
    kOutro = 6,
    kFinished = 7,
  };
  static constexpr float kAnsweringTime = 50.0f;
  static constexpr float kPromptRepeat = 10.0f;

  EndOfBook();
  ~EndOfBook() override;

  void TryAction(unsigned id) override;

  void Init(FlashScene* scene, CurriculaBase* curricula) override;
  void Update(float dt) override;
  void Destroy() override;
  void BindCurricular() override;
  void PushDown() override;
  void Restart() override;
  bool ProcessInputs(const InputMessage& message) override;
  bool IsFinished() override { return mState == kFinished; }

  // Package 4, managed, looped as well for music (type 1); a cue that does
  // not start ends the cue part of the current state at once.
  virtual int PlaySequence(const char* name, unsigned long tag, std::uint32_t& instId, unsigned long type);

  int GetState() const { return mState; }
  float GetRemainTime() const { return mRemainTime; }
  const std::vector<WordWrapper>& GetAnswerWords() const { return mAnswerWords; }

private:
  void SequenceStateChangedCallback(const ISSequencerStateChanged& changed);
  void SetCurrentState(int state);
  void UpdateCurrentState(float dt);
  void BindControls();
  void RefreshAnswerContent();
  void RefreshRemainTime();
  void OnCheckPickedAnswer(SpriteNode* picked);
  bool IsSequencePlaying();
  void StopPlayingSequence();
  void StopOwnedCues();
  // Plays entry mSeqIndex of the list (advancing) while any is left, else
  // ends the cue part of the current state.
  void PlayNextOf(const std::vector<std::string>& list);

  void OnStartMusic();
  void OnStartIntro();
  void OnStartQuestion();
  void OnStartWaitAnswer();
  void OnStartCheckAnswer();
  void OnStartOutro();

  FlashScene* mScene = nullptr;
  FlashAnimatedElement* mRoot = nullptr;
  SpriteNode* mAnswerControls[3] = {nullptr, nullptr, nullptr};
  TextNode* mAnswerTexts[3] = {nullptr, nullptr, nullptr};
  TextNode* mQuestionText = nullptr;
  FlashAnimatedElement* mAnswerPics[3] = {nullptr, nullptr, nullptr};
  FlashAnimatedElement* mQuestionPic = nullptr;
  FlashAnimatedElement* mQuestionControl = nullptr;
  FlashAnimatedElement* mEffects = nullptr;
  TextNode* mTimer = nullptr;
  int mWrongCount = 0;
  Curricular_EOB* mCurricula = nullptr;
  QuestionItem_EOB mQuestion;
  int mState = -1;
  int mNextState = -1;
  ISSndSeqNotifyDelegates mNotify;
  std::uint32_t mSeqInstId = ActivityCues::kNone;
  unsigned mSeqIndex = 0;
  std::uint32_t mMusicInstId = ActivityCues::kNone;
  int mPicked = 0;
  int mCorrectCount = 0;
  float mRemainTime = kAnsweringTime;
  float mIdleTime = 0.0f;
  std::vector<WordWrapper> mAnswerWords;
  IActivityControl* mRestartButton = nullptr;
  IActivityControl* mExitButton = nullptr;
  ActivityCues::OwnedCues mOwned;
};
