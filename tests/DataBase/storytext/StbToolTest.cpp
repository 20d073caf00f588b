// Story-text sources compiled by the build-time tool and read back by the engine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DataBase/StoryText.h"
#include "support/TestSupport.h"
#include "tools/stbmake/StbSource.h"

namespace {

// The first entry uses five settings, the second a quoted text alone and the third none. The
// doubled backslashes reach the tool as the escapes \t and \", which it has to decode itself.
const char* const kSource =
    "# Demo page texts\n"
    "leading = 4294967295\n"
    "\n"
    "[1_1_A1_Story]\n"
    "text = Once, a fox|ran home.\n"
    "times = 0.25; 0.5; 0.75; 1; 1.5\n"
    "attributes = ;;VD:True;VPW:rann\n"
    "geometry = X:12, Y:30, Width:400, Height:64\n"
    "extra = ;;tail\n"
    "[Menu_Back]\n"
    "text = \"  Go\\tback \\\"now\\\"\"\n"
    "[Empty]\n";

// The helper returns a value, so it can't use ASSERT_TRUE: a failed compile is recorded and the
// open still runs. The bytes are freed on return, so the tests rely on the database keeping
// nothing that points into them. The caller closes the result.
StoryTextDatabase* compileAndOpen(const std::string& source) {
  std::vector<unsigned char> bytes;
  std::string error;
  EXPECT_TRUE(stbsource::compile(source, bytes, error)) << error;
  return openStoryTextFromMemory(bytes.data(), bytes.size());
}

std::string texts(const StoryText& t) {
  std::string out;
  for (const Word& w : t.m_words) out += "<" + w.m_text + ":" + std::to_string(w.m_flags) + ">";
  return out;
}

}  // namespace

TEST(StbTool, SourceRoundTripsThroughTheTable) {
  StoryTextDatabase* db = compileAndOpen(kSource);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ((unsigned)getStoryTextLeading(db), 4294967295u);
  ASSERT_EQ(db->m_entries.size(), 3u);

  const StoryText* page = getStoryText(db, "1_1_a1_story");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_text, "Once, a fox|ran home.");
  // fox carries 12, which is 8 for the line break made by '|' plus 4 for VD:True. The attributes
  // split at ';' into two empty parts, VD:True and VPW:rann, and these go to Once, a, fox and ran,
  // passing over the separators.
  EXPECT_EQ(texts(*page), "<Once:0><, :16><a:0>< :16><fox:12><ran:0>< :16><home:0><.:16>");
  const float times[] = {0.25f, -1, 0.5f, -1, 0.75f, 1.0f, -1, 1.5f, -1};
  // Separators keep the time -1, so the five source times land on words 0, 2, 4, 5 and 7.
  for (size_t i = 0; i < page->m_words.size(); ++i) EXPECT_EQ(page->m_words[i].m_time, times[i]) << i;
  EXPECT_EQ(page->m_words[5].m_pronunciation, "rann");
  EXPECT_EQ(page->m_words[4].m_extra, "tail");
  EXPECT_EQ(page->m_timedWordCount, 5);
  EXPECT_EQ(page->m_position.x, 12.0f);
  EXPECT_EQ(page->m_size.y, 64.0f);

  // A quoted value keeps its blanks; the tab is a line break after "Go".
  const StoryText* menu = getStoryText(db, "MENU_BACK");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->m_text, "  Go\tback \"now\"");
  // The blank and the quote mark after back form one separator word, because neighbouring
  // separator characters are gathered together.
  EXPECT_EQ(texts(*menu), "<  :16><Go:8><back:0>< \":16><now:0><\":16>");
  EXPECT_EQ(menu->m_position.x, -1.0f);

  const StoryText* empty = getStoryText(db, "empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->m_words.empty());
  closeStoryText(db, nullptr);
}

TEST(StbTool, SourceErrorsNameTheLine) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"[k]\ntext: a\n", "line 2: expected name = value"},
      {"text = a\n", "line 1: only \"leading\" may come before the first [key]"},
      {"leading = 1.5\n", "line 1: leading must be a whole number"},
      {"leading = 12x\n", "line 1: leading must be a whole number"},
      {"[k]\ncolour = red\n", "line 2: unknown setting \"colour\""},
      {"[k]\ntext = a\ntext = b\n", "line 3: \"text\" given twice"},
      {"\n[k]\ntext = \"open\n", "line 3: a quoted value must end with \" and use only \\\" \\\\ \\t"},
      {"[k]\ntext = \"a\\n\"\n", "line 2: a quoted value must end with \" and use only \\\" \\\\ \\t"},
      {"[]\n", "line 1: an entry key is written [key]"},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_FALSE(stbsource::compile(c.source, bytes, error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

TEST(StbTool, CommandLineWritesTheTableTheTitleOpens) {
  sbtest::TempDir dir;
  ASSERT_TRUE(sbtest::writeFile(dir.file("story.txt"), kSource));
  const std::string cmd =
      std::string(STBMAKE_PATH) + " " + dir.file("story.txt") + " " + dir.file("Story_US.stb") + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The name passed in ends in .xml, but the .stb with the same base name is what gets read; the
  // test writes no .xml file.
  StoryTextDatabase* db = openStoryText(dir.file("Story_US.xml").c_str());
  ASSERT_NE(db, nullptr);
  EXPECT_NE(getStoryText(db, "menu_back"), nullptr);
  closeStoryText(db, nullptr);

  // A table cut short is refused with its file named; a missing one is not
  // there to refuse.
  const std::string whole = sbtest::readFile(dir.file("Story_US.stb"));
  ASSERT_TRUE(sbtest::writeFile(dir.file("Words_US.stb"), whole.substr(0, whole.size() / 2)));
  testing::internal::CaptureStdout();
  EXPECT_EQ(openStoryText(dir.file("Words_US.xml").c_str()), nullptr);
  EXPECT_EQ(openStoryText(dir.file("Missing_US.xml").c_str()), nullptr);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Story text file " + dir.file("Words_US.stb") + " refused: damaged"), std::string::npos) << said;
  EXPECT_EQ(said.find("Missing_US"), std::string::npos) << said;

  // The line nope has no '=', so the compile fails and the tool must exit with a nonzero status.
  // Running it without arguments must fail too.
  ASSERT_TRUE(sbtest::writeFile(dir.file("bad.txt"), "[k]\nnope\n"));
  const std::string bad =
      std::string(STBMAKE_PATH) + " " + dir.file("bad.txt") + " " + dir.file("bad.stb") + " 2>/dev/null";
  EXPECT_NE(std::system(bad.c_str()), 0);
  EXPECT_NE(std::system((std::string(STBMAKE_PATH) + " 2>/dev/null").c_str()), 0);
}
