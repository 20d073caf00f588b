#include "GEBase/ContentPath.h"
#include "GEBase/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct ContentPathTest : testing::Test {
  void SetUp() override {
    setTraceLevel(0xFFFFFFFFu);
    setTraceCategory(0xFFFFFFFFu);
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

}  // namespace
