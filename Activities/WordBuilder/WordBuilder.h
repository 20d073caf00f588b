#pragma once
// The word-building activity: the page's scene shows a word as a row of slots,
// some with a fixed letter and some blank, above a row of letter tiles. The
// child drags tiles into the blanks; once every blank holds a tile the check
// button comes out, and pressing it judges the assembled word against the
// question's accepted answers. A right word plays its feedback with the
// character's happy animation and fireworks over the word and moves on; a
// wrong one plays its feedback with the sad animation and the child tries
// again, up to three wrong words per question. A learning part and an intro
// come first, an outro after the round's last question.
#include "Activities/ActivityBase.h"
#include "Activities/ActivityMusic.h"
#include "Activities/ActivityServices.h"
#include "Activities/ICombinedAction.h"
#include "Activities/WordBuilder/WordBuildItem.h"
#include "DataBase/Curriculum/Curricular_WordBuilder.h"
#include "IStage/ISSequencer.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class FlashAnimatedElement;
class FlashNode;
class SpriteNode;

class WordBuilder : public ICombinedAction<16u>, public ActivityBase {
public:
  enum eWordBuildState : int {
    eWBS_None = -1,
    eWBS_Learning = 0,
    eWBS_Intro = 1,
    eWBS_Question = 2,
    eWBS_WaitAnswer = 3,
    eWBS_Outro = 4,
    eWBS_Finished = 5,
  };

  // Caller tags of the activity's cues; each comes back in the cue's
  // state-changed report.
  enum CueTag : std::uint32_t {
    kTagFillBlank = 0,
    kTagMusic = 1,
    kTagLearning = 0x80000002u,  // learning and intro lists
    kTagOutro = 0x80000003u,
    kTagPrompt = 0x80000004u,
    kTagRight = 0x80000005u,
    kTagWrong = 0x80000006u,
    kTagReminder = 0x80000007u,
  };

  // Seconds before the intro label starts.
  static constexpr float kIntroDelay = 4.0f;
  // Seconds of quiet before a question's prompt.
  static constexpr float kPromptPause = 1.0f;
  // Seconds without an answer before the prompt is spoken again.
  static constexpr float kIdleReminder = 10000.0f;
  // Wrong words allowed on one question; the next one moves on.
  static constexpr int kMaxWrongTries = 3;

  WordBuilder() = default;
  ~WordBuilder() override;

  void TryAction(unsigned id) override;

  void Init(FlashScene* scene, CurriculaBase* curricula) override;
  void Update(float dt) override;
  bool ProcessInputs(const InputMessage& message) override;
  bool IsFinished() override { return mState == eWBS_Finished; }
  void PushDown() override;
  void Restart() override;
  void Destroy() override {}
  void BindCurricular() override {}

