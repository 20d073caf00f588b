#pragma once
// Shake and drag: a sentence is shown with its answer words in it. The child
// shakes the device; the words fall out onto the ground, leaving blanks, and
// the child drags each back into its blank. Once as many blanks are filled
// as the question has words to put back, a check button pops up; pressing it
// judges the answer. A right answer moves on; a wrong one lets the child try
// again, and the third wrong try moves on as well. A word may be a picture.
#include "Activities/ActivityBase.h"
#include "Activities/ActivityServices.h"
#include "Activities/ICombinedAction.h"
#include "Activities/ShakeAndDrag/SADAnswerWordInfo.h"
#include "DataBase/Curriculum/Curricular_ShakeAndDrag.h"
#include "DataBase/StoryText.h"
#include "Vireo/DeviceSensor.h"

#include <cstdint>
#include <string>
#include <vector>

class FlashAnimatedElement;
class FlashNode;
class FlashScene;
class ISMediaText;
class SpriteNode;

class ShakeAndDrag : public ICombinedAction<14>, public ActivityBase, public Vireo::DeviceSensorCallback {
public:
  using Vec2 = tMath::tVector<float, 2>;

  enum InternalShakeAndDragState : int {
    kNone = 0,
    kIntro = 1,
    kMusic = 2,
    kLearning = 3,
    kPreShakeDevice = 4,
    kShakeDevice = 5,
    kPostShakeDevice = 6,
    kDropWords = 7,
    kDragWords = 8,
    kCheckAnswer = 9,
    kWrong = 10,
    kRight = 11,
    kOutro = 12,
    kFinished = 13,
  };

  // A shake counts only above this strength.
  static constexpr float kShakeStrength = 1.8f;
  // Seconds without input before the idle prompt of the drag state.
  static constexpr float kIdleSeconds = 15.0f;
  static constexpr int kDefaultAnswerWidth = 60;
  static constexpr int kDropGap = 30;
  static constexpr float kGroundY = 250.0f;

  ShakeAndDrag();
  ~ShakeAndDrag() override;

  void TryAction(unsigned id) override;
  void onShakeDeviceNotify(int level, float value) override;
  void onTiltDeviceNotify(int) override {}
  void onMicTriggerNotify() override {}

  void Init(FlashScene* scene, CurriculaBase* curricula) override;
  void Update(float dt) override;
  void Destroy() override;
  void BindCurricular() override;
  void PushDown() override;
  void Restart() override;
  bool ProcessInputs(const InputMessage& message) override;
  bool IsFinished() override { return mState == kFinished; }

  int GetState() const { return mState; }
  const std::vector<SADAnswerWordInfo*>& AnswerWords() const { return mAnswerWords; }
  const std::vector<SADAnswerWordInfo*>& Blanks() const { return mBlanks; }
  const StoryText& GetStoryText() const { return mStoryText; }
  int BlankWidth() const { return mBlankWidth; }
  bool PictureMode() const { return mPictureMode; }
  ISMediaText* MediaText() const { return mMediaText; }
  FlashAnimatedElement* Root() const { return mRoot; }
  SpriteNode* CheckButton() const { return mCheck; }
  const QuestionItem_ShakeAndDrag& Question() const { return mQuestion; }

  // The board.
  void PrepareQuestionMediaText();
  void RefreshAnswerContent();
  void ShuffleAnswerDropPos();
  int GetBlankIndexByPos(const Vec2& pos);
  SADAnswerWordInfo* GetAnswerOnBlank(int index) const;
  void RemoveAnswerFromBlank(const SADAnswerWordInfo* word);
  int GetFilledBlankNumber() const;
  bool IsAllBlankFilled() const;
  SADAnswerWordInfo* FindTouchedAnswer(const Vec2& pos);
  bool IsAnswerCorrect(const std::string& text) const;
  bool IsHaveCorrectAnswer() const;
  bool IsAllAnswerCorrect() const;
  bool IsAllAnswerShakeFinished() const;
  bool IsAllAnswerDropFinished() const;
  bool IsAllAnswerEffectFinished() const;
  static int GetAnswerSpriteWidth(FlashAnimatedElement* sprite);
  bool StartDrag(const Vec2& pos);
  bool Draging(const Vec2& pos);
  bool EndDrag(const Vec2& pos);

  // The cue name PlaySequence would use for that type (empty when none).
  std::string SequenceName(const char* type, bool fromHeader);

private:
  void SequenceStateChangedCallback(const ISSequencerStateChanged& change);
  void SetCurrentState(int state);
  void UpdateCurrentState(float dt);
  void PlaySequence(const char* type, bool fromHeader);
  bool IsPlayingSequence();
  void StopPlayingSequence();
  void BindControls();
  void DisableActiveControl(bool);
  void EnableActiveControl();
  void OnNextQuestion();
  void ClearAnswers();
  void DeletePictureBlanks();
  // The node under a screen point among the root's children.
  FlashNode* PickInRoot(const Vec2& pos);
  int TextWidth(const std::string& text) const;

  void OnStartIntro();
  void OnStartMusic();
  void OnStartLearning();
  void OnStartPreShake();
  void OnStartShake();
  void OnStartPostShake();
  void OnStartDropWords();
  void OnStartDragWords();
  void OnStartCheckAnswer();
  void OnStartWrong();
  void OnStartRight();
  void OnStartOutro();
  void OnUpdateLearning();
  void OnUpdatePreShake();
  void OnUpdateShake(float dt);
  void OnUpdatePostShake();
  void OnUpdateDropWords();
  void OnUpdateDragWords();
  void OnUpdateCheckAnswer();
  void OnUpdateWrong();
  void OnUpdateRight();
  void OnUpdateOutro();

  FlashScene* mScene = nullptr;
  FlashAnimatedElement* mRoot = nullptr;
  SpriteNode* mMask = nullptr;
  FlashAnimatedElement* mShakeNotify = nullptr;
  SpriteNode* mCheck = nullptr;
  ISMediaText* mMediaText = nullptr;
  StoryText mStoryText;
  int mWrongCount = 0;
  CurriculaBase* mCurricula = nullptr;
  QuestionItem_ShakeAndDrag mQuestion;
  ShakeAndDragInfo mInfo;
  int mState = kNone;
  int mNextState = kNone;
  ISSndSeqNotifyDelegates mNotify;
  std::uint32_t mSeqTag = ActivityCues::kNone;
  // The looping music: the stop-all of the outro leaves unmanaged cues alone.
  // The wrong state's wait has two phases: its sound, then the "WA" or
  // "SCA" cue; set once the second has started.
  bool mWASequenceCompleted = false;
  std::uint32_t mMusicInstId = ActivityCues::kNone;
  float mStateTime = 0.0f;
  Vireo::DeviceSensor* mSensor = nullptr;
  bool mShaken = false;
  bool mFirstPrompt = false;
  int mBlankWidth = 0;
  std::vector<SADAnswerWordInfo*> mAnswerWords;
  std::vector<SADAnswerWordInfo*> mBlanks;
  // The free-standing picture blanks, owned here.
  std::vector<FlashAnimatedElement*> mPictureBlanks;
  SADAnswerWordInfo* mDragged = nullptr;
  bool mDropsStarted = false;
  int mCheckShown = 0;
  Vec2 mDropMarkerPos{0.0f, 0.0f};
  bool mHasDropMarker = false;
  bool mPictureMode = false;
  IActivityControl* mRestartButton = nullptr;
  IActivityControl* mExitButton = nullptr;
};
