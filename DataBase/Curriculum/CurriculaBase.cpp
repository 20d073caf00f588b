/*
 * Loads a curriculum into nested maps of levels, rounds and questions, restores saved progress and
 * conducts the run over one round at a time. Load leaves the parsing to the virtual hooks of the
 * derived type; BeginCurricula then chooses a round, MarkCurrentQuestionComplete records answers,
 * and EndCurricula raises badges and passes on the answer log. mCurQuestions points into
 * mQuestions, so a change of level or round must be followed by RefreshCurrentQuestonList, then by
 * the shuffle, and last by PinToValidQuestion, which looks for an open position in the new order.
 */
#include "DataBase/Curriculum/CurriculaBase.h"

#include "DataBase/Curriculum/CurriculaServices.h"
#include "DataBase/Curriculum/CurriculumXml.h"
#include "GEBase/SafeXml.h"
#include "GEBase/Trace.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

const char* const strRootXml = "Activity";

RFLX_IMPLEMENT_CLASS(CurriculaBase, rflx::RflxObject)

namespace {

const char* const kSource = "DataBase/Curriculum/CurriculaBase.cpp";

// Correct first answers in a row beyond which every further one raises a badge.
constexpr int kStreakThreshold = 2;

// The bit helpers below do no range check, so ids go through this test first. The highest id,
// 1023, is bit 31 of word 31.
bool inProgressSets(int id) { return id >= 0 && id <= CurriculaBase::kMaxQuestionId; }

// Id 37 is bit 5 of word 1, as 37 / 32 is 1 and 37 % 32 is 5.
bool testBit(const QuestionBits& bits, int id) { return (bits[id / 32] >> (id % 32)) & 1u; }
void setBit(QuestionBits& bits, int id) { bits[id / 32] |= 1u << (id % 32); }

// Null entries are skipped and an empty list counts as done, so a round without questions is
// finished from the start.
bool allDone(const CurriculaBase::QuestionList& list) {
  for (const auto& q : list)
    if (q && !q->mDone) return false;
  return true;
}
bool allRight(const CurriculaBase::QuestionList& list) {
  for (const auto& q : list)
    if (q && (!q->mDone || q->mAnswerState != Vireo::EAS_CORRECT)) return false;
  return true;
}

}  // namespace

CurriculaBase::CurriculaBase() = default;
CurriculaBase::CurriculaBase(Vireo::EActivityType type) : mType(type) {}
CurriculaBase::~CurriculaBase() = default;

// "Foo/Bar.xml" has 11 characters, so "DE" goes in at position 7 and gives "Foo/Bar_DE.xml"; "abc"
// becomes "_DEabc".
std::string CurriculaBase::LocalisedPath(const std::string& path, const std::string& language) {
  if (language == "US") return path;
  // In front of the extension; a path shorter than one gets the code in front.
  const std::size_t at = path.size() >= 4 ? path.size() - 4 : 0;
  std::string localised = path;
  localised.insert(at, "_" + language);
  return localised;
}

void CurriculaBase::ClearBank() {
  // Dropped before the maps are cleared, since it points at a list inside them.
  mCurQuestions = nullptr;
  mQuestions.clear();
  mHeaders.clear();
  mCurIndex = 0;
  DoClearBank();
}

