// The demo book's draw calls per frame, counted by the GL draw shim
// preloaded into the runner (it writes each presented frame's draw calls),
// on the pages that draw texts over their pictures: a reading page, the
// same with the table of contents open over it (a card and a caption for
// each spread and each game), the first River page with the badge popup
// over it, the binary choice with a
// word on each card, the word builder with a letter on each tile, drag and
// drop with its row of letter tiles and the end-of-book quiz. Each page
// starts the book and runs, as it does with no input, past its first
// question; the UI over it (HUD, activity HUD, popup) is counted with it.
// A page's pictures share its spread's sheet and the UI's share the UI
// sheet, and texts do not split the runs of pictures they do not cover, so
// a steady frame makes at most 6 draw calls and no frame more than 8.
#include "support/BookRun.h"

#include "BookDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using bookrun::BookRun;

constexpr int kFrames = 360;
// From here on a page has landed and its activity asks its first question.
constexpr int kSteadyFrom = 60;
constexpr double kSteadyGoal = 6;
constexpr int kFrameGoal = 8;

// The draw calls of each frame from the shim's log ("frame calls t..:..").
std::vector<int> drawCalls(const std::string& log) {
  std::vector<int> calls;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    long frame = 0;
    int count = 0;
    if (fields >> frame >> count) calls.push_back(count);
  }
  return calls;
}

TEST(DrawCallsE2E, PagesWithTextsOverTheirPicturesDrawInFewCalls) {
  const struct {
    const char* page;
    int spread, number;
    bool contents;  // the HUD's menu tapped: the table of contents shows
  } pages[] = {{"Meadow1", 0, 1, false},        {"Meadow1", 0, 1, true},        {"River1", 1, 1, false},
               {"River2", 1, 2, false},         {"LearnWordBuild", 2, 4, false}, {"LearnDragDrop", 2, 5, false},
               {"LearnEOB", 2, 7, false}};
  const std::string title = sbtest::env("SB_BOOK_TITLE_DIR");
  for (const auto& p : pages) {
    SCOPED_TRACE(std::string(p.page) + (p.contents ? " with the table of contents" : ""));
    BookRun book;
    ::setenv("SB_BOOK_TITLE_DIR", title.c_str(), 1);
    ASSERT_TRUE(bookrun::titleStartingAt(book.work(), p.spread, p.number));
    const std::string log = book.work() + "/draws.txt";
    book.preload(sbtest::env("SB_GL_DRAW_SHIM"), {"SB_GL_DRAW_LOG=" + log});
    const bookrun::RunResult r =
        book.run(kFrames, p.contents ? bookrun::tap(kSteadyFrom - 20, bookdemo::kHudMenuX, bookdemo::kHudMenuY)
                                     : std::vector<bookrun::Input>{},
                 {kFrames - 10});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<int> calls = drawCalls(log);
    ASSERT_GE(calls.size(), (std::size_t)kFrames - 1);
    double steady = 0;
    for (std::size_t i = kSteadyFrom; i < calls.size(); ++i) steady += calls[i];
    steady /= (double)(calls.size() - kSteadyFrom);
    EXPECT_LE(steady, kSteadyGoal);
    EXPECT_LE(*std::max_element(calls.begin(), calls.end()), kFrameGoal);
    // The page drew: not a blank run that makes no calls.
    EXPECT_GE(*std::min_element(calls.begin() + kSteadyFrom, calls.end()), 2);
    if (p.contents) {
      // The table of contents was open: its panel shows.
      sbtest::Image shot;
      ASSERT_TRUE(book.screenshot(kFrames - 10, shot));
      EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 200, 120), bookdemo::kHudPanelColour));
    }
  }
  ::setenv("SB_BOOK_TITLE_DIR", title.c_str(), 1);
}

}  // namespace
