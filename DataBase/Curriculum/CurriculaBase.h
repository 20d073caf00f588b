#pragma once
// The question bank and progress keeper of one embedded learning activity:
// reading level > round > ordered list of questions, read from a curriculum
// XML file, with the activity's run (begin, answers, badges, end) on top.
// Each activity type derives its own curriculum and reads its own vocabulary.
#include "DataBase/Curriculum/CurriculumProgress.h"
#include "DataBase/AuthoredText.h"
#include "DataBase/Curriculum/CurriculumTypes.h"
#include "GEBase/BinaryAccess.h"
#include "GEBase/Rflx/Rflx.h"

#include <cstdint>
#include <tinyxml.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Root element of every curriculum file.
extern const char* const strRootXml;

// The activity's copy of the current question; each activity type adds its
// data part in a subclass.
class QuestionItemBase {
public:
  virtual ~QuestionItemBase() = default;
  std::string mPrompt;
  std::int32_t mParam = -1;
};

// One answer word of a question.
struct WordWrapper {
  std::int32_t mValue = 0;
  std::string mText;
  std::string mSequence;
};

// Sequences and counts of one level (or of every level, when a curriculum
// composes a single header).
struct CurricularHeader {
  std::vector<std::string> mLearningSeq;
  std::vector<std::string> mIntroSeq;
  std::vector<std::string> mOutroSeq;
  std::string mMusic;
  std::string mExtraSeq;
  std::int32_t mQuestionCount = 0;
};

class CurriculaBase : public rflx::RttiBind<CurriculaBase, rflx::RflxObject>, public CurriculumProgress {
  RFLX_CLASS(CurriculaBase)
  RFLX_PROPERTIES(CurriculaBase, RFLX_PROP(mType), RFLX_PROP(mBaseFilePath))

public:
  // One parsed question; each curriculum type adds its data part.
  struct _QuestionItem {
    virtual ~_QuestionItem() = default;
    std::string mPrompt;
    std::int32_t mParam = -1;
    std::int32_t mId = -1;  // bit index in the progress sets, 0..1023; -1: none
    std::int32_t mParam2 = -1;
    bool mDone = false;
    std::int32_t mAnswerState = Vireo::EAS_NOT_ANSWERED;
  };
  using QuestionList = std::vector<std::unique_ptr<_QuestionItem>>;
  using RoundMap = std::map<std::int32_t, QuestionList>;  // round number -> questions
  using LevelMap = std::map<std::int32_t, RoundMap>;      // level -> rounds

  // Ids that take part in the progress sets.
  static constexpr int kMaxQuestionId = 1023;
  // Letter or word nodes an activity may insert into one scene node for a
  // question: a node holds 63 children and the activity's own controls live
  // there too.
  static constexpr int kMaxInsertedNodes = 48;
  // Longest cue name an activity can play.
  static constexpr std::size_t kMaxCueName = 255;

  CurriculaBase();
  explicit CurriculaBase(Vireo::EActivityType type);
  ~CurriculaBase() override;
  CurriculaBase(const CurriculaBase&) = delete;
  CurriculaBase& operator=(const CurriculaBase&) = delete;

  // Reads the file once, localised for the book's language, and restores the
  // progress saved in this curriculum's block. False, with nothing kept, when
  // the file does not open, has no "Activity" root or yields no level.
  bool Load(const std::string& path);
  bool IsLoad() const { return mLoaded; }
  void Unload() {}
  // `path` with "_" and the language code put in front of its last four
  // characters (its extension), unless the language is "US".
  static std::string LocalisedPath(const std::string& path, const std::string& language);

  void SetCurriculaPath(const std::string& path) { mBaseFilePath = path; }
  const std::string& GetCurriculaPath() const { return mBaseFilePath; }
  void SetArchiveIndex(int index) override { mArchiveIndex = index; }
  int GetArchiveIndex() const { return mArchiveIndex; }
  Vireo::EActivityType GetType() const { return mType; }
  const std::string& GetCode() const { return mCode; }
  void SetCode(const std::string& code) { mCode = code; }
  bool IsRandomAnswer() const { return mRandomAnswer; }
  void SetRandomAnswer(bool random) { mRandomAnswer = random; }

  // Progress, as the level record saves it. Until the curriculum is loaded
  // its saved block is reported back unchanged, so saving the profile before
  // the child opens the activity keeps the progress saved earlier.
  int GetCurrentLevel() const override;
  int GetCurrentRound() const override;
  QuestionBits GetCurrentRoundProgress() const override;
  QuestionBits GetCurrentStatusProgress() const override;
  int GetLastLevel() const { return mLastLevel; }
  // Rounds of the current level; 0 when the bank has no such level.
  int GetCurrentRoundNumber() const;
  int GetCurrentIndex() const { return mCurIndex; }
  // The current round's list, null when the bank has no such level or round.
  const QuestionList* GetCurrentQuestions() const { return mCurQuestions; }
  // The current question, null when there is none.
  const _QuestionItem* GetCurrentQuestion() const;
  const LevelMap& GetQuestions() const { return mQuestions; }
  // The header of the current level, or the first one; null without headers.
  const CurricularHeader* GetCurricularHeader() const;

  void RevertProgressFrom(const _activityBlock* block);
  void SetLevelRound(int level, int round, bool reset);
  void RefreshCurrentQuestonList();
  void ActivateAllQuestion();
  void StepToNextQuestion();
  void StepToNextRound();
  bool IsRoundFinished() const;
  bool IsCurRoundAllCa() const;
  bool IsCurLevelFinished() const;
  bool IsCurLevelAllCa() const;

