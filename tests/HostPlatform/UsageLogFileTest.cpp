// The usage log's file: UsageLog.txt in the player's folder, kept by the
// player's log room.
#include "deviceplatform/HostSession.h"
#include "deviceplatform/LogFile.h"
#include "deviceplatform/PlayerLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct UsageLogFile : testing::Test {
  sbtest::HostSandbox host;
  std::string debug;
  UsageLogFile() {
    host::Session::get().setDebugSink([this](unsigned, int, const std::string& text) { debug += text + "\n"; });
  }
  ~UsageLogFile() override { host::Session::get().setDebugSink(nullptr); }
  static bool append(const char* id) {
    LogData::Corvid::CGameStart record(id);
    return CLogFile::Instance()->Append(record);
  }
};

// A usage log an earlier run left at 2 MiB keeps its newest part within its
// bound, from the start of a line, the new line after it; from then on it is
// appended where it is, kept open, not opened again for each line.
TEST_F(UsageLogFile, AGrownLogKeepsItsNewestPartWithinItsBoundAndIsKeptOpen) {
  const std::string path = CLogFile::Path();
  std::string old;
  for (int i = 0; old.size() < (2u << 20); ++i) old += "old line " + std::to_string(i) + "\n";
  ASSERT_TRUE(sbtest::writeFile(path, old));
  const std::string lastOld = old.substr(old.rfind('\n', old.size() - 2) + 1);

  ASSERT_TRUE(append("Meadow"));
  std::string text = sbtest::readFile(path);
  EXPECT_LE(text.size(), host::playerlog::kMaxBytes);
  EXPECT_GE(text.size(), host::playerlog::kKeptBytes / 2);
  EXPECT_EQ(text.rfind("old line ", 0), 0u);  // cut at the start of a line
  const std::size_t at = text.find(lastOld);
  ASSERT_NE(at, std::string::npos);
  const std::string added = text.substr(at + lastOld.size());
  EXPECT_EQ(added.find('\n'), added.size() - 1) << added;  // one line, after the old ones
  EXPECT_NE(added.find(" title GameStart id=\"Meadow\""), std::string::npos) << added;

  ASSERT_EQ(std::rename(path.c_str(), (path + ".moved").c_str()), 0);
  ASSERT_TRUE(append("River"));
  EXPECT_FALSE(std::filesystem::exists(path)) << "opened again by its name";
  text = sbtest::readFile(path + ".moved");
  EXPECT_EQ(text.substr(text.size() - 28), " title GameStart id=\"River\"\n");
  EXPECT_EQ(debug, "");
}

// A usage log kept from opening by what may pass (a folder at its name) is
// tried again at its next line, named once; one refused (a pipe) is left
// alone for the run, named once.
TEST_F(UsageLogFile, ALogThatCannotBeOpenedYetIsTriedAgainAndARefusedOneIsLeftAlone) {
  const std::string path = CLogFile::Path();
  std::filesystem::create_directories(path + "/inside");
  EXPECT_FALSE(append("lost 1"));
  EXPECT_FALSE(append("lost 2"));
  EXPECT_EQ(sbtest::count(debug, "Usage log \"" + path + "\" cannot be written: "), 1) << debug;
  EXPECT_EQ(sbtest::count(debug, "refused"), 0) << debug;
  std::filesystem::remove_all(path);
  EXPECT_TRUE(append("kept"));
  EXPECT_EQ(sbtest::count(sbtest::readFile(path), "GameStart"), 1);

  host::Session::get().setPlayerId(8);
  const std::string piped = CLogFile::Path();
  ASSERT_EQ(::mkfifo(piped.c_str(), 0600), 0);
  EXPECT_FALSE(append("lost 3"));
  ASSERT_EQ(std::remove(piped.c_str()), 0);
  EXPECT_FALSE(append("lost 4")) << "a refused log is left alone for the run";
  EXPECT_FALSE(std::filesystem::exists(piped));
  EXPECT_EQ(sbtest::count(debug, "Usage log \"" + piped + "\" refused: it is a pipe, not a regular file; its lines are "
                                 "dropped"),
            1)
      << debug;
  host::Session::get().setPlayerId(7);
}

// A log given another link while it is kept open (a hard link made to it
// from elsewhere) is no more written in place: it is named once and left.
TEST_F(UsageLogFile, ALogGivenAnotherLinkWhileKeptOpenIsNoMoreWritten) {
  const std::string path = CLogFile::Path();
  ASSERT_TRUE(append("Meadow"));
  sbtest::TempDir elsewhere;
  ASSERT_EQ(::link(path.c_str(), elsewhere.file("alias.txt").c_str()), 0);
  EXPECT_FALSE(append("River"));
  EXPECT_FALSE(append("Forest"));
  EXPECT_EQ(sbtest::count(sbtest::readFile(path), "GameStart"), 1);
  EXPECT_EQ(sbtest::count(debug, "Usage log \"" + path + "\" refused: it has other links (a hard link), so it is "
                                 "not written in place; its lines are dropped"),
            1)
      << debug;
}

