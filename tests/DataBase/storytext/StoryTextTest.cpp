// The word splitter, the entry builder, and reading and looking up ".stb" tables.
#include <gtest/gtest.h>

#include <cstring>

#include "DataBase/PlimbWordBase.h"
#include "DataBase/StoryText.h"
#include "GEBase/BinaryAccess.h"
#include "support/TestSupport.h"

namespace {

// "text[flags]" per word, joined by " | ", blanks shown as '_' and line feeds as '~'.
std::string describe(const StoryText& t) {
  std::string out;
  for (const Word& w : t.m_words) {
    if (!out.empty()) out += " | ";
    for (char c : w.m_text) out += c == ' ' ? '_' : c == '\n' ? '~' : c;
    if (w.m_flags) out += "[" + std::to_string(w.m_flags) + "]";
  }
  return out;
}

std::vector<unsigned char> table(int leading, std::vector<std::pair<std::string, StoryText>> entries) {
  return encodeStoryTextFile(leading, entries);
}

StoryText entryWithText(const char* text) {
  // The constructor splits the text into words but leaves m_text empty, so it is set by hand;
  // otherwise the lookup tests would compare against empty strings.
  StoryText t(text, nullptr, nullptr, nullptr);
  t.m_text = text;
  return t;
}

}  // namespace

// In the flags, 16 marks a separator and 8 a line break after the word, so 24 is a separator that
// also ends its line. A break sets 8 on the word before it, as in "Hi|there". A line feed at the
// very start has no such word and becomes a separator of its own with 24, while one after a full
// stop joins that separator's text and sets no 8.
TEST(StorySplitter, ExampleTable) {
  struct Case {
    const char* text;
    const char* words;
  } cases[] = {
      {"Don't stop!", "Don't | _[16] | stop | ![16]"},
      {"ice&cream", "ice_cream"},
      {"Mr* Fox", "Mr. | _[16] | Fox"},
      {"well-known", "well-known"},
      {"Hi|there", "Hi[8] | there"},
      {"abc123", "abc | 123"},
      {"3.5", "3 | .[16] | 5"},
      {"caf\xC3\xA9", "caf | \xC3\xA9[16]"},
      {"it's", "it's"},
      {"it\xE2\x80\x99s", "it\xE2\x80\x99s"},
      {"dogs' end", "dogs | '_[16] | end"},
      {"Hello\nWorld", "Hello[8] | World"},
      {"\nHello", "~[24] | Hello"},
      {"Hello.\nWorld", "Hello | .~[16] | World"},
      {"a\tb", "a[8] | b"},
      {"a \tb", "a | _[24] | b"},  // the blank before the tab is the last word added
      {"a-", "a-"},
      {"x&*", "x_."},
      {"", ""},
      // Characters beyond the 16-bit range are dropped from the word text.
      {"hi \xF0\x9F\x98\x80!", "hi | _![16]"},
      // A broken UTF-8 sequence becomes one replacement character.
      {"ab\xC3", "ab | \xEF\xBF\xBD[16]"},
  };
  for (const Case& c : cases) {
    StoryText t;
    t.m_text = "kept";
    initStoryText(c.text, t);
    EXPECT_EQ(describe(t), c.words) << c.text;
    EXPECT_EQ(t.m_text, "kept");
    EXPECT_EQ(t.m_position.x, -1.0f);
    EXPECT_EQ(t.m_size.y, -1.0f);
    EXPECT_EQ(t.m_timedWordCount, 0);
  }
}

TEST(StorySplitter, LongTextsAreSplitWhole) {
  std::string text;
  for (int i = 0; i < 800; ++i) text += "cat ";
  StoryText t;
  initStoryText(text, t);
  // Each of the 800 repeats gives the word cat and a blank separator, so 1600 words. The last one
  // must be the final blank, which shows that the tail is not lost.
  ASSERT_EQ(t.m_words.size(), 1600u);
  EXPECT_EQ(t.m_words.back().m_text, " ");
}

TEST(StorySplitter, SeparatorSetIsTheSentencePunctuation) {
  for (unsigned c : {0x20u, 0u, 9u, 13u, 10u, (unsigned)'|', (unsigned)',', (unsigned)'.', (unsigned)'?',
                     (unsigned)'!', (unsigned)':', (unsigned)';', 0xFE50u, 0xFE57u, 0xFF01u, 0xFF1Fu})
    EXPECT_TRUE(isWordSpliter(c)) << c;
  for (unsigned c : {(unsigned)'a', (unsigned)'-', (unsigned)'\'', 0xFE51u, 0xFF02u}) EXPECT_FALSE(isWordSpliter(c)) << c;
  EXPECT_EQ(getStoryTextFilter(), ",.?@#$%!;| \"()<>:{}[]+");
}

