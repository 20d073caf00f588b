// The player's logs as the title writes them: the engine's named logs
// (CommonLog, SoundLog) and the usage log, each a file of the player's only.
#include "GEBase/Log.h"
#include "GEBase/System.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/LogFile.h"
#include "deviceplatform/Temporary.h"
#include "support/OpeningWays.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

const char kCommonLog[] = "CommonLog";
const char kSoundLog[] = "SoundLog";
const std::string kOtherLinks = "it has other links (a hard link), so it is not written in place";

struct PlayerLogs : testing::Test {
  sbtest::HostSandbox host;
  ~PlayerLogs() override {
    host::Session::get().setDataRoot(host.data.path());
    host::Session::get().setPlayerId(7);
  }
  static std::string profile() {
    std::string folder;
    EXPECT_TRUE(sys::getProfilePath(folder));
    return folder;
  }
  // A data folder of its own for each way of opening: the logs one way kept
  // open, or refused, are no other's.
  void useDataFolder(const std::string& name) {
    const std::string root = host.data.file(name + "/");
    ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
    host::Session::get().setDataRoot(root);
  }
};

// What the title writes to its three logs: two lines to each, the same way
// the engine and the usage log do. The logs written, as "CommonLog SoundLog
// UsageLog.txt " (those written), with what the named logs traced and the
// usage log said on the debug channel.
struct Written {
  std::string logs, traced, debug;
};
Written writeTheLogs() {
  Written w;
  LogManager log;  // a run's own: its banners are a new run's
  host::Session::get().setDebugSink([&](unsigned, int, const std::string& text) { w.debug += text + "\n"; });
  testing::internal::CaptureStdout();
  bool common = true, sound = true, usage = true;
  for (int i = 0; i < 2; ++i) {
    common = log.writeLog(kCommonLog, "common %d\n", i) && common;
    sound = log.writeLog(kSoundLog, "sound %d\n", i) && sound;
    LogData::Corvid::CGameStart record("Meadow");
    usage = CLogFile::Instance()->Append(record) && usage;
  }
  w.traced = testing::internal::GetCapturedStdout();
  host::Session::get().setDebugSink(nullptr);
  w.logs = std::string(common ? "CommonLog " : "") + (sound ? "SoundLog " : "") + (usage ? "UsageLog.txt " : "");
  return w;
}

// The three logs as hard links to a file outside the player's folder: none
// is written (the file outside keeps its bytes), each is named once, and the
// title goes on; the same whichever way the door opens.
TEST_F(PlayerLogs, ALogThatIsAHardLinkToAFileOutsideIsNotWrittenAndIsNamedOnce) {
  sbtest::TempDir outside;
  const std::string victim = outside.file("victim.txt");
  for (const sbtest::OpeningWay way : sbtest::kOpeningWays) {
    SCOPED_TRACE(sbtest::wayName(way));
    useDataFolder("way" + std::to_string((int)way));
    ASSERT_TRUE(sbtest::writeFile(victim, "outside\n"));
    const std::string logs = profile(), usage = CLogFile::Path();
    for (const std::string& at : {logs + kCommonLog, logs + kSoundLog, usage})
      ASSERT_EQ(::link(victim.c_str(), at.c_str()), 0) << at;
    bool ran = false;
    const std::string faults = sbtest::inOpeningWay(
        way,
        [&] {
          const Written w = writeTheLogs();
          std::string faults;
          if (!w.logs.empty()) faults += "written: " + w.logs + "\n";
          for (const char* name : {kCommonLog, kSoundLog})
            if (sbtest::count(w.traced, "Log \"" + logs + name + "\" refused: " + kOtherLinks) != 1)
              faults += std::string(name) + " not named once:\n" + w.traced;
          if (sbtest::count(w.debug, "Usage log \"" + usage + "\" refused: " + kOtherLinks) != 1)
            faults += "UsageLog.txt not named once:\n" + w.debug;
          // Another log of the player's is written as ever.
          static const char kKept[] = "KeptLog";
          LogManager log;
          testing::internal::CaptureStdout();
          if (!log.writeLog(kKept, "kept\n")) faults += "KeptLog not written\n";
          testing::internal::GetCapturedStdout();
          return faults;
        },
        ran);
    if (!ran) continue;  // this kernel or system has no such way
    EXPECT_EQ(faults, "");
    EXPECT_EQ(sbtest::readFile(victim), "outside\n");
    EXPECT_EQ(sbtest::readFile(logs + "KeptLog").substr(sbtest::readFile(logs + "KeptLog").size() - 5), "kept\n");
  }
}

