#include "GEBase/Log.h"
#include "GEBase/System.h"
#include "GEBase/Timer.h"
#include "deviceplatform/HostSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <cstring>

namespace {

struct Sandbox : testing::Test {
  sbtest::HostSandbox host;
  // A log manager of this test's own: its banners are those of a new run,
  // whatever other tests wrote before.
  LogManager log;
  std::string folder() {
    char buf[256];
    EXPECT_TRUE(sys::getProfilePath(buf, sizeof(buf)));
    return buf;
  }
  void advanceMs(double ms) { host::Session::get().advanceClock((std::uint64_t)(ms * 1000.0)); }
};

const char kSoundLog[] = "SoundLog";
const char kSameText1[] = "Twin";

TEST_F(Sandbox, ProfilePathIsThePlayersPackageFolderEndingInASlash) {
  std::string f = folder();
  EXPECT_EQ(f, host.data.path() + "7/TestPackage/");
  EXPECT_EQ(::access(f.c_str(), W_OK), 0);

  char exact[256];
  std::memset(exact, '#', sizeof(exact));
  int need = (int)f.size() + 1;
  EXPECT_TRUE(sys::getProfilePath(exact, need));
  char small[256];
  std::memset(small, '#', sizeof(small));
  EXPECT_FALSE(sys::getProfilePath(small, need - 1));
  EXPECT_EQ(small[0], '#');
}

TEST_F(Sandbox, LogGetsOneBannerPerNamePerRun) {
  std::string path = folder() + "SoundLog";
  sbtest::writeFile(path, "old run\n");
  EXPECT_TRUE(log.writeLog(kSoundLog, "first %d", 1));
  EXPECT_TRUE(log.writeLog(kSoundLog, "second\n"));
  std::string text = sbtest::readFile(path);
  EXPECT_EQ(text.rfind("old run\n\n-----", 0), 0u);
  const std::string head =
      "\n--------------------------------------end-----------------------------------------\r\n";
  const std::string tail =
      "--------------------------------------end------------------------------------------\r\n\r\n\r\n";
  EXPECT_EQ(head.size(), 85u);
  EXPECT_EQ(tail.size(), 89u);
  size_t h = text.find(head);
  ASSERT_NE(h, std::string::npos);
  EXPECT_EQ(text.find(head, h + 1), std::string::npos);  // one banner only
  EXPECT_NE(text.find("FILE NAME: " + path + "\r\ncreate time: "), std::string::npos);
  EXPECT_NE(text.find("(s)  date: "), std::string::npos);
  const std::string expectedEnd = tail + "first 1second\n";
  EXPECT_EQ(text.substr(text.size() - expectedEnd.size()), expectedEnd);
}

// The start's line is written without a line end: the next run's banner,
// which begins with one, follows it with no blank line between.
TEST_F(Sandbox, ABannerAfterAnUnendedLineAddsNoBlankLine) {
  static const char kCommonLog[] = "CommonLog";
  const std::string path = folder() + "CommonLog";
  sbtest::writeFile(path, "AppGameManager::Initialize");  // as the run before left it
  EXPECT_TRUE(log.writeLog(kCommonLog, "AppGameManager::Initialize"));
  const std::string text = sbtest::readFile(path);
  EXPECT_EQ(text.rfind("AppGameManager::Initialize\n-----", 0), 0u) << text;
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 32), "\r\n\r\n\r\nAppGameManager::Initialize");
}

TEST_F(Sandbox, NamesAreComparedByIdentityAndMessagesAreCut) {
  static char twinCopy[] = "Twin";  // same text, another pointer
  EXPECT_TRUE(log.writeLog(kSameText1, "a"));
  EXPECT_TRUE(log.writeLog(twinCopy, "%s", std::string(1500, 'z').c_str()));
  std::string text = sbtest::readFile(folder() + "Twin");
  EXPECT_EQ(sbtest::count(text, "FILE NAME"), 2);
  EXPECT_EQ(text.substr(text.size() - 1024), std::string(1, '\n') + std::string(1023, 'z'));
}

