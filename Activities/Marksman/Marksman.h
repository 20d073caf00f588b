#pragma once
// The bow-and-arrow choice: the three answer words of the question stand on
// three targets stacked one above the other. The child grabs the bow, aims by
// moving the finger up or down, draws it by pulling the finger to the left
// edge and lets go to shoot. The bow has two drawings, at rest ("Idle", where
// the finger takes it) and drawn ("Dragging"), both tilted to the aim.
// Hitting the right word moves on; a miss removes that word and lets the
// child shoot again, three shots per question.
#include "Activities/ActivityBase.h"
#include "Activities/ActivityMusic.h"
#include "Activities/ActivityServices.h"
#include "Activities/ICombinedAction.h"
#include "DataBase/Curriculum/Curricular_Marksman.h"
#include "IStage/ISSequencer.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class BoundingBoxNode;
class FlashAnimatedElement;
class FlashNode;
class FlashFile;
class SpriteNode;

class Marksman : public ICombinedAction<18u>, public ActivityBase {
public:
  enum State : int {
    Learning = 1,
    Intro = 2,
    Prompt = 4,
    Drag = 5,
    Shoot = 7,
    HitTarget = 8,
    Right = 9,
    Wrong = 10,
    TryAgain = 11,
    Outro = 13,
    Exit = 14,
    WaitInput = 16,
  };
  static constexpr int kTargets = 3;
  static constexpr int kMaxShots = 3;
  // The bow's tilt when it aims at the upper or lower target.
  static const float SKEW_DEGREE;
  // Screen rows that split the three targets, and the column the finger must
  // reach to draw the bow.
  static constexpr int kLowTargetFromY = 181;
  static constexpr int kHighTargetToY = 119;
  static constexpr int kDrawBowToX = 39;
  static constexpr int kAimMiddleY = 150;
  static const char* const kDrawCue;
  static const char* const kShotCue;

  Marksman() = default;
  ~Marksman() override;

  void TryAction(unsigned id) override;

  void Init(FlashScene* scene, CurriculaBase* curricula) override;
  bool ProcessInputs(const InputMessage& message) override;
  void Update(float dt) override;
  void BindCurricular() override;
  void PushDown() override;
  bool IsFinished() override { return mState == Exit; }
  void Restart() override;

  int GetState() const { return mState; }
  int GetAim() const { return mAim; }
  bool IsReadyToFire() const { return mReadyToFire; }
  bool IsTextDisappear(int index) const { return index >= 0 && index < kTargets && mTextDisappear[index]; }
  const std::list<SpriteNode*>& GetLetters(int target) const { return mLetters[target]; }
  const QuestionItem_Marksman& GetQuestionItem() const { return mQuestion; }
  bool IsPlayDone() const;
  bool IsCorrectAnswer() const;

private:
  bool BindControls();
  void PlayMusic();
  void StopMusic();
  void StopPlayingSequence();
  void PlayCue(const std::string& name);
  void PlayListCue(const std::vector<std::string>& list);
  const std::vector<std::string>* CurrentList() const;
  void SequenceStateChangedCallback(const ISSequencerStateChanged& record);
  void MusicStateChangedCallback(const ISSequencerStateChanged& record);
  void SetPending(int state);
  void FinishTransition() { TransEnd(static_cast<unsigned>(mNextState)); }
  void EnterState(int state);
  void SetBowAim(int y);
  void ResetBow();
  void SetTextAppear(int number);
  void SetTextDisappear(int number);
  void RevealWords();
  void ClearLetters();
  void PlayOnWords(const std::string& label);
  void ShootArrow();
  void EnterRight();
  void EnterWrong();
  void EnterOutro();
  void EnterPrompt();
  void EnterExit();

  int mState = WaitInput;
  int mAim = 1;
  std::list<SpriteNode*> mLetters[kTargets];
  FlashFile* mFlashFile = nullptr;
  FlashScene* mScene = nullptr;
  FlashAnimatedElement* mRoot = nullptr;
  FlashAnimatedElement* mBow = nullptr;
  FlashAnimatedElement* mTexts = nullptr;
  FlashAnimatedElement* mEffect = nullptr;
  BoundingBoxNode* mTextContainer[kTargets] = {};
  FlashAnimatedElement* mBowIdle = nullptr;
  FlashAnimatedElement* mBowDragging = nullptr;
  CurriculaBase* mCurricula = nullptr;
  ISSndSeqNotifyDelegates mNotify;
  ISSndSeqNotifyDelegates mMusicNotify;
  QuestionItem_Marksman mQuestion;
  bool mTouching = false;
  int mNextState = WaitInput;
  std::size_t mSeqIndex = 0;
  std::uint32_t mSeqInstId = 0xFFFFFFFFu;  // none
  int mWrongCount = 0;
  std::uint32_t mMusicInstId = 0xFFFFFFFFu;
  bool mNeedShowText = true;
  bool mTextDisappear[kTargets] = {};
  // The bow is drawn and a release shoots. Each run starts undrawn.
  bool mReadyToFire = false;
  // Every activity cue started, so none can call back into a deleted activity.
  ActivityCues::OwnedCues mOwnedCues;
  ActivityMusic::BookPause mBookSound;  // the book's music and ambience, paused while this plays
};
