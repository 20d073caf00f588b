// The demo book's HUD from the launcher: the menu over a landed page, the
// table of contents with a card for every spread, jumping to another spread,
// the badge popup for reaching it, and on the next start the resume prompt,
// answered "No"; then the contents' last card.
#include "BookDemo.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using bookrun::BookRun;
using bookrun::Input;
using bookrun::Stage;
using bookrun::StagedRun;
using namespace bookdemo;

void add(std::vector<Input>& in, const std::vector<Input>& more) { in.insert(in.end(), more.begin(), more.end()); }

struct Shot {
  sbtest::Image image;
  std::uint32_t at(int x, int y) const { return bookrun::colourAt(image, x, y); }
  bool is(int x, int y, std::uint32_t colour) const { return bookrun::near(at(x, y), colour); }
  int page() const { return bookrun::pageShown(image); }
};

Shot shot(const BookRun& book, int frame) {
  Shot s;
  EXPECT_TRUE(book.screenshot(frame, s.image)) << "no screenshot of frame " << frame;
  return s;
}

// The reward popup on screen: its card and its medal at their resting place.
bool popupShown(const Shot& s) { return s.is(14, 150, kRewardCardColour) && s.is(56, 154, kRewardMedalColour); }

// The first run's stages: the input and screenshots of each are written for
// the frame its sound starts (the platform journal records it), and move
// with it.
std::vector<Stage> firstRun() {
  // The first page lands (its touch hint sounds); the menu opens the
  // contents, "River" is chosen.
  std::vector<Input> contents = bookrun::tap(50, kHudMenuX, kHudMenuY);
  add(contents, bookrun::tap(60, HudTocSpreadX(2), kHudTocSpreadY));
  // Once River1 has read itself aloud and landed, the badge is checked; its
  // popup shown and gone, the card of the story's end, read after the
  // activities.
  std::vector<Input> storyEnd = bookrun::tap(610, kHudMenuX, kHudMenuY);
  add(storyEnd, bookrun::tap(620, HudTocSpreadX(4), kHudTocSpreadY));
  return {{"the first page", bookrun::soundStart("hint_show.wav"), 7, contents, true},
          {"River1 read aloud", bookrun::soundStart("1_1_Level2_Story_TXT.wav"), 65, {}, true},
          {"the badge", bookrun::soundStart("UI/badge.wav"), 238, storyEnd, true},
          {"the story's end", bookrun::soundStart("4_1_Level1_Story_TXT.wav"), 625, {{800, "exit"}}, true}};
}
constexpr int kFirstRunFrames = 830;

// The second start's: the resume prompt (its sound), the first spread's
// second page (its touch hint), the games (their tune).
std::vector<Stage> secondRun() {
  std::vector<Input> answered = bookrun::tap(70, kResumeNoX, kResumeNoY);
  add(answered, bookrun::tap(90, kNextX, kNextY));
  std::vector<Input> games = bookrun::tap(150, kHudMenuX, kHudMenuY);
  add(games, bookrun::tap(160, HudTocSpreadX(5), kHudTocSpreadY));
  return {{"the resume prompt", bookrun::soundStart("UI/resume.wav"), 7, answered, true},
          {"the second page", bookrun::soundStart("hint_show.wav"), 93, games, true},
          {"the games", bookrun::soundStart("tune.mid"), 164, {{330, "exit"}}, true}};
}
constexpr int kSecondRunFrames = 360;