bool CurriculaBase::Load(const std::string& path) {
  // After one successful load any later call answers true without reading, even for a different
  // path.
  if (mLoaded) return true;
  const std::string localised = LocalisedPath(path, CurriculaServices::Language());
  TiXmlDocument doc;
  if (!sbxml::LoadFile(doc, localised.c_str())) {
    GE_TRACE(kSource, "CurriculaBase::Load: cannot read \"%s\"", localised.c_str());
    return false;
  }
  TiXmlElement* root = doc.FirstChildElement(strRootXml);
  if (!root) {
    GE_TRACE(kSource, "CurriculaBase::Load: \"%s\" has no \"%s\" element", localised.c_str(), strRootXml);
    return false;
  }
  ClearBank();
  // RefuseQuestion names this path in its traces, as mBaseFilePath does not hold the localised one
  // until the load has succeeded.
  mParsingPath = localised;
  DoParseQuestion(root);
  DoComposeHeader(root);
  DoPostParse();
  mParsingPath.clear();
  // Only the levels are counted here. A level without rounds still loads, and BeginCurricula is
  // what refuses to run it.
  if (mQuestions.empty()) {
    GE_TRACE(kSource, "CurriculaBase::Load: \"%s\" holds no level", localised.c_str());
    ClearBank();
    return false;
  }
  // Only a loaded curriculum takes the localised path: the page asks again
  // with mBaseFilePath after a failure, which must not be localised twice.
  mBaseFilePath = localised;
  // Without a progress block (all taken) the curriculum starts fresh.
  const _activityBlock fresh;
  const _activityBlock* block = mArchiveIndex >= 0 ? curriculum_archive::lookupBlock(mArchiveIndex) : nullptr;
  RevertProgressFrom(block ? block : &fresh);
  mLoaded = true;
  return true;
}

// With rounds 0 to 2, asking for 3 or for -1 gives 0. Round 0 itself is not looked up, so the
// current list can still be null afterwards.
int CurriculaBase::ValidRoundOrFirst(int level, int round) const {
  auto lv = mQuestions.find(level);
  if (round < 0 || lv == mQuestions.end() || lv->second.count(round) == 0) return 0;
  return round;
}

void CurriculaBase::RevertProgressFrom(const _activityBlock* block) {
  if (!block) return;
  // A saved level outside 1 to 3 falls back to 1.
  mLevel = block->level >= 1 && block->level <= 3 ? block->level : 1;
  mRound = ValidRoundOrFirst(mLevel, block->round);
  // Lets BeginCurricula go on with the restored round when the reading level is still the same,
  // instead of starting over.
  mLastLevel = mLevel;
  RefreshCurrentQuestonList();
  // Clears the round first, because the loop below only sets flags and never takes one back.
  ActivateAllQuestion();
  if (mCurQuestions) {
    for (auto& q : *mCurQuestions) {
      // Saved bits go by question id and not by position, so the shuffle that follows cannot
      // attach them to the wrong question.
      if (!q || !inProgressSets(q->mId) || !testBit(block->doneBits, q->mId)) continue;
      q->mDone = true;
      q->mAnswerState = testBit(block->correctBits, q->mId) ? Vireo::EAS_CORRECT : Vireo::EAS_WRONG;
    }
  }
  DoShuffleAllQuestion();
  PinToValidQuestion(0, mCurIndex);
}

// Without `reset` the questions keep their answers but are still put in a new order, so an index
// taken before this call no longer names the same question.
void CurriculaBase::SetLevelRound(int level, int round, bool reset) {
  mLevel = level;
  // Asking for the round after the last one wraps to round 0.
  mRound = ValidRoundOrFirst(level, round);
  RefreshCurrentQuestonList();
  if (reset) ActivateAllQuestion();
  DoShuffleAllQuestion();
  PinToValidQuestion(0, mCurIndex);
}

// Null when the bank lacks the level or the round; the methods that use the list test for that.
void CurriculaBase::RefreshCurrentQuestonList() {
  mCurQuestions = nullptr;
  auto lv = mQuestions.find(mLevel);
  if (lv == mQuestions.end()) return;
  auto rd = lv->second.find(mRound);
  if (rd != lv->second.end()) mCurQuestions = &rd->second;
}

// Touches the current round only. Other rounds keep their flags, which IsCurLevelFinished and
// IsCurLevelAllCa read.
void CurriculaBase::ActivateAllQuestion() {
  if (!mCurQuestions) return;
  for (auto& q : *mCurQuestions) {
    if (!q) continue;
    q->mDone = false;
    q->mAnswerState = Vireo::EAS_NOT_ANSWERED;
  }
}

void CurriculaBase::DoShuffleAllQuestion() {
  if (mCurQuestions) curriculum_xml::Shuffle(*mCurQuestions);
}