  // What tests and the page may look at.
  eWordBuildState GetState() const { return mState; }
  unsigned GetLetterStart() const { return mLetterStart; }
  unsigned GetBlankStart() const { return mBlankStart; }
  int GetWrongTries() const { return mWrongTries; }
  const std::vector<WordBuildItem*>& GetLetters() const { return mLetters; }
  const std::vector<WordBuildItem*>& GetSlots() const { return mSlots; }
  const std::vector<WordBuildItem*>& GetPairLetters() const { return mPairLetters; }
  const std::vector<WordBuildItem*>& GetPairSlots() const { return mPairSlots; }
  // A question with a tile of two or more letters is a word pair: its "##"
  // is one blank, filled by a two-letter tile.
  bool isDoubleWord() const;
  // The word the slots of the current question spell now.
  std::string getAnswer() const;
  // The word of a word-pair question: the fixed letters in their places and
  // each pair blank's tile where its "##" stands.
  std::string getDoubleWordAnswer() const;
  // The blank slot under a screen point (its position in the slot list), -1
  // when none.
  int GetBlankIndexByPos(const tMath::tVector<float, 2>& point) const;
  // The same for the pair blanks, whose area is two letters wide.
  int GetPairBlankIndexByPos(const tMath::tVector<float, 2>& point) const;
  // The symbol a tile or slot letter shows: "Letters/" + the letter, with "1"
  // appended to a single capital A..Z.
  static std::string SymbolFor(const std::string& letter);

private:
  void BindControls();
  void playMusic();
  void playSeq(const std::string& name, std::uint32_t tag);
  void stopSeq();
  bool isSeqPlaying() const;
  void stateChangedCallback(const ISSequencerStateChanged& record);
  void doChangeState(int state);
  void onEnterLearning();
  void onEnterIntro();
  void onEnterWaitAnswer();
  void doLearning();
  void doIntro(float dt);
  void playNextListCue();
  void doQuestion(float dt);
  void doWaitAnswer(float dt);
  void doOutro();
  void getQuestion();
  void calculateBeginPos();
  void setButtonsText();
  void setDoubleWordButtionText();
  void resetLetterAndBlank();
  void gotoNextQuestion();
  bool isReplay() const { return mWrongTries != 0; }
  bool checkAnswer(const std::string& answer);
  void doCA();
  void doWA();
  void playFireWorks();
  void clearFireWorks();
  bool isFilled() const;
  void showFilledState();
  void showCheckWhenItTakes();
  void endRun();
  void playSceneLabel(const char* prefix);
  WordBuildItem* FindWordItem(FlashNode* node) const;
  bool OnDragStart(const tMath::tVector<float, 2>& point);
  bool OnDraging(const tMath::tVector<float, 2>& point);
  bool OnDragEnd(const tMath::tVector<float, 2>& point);

  FlashScene* mScene = nullptr;
  CurriculaBase* mCurricula = nullptr;
  std::vector<WordBuildItem*> mLetters;
  std::vector<WordBuildItem*> mSlots;
  std::vector<WordBuildItem*> mPairLetters;
  std::vector<WordBuildItem*> mPairSlots;
  std::vector<FlashAnimatedElement*> mFireWorks;
  FlashAnimatedElement* mCharacter = nullptr;
  SpriteNode* mCheckButton = nullptr;
  WordBuildItem* mDragItem = nullptr;
  // A finger went down on the check and has not lifted yet.
  bool mCheckHeld = false;
  eWordBuildState mState = eWBS_None;
  unsigned mLetterStart = 0;
  unsigned mBlankStart = 0;
  QuestionItem_WordBuilder mQuestionItem;
  std::string mPrompt;
  // The pattern split into its letters (UTF-8 characters); '#' is a blank.
  std::vector<std::string> mPattern;
  std::vector<std::string> mChoices;
  std::vector<WordWrapper> mCaAnswers;
  std::vector<WordWrapper> mWaAnswers;
  std::string mMusic;
  std::string mExtraSeq;
  std::list<std::string> mIntroList, mLearningList, mOutroList;
  std::list<std::string> mPlayList;
  std::list<std::string> mCaSeqList, mWaSeqList;
  int mWrongTries = 0;
  bool mRoundFinished = false;
  std::uint32_t mSeqInstId = 0xFFFFFFFFu;  // none
  std::uint32_t mMusicInstId = 0xFFFFFFFFu;
  // The pause before the prompt, then the idle time while waiting for an
  // answer (the gate's own timers stay 0).
  float mWaitTimer = 0.0f;
  float mIntroDelay = 0.0f;
  // Feedback cues started since the feedback began; the second one goes with
  // the character's animation.
  int mCaPlayCount = 0;
  int mWaPlayCount = 0;
  ISSndSeqNotifyDelegates mNotify;
  // Every activity cue started, so none can call back into a deleted activity.
  ActivityCues::OwnedCues mOwnedCues;
  ActivityMusic::BookPause mBookSound;  // the book's music and ambience, paused while this plays
};