TEST(StoryEntryBuilder, TimesAttributesAndGeometry) {
  // The picture-dictionary list is shared between entries and filled by the constructor, so words
  // left by earlier tests would upset the size check at the end.
  getVisualDictionaryList().clear();
  StoryText t("The fox,\r\n ran|home", "0.5;1.25;;2x;9", ";VD:True, x;VPW: r a n;VD:True",
              "X: 10, Y:20.5,Width:300,Height:40");
  // Line feeds and carriage returns are dropped before splitting.
  EXPECT_EQ(describe(t), "The | _[16] | fox[4] | ,_[16] | ran[8] | home[4]");
  EXPECT_TRUE(t.m_text.empty());
  // Times go to the words proper only; "2x" is read as far as it is a number.
  const float times[] = {0.5f, -1.0f, 1.25f, -1.0f, 2.0f, 9.0f};
  // The empty part in "0.5;1.25;;2x;9" is skipped, so 2x goes to ran and 9 to home. In the
  // attributes an empty part does use up a word: the leading ';' leaves The with nothing and gives
  // VD:True to fox.
  for (size_t i = 0; i < t.m_words.size(); ++i) EXPECT_EQ(t.m_words[i].m_time, times[i]) << i;
  EXPECT_EQ(t.m_words[4].m_pronunciation, "ran");
  EXPECT_EQ(t.m_position.x, 10.0f);
  EXPECT_EQ(t.m_position.y, 20.5f);
  EXPECT_EQ(t.m_size.x, 300.0f);
  EXPECT_EQ(t.m_size.y, 40.0f);
  EXPECT_TRUE(isVisualDictionary("fox"));
  EXPECT_TRUE(isVisualDictionary("home"));
  EXPECT_FALSE(isVisualDictionary("Fox"));

  // The same picture-dictionary word is listed once.
  StoryText again("fox", nullptr, "VD:True", nullptr);
  EXPECT_EQ(getVisualDictionaryList().size(), 2u);
}

TEST(StoryEntryBuilder, MalformedGeometryAndMissingPartsChangeNothing) {
  // The four cases have a missing part, a part with no ':', a part with two, and nothing at all.
  // Geometry is taken whole or not at all, so x stays -1 even where X:1 itself is well formed.
  for (const char* geometry : {"X:1,Y:2,Width:3", "X:1,Y:2,Width:3,Height", "X:1:2,Y:2,Width:3,Height:4", ""}) {
    StoryText t("a b", nullptr, nullptr, geometry);
    EXPECT_EQ(t.m_position.x, -1.0f) << geometry;
    EXPECT_EQ(t.m_size.y, -1.0f) << geometry;
  }
  StoryText none(nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(none.m_words.empty());
  StoryText untimed("a b", nullptr, "VPW", nullptr);
  EXPECT_EQ(untimed.m_words[0].m_time, -1.0f);
  EXPECT_TRUE(untimed.m_words[0].m_pronunciation.empty());
}

TEST(StoryTextFile, ReadsTheDocumentedLayout) {
  // Written by hand, not by the engine's encoder: leading 7, one entry "abcde"
  // (5 bytes, padded to 8) with a separator record followed by a word record.
  BinaryAccess::Writer w;
  w << 7u << 1u;
  // An entry is key, text, timed word count, position, size and word count, in that order. Each
  // string is a 4-byte length followed by its bytes, padded to a multiple of 4.
  w << std::string("abcde") << std::string("Hi!") << 1 << 1.0f << 2.0f << 3.0f << 4.0f << 2u;
  // A record with flags 0 carries time, extra text and pronunciation after its text, while the
  // separator with flags 16 ends after the text. Reading both in the fuller form would run out of
  // step with the data.
  w << 0u << std::string("Hi") << 0.5f << std::string("x") << std::string("hai");
  w << 16u << std::string("!");
  std::vector<unsigned char> bytes(w.GetData(), w.GetData() + w.GetPos());
  // In order: header 8, key 12, text 8, timed count 4, four floats 16, word count 4, then 32 for
  // Hi and 12 for the separator, 96 bytes in all.
  EXPECT_EQ(bytes.size(), 8u + 12 + 8 + 4 + 16 + 4 + (4 + 8 + 4 + 8 + 8) + (4 + 8));

  StoryTextDatabase* db = openStoryTextFromMemory(bytes.data(), bytes.size());
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(getStoryTextLeading(db), 7);
  EXPECT_FALSE(getStoryTextDirty(db));
  StoryText* t = getStoryText(db, "ABCDE");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->m_text, "Hi!");
  EXPECT_EQ(t->m_timedWordCount, 1);
  EXPECT_EQ(getStoryTextPosition(t).y, 2.0f);
  EXPECT_EQ(t->m_size.x, 3.0f);
  ASSERT_EQ(t->m_words.size(), 2u);
  EXPECT_EQ(t->m_words[0].m_time, 0.5f);
  EXPECT_EQ(t->m_words[0].m_extra, "x");
  EXPECT_EQ(t->m_words[0].m_pronunciation, "hai");
  EXPECT_EQ(t->m_words[1].m_text, "!");
  EXPECT_EQ(t->m_words[1].m_time, -1.0f);
  EXPECT_TRUE(t->m_words[1].m_pronunciation.empty());
  closeStoryText(db, nullptr);

  // The engine's encoder writes the same bytes.
  StoryText same;
  same.m_text = "Hi!";
  same.m_timedWordCount = 1;
  same.m_position = {1.0f, 2.0f};
  same.m_size = {3.0f, 4.0f};
  Word hi;
  hi.m_text = "Hi";
  hi.m_time = 0.5f;
  hi.m_extra = "x";
  hi.m_pronunciation = "hai";
  Word bang;
  bang.m_text = "!";
  bang.m_flags = 16;
  bang.m_time = 3.0f;  // not stored for a separator
  same.m_words = {hi, bang};
  EXPECT_EQ(table(7, {{"abcde", same}}), bytes);
}

