#include "deviceplatform/Door.h"

#include "deviceplatform/AtomicFile.h"
#include "support/OpeningWays.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kByText = "it leads out of the title folder";
const std::string kByLink = "where it really leads (links followed) is not inside the title folder";

const std::string kAbsoluteUnplaced =
    "it is an absolute link, and where its folder lies is not known to judge where it leads";
const std::string kStepOutUnplaced =
    "it is a link stepping out of its folder, and where that folder lies is not known to judge where it leads";
const std::string kLoop = "its links loop, or lead through the kernel's own links";
const std::string kTooLong = "its name is too long";

// A title folder beside a folder outside it, with a file in each, and the
// kinds of names content could give: links inside and out, relative and
// absolute, chains and loops, a pipe, a folder, a device, a locked file.
struct Folders {
  sbtest::TempDir dir;
  std::string title = dir.file("title");
  std::string outside = dir.file("outside");
  int fd = -1;
  Folders() {
    fs::create_directories(title + "/Data/Sub");
    fs::create_directories(outside);
    fs::create_directories(dir.file("titleAside"));
    sbtest::writeFile(title + "/Data/a.txt", "inside");
    sbtest::writeFile(title + "/Data/locked.txt", "locked");
    ::chmod((title + "/Data/locked.txt").c_str(), 0);
    sbtest::writeFile(outside + "/secret.txt", "outside");
    sbtest::writeFile(dir.file("titleAside/a.txt"), "aside");
    fs::create_symlink("a.txt", title + "/Data/alias.txt");
    fs::create_symlink("alias.txt", title + "/Data/chain.txt");
    fs::create_symlink("../a.txt", title + "/Data/Sub/up.txt");
    fs::create_symlink("Sub", title + "/Data/SubLink");
    fs::create_symlink(title + "/Data/a.txt", title + "/Data/absolute.txt");
    fs::create_symlink(title, title + "/Data/TitleAbsolute");
    fs::create_symlink("../../../title/Data/a.txt", title + "/Data/Sub/outAndIn.txt");
    fs::create_symlink("../../titleAside/a.txt", title + "/Data/aside.txt");
    fs::create_symlink("../../outside/secret.txt", title + "/Data/out.txt");
    fs::create_symlink("out.txt", title + "/Data/chainOut.txt");
    fs::create_symlink(outside + "/secret.txt", title + "/Data/outAbsolute.txt");
    fs::create_symlink(outside, title + "/Data/OutFolder");
    fs::create_symlink("/dev/zero", title + "/Data/zero.txt");
    fs::create_symlink(outside + "/missing.txt", title + "/Data/dangling.txt");
    fs::create_symlink("loop.txt", title + "/Data/loop.txt");
    ::mkfifo((title + "/Data/pipe.txt").c_str(), 0600);
    fd = ::open(title.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~Folders() {
    if (fd >= 0) ::close(fd);
    host::door::holdTitleFolder(nullptr);
  }
};

struct Case {
  std::string name;
  const char* opened;  // the bytes read, or null when refused
  std::string why;     // the reason when refused
};

// The two ways the door judges: the kernel's rule, and the walk a kernel
// without it gets.
class DoorTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    host::door::useKernelRule(GetParam());
    if (GetParam() && !host::door::kernelRule()) GTEST_SKIP() << "this kernel has no openat2";
  }
  void TearDown() override { host::door::useKernelRule(true); }
  bool kernel() const { return GetParam(); }
};

std::string read(const host::door::Beneath& folder, const char* name, std::string& why) {
  std::vector<unsigned char> bytes;
  host::door::Why reason;
  why.clear();
  if (!host::door::readBeneath(folder, name, bytes, 1 << 20, &reason)) {
    why = reason ? reason.words() : "(no reason)";
    return "(refused)";
  }
  return std::string(bytes.begin(), bytes.end());
}

// Each name read beneath `folder` both ways, the kernel's rule (where the
// kernel has it) and the walk: each answers as the case says.
void expectBothWays(const host::door::Beneath& folder, const std::vector<Case>& cases) {
  for (const bool kernel : {true, false}) {
    host::door::useKernelRule(kernel);
    if (kernel && !host::door::kernelRule()) continue;
    const char* way = kernel ? "kernel's rule" : "walk";
    for (const Case& c : cases) {
      std::string why;
      EXPECT_EQ(read(folder, c.name.c_str(), why), c.opened ? c.opened : "(refused)") << c.name << " (" << way << ")";
      EXPECT_EQ(why, c.why) << c.name << " (" << way << ")";
      // Asked without opening, the answer agrees where the name leads out
      // or is found inside.
      const int look = host::door::lookBeneath(folder, c.name.c_str());
      if (c.opened) {
        EXPECT_EQ(look, 1) << c.name << " (" << way << ")";
      } else if (c.why == kByLink || c.why == kByText) {
        EXPECT_EQ(look, 0) << c.name << " (" << way << ")";
      }
    }
  }
  host::door::useKernelRule(true);
}

