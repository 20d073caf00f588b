// The demo book's mini-games played by scripted input, each run opening the
// book on its game's page of the Play spread (a copy of the title folder
// whose configuration names that start page): the drawing game draws,
// records a voice note through the microphone and saves both, and its wheel
// turns to another picture, by a drag or a tap; the robot puzzle is solved,
// its Go grey until five steps are set, and runs out of time; the
// zero-gravity game collects objects of every kind, counts past ten, moves
// its hand with its two keys, shows when its time is up and is
// closed; the step-by-step stones are tapped in order. Each game's moments
// sound (GameSounds.h), and each game's end takes the page on.
#include "support/BookRun.h"
#include "support/SoundFile.h"

#include "BookDemo.h"
#include "GameSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using bookrun::BookRun;
using bookrun::Input;
using bookrun::loudest;

// The book opened on page `page` (from 1) of the Play spread.
bool titleStartingAt(const std::string& work, int page) { return bookrun::titleStartingAt(work, 3, page); }

void add(std::vector<Input>& to, const std::vector<Input>& more) { to.insert(to.end(), more.begin(), more.end()); }

bool printed(const bookrun::RunResult& r, const std::string& event) {
  return r.out.find("MiniGame event " + event) != std::string::npos;
}

// Global page numbers of the Play spread's pages (after 2 + 2 + 7 pages).
constexpr int kPlay1 = 11, kPlay2 = 12, kPlay3 = 13, kPlay4 = 14;
// A run's input, its frames and its screenshots are written for the frame
// on which the game's page first shows (kShown, as it came in runs opened on
// it), and move with that frame (bookrun::runStaged); it is looked for among
// the screenshots of each frame up to kWatched. The first touch comes at
// kReady: the game has started and the zero-gravity hand has risen by then.
constexpr long kShown = 5;
constexpr int kWatched = 120, kReady = 400;

// A run of the book opened on page `page` of the Play spread, as above.
struct Played {
  bookrun::StagedRun staged;
  // A frame the run was written for, where the page's first frame came.
  int at(long written) const { return (int)(written + (staged.moved.empty() ? 0 : staged.moved[0])); }
  const BookRun& book() const { return *staged.book; }
  const bookrun::RunResult& result() const { return staged.result; }
};

// A slow device's frames: a quarter of a second each.
const char* const kSlow = "250";
constexpr double kSlowFrameSeconds = 0.25;

// On `slow` frames (kSlow), input timed in seconds (bookrun::at) moves by
// the seconds of the frames the page's first frame moved.
Played play(int page, const std::vector<Input>& input, int frames, const std::vector<int>& shots, bool slow = false) {
  const std::vector<bookrun::Stage> stages = {
      {"Play" + std::to_string(page), bookrun::pageOnScreen(kPlay1 + page - 1), kShown, input, false, 0, true}};
  Played p;
  p.staged = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!titleStartingAt(book.work(), page)) return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    book.setFrameTimes(slow ? kSlow : "");
    std::vector<int> all = bookrun::everyFrame(0, kWatched);
    for (int f : shots)
      if (f + moved[0] > kWatched) all.push_back(f + (int)moved[0]);
    std::vector<Input> placed = bookrun::placed(stages, moved);
    for (Input& i : placed)
      if (i.seconds >= 0) i.seconds += (double)moved[0] * (slow ? kSlowFrameSeconds : 1.0 / 60);
    return book.run(frames + (int)moved[0], placed, all);
  });
  return p;
}

// How loud a game's sound is between two frames of a run at 60 frames a
// second, and the same before its page's game started (a quiet page).
double heard(const std::vector<std::int16_t>& wav, const bookdemo::GameSound& s, long from, long to) {
  return loudest(wav, from, to, s.hz);
}
// A sound at least this loud sounded (the shortest, the robot's 90 ms
// arrow, measures about 400 at the book's loudness); a page without it stays
// below a twelfth of it.
constexpr double kSounded = 300, kQuiet = 25;