TEST_F(Sandbox, LogIsAppendedInPlaceAndKeepsItsNewestPartWithinItsBound) {
  static const char kName[] = "BoundedLog";
  const std::string path = folder() + kName;
  sbtest::writeFile(path, "old run\n");
  struct stat before, after;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  EXPECT_TRUE(log.writeLog(kName, "first\n"));
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // appended where it is, not copied

  std::string filler;
  for (int i = 0; filler.size() + (std::size_t)after.st_size < LogManager::kMaxLogBytes - 30; ++i)
    filler += "line " + std::to_string(i) + "\n";
  sbtest::writeFile(path, sbtest::readFile(path) + filler);
  const std::string lastFiller = filler.substr(filler.rfind('\n', filler.size() - 2) + 1);
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(log.writeLog(kName, "message %02d\n", i));
  const std::string text = sbtest::readFile(path);
  EXPECT_LE(text.size(), LogManager::kMaxLogBytes);
  EXPECT_GE(text.size(), LogManager::kKeptLogBytes / 2);
  EXPECT_EQ(text.rfind("line ", 0), 0u);  // cut at the start of a line
  EXPECT_EQ(text.find("old run"), std::string::npos);
  EXPECT_NE(text.find(lastFiller + "message 00\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 11), "message 39\n");
}

TEST_F(Sandbox, LogFailsWhenTheFolderCannotBeWritten) {
  host::Session::get().setDataRoot("/proc/no-such-root");
  static const char kName[] = "CommonLog";
  EXPECT_FALSE(log.writeLog(kName, "lost"));
  host::Session::get().setDataRoot(host.data.path());
}

// What stands at a log's name but is no file of the player's: a pipe (its
// other end held open for reading, so an open for writing would go through
// and the message land in it) or a link to a file outside the player's
// folder. Neither is written; the log is named once and the title goes on.
TEST_F(Sandbox, LogAtAPipeOrALinkOutIsRefusedAndNamedOnce) {
  static const char kPiped[] = "PipedLog";
  static const char kLinked[] = "LinkedLog";
  sbtest::TempDir outside;
  const std::string victim = outside.path() + "victim.txt";
  sbtest::writeFile(victim, "");
  ASSERT_EQ(::mkfifo((folder() + kPiped).c_str(), 0600), 0);
  const int reader = ::open((folder() + kPiped).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::symlink(victim.c_str(), (folder() + kLinked).c_str()), 0);

  for (const char* name : {kPiped, kLinked}) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(log.writeLog(name, "first"));
    EXPECT_FALSE(log.writeLog(name, "second"));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string named = "Log \"" + folder() + name + "\" refused: ";
    const std::size_t at = out.find(named);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(named, at + 1), std::string::npos) << out;  // once
  }
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing went into the pipe";
  ::close(reader);
  EXPECT_EQ(sbtest::readFile(victim), "");

  // Other logs are kept as before.
  static const char kKept[] = "KeptLog";
  EXPECT_TRUE(log.writeLog(kKept, "kept\n"));
  const std::string kept = sbtest::readFile(folder() + kKept);
  EXPECT_EQ(kept.substr(kept.size() - 5), "kept\n");
}

// A log kept from opening by what may pass (here a folder standing at its
// name; permissions or a full disk alike) is tried again at each message,
// named once: once it can be opened it gets its banner, then the message.
TEST_F(Sandbox, ALogThatCannotBeOpenedYetIsTriedAgainAtTheNextMessage) {
  static const char kBlocked[] = "BlockedLog";
  const std::string path = folder() + kBlocked;
  std::filesystem::create_directories(path + "/inside");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(log.writeLog(kBlocked, "lost 1\n"));
  EXPECT_FALSE(log.writeLog(kBlocked, "lost 2\n"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(sbtest::count(out, "Log \"" + path + "\" cannot be written: "), 1) << out;
  EXPECT_EQ(out.find("refused"), std::string::npos) << out;
  std::filesystem::remove_all(path);
  EXPECT_TRUE(log.writeLog(kBlocked, "kept\n"));
  const std::string text = sbtest::readFile(path);
  EXPECT_EQ(text.rfind("\n-----", 0), 0u) << text;  // the banner first
  EXPECT_EQ(sbtest::count(text, "FILE NAME"), 1) << text;
  EXPECT_EQ(text.find("lost"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 5), "kept\n");
}

// A log is opened once and kept: a line after the first goes to the file
// the first line opened, not to one opened again by its name.
TEST_F(Sandbox, ALogIsKeptOpenNotOpenedAgainForEachLine) {
  static const char kName[] = "KeptOpenLog";
  const std::string path = folder() + kName;
  EXPECT_TRUE(log.writeLog(kName, "first\n"));
  ASSERT_EQ(::rename(path.c_str(), (path + ".moved").c_str()), 0);
  EXPECT_TRUE(log.writeLog(kName, "second\n"));
  EXPECT_NE(::access(path.c_str(), F_OK), 0) << "opened again by its name";
  const std::string moved = sbtest::readFile(path + ".moved");
  EXPECT_EQ(moved.substr(moved.size() - 13), "first\nsecond\n");
  // A log removed under the title is made again, as a new one.
  ASSERT_EQ(::unlink((path + ".moved").c_str()), 0);
  EXPECT_TRUE(log.writeLog(kName, "third\n"));
  EXPECT_EQ(sbtest::readFile(path), "third\n");
}

// A player's folder that cannot be used (a link leading out of the data
// folder) is named once, with the player's folder as the reason, however
// many lines are dropped; nothing is written where it leads.
TEST_F(Sandbox, ALogsFolderThatCannotBeOpenedIsNamedOnce) {
  static const char kName[] = "FolderLog";
  sbtest::TempDir outside;
  const std::string player = host.data.path() + "7/";
  ASSERT_EQ(::mkdir(player.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), (player + "TestPackage").c_str()), 0);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(log.writeLog(kName, "first"));
  EXPECT_FALSE(log.writeLog(kName, "second"));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string named = "Log \"" + player + "TestPackage/" + kName + "\" refused: ";
  const std::size_t at = out.find(named);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("the player's folder", at), std::string::npos) << out;
  EXPECT_EQ(out.find(named, at + 1), std::string::npos) << out;  // once
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
}