TEST(HudE2E, TheContentsJumpToASpreadThatEarnsABadgeAndTheNextStartOffersToResume) {
  const std::vector<Stage> first = firstRun();
  // The screenshots of each stage, where it came.
  std::vector<long> at;
  const auto frame = [&at](std::size_t stage, int written) { return (int)(written + at[stage]); };
  const StagedRun s = bookrun::runStaged(first, [&](BookRun& book, const std::vector<long>& moved) {
    at = moved;
    std::vector<int> frames = {frame(0, 45), frame(0, 56), frame(1, 200)};
    // River1 reads itself aloud before it lands (about three seconds), and
    // the badge is checked when it lands: the window after the jump covers both.
    for (int f = 210; f <= 600; f += 10) frames.push_back(frame(1, f));
    frames.push_back(frame(3, 790));
    return book.run(kFirstRunFrames + (int)moved.back(), bookrun::placed(first, moved), frames);
  });
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = *s.book;
  at = s.moved;

  // The landed page shows the menu button (its blue ring below the bars),
  // the contents closed.
  const Shot landed = shot(book, frame(0, 45));
  EXPECT_EQ(landed.page(), 0);
  EXPECT_TRUE(landed.is(kHudMenuX, kHudMenuY + 9, 0x3C5A78)) << std::hex << landed.at(kHudMenuX, kHudMenuY + 9);
  EXPECT_FALSE(landed.is(200, 120, kHudPanelColour));
  // The page's touch hint rests as a yellow star between its blinks.
  EXPECT_TRUE(landed.is(458, 106, 0xFFDC32)) << std::hex << landed.at(458, 106);

  // Open: the panel over the page, the page itself still there, a card for
  // every spread side by side (its white frame, the panel between cards).
  const Shot open = shot(book, frame(0, 56));
  EXPECT_TRUE(open.is(200, 120, kHudPanelColour)) << std::hex << open.at(200, 120);
  EXPECT_EQ(open.page(), 0);
  for (int card = 1; card <= 5; ++card) {
    const int x = HudTocSpreadX(card), gap = (HudTocSpreadX(2) - HudTocSpreadX(1)) / 2;
    EXPECT_TRUE(open.is(x, kHudTocSpreadY - 29, 0xFFFFFF)) << "card " << card;
    EXPECT_TRUE(open.is(x + gap, kHudTocSpreadY, kHudPanelColour)) << "right of card " << card;
  }

  // "River" loaded its spread and opened its first page, the contents closed.
  const Shot river = shot(book, frame(1, 200));
  EXPECT_EQ(river.page(), 2);
  EXPECT_FALSE(river.is(200, 120, kHudPanelColour));

  // Reaching the river completes badge 1: its popup slides in, stays long
  // enough to read (three seconds) and goes; the badge is logged as earned
  // and shown.
  int popupFrames = 0;
  for (int f = 210; f <= 600; f += 10) popupFrames += popupShown(shot(book, frame(1, f))) ? 1 : 0;
  EXPECT_GE(popupFrames, 17) << r.out;
  EXPECT_FALSE(popupShown(river));
  EXPECT_FALSE(popupShown(shot(book, frame(1, 600))));
  EXPECT_NE(r.out.find("AchievementEarned id: 1"), std::string::npos) << r.out;
  // The fourth card opened the story's end (Tale1).
  EXPECT_EQ(shot(book, frame(3, 790)).page(), 15);
  // A book the child leaves is logged as left normally.
  EXPECT_NE(r.out.find("TitleExit reason: 0"), std::string::npos) << r.out;

  // Started again on its first page, the book offers to go back to where
  // it was left; "No" closes the prompt and forgets it, so the next page is
  // the first spread's second page. There the contents' last card opens the
  // games.
  // (Each run of the second start begins from the player's data the first
  // run left.)
  const std::vector<Stage> second = secondRun();
  const StagedRun t = bookrun::runStaged(second, [&](BookRun& again, const std::vector<long>& moved) {
    at = moved;
    std::filesystem::copy(book.work() + "players", again.work() + "players", std::filesystem::copy_options::recursive);
    return again.run(kSecondRunFrames + (int)moved.back(), bookrun::placed(second, moved),
                     {frame(0, 60), frame(0, 80), frame(1, 140), frame(2, 320)});
  });
  ASSERT_EQ(t.failure, "");
  ASSERT_EQ(t.result.exitCode, 0) << t.result.err;
  at = t.moved;
  const Shot prompt = shot(*t.book, frame(0, 60));
  EXPECT_EQ(prompt.page(), 0);
  EXPECT_TRUE(prompt.is(240, 190, kResumeCardColour)) << std::hex << prompt.at(240, 190);
  EXPECT_FALSE(shot(*t.book, frame(0, 80)).is(240, 190, kResumeCardColour));
  EXPECT_EQ(shot(*t.book, frame(1, 140)).page(), 1);
  EXPECT_EQ(shot(*t.book, frame(2, 320)).page(), 11) << "Play1";
}

