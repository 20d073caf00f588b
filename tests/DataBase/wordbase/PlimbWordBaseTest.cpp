// The word collection: loading its items, lookups, lock states and saving them.
#include <gtest/gtest.h>

#include "DataBase/PlimbWordBase.h"
#include "DataBase/StoryText.h"
#include "GEBase/Trace.h"
#include "support/TestSupport.h"

#include <string>
#include <vector>

namespace {

std::vector<PLBWord> gArchive;  // stands in for the save file's word list
std::vector<PLBWord>* archiveWords() { return &gArchive; }

const char* const kCollection = R"([
  {Spread: 1, Page: 2, Level: 1, Component: "word", ItemDesc: "apple", ItemName: "", Sequence: "SEQ_apple"},
  {Component: "sightword", ItemDesc: "Apple", ItemName: "", Sequence: "SEQ_Apple2"},
  {Component: "word", ItemDesc: "bee", ItemName: "", Sequence: "SEQ_bee"},
  {Component: "Word", ItemDesc: "cat", ItemName: "", Sequence: "SEQ_cat"},
  {Component: "word", ItemDesc: "", ItemName: "", Sequence: "SEQ_none"},
  {Component: "word", ItemDesc: 42, ItemName: "", Sequence: "SEQ_42"},
  {Component: "locked", ItemDesc: "a", ItemName: "", Sequence: "L_a"},
  {Component: "unlocked", ItemDesc: "a", ItemName: "", Sequence: "U_a"},
  {Component: "unlocked", ItemDesc: "A", ItemName: "", Sequence: "U_A_first"},
  {Component: "unlocked", ItemDesc: "Abc", ItemName: "", Sequence: "U_A"},
  {Component: "tnr", ItemDesc: "", ItemName: "selector", Sequence: "SND_select"},
  {Component: "tnr", ItemDesc: "", ItemName: "bg_touch", Sequence: "SND_bg"},
  {Component: "tnr", ItemDesc: "", ItemName: "other", Sequence: "SND_other"},
  "not an object"
])";

class WordCollection : public ::testing::Test {
protected:
  void SetUp() override {
    gArchive.clear();
    setPlbSavedWordsProvider(&archiveWords);
    path = dir.file("plb.dt");
    ASSERT_TRUE(sbtest::writeFile(path, kCollection));
  }
  void TearDown() override {
    gPLBWordBase.clear();
    setPlbSavedWordsProvider(nullptr);
  }
  sbtest::TempDir dir;
  std::string path;
};

std::string names(const std::vector<PLBWord*>& words) {
  std::string out;
  for (const PLBWord* w : words) out += w->m_name + "=" + w->m_sequence + (w->m_locked ? "(L) " : "(U) ");
  return out;
}

}  // namespace

TEST_F(WordCollection, LoadsWordsLettersAndSharedSounds) {
  ASSERT_TRUE(loadPlbDatabase(path.c_str()));
  std::vector<PLBWord*> list;
  getPlbWordList(list, 'a');
  EXPECT_EQ(names(list), "apple=SEQ_apple(L) Apple=SEQ_Apple2(L) ");
  getPlbWordList(list, 'C');
  EXPECT_TRUE(list.empty());  // "Word" is not a word component
  getPlbWordList(list, '4');
  EXPECT_EQ(names(list), "42=SEQ_42(L) ");  // a number read as its text
  EXPECT_EQ(gPLBWordBase.m_wordMap.size(), 4u);  // the empty name is not stored

  ASSERT_NE(getPlbLetter('a'), nullptr);
  EXPECT_EQ(getPlbLetter('a')->m_lockedSequence, "L_a");
  EXPECT_EQ(getPlbLetter('a')->m_unlockedSequence, "U_a");
  ASSERT_NE(getPlbLetter('A'), nullptr);
  EXPECT_EQ(getPlbLetter('A')->m_unlockedSequence, "U_A");  // a later item replaces the sequence
  EXPECT_EQ(getPlbLetter('A')->m_lockedSequence, "");
  EXPECT_EQ(getPlbLetter('b'), nullptr);
  EXPECT_STREQ(getSelectorSound(), "SND_select");
  EXPECT_STREQ(getBackGoundSound(), "SND_bg");

  ASSERT_NE(findPlbWord("APPLE"), nullptr);
  EXPECT_EQ(findPlbWord("APPLE")->m_sequence, "SEQ_apple");
  EXPECT_EQ(findPlbWord("apples"), nullptr);
  EXPECT_EQ(findPlbWord("appl"), nullptr);

  // The splitter marks collection words.
  StoryText t;
  initStoryText("A bee, a BEE!", t);
  EXPECT_EQ(t.m_words[2].m_flags, 1u);
  EXPECT_EQ(t.m_words[6].m_flags, 1u);
  EXPECT_EQ(t.m_words[0].m_flags, 0u);
}

