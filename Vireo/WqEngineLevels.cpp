// Reading levels: the title level chosen at start (save file, the
// cross-levelling file all titles share, or the player's grade), its
// assessment from the answers of activity runs, the read level, and the
// cross-levelling file "GlobalBook.dat".
#include "DataBase/TextCase.h"
#include "GEBase/Endian.h"
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GEBase/tUtils.h"
#include "IStage/ISCore.h"
#include "Vireo/CrossLevelFile.h"
#include "Vireo/EngineArchive.h"
#include "Vireo/EngineConfig.h"
#include "Vireo/WqEngine.h"

#include <algorithm>
#include <cstdint>

namespace Vireo {

namespace {

// The title level is settled at start by initLeveling, which also writes it to the level record.
// After that, assessAnswers feeds answers into three counters that together form a round. Once a
// round holds m_lvAssessment answers, assessLevelingResult compares the correct and wrong ratios
// with two thresholds, moves the title level by at most one step and hands the outcome to the
// shared file. The engine works in levels 1 to 3, and m_bookLevelBase shifts these to the scale of
// the book.
const char* const kTraceFile = "Vireo/WqEngine";
constexpr std::uint32_t kCrossLevelMagic = 0x4B4F4F42;  // "BOOK"
// The player who plays without a save: always level 1, nothing written.
constexpr int kUnsavedPlayer = 3;

enum : int { kGradeEarlyPreK = 254, kGradePreK = 255, kGradeK = 0 };
enum : int { kAnswerCorrect = 1, kAnswerWrong = 3 };

ILevelRecord& levelRecord() { return EngineArchive()->Level(); }

// A level from configuration or a save file may be anything; the engine
// only ever holds 1..3.
int clampLevel(int level) { return std::min(3, std::max(1, level)); }

bool isUnsavedPlayer() { return (int)ISCore_GetPlayerId() == kUnsavedPlayer; }

}  // namespace

std::string WqEngine::getLevelName(int level) const {
  return level >= 1 && level <= 3 ? m_levelNames[level - 1] : std::string();
}

// Turns a level on the book's scale into one on the engine's. With a range of 4 to 6 and a base of
// 3, a suggestion of 9 becomes 6 and then 3. initLeveling still clamps the result to 1..3.
int WqEngine::clampToBookLv(int level) const {
  return std::min(getBookLvRangeHigh(), std::max(getBookLvRangeLow(), level)) - m_bookLevelBase;
}

int WqEngine::transToLevelRange(ELevelId level) const { return clampLevel(level) + m_bookLevelBase; }

// Grades other than the three named ones share the greaterK level. The value comes from the record
// unclamped, so callers must pass it through clampLevel.
ELevelId WqEngine::retrieveSuggestLevelFromUserGrade(int grade) {
  int earlyPreK, preK, k, greaterK;
  levelRecord().GradeLevels(earlyPreK, preK, k, greaterK);
  switch (grade) {
    case kGradeEarlyPreK: return static_cast<ELevelId>(earlyPreK);
    case kGradePreK: return static_cast<ELevelId>(preK);
    case kGradeK: return static_cast<ELevelId>(k);
    default: return static_cast<ELevelId>(greaterK);
  }
}

void WqEngine::initLeveling() {
  std::string levelSet;
  readBookKey(m_bookName, "BookLevelSet", levelSet);
  // Needs a letter and a digit: "L3" gives the letter L and a base of 3. A letter outside the
  // accepted ones leaves m_bookLevelLetter as it was, but the base is still taken.
  if (levelSet.size() >= 2) {
    const char first = levelSet[0];
    if (first == 'l' || first == 'L' || first == 'b' || first == 'B' || first == 'x' || first == 'X')
      m_bookLevelLetter = textcase::upper(first);
    m_bookLevelBase = levelSet[1] - '0';
  }

  ILevelRecord& record = levelRecord();

  std::string levelString;
  readBookKey(m_bookName, "BookLvString", levelString);
  std::vector<std::string> names;
  tSplitA(levelString.c_str(), " ,", names);
  if (names.size() >= 3) {
    for (int i = 0; i < 3; ++i) m_levelNames[i] = names[i];
  } else {
    m_levelNames[0] = "1";
    m_levelNames[1] = "2";
    m_levelNames[2] = "3";
  }

  BookAppConfig::GetValue(configNode("Root.BookVerHigh"), m_bookVerHigh);
  BookAppConfig::GetValue(configNode("Root.BookVerLow"), m_bookVerLow);
  m_bookVersion = (std::uint32_t)m_bookVerHigh * 65536u + m_bookVerLow;
  // Read whatever their type: a bool gives 1 or 0, a text the number it
  // starts with.
  BookAppConfig::GetValue(configNode("Root.LvRangeHigh"), m_lvRangeHigh);
  BookAppConfig::GetValue(configNode("Root.LvRangeLow"), m_lvRangeLow);
  readBookKey(m_bookName, "CrossLeveling", m_crossLeveling);
  readBookKey(m_bookName, "GradeJudge", m_gradeJudge);

  record.Counters(m_levelingAnswered, m_levelingCorrect, m_levelingWrong);

  const int grade = ISCore_GetPlayerProfileGrade();
  // A title level of -1 marks a record that holds none yet. The shared file is asked first, then
  // the grade, and otherwise level 1 stands.
  if (record.TitleLevel() == -1) {
    int level = 1;
    int suggested = -1;
    if (m_crossLeveling) suggested = GetSuggestedLevelFromCossLeveling();
    if (suggested != -1) level = clampToBookLv(suggested);
    else if (m_gradeJudge) level = retrieveSuggestLevelFromUserGrade(grade);
    level = clampLevel(level);
    m_titleLevel = m_prevTitleLevel = level;
    m_readLevel = static_cast<ELevelId>(level);
    m_userGrade = grade;
  } else {
    m_titleLevel = clampLevel(record.TitleLevel());
    m_readLevel = static_cast<ELevelId>(clampLevel(record.ReadLevel()));
    m_prevTitleLevel = record.PrevTitleLevel();
    m_userGrade = record.UserGrade();
    // A new grade replaces the saved level only while no level change through answers is marked;
    // after that the level reached by answering stands.
    if (grade != m_userGrade && m_gradeJudge && !record.IsLevelingOccured()) {
      const int level = clampLevel(retrieveSuggestLevelFromUserGrade(grade));
      m_titleLevel = m_prevTitleLevel = level;
      m_readLevel = static_cast<ELevelId>(level);
      m_userGrade = grade;
      m_levelingAnswered = m_levelingCorrect = m_levelingWrong = 0;
      // The reset must come before the update calls further down, which write the new level, the
      // grade and the zeroed counters into the record.
      record.ResetAll();
    }
  }
  m_readLevel = static_cast<ELevelId>(m_titleLevel);
  if (isUnsavedPlayer()) {
    m_titleLevel = m_prevTitleLevel = 1;
    m_readLevel = ELEVEL_1;
  }
  updateTitleLevelToArchive();
  updateUserGradeToArchive();
  updateLevelingRuntimeToArchive();

  readBookKey(m_bookName, "LvAssessment", m_lvAssessment);
  readBookKey(m_bookName, "LvUpThreshold", m_lvUpThreshold);
  readBookKey(m_bookName, "LvDownThreshold", m_lvDownThreshold);
}

void WqEngine::setReadLevel(ELevelId level) {
  level = static_cast<ELevelId>(clampLevel(level));
  if (level == m_readLevel) return;
  m_readLevel = level;
  if (IBookPage* page = GetCurrentSpreadPage()) page->RefreshLevelContent();
  SendSpreadEvent("OnInterrupt", 0);
  if (m_readMode != eRM_NoNarration) readStory();
}

bool WqEngine::assessAnswers(const std::vector<AnswerPool>& answers) {
  ILevelRecord& record = levelRecord();
  for (const AnswerPool& answer : answers) {
    const int id = answer.questionId;
    if (id < 0 || id >= record.QuestionCapacity()) {
      GE_TRACE(kTraceFile, "Invalid quesiont id %d", id);
      continue;
    }
    if (record.IsQuestionAssessed(id)) continue;
    // Marked before its state is looked at, so a question counts once per round; closing the round
    // clears the marks. An answer that is neither correct nor wrong is marked too but moves no
    // counter.
    record.MarkQuestionAssessed(id);
    bool assessed = false;
    if (answer.state == kAnswerCorrect) assessed = levelingCorrectA();
    else if (answer.state == kAnswerWrong) assessed = levelingWrongA();
    if (assessed) {
      setReadLevel(static_cast<ELevelId>(m_titleLevel));
      break;
    }
  }
  return assessLevelingResult();
}

bool WqEngine::levelingCorrectA() {
  // A full round takes no more answers. It can stay full while a raise waits for unplayed
  // activities, and later wrong answers then cannot spoil it.
  if (m_levelingAnswered < m_lvAssessment) {
    ++m_levelingAnswered;
    ++m_levelingCorrect;
  }
  return assessLevelingResult();
}

bool WqEngine::levelingWrongA() {
  if (m_levelingAnswered < m_lvAssessment) {
    ++m_levelingAnswered;
    ++m_levelingWrong;
  }
  return assessLevelingResult();
}

bool WqEngine::assessLevelingResult() {
  // The second test protects the divisions below when m_lvAssessment is 0 and nothing has been
  // answered.
  if (m_levelingAnswered < m_lvAssessment || m_levelingAnswered <= 0) return false;
  ILevelRecord& record = levelRecord();
  const bool allPlayed = record.IsAllActivityChecked();
  bool raised;
  // With 10 answers and thresholds of 0.8 and 0.5, 9 correct ask for a raise, 6 wrong lower the
  // level, and 7 correct with 3 wrong end the round unchanged. The raise is tested first, so it
  // wins if both ratios reach their thresholds.
  if ((float)m_levelingCorrect / (float)m_levelingAnswered >= m_lvUpThreshold) {
    // Leaves the counters and question marks intact, so a later call can still grant the raise
    // once the activities are checked.
    if (!allPlayed) return false;
    // At level 3 nothing moves, yet the round still ends as a raise and is passed to
    // updateCrossLevel.
    if (m_titleLevel <= 2) {
      m_prevTitleLevel = m_titleLevel;
      ++m_titleLevel;
      ISCore_LogLevelUp(getLevelName(m_titleLevel).c_str());
      CheckBadge(6, std::to_string(m_titleLevel).c_str());
      record.ClearActivityChecked();
      // This mark keeps initLeveling from replacing the level when the player's grade changes.
      record.MarkLevelingOccured(true);
    }
    raised = true;
  } else if ((float)m_levelingWrong / (float)m_levelingAnswered >= m_lvDownThreshold) {
    if (m_titleLevel > 1) {
      m_prevTitleLevel = m_titleLevel;
      m_titleLevel = std::min(2, m_titleLevel - 1);
      ISCore_LogLevelDown(getLevelName(m_titleLevel).c_str());
      CheckBadge(14, std::to_string(m_titleLevel).c_str());
      record.ClearActivityChecked();
      record.MarkLevelingOccured(true);
    }
    raised = false;
  } else {
    record.ClearAssessedQuestions();
    m_levelingAnswered = m_levelingCorrect = m_levelingWrong = 0;
    return false;
  }
  updateCrossLevel(static_cast<ELevelId>(m_titleLevel), raised);
  record.ClearAssessedQuestions();
  m_levelingAnswered = m_levelingCorrect = m_levelingWrong = 0;
  return true;
}

void WqEngine::updateTitleLevelToArchive() { levelRecord().SetLevels(m_titleLevel, m_prevTitleLevel, m_readLevel); }
void WqEngine::updateUserGradeToArchive() { levelRecord().SetUserGrade(m_userGrade); }
void WqEngine::updateLevelingRuntimeToArchive() {
  levelRecord().SetCounters(m_levelingAnswered, m_levelingCorrect, m_levelingWrong);
}
void WqEngine::updateLevelingToArchive() {
  updateTitleLevelToArchive();
  updateLevelingRuntimeToArchive();
}

// ---- the cross-levelling file ----------------------------------------------------

bool WqEngine::updateCrossLevel(ELevelId level, bool raised) {
  if (!m_crossLeveling || isUnsavedPlayer()) return false;
  if (!CheckCrossLevelingChanged(ReadingLevelToCrossLevel(level), raised)) return false;
  SaveCrossLeveling(level, raised);
  return true;
}

// Lays out the magic and five little-endian words, 24 bytes in all. For k = 2 a raise stores 2,
// -1, -1, -1, 1 and a drop stores -1, 2, -1, -1, 2. The last word, at offset 20, is the one
// DecodeCrossLevelFile reads back.
std::array<unsigned char, kCrossLevelFileSize> EncodeCrossLevelFile(int k, bool raised) {
  std::array<unsigned char, kCrossLevelFileSize> bytes{};
  const std::int32_t words[5] = {raised ? std::min(k, 3) : -1, raised ? -1 : (k < 3 ? k : 2), -1, -1,
                                 raised ? k - 1 : k};
  storeLE32(bytes.data(), kCrossLevelMagic);
  for (int i = 0; i < 5; ++i) storeLE32(bytes.data() + 4 + 4 * i, (std::uint32_t)words[i]);
  return bytes;
}

int DecodeCrossLevelFile(const unsigned char* bytes, std::size_t size) {
  // Gives -1 when the magic is absent, and 0 when the magic is right but the file is too short or
  // the stored value lies outside 0..9.
  if (!bytes || size < 4 || loadLE32(bytes) != kCrossLevelMagic) return -1;
  int k = size >= kCrossLevelFileSize ? (int)(std::int32_t)loadLE32(bytes + 20) : 0;
  return k < 0 || k > 9 ? 0 : k;
}

void WqEngine::SaveCrossLeveling(ELevelId level, bool raised) {
  const std::array<unsigned char, kCrossLevelFileSize> bytes =
      EncodeCrossLevelFile(ReadingLevelToCrossLevel(level), raised);
  // Written whole or not at all: another title may read it at any time.
  File file;
  if (!file.open(ISCore_GetGlobalBookArchivePathWithName().c_str(), "wb")) return;
  file.write(bytes.data(), 1, (unsigned)bytes.size());
  file.close();
}

int WqEngine::GetSuggestedLevelFromCossLeveling() {
  File file;
  if (!file.open(ISCore_GetGlobalBookArchivePathWithName().c_str(), "rb")) return -1;
  // Only the first 24 bytes mean anything; a longer file is read no further.
  unsigned char bytes[kCrossLevelFileSize];
  const unsigned got = file.read(bytes, 1, sizeof bytes);
  if (file.error()) return -1;
  const int k = DecodeCrossLevelFile(bytes, got);
  // The -1 must pass through unconverted, because initLeveling tests for it to fall back on the
  // grade.
  return k == -1 ? -1 : CrossLevelToReadingLevel(k);
}

}  // namespace Vireo