// The seven-segment digit (the Play spread's, 10 x 16, white, drawn `scale`
// times its size) whose top-left corner is at (x, y): 0..9, -1 when it
// shows nothing, -2 for no digit.
int digitAt(const sbtest::Image& shot, int x, int y, int scale = 1) {
  static const int kSegments[7][2] = {{5, 1}, {9, 4}, {9, 11}, {5, 15}, {1, 11}, {1, 4}, {5, 8}};  // a..g
  static const char* const kDigits[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                          "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
  std::string lit;
  for (int k = 0; k < 7; ++k)
    if (bookrun::near(bookrun::colourAt(shot, x + scale * kSegments[k][0], y + scale * kSegments[k][1]), 0xFFFFFF))
      lit += (char)('a' + k);
  if (lit.empty()) return -1;
  for (int d = 0; d < 10; ++d)
    if (lit == kDigits[d]) return d;
  return -2;
}

// The stepping stones' win card.
constexpr std::uint32_t kSbWinCard = 0xC8F0A0;

// The pictures of the drawing game's board: picture k has k rings in a row
// (the board at 30, 40; rings 35 apart, 16 round, on its middle row).
int ringsShown(const sbtest::Image& shot) {
  int rings = 0;
  for (int k = 0; k < 5; ++k)
    rings += bookrun::near(bookrun::colourAt(shot, 30 + 30 + 35 * k - 15, 115), 0x202020, 60) ? 1 : 0;
  return rings;
}

TEST(MiniGameE2E, TheDrawingGameDrawsRecordsAVoiceNoteAndSavesBoth) {
  // A red crayon stroke across the board, the tape pressed to record and
  // pressed again about a second later, then the check mark to save.
  std::vector<Input> input = {{kReady, "touch-down 80 100"}, {kReady + 3, "touch-move 120 120"},
                              {kReady + 6, "touch-move 160 100"}, {kReady + 9, "touch-up 160 100"}};
  add(input, bookrun::tap(kReady + 20, 332, 88));
  add(input, bookrun::tap(kReady + 90, 332, 88));
  add(input, bookrun::tap(kReady + 110, 264, 54));
  const Played p = play(1, input, kReady + 140, {kReady - 1, kReady + 139});
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  const int ready = p.at(kReady);
  EXPECT_TRUE(printed(r, "Game_Intro1 0"));
  EXPECT_TRUE(printed(r, "OnRecord_btn 0"));
  EXPECT_TRUE(printed(r, "OffRecord_btn 0"));
  EXPECT_TRUE(printed(r, "Saved_btn 0"));
  EXPECT_EQ(bookrun::failureLines(r.out), "") << "every look the game plays is there";

  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(ready - 1, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 120, 150), 0xFFFFFF)) << "the board before drawing";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 380, 80), 0xD8D8D8)) << "an empty thumbnail slot";
  ASSERT_TRUE(book.screenshot(ready + 139, shot));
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
  // Half a turn round the wheel (centre 290, 170), from its top clockwise.
  std::vector<Input> input = {{kReady, "touch-down 290 152"}, {kReady + 3, "touch-move 303 157"},
                              {kReady + 6, "touch-move 308 170"}, {kReady + 9, "touch-move 303 183"},
                              {kReady + 12, "touch-move 290 188"}, {kReady + 15, "touch-move 277 183"},
                              {kReady + 18, "touch-up 277 183"}};
  const Played p = play(1, input, kReady + 60, {kReady - 1, kReady + 59});
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  const int ready = p.at(kReady);
  EXPECT_TRUE(printed(r, "Game_Spinner 1"));
  EXPECT_TRUE(printed(r, "Game_Image3 0")) << "the third picture of five, half a turn on";
  // The third picture's third ring (board at 30, 40; rings 35 apart).
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(ready - 1, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 130, 100), 0xFFFFFF)) << "the first picture has one ring";
  ASSERT_TRUE(book.screenshot(ready + 59, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 130, 100), 0x202020, 40)) << "the third picture's third ring";
}