TEST_F(WordCollection, LockStatesComeFromAndGoToTheArchive) {
  PLBWord saved;
  _initPLBWord(&saved, "bee", false, "SEQ_bee");
  gArchive.push_back(saved);
  _initPLBWord(&saved, "APPLE", false, "x");  // names match exactly only
  gArchive.push_back(saved);
  ASSERT_TRUE(loadPlbDatabase(path.c_str()));
  EXPECT_FALSE(findPlbWord("bee")->m_locked);
  EXPECT_TRUE(findPlbWord("apple")->m_locked);

  EXPECT_TRUE(setPlbWordLocked("Apple", false));  // the first match: "apple"
  EXPECT_FALSE(setPlbWordLocked("pear", false));
  EXPECT_TRUE(savePlbDatabase());
  EXPECT_TRUE(savePlbDatabase());  // a second save appends nothing
  ASSERT_EQ(gArchive.size(), 3u);
  EXPECT_EQ(gArchive[2].m_name, "apple");
  EXPECT_FALSE(gArchive[2].m_locked);

  // Locking again never takes a saved unlock back.
  setAllPlbWordLocked(true);
  EXPECT_TRUE(savePlbDatabase());
  EXPECT_FALSE(gArchive[0].m_locked);
  EXPECT_FALSE(gArchive[2].m_locked);
  setAllPlbWordLocked(false);
  EXPECT_TRUE(savePlbDatabase());
  EXPECT_EQ(gArchive.size(), 5u);  // Apple and 42 join
}

// A refusal is said in the collection's own words, then with the file and
// the reason; a file that does not parse first has its parse error reported.
TEST_F(WordCollection, UnreadableFilesLeaveItEmptyAndSayWhy) {
  ASSERT_TRUE(loadPlbDatabase(path.c_str()));
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> said;  // in this order; "@" stands for the file
  } cases[] = {
      {"broken.dt", "[{Component: \"word\", ItemDesc: \"x\"",
       {"Parsing error.\nError code: ", "Load PLB database failed, please check the file name!!\n",
        "word collection @ refused: error "}},
      {"object.dt", "{a: 1}", {"Invalid dt_array_t value", "word collection @ refused: it is not a list of items"}},
      {"missing.dt", nullptr,
       {"Load PLB database failed, please check the file name!!\n", "word collection @ refused: it cannot be read"}},
  };
  const unsigned level = getTraceLevel();
  setTraceLevel(0xFFFFFFFFu);
  for (const Case& c : cases) {
    const std::string file = dir.file(c.name);
    if (c.text) {
      ASSERT_TRUE(sbtest::writeFile(file, c.text));
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(loadPlbDatabase(file.c_str())) << c.name;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(gPLBWordBase.m_wordMap.empty()) << c.name;
    EXPECT_EQ(findPlbWord("apple"), nullptr);
    std::size_t at = 0;
    for (std::string line : c.said) {
      if (line.find('@') != std::string::npos) line.replace(line.find('@'), 1, file);
      at = said.find(line, at);
      ASSERT_NE(at, std::string::npos) << c.name << ": " << line << "\n" << said;
    }
  }
  setTraceLevel(level);
  EXPECT_FALSE(loadPlbDatabase(nullptr));
  EXPECT_STREQ(getSelectorSound(), "");
  // Saving an empty collection keeps nothing and still succeeds.
  EXPECT_TRUE(savePlbDatabase());
  EXPECT_TRUE(gArchive.empty());
}