// With four questions of which 0 and 3 are done, a start of 3 passes 3, wraps to 0 and stops at 1,
// so `out` is 1 and the result false. An empty round answers true and leaves `out` alone.
bool CurriculaBase::PinToValidQuestion(int start, int& out) {
  const int count = mCurQuestions ? static_cast<int>(mCurQuestions->size()) : 0;
  if (count == 0) return true;
  int pos = start;
  for (int visited = 0; visited < count; ++visited, ++pos) {
    // A start past the end wraps as well, so StepToNextQuestion may pass the last index plus one.
    if (pos < 0 || pos >= count) pos = 0;
    const auto& q = (*mCurQuestions)[pos];
    if (q && !q->mDone) {
      out = pos;
      return pos == start;
    }
  }
  return false;
}

void CurriculaBase::StepToNextQuestion() {
  if (IsRoundFinished()) return;
  PinToValidQuestion(mCurIndex + 1, mCurIndex);
}

void CurriculaBase::StepToNextRound() {
  const int rounds = GetCurrentRoundNumber();
  if (rounds == 0) {
    GE_TRACE(kSource, "CurriculaBase::StepToNextRound: level %d of \"%s\" has no round", mLevel,
             mBaseFilePath.c_str());
    return;
  }
  // Of three rounds, round 2 is followed by round 0. The test for no rounds above also keeps this
  // from dividing by zero.
  mRound = ValidRoundOrFirst(mLevel, mRound < 0 ? 0 : (mRound + 1) % rounds);
  RefreshCurrentQuestonList();
  ActivateAllQuestion();
  DoShuffleAllQuestion();
  PinToValidQuestion(0, mCurIndex);
}

int CurriculaBase::GetCurrentRoundNumber() const {
  auto lv = mQuestions.find(mLevel);
  return lv == mQuestions.end() ? 0 : static_cast<int>(lv->second.size());
}

CurriculaBase::_QuestionItem* CurriculaBase::QuestionAt(int index) const {
  if (!mCurQuestions || index < 0 || index >= static_cast<int>(mCurQuestions->size())) return nullptr;
  return (*mCurQuestions)[index].get();
}

const CurriculaBase::_QuestionItem* CurriculaBase::GetCurrentQuestion() const { return QuestionAt(mCurIndex); }

bool CurriculaBase::IsRoundFinished() const { return !mCurQuestions || allDone(*mCurQuestions); }
bool CurriculaBase::IsCurRoundAllCa() const { return !mCurQuestions || allRight(*mCurQuestions); }

// A level that the bank does not hold counts as finished, as an empty round does.
bool CurriculaBase::IsCurLevelFinished() const {
  auto lv = mQuestions.find(mLevel);
  if (lv == mQuestions.end()) return true;
  for (const auto& round : lv->second)
    if (!allDone(round.second)) return false;
  return true;
}

bool CurriculaBase::IsCurLevelAllCa() const {
  auto lv = mQuestions.find(mLevel);
  if (lv == mQuestions.end()) return true;
  for (const auto& round : lv->second)
    if (!allRight(round.second)) return false;
  return true;
}

const CurricularHeader* CurriculaBase::GetCurricularHeader() const {
  if (mHeaders.empty()) return nullptr;
  // Header 0 belongs to level 1. With a single composed header, levels 2 and 3 fail the size test
  // and get that one.
  if (mLevel >= 1 && mLevel <= 3 && mLevel <= static_cast<int>(mHeaders.size())) return &mHeaders[mLevel - 1];
  return &mHeaders.front();
}

// A null result sends the progress getters to the live members, which is also what happens to an
// unloaded curriculum without an archive index.
const _activityBlock* CurriculaBase::SavedBlockWhileUnloaded() const {
  return !mLoaded && mArchiveIndex >= 0 ? curriculum_archive::lookupBlock(mArchiveIndex) : nullptr;
}

int CurriculaBase::GetCurrentLevel() const {
  const _activityBlock* saved = SavedBlockWhileUnloaded();
  return saved ? saved->level : mLevel;
}