TEST(MiniGameE2E, EachTapOnTheDrawingGamesWheelTurnsItToAnotherPicture) {
  // Six taps on the wheel (centre 290, 170), a second apart, on its middle
  // and off it; a picture a notch on each time, round the five and on.
  const int taps[][2] = {{290, 170}, {300, 176}, {283, 162}, {290, 178}, {296, 166}, {290, 170}};
  std::vector<Input> input;
  std::vector<int> shots = {kReady - 1};
  for (int i = 0; i < 6; ++i) {
    add(input, bookrun::tap(kReady + 60 * i, taps[i][0], taps[i][1]));
    shots.push_back(kReady + 60 * i + 40);
  }
  const Played p = play(1, input, shots.back() + 1, shots);
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  std::vector<int> rings;
  sbtest::Image shot;
  for (int frame : shots) {
    ASSERT_TRUE(book.screenshot(p.at(frame), shot));
    rings.push_back(ringsShown(shot));
  }
  EXPECT_EQ(rings, (std::vector<int>{1, 2, 3, 4, 5, 1, 2})) << "the picture a tap turns the wheel to";
}

// The robot puzzle's map is placed at random from the clock when a run
// starts: the replay pressed at the same frame of the virtual clock (its
// page's first frame come where it did) always lays the same map
// (obstacles at column 4, rows 1 and 2, and at column 13, row 3; a grey
// stone at column 6, row 2), which the programs below walk round, five
// steps each, to the goal past the last column on row 2.
TEST(MiniGameE2E, TheRobotPuzzleIsSolvedWithTheGoalOnScreenAndTheControlsInPlace) {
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
  const Played p = play(2, input, last, shots);
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  const int ready = p.at(kReady);
  EXPECT_TRUE(printed(r, "Replay 0"));
  EXPECT_TRUE(printed(r, "CollectStone 1")) << "the grey stone on the way";
  EXPECT_FALSE(printed(r, "Obstacle")) << "the map was not the one the programs were written for";
  EXPECT_FALSE(printed(r, "OutScreen"));
  EXPECT_TRUE(printed(r, "Win 0"));
  EXPECT_TRUE(printed(r, "Outro 1")) << "one kind of stone collected";
  EXPECT_EQ(bookrun::failureLines(r.out), "") << "every label the game plays is there";
  // The robot's timeline starts the sound of a collected stone; each arrow
  // clicks, Go sets the robot's motor going, the goal sounds a fanfare. The
  // page is quiet before the first touch.
  bool gemSound = false;
  for (const std::string& line : book.journal()) gemSound = gemSound || line.find("robot_gem.wav") != std::string::npos;
  EXPECT_TRUE(gemSound);
  const std::vector<std::int16_t> wav = book.wavSamples();
  for (const bookdemo::GameSound* s : {&bookdemo::kRobotArrow, &bookdemo::kRobotGo, &bookdemo::kRobotGem,
                                       &bookdemo::kGameWin}) {
    EXPECT_GT(heard(wav, *s, ready + 160, p.at(frame + 400)), kSounded) << s->cue;
    EXPECT_LT(heard(wav, *s, p.at(60), ready - 1), kQuiet) << s->cue;
  }

  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(ready - 1, shot));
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
    ASSERT_TRUE(book.screenshot(p.at(shots[i]), shot));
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
  ASSERT_TRUE(book.screenshot(p.at(last - 1), shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay3) << "the solved game's page went on to the next page";
}

TEST(MiniGameE2E, TheRobotPuzzlesGoIsGreyUntilItsFiveStepsAreSet) {
  // Go stands grey while a step is still empty, so a child sees that it
  // does not go yet; green once the five steps are set.
  const int kStripY = 256, kRightX = 94;
  std::vector<Input> input;
  for (int i = 0; i < 5; ++i) add(input, bookrun::tap(kReady + 10 * i, kRightX, kStripY));
  const std::vector<int> shots = {kReady - 1, kReady + 35, kReady + 55};
  const Played p = play(2, input, kReady + 56, shots);
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  EXPECT_TRUE(printed(r, "Arrow 5"));
  // Go's face left of its play sign.
  const struct {
    int frame;
    std::uint32_t colour;
    const char* what;
  } expected[] = {{kReady - 1, 0x9A9A9A, "no step set"}, {kReady + 35, 0x9A9A9A, "four steps set"},
                  {kReady + 55, 0x30B030, "five steps set"}};
  sbtest::Image shot;
  for (const auto& e : expected) {
    ASSERT_TRUE(book.screenshot(p.at(e.frame), shot));
    EXPECT_EQ(bookrun::pageShown(shot), kPlay2);
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 302, kStripY), e.colour, 8))
        << e.what << ": " << std::hex << bookrun::colourAt(shot, 302, kStripY);
  }
}

