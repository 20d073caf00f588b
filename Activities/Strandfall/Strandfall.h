#pragma once
// Rope cutting: three answer words hang on three ropes above three barrels;
// the child hears the question and cuts one rope with a swipe, which leaves a
// glowing trail. The right word drops into its barrel with a splash and a
// star; a wrong one gives a hint and the same question again, twice; after
// the third wrong cut the activity moves on. When the round is finished the
// outro plays, followed by a cue that says the score (questions answered
// right at the first try).
#include "Activities/ActivityBase.h"
#include "Activities/ActivityServices.h"
#include "Activities/ICombinedAction.h"
#include "Activities/Strandfall/LightKnife.h"
#include "DataBase/Curriculum/Curricular_Strandfall.h"

#include <cstdint>
#include <string>
#include <vector>

class BoundingBoxNode;
class FlashAnimatedElement;
class GLTexture;
class TextNode;

extern const char* const strStrandfall;

class Strandfall : public ICombinedAction<11u>, public ActivityBase {
public:
  enum State : int {
    kLearning = 0,
    kIntro = 1,
    kPrompt = 2,
    kGamePlay = 3,
    kDropAnswer = 4,
    kGoodAnswer = 5,
    kGoodAnswer2 = 6,
    kBadAnswer = 7,
    kOutro = 8,
    kFinished = 9,
  };
  enum AnswerEnum : int { kAnswer1 = 0, kAnswer2 = 1, kAnswer3 = 2 };

  // The nodes of one rope.
  struct AnswerResGroup {
    int mIndex = kAnswer1;
    FlashAnimatedElement* mStar = nullptr;
    FlashAnimatedElement* mBarrelFront = nullptr;
    FlashAnimatedElement* mBarrel = nullptr;
    FlashAnimatedElement* mWater = nullptr;
    FlashAnimatedElement* mHangAnswer = nullptr;
    FlashAnimatedElement* mRope = nullptr;
    FlashAnimatedElement* mAnswer = nullptr;
    TextNode* mTextControl = nullptr;
    BoundingBoxNode* mCutBox = nullptr;

    void InitControls(FlashAnimatedElement* root, AnswerEnum index);
    void ResetAnimation();
    // The y (truncated toward zero) where the segment enters the rope's cut
    // box, both ends in scene coordinates; -1 when it misses.
    int GetCutPosY(tMath::tVector<float, 2> from, tMath::tVector<float, 2> to);
    std::string Number() const { return std::to_string(mIndex + 1); }
  };

  Strandfall();
  ~Strandfall() override;

  void TryAction(unsigned id) override;

  void Init(FlashScene* scene, CurriculaBase* curricula) override;
  void Update(float dt) override;
  void Render() override;
  void Destroy() override;
  void BindCurricular() override;
  void PushDown() override;
  void Restart() override;
  bool ProcessInputs(const InputMessage& message) override;
  bool IsFinished() override { return mState == kFinished; }

  // Plays a cue of this activity into `instId`: package 4, managed, looped as
  // well for music (type 1). A cue that does not start ends the cue part of
  // the current state at once.
  virtual int PlaySequence(const char* name, unsigned long tag, std::uint32_t& instId, unsigned long type);

  int GetState() const { return mState; }
  int GetScore() const { return mScore; }
  int GetCutIndex() const { return mCutIndex; }
  int GetWrongCount() const { return mWrongCount; }
  const std::vector<WordWrapper>& GetAnswerWords() const { return mAnswerWords; }
  const LightKnife& GetKnife() const { return mKnife; }
  const AnswerResGroup& GetRope(int index) const { return mRopes[index]; }
  // The configuration key of the trail texture for a book.
  static std::string RibbonTextureKey(const std::string& bookName);

private:
  void SequenceStateChangedCallback(const ISSequencerStateChanged& changed);
  void SetCurrentState(int state);
  // Enters the state and runs its entry, also when it is the current one.
  void EnterState(int state);
  void UpdateCurrentState(float dt);
  void BindControls();
  void RefreshAnswerContent();
  void StopPlayingSequence();
  void StopOwnedCues();
  void PlayList(const std::vector<std::string>& list);
  // The next name of the list the stopped cue of `tag` belonged to, or null.
  const std::string* NextInList(unsigned tag);
  AnswerResGroup* CutRope();

  void OnStartLearning();
  void OnStartIntro();
  void OnStartPrompt();
  void OnStartGamePlay();
  void OnStartDropAnswer();
  void OnStartGoodAnswer();
  void OnStartGoodAnswer2();
  void OnStartBadAnswer();
  void OnStartOutro();

  FlashScene* mScene = nullptr;
  FlashAnimatedElement* mRoot = nullptr;
  AnswerResGroup mRopes[3];
  FlashAnimatedElement* mCongratulate = nullptr;
  FlashAnimatedElement* mCurtain = nullptr;
  int mWrongCount = 0;
  Curricular_Strandfall* mCurricula = nullptr;
  QuestionItem_Strandfall mQuestion;
  LightKnife mKnife;
  GLTexture* mRibbonTexture = nullptr;
  int mState = -1;
  int mNextState = -1;
  ISSndSeqNotifyDelegates mNotify;
  std::uint32_t mSeqInstId = ActivityCues::kNone;
  unsigned mSeqIndex = 0;
  std::uint32_t mMusicInstId = ActivityCues::kNone;
  int mCutIndex = -1;
  int mScore = 0;
  std::vector<WordWrapper> mAnswerWords;
  int mCutY = -1;
  std::vector<std::string> mSeqQueue;
  IActivityControl* mRestartButton = nullptr;
  ActivityCues::OwnedCues mOwned;
};
