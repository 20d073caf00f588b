#include "GEBase/ContentPath.h"
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GEBase/WholeFile.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct ContentPathTest : testing::Test {
  void SetUp() override {
    setTraceLevel(0xFFFFFFFFu);
    setTraceCategory(0xFFFFFFFFu);
    contentpath::forgetRefusals();
  }
};

TEST_F(ContentPathTest, PathsResolveLexicallyAndThoseLeavingTheTitleFolderAreRefused) {
  struct Case {
    const char* path;
    bool inside;
    const char* resolved;
  };
  const Case cases[] = {
      {"", true, ""},
      {".", true, ""},
      {"Data/Book/book.xml", true, "Data/Book/book.xml"},
      {"Data//Book/./book.xml", true, "Data/Book/book.xml"},
      {"Data\\Book\\..\\Other\\c.xml", true, "Data/Other/c.xml"},
      {"Data/Book/../../c.xml", true, "c.xml"},
      {"Data/Book/", true, "Data/Book"},
      {"a/..", true, ""},
      {"...", true, "..."},
      {"..x/y", true, "..x/y"},
      {"..", false, ""},
      {"../c.xml", false, ""},
      {"Data/Book/../../../outside-title/c.xml", false, ""},
      {"Data/Book/../../../../outside-title/c.xml", false, ""},
      {"Data\\..\\..\\c.xml", false, ""},
      {"a/../../a/c.xml", false, ""},  // leaves and comes back: refused
      {"./../c.xml", false, ""},
      {"/etc/passwd", false, ""},
      {"\\etc\\passwd", false, ""},
      {"//host/c.xml", false, ""},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(contentpath::resolve(c.path, out), c.inside) << c.path;
    EXPECT_EQ(out, c.resolved) << c.path;
    EXPECT_EQ(contentpath::insideTitle(c.path), c.inside) << c.path;
  }
}