  // Copies the current question into the activity's record.
  virtual void GetQuestion(QuestionItemBase* item);

  // The run. BeginCurricula refuses (false, traced) a curriculum that is not
  // loaded or whose chosen round holds no question; EndCurricula ends a run
  // that began and does nothing otherwise, so a run finishes once.
  bool BeginCurricula();
  void EndCurricula();
  bool IsRunning() const { return mRunning; }
  virtual void MarkCurrentQuestionComplete(Vireo::EAnswerState state);
  virtual void NotifyActivityFinish();
  void LogActivityStart();
  void LogActivityExit();
  int GetCorrectStreak() const { return mCorrectStreak; }
  const std::vector<Vireo::AnswerPool>& GetAnswerLog() const { return mAnswerLog; }

  // Finds the first question not done from `start` on, wrapping to 0; stores
  // its position in `out` (left alone when every question is done) and
  // returns whether it is `start`.
  virtual bool PinToValidQuestion(int start, int& out);

  friend BinaryAccess::Writer& operator<<(BinaryAccess::Writer& writer, CurriculaBase* curriculum);
  friend BinaryAccess::Reader& operator>>(BinaryAccess::Reader& reader, CurriculaBase* curriculum);

protected:
  virtual void DoParseQuestion(TiXmlElement* root) {}
  virtual void DoComposeHeader(TiXmlElement* root) {}
  virtual void DoPostParse() {}
  virtual void DoSerialize(BinaryAccess::Writer& writer) {}
  virtual void DoDeserialize(BinaryAccess::Reader& reader) {}
  // The base copies the prompt and parameter of question `index` of the
  // current round; curriculum types call it, then copy their data part.
  virtual void DoConstructQuestion(int index, QuestionItemBase* item);
  virtual void DoShuffleAllQuestion();
  virtual bool IsAbleToNextRound() { return IsRoundFinished(); }
  // Drops what the kind read from a file besides the questions and headers
  // (its own header): called before every load attempt and after a failed
  // one, so a failed load leaves the curriculum as new.
  virtual void DoClearBank() {}

  // Question `index` of the current round, null outside it.
  _QuestionItem* QuestionAt(int index) const;

  // Badge types a run raises.
  enum : int {
    kBadgeActivityFinished = 5,
    kBadgeFirstAnswerRight = 7,
    kBadgeStreak = 8,
    kBadgeRoundAllRight = 9,
    kBadgeLevelAllRight = 19,
  };
  void RaiseBadge(int type, const char* key);
  // The usage-log record of an answer given (state not 0).
  void LogAnswer(const _QuestionItem& q, Vireo::EAnswerState state);
  // Takes `state` as the answer that counts for `q`: the answer log, the
  // first-answer badge and the streak.
  void RecordCountedAnswer(_QuestionItem& q, Vireo::EAnswerState state);

  // Content a reader leaves out: traced with the file and the question.
  void RefuseQuestion(int level, int round, int id, const char* why) const;

  // The walk most curriculum files share: "Level" elements from the first
  // one onwards, each with "RoundList" > "Round" from the first one onwards;
  // the first level and the first round of a number win, later ones are
  // dropped with their questions. `readRound(levelEl, level, roundEl, round,
  // questions)` fills one round's list.
  template <class ReadRound>
  void ReadNestedLevels(const TiXmlElement* root, ReadRound&& readRound);
  // `round` when the level holds a round of that number, else round 0.
  int ValidRoundOrFirst(int level, int round) const;

  Vireo::EActivityType mType = Vireo::EACTS_INVALID;
  int mLastLevel = -1;
  int mLevel = -1;
  int mRound = -1;
  std::vector<CurricularHeader> mHeaders;
  QuestionList* mCurQuestions = nullptr;  // into mQuestions, not owned
  LevelMap mQuestions;
  std::string mBaseFilePath;
  std::string mCode;
  bool mRandomAnswer = false;
  int mCurIndex = 0;
  bool mLoaded = false;
  int mArchiveIndex = -1;
  int mCorrectStreak = 0;
  std::vector<Vireo::AnswerPool> mAnswerLog;
  bool mRunning = false;
  // The finish notice of this run was given (reset when a run begins).
  bool mFinishNotified = false;
  // The file being read while Load parses it.
  std::string mParsingPath;

private:
  void ClearBank();
  // The saved block of a curriculum not loaded yet, else null.
  const _activityBlock* SavedBlockWhileUnloaded() const;
};

template <class ReadRound>
void CurriculaBase::ReadNestedLevels(const TiXmlElement* root, ReadRound&& readRound) {
  if (!root) return;
  for (const TiXmlElement* levelEl = root->FirstChildElement("Level"); levelEl;
       levelEl = levelEl->NextSiblingElement()) {
    const char* levelText = levelEl->Attribute("Level");
    const int level = levelText ? authored::Int(levelText) : 0;
    RoundMap rounds;
    const TiXmlElement* roundList = levelEl->FirstChildElement("RoundList");
    for (const TiXmlElement* roundEl = roundList ? roundList->FirstChildElement("Round") : nullptr; roundEl;
         roundEl = roundEl->NextSiblingElement()) {
      const char* roundText = roundEl->Attribute("Round");
      const int round = roundText ? authored::Int(roundText) : 0;
      QuestionList questions;
      readRound(levelEl, level, roundEl, round, questions);
      rounds.emplace(round, std::move(questions));
    }
    mQuestions.emplace(level, std::move(rounds));
  }
}
