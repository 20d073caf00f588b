// The demo book's mini-games played by scripted input, each run opening the
// book on its game's page of the Play spread (a copy of the title folder
// whose configuration names that start page): the drawing game draws,
// records a voice note through the microphone and saves both, and its wheel
// turns to another picture; the robot puzzle is solved; the zero-gravity
// game collects objects of every kind, moves its hand with the keys and a
// finger, shows when its time is up and is closed; the step-by-step
// stones are tapped in order. Each game's end takes the page on.
#include "support/BookRun.h"
#include "support/SoundFile.h"

#include "BookDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using bookrun::BookRun;
using bookrun::Input;

// The book opened on page `page` (from 1) of the Play spread.
bool titleStartingAt(const std::string& work, int page) { return bookrun::titleStartingAt(work, 3, page); }

void add(std::vector<Input>& to, const std::vector<Input>& more) { to.insert(to.end(), more.begin(), more.end()); }

bool printed(const bookrun::RunResult& r, const std::string& event) {
  return r.out.find("MiniGame event " + event) != std::string::npos;
}

// Global page numbers of the Play spread's pages (after 2 + 2 + 7 pages).
constexpr int kPlay2 = 12, kPlay3 = 13, kPlay4 = 14;
// The frame by which the game has surely started: the spread's load on the
// worker takes tens of frames, then the zero-gravity hand rises for 70;
// both were done by frame 210 in quiet runs, and a busy machine gets the
// rest.
constexpr int kReady = 400;

TEST(MiniGameE2E, TheDrawingGameDrawsRecordsAVoiceNoteAndSavesBoth) {
  BookRun book;
  ASSERT_TRUE(titleStartingAt(book.work(), 1));
  // A red crayon stroke across the board, the tape pressed to record and
  // pressed again about a second later, then the check mark to save.
  std::vector<Input> input = {{kReady, "touch-down 80 100"}, {kReady + 3, "touch-move 120 120"},
                              {kReady + 6, "touch-move 160 100"}, {kReady + 9, "touch-up 160 100"}};
  add(input, bookrun::tap(kReady + 20, 332, 88));
  add(input, bookrun::tap(kReady + 90, 332, 88));
  add(input, bookrun::tap(kReady + 110, 264, 54));
  bookrun::RunResult r = book.run(kReady + 140, input, {kReady - 1, kReady + 139});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(printed(r, "Game_Intro1 0"));
  EXPECT_TRUE(printed(r, "OnRecord_btn 0"));
  EXPECT_TRUE(printed(r, "OffRecord_btn 0"));
  EXPECT_TRUE(printed(r, "Saved_btn 0"));
  EXPECT_EQ(bookrun::failureLines(r.out), "") << "every look the game plays is there";

  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kReady - 1, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 120, 150), 0xFFFFFF)) << "the board before drawing";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 380, 80), 0xD8D8D8)) << "an empty thumbnail slot";
  ASSERT_TRUE(book.screenshot(kReady + 139, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 100, 110), 0xFF0000, 40)) << "the stroke";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 380, 80), 0xFFFFFF, 24)) << "the saved drawing's thumbnail";

  // The drawing and its note under the page's name: the note holds what the
  // microphone heard between the two presses (16-bit mono at 16 kHz).
  int drawings = 0;
  double noteSeconds = 0;
  for (const auto& entry : fs::directory_iterator(book.saveFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("3_", 0) != 0) continue;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) ++drawings;
    sbtest::Sound note;
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".png.wav") == 0 && sbtest::readSound(entry.path().string(), note))
      noteSeconds = note.seconds();
  }
  EXPECT_EQ(drawings, 1);
  EXPECT_GT(noteSeconds, 0.5);  // more than half a second
  EXPECT_LT(noteSeconds, 2.0);  // and less than two
  EXPECT_TRUE(fs::exists(book.saveFolder() + "3_1-PictureMap"));
}