int CurriculaBase::GetCurrentRound() const {
  const _activityBlock* saved = SavedBlockWhileUnloaded();
  return saved ? saved->round : mRound;
}

QuestionBits CurriculaBase::GetCurrentRoundProgress() const {
  if (const _activityBlock* saved = SavedBlockWhileUnloaded()) return saved->doneBits;
  QuestionBits bits{};
  if (!mCurQuestions) return bits;
  for (const auto& q : *mCurQuestions)
    if (q && q->mDone && inProgressSets(q->mId)) setBit(bits, q->mId);
  return bits;
}

// Sets a bit only for a question that is done and right, so these bits are a subset of those from
// GetCurrentRoundProgress. A done question missing here is restored as wrong.
QuestionBits CurriculaBase::GetCurrentStatusProgress() const {
  if (const _activityBlock* saved = SavedBlockWhileUnloaded()) return saved->correctBits;
  QuestionBits bits{};
  if (!mCurQuestions) return bits;
  for (const auto& q : *mCurQuestions)
    if (q && q->mDone && q->mAnswerState == Vireo::EAS_CORRECT && inProgressSets(q->mId)) setBit(bits, q->mId);
  return bits;
}

void CurriculaBase::GetQuestion(QuestionItemBase* item) { DoConstructQuestion(mCurIndex, item); }

void CurriculaBase::DoConstructQuestion(int index, QuestionItemBase* item) {
  const _QuestionItem* q = QuestionAt(index);
  if (!q || !item) return;
  item->mPrompt = q->mPrompt;
  item->mParam = q->mParam;
}

// ---- the run ------------------------------------------------------------------

void CurriculaBase::RaiseBadge(int type, const char* key) { CurriculaServices::CheckBadge(type, key); }

bool CurriculaBase::BeginCurricula() {
  if (!mLoaded) {
    GE_TRACE(kSource, "CurriculaBase::BeginCurricula: \"%s\" is not loaded; no run", mBaseFilePath.c_str());
    return false;
  }
  mCorrectStreak = 0;
  mFinishNotified = false;
  // Taken before SetLevelRound, which may switch to another round and clear its flags; afterwards
  // the answer would no longer be about the round just played.
  const bool able = IsAbleToNextRound();
  const int level = CurriculaServices::CurrentLevel();
  // If the last run was at level 1 and the reading level is now 2, level 2 starts at round 0. At
  // an unchanged level a finished round 1 leads to round 2, and an unfinished one is resumed.
  if (level != mLastLevel) {
    // A new reading level starts over at its first round.
    mRound = 0;
    SetLevelRound(level, 0, true);
  } else if (able) {
    SetLevelRound(level, mRound + 1, true);
  } else {
    // The same round goes on; answered questions keep their state.
    SetLevelRound(level, mRound, false);
  }
  mAnswerLog.clear();
  mLevel = level;
  if (!mCurQuestions || mCurQuestions->empty()) {
    GE_TRACE(kSource, "CurriculaBase::BeginCurricula: \"%s\" has no question in level %d round %d; no run",
             mBaseFilePath.c_str(), mLevel, mRound);
    return false;
  }
  mRunning = true;
  LogActivityStart();
  if (mArchiveIndex >= 0) {
    _activityBlock* block = curriculum_archive::lookupBlock(mArchiveIndex);
    if (block && block->curricula) block->checked = 1;
  }
  return true;
}

// Does not move on to another question; that is left to StepToNextQuestion. A repeated answer to
// the same question goes to the usage log and ends the streak, but neither changes the recorded
// state nor enters mAnswerLog.
void CurriculaBase::MarkCurrentQuestionComplete(Vireo::EAnswerState state) {
  _QuestionItem* q = QuestionAt(mCurIndex);
  if (!q) {
    GE_TRACE(kSource, "CurriculaBase::MarkCurrentQuestionComplete: no current question in \"%s\"",
             mBaseFilePath.c_str());
    return;
  }
  q->mDone = true;
  LogAnswer(*q, state);
  // The first answer in this round is the one that counts.
  if (q->mAnswerState == Vireo::EAS_NOT_ANSWERED)
    RecordCountedAnswer(*q, state);
  else
    mCorrectStreak = 0;
}

