/*
 * Checks an insertion-ordered string set, a splitter and a wildcard matcher on small literal
 * inputs.
 */
#include "GEBase/StringCollection.h"
#include "GEBase/tUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(StringCollection, KeepsFirstInsertionOrderWithoutDuplicates) {
  StringCollection c;
  c.Add("p");
  c.Add("q");
  c.Add("p");
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.GetAt(0), "p");
  EXPECT_EQ(c.GetAt(1), "q");
  EXPECT_TRUE(c.Contains("q"));
  EXPECT_FALSE(c.Contains("P"));
  c.Clear();
  EXPECT_EQ(c.Count(), 0);
}

TEST(tSplitA, CutsAtAnyDelimiterAndDropsEmptyPieces) {
  // The stale entry shows that the splitter replaces the vector's content and does not append.
  std::vector<std::string> out{"stale"};
  tSplitA(",,p,,q,", ",", out);
  EXPECT_EQ(out, (std::vector<std::string>{"p", "q"}));
  tSplitA("", ",", out);
  EXPECT_TRUE(out.empty());
  tSplitA("p q;r", " ;", out);
  EXPECT_EQ(out, (std::vector<std::string>{"p", "q", "r"}));
}

TEST(MatchWildcard, Table) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"xyz", "x*", true},   {"xyz", "x?z", true}, {"xyz", "xy?z", true}, {"xyz", "x?", false},
      {"xyz", "xyz*", true}, {"xyz", "xyz", true}, {"xyw", "x*z", false}, {"", "*?", true},
      {"Xyz", "xyz", false}, {"xyz", "*?*z", true}, {"xyz", "", false},   {"", "", true},
      {"abcbc", "a*bc", true}, {"xy", "x??", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

}  // namespace