TEST(MiniGameE2E, TheDrawingGamesWheelTurnsToAnotherPicture) {
  BookRun book;
  ASSERT_TRUE(titleStartingAt(book.work(), 1));
  // Half a turn round the wheel (centre 290, 170), from its top clockwise.
  std::vector<Input> input = {{kReady, "touch-down 290 152"}, {kReady + 3, "touch-move 303 157"},
                              {kReady + 6, "touch-move 308 170"}, {kReady + 9, "touch-move 303 183"},
                              {kReady + 12, "touch-move 290 188"}, {kReady + 15, "touch-move 277 183"},
                              {kReady + 18, "touch-up 277 183"}};
  bookrun::RunResult r = book.run(kReady + 60, input, {kReady - 1, kReady + 59});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(printed(r, "Game_Spinner 1"));
  EXPECT_TRUE(printed(r, "Game_Image3 0")) << "the third picture of five, half a turn on";
  // The third picture's third ring (board at 30, 40; rings 35 apart).
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kReady - 1, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 130, 100), 0xFFFFFF)) << "the first picture has one ring";
  ASSERT_TRUE(book.screenshot(kReady + 59, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 130, 100), 0x202020, 40)) << "the third picture's third ring";
}

// The robot puzzle's map is placed at random from the clock when a run
// starts: the replay pressed at a fixed frame of the virtual clock always
// lays the same map (obstacles at column 4, rows 1 and 2, and at column 13,
// row 3; a grey stone at column 6, row 2), which the programs below walk
// round, five steps each, to the goal past the last column on row 2.
TEST(MiniGameE2E, TheRobotPuzzleIsSolvedWithTheGoalOnScreenAndTheControlsInPlace) {
  BookRun book;
  ASSERT_TRUE(titleStartingAt(book.work(), 2));
  const int kStripY = 256, kGoX = 314, kReplayX = 358, kCloseX = 398;
  const auto arrowX = [](char way) { return way == 'L' ? 70 : way == 'R' ? 94 : way == 'U' ? 118 : 142; };
  std::vector<Input> input = bookrun::tap(kReady, kReplayX, kStripY);
  // The count-in runs two seconds after the replay; touches wait for it.
  long frame = kReady + 160;
  for (const char* program : {"RRDRR", "URRRR", "RRRRR", "RRRRR", "RRRRR", "RRRRR", "UDUDR"}) {
    for (const char* way = program; *way; ++way, frame += 8) add(input, bookrun::tap(frame, arrowX(*way), kStripY));
    add(input, bookrun::tap(frame, kGoX, kStripY));
    frame += 300;  // time to walk five cells, turning and collecting on the way
  }
  std::vector<int> shots = {kReady - 1};
  for (long f = frame - 300; f < frame + 400; f += 20) shots.push_back((int)f);
  const int last = (int)frame + 500;
  shots.push_back(last - 1);
  bookrun::RunResult r = book.run(last, input, shots);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(printed(r, "Replay 0"));
  EXPECT_TRUE(printed(r, "CollectStone 1")) << "the grey stone on the way";
  EXPECT_FALSE(printed(r, "Obstacle")) << "the map was not the one the programs were written for";
  EXPECT_FALSE(printed(r, "OutScreen"));
  EXPECT_TRUE(printed(r, "Win 0"));
  EXPECT_TRUE(printed(r, "Outro 1")) << "one kind of stone collected";
  EXPECT_EQ(bookrun::failureLines(r.out), "") << "every label the game plays is there";
  // The robot's timeline starts the sound of a collected stone.
  bool gemSound = false;
  for (const std::string& line : book.journal()) gemSound = gemSound || line.find("robot_gem.wav") != std::string::npos;
  EXPECT_TRUE(gemSound);

  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kReady - 1, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay2);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, kCloseX, kStripY), 0xC03030)) << "the close button";
  // The band carries the page's title on the left and the clock on the right
  // (white letters and digits), clear of the map below it.
  const auto whiteIn = [&shot](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += bookrun::near(bookrun::colourAt(shot, x, y), 0xFFFFFF) ? 1 : 0;
    return n;
  };
  EXPECT_GT(whiteIn(14, 120, 0, 24), 40) << "the page's title";
  EXPECT_GT(whiteIn(420, 470, 0, 24), 20) << "the clock";
  // The well-done banner over the page seen from the far end: the goal's
  // flag on screen, the controls where they were.
  bool won = false;
  for (std::size_t i = 1; i + 1 < shots.size() && !won; ++i) {
    ASSERT_TRUE(book.screenshot(shots[i], shot));
    if (!bookrun::near(bookrun::colourAt(shot, 150, 100), 0xFFE040)) continue;
    won = true;
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 452, 143), 0xE02020)) << "the goal's flag, frame " << shots[i];
    EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, 452, 126), 0xE02020)) << "under the touch hint, frame " << shots[i];
    EXPECT_EQ(bookrun::colourAt(shot, bookdemo::kNextX - 8, bookdemo::kNextY), 0xFFFFFFu)
        << "the page's next arrow where it was, frame " << shots[i];
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, kCloseX, kStripY), 0xC03030)) << "frame " << shots[i];
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, kReplayX, kStripY), 0x3090E0)) << "frame " << shots[i];
  }
  EXPECT_TRUE(won) << "no screenshot shows the well-done banner";
  ASSERT_TRUE(book.screenshot(last - 1, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay3) << "the solved game's page went on to the next page";
}