TEST(MiniGameE2E, WhenTheRobotPuzzlesTimeRunsOutACardSaysSoBeforeThePageGoesOn) {
  // A slow device's quarter-second frames: the robot walks ten cells along
  // its row, which takes the camera (and the HUD with it) to the right, and
  // stops short of the goal; the game's two minutes run out, and the game
  // ends. The page shows the time-up card over the game, its words on it
  // wherever the camera is, with its sound, and goes on after it.
  // The replay at the same time (its page's first frame come where it did)
  // lays the same map each run, its robot's row clear for the ten cells
  // (see the solved puzzle above); its count-in and each walk of five cells
  // (a cell in 18 frames, whatever their length) are over before the next
  // touches. The touches, timed in seconds, and the screenshots are written
  // for the page's first frame at kShown and move with it.
  const int kStripY = 256, kRightX = 94, kGoX = 314, kReplayX = 358;
  std::vector<Input> input;
  const auto tapAt = [&input](double seconds, int x, int y) {
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y);
    input.push_back(bookrun::at(seconds, "touch-down" + at));
    input.push_back(bookrun::at(seconds + 0.5, "touch-up" + at));
  };
  tapAt(7, kReplayX, kStripY);
  for (double program : {12.5, 45.0}) {
    for (int i = 0; i < 5; ++i) tapAt(program + i, kRightX, kStripY);
    tapAt(program + 5, kGoX, kStripY);
  }
  const int end = (int)bookrun::frameAtSeconds(kSlow, 200);
  std::vector<int> shots;
  for (int f = (int)bookrun::frameAtSeconds(kSlow, 100); f <= end; f += 2) shots.push_back(f);
  const Played p = play(2, input, end + 1, shots, true);
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  EXPECT_TRUE(printed(r, "Replay 0"));
  EXPECT_EQ(sbtest::count(r.out, "MiniGame event Go "), 2) << "both programs set off";
  EXPECT_FALSE(printed(r, "Obstacle")) << "the map was not the one the programs were written for";
  EXPECT_FALSE(printed(r, "OutScreen"));
  EXPECT_FALSE(printed(r, "Win"));
  EXPECT_TRUE(printed(r, "Outro 0"));
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  const std::uint32_t card = 0xFFF0A0;
  int cardFrom = -1, cardTo = -1, nextPage = -1;
  sbtest::Image shot;
  for (int written : shots) {
    const int f = p.at(written);
    ASSERT_TRUE(book.screenshot(f, shot));
    const bool onCard = bookrun::near(bookrun::colourAt(shot, 130, 150), card);
    if (onCard && cardFrom < 0) cardFrom = f;
    if (onCard) cardTo = f;
    if (bookrun::pageShown(shot) == kPlay3 && nextPage < 0) nextPage = f;
    if (onCard) {
      EXPECT_EQ(bookrun::pageShown(shot), kPlay2) << "frame " << f;
      int words = 0;
      for (int y = 114; y < 146; ++y)
        for (int x = 130; x < 350; ++x) words += bookrun::near(bookrun::colourAt(shot, x, y), 0x603000, 40) ? 1 : 0;
      EXPECT_GT(words, 100) << "the card says the time is up, frame " << f;
    }
  }
  ASSERT_GE(cardFrom, 0) << "no screenshot shows the time-up card";
  EXPECT_GE(nextPage, cardTo) << "the page went on after the card";
  ASSERT_GE(nextPage, 0) << "the page did not go on";
  // The card stays long enough for a parent to read it aloud, three and a
  // half seconds and more (quarter-second frames, a screenshot every other
  // one).
  EXPECT_GE(cardTo - cardFrom, 14);
  // Its sound, heard while the card shows: the run's frames are a quarter
  // second each.
  const std::vector<std::int16_t> wav = book.wavSamples();
  const double at = cardFrom * kSlowFrameSeconds, later = (double)p.at(0) * kSlowFrameSeconds;
  EXPECT_GT(bookrun::toneLevel(wav, at - 0.5, 1.5, bookdemo::kGameTimeUp.hz), kSounded);
  EXPECT_LT(bookrun::toneLevel(wav, later + 5, 60, bookdemo::kGameTimeUp.hz), kQuiet) << "not before";
}