TEST(Door, BothWaysOfJudgingAgreeOverATableOfNames) {
  Folders f;
  ASSERT_TRUE(host::door::holdTitleFolder(f.title.c_str()));
  const bool root = ::geteuid() == 0;  // a locked file is no lock to the superuser
  const std::vector<Case> cases = {
      {"Data/a.txt", "inside", ""},
      {"Data/./Sub/../a.txt", "inside", ""},
      {"Data/alias.txt", "inside", ""},
      {"Data/chain.txt", "inside", ""},
      {"Data/Sub/up.txt", "inside", ""},
      {"Data/SubLink/../a.txt", "inside", ""},
      // Links back inside by a way that passes out: followed beneath the
      // held folder, whose place is known.
      {"Data/absolute.txt", "inside", ""},
      {"Data/TitleAbsolute/Data/a.txt", "inside", ""},
      {"Data/Sub/outAndIn.txt", "inside", ""},
      {"Data/missing.txt", nullptr, "no such file"},
      {"Data/a.txt/more", nullptr, "no such file (a step of its path is not a folder)"},
      {"Data/pipe.txt", nullptr, "it is a pipe, not a regular file"},
      {"Data/Sub", nullptr, "it is a folder, not a regular file"},
      {"Data/Sub/", nullptr, "it is a folder, not a regular file"},
      {"Data/locked.txt", root ? "locked" : nullptr, root ? "" : "it may not be opened (permissions)"},
      {"../outside/secret.txt", nullptr, kByText},
      {"Data/../../outside/secret.txt", nullptr, kByText},
      {"Data/../../title/Data/a.txt", nullptr, kByText},
      {"/etc/hostname", nullptr, kByText},
      {"Data/out.txt", nullptr, kByLink},
      {"Data/chainOut.txt", nullptr, kByLink},
      {"Data/aside.txt", nullptr, kByLink},
      {"Data/outAbsolute.txt", nullptr, kByLink},
      {"Data/OutFolder/secret.txt", nullptr, kByLink},
      {"Data/zero.txt", nullptr, kByLink},
      {"Data/loop.txt", nullptr, kLoop},
      {"Data/" + std::string(300, 'n'), nullptr, kTooLong},
      {"Data/" + [] { std::string deep; for (int i = 0; i < 2100; ++i) deep += "d/"; return deep; }() + "a.txt", nullptr,
       kTooLong},
      {"", nullptr, "no such file"},
  };
  expectBothWays(host::door::titleFolder(), cases);
  // A folder whose place is not known (not the held one): an absolute link,
  // or one stepping out on its way, cannot be judged and is refused saying so.
  expectBothWays(host::door::Beneath(f.fd), {{"Data/absolute.txt", nullptr, kAbsoluteUnplaced},
                        {"Data/Sub/outAndIn.txt", nullptr, kStepOutUnplaced},
                        {"Data/alias.txt", "inside", ""}});
}

TEST_P(DoorTest, AFileLargerThanItsReaderTakesIsRefused) {
  Folders f;
  std::vector<unsigned char> bytes{1, 2, 3};
  host::door::Why why;
  EXPECT_FALSE(host::door::readBeneath(host::door::Beneath(f.fd), "Data/a.txt", bytes, 5, &why));
  EXPECT_TRUE(bytes.empty());
  EXPECT_STREQ(why.words(), "it is larger than its reader takes");
  EXPECT_TRUE(host::door::readBeneath(host::door::Beneath(f.fd), "Data/a.txt", bytes, 6, &why));
}