void CurriculaBase::LogAnswer(const _QuestionItem& q, Vireo::EAnswerState state) {
  if (state == Vireo::EAS_NOT_ANSWERED) return;
  if (ICurriculaUsageLog* log = CurriculaServices::UsageLog())
    log->LogQuestion(state == Vireo::EAS_CORRECT ? eAnswer_Correct : eAnswer_Wrong, q.mId, std::string(), std::string(), 0);
}

void CurriculaBase::RecordCountedAnswer(_QuestionItem& q, Vireo::EAnswerState state) {
  q.mAnswerState = state;
  mAnswerLog.push_back(Vireo::AnswerPool{state, q.mId});
  if (state != Vireo::EAS_CORRECT) {
    mCorrectStreak = 0;
    return;
  }
  char key[64];
  // Four ints of at most 11 characters and three dashes make 47, so the key always fits.
  std::snprintf(key, sizeof(key), "%d-%d-%d-%d", static_cast<int>(mType), mLevel, mRound, mCurIndex);
  RaiseBadge(kBadgeFirstAnswerRight, key);
  // The third correct answer in a row raises the badge, and so does the fourth; a wrong or
  // repeated one starts the count again.
  if (++mCorrectStreak > kStreakThreshold) RaiseBadge(kBadgeStreak, "");
}

// Meant for the parsing hooks: mParsingPath is empty outside Load, and the trace would then name
// no file.
void CurriculaBase::RefuseQuestion(int level, int round, int id, const char* why) const {
  GE_TRACE(kSource, "Curriculum \"%s\": question %d of level %d round %d left out: %s", mParsingPath.c_str(), id,
           level, round, why);
}

void CurriculaBase::NotifyActivityFinish() {
  char key[64];
  std::snprintf(key, sizeof(key), "Activity%d", mArchiveIndex);
  RaiseBadge(kBadgeActivityFinished, key);
  CurriculaServices::SendUIEvent("ActivityFinished", 0);
  if (IsCurRoundAllCa()) RaiseBadge(kBadgeRoundAllRight, "");
}

void CurriculaBase::EndCurricula() {
  if (!mRunning) return;
  // Cleared before the notices go out, so a call that comes back here from one of them does
  // nothing.
  mRunning = false;
  // A run left before its round is finished raises none of these badges, yet its answers are still
  // assessed and its exit logged.
  if (IsRoundFinished()) {
    NotifyActivityFinish();
    if (IsCurLevelFinished() && IsCurLevelAllCa()) {
      // A long logging code is cut to the badge key's 63 characters.
      char key[64];
      std::snprintf(key, sizeof(key), "%s:%d", mCode.c_str(), mLevel);
      RaiseBadge(kBadgeLevelAllRight, key);
    }
  }
  mCorrectStreak = 0;
  // BeginCurricula compares the next reading level with this one to decide between going on and
  // starting over.
  mLastLevel = mLevel;
  // The log stays readable after the run, until the next BeginCurricula clears it.
  CurriculaServices::AssessAnswers(mAnswerLog);
  LogActivityExit();
}

void CurriculaBase::LogActivityStart() {
  if (ICurriculaUsageLog* log = CurriculaServices::UsageLog())
    log->LogActivityStart(mCode, std::string(), CurriculaServices::LevelName(mLevel));
}

void CurriculaBase::LogActivityExit() {
  if (ICurriculaUsageLog* log = CurriculaServices::UsageLog()) log->LogActivityExit();
}

// A null curriculum writes nothing, not even a marker, so the reading side has to pass null at the
// same place to stay in step.
BinaryAccess::Writer& operator<<(BinaryAccess::Writer& writer, CurriculaBase* curriculum) {
  if (curriculum) curriculum->DoSerialize(writer);
  return writer;
}

BinaryAccess::Reader& operator>>(BinaryAccess::Reader& reader, CurriculaBase* curriculum) {
  if (curriculum) curriculum->DoDeserialize(reader);
  return reader;
}