TEST(MiniGameE2E, TheStepByStepStonesTappedInOrderEndTheGameAndThePage) {
  BookRun book;
  ASSERT_TRUE(titleStartingAt(book.work(), 4));
  // The second stone out of turn starts the row again; then all three.
  std::vector<Input> input = bookrun::tap(kReady, 258, 198);
  for (int i = 0; i < 3; ++i) add(input, bookrun::tap(kReady + 10 + 10 * i, 168 + 90 * i, 198));
  bookrun::RunResult r = book.run(kReady + 150, input, {kReady - 1, kReady + 149});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("StepByStep: step 2 out of turn"), std::string::npos);
  const std::size_t first = r.out.find("StepByStep: step 1"), done = r.out.find("StepByStep: all steps done");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(done, std::string::npos);
  EXPECT_LT(first, done);
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kReady - 1, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay4);
  ASSERT_TRUE(book.screenshot(kReady + 149, shot));
  EXPECT_NE(bookrun::pageShown(shot), kPlay4) << "the ended game's page went on";
}

TEST(MiniGameE2E, TheZeroGravityHandCollectsEveryKindOfObject) {
  BookRun book;
  ASSERT_TRUE(titleStartingAt(book.work(), 3));
  // The risen hand where it stands spans three of the five lanes the
  // objects fall down: left alone for half a minute it catches objects of
  // every counted kind. Then the close button.
  const std::vector<Input> input = bookrun::tap(kReady + 1900, 454, 44);
  bookrun::RunResult r = book.run(kReady + 2000, input, {kReady + 1999});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(printed(r, "Correct"));
  EXPECT_TRUE(printed(r, "CollectAll"));
  EXPECT_TRUE(printed(r, "OutGame 1")) << "the game ended with every kind collected";
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kReady + 1999, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay4);
}