// `length` characters of folders below `top` (made one at a time, each
// beneath the one before, so the whole may be longer than a path the system
// takes at once), ending in '/'.
std::string makeDeepFolder(const std::string& top, std::size_t length) {
  std::string path = top;
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0 && path.size() < length) {
    const std::size_t left = length - path.size();
    // A step of at most 200 characters and its '/', leaving no step of none.
    const std::size_t step = left - 1 <= 200 ? left - 1 : (left - 1 - 200 >= 2 ? 200 : 100);
    const std::string name(step, 'd');
    const int next = ::mkdirat(fd, name.c_str(), 0755) == 0 ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
    ::close(fd);
    fd = next;
    path += name + "/";
  }
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? path : "";
}

// A data folder at a long path: its logs are written at any length the door
// takes (the banner naming the whole path); past what the system takes, each
// is named once and the title goes on.
TEST_F(PlayerLogs, ADataFolderAtALongPathKeepsItsLogsOrNamesThemOnce) {
  const struct {
    std::size_t length;  // of the data folder's path
    bool written;
  } cases[] = {{299, true}, {4000, true}, {5000, false}};
  for (const sbtest::OpeningWay way : sbtest::kOpeningWays) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(sbtest::wayName(way)) + ", " + std::to_string(c.length) + " characters");
      const std::string top = "way" + std::to_string((int)way) + "-" + std::to_string(c.length);
      ASSERT_EQ(::mkdir(host.data.file(top).c_str(), 0755), 0);
      const std::string root = makeDeepFolder(host.data.file(top + "/"), c.length);
      ASSERT_EQ(root.size(), c.length);
      host::Session::get().setDataRoot(root);
      const std::string logs = root + "7/TestPackage/", usage = root + "7/UsageLog.txt";
      bool ran = false;
      const std::string faults = sbtest::inOpeningWay(
          way,
          [&] {
            const Written w = writeTheLogs();
            if (c.written) {
              std::string faults;
              if (w.logs != "CommonLog SoundLog UsageLog.txt ") faults += "written: " + w.logs + "\n" + w.traced;
              return faults;
            }
            std::string faults = w.logs.empty() ? "" : "written: " + w.logs + "\n";
            // One line each, cut as the trace channel cuts a line (at 1024
            // characters: within the path).
            if (sbtest::count(w.traced, "GEBase/Log(") != 2 || sbtest::count(w.traced, "Log \"" + root.substr(0, 200)) != 2)
              faults += "CommonLog and SoundLog not named once each:\n" + w.traced;
            if (sbtest::count(w.debug, "Usage log \"" + usage + "\" cannot be written: ") != 1)
              faults += "UsageLog.txt not named once:\n" + w.debug;
            return faults;
          },
          ran);
      if (ran) {
        EXPECT_EQ(faults, "");
        if (c.written) {
          const std::string common = sbtest::readFile(logs + kCommonLog);
          EXPECT_NE(common.find("FILE NAME: " + logs + kCommonLog + "\r\n"), std::string::npos);
          EXPECT_EQ(common.substr(common.size() - 18), "common 0\ncommon 1\n");
          EXPECT_EQ(sbtest::count(sbtest::readFile(logs + kSoundLog), "sound "), 2);
          EXPECT_EQ(sbtest::count(sbtest::readFile(usage), " title GameStart id=\"Meadow\"\n"), 2);
        }
      }
      // Removed here: the folder's path may be longer than its removal by
      // path takes.
      host::Session::get().setDataRoot(host.data.path());
      const int data = ::open(host.data.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      EXPECT_TRUE(host::temporary::removeBeneath(host::door::Beneath(data), top.c_str()));
      ::close(data);
      if (!ran) break;  // this kernel or system has no such way
    }
  }
}

// A log refused at one player's folder (a pipe at its name) is that file's
// refusal only: the same log of another player is written.
TEST_F(PlayerLogs, ALogIsRefusedByItsPathNotByItsName) {
  ASSERT_EQ(::mkfifo((profile() + kCommonLog).c_str(), 0600), 0);
  LogManager log;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(log.writeLog(kCommonLog, "lost\n"));
  host::Session::get().setPlayerId(8);
  EXPECT_TRUE(log.writeLog(kCommonLog, "kept\n"));
  const std::string traced = testing::internal::GetCapturedStdout();
  EXPECT_EQ(sbtest::count(traced, "refused: it is a pipe, not a regular file"), 1) << traced;
  const std::string text = sbtest::readFile(profile() + kCommonLog);
  EXPECT_EQ(sbtest::count(text, "FILE NAME: " + profile() + kCommonLog), 1) << text;
  EXPECT_EQ(text.substr(text.size() - 5), "kept\n");
}

}  // namespace
