// The seed corpora of the content readers' fuzz targets, made by the engine's
// and the tools' own writers. Run with SB_WRITE_CORPUS=1 to rewrite them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "DataBase/SlidingSisiBase.h"
#include "DataBase/StoryText.h"
#include "support/TestSupport.h"
#include "tools/stbmake/StbSource.h"

namespace {

using sbtest::Seeds;  // file name, bytes

// The two story sections have names that differ only in letter case. The first gives five times
// for its five words and starts its attributes with two empty entries.
const char* const kStorySource =
    "leading = 3\n"
    "[1_1_A1_Story]\n"
    "text = Once, a fox|ran home.\n"
    "times = 0.25;0.5;0.75;1;1.5\n"
    "attributes = ;;VD:True;VPW:rann\n"
    "geometry = X:12,Y:30,Width:400,Height:64\n"
    "extra = ;;tail\n"
    "[1_1_a1_STORY]\n"
    "text = \"\\tIt's ice&cream, Mr* Fox! 3.5\"\n"
    "[Menu_Back]\n"
    "text = Back\n";

// The declaration must directly follow the opening parenthesis, since XML allows nothing before
// it, not even a line break. Both demo.xml and demo.sldb are made from this text, so an edit
// changes two seeds.
const char* const kCues = R"(<?xml version="1.0"?>
<Root>
  <WordSpell Spell="CaT" Volume="100" FilePath="cat.ogg" SightWord="true">
    <AudioSeq Volume="50" FilePath="cat_a.ogg"/>
    <Letter Spell="c" FilePath="c.ogg" Volume="80" Index="0"><Attached Index="1"/><AudioSeq FilePath="c2.ogg"/></Letter>
    <Letter Spell="a" FilePath="a.ogg" Index="1"/>
    <Letter Spell="t" FilePath="t.ogg" Index="2" SilentLetter="true"/>
  </WordSpell>
  <WordSpell Spell="fish" Volume="60"><Letter Spell="sh" Index="2"/></WordSpell>
</Root>
)";

// Copies by range, so zero bytes inside the binary data are kept.
std::string bytesOf(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

Seeds storySeeds() {
  std::vector<unsigned char> table;
  std::string error;
  // ASSERT_TRUE can't be used in a function that returns a value. After a failure here the test
  // goes on and checks whatever table holds.
  EXPECT_TRUE(stbsource::compile(kStorySource, table, error)) << error;
  return {{"demo.stb", bytesOf(table)}, {"header_only.stb", bytesOf(encodeStoryTextFile(7, {}))}};
}

Seeds cacheSeeds(const sbtest::TempDir& dir) {
  SlidingSisiBase db;
  EXPECT_TRUE(db.loadFromXmlMemory(kCues, std::strlen(kCues)));
  db.mName = "demo";
  // The path given ends in .xml, but the bytes are read back below from the same name ending in
  // .sldb.
  EXPECT_TRUE(db.saveToBin(dir.file("cues.xml")));
  // Saved without loading anything, for a cache with no words.
  SlidingSisiBase empty;
  EXPECT_TRUE(empty.saveToBin(dir.file("empty.xml")));
  return {{"demo.sldb", sbtest::readFile(dir.file("cues.sldb"))}, {"empty.sldb", sbtest::readFile(dir.file("empty.sldb"))}};
}

Seeds cueSeeds() {
  // The second file has a WordSpell, but under Book instead of Root.
  return {{"demo.xml", kCues}, {"no_root.xml", "<Book><WordSpell Spell=\"x\"/></Book>\n"}};
}

Seeds collectionSeeds() {
  // The keys are unquoted, "apple" and "Apple" differ only in case, and the last ItemDesc is a
  // bare number where the other items have strings.
  return {{"collection.dt",
           "[\n"
           "  {Spread: 1, Page: 1, Level: 1, Component: \"word\", ItemDesc: \"apple\", ItemName: \"\", Sequence: \"SEQ_apple\"},\n"
           "  {Component: \"sightword\", ItemDesc: \"Apple\", ItemName: \"\", Sequence: \"SEQ_Apple\"},\n"
           "  {Component: \"locked\", ItemDesc: \"a\", ItemName: \"\", Sequence: \"L_a\"},\n"
           "  {Component: \"unlocked\", ItemDesc: \"a\", ItemName: \"\", Sequence: \"U_a\"},\n"
           "  {Component: \"tnr\", ItemDesc: \"\", ItemName: \"selector\", Sequence: \"SND_select\"},\n"
           "  {Component: \"tnr\", ItemDesc: \"\", ItemName: \"bg_touch\", Sequence: \"SND_bg\"},\n"
           "  {Component: \"word\", ItemDesc: 42, ItemName: \"\", Sequence: \"SEQ_42\"}\n"
           "]\n"}};
}

Seeds taskSeeds() {
  // Control points are split into x and y arrays, so the first segment, from (0, 0) to (0, 100),
  // has them at (0, 33) and (0, 66). The second line starts where the first ends, and its two
  // segments meet at (60, 100).
  return {{"upper_L.task",
           "{lines: [\n"
           "  {radii: 30, segments: [{x0: 0, y0: 0, x1: 0, y1: 100, control_points_x: [0, 0], control_points_y: [33, 66]}]},\n"
           "  {radii: 25, segments: [\n"
           "    {x0: 0, y0: 100, x1: 60, y1: 100, control_points_x: [20, 40], control_points_y: [100, 100]},\n"
           "    {x0: 60, y0: 100, x1: 70, y1: 80, control_points_x: [66, 70], control_points_y: [100, 90]}]}\n"
           "]}\n"}};
}

}  // namespace

TEST(TextFuzzSeeds, AreWhatTheWritersMake) {
  // Comes before any seed is built; a failure ends the test here, so no corpus is checked or
  // rewritten.
  ASSERT_EQ(rflx::initialize(), 0);
  // Must outlive the cacheSeeds call, which writes its files here and returns their contents, not
  // their paths.
  sbtest::TempDir dir;
  sbtest::checkCorpus("story_text", storySeeds());
  sbtest::checkCorpus("sliding_cache", cacheSeeds(dir));
  sbtest::checkCorpus("sliding_cues", cueSeeds());
  sbtest::checkCorpus("word_collection", collectionSeeds());
  sbtest::checkCorpus("letter_task", taskSeeds());
}