TEST(MiniGameE2E, TheStepByStepStonesTappedInOrderSoundWinAndEndTheGameAndThePage) {
  // The second stone out of turn starts the row again; then all three.
  std::vector<Input> input = bookrun::tap(kReady, 258, 198);
  for (int i = 0; i < 3; ++i) add(input, bookrun::tap(kReady + 10 + 10 * i, 168 + 90 * i, 198));
  // Screenshots every tenth of a second from the last stone on.
  std::vector<int> shots = {kReady - 1};
  for (int f = kReady + 36; f < kReady + 144; f += 6) shots.push_back(f);
  shots.push_back(kReady + 149);
  const Played p = play(4, input, kReady + 150, shots);
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  const int ready = p.at(kReady);
  EXPECT_NE(r.out.find("StepByStep: step 2 out of turn"), std::string::npos);
  const std::size_t first = r.out.find("StepByStep: step 1"), done = r.out.find("StepByStep: all steps done");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(done, std::string::npos);
  EXPECT_LT(first, done);
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(ready - 1, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay4);
  // The win: a card says so over the lit stones for a second and more, then
  // the page goes on.
  const std::uint32_t card = kSbWinCard;
  EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, 130, 70), card)) << "no card before the win";
  int cardShots = 0, lastCard = -1;
  for (std::size_t i = 1; i + 1 < shots.size(); ++i) {
    ASSERT_TRUE(book.screenshot(p.at(shots[i]), shot));
    if (!bookrun::near(bookrun::colourAt(shot, 130, 70), card)) continue;
    ++cardShots;
    lastCard = p.at(shots[i]);
    EXPECT_EQ(bookrun::pageShown(shot), kPlay4) << "frame " << shots[i];
    int words = 0;
    for (int y = 74; y < 106; ++y)
      for (int x = 130; x < 350; ++x) words += bookrun::near(bookrun::colourAt(shot, x, y), 0x1E5A1E, 40) ? 1 : 0;
    EXPECT_GT(words, 100) << "the card says the child won, frame " << shots[i];
  }
  EXPECT_GE(cardShots, 10) << "the win card shows for a second and more";
  ASSERT_TRUE(book.screenshot(ready + 149, shot));
  EXPECT_NE(bookrun::pageShown(shot), kPlay4) << "the ended game's page went on";
  EXPECT_LT(lastCard, ready + 144) << "after the card";
  // Each stone sounds its note as it is stepped on (the second out of turn
  // a low one), and the last the fanfare; the page is quiet before.
  const std::vector<std::int16_t> wav = book.wavSamples();
  const struct {
    const bookdemo::GameSound& sound;
    int tap;
  } sounds[] = {{bookdemo::kStoneWrong, ready},
                {bookdemo::kStoneSteps[0], ready + 10},
                {bookdemo::kStoneSteps[1], ready + 20},
                {bookdemo::kGameWin, ready + 30}};
  for (const auto& s : sounds) {
    EXPECT_GT(heard(wav, s.sound, s.tap, s.tap + 40), kSounded) << s.sound.cue;
    EXPECT_LT(heard(wav, s.sound, p.at(60), ready - 1), kQuiet) << s.sound.cue;
  }
}

