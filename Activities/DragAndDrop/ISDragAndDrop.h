#pragma once
// The letter cart: a word with a gap ("#") rides on a cart, a row of letter
// boxes, and three answer tiles of one or two letters wait at three places
// above it. While the scene plays its drop animation the child slides the
// cart, by dragging along the bottom strip of the screen or with the left and
// right buttons, under one of the places; when the drop ends that tile falls
// into the gap, the completed word is shown, the cart flies off and the word
// is judged. A right word moves on, a wrong one repeats the question, up to
// three misses.
#include "Activities/ActivityBase.h"
#include "Activities/ActivityMusic.h"
#include "Activities/ActivityServices.h"
#include "DataBase/Curriculum/Curricular_DragAndDrop.h"
#include "IStage/ISSequencer.h"

#include <cstdint>
#include <string>
#include <vector>

class FlashAnimatedElement;
class SpriteNode;

class ISDragAndDrop : public ActivityBase {
public:
  enum State : int {
    None = 0,
    Learning = 1,
    FadeIn = 2,
    Start = 3,
    Question = 4,
    Prompt = 5,
    Drop = 6,
    ShowAnswer = 7,
    Fly = 8,
    Right = 9,
    Wrong = 10,
    Exit = 15,
  };
  static constexpr int kSlots = 11;      // letter and box nodes
  static constexpr int kCartSlots = 5;   // slots 0..4 ride on the cart
  static constexpr int kAnswers = 3;     // tiles at slots 5..10, two slots each
  static constexpr int kFlySteps = 24;
  static constexpr int kMaxMisses = 3;
  // Device button bits that move the cart.
  static constexpr std::uint32_t kKeyLeft = 0x8;
  static constexpr std::uint32_t kKeyRight = 0x4;

  ISDragAndDrop() = default;
  ~ISDragAndDrop() override;

  void Init(FlashScene* scene, CurriculaBase* curricula) override;
  void Update(float dt) override;
  void Destroy() override;
  void BindCurricular() override;
  void PushDown() override;
  void Restart() override;
  bool ProcessInputs(const InputMessage& message) override;
  bool IsFinished() override { return mState == Exit; }

  int GetState() const { return mState; }
  int GetCartX() const { return mCartX; }
  int GetCartBaseX() const { return mCartBaseX; }
  int GetBlankPos() const { return mBlankPos; }
  int GetSelected() const { return mSelected; }
  int GetWrongCount() const { return mWrongCount; }
  bool IsDragging() const { return mDragging; }
  const std::vector<WordWrapper>& GetAnswerList() const { return mAnswerList; }
  // The place (1, 2 or 3) a free cart position counts as.
  int PlaceOf(int cartX) const;
  // The slot of the cart text's first letter: a five-letter text fills the
  // cart, a shorter one starts at slot 1.
  int FirstSlot() const;

private:
  bool BindControls();
  void EnterState(int state);
  void EnterPrompt();
  void EnterRight();
  void EnterWrong();
  void AnswerCueEnded();
  void PlayCue(const std::string& name);
  void CueEnded();
  void PlayNextFromList(const std::vector<std::string>& list);
  void SequenceStateChangedCallback(const ISSequencerStateChanged& record);
  void PlayMusic();
  void StopMusic();
  void StopPlayingSequence();
  void NextQuestionOrExit();
  void MergeAnswer();
  void ZoomAnimation(bool on);
  void MoveCart(int dx);
  void MoveToPosition(int place);
  void FlyStep();
  void PlaySceneLabel(const char* label, int payMode);
  void PlayLetter(int slot, const std::string& label);
  void PlayBox(int slot, const char* label);
  void SetSlotDepth(int slot, int depth);
  // Cart and slots 0..4 move by (dx, dy).
  void MoveCartRow(float dx, float dy);
  const std::vector<std::string>* HeaderList(int state) const;

  FlashScene* mScene = nullptr;
  FlashAnimatedElement* mLetterNodes[kSlots] = {};
  FlashAnimatedElement* mBoxNodes[kSlots] = {};
  SpriteNode* mCart = nullptr;
  int mCartX = 0;
  int mWrongCount = 0;
  CurriculaBase* mCurricula = nullptr;
  QuestionItem_DragAndDrop mQuestion;
  // The cart text split into its letters (UTF-8 characters).
  std::vector<std::string> mCartLetters;
  int mState = None;
  float mLastTouchX = 0.0f;
  bool mDragging = false;
  std::vector<WordWrapper> mAnswerList;
  int mSelected = -1;
  ISSndSeqNotifyDelegates mNotify;
  std::uint32_t mSeqInstId = 0xFFFFFFFFu;  // none
  std::size_t mSeqIndex = 0;
  std::uint32_t mMusicInstId = 0xFFFFFFFFu;
  int mCartBaseX = 0;
  float mFlyStep[2] = {0.0f, 0.0f};
  int mFlyFrames = 0;
  int mBlankPos = -1;
  // Every activity cue started, so none can call back into a deleted activity.
  ActivityCues::OwnedCues mOwnedCues;
  ActivityMusic::BookPause mBookSound;  // the book's music and ambience, paused while this plays
};
