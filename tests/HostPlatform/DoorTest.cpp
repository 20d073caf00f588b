#include "deviceplatform/Door.h"

#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kByText = "it leads out of the title folder";
const std::string kByLink = "where it really leads (links followed) is not inside the title folder";

// A title folder beside a folder outside it, with a file in each, and the
// kinds of names content could give: links inside and out, relative and
// absolute, a pipe, a folder, a device.
struct Folders {
  sbtest::TempDir dir;
  std::string title = dir.file("title");
  std::string outside = dir.file("outside");
  int fd = -1;
  Folders() {
    fs::create_directories(title + "/Data/Sub");
    fs::create_directories(outside);
    sbtest::writeFile(title + "/Data/a.txt", "inside");
    sbtest::writeFile(outside + "/secret.txt", "outside");
    fs::create_symlink("a.txt", title + "/Data/alias.txt");
    fs::create_symlink("../a.txt", title + "/Data/Sub/up.txt");
    fs::create_symlink(title + "/Data/a.txt", title + "/Data/absolute.txt");
    fs::create_symlink("../../outside/secret.txt", title + "/Data/out.txt");
    fs::create_symlink(outside + "/secret.txt", title + "/Data/outAbsolute.txt");
    fs::create_symlink(outside, title + "/Data/OutFolder");
    fs::create_symlink("/dev/zero", title + "/Data/zero.txt");
    fs::create_symlink(outside + "/missing.txt", title + "/Data/dangling.txt");
    ::mkfifo((title + "/Data/pipe.txt").c_str(), 0600);
    fd = ::open(title.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~Folders() {
    if (fd >= 0) ::close(fd);
  }
};

struct Case {
  const char* name;
  const char* opened;  // the bytes read, or null when refused
  std::string why;     // the reason when refused
};

// The two ways the door judges: the kernel's rule, and the check a kernel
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

std::string read(int folder, const char* name, std::string& why) {
  std::vector<unsigned char> bytes;
  const char* reason = nullptr;
  why.clear();
  if (!host::door::readBeneath(folder, name, bytes, 1 << 20, &reason)) {
    why = reason ? reason : "(no reason)";
    return "(refused)";
  }
  return std::string(bytes.begin(), bytes.end());
}

TEST_P(DoorTest, OpensRegularFilesInsideAndRefusesTheRestNamingWhy) {
  Folders f;
  ASSERT_GE(f.fd, 0);
  const std::vector<Case> cases = {
      {"Data/a.txt", "inside", ""},
      {"Data/./Sub/../a.txt", "inside", ""},
      {"Data/alias.txt", "inside", ""},
      {"Data/Sub/up.txt", "inside", ""},
      {"Data/missing.txt", nullptr, "no such file"},
      {"Data/a.txt/more", nullptr, "no such file (a step of its path is not a folder)"},
      {"Data/pipe.txt", nullptr, "it is a pipe, not a regular file"},
      {"Data/Sub", nullptr, "it is a folder, not a regular file"},
      {"../outside/secret.txt", nullptr, kByText},
      {"Data/../../outside/secret.txt", nullptr, kByText},
      {"/etc/hostname", nullptr, kByText},
      {"Data/out.txt", nullptr, kByLink},
      {"Data/outAbsolute.txt", nullptr, kByLink},
      {"Data/OutFolder/secret.txt", nullptr, kByLink},
      {"", nullptr, "no such file"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(read(f.fd, c.name, why), c.opened ? c.opened : "(refused)") << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  // An absolute link is refused by the kernel's rule even where it leads
  // back inside; the check follows it and finds it inside. A link to a
  // device is refused by both: the kernel's rule before the device is
  // reached, the check once it sees what it opened.
  std::string why;
  EXPECT_EQ(read(f.fd, "Data/absolute.txt", why), kernel() ? "(refused)" : "inside");
  EXPECT_EQ(why, kernel() ? kByLink : "");
  EXPECT_EQ(read(f.fd, "Data/zero.txt", why), "(refused)");
  EXPECT_EQ(why, kernel() ? kByLink : "it is a device, not a regular file");
}

TEST_P(DoorTest, AFileLargerThanItsReaderTakesIsRefused) {
  Folders f;
  std::vector<unsigned char> bytes{1, 2, 3};
  const char* why = nullptr;
  EXPECT_FALSE(host::door::readBeneath(f.fd, "Data/a.txt", bytes, 5, &why));
  EXPECT_TRUE(bytes.empty());
  EXPECT_STREQ(why, "it is larger than its reader takes");
  EXPECT_TRUE(host::door::readBeneath(f.fd, "Data/a.txt", bytes, 6, &why));
}

TEST_P(DoorTest, AFileIsMadeInsideOnlyAndNeverThroughALinkLeadingOut) {
  Folders f;
  const char* why = nullptr;
  int fd = host::door::createBeneath(f.fd, "Data/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0600, &why);
  ASSERT_GE(fd, 0) << why;
  ASSERT_EQ(::write(fd, "made", 4), 4);
  ::close(fd);
  EXPECT_EQ(sbtest::readFile(f.title + "/Data/new.txt"), "made");
  for (const char* name : {"Data/dangling.txt", "Data/OutFolder/made.txt", "../outside/made.txt"}) {
    why = nullptr;
    EXPECT_LT(host::door::createBeneath(f.fd, name, O_WRONLY | O_CREAT, 0600, &why), 0) << name;
    EXPECT_TRUE(why && (why == kByText || why == kByLink)) << name << ": " << (why ? why : "(none)");
  }
  EXPECT_FALSE(fs::exists(f.outside + "/missing.txt"));
  EXPECT_FALSE(fs::exists(f.outside + "/made.txt"));
  EXPECT_FALSE(fs::exists(f.dir.file("made.txt")));
  // A pipe under a file's name is not written to, nor waited on.
  why = nullptr;
  EXPECT_LT(host::door::createBeneath(f.fd, "Data/pipe.txt", O_WRONLY | O_CREAT, 0600, &why), 0);
  EXPECT_TRUE(why != nullptr);
}

TEST_P(DoorTest, ContentPathsAreOpenedBeneathTheHeldTitleFolderWhateverTheWorkingFolder) {
  Folders f;
  ASSERT_TRUE(host::door::holdTitleFolder(f.title.c_str()));
  std::vector<unsigned char> bytes;
  const char* why = nullptr;
  // The working folder is elsewhere: the held folder still answers.
  EXPECT_TRUE(host::door::readContent("Data/a.txt", bytes, 100, &why)) << (why ? why : "");
  EXPECT_TRUE(host::door::readContent((f.title + "/Data/a.txt").c_str(), bytes, 100, &why));
  EXPECT_FALSE(host::door::readContent((f.title + "/Data/out.txt").c_str(), bytes, 100, &why));
  EXPECT_STREQ(why, kByLink.c_str());
  EXPECT_TRUE(host::door::readInFolder(f.title, "Data/alias.txt", bytes, 100, &why));
  EXPECT_FALSE(host::door::readInFolder(f.title, "Data/OutFolder/secret.txt", bytes, 100, &why));
  host::door::holdTitleFolder(nullptr);
  EXPECT_EQ(host::door::titleFolder(), AT_FDCWD);
  // A folder not held: a file's own name may not lead out of it.
  EXPECT_TRUE(host::door::readContent((f.title + "/Data/a.txt").c_str(), bytes, 100, &why));
  EXPECT_FALSE(host::door::readContent((f.title + "/Data/outAbsolute.txt").c_str(), bytes, 100, &why));
  EXPECT_STREQ(why, kByLink.c_str());
  std::string name;
  const int folder = host::door::openFolderOf((f.title + "/Data/OutFolder/x.txt").c_str(), name, &why);
  EXPECT_GE(folder, 0);  // an absolute path's folder is the engine's own, taken as it stands
  if (folder >= 0) ::close(folder);
  EXPECT_EQ(name, "x.txt");
}

INSTANTIATE_TEST_SUITE_P(KernelRuleAndCheck, DoorTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("KernelRule") : std::string("Check");
                         });

}  // namespace