// A log is written only at its own name: a soft link there, even to a file
// of the player's folder, is refused for the run, named once, and nothing is
// written or made through it.
TEST_F(UsageLogFile, ALogIsNeverWrittenThroughALink) {
  const std::string path = CLogFile::Path();
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  ASSERT_TRUE(sbtest::writeFile(folder + "profile.txt", "bitz 3\n"));
  ASSERT_EQ(::symlink("profile.txt", path.c_str()), 0);
  EXPECT_FALSE(append("Meadow"));
  EXPECT_FALSE(append("River"));
  EXPECT_EQ(sbtest::readFile(folder + "profile.txt"), "bitz 3\n");
  EXPECT_EQ(sbtest::count(debug, "Usage log \"" + path + "\" refused: it is a link, and a log is written only at its "
                                 "own name, never through a link; its lines are dropped"),
            1)
      << debug;

  // One leading nowhere yet: nothing is made at its end.
  host::Session::get().setPlayerId(8);
  const std::string dangling = CLogFile::Path();
  const std::string other = dangling.substr(0, dangling.rfind('/') + 1);
  ASSERT_EQ(::symlink("Book.dat", dangling.c_str()), 0);
  EXPECT_FALSE(append("Forest"));
  EXPECT_FALSE(std::filesystem::exists(other + "Book.dat"));
  host::Session::get().setPlayerId(7);
}

// The cut keeps at least the newest whole line, where it alone is longer
// than the part kept, and nothing of one that cannot fit beside the new
// line; a log found with an unended last line gets the new line on a line
// of its own, once.
TEST_F(UsageLogFile, TheCutKeepsTheNewestLineAndEachRecordStartsItsOwnLine) {
  const std::string path = CLogFile::Path();
  std::string shortLines;
  while (shortLines.size() < 400000) shortLines += "old line\n";
  const std::string longLine = std::string(700000, 'x') + "\n";
  const std::string tooLong = std::string(host::playerlog::kMaxBytes, 'y') + "\n";
  struct Case {
    std::string old, kept;
  } cases[] = {{shortLines + longLine, longLine}, {shortLines + tooLong, ""}};
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    ASSERT_TRUE(sbtest::writeFile(path, c.old));
    ASSERT_TRUE(append("Meadow"));
    const std::string text = sbtest::readFile(path);
    EXPECT_LE(text.size(), host::playerlog::kMaxBytes);
    ASSERT_GE(text.size(), c.kept.size());
    EXPECT_TRUE(text.compare(0, c.kept.size(), c.kept) == 0) << c.kept.size() << " " << text.size();
    const std::string added = text.substr(c.kept.size());
    EXPECT_EQ(added.find('\n'), added.size() - 1) << added.substr(0, 80);
    EXPECT_NE(added.find(" title GameStart id=\"Meadow\""), std::string::npos) << added.substr(0, 80);
  }

  host::Session::get().setPlayerId(8);
  const std::string unended = CLogFile::Path();
  ASSERT_TRUE(sbtest::writeFile(unended, "12 title GameStart id=\"cut sh"));
  ASSERT_TRUE(append("River"));
  ASSERT_TRUE(append("Forest"));
  const std::string text = sbtest::readFile(unended);
  EXPECT_EQ(text.rfind("12 title GameStart id=\"cut sh\n", 0), 0u) << text;
  EXPECT_EQ(sbtest::count(text, "\n"), 3) << text;
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
  host::Session::get().setPlayerId(7);
  EXPECT_EQ(debug, "");
}

// A text longer than the bound keeps the bound all the same: cut to its
// first part, its line ended, in the log emptied for it; the next record
// follows on a line of its own.
TEST_F(UsageLogFile, ATextLongerThanTheBoundIsCutToIt) {
  const std::string path = CLogFile::Path();
  ASSERT_TRUE(sbtest::writeFile(path, "old line\n"));
  const std::string huge = std::string(host::playerlog::kMaxBytes + 70000, 'z') + "\n";
  EXPECT_TRUE(host::playerlog::append(path, huge.data(), huge.size()).written);
  EXPECT_EQ(sbtest::readFile(path), std::string(host::playerlog::kMaxBytes - 2, 'z') + "\n");
  ASSERT_TRUE(append("Meadow"));
  const std::string text = sbtest::readFile(path);
  EXPECT_LE(text.size(), host::playerlog::kMaxBytes);
  EXPECT_NE(text.find(" title GameStart id=\"Meadow\""), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