TEST_F(ContentPathTest, ARefusalIsTracedWithThePathAndTheFileThatNamedIt) {
  CaptureStdout();
  EXPECT_TRUE(contentpath::allow("Data/Book/a.xml", "Data/Book/book.xml"));
  EXPECT_EQ(GetCapturedStdout(), "");  // a good path is quiet
  CaptureStdout();
  EXPECT_FALSE(contentpath::allow("../c.xml", "Data/Book/book.xml"));
  EXPECT_FALSE(contentpath::allow("/c.xml"));
  const std::string said = GetCapturedStdout();
  EXPECT_NE(said.find("GEBase/ContentPath("), std::string::npos) << said;
  EXPECT_NE(said.find("): Path \"../c.xml\" named by Data/Book/book.xml refused: it leads out of the title folder\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("): Path \"/c.xml\" refused: it leads out of the title folder\n"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
}

TEST_F(ContentPathTest, JoinsPutTheNamedPathAfterItsFolderAndCheckTheWhole) {
  struct Case {
    const char* folder;
    const char* named;
    bool inside;
    const char* joined;
  };
  const Case cases[] = {
      {"Data/Book/", "a.xml", true, "Data/Book/a.xml"},
      {"Data/Book", "a.xml", true, "Data/Book/a.xml"},
      {"", "a.xml", true, "a.xml"},
      {".", "a.png", true, "./a.png"},
      {"Data/Book/", "../Other/a.xml", true, "Data/Book/../Other/a.xml"},
      {"Data/Book/", "..\\..\\a.xml", true, "Data/Book/..\\..\\a.xml"},
      {"Data/Book/", "../../../a.xml", false, ""},
      {"Data/Book/", "/etc/a.xml", false, ""},
      {"", "../a.xml", false, ""},
      {"../Book/", "a.xml", false, ""},
      // A file opened from outside the title folder: the top is its folder.
      {"/tmp/t/Book/", "a.xml", true, "/tmp/t/Book/a.xml"},
      {"/tmp/t/Book", "Sub/../a.xml", true, "/tmp/t/Book/Sub/../a.xml"},
      {"/tmp/t/Book/", "../a.xml", false, ""},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    CaptureStdout();
    EXPECT_EQ(contentpath::join(c.folder, c.named, out, "x.xml"), c.inside) << c.folder << " + " << c.named;
    const std::string said = GetCapturedStdout();
    EXPECT_EQ(out, c.joined) << c.folder << " + " << c.named;
    EXPECT_EQ(said.empty(), c.inside) << said;
    if (!c.inside) {
      EXPECT_NE(said.find("named by x.xml refused: it leads out of the title folder"), std::string::npos) << said;
    }
  }
}

TEST_F(ContentPathTest, APathStoredWholeIsCheckedAgainstTheFolderOfTheFileHoldingIt) {
  struct Case {
    const char* folder;
    const char* path;
    bool inside;
  };
  const Case cases[] = {
      {"Data/Book", "Data/Book/a.png", true},
      {"Data/Book", "Data/Other/a.png", true},
      {"Data/Book", "../a.png", false},
      {"Data/Book", "/tmp/t/a.png", false},
      {"", "a.png", true},
      {"", "/a.png", false},
      {"/tmp/t/Book", "/tmp/t/Book/a.png", true},
      {"/tmp/t/Book/", "/tmp/t/Book/s/a.png", true},
      {"/tmp/t/Book", "/tmp/t/Book/../a.png", false},
      {"/tmp/t/Book", "/tmp/t/Bookshelf/a.png", false},
      {"/tmp/t/Book", "/etc/a.png", false},
      {"/tmp/t/Book", "a.png", true},
  };
  for (const Case& c : cases) {
    CaptureStdout();
    EXPECT_EQ(contentpath::allowJoined(c.folder, c.path, "s.flb"), c.inside) << c.folder << " : " << c.path;
    EXPECT_EQ(GetCapturedStdout().empty(), c.inside) << c.path;
  }
}


// A title folder with links in it, made the working folder as while the
// title runs: links that stay inside work, those that lead out are refused
// by every check, and so is what the engine opens through them.
struct ContentPathLinks : ContentPathTest {
  sbtest::TempDir title, elsewhere;
  std::string before;

  void SetUp() override {
    ContentPathTest::SetUp();
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    before = cwd;
    std::filesystem::create_directories(title.file("Data/Book"));
    ASSERT_TRUE(sbtest::writeFile(title.file("Data/Book/a.xml"), "<a/>"));
    ASSERT_TRUE(sbtest::writeFile(elsewhere.file("secret.xml"), "<secret/>"));
    ASSERT_EQ(::mkdir(elsewhere.file("sub").c_str(), 0755), 0);
    const std::pair<const char*, std::string> links[] = {
        {"Data/Inside", "Book"},
        {"Data/Up", ".."},
        {"Data/Book/esc", elsewhere.path()},
        {"Data/Out", elsewhere.path()},
        {"Data/OutFile.xml", elsewhere.file("secret.xml")},
        {"Data/Dangling", elsewhere.file("none.xml")},
        {"Data/UpUp", "../.."},
        {"Data/Loop", "Loop"},
    };
    for (const auto& l : links) ASSERT_EQ(::symlink(l.second.c_str(), title.file(l.first).c_str()), 0) << l.first;
    ASSERT_EQ(::chdir(title.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(::chdir(before.c_str()), 0); }
};

TEST_F(ContentPathLinks, ANamedPathIsJudgedByItsTextAndWhereItLeadsByTheDoorAsItOpens) {
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"Data/Book/a.xml", true},
      {"Data/Inside/a.xml", true},            // a link to a folder inside
      {"Data/Inside/new.xml", true},          // not there yet: its folder is inside
      {"Data/Up/Data/Book/a.xml", true},      // a link to the title folder itself
      {"Data/Missing/new.xml", true},         // its nearest existing folder is inside
      {"Data/Out/secret.xml", false},         // a link to a folder outside
      {"Data/Out", false},
      {"Data/Out/sub/new.xml", false},        // to be written there: its folder is outside
      {"Data/Out/none/new.xml", false},
      {"Data/OutFile.xml", false},            // a link to a file outside
      {"Data/Dangling", false},               // what is written through it lands outside
      {"Data/Book/esc/secret.xml", false},
      {"Data/Inside/../Out/secret.xml", false},
      {"Data/UpUp/secret.xml", false},
      {"Data/Loop/a.xml", false},             // cannot be told
  };
  for (const auto& c : cases) {
    // The whole check, for what is not opened through the door.
    EXPECT_EQ(contentpath::insideTitle(c.path), c.inside) << c.path;
    // A reader's check before it joins: by the text, nothing looked up.
    CaptureStdout();
    EXPECT_TRUE(contentpath::allow(c.path, "Data/Book/book.xml")) << c.path;
    std::string joined;
    EXPECT_TRUE(contentpath::join("Data", std::string(c.path).substr(5), joined, "x.xml")) << c.path;
    EXPECT_EQ(joined, c.path);
    EXPECT_EQ(GetCapturedStdout(), "") << c.path;
  }
  // Where the links lead is judged as the file is opened, in the same call,
  // and a refusal names the file and the true reason.
  const char* const leadingOut[] = {"Data/Out/secret.xml", "Data/UpUp/secret.xml"};
  for (const char* path : leadingOut) {
    std::vector<unsigned char> bytes;
    CaptureStdout();
    EXPECT_FALSE(readWholeFile(path, bytes)) << path;
    EXPECT_NE(GetCapturedStdout().find("File \"" + std::string(path) +
                                       "\" refused: where it really leads (links followed) is not inside the title "
                                       "folder\n"),
              std::string::npos)
        << path;
  }
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(readWholeFile("Data/Up/Data/Book/a.xml", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<a/>");
}

TEST_F(ContentPathLinks, WhatIsThereIsAskedOfTheDoorBeneathTheTitleFolder) {
  struct stat info;
  ASSERT_TRUE(contentpath::statFile("Data/Inside/a.xml", &info));
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_size, 4);
  ASSERT_TRUE(contentpath::statFile("Data/Inside", &info));
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_TRUE(File::isFileExist("Data/Up/Data/Book/a.xml"));
  EXPECT_FALSE(File::isFileExist("Data/Book/none.xml"));
  // There by its name from the working folder, but what the name reaches
  // lies outside: no file the title may read, named as the door names it.
  CaptureStdout();
  EXPECT_FALSE(File::isFileExist("Data/Out/sub"));
  EXPECT_FALSE(File::getFileStat("Data/Book/esc/sub", nullptr, nullptr, nullptr));
  const std::string said = GetCapturedStdout();
  EXPECT_NE(said.find("File \"Data/Out/sub\" refused: where it really leads (links followed) is not inside the "
                      "title folder\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("File \"Data/Book/esc/sub\" refused"), std::string::npos) << said;
}

TEST_F(ContentPathLinks, AFolderOpenedFromOutsideIsTheTopAlsoForItsLinks) {
  // The book folder by its absolute path, as tools and tests open it.
  const std::string book = title.file("Data/Book");
  std::string out;
  CaptureStdout();
  EXPECT_TRUE(contentpath::join(book, "a.xml", out));
  EXPECT_FALSE(contentpath::join(book, "esc/secret.xml", out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(contentpath::allowJoined(book, book + "/a.xml"));
  EXPECT_FALSE(contentpath::allowJoined(book, book + "/esc/secret.xml"));
  const std::string said = GetCapturedStdout();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;  // the two refusals
}

TEST_F(ContentPathLinks, WhatTheEngineOpensThroughALinkOutIsRefusedAndNamedOnce) {
  File inside;
  EXPECT_TRUE(inside.open("Data/Inside/a.xml", "rb"));
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(readWholeFile("Data/Inside/a.xml", bytes));
  EXPECT_EQ(bytes.size(), 4u);

  CaptureStdout();
  File out;
  EXPECT_FALSE(out.open("Data/OutFile.xml", "rb"));
  EXPECT_FALSE(out.open("Data/OutFile.xml", "rb"));
  EXPECT_FALSE(readWholeFile("Data/Book/esc/secret.xml", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(out.open("Data/Out/new.xml", "wb"));  // a file to be written out there
  const std::string said = GetCapturedStdout();
  EXPECT_NE(said.find("File \"Data/OutFile.xml\" refused: where it really leads (links followed) is not inside the "
                      "title folder\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("File \"Data/Book/esc/secret.xml\" refused"), std::string::npos) << said;
  EXPECT_NE(said.find("File \"Data/Out/new.xml\" refused"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;  // the second open of a file is not traced again
  EXPECT_FALSE(std::filesystem::exists(elsewhere.file("new.xml")));
  // The engine's own absolute paths (the player's data, a tool's files) are its own.
  EXPECT_TRUE(readWholeFile(elsewhere.file("secret.xml").c_str(), bytes));
}

TEST_F(ContentPathLinks, APipeUnderAContentFilesNameIsRefusedAtOnce) {
  // Opening a pipe for reading waits for a writer: a title would hang on it.
  ASSERT_EQ(::mkfifo("Data/Book/pipe.xml", 0600), 0);
  auto opened = std::async(std::launch::async, [] {
    File file;
    std::vector<unsigned char> bytes;
    return std::make_pair(file.open("Data/Book/pipe.xml", "rb"), readWholeFile("Data/Book/pipe.xml", bytes));
  });
  const bool ended = opened.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!ended) {
    // Let the open that hangs go, so the test ends naming the fault.
    const int writer = ::open("Data/Book/pipe.xml", O_WRONLY);
    if (writer >= 0) ::close(writer);
  }
  ASSERT_TRUE(ended) << "opening a pipe named by content waited for a writer";
  EXPECT_EQ(opened.get(), std::make_pair(false, false));
}

}  // namespace
