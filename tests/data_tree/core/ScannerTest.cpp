/*
 * Tests the text scanner from the bottom up: popping tokens and numbers, skipping comments,
 * matching keywords against a table, and running whole programs of words. Each Scanner opens a
 * state on one text and closes it when it goes out of scope. The functions advance a shared
 * cursor, so the order of calls within a test matters. Table entries pair a word with a function
 * that receives the state.
 */
#include <gtest/gtest.h>

#include <string>

#include "data_tree/xpl/xpl.h"

namespace {

struct Scanner {
  xpl_state s;
  explicit Scanner(const char* text, xpl_func_info_t* table = nullptr) {
    xpl_open(&s, table, nullptr);
    s.close_report = 0;
    xpl_load(&s, text);
  }
  ~Scanner() { xpl_close(&s); }
};

TEST(Scanner, EmptyTableFindsNoKeyword) {
  Scanner a("word");
  xpl_func_info_t* e = nullptr;
  EXPECT_EQ(XPL_NOT_FOUND, xpl_peek_func(&a.s, &e));
  Scanner b("   ");
  // Text with nothing but blanks is not an error, so a caller must check the entry for null as
  // well as the status.
  EXPECT_EQ(XPL_OK, xpl_peek_func(&b.s, &e));
  EXPECT_EQ(nullptr, e);
}

TEST(Scanner, CommentsAreBlanksAndAnUnclosedOneEndsTheText) {
  Scanner a("one 'a,b' two");
  char buf[16];
  ASSERT_EQ(XPL_OK, xpl_pop_string(&a.s, buf, sizeof buf));
  EXPECT_STREQ("one", buf);
  // Popping a word leaves the cursor right behind it; this step passes the blanks and the quoted
  // comment, whose comma does not count as a separator.
  xpl_skip_blanks(&a.s);
  ASSERT_EQ(XPL_OK, xpl_pop_string(&a.s, buf, sizeof buf));
  EXPECT_STREQ("two", buf);

  Scanner b("x 'never closed");
  xpl_pop_string(&b.s, buf, sizeof buf);
  xpl_skip_blanks(&b.s);
  EXPECT_EQ(0, *b.s.cursor);
  EXPECT_EQ(XPL_NOT_COMMENT, xpl_skip_comment(&b.s));
}

TEST(Scanner, NumbersPopInBaseZero) {
  // Base zero takes the base from the prefix: 0x1F is 31 and 010 is octal 8. For 12ab the status
  // reports the bad tail, yet the leading 12 is still stored.
  struct Case { const char* text; int status; long value; } cases[] = {
      {"0x1F", XPL_OK, 31}, {"12ab", XPL_NOT_NUMBER, 12}, {"010", XPL_OK, 8}, {"-7,", XPL_OK, -7}};
  for (const Case& c : cases) {
    Scanner sc(c.text);
    long v = -1;
    EXPECT_EQ(c.status, xpl_pop_long(&sc.s, &v)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
  Scanner d("2.5");
  double x = 0;
  EXPECT_EQ(XPL_OK, xpl_pop_double(&d.s, &x));
  EXPECT_EQ(2.5, x);
}

TEST(Scanner, TooLongTokenLeavesTheCursor) {
  Scanner sc("\"abcdefgh\" rest");
  char buf[4];
  EXPECT_EQ(XPL_BUFFER_TOO_SMALL, xpl_pop_string(&sc.s, buf, sizeof buf));
  // The cursor has not moved, so the same token can be popped again into a larger buffer.
  EXPECT_EQ(sc.s.text, sc.s.cursor);
  Scanner open("\"no end");
  char big[32];
  EXPECT_EQ(XPL_UNTERMINATED, xpl_pop_string(&open.s, big, sizeof big));
  EXPECT_EQ(open.s.text, open.s.cursor);
}

int gCalls = 0;
int countCall(xpl_state*) {
  ++gCalls;
  return 0;
}

TEST(Scanner, KeywordsEndOnlyAtNarrowSeparators) {
  xpl_func_info_t table[] = {{"select", countCall}, {"from", countCall}, {nullptr, nullptr}};
  Scanner a("from\tx", table);
  xpl_func_info_t* e = nullptr;
  EXPECT_EQ(XPL_OK, xpl_peek_func(&a.s, &e));
  ASSERT_NE(nullptr, e);
  EXPECT_STREQ("from", e->name);
  Scanner b("from.x", table);
  // A dot does not end a keyword as the tab above does, so a path beginning with a keyword's
  // letters is not taken for it.
  EXPECT_EQ(XPL_NOT_FOUND, xpl_peek_func(&b.s, &e));
  Scanner c("select, from ,, from", table);
  gCalls = 0;
  EXPECT_EQ(XPL_OK, xpl_run(&c.s));
  // One select and two from; the commas, including the doubled one, are passed over.
  EXPECT_EQ(3, gCalls);
  Scanner d("from , , x", table);
  xpl_step(&d.s);
  // The step ran from, and the comma right after it means it has no parameter, even though x comes
  // later.
  EXPECT_EQ(XPL_NO_PARAM, xpl_has_param(&d.s));
}

std::string gOut;
// These words push the conditions the branches test, while A, B and C record in gOut which
// branches ran.
int wordT(xpl_state* s) { return xpl_push_bool(s, 1); }
int wordF(xpl_state* s) { return xpl_push_bool(s, 0); }
int wordA(xpl_state*) { gOut += 'A'; return 0; }
int wordB(xpl_state*) { gOut += 'B'; return 0; }
int wordC(xpl_state*) { gOut += 'C'; return 0; }

TEST(Scanner, ConditionalWordsChooseOneBranch) {
  xpl_func_info_t table[] = {{"if", _xpl_core_if},       {"then", _xpl_core_then},
                             {"elseif", _xpl_core_elseif}, {"else", _xpl_core_else},
                             {"endif", _xpl_core_endif}, {"and", _xpl_core_and},
                             {"or", _xpl_core_or},       {"not", _xpl_core_not},
                             {"yield", _xpl_core_yield}, {"T", wordT},
                             {"F", wordF},               {"A", wordA},
                             {"B", wordB},               {"C", wordC},
                             {nullptr, nullptr}};
  // In the nested case the inner if picks B, and its endif must close only the inner block so that
  // C still runs. In the last case yield stops the run before B.
  struct Case { const char* program; const char* out; } cases[] = {
      {"if T then A else B endif C", "AC"},
      {"if F then A else B endif C", "BC"},
      {"if F then A elseif T then B else C endif", "B"},
      {"if T and F then A else B endif", "B"},
      {"if F or T then A endif", "A"},
      {"if not F then if F then A else B endif C endif", "BC"},
      {"A yield B", "A"},
  };
  for (const Case& c : cases) {
    Scanner sc(c.program, table);
    gOut.clear();
    xpl_run(&sc.s);
    EXPECT_EQ(c.out, gOut) << c.program;
  }
}

}  // namespace