TEST_P(DoorTest, AFileIsMadeInsideOnlyAndNeverThroughALinkLeadingOut) {
  Folders f;
  host::door::Why why;
  int fd = host::door::createBeneath(host::door::Beneath(f.fd), "Data/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0600, &why);
  ASSERT_GE(fd, 0) << why.words();
  ASSERT_EQ(::write(fd, "made", 4), 4);
  ::close(fd);
  EXPECT_EQ(sbtest::readFile(f.title + "/Data/new.txt"), "made");
  // Beneath a folder whose place is known (the held title folder) and one
  // whose place is not: refused either way, with the true reason.
  ASSERT_TRUE(host::door::holdTitleFolder(f.title.c_str()));
  for (const char* name : {"Data/dangling.txt", "Data/OutFolder/made.txt", "../outside/made.txt"}) {
    why = {};
    EXPECT_LT(host::door::createBeneath(host::door::titleFolder(), name, O_WRONLY | O_CREAT, 0600, &why), 0) << name;
    EXPECT_TRUE(why.words() == kByText || why.words() == kByLink) << name << ": " << why.words();
    why = {};
    EXPECT_LT(host::door::createBeneath(host::door::Beneath(f.fd), name, O_WRONLY | O_CREAT, 0600, &why), 0) << name;
    EXPECT_TRUE(why.words() == kByText || why.words() == kAbsoluteUnplaced) << name << ": " << why.words();
  }
  EXPECT_FALSE(fs::exists(f.outside + "/missing.txt"));
  EXPECT_FALSE(fs::exists(f.outside + "/made.txt"));
  EXPECT_FALSE(fs::exists(f.dir.file("made.txt")));
  // A link inside is followed to make its file, both ways; a file there
  // already is not made again where O_EXCL asks for a new one.
  fs::create_symlink("made.txt", f.title + "/Data/toMake.txt");
  why = {};
  fd = host::door::createBeneath(host::door::Beneath(f.fd), "Data/toMake.txt", O_WRONLY | O_CREAT, 0600, &why);
  ASSERT_GE(fd, 0) << why.words();
  ::close(fd);
  EXPECT_TRUE(fs::is_regular_file(f.title + "/Data/made.txt"));
  EXPECT_LT(host::door::createBeneath(host::door::Beneath(f.fd), "Data/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0600, &why), 0);
  EXPECT_STREQ(why.words(), "it is there already");
  // A pipe under a file's name is not written to, nor waited on.
  why = {};
  EXPECT_LT(host::door::createBeneath(host::door::Beneath(f.fd), "Data/pipe.txt", O_WRONLY | O_CREAT, 0600, &why), 0);
  EXPECT_TRUE(why);
}

TEST_P(DoorTest, ContentPathsAreOpenedBeneathTheHeldTitleFolderWhateverTheWorkingFolder) {
  Folders f;
  ASSERT_TRUE(host::door::holdTitleFolder(f.title.c_str()));
  std::vector<unsigned char> bytes;
  host::door::Why why;
  // The working folder is elsewhere: the held folder still answers.
  EXPECT_TRUE(host::door::readContent("Data/a.txt", bytes, 100, &why)) << why.words();
  EXPECT_TRUE(host::door::readContent((f.title + "/Data/a.txt").c_str(), bytes, 100, &why));
  EXPECT_FALSE(host::door::readContent((f.title + "/Data/out.txt").c_str(), bytes, 100, &why));
  EXPECT_STREQ(why.words(), kByLink.c_str());
  EXPECT_TRUE(host::door::readInFolder(f.title, "Data/alias.txt", bytes, 100, &why));
  EXPECT_TRUE(host::door::readContent("Data/absolute.txt", bytes, 100, &why)) << why.words();
  EXPECT_TRUE(host::door::readInFolder(f.title, "Data/Sub/outAndIn.txt", bytes, 100, &why)) << why.words();
  EXPECT_FALSE(host::door::readInFolder(f.title, "Data/OutFolder/secret.txt", bytes, 100, &why));
  host::door::holdTitleFolder(nullptr);
  EXPECT_EQ(host::door::titleFolder().fd(), AT_FDCWD);
  // A folder not held: a file's own name may not lead out of it.
  EXPECT_TRUE(host::door::readContent((f.title + "/Data/a.txt").c_str(), bytes, 100, &why));
  // Its folder was opened by its path: an absolute link back into it is
  // judged by that path.
  EXPECT_TRUE(host::door::readContent((f.title + "/Data/absolute.txt").c_str(), bytes, 100, &why));
  EXPECT_FALSE(host::door::readContent((f.title + "/Data/outAbsolute.txt").c_str(), bytes, 100, &why));
  EXPECT_STREQ(why.words(), kByLink.c_str());
  std::string name;
  const host::door::Folder folder = host::door::openFolderOf((f.title + "/Data/OutFolder/x.txt").c_str(), name, &why);
  EXPECT_TRUE(folder.opened());  // an absolute path's folder is the engine's own, taken as it stands
  EXPECT_EQ(name, "x.txt");
}

// Runs `body` in a child process once `prepare` has made it ready: its exit
// code, or -1 where `prepare` could not (the system does not let a test).
int inChild(const std::function<bool()>& prepare, const std::function<int()>& body) {
  constexpr int kNotHere = 200;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) ::_exit(prepare() ? body() : kNotHere);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return 255;
  return WEXITSTATUS(status) == kNotHere ? -1 : WEXITSTATUS(status);
}

// Runs `body` in a child process whose /proc is hidden (a tmpfs over it, in
// a mount namespace of its own): its exit code, or -1 where this system does
// not let a test hide /proc.
int withoutProc(const std::function<int()>& body) { return inChild(sbtest::hideProc, body); }

// Without the kernel's rule and without /proc, the walk still opens what is
// inside, follows links that stay inside, and refuses the rest by its reason.
TEST(Door, TheWalkNeedsNoProc) {
  Folders f;
  const std::vector<Case> cases = {
      {"Data/a.txt", "inside", ""},
      {"Data/chain.txt", "inside", ""},
      {"Data/Sub/up.txt", "inside", ""},
      {"Data/absolute.txt", "inside", ""},
      {"Data/Sub/outAndIn.txt", "inside", ""},
      {"Data/pipe.txt", nullptr, "it is a pipe, not a regular file"},
      {"Data/out.txt", nullptr, kByLink},
      {"Data/outAbsolute.txt", nullptr, kByLink},
      {"../outside/secret.txt", nullptr, kByText},
  };
  const int failed = withoutProc([&] {
    host::door::useKernelRule(false);
    if (!host::door::holdTitleFolder(f.title.c_str())) return 100;
    int wrong = 0;
    for (const Case& c : cases) {
      std::string why;
      const std::string got = read(host::door::titleFolder(), c.name.c_str(), why);
      if (got != (c.opened ? c.opened : "(refused)") || why != c.why) {
        std::fprintf(stderr, "%s: %s (%s)\n", c.name.c_str(), got.c_str(), why.c_str());
        ++wrong;
      }
    }
    // A file made where a link inside leads.
    const int fd = host::door::createBeneath(host::door::titleFolder(), "Data/madeHere.txt",
                                             O_WRONLY | O_CREAT | O_EXCL, 0600, nullptr);
    if (fd < 0) ++wrong;
    else ::close(fd);
    return wrong;
  });
  if (failed < 0) GTEST_SKIP() << "this system does not let a test hide /proc";
  EXPECT_EQ(failed, 0) << "names answered wrongly without /proc (each said above)";
  EXPECT_TRUE(fs::exists(f.title + "/Data/madeHere.txt"));
}

// A reader's hold on the title folder keeps the folder it took, however
// often the title folder is switched and whatever is opened meanwhile: its
// number is never closed under it and given to another file.
TEST_P(DoorTest, AHeldFolderStaysTheFolderItWasThroughManySwitches) {
  Folders f;
  sbtest::TempDir other;
  sbtest::writeFile(other.file("Data/a.txt"), "other");
  ASSERT_TRUE(host::door::holdTitleFolder(f.title.c_str()));
  const host::door::HeldFolder hold = host::door::titleFolder();
  struct stat was;
  ASSERT_EQ(::fstat(hold.fd(), &was), 0);
  std::vector<int> opened;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(host::door::holdTitleFolder((i % 2 ? f.title : other.path()).c_str()));
    // Numbers a let-go folder would free are taken by other files at once.
    opened.push_back(::open(other.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  host::door::holdTitleFolder(nullptr);
  struct stat now;
  ASSERT_EQ(::fstat(hold.fd(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino);
  EXPECT_EQ(now.st_dev, was.st_dev);
  std::string why;
  EXPECT_EQ(read(hold, "Data/a.txt", why), "inside") << why;
  EXPECT_EQ(hold.path() + "/", f.title + "/");
  for (int fd : opened) ::close(fd);
}

// A device's own file (its firmware's information, its sounds) is not the
// title's: a link there is followed wherever it leads, still never a pipe.
TEST_P(DoorTest, ADevicesOwnFileFollowsItsLinksAndIsStillARegularFileOnly) {
  Folders f;
  const std::string lib = f.dir.file("device/lib/");
  fs::create_directories(lib);
  fs::create_symlink(f.outside + "/secret.txt", lib + "MetaInfo.txt");
  std::vector<unsigned char> bytes;
  host::door::Why why;
  EXPECT_TRUE(host::door::readDevice((lib + "MetaInfo.txt").c_str(), bytes, 100, &why)) << why.words();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "outside");
  ::mkfifo((lib + "pipe.txt").c_str(), 0600);
  fs::create_symlink(lib + "pipe.txt", lib + "toPipe.txt");
  for (const char* name : {"pipe.txt", "toPipe.txt"}) {
    why = {};
    EXPECT_FALSE(host::door::readDevice((lib + name).c_str(), bytes, 100, &why)) << name;
    EXPECT_STREQ(why.words(), "it is a pipe, not a regular file") << name;
  }
  EXPECT_FALSE(host::door::readDevice((lib + "none.txt").c_str(), bytes, 100, &why));
  EXPECT_STREQ(why.words(), "no such file");
}

// A data folder held as the runner holds it, beside a folder outside it.
struct DataFolders {
  sbtest::TempDir dir;
  std::string data = dir.file("data");
  std::string outside = dir.file("outside");
  std::string before = host::door::heldDataFolder();
  DataFolders() {
    fs::create_directories(data);
    fs::create_directories(outside);
    EXPECT_TRUE(host::door::holdDataFolder(data.c_str()));
  }
  ~DataFolders() { host::door::holdDataFolder(before.c_str()); }
  bool outsideEmpty() const { return fs::is_empty(outside); }
};

// Writes `text` to the player's file at `path` as the engine's writers do:
// its folder through the door, the file made beneath it. The refusal, or "".
std::string writePlayers(const std::string& path, const char* text) {
  std::string name;
  host::door::Why why;
  const host::door::Folder folder = host::door::openFolderOf(path.c_str(), name, &why);
  const int fd = folder.opened() ? host::door::createBeneath(folder, name.c_str(), O_WRONLY | O_CREAT, 0600, &why) : -1;
  if (fd < 0) return why ? why.words() : "(no reason)";
  const bool ok = ::write(fd, text, std::strlen(text)) == (ssize_t)std::strlen(text);
  ::close(fd);
  return ok ? "" : "(not written)";
}

// The player's folders are made and written beneath the held data folder:
// one that is a link leading out (the player's own folder, the package's,
// its photos), or a file there that is one, is refused with the player's
// folder named, and nothing is made or written outside.
TEST_P(DoorTest, APlayersFolderOrFileLeadingOutIsRefusedNamingThePlayersFolder) {
  DataFolders d;
  const std::string byText = "it leads out of the player's folder";
  const std::string byLink = "where it really leads (links followed) is not inside the player's folder";
  host::door::Why why;
  ASSERT_TRUE(host::door::makePlayerFolder((d.data + "/1/StoryBook/Photos/").c_str(), &why)) << why.words();
  EXPECT_EQ(writePlayers(d.data + "/1/StoryBook/Book.dat", "saved"), "");
  EXPECT_EQ(sbtest::readFile(d.data + "/1/StoryBook/Book.dat"), "saved");
  // A link that stays inside is followed.
  fs::create_symlink("1", d.data + "/5");
  EXPECT_TRUE(host::door::makePlayerFolder((d.data + "/5/StoryBook/").c_str(), &why)) << why.words();
  EXPECT_EQ(writePlayers(d.data + "/5/StoryBook/Other.dat", "kept"), "");
  EXPECT_EQ(sbtest::readFile(d.data + "/1/StoryBook/Other.dat"), "kept");

  const struct {
    const char* link;    // made a link leading out
    const char* target;  // where it leads: absolute (outside) or by its text
    const char* folder;  // the player's folder asked for
  } cases[] = {
      {"2", nullptr, "2/StoryBook/"},
      {"3/StoryBook", nullptr, "3/StoryBook/"},
      {"4/StoryBook/Photos", nullptr, "4/StoryBook/Photos/"},
      {"6/StoryBook", "../../outside", "6/StoryBook/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string link = d.data + "/" + c.link;
    fs::create_directories(fs::path(link).parent_path());
    fs::create_symlink(c.target ? c.target : d.outside.c_str(), link);
    why = {};
    EXPECT_FALSE(host::door::makePlayerFolder((d.data + "/" + c.folder + "Photos/").c_str(), &why));
    EXPECT_EQ(why.kind(), host::door::Refusal::LeadsOut) << why.words();
    EXPECT_EQ(why.words(), byLink);
    for (const char* file : {"Book.dat", "CommonLog", "UsageLog.txt"})
      EXPECT_EQ(writePlayers(d.data + "/" + c.folder + file, "lost"), byLink) << file;
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(host::door::readContent((d.data + "/" + c.folder + "Book.dat").c_str(), bytes, 100, &why));
    EXPECT_EQ(why.words(), byLink);
    fs::remove(link);
  }
  EXPECT_FALSE(host::door::makePlayerFolder((d.data + "/../outside/1/").c_str(), &why));
  EXPECT_EQ(why.words(), byText);
  EXPECT_TRUE(d.outsideEmpty());

  // A file of the player's that is itself a link leading out: refused, the
  // player's folder named, both when written and when read.
  sbtest::writeFile(d.outside + "/Book.dat", "outside");
  for (const char* target : {"absolute", "../../../outside/Book.dat"}) {
    SCOPED_TRACE(target);
    const std::string book = d.data + "/1/StoryBook/Book.dat";
    fs::remove(book);
    fs::create_symlink(std::string(target) == "absolute" ? d.outside + "/Book.dat" : target, book);
    EXPECT_EQ(writePlayers(book, "lost"), byLink);
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(host::door::readContent(book.c_str(), bytes, 100, &why));
    EXPECT_EQ(why.words(), byLink);
  }
  EXPECT_EQ(sbtest::readFile(d.outside + "/Book.dat"), "outside");
}

// A player's folder the door opened carries where it lies with its
// descriptor: a link in it leading back inside by an absolute way is
// followed to make the file, both ways; its bare number carries nothing, so
// there the link is refused, saying why.
TEST_P(DoorTest, APlayersFolderCarriesItsPlaceWithIt) {
  DataFolders d;
  const std::string folder = d.data + "/1/StoryBook";
  host::door::Why why;
  ASSERT_TRUE(host::door::makePlayerFolder((folder + "/").c_str(), &why)) << why.words();
  fs::create_symlink(folder + "/Book.dat", folder + "/Alias.dat");
  std::string name;
  const host::door::Folder opened = host::door::openFolderOf((folder + "/Alias.dat").c_str(), name, &why);
  ASSERT_TRUE(opened.opened()) << why.words();
  const int fd = host::door::createBeneath(opened, name.c_str(), O_WRONLY | O_CREAT, 0600, &why);
  EXPECT_GE(fd, 0) << why.words();
  if (fd >= 0) ::close(fd);
  EXPECT_TRUE(fs::is_regular_file(folder + "/Book.dat"));
  EXPECT_LT(host::door::createBeneath(host::door::Beneath(opened.fd()), name.c_str(), O_WRONLY | O_CREAT, 0600, &why), 0);
  EXPECT_STREQ(why.words(), kAbsoluteUnplaced.c_str());
}

// A player's folder swapped for a link leading out while its files are
// written: every write lands inside (in the folder, or is refused), none
// outside, whichever the swap is at.
TEST_P(DoorTest, APlayersFolderSwappedForALinkMeanwhileIsNeverWrittenThrough) {
  DataFolders d;
  const std::string folder = d.data + "/1/StoryBook";
  host::door::Why why;
  ASSERT_TRUE(host::door::makePlayerFolder((folder + "/").c_str(), &why)) << why.words();
  const std::string aside = d.data + "/1/aside", link = d.data + "/1/link";
  fs::create_directories(aside);
  fs::create_symlink(d.outside, link);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // Exchanged in one step each time: the folder's name is a folder or a
    // link leading out, never missing.
    while (!stop.load()) ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
  });
  int written = 0;
  for (int i = 0; i < 400; ++i) written += writePlayers(folder + "/Book.dat", "saved").empty();
  stop = true;
  swapper.join();
  EXPECT_TRUE(d.outsideEmpty());
  EXPECT_GT(written, 0);
}

// A refusal's kind comes with the door's answer, and its words with it.
TEST(Door, ARefusalCarriesItsKindBesideItsWords) {
  Folders f;
  using host::door::Refusal;
  const struct {
    const char* name;
    Refusal kind;
  } cases[] = {
      {"Data/missing.txt", Refusal::Missing},   {"Data/a.txt/x", Refusal::MissingStep},
      {"Data/pipe.txt", Refusal::NotRegular},   {"Data/Sub", Refusal::Folder},
      {"Data/out.txt", Refusal::LeadsOut},      {"../outside/secret.txt", Refusal::LeadsOut},
      {"Data/loop.txt", Refusal::Loop},         {"Data/a.txt", Refusal::TooLarge},
  };
  for (const bool kernel : {true, false}) {
    host::door::useKernelRule(kernel);
    if (kernel && !host::door::kernelRule()) continue;
    for (const auto& c : cases) {
      std::vector<unsigned char> bytes;
      host::door::Why why;
      EXPECT_FALSE(host::door::readBeneath(host::door::Beneath(f.fd), c.name, bytes, 3, &why)) << c.name;
      EXPECT_EQ(why.kind(), c.kind) << c.name << ": " << why.words();
      // The kind travels with the refusal: a copy is the same refusal, its
      // words with it.
      const host::door::Why copy = why;
      EXPECT_EQ(copy.kind(), c.kind) << c.name;
      EXPECT_STREQ(copy.words(), why.words()) << c.name;
    }
  }
  host::door::useKernelRule(true);
  EXPECT_EQ(host::door::Why().kind(), Refusal::None);
  EXPECT_FALSE(host::door::Why());
  EXPECT_STREQ(host::door::Why(host::door::Reason::Missing).words(), "no such file");
}

// A folder named by its path that is not there gives one kind whichever
// call names it: no such file (its folder, not held, is opened for the call).
TEST(Door, AMissingFolderByItsPathIsMissingToEachCall) {
  Folders f;
  const std::string folder = f.dir.file("missing");
  std::vector<unsigned char> bytes;
  host::door::Why read, opened, content;
  EXPECT_FALSE(host::door::readInFolder(folder, "x.txt", bytes, 100, &read));
  EXPECT_LT(host::door::openInFolder(folder, "x.txt", &opened), 0);
  EXPECT_FALSE(host::door::readContent((folder + "/x.txt").c_str(), bytes, 100, &content));
  for (const host::door::Why* why : {&read, &opened, &content})
    EXPECT_EQ(why->kind(), host::door::Refusal::Missing) << why->words();
  // One that is a file cannot be opened as a folder, to both calls alike.
  read = opened = {};
  EXPECT_FALSE(host::door::readInFolder(f.title + "/Data/a.txt", "x.txt", bytes, 100, &read));
  EXPECT_LT(host::door::openInFolder(f.title + "/Data/a.txt", "x.txt", &opened), 0);
  EXPECT_EQ(read.kind(), host::door::Refusal::FolderUnopened) << read.words();
  EXPECT_EQ(opened.kind(), host::door::Refusal::FolderUnopened) << opened.words();
}

// A title folder that cannot be held leaves the hold in place: the caller
// stops, and nothing is opened beneath another folder meanwhile.
TEST(Door, AFolderThatCannotBeHeldKeepsTheHoldInPlace) {
  Folders f;
  ASSERT_TRUE(host::door::holdTitleFolder(f.title.c_str()));
  EXPECT_FALSE(host::door::holdTitleFolder(f.dir.file("missing").c_str()));
  EXPECT_FALSE(host::door::holdTitleFolder((f.title + "/Data/a.txt").c_str()));
  EXPECT_EQ(host::door::heldTitleFolder(), f.title);
  std::string why;
  EXPECT_EQ(read(host::door::titleFolder(), "Data/a.txt", why), "inside") << why;
}

// A player's file is renamed only within the player's folders: neither out
// of them nor into them from elsewhere; within them it is renamed.
TEST_P(DoorTest, ARenameKeepsAPlayersFileWithinThePlayersFolders) {
  DataFolders d;
  const std::string folder = d.data + "/7/StoryBook";
  host::door::Why why;
  ASSERT_TRUE(host::door::makePlayerFolder((folder + "/Gallery/").c_str(), &why)) << why.words();
  sbtest::writeFile(folder + "/record.wav", "voice");
  sbtest::writeFile(d.outside + "/brought.wav", "outside");
  EXPECT_FALSE(host::door::renameFile((folder + "/record.wav").c_str(), (d.outside + "/record.wav").c_str(), &why));
  EXPECT_EQ(why.kind(), host::door::Refusal::LeadsOut) << why.words();
  EXPECT_FALSE(host::door::renameFile((d.outside + "/brought.wav").c_str(), (folder + "/brought.wav").c_str(), &why));
  EXPECT_EQ(why.kind(), host::door::Refusal::LeadsOut) << why.words();
  EXPECT_EQ(sbtest::readFile(folder + "/record.wav"), "voice");
  EXPECT_EQ(sbtest::readFile(d.outside + "/brought.wav"), "outside");
  EXPECT_FALSE(fs::exists(folder + "/brought.wav"));
  EXPECT_TRUE(host::door::renameFile((folder + "/record.wav").c_str(), (folder + "/Gallery/1.png.wav").c_str(), &why))
      << why.words();
  EXPECT_EQ(sbtest::readFile(folder + "/Gallery/1.png.wav"), "voice");
}

// Every folder the door opens knows where it lies: a title file reached by
// an absolute link leading back inside opens through the Folder its path's
// folder is, named relatively or absolutely, and can be saved over whole;
// the Folder's bare number still carries nothing.
TEST_P(DoorTest, AFolderOfTheTitleKnowsWhereItLies) {
  Folders f;
  ASSERT_TRUE(host::door::holdTitleFolder(f.title.c_str()));
  for (const std::string& path : {std::string("Data/absolute.txt"), f.title + "/Data/absolute.txt"}) {
    SCOPED_TRACE(path);
    std::string name;
    host::door::Why why;
    const host::door::Folder folder = host::door::openFolderOf(path.c_str(), name, &why);
    ASSERT_TRUE(folder.opened()) << why.words();
    const int fd = host::door::openBeneath(folder, name.c_str(), &why);
    EXPECT_GE(fd, 0) << why.words();
    if (fd >= 0) ::close(fd);
    EXPECT_LT(host::door::openBeneath(host::door::Beneath(folder.fd()), name.c_str(), &why), 0);
    EXPECT_STREQ(why.words(), kAbsoluteUnplaced.c_str());
  }
  // A link leading out is still refused through such a Folder.
  std::string name;
  const host::door::Folder folder = host::door::openFolderOf("Data/outAbsolute.txt", name, nullptr);
  host::door::Why why;
  EXPECT_LT(host::door::openBeneath(folder, name.c_str(), &why), 0);
  EXPECT_STREQ(why.words(), kByLink.c_str());
  // Appended to as a save is: the old bytes read through the Folder, the
  // whole put in place at its own name (the link gives way to the file).
  FILE* saved = fopenAtomic("Data/absolute.txt", "ab");
  ASSERT_NE(saved, nullptr);
  std::fputs(" saved", saved);
  EXPECT_EQ(fcloseAtomic(saved), 0);
  EXPECT_EQ(sbtest::readFile(f.title + "/Data/absolute.txt"), "inside saved");
  EXPECT_FALSE(fs::is_symlink(f.title + "/Data/absolute.txt"));
}

// A descriptor is a placeless folder only when said so: neither a number
// nor a Folder's or hold's fd() turns into one by itself.
static_assert(!std::is_convertible<int, host::door::Beneath>::value, "a bare descriptor is named as one");

// Runs `body` in a child process with a mount namespace of its own: its exit
// code, or -1 where this system does not let a test have one.
int inOwnMounts(const std::function<int()>& body) {
  return inChild(
      [] {
        return (::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
      },
      body);
}

// The system's own reason travels with a refusal: a full disk, a read-only
// disk and too many open files each say so, not only "it cannot be opened".
TEST(Door, TheSystemsReasonIsSaid) {
  sbtest::TempDir dir;
  const std::string full = dir.file("full"), readOnly = dir.file("readOnly");
  fs::create_directories(full);
  fs::create_directories(readOnly);
  const int wrong = inOwnMounts([&] {
    // A disk with room for two names: the third cannot be made.
    if (::mount("none", full.c_str(), "tmpfs", 0, "nr_inodes=3") != 0) return 200;
    if (::mount("none", readOnly.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) return 200;
    int bad = 0;
    const auto expect = [&bad](const std::string& folderPath, const char* name, const char* words) {
      std::string file;
      host::door::Why why;
      const host::door::Folder folder = host::door::openFolderOf((folderPath + "/" + name).c_str(), file, &why);
      const int fd = folder.opened() ? host::door::createBeneath(folder, file.c_str(), O_WRONLY | O_CREAT, 0600, &why) : -1;
      if (fd >= 0) ::close(fd);
      if (fd >= 0 || std::strcmp(why.words(), words) != 0) {
        std::fprintf(stderr, "%s/%s: \"%s\"\n", folderPath.c_str(), name, why.words());
        ++bad;
      }
    };
    for (const char* name : {"a", "b", "c", "d"}) {
      std::string file;
      const host::door::Folder folder = host::door::openFolderOf((full + "/" + name).c_str(), file, nullptr);
      const int fd = host::door::createBeneath(folder, file.c_str(), O_WRONLY | O_CREAT, 0600, nullptr);
      if (fd >= 0) ::close(fd);
    }
    expect(full, "e", "the disk is full");
    expect(readOnly, "a", "the disk is read-only");
    // No descriptor left to open with: the limit at the lowest free number.
    const int folder = ::open(full.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int lowest = ::dup(0);
    ::close(lowest);
    const rlimit none{(rlim_t)lowest, (rlim_t)lowest};
    if (folder < 0 || lowest < 0 || ::setrlimit(RLIMIT_NOFILE, &none) != 0) return 200;
    host::door::Why why;
    if (host::door::openBeneath(host::door::Beneath(folder), "a", &why) >= 0 ||
        std::strcmp(why.words(), "too many files are open") != 0) {
      std::fprintf(stderr, "too many open: \"%s\"\n", why.words());
      ++bad;
    }
    return bad;
  });
  if (wrong < 0) GTEST_SKIP() << "this system does not let a test mount a disk of its own";
  EXPECT_EQ(wrong, 0) << "reasons said wrongly (each said above)";
}

INSTANTIATE_TEST_SUITE_P(KernelRuleAndWalk, DoorTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("KernelRule") : std::string("Walk");
                         });

}  // namespace