TEST(MiniGameE2E, WhenTheStonesCountEndsACardSaysSoNoStoneWinsAndItsRingArrowPlaysAgain) {
  // Nothing touched until the count has run down to 0: the time-up card and
  // its sound come; the three stones then tapped in order light nothing,
  // sound nothing and win nothing. The card's ring arrow takes the card
  // away and starts the count again; the stones then win. The input is
  // written for the frame the time-up sound starts (kTimeUp, as it came).
  constexpr long kTimeUp = 1213, kReplay = kTimeUp + 300, kWin = kTimeUp + 400;
  std::vector<Input> late;
  for (int i = 0; i < 3; ++i) add(late, bookrun::tap(kTimeUp + 60 + 10 * i, 168 + 90 * i, 198));
  add(late, bookrun::tap(kReplay, 340, 90));
  for (int i = 0; i < 3; ++i) add(late, bookrun::tap(kWin + 10 * i, 168 + 90 * i, 198));
  const std::vector<bookrun::Stage> stages = {
      {"Play4", bookrun::pageOnScreen(kPlay4), kShown, {}, false, 0, true},
      {"the time-up sound", bookrun::soundStart("game_time_up.wav"), kTimeUp, late, true}};
  const int shots[] = {(int)kTimeUp + 30, (int)kTimeUp + 100, (int)kReplay + 30, (int)kWin + 60};
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!titleStartingAt(book.work(), 4)) return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    std::vector<int> all = bookrun::everyFrame(0, kWatched);
    for (int f : shots) all.push_back(f + (int)moved[1]);
    return book.run((int)(kWin + 120 + moved[1]), bookrun::placed(stages, moved), all);
  });
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const BookRun& book = *s.book;
  const std::string& out = s.result.out;
  const long m = s.moved[1];
  const std::size_t timeUp = out.find("StepByStep: time is up"), again = out.find("StepByStep: again");
  ASSERT_NE(timeUp, std::string::npos) << out;
  ASSERT_NE(again, std::string::npos) << out;
  EXPECT_EQ(out.substr(timeUp, again - timeUp).find("StepByStep: step"), std::string::npos)
      << "a stone counted after the time was up";
  EXPECT_NE(out.find("StepByStep: all steps done", again), std::string::npos) << "no win once played again";
  EXPECT_EQ(bookrun::failureLines(out), "");

  // The count stands at 0 under the card that says the time is up; the
  // stones tapped after it stay unlit; the ring arrow takes the card away
  // and the count runs from 20 again.
  const std::uint32_t card = 0xFFF0A0;
  const auto cardWords = [](const sbtest::Image& shot) {
    int words = 0;
    for (int y = 74; y < 106; ++y)
      for (int x = 130; x < 320; ++x) words += bookrun::near(bookrun::colourAt(shot, x, y), 0x603000, 40) ? 1 : 0;
    return words;
  };
  const auto stoneLit = [](const sbtest::Image& shot, int i) {
    const std::uint32_t c = bookrun::colourAt(shot, 168 + 90 * i, 198);
    return (c >> 16 & 0xFF) > 180 && (c & 0xFF) < 120;
  };
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot((int)(kTimeUp + 30 + m), shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay4);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 130, 70), card)) << "the time-up card";
  EXPECT_GT(cardWords(shot), 100) << "the card says the time is up";
  EXPECT_EQ(digitAt(shot, 240, 120, 2), 0) << "the count at its end";
  EXPECT_EQ(digitAt(shot, 216, 120, 2), -1);
  ASSERT_TRUE(book.screenshot((int)(kTimeUp + 100 + m), shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 130, 70), card)) << "the card stays";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(stoneLit(shot, i)) << "stone " << i + 1 << " lit after the time was up";
  ASSERT_TRUE(book.screenshot((int)(kReplay + 30 + m), shot));
  EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, 130, 70), card)) << "the card stayed after the ring arrow";
  EXPECT_EQ(digitAt(shot, 216, 120, 2), 2) << "the count again";
  ASSERT_TRUE(book.screenshot((int)(kWin + 60 + m), shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 130, 70), kSbWinCard)) << "the win once played again";

  // The time-up sound as the card comes; nothing from the stones tapped
  // after it; the win's fanfare once the count ran again.
  const std::vector<std::int16_t> wav = book.wavSamples();
  const long up = kTimeUp + m;
  EXPECT_GT(heard(wav, bookdemo::kGameTimeUp, up, up + 60), kSounded);
  for (const bookdemo::GameSound* quiet :
       {&bookdemo::kStoneSteps[0], &bookdemo::kStoneSteps[1], &bookdemo::kStoneWrong, &bookdemo::kGameWin})
    EXPECT_LT(heard(wav, *quiet, up + 60, kReplay + m), kQuiet) << quiet->cue;
  EXPECT_GT(heard(wav, bookdemo::kGameWin, kWin + m + 20, kWin + m + 80), kSounded);
}