TEST(HudE2E, ABadgePopupOverTheOpenContentsLeavesEveryCardInSightAndUsable) {
  // The contents jumps to "River", whose landing earns a badge; while its
  // popup rests in the lower left corner the contents is opened again: the
  // popup covers none of its cards, and "Game 1" takes the child to the
  // first game. The jump is written for the first page's landing, the
  // contents opened again for the badge's sound, as are the screenshots.
  std::vector<Input> jump = bookrun::tap(50, kHudMenuX, kHudMenuY);
  add(jump, bookrun::tap(60, HudTocSpreadX(2), kHudTocSpreadY));
  std::vector<Input> again = bookrun::tap(300, kHudMenuX, kHudMenuY);
  add(again, bookrun::tap(340, HudTocGameX(1), kHudTocGameY));
  again.push_back({620, "exit"});
  const std::vector<Stage> stages = {{"the first page", bookrun::soundStart("hint_show.wav"), 7, jump, true},
                                     {"the badge", bookrun::soundStart("UI/badge.wav"), 238, again, true}};
  int m = 0;  // how far the badge's sound moved the frames written for it
  const StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    m = (int)moved.back();
    return book.run(640 + m, bookrun::placed(stages, moved), {320 + m, 600 + m});
  });
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const BookRun& book = *s.book;
  const Shot open = shot(book, 320 + m);
  ASSERT_TRUE(popupShown(open)) << "the badge's popup at rest with the contents open";
  ASSERT_TRUE(open.is(200, 120, kHudPanelColour)) << std::hex << open.at(200, 120);
  // Every card shows its face, a little in from its top left corner.
  for (int n = 1; n <= kTocSpreadCount; ++n)
    EXPECT_FALSE(open.is(HudTocSpreadX(n) - 28, kHudTocSpreadY - 22, kRewardCardColour)) << "spread card " << n;
  for (int n = 1; n <= 4; ++n)
    EXPECT_TRUE(open.is(HudTocGameX(n) - 28, kHudTocGameY - 14, 0xA050A0))
        << "game card " << n << " " << std::hex << open.at(HudTocGameX(n) - 28, kHudTocGameY - 14);
  EXPECT_EQ(shot(book, 600 + m).page(), 11) << "Play1";
}

TEST(HudE2E, TwoBadgesEarnedOneAfterTheOtherShowTwoPopups) {
  // "Fox" on Meadow1 opens the picture dictionary, which earns the
  // dictionary's badge at once; the word heard to its end in the popup earns
  // "Good Listener" while the first badge's popup is up. Each popup comes in
  // its turn, with its alert: the first, then the second once the first has
  // gone. The stages wait on the alerts (the platform journal); the
  // screenshots are written for them.
  constexpr int kTap = 30, kFirst = 31, kSecond = 245, kRest = 60;
  const std::vector<Stage> stages = {
      {"Meadow1", bookrun::soundStart("hint_show.wav"), 7, bookrun::tap(kTap, kStoryTextX + 14, kStoryTextY + 12), true},
      {"the dictionary popup", bookrun::soundStart("popup.wav"), kTap + 1, {}, true},
      {"the first badge's popup", bookrun::soundStart("UI/badge.wav"), kFirst, {}, true},
      {"the second badge's popup", bookrun::soundStart("UI/badge.wav"), kSecond, {{kSecond + 300, "exit"}}, true}};
  const StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    const int first = kFirst + (int)moved[2], second = kSecond + (int)moved[3];
    return book.run(second + 320, bookrun::placed(stages, moved), {first + kRest, second - 2, second + kRest});
  });
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const BookRun& book = *s.book;
  const int first = (int)s.at(2), second = (int)s.at(3);
  EXPECT_TRUE(popupShown(shot(book, first + kRest))) << "the first badge's popup at rest";
  EXPECT_FALSE(popupShown(shot(book, second - 2))) << "the first popup gone before the second comes";
  EXPECT_TRUE(popupShown(shot(book, second + kRest))) << "the second badge's popup at rest";
  // Both badges earned and shown: the dictionary's (3), then "Good Listener" (2).
  const std::string& log = s.result.out;
  const std::size_t finder = log.find("AchievementEarned id: 3"), listener = log.find("AchievementEarned id: 2");
  ASSERT_NE(finder, std::string::npos) << log;
  ASSERT_NE(listener, std::string::npos) << log;
  EXPECT_LT(finder, listener);
}

}  // namespace