TEST(MiniGameE2E, TheZeroGravityHandFollowsTheKeysAndTheFingerAndCloseEndsTheGameAndThePage) {
  BookRun book;
  ASSERT_TRUE(titleStartingAt(book.work(), 3));
  // The hand (232 wide) rises at x 83. The Right key held for 30 frames
  // moves it 4 pixels a frame to the right, the Left key for 10 frames back
  // by 40; a finger put down at x 150 takes its middle there and drags it
  // to x 360, then on to the right edge, where the game stops it; then the
  // close button.
  std::vector<Input> input = {{kReady, "buttons 4"}, {kReady + 30, "buttons 0"}, {kReady + 40, "buttons 8"},
                              {kReady + 50, "buttons 0"}, {kReady + 60, "touch-down 150 150"},
                              {kReady + 70, "touch-move 250 140"}, {kReady + 80, "touch-move 360 140"},
                              {kReady + 84, "touch-move 470 140"}, {kReady + 90, "touch-up 470 140"}};
  add(input, bookrun::tap(kReady + 120, 454, 44));
  const std::vector<int> shots = {kReady - 1,  kReady + 31, kReady + 51, kReady + 62,
                                  kReady + 82, kReady + 89, kReady + 239};
  bookrun::RunResult r = book.run(kReady + 240, input, shots);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(printed(r, "InGame 0"));
  EXPECT_TRUE(printed(r, "OutGame"));

  // The hand's left and right ends in each screenshot, on its row.
  const std::uint32_t hand = 0xF0A070;
  const struct {
    int frame, left;
  } expected[] = {{kReady - 1, 83},  {kReady + 31, 203}, {kReady + 51, 163},
                  {kReady + 62, -8}, {kReady + 82, 202}, {kReady + 89, 245}};
  sbtest::Image shot;
  for (const auto& e : expected) {
    ASSERT_TRUE(book.screenshot(e.frame, shot));
    EXPECT_EQ(bookrun::pageShown(shot), kPlay3);
    int first = -1, last = -1;
    for (int x = 0; x < shot.width; ++x)
      if (bookrun::near(bookrun::colourAt(shot, x, 216), hand)) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_NEAR(first, std::max(e.left, 0), 2) << "frame " << e.frame;
    EXPECT_NEAR(last, std::min(e.left + 231, 479), 2) << "frame " << e.frame;
  }
  // At the right edge the hand keeps clear of the next arrow (its 32 x 32
  // square at the bottom right), which shows whole.
  ASSERT_TRUE(book.screenshot(kReady + 89, shot));
  int handOnArrow = 0, arrow = 0;
  for (int y = 232; y < 264; ++y)
    for (int x = 440; x < 472; ++x) {
      const std::uint32_t c = bookrun::colourAt(shot, x, y);
      handOnArrow += bookrun::near(c, hand) ? 1 : 0;
      arrow += bookrun::near(c, 0xFFFFFF) ? 1 : 0;
    }
  EXPECT_EQ(handOnArrow, 0);
  EXPECT_GT(arrow, 200);
  ASSERT_TRUE(book.screenshot(kReady + 239, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay4) << "the closed game's page went on to the next page";
}

TEST(MiniGameE2E, WhenTheZeroGravityTimeIsUpACardSaysSoAndCloseGoesOn) {
  // A slow device's quarter-second frames: the game's minute (and the
  // seconds a caught star adds) runs out, the game stands still and the
  // time-up card comes up over it, the clock at 0:00; Close goes on.
  const char* const slow = "250";
  BookRun book;
  book.setFrameTimes(slow);
  ASSERT_TRUE(titleStartingAt(book.work(), 3));
  const std::vector<Input> input = {bookrun::at(118, "touch-down 454 44"), bookrun::at(118.3, "touch-up 454 44")};
  const int before = (int)bookrun::frameAtSeconds(slow, 30), up = (int)bookrun::frameAtSeconds(slow, 117.5),
            end = (int)bookrun::frameAtSeconds(slow, 121);
  bookrun::RunResult r = book.run(end + 1, input, {before, up, end});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(printed(r, "TimeUp"));
  const std::uint32_t card = 0xFFF0A0;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(before, shot));
  EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, 130, 150), card)) << "no card while the game runs";
  ASSERT_TRUE(book.screenshot(up, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay3);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 130, 150), card)) << "the time-up card";
  int words = 0;  // its words' dark pixels
  for (int y = 114; y < 146; ++y)
    for (int x = 130; x < 350; ++x) words += bookrun::near(bookrun::colourAt(shot, x, y), 0x603000, 40) ? 1 : 0;
  EXPECT_GT(words, 100) << "the card says the time is up";
  ASSERT_TRUE(book.screenshot(end, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay4) << "Close went on to the next page";
}

}  // namespace