TEST(StoryTextFile, HeaderOnlyTableIsEmptyButOpen) {
  std::vector<unsigned char> bytes = table(42, {});
  ASSERT_EQ(bytes.size(), 8u);
  StoryTextDatabase* db = openStoryTextFromMemory(bytes.data(), bytes.size());
  // An entry count of zero is valid, so an empty table must give an open database and not the null
  // of a refused one.
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(getStoryTextLeading(db), 42);
  EXPECT_TRUE(db->m_entries.empty());
  closeStoryText(db, nullptr);
}

TEST(StoryTextFile, LookupsIgnoreCaseWildcardsDoNot) {
  std::vector<unsigned char> bytes =
      table(0, {{"1_2_A3_Story", entryWithText("three")}, {"1_2_a1_story", entryWithText("one")},
                {"1_2_A2_Story", entryWithText("two")}, {"Menu_Back", entryWithText("back")}});
  StoryTextDatabase* db = openStoryTextFromMemory(bytes.data(), bytes.size());
  ASSERT_NE(db, nullptr);
  ASSERT_NE(getStoryText(db, "1_2_a3_story"), nullptr);
  EXPECT_EQ(getStoryText(db, "1_2_a3_story")->m_text, "three");
  EXPECT_EQ(getStoryText(db, "MENU_BACK")->m_text, "back");
  EXPECT_EQ(getStoryText(db, "1_2_a3_stor"), nullptr);
  EXPECT_EQ(getStoryText(db, "1_2_a3_storyx"), nullptr);

  // The first match in key order (A-Z folded) wins; matching is case-sensitive.
  ASSERT_NE(getStoryTextWithWildcard(db, "1_2_*"), nullptr);
  // Folded order puts 1_2_a1_story first, although the table lists A3 before it. "1_2_A*" passes
  // over it because of its small a and finds A2; "menu_*" misses Menu_Back for the same kind of
  // reason.
  EXPECT_EQ(getStoryTextWithWildcard(db, "1_2_*")->m_text, "one");
  EXPECT_EQ(getStoryTextWithWildcard(db, "1_2_A*")->m_text, "two");
  EXPECT_EQ(getStoryTextWithWildcard(db, "1_2_A?_Story")->m_text, "two");
  EXPECT_EQ(getStoryTextWithWildcard(db, "menu_*"), nullptr);
  closeStoryText(db, nullptr);

  EXPECT_EQ(getStoryText(nullptr, "x"), nullptr);
  EXPECT_EQ(getStoryTextWithWildcard(nullptr, "*"), nullptr);
  EXPECT_FALSE(getStoryTextDirty(nullptr));
  closeStoryText(nullptr, nullptr);
  EXPECT_EQ(getStoryTextPosition(nullptr).x, 0.0f);
  setStoryTextPosition(nullptr, {1, 1});
}

