// Temporaries: made, held, and swept when a killed writer left them, for the
// saves' files and the installs' folders alike.
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/Temporary.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The names in `folder` opened (for reading or writing, not an O_PATH look)
// since the watch began, as inotify saw them.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd >= 0) ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN);
  }
  ~OpenWatch() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool watching() const { return m_fd >= 0; }
  std::set<std::string> opened() {
    std::set<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(m_fd, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len) names.insert(e->name);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return names;
  }

 private:
  int m_fd;
};

// A pipe and a device at a temporary's name (neither made by a writer) are
// looked at by the sweep without being opened, and left where they are.
TEST(Temporaries, TheSweepLooksAtAPipeOrADeviceWithoutOpeningIt) {
  sbtest::TempDir dir;
  const std::string pipe = "save.dat.tmpAb12Cd", device = "Photo.png.tmpQw3Er5";
  ASSERT_EQ(::mkfifo(dir.file(pipe).c_str(), 0600), 0);
  // A device of the system's "null" kind, where this system lets a test make one.
  const bool haveDevice = ::mknod(dir.file(device).c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
  OpenWatch watch(dir.path());
  ASSERT_TRUE(watch.watching());
  removeAtomicLeftovers(dir.file("save.dat").c_str());
  removeAtomicLeftoversBelow(dir.path().c_str());
  const std::set<std::string> opened = watch.opened();
  EXPECT_EQ(opened.count(pipe), 0u) << "the pipe was opened";
  EXPECT_EQ(opened.count(device), 0u) << "the device was opened";
  EXPECT_TRUE(fs::is_fifo(dir.file(pipe)));
  if (haveDevice) {
    EXPECT_TRUE(fs::is_character_file(dir.file(device)));
  }
}

// Runs `body` in a child process without the superuser's leave to pass over
// a file's mode (a mode-000 file is then as closed to it as to anyone): its
// exit code, or -1 where a mode-000 file stays open to it all the same.
int withoutModeOverride(const std::string& closedFile, void (*body)(const std::string&), const std::string& arg) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    if (::syscall(SYS_capget, &head, caps) == 0) {
      caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
      ::syscall(SYS_capset, &head, caps);
    }
    const int fd = ::open(closedFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::_exit(200);
    body(arg);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return 255;
  return WEXITSTATUS(status) == 200 ? -1 : WEXITSTATUS(status);
}

// A save killed after its temporary lost its owner's leave to read it (mode
// 000) left a temporary no writer holds: the next save's sweep removes it.
// A save in progress keeps its own (readable by its owner while held), and
// its file takes the old file's mode once in place.
TEST(Temporaries, ATemporaryOfModeNoneIsSweptAndASaveInProgressKeepsItsOwn) {
  sbtest::TempDir dir;
  const std::string target = dir.file("save.dat"), killed = dir.file("save.dat.tmpZx9Yw8");
  ASSERT_TRUE(sbtest::writeFile(target, "old"));
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  FILE* inProgress = fopenAtomic(target.c_str(), "w");
  ASSERT_NE(inProgress, nullptr);
  std::fputs("new", inProgress);
  ASSERT_TRUE(sbtest::writeFile(killed, "half"));
  ASSERT_EQ(::chmod(killed.c_str(), 0), 0);

  const int swept = withoutModeOverride(
      killed, [](const std::string& save) { removeAtomicLeftovers(save.c_str()); }, target);
  if (swept < 0) {
    EXPECT_EQ(fcloseAtomic(inProgress), 0);
    GTEST_SKIP() << "a mode-000 file cannot be closed to this test";
  }
  EXPECT_EQ(swept, 0);
  EXPECT_FALSE(fs::exists(killed)) << "the killed save's temporary is left";
  int temporaries = 0;
  for (const auto& e : fs::directory_iterator(dir.path()))
    temporaries += host::temporary::isNamed(e.path().filename().c_str(), "save.dat", ".tmp");
  EXPECT_EQ(temporaries, 1) << "the save in progress lost its temporary";
  EXPECT_EQ(fcloseAtomic(inProgress), 0);
  EXPECT_EQ(sbtest::readFile(target), "new");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Saves killed while writing (a log's cut, a player's save) left their
// temporaries: the next start's sweep removes every one and keeps the one of
// a save under way, with /proc as without it.
TEST(Temporaries, KilledSavesTemporariesAreSweptWithOrWithoutProc) {
  sbtest::TempDir dir;
  const std::string failed = sbtest::inEachWayOfOpening([&](const std::string&) -> std::string {
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    const std::string logs = dir.file("Player");
    fs::create_directories(logs);
    for (const std::string& target : {logs + "/CommonLog", logs + "/SoundLog", logs + "/Book.dat"}) {
      const pid_t child = ::fork();
      if (child < 0) return "no child";
      if (child == 0) {
        FILE* f = fopenAtomic(target.c_str(), "w");
        if (f) std::fputs("half of it", f), std::fflush(f);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
      }
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
    FILE* underWay = fopenAtomic((logs + "/profile.txt").c_str(), "w");
    if (!underWay) return "no save under way";
    auto temporaries = [&] {
      int n = 0;
      for (const auto& e : fs::directory_iterator(logs))
        n += host::temporary::isNamed(e.path().filename().c_str(), nullptr, ".tmp");
      return n;
    };
    const int left = temporaries();
    removeAtomicLeftoversBelow(dir.path().c_str());
    const int kept = temporaries();
    fcloseAtomic(underWay);
    if (left != 4) return "the killed saves left " + std::to_string(left - 1) + " temporaries, not 3";
    if (kept != 1) return std::to_string(kept) + " temporaries after the sweep, not the one under way";
    return "";
  });
  EXPECT_EQ(failed, "");
}

// An install killed before its end left its work folder (files, a folder, a
// link leading out): the sweep removes it whole, never following the link;
// an install under way keeps its own; what is no folder at an install's name
// is not one of ours and stays.
TEST(Temporaries, AKilledInstallsFolderIsSweptWholeAndOneUnderWayKept) {
  sbtest::TempDir programs, outside;
  const std::string base = ".KWIX-0x001E0003-000003", mark = ".install-";
  const std::string killed = programs.file(base + mark + "Ab12Cd");
  fs::create_directories(killed + "/res/ui");
  ASSERT_TRUE(sbtest::writeFile(killed + "/res/ui/widget.txt", "copied"));
  ASSERT_TRUE(sbtest::writeFile(outside.file("kept.txt"), "outside"));
  fs::create_symlink(outside.path(), killed + "/res/out");
  ASSERT_TRUE(sbtest::writeFile(programs.file(base + mark + "NotDir"), "a file"));
  fs::create_symlink(outside.path(), programs.file(base + mark + "Linked"));

  const int folder = ::open(programs.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::string name;
  const int work = host::temporary::make(host::door::Beneath(folder), base + mark, host::temporary::Kind::Folder, name);
  ASSERT_GE(work, 0);
  EXPECT_TRUE(host::temporary::isNamed(name.c_str(), base.c_str(), mark.c_str())) << name;
  ASSERT_TRUE(sbtest::writeFile(programs.file(name + "/copying"), "x"));

  host::temporary::sweep(host::door::Beneath(folder), base.c_str(), mark.c_str(), host::temporary::Kind::Folder);
  EXPECT_FALSE(fs::exists(fs::symlink_status(killed)));
  EXPECT_EQ(sbtest::readFile(outside.file("kept.txt")), "outside");
  EXPECT_EQ(sbtest::readFile(programs.file(name + "/copying")), "x");
  EXPECT_EQ(sbtest::readFile(programs.file(base + mark + "NotDir")), "a file");
  EXPECT_TRUE(fs::is_symlink(programs.file(base + mark + "Linked")));

  // Given up: removed with what it holds.
  EXPECT_TRUE(host::temporary::removeBeneath(host::door::Beneath(folder), name.c_str()));
  ::close(work);
  EXPECT_FALSE(fs::exists(programs.file(name)));
  ::close(folder);
}

}  // namespace
