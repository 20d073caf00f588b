// The demo book's draw calls per frame, counted by the GL draw shim
// preloaded into the runner (it writes each presented frame's draw calls).
// Every page of the book, started directly and run as it does with no input
// past its landing, makes at most 6 draw calls in any frame: a page's
// pictures (its name among them) share its spread's sheet and draw before
// its texts, its UI (the HUD over it) draws from the UI sheet. A badge
// popup rising over a page as it reads keeps within the same 6.
#include "support/BookRun.h"

#include "BookDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <sstream>

namespace {

using bookrun::BookRun;
using bookrun::drawCalls;

constexpr int kFrames = 360;
// From here on a page has landed and its activity asks its first question.
constexpr int kSteadyFrom = 60;

struct Page {
  const char* page;
  int spread, number;
};
const Page kPages[] = {{"Meadow1", 0, 1},         {"Meadow2", 0, 2},        {"River1", 1, 1},
                       {"River2", 1, 2},          {"LearnShake", 2, 1},     {"LearnMarksman", 2, 2},
                       {"LearnStrandfall", 2, 3}, {"LearnWordBuild", 2, 4}, {"LearnDragDrop", 2, 5},
                       {"LearnTracing", 2, 6},    {"LearnEOB", 2, 7},       {"Play1", 3, 1},
                       {"Play2", 3, 2},           {"Play3", 3, 3},          {"Play4", 3, 4},
                       {"Tale1", 4, 1},           {"Tale2", 4, 2},          {"Tale3", 4, 3}};

void PrintTo(const Page& p, std::ostream* out) { *out << p.page; }

// One test per page, so the pages' runs go side by side.
class DrawCallsE2E : public testing::TestWithParam<Page> {};

TEST_P(DrawCallsE2E, DrawsItsSheetsItsTextsAndItsUiInFewCalls) {
  const Page& p = GetParam();
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), p.spread, p.number));
  const std::string log = book.logDrawCalls();
  const bookrun::RunResult r = book.run(kFrames, {}, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<int> calls = bookrun::drawCalls(log);
  ASSERT_GE(calls.size(), (std::size_t)kFrames - 1);
  // Every steady frame, not only their mean: a page that makes more calls
  // now and then (an effect over its question, say) keeps to the goal too.
  EXPECT_LE(*std::max_element(calls.begin() + kSteadyFrom, calls.end()), bookrun::kSteadyDrawCalls);
  EXPECT_LE(*std::max_element(calls.begin(), calls.end()), bookrun::kDrawCallsAtMost);
  // The page drew: not a blank run that makes no calls.
  EXPECT_GE(*std::min_element(calls.begin() + kSteadyFrom, calls.end()), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryPage, DrawCallsE2E, testing::ValuesIn(kPages),
                         [](const testing::TestParamInfo<Page>& info) { return std::string(info.param.page); });

TEST(DrawCallsE2E, TheDictionaryPopupWithTheBadgePopupOverItKeepsToTheSameCalls) {
  // "Fox" on Meadow1 opens the picture dictionary's popup, and looking a word
  // up earns a badge whose popup rises over it: both are up together for
  // most of the run, and every frame of it keeps to the goal. The tap is
  // written for the page's landing (its touch hint sounds), the run's end
  // and its screenshot for the popup's opening (its sound), and move with
  // them.
  constexpr int kTap = 30, kRun = 500, kBoth = 200;
  const std::vector<bookrun::Stage> stages = {
      {"Meadow1", bookrun::soundStart("hint_show.wav"), 7,
       bookrun::tap(kTap, bookdemo::kStoryTextX + 14, bookdemo::kStoryTextY + 12), true},
      {"the dictionary popup", bookrun::soundStart("popup.wav"), kTap + 1, {}, true}};
  int m = 0;  // how far the popup's opening moved the frames written for it
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    m = (int)moved.back();
    book.logDrawCalls();
    return book.run(kRun + m, bookrun::placed(stages, moved), {kBoth + m});
  });
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = *s.book;
  const std::string log = book.drawCallLog();
  // Both popups were up: the dictionary's card and the badge's medal.
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kBoth + m, shot));
  const int cardX = bookdemo::kDictionaryCardX + 12, cardY = bookdemo::kDictionaryCardY + bookdemo::kDictionaryCardH - 12;
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, cardX, cardY), bookdemo::kDictionaryCardColour)) << "the dictionary";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 56, 154), bookdemo::kRewardMedalColour)) << "the badge";
  const std::vector<int> calls = bookrun::drawCalls(log);
  ASSERT_GE(calls.size(), (std::size_t)(kRun + m) - 1);
  const auto most = std::max_element(calls.begin(), calls.end());
  // (The log's first line with that many calls names their textures.)
  std::istringstream lines(sbtest::readFile(log));
  std::string line;
  int frame = 0, count = 0;
  while (std::getline(lines, line) && !(std::istringstream(line) >> frame >> count && count == *most)) {
  }
  EXPECT_LE(*most, bookrun::kDrawCallsAtMost) << line;
}

}  // namespace