TEST(StoryTextFile, DuplicateKeysKeepFirstSpellingAndLastContent) {
  StoryText later = entryWithText("second text");
  later.m_position = {5, 6};
  std::vector<unsigned char> bytes = table(0, {{"Page_One", entryWithText("first")}, {"PAGE_one", later}});
  StoryTextDatabase* db = openStoryTextFromMemory(bytes.data(), bytes.size());
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(db->m_entries.size(), 1u);
  EXPECT_EQ(db->m_entries.begin()->first, "Page_One");
  EXPECT_EQ(db->m_entries.begin()->second.m_text, "second text");
  // "second text" splits into two words and a blank; a count of 1 would mean that the words of the
  // first entry had been kept.
  EXPECT_EQ(db->m_entries.begin()->second.m_words.size(), 3u);
  EXPECT_EQ(db->m_entries.begin()->second.m_position.x, 5.0f);
  closeStoryText(db, nullptr);
}

TEST(StoryTextFile, DamagedTablesAreRefusedWhole) {
  StoryText t("One day, a fox|ran.", "0.1;0.2;0.3;0.4;0.5", ";;VD:True", "X:1,Y:2,Width:3,Height:4");
  t.m_text = "One day, a fox|ran.";
  const std::vector<unsigned char> good = table(3, {{"k1", t}, {"k2", entryWithText("b")}});
  // Every cut short of the whole file, the empty one included.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + n);
    EXPECT_EQ(openStoryTextFromMemory(cut.data(), cut.size()), nullptr) << n;
  }
  StoryTextDatabase* whole = openStoryTextFromMemory(good.data(), good.size());
  ASSERT_NE(whole, nullptr);
  closeStoryText(whole, nullptr);

  // Counts and lengths larger than the data: entries, the first key's length,
  // the word count of the first entry.
  auto patched = [&](size_t offset, std::uint32_t value) {
    std::vector<unsigned char> b = good;
    // The value is written low byte first, so 1000 becomes E8 03 00 00.
    for (int i = 0; i < 4; ++i) b[offset + i] = (unsigned char)(value >> (8 * i));
    return b;
  };
  // The sum is 60 and holds just for this key and text; a change to the length of either has to be
  // carried over here.
  const size_t wordCountOffset = 8 + 4 + 4 /*k1*/ + 4 + 20 /*text, padded*/ + 4 + 16;
  // An entry count of 3 is a single entry too many, so the reader finds out only after both real
  // ones. 0x7FFFFFF0 lies 15 below the signed 32-bit maximum, where adding an offset to the length
  // can overflow.
  for (auto bad : {patched(4, 0xFFFFFFFFu), patched(4, 3), patched(8, 0x7FFFFFF0u), patched(wordCountOffset, 1000)}) {
    EXPECT_EQ(openStoryTextFromMemory(bad.data(), bad.size()), nullptr);
  }
}

TEST(StoryTextFile, OpensTheStbBesideTheNamedFile) {
  sbtest::TempDir dir;
  const std::vector<unsigned char> bytes = table(9, {{"k", entryWithText("word")}});
  const std::string content(bytes.begin(), bytes.end());
  ASSERT_TRUE(sbtest::writeFile(dir.file("Story_US.stb"), content));
  ASSERT_TRUE(sbtest::writeFile(dir.file("Manual.stb"), content));

  StoryTextDatabase* db = openStoryText(dir.file("Story_US.xml").c_str());
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(getStoryTextLeading(db), 9);
  saveStoryText(db, dir.file("Story_US.xml").c_str());  // never writes
  setStoryTextDirty(db, true);
  EXPECT_TRUE(getStoryTextDirty(db));
  closeStoryText(db, nullptr);

  // With no extension to replace, .stb is added to the name.
  db = openStoryText(dir.file("Manual").c_str());
  ASSERT_NE(db, nullptr);
  closeStoryText(db, nullptr);
  EXPECT_EQ(openStoryText(dir.file("Missing.xml").c_str()), nullptr);
  EXPECT_EQ(openStoryText(nullptr), nullptr);
  // The file must be unchanged after the save call and after closing a database marked dirty.
  EXPECT_EQ(sbtest::readFile(dir.file("Story_US.stb")), content);
}
