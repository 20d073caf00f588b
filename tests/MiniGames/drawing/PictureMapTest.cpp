/*
 * Runs each text through the parser and back through the formatter, so one table checks both what
 * is accepted and what state the map is left in. Text that is refused must leave the default map,
 * even when its first entries were readable.
 */
#include "MiniGames/DrawAndRecord/PictureMap.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PictureMapText, ReadsWhatTheGameWritesAndRefusesDamage) {
  struct Case {
    const char* text;
    bool accepted;
    const char* result;  // the map afterwards, in its own text form
  };
  const Case cases[] = {
      {"2-2|0--1|1--1|", true, "2-2|0--1|1--1|"},
      {"0-3|1--1|2-4|", true, "0-3|1--1|2-4|"},
      {"1-0|2-1|0-2", true, "1-0|2-1|0-2|"},             // no final separator
      {"0-9|1-4|2--7|", true, "0--1|1-4|2--1|"},         // pictures the game lacks: empty slots
      {"0-1|0-2|1-3|", false, "0--1|1--1|2--1|"},        // a file shown twice
      {"5-1|0-2|1-3|", false, "0--1|1--1|2--1|"},        // a file number out of range
      {"99999999999999-1|0-2|1-3|", false, "0--1|1--1|2--1|"},
      {"", false, "0--1|1--1|2--1|"},
      {"|||", false, "0--1|1--1|2--1|"},
  };
  for (const Case& c : cases) {
    // Starting from the default map for each case keeps earlier entries out. With 5 pictures,
    // index 4 is kept and 9 becomes -1.
    PictureMap map = DefaultPictureMap();
    EXPECT_EQ(ParsePictureMap(c.text, 5, map), c.accepted) << c.text;
    EXPECT_EQ(FormatPictureMap(map), c.result) << c.text;
  }
}

TEST(PictureMapText, FuzzSeedsAreWhatTheWriterMakes) {
  PictureMap fresh = DefaultPictureMap();
  // Each pair is file number, then picture, so this reads 2-4|1-0|0-3|.
  PictureMap full = {{{2, 4}, {1, 0}, {0, 3}}};
  PictureMap once = {{{2, 2}, {0, -1}, {1, -1}}};
  sbtest::checkCorpus("picture_map", {{"fresh", FormatPictureMap(fresh)},
                                      {"full", FormatPictureMap(full)},
                                      {"first_save", FormatPictureMap(once)}});
}

}  // namespace