TEST(MiniGameE2E, TheZeroGravityHandCollectsEveryKindOfObject) {
  // The risen hand where it stands spans three of the five lanes the
  // objects fall down: left alone for half a minute it catches objects of
  // every counted kind. Then the close button.
  const std::vector<Input> input = bookrun::tap(kReady + 1900, 454, 44);
  const Played p = play(3, input, kReady + 2000, {kReady + 1999});
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  const int ready = p.at(kReady);
  EXPECT_TRUE(printed(r, "Correct"));
  EXPECT_TRUE(printed(r, "CollectAll"));
  EXPECT_TRUE(printed(r, "OutGame 1")) << "the game ended with every kind collected";
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(ready + 1999, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay4);
}

TEST(MiniGameE2E, TheZeroGravityGamesMinuteCountsPastTenAndSoundsEachCatchAndItsEnd) {
  // The hand left where it rises catches objects for the game's whole
  // minute (and the seconds its star adds): one counter goes past ten,
  // shown by its two digits. Each catch sounds, and the time-up card comes
  // with its own sound.
  constexpr int kEnd = kReady + 4200;
  std::vector<int> shots;
  for (int f = kReady; f < kEnd; f += 30) shots.push_back(f);
  const Played p = play(3, {}, kEnd, shots);
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  const int ready = p.at(kReady);
  EXPECT_TRUE(printed(r, "TimeUp"));
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  // Each group's counter: its swatch, its tens (blank below ten), its ones.
  bool ten = false;
  long timeUp = -1;
  sbtest::Image shot;
  for (int written : shots) {
    const int f = p.at(written);
    ASSERT_TRUE(book.screenshot(f, shot));
    for (int g = 0; g < 3; ++g) {
      const int x = 10 + 44 * g, tens = digitAt(shot, x + 14, 36), ones = digitAt(shot, x + 26, 36);
      ten = ten || (tens == 1 && ones == 0);
      EXPECT_NE(tens, 0) << "no tens shown below ten, frame " << f;
    }
    if (timeUp < 0 && bookrun::near(bookrun::colourAt(shot, 130, 150), 0xFFF0A0)) timeUp = f;
  }
  EXPECT_TRUE(ten) << "no screenshot shows a counter at 10";
  ASSERT_GT(timeUp, 0) << "no screenshot shows the time-up card";
  const std::vector<std::int16_t> wav = book.wavSamples();
  for (const bookdemo::GameSound* s : {&bookdemo::kZgCatch, &bookdemo::kZgWrong, &bookdemo::kGameWin}) {
    EXPECT_GT(heard(wav, *s, ready, timeUp - 30), kSounded) << s->cue;
    // (The game starts within the first seconds; the page loads before.)
    EXPECT_LT(heard(wav, *s, p.at(10), p.at(80)), kQuiet) << s->cue;
  }
  EXPECT_GT(heard(wav, bookdemo::kGameTimeUp, timeUp - 30, timeUp + 90), kSounded);
  EXPECT_LT(heard(wav, bookdemo::kGameTimeUp, ready, timeUp - 60), kQuiet) << "only when the time is up";
  // A catch or a miss most seconds of the game: at least half of them
  // sound (RMS over 1% of full scale).
  int loud = 0, seconds = 0;
  for (long f = ready; f + 60 <= timeUp; f += 60, ++seconds) {
    double sum = 0;
    const std::size_t from = (std::size_t)(f / 60.0 * 44100) * 2, to = (std::size_t)((f + 60) / 60.0 * 44100) * 2;
    for (std::size_t i = from; i < to && i < wav.size(); i += 2) sum += (double)wav[i] * wav[i];
    loud += std::sqrt(sum / (double)((to - from) / 2)) > 0.01 * 32768 ? 1 : 0;
  }
  EXPECT_GE(loud * 2, seconds) << loud << " of " << seconds << " seconds sound";
}

