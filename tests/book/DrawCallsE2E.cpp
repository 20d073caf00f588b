// The demo book's draw calls per frame, counted by the GL draw shim
// preloaded into the runner (it writes each presented frame's draw calls).
// Every page of the book, started directly and run as it does with no input
// past its landing, makes at most 6 draw calls a steady frame and none more
// than 8: a page's pictures share its spread's sheet and draw before its
// texts, its UI (the HUD over it) draws from the UI sheet. The first River
// page is held to 8 only: its badge popup rises over it as it reads.
#include "support/BookRun.h"

#include "BookDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using bookrun::BookRun;
using bookrun::drawCalls;

constexpr int kFrames = 360;
// From here on a page has landed and its activity asks its first question.
constexpr int kSteadyFrom = 60;

TEST(DrawCallsE2E, EveryPageDrawsItsSheetsItsTextsAndItsUiInFewCalls) {
  const struct {
    const char* page;
    int spread, number;
    bool steady;    // held to the steady goal as well as the frame goal
  } pages[] = {{"Meadow1", 0, 1, true},        {"Meadow2", 0, 2, true},         {"River1", 1, 1, false},
               {"River2", 1, 2, true},         {"LearnShake", 2, 1, true},      {"LearnMarksman", 2, 2, true},
               {"LearnStrandfall", 2, 3, true}, {"LearnWordBuild", 2, 4, true}, {"LearnDragDrop", 2, 5, true},
               {"LearnTracing", 2, 6, true},   {"LearnEOB", 2, 7, true},        {"Play1", 3, 1, true},
               {"Play2", 3, 2, true},          {"Play3", 3, 3, true},           {"Play4", 3, 4, true},
               {"Tale1", 4, 1, false},         {"Tale2", 4, 2, false},          {"Tale3", 4, 3, false}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    BookRun book;
    ASSERT_TRUE(bookrun::titleStartingAt(book.work(), p.spread, p.number));
    const std::string log = book.logDrawCalls();
    const bookrun::RunResult r =
        book.run(kFrames, {}, {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<int> calls = bookrun::drawCalls(log);
    ASSERT_GE(calls.size(), (std::size_t)kFrames - 1);
    // Every steady frame, not only their mean: a page that makes more calls
    // now and then (an effect over its question, say) keeps to the goal too.
    if (p.steady) {
      EXPECT_LE(*std::max_element(calls.begin() + kSteadyFrom, calls.end()), bookrun::kSteadyDrawCalls);
    }
    EXPECT_LE(*std::max_element(calls.begin(), calls.end()), bookrun::kDrawCallsAtMost);
    // The page drew: not a blank run that makes no calls.
    EXPECT_GE(*std::min_element(calls.begin() + kSteadyFrom, calls.end()), 2);
  }
}

}  // namespace