TEST_F(Sandbox, TimerTakesThePauseOutOnStart) {
  Timer t;
  t.start();
  EXPECT_DOUBLE_EQ(t.getTime(), 0.0);
  advanceMs(2000);
  t.stop();
  advanceMs(3000);
  EXPECT_NEAR(t.getTime(), 5.0, 1e-9);  // keeps advancing while stopped
  t.start();
  advanceMs(1000);
  EXPECT_NEAR(t.getTime(), 3.0, 1e-9);
}

TEST_F(Sandbox, TimerUpdateAndReset) {
  Timer t;
  t.update();
  advanceMs(16);
  EXPECT_NEAR(t.update(), 0.016f, 1e-6);
  advanceMs(500);
  t.reset();
  advanceMs(250);
  t.start();
  EXPECT_DOUBLE_EQ(t.getTime(), 0.0);
}

TEST_F(Sandbox, GlobalClockMillisecondsAndFrames) {
  sys::resetGlobalTimer();
  sys::startGlobalTimer();
  sys::updateGlobalTimer();
  advanceMs(16);
  sys::updateGlobalTimer();
  EXPECT_EQ(sys::getElapsedTimeMS(), 16u);
  advanceMs(1999.9 - 16);
  EXPECT_EQ(sys::getTimeMS(), 1999u);

  std::uint32_t frames = sys::getFrameCount();
  sys::addFrameCount();
  advanceMs(20);
  EXPECT_NEAR(sys::addFrameCount(), 0.02f, 1e-4);
  EXPECT_EQ(sys::getFrameCount(), frames + 2);
  EXPECT_NEAR(sys::getFrameTime(), 0.02f, 1e-4);

  std::uint64_t raw = sys::GTimer.GetCurrentTime();
  EXPECT_EQ(sys::getAbsoluteTimeMS(), raw / 1000);
  sys::stopGlobalTimer();
}

TEST_F(Sandbox, PathStack) {
  char start[PATH_MAX];
  ASSERT_TRUE(::getcwd(start, sizeof(start)));
  EXPECT_FALSE(sys::popPath());
  EXPECT_TRUE(sys::pushPath(host.title.path().c_str()));
  char now[PATH_MAX];
  ASSERT_TRUE(::getcwd(now, sizeof(now)));
  EXPECT_EQ(std::string(now) + "/", host.title.path());
  EXPECT_TRUE(sys::popPath());
  ASSERT_TRUE(::getcwd(now, sizeof(now)));
  EXPECT_STREQ(now, start);

  // From a working folder of any length, and back to it; a folder that
  // cannot be entered pushes nothing.
  std::string deep = host.data.path();
  while (deep.size() < 300) {
    deep += std::string(60, 'd') + "/";
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  }
  ASSERT_EQ(::chdir(deep.c_str()), 0);
  EXPECT_TRUE(sys::pushPath(host.title.path().c_str()));
  EXPECT_TRUE(sys::popPath());
  ASSERT_TRUE(::getcwd(now, sizeof(now)));
  EXPECT_EQ(std::string(now) + "/", deep);
  // A folder that cannot be entered is answered false, and its pop takes
  // its own entry: the one before is left for its own pop.
  EXPECT_TRUE(sys::pushPath(host.title.path().c_str()));
  EXPECT_FALSE(sys::pushPath((host.title.path() + "missing").c_str()));
  EXPECT_TRUE(sys::popPath());
  ASSERT_TRUE(::getcwd(now, sizeof(now)));
  EXPECT_EQ(std::string(now) + "/", host.title.path());
  EXPECT_TRUE(sys::popPath());
  ASSERT_TRUE(::getcwd(now, sizeof(now)));
  EXPECT_EQ(std::string(now) + "/", deep);
  EXPECT_FALSE(sys::popPath());
  ASSERT_EQ(::chdir(start), 0);
}

TEST_F(Sandbox, ProfileForwards) {
  EXPECT_EQ(sys::getBitz(), 0);
  EXPECT_TRUE(sys::addBitz(5));
  EXPECT_TRUE(sys::addBitz(-9));
  EXPECT_EQ(sys::getBitz(), 0);
  EXPECT_TRUE(sys::addBitz(4));
  EXPECT_EQ(sys::getBitz(), 4);
  EXPECT_FALSE(sys::addBadge(0));
  EXPECT_EQ(sys::getCurrentPlayerID(), 7);
}

}  // namespace