TEST(MiniGameE2E, TheZeroGravityHandFollowsTheGamesTwoKeysAndCloseEndsTheGameAndThePage) {
  // The hand (232 wide) rises at x 83. Button 1 (the window's Up key) held
  // for 30 frames moves it 4 pixels a frame to the right, button 2 (Down)
  // for 10 frames back by 40; a finger dragged across the page leaves it
  // there; button 1 held again takes it to the right edge, where the game
  // stops it; then the close button.
  std::vector<Input> input = {{kReady, "buttons 1"},           {kReady + 30, "buttons 0"},
                              {kReady + 40, "buttons 2"},       {kReady + 50, "buttons 0"},
                              {kReady + 60, "touch-down 150 150"}, {kReady + 70, "touch-move 250 140"},
                              {kReady + 80, "touch-move 360 140"}, {kReady + 84, "touch-up 360 140"},
                              {kReady + 90, "buttons 1"},       {kReady + 120, "buttons 0"}};
  add(input, bookrun::tap(kReady + 130, 454, 44));
  const std::vector<int> shots = {kReady - 1,  kReady + 31, kReady + 51, kReady + 62,
                                  kReady + 82, kReady + 121, kReady + 239};
  const Played p = play(3, input, kReady + 240, shots);
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  const int ready = p.at(kReady);
  EXPECT_TRUE(printed(r, "InGame 0"));
  EXPECT_TRUE(printed(r, "OutGame"));

  // The hand's left and right ends in each screenshot, on its row.
  const std::uint32_t hand = 0xF0A070;
  const struct {
    int frame, left;
  } expected[] = {{kReady - 1, 83},   {kReady + 31, 203}, {kReady + 51, 163},
                  {kReady + 62, 163}, {kReady + 82, 163}, {kReady + 121, 245}};
  sbtest::Image shot;
  for (const auto& e : expected) {
    ASSERT_TRUE(book.screenshot(p.at(e.frame), shot));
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
  // Close (440, 30) and replay (404, 30), 28 square, say what they do: a
  // white cross through the red one's middle, a white ring round the blue
  // one's.
  ASSERT_TRUE(book.screenshot(ready - 1, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 442, 32), 0xC03030)) << "the close button";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 454, 44), 0xFFFFFF)) << "the close button's cross";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 418, 44), 0x3090E0)) << "the replay button";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 410, 44), 0xFFFFFF)) << "the replay button's ring";
  // At the right edge the hand keeps clear of the next arrow (its 32 x 32
  // square at the bottom right), which shows whole.
  ASSERT_TRUE(book.screenshot(ready + 121, shot));
  int handOnArrow = 0, arrow = 0;
  for (int y = 232; y < 264; ++y)
    for (int x = 440; x < 472; ++x) {
      const std::uint32_t c = bookrun::colourAt(shot, x, y);
      handOnArrow += bookrun::near(c, hand) ? 1 : 0;
      arrow += bookrun::near(c, 0xFFFFFF) ? 1 : 0;
    }
  EXPECT_EQ(handOnArrow, 0);
  EXPECT_GT(arrow, 200);
  ASSERT_TRUE(book.screenshot(ready + 239, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay4) << "the closed game's page went on to the next page";
}

TEST(MiniGameE2E, WhenTheZeroGravityTimeIsUpACardSaysSoAndCloseGoesOn) {
  // A slow device's quarter-second frames: the game's minute (and the
  // seconds a caught star adds) runs out, the game stands still and the
  // time-up card comes up over it, the clock at 0:00; Close goes on.
  // (The touches, timed in seconds, and the screenshots are written for the
  // page's first frame at kShown and move with it.)
  const std::vector<Input> input = {bookrun::at(118, "touch-down 454 44"), bookrun::at(118.3, "touch-up 454 44")};
  const int written[] = {(int)bookrun::frameAtSeconds(kSlow, 30), (int)bookrun::frameAtSeconds(kSlow, 117.5),
                         (int)bookrun::frameAtSeconds(kSlow, 121)};
  const Played p = play(3, input, written[2] + 1, {written[0], written[1], written[2]}, true);
  ASSERT_EQ(p.staged.failure, "");
  const bookrun::RunResult& r = p.result();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = p.book();
  const int before = p.at(written[0]), up = p.at(written[1]), end = p.at(written[2]);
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
