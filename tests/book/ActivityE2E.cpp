// The binary choice of River2 played to its end from the launcher: the child
// hears "big", taps "bag" (the card turns red and "bag" is spoken, then the
// question again), then taps "big" (the card turns green, "big" is spoken),
// and the activity ends: the page goes on to its outro and the HUD's exit
// button goes with the activity. The usage log holds the activity's start,
// the wrong and the right answer and its exit; the save file keeps the run.
#include "support/ActivityInput.h"
#include "support/BookRun.h"

#include "ActivitySounds.h"
#include "BookDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using bookrun::add;
using bookrun::BookRun;
using bookrun::complaints;
using bookrun::count;
using bookrun::frameOf;
using bookrun::kExitX;
using bookrun::kExitY;
using bookrun::kRestartX;
using bookrun::kRestartY;
using bookrun::runOf;
using bookrun::shake;
using bookrun::slide;
using bookrun::stroke;

constexpr int kFps = 60;

// The cards of River2: "big" left, "bag" right, in their authored order.
constexpr int kBigX = 130, kBagX = 350, kCardY = 160;
// A point of each card's face, clear of its word.
constexpr int kFaceY = 182;

// The power of one frequency in the recording (left channel) between two
// frames, per sample: a Goertzel filter, so a spoken word is told from the
// others by its pitch.
double toneAt(const std::vector<std::int16_t>& stereo, double hz, int fromFrame, int toFrame) {
  const double rate = 44100;
  const std::size_t from = (std::size_t)(fromFrame * rate / kFps), to = (std::size_t)(toFrame * rate / kFps);
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  std::size_t n = 0;
  for (std::size_t i = from; i < to && 2 * i < stereo.size(); ++i, ++n) {
    const double s0 = stereo[2 * i] / 32768.0 + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return n ? (s1 * s1 + s2 * s2 - k * s1 * s2) / (double)n : 0;
}

// A run played to its end through one wrong and then one right answer: the
// curriculum logged both for the same question, and the activity's exit
// followed (after `rights` right answers in all, when the round asks more).
// `sameQuestion` false: the wrong answer was to an earlier question.
void expectWrongThenRightThenExit(const std::string& run, int rights = 1, bool sameQuestion = true) {
  const std::size_t wrongAt = run.find("WrongAnswer"), rightAt = run.find("CorrectAnswer"),
                    exitAt = run.find("ActivityExit");
  ASSERT_NE(wrongAt, std::string::npos) << run;
  ASSERT_NE(rightAt, std::string::npos) << run;
  ASSERT_NE(exitAt, std::string::npos) << run;
  EXPECT_LT(wrongAt, rightAt);
  EXPECT_LT(run.rfind("CorrectAnswer"), exitAt);
  if (sameQuestion) {
    EXPECT_EQ(run.substr(run.find("questionID=", wrongAt), 14), run.substr(run.find("questionID=", rightAt), 14));
  }
  EXPECT_EQ(count(run, "WrongAnswer"), 1);
  EXPECT_EQ(count(run, "CorrectAnswer"), rights);
  EXPECT_EQ(count(run, "ActivityExit"), 1);
}

// Leaving the book saved the player's progress.
void expectSaved(const BookRun& book) {
  std::ifstream save(book.saveFile(), std::ios::binary | std::ios::ate);
  ASSERT_TRUE(save.good());
  EXPECT_GT(save.tellg(), 0);
}

// No frame of the activity's run, from its start until a second after its
// exit (its outro, the badge it earned popping up) or the next activity's
// start, made more than 8 draw calls: the answers, the popups and the
// touches' effects as well as the question.
void expectFewDrawCalls(const std::string& drawLog, const std::string& usageLog, const std::string& activity) {
  constexpr int kAfterExit = 60;
  const std::string started = "ActivityStart activity=\"" + activity + "\"";
  const std::size_t at = usageLog.find(started);
  ASSERT_NE(at, std::string::npos) << usageLog;
  const long from = frameOf(usageLog, started), exit = frameOf(usageLog, "ActivityExit", at),
             next = frameOf(usageLog, "ActivityStart", at + 1);
  ASSERT_GT(exit, from) << usageLog;
  const std::vector<int> calls = bookrun::drawCalls(drawLog);
  const long to = std::min<long>({exit + kAfterExit, next < 0 ? exit + kAfterExit : next, (long)calls.size()});
  ASSERT_GT(to, from) << calls.size() << " frames logged";
  const auto most = std::max_element(calls.begin() + from, calls.begin() + to);
  EXPECT_LE(*most, bookrun::kDrawCallsAtMost) << activity << " at frame " << most - calls.begin();
}

// A card's face: tinted red, tinted green or as drawn (the shade over the
// page while an answer is judged darkens all three alike).
int redOverGreen(std::uint32_t c) { return (int)(c >> 16 & 0xFF) - (int)(c >> 8 & 0xFF); }
bool red(std::uint32_t c) { return redOverGreen(c) > 60; }
bool green(std::uint32_t c) { return redOverGreen(c) < -60; }
bool untinted(std::uint32_t c) { return std::abs(redOverGreen(c)) < 25; }
// The page arrows' white, in the middle of each arrow (bottom corners):
// an activity page shows none while its activity runs.
void expectNoPageArrows(const sbtest::Image& shot) {
  for (const auto& [x, y] : {std::pair{bookdemo::kNextX - 6, bookdemo::kNextY}, std::pair{24, bookdemo::kNextY}})
    EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, x, y), 0xFFFFFF, 24))
        << x << "," << y << std::hex << " " << bookrun::colourAt(shot, x, y);
}
// The yellow of a right answer's star.
bool star(std::uint32_t c) { return (c >> 16 & 0xFF) > 220 && (c >> 8 & 0xFF) > 190 && (c & 0xFF) < 60; }

// The points of a box of a screenshot, (x0, y0) to (x1, y1) excluded, whose
// colour is of a kind.
int pointsIn(const sbtest::Image& shot, int x0, int y0, int x1, int y1, bool (*kind)(std::uint32_t)) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += kind(bookrun::colourAt(shot, x, y));
  return n;
}

// The words of River2's question at each reading level: right, then wrong.
struct Words {
  const char* right;
  const char* wrong;
};
Words wordsOfLevel(int level) {
  static const Words kWords[] = {{"Big", "Bag"}, {"Ship", "Shop"}, {"Train", "Trail"}};
  return kWords[level >= 1 && level <= 3 ? level - 1 : 0];
}

TEST(ActivityE2E, BinaryChoicePlayedToItsEndWithAWrongThenARightAnswer) {
  // Meadow1 -> Meadow2 -> River1 by the page arrows (the River spread loads
  // on the worker in real time: it is given two hundred frames), River2 at
  // once from there; then the question: the wrong card first, the right one
  // after the prompt has played again.
  constexpr int kToRiver2 = 400, kWrongTap = 700, kRightTap = 880, kFrames = 1000;
  std::vector<bookrun::Input> input;
  for (const auto& t : {bookrun::tap(80, bookdemo::kNextX, bookdemo::kNextY),
                        bookrun::tap(120, bookdemo::kNextX, bookdemo::kNextY),
                        bookrun::tap(kToRiver2, bookdemo::kNextX, bookdemo::kNextY),
                        bookrun::tap(kWrongTap, kBagX, kCardY), bookrun::tap(kRightTap, kBigX, kCardY)})
    input.insert(input.end(), t.begin(), t.end());
  BookRun book;
  const std::string draws = book.logDrawCalls();
  const bookrun::RunResult r =
      book.run(kFrames, input, {kToRiver2 - 10, kWrongTap - 5, kWrongTap + 10, kRightTap - 5, kRightTap + 10});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The run's usage log: the binary choice's run, from its start to the
  // next activity's (the book goes on to the Learn spread afterwards).
  const std::string whole = book.usageLog();
  const std::size_t start = whole.find("ActivityStart activity=\"BC\"");
  ASSERT_NE(start, std::string::npos) << whole;
  EXPECT_EQ(count(whole, "ActivityStart activity=\"BC\""), 1);
  const std::string log = whole.substr(start, whole.find("ActivityStart", start + 1) - start);
  // Its reading level names the words asked ("level=\"Level2\"").
  const std::size_t digit = log.find_first_of("123", log.find("level=\""));
  ASSERT_NE(digit, std::string::npos) << log;
  const Words words = wordsOfLevel(log[digit] - '0');

  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kToRiver2 - 10, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 2) << "the arrows did not lead to River1";
  // Waiting for the answer: the page's band, both cards plain.
  ASSERT_TRUE(book.screenshot(kWrongTap - 5, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 3);
  const std::uint32_t plain = bookrun::colourAt(shot, kBigX - 60, kFaceY);
  EXPECT_TRUE(bookrun::near(plain, 0xFFFAEB, 24)) << std::hex << plain;
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, kBagX - 60, kFaceY), plain, 8));
  // The wrong card turns red, the other stays; then the right one turns green.
  ASSERT_TRUE(book.screenshot(kWrongTap + 10, shot));
  EXPECT_TRUE(red(bookrun::colourAt(shot, kBagX - 60, kFaceY))) << std::hex << bookrun::colourAt(shot, kBagX - 60, kFaceY);
  EXPECT_TRUE(untinted(bookrun::colourAt(shot, kBigX - 60, kFaceY)));
  // Asked again, the wrong card is plain once more: no mark of the touch is
  // left over its word.
  ASSERT_TRUE(book.screenshot(kRightTap - 5, shot));
  EXPECT_EQ(pointsIn(shot, kBagX - 80, kCardY - 60, kBagX + 80, kCardY + 30, red), 0);
  ASSERT_TRUE(book.screenshot(kRightTap + 10, shot));
  EXPECT_TRUE(green(bookrun::colourAt(shot, kBigX - 60, kFaceY))) << std::hex << bookrun::colourAt(shot, kBigX - 60, kFaceY);
  EXPECT_TRUE(untinted(bookrun::colourAt(shot, kBagX - 60, kFaceY)));

  // Each tap speaks the word touched, and only that word.
  const std::vector<std::int16_t> sound = book.wavSamples();
  const double right = bookdemo::WordPitch(std::string("Demo_Word_") + words.right);
  const double wrong = bookdemo::WordPitch(std::string("Demo_Word_") + words.wrong);
  ASSERT_NE(right, wrong);
  const int afterWrong = kWrongTap + 2, afterRight = kRightTap + 2;
  EXPECT_GT(toneAt(sound, wrong, afterWrong, afterWrong + 24), 100 * toneAt(sound, right, afterWrong, afterWrong + 24));
  EXPECT_GT(toneAt(sound, right, afterRight, afterRight + 24), 100 * toneAt(sound, wrong, afterRight, afterRight + 24));

  // The answers in order, then the end of the activity.
  expectWrongThenRightThenExit(log);
  expectSaved(book);
  expectFewDrawCalls(draws, whole, "BC");
}

TEST(ActivityE2E, EveryActivityPageStartsOnItsOwnContentAndItsHudLeavesIt) {
  // River2, then each page of the Learn spread in turn: every activity finds
  // the scene nodes, curriculum questions, letters and pictures it needs, and
  // the HUD's exit button ends it (the page then turns to the next one). The
  // taps come every hundred frames; a tap between two activities hits nothing.
  std::vector<bookrun::Input> input = bookrun::toRiver2();
  for (long frame = 480; frame <= 1480; frame += 100)
    for (const auto& t : bookrun::tap(frame, kExitX, kExitY)) input.push_back(t);
  BookRun book;
  const bookrun::RunResult r = book.run(1550, input, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const std::string log = book.usageLog();
  std::vector<std::string> started;
  for (std::size_t at = log.find("ActivityStart activity=\""); at != std::string::npos;
       at = log.find("ActivityStart activity=\"", at + 1)) {
    const std::size_t from = at + 24;
    started.push_back(log.substr(from, log.find('"', from) - from));
  }
  EXPECT_EQ(started, (std::vector<std::string>{"BC", "S&D", "MS", "ZRT", "WB", "DD", "LT", "EOB"})) << log;
  EXPECT_EQ(count(log, "ActivityExit"), 8) << log;
  // No activity gave up on missing content.
  for (const char* complaint : {"the activity ends", "the scene lacks", "no letter symbol", "no word anchor",
                                "OnInitResources() failed", "Load task failed", "ribbon texture",
                                "has no question in level"})
    EXPECT_EQ(r.out.find(complaint), std::string::npos) << complaint;
}

// ---- the Learn spread ------------------------------------------------------------

// The taps to River2 by the page arrows, then the HUD's exit button at each
// of the frames given: each ends the activity in front, and the page turns
// to the next one.
std::vector<bookrun::Input> leaving(const std::vector<long>& exits) {
  std::vector<bookrun::Input> input = bookrun::toRiver2();
  for (long frame : exits)
    for (const auto& t : bookrun::tap(frame, kExitX, kExitY)) input.push_back(t);
  return input;
}
// The exits that lead, in turn, past the binary choice, shake and drag, the
// marksman, the rope game, the word builder (its learning part, then its
// run), drag and drop and letter tracing.
const std::vector<long> kExits = {480, 580, 680, 780, 880, 980, 1080, 1180};
std::vector<long> exitsBefore(std::size_t activities) { return {kExits.begin(), kExits.begin() + (long)activities}; }

// The runner's complaints once the activities began, but for the spread
// HUD's own cues.
std::vector<std::string> activityComplaints(const std::string& out) {
  std::vector<std::string> found;
  const std::size_t from = out.find("ActivityStart");
  for (const std::string& line : complaints(from == std::string::npos ? out : out.substr(from)))
    if (line.find("UI_HUD_") == std::string::npos) found.push_back(line);
  return found;
}

// The activity's run checked after the book ran: played to its end through
// a wrong and then `rights` right answers, the page gone on to the `next`
// activity (when one is named), the progress saved and nothing complained of.
void expectPlayedThrough(const BookRun& book, const bookrun::RunResult& r, const std::string& activity,
                         const std::string& next, int rights = 1, bool sameQuestion = true) {
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = book.usageLog();
  const std::string run = runOf(log, activity);
  ASSERT_FALSE(run.empty()) << log;
  expectWrongThenRightThenExit(run, rights, sameQuestion);
  if (!next.empty()) {
    EXPECT_FALSE(runOf(log, next).empty()) << log;
  }
  expectSaved(book);
  EXPECT_EQ(activityComplaints(r.out), std::vector<std::string>{});
}

TEST(ActivityE2E, ShakeAndDragPlayedToItsEndWithAWrongThenARightDrop) {
  // The book's level asks "The little hen sat." with "little" and "hen" to
  // drop and both to put back. Once the hint to shake shows, a shake drops
  // both words onto the ground, one on the left place, the other on the
  // right one. First each word goes into the other's blank (wrong: the words
  // fall again), then each into its own (right: the round's only question,
  // the activity ends); the check button pops up once both blanks are full.
  // A word's ink as it falls and is dragged (blue); judged, it turns red or
  // green.
  auto word = [](std::uint32_t c) { return bookrun::near(c, 0x1E3C96, 40); };
  constexpr long kWrongDrop = 880, kRightDrop = 1300;
  std::vector<bookrun::Input> start = leaving(exitsBefore(1));
  // A second shake in case the first came before the hint; after the
  // first one counts, the activity no longer listens.
  add(start, shake(700));
  add(start, shake(730));
  // Which word lands where is the standard generator's draw, which the book
  // leaves unseeded: the test takes no order for granted. A first player's
  // run, the same up to the first drag (so the book deals the same), drags
  // the word on the left place into the first blank, which speaks that word.
  BookRun probe;
  std::vector<bookrun::Input> probing = start;
  add(probing, bookrun::intoBlank(kWrongDrop, bookrun::kShakeLeftX, 0));
  constexpr int kBeforeShake = 695;
  const bookrun::RunResult p = probe.run(kWrongDrop + 60, probing, {kBeforeShake});
  ASSERT_EQ(p.exitCode, 0) << p.err;
  // The question hides its words until they have fallen.
  sbtest::Image hidden;
  ASSERT_TRUE(probe.screenshot(kBeforeShake, hidden));
  EXPECT_EQ(pointsIn(hidden, 0, 0, 480, 272, word), 0);
  const std::vector<std::int16_t> heard = probe.wavSamples();
  const int dropped = kWrongDrop + 8;
  const double little = toneAt(heard, bookdemo::WordPitch("Demo_Word_Little"), dropped, dropped + 40),
               hen = toneAt(heard, bookdemo::WordPitch("Demo_Word_Hen"), dropped, dropped + 40);
  ASSERT_TRUE(little > 100 * hen || hen > 100 * little) << "one word spoken as it took the blank: " << little << " " << hen;
  const bool littleLeft = little > hen;

  std::vector<bookrun::Input> input = start;
  add(input, bookrun::shakeAnswer(kWrongDrop, !littleLeft));
  add(input, bookrun::shakeAnswer(kRightDrop, littleLeft));
  BookRun book;
  const std::string draws = book.logDrawCalls();
  const bookrun::RunResult r =
      book.run(1800, input, {kWrongDrop + 15, kWrongDrop + 100, kRightDrop + 100});
  expectPlayedThrough(book, r, "S&D", "MS");
  expectFewDrawCalls(draws, book.usageLog(), "S&D");
  if (HasFatalFailure()) return;
  // The shake was felt, and the first drag took a word from the ground into
  // a blank: the other word lies whole on its place, clear of the screen's
  // bottom edge, the place left is bare. Checked, the words in the blanks
  // turn red; the right ones, checked, green.
  EXPECT_NE(r.out.find("Tilt : "), std::string::npos);
  sbtest::Image shot;
  auto inBlank = [&](const sbtest::Image& shot, int blank, bool (*kind)(std::uint32_t)) {
    const int x = bookrun::kShakeBlankX[blank], y = bookrun::kShakeBlankY;
    return pointsIn(shot, x - 28, y - 16, x + 28, y + 6, kind);
  };
  const int groundY = bookdemo::kShakeGroundY;
  auto onPlace = [&](const sbtest::Image& shot, int x) { return pointsIn(shot, x - 35, groundY, x + 35, groundY + 30, word); };
  ASSERT_TRUE(book.screenshot(kWrongDrop + 15, shot));
  EXPECT_GT(inBlank(shot, littleLeft ? 1 : 0, word), 20);
  EXPECT_EQ(onPlace(shot, bookrun::kShakeLeftX), 0);
  EXPECT_GT(onPlace(shot, bookrun::kShakeRightX), 20);
  EXPECT_EQ(pointsIn(shot, 0, groundY + 30, 480, 272, word), 0) << "nothing lies lower than the ground";
  // (The shade over the page while the words are judged darkens them.)
  for (long frame : {kWrongDrop + 100, kRightDrop + 100}) {
    const bool right = frame == kRightDrop + 100;
    ASSERT_TRUE(book.screenshot(frame, shot));
    for (int blank : {0, 1}) {
      SCOPED_TRACE("blank " + std::to_string(blank) + (right ? " right" : " wrong"));
      EXPECT_GT(inBlank(shot, blank, right ? ::green : ::red), 20);
      EXPECT_EQ(inBlank(shot, blank, right ? ::red : ::green), 0);
    }
  }
}

TEST(ActivityE2E, MarksmanPlayedToItsEndWithAWrongThenARightShot) {
  // The bow rests at (20, 110)-(80, 170); the words hang on three targets,
  // the written order from the bottom: "cat" (right), "cot", "cut". A shot:
  // grab the bow, move to the target's row, pull it to the left edge, let go.
  auto shot = [](long frame, int row) { return stroke(frame, {{50, 140}, {60, row}, {30, row}}); };
  constexpr int kTopRow = 60, kBottomRow = 200, kWrongShot = 1120, kRightShot = 1600;
  std::vector<bookrun::Input> input = leaving(exitsBefore(2));
  add(input, shot(kWrongShot, kTopRow));
  add(input, shot(kRightShot, kBottomRow));
  // The star of the right shot shows beside the bottom target, the one hit.
  std::vector<int> frames;
  for (int f = kRightShot + 60; f <= kRightShot + 300; f += 12) frames.push_back(f);
  BookRun book;
  const bookrun::RunResult r = book.run(2200, input, frames);
  expectPlayedThrough(book, r, "MS", "ZRT");
  int nearHit = 0, elsewhere = 0;
  for (int f : frames) {
    sbtest::Image image;
    ASSERT_TRUE(book.screenshot(f, image));
    nearHit += pointsIn(image, 200, kBottomRow - 20, 400, kBottomRow + 40, star);
    elsewhere += pointsIn(image, 0, 0, 480, kBottomRow - 20, star);
  }
  EXPECT_GT(nearHit, 100);
  EXPECT_EQ(elsewhere, 0);
}

TEST(ActivityE2E, RopeGameAsksAgainOnEachRestartAndIsPlayedToItsEnd) {
  // Three ropes at x 90, 240 and 390 hang "fish" (right), "dish" and
  // "wish". While the child may cut, restart asks the question again; a
  // second restart while that prompt plays asks it once more, and the ropes
  // can be cut after it. Then a wrong cut, and the right one.
  auto cut = [](long frame, int x) { return stroke(frame, {{x - 30, 80}, {x, 80}, {x + 30, 80}}); };
  std::vector<bookrun::Input> input = leaving(exitsBefore(3));
  add(input, bookrun::tap(920, kRestartX, kRestartY));
  add(input, bookrun::tap(945, kRestartX, kRestartY));
  add(input, cut(1100, 240));
  add(input, cut(1450, 90));
  BookRun book;
  const std::string draws = book.logDrawCalls();
  // Seconds after the right cut its stars have come and gone.
  constexpr int kAfterStars = 1450 + 300;
  const bookrun::RunResult r = book.run(2100, input, {kAfterStars});
  expectPlayedThrough(book, r, "ZRT", "");
  expectFewDrawCalls(draws, book.usageLog(), "ZRT");
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kAfterStars, shot));
  EXPECT_EQ(pointsIn(shot, 0, 0, 480, 272, star), 0);
}

TEST(ActivityE2E, WordBuilderPlayedToItsEndWithAWrongThenTwoRightWords) {
  // The word's gap sits at (220, 80)-(260, 120); the letter tiles lie on
  // the row at y 190..230, the check button, once the gap is filled, at
  // (410, 120)-(450, 160). First "c_p" with "u" and "a": "a" (wrong), then
  // "u"; then "d_g" with "o", "i", "u": "o".
  constexpr int kGapX = 240, kGapY = 100, kTileY = 210;
  std::vector<bookrun::Input> input = leaving(exitsBefore(5));  // the fifth skips its learning part
  const struct {
    long drag;
    int tileX;
  } words[] = {{1130, 290}, {1520, 230}, {1990, 170}};
  for (const auto& w : words) {
    add(input, stroke(w.drag, {{w.tileX, kTileY}, {kGapX, kGapY}}));
    add(input, bookrun::tap(w.drag + 120, 430, 140));
  }
  // The page then turns to the letter cart, which holds the book's sound
  // back for its own music as well; its exit button leaves it while the
  // child may slide the cart.
  constexpr long kCartLeft = 2600;
  add(input, bookrun::tap(kCartLeft, kExitX, kExitY));
  BookRun book;
  const std::string draws = book.logDrawCalls();
  constexpr int kFrames = 3400;
  expectPlayedThrough(book, book.run(kFrames, input, {}), "WB", "DD", 2);
  expectFewDrawCalls(draws, book.usageLog(), "WB");
  // The page names the book's breeze (220 Hz) as its ambience: the word
  // builder holds it back for its own music while the child builds, and
  // the breeze is back once the activities have ended.
  const std::vector<std::int16_t> wav = book.wavSamples();
  auto loudest = [&](double from, double to) {
    double most = 0;
    for (double t = from; t + 0.5 <= to; t += 0.5) most = std::max(most, bookrun::toneLevel(wav, t, 0.5, 220));
    return most;
  };
  EXPECT_LT(loudest(words[1].drag / 60.0, words[2].drag / 60.0), 40) << "the breeze held back while building";
  EXPECT_GT(loudest(kCartLeft / 60.0, kFrames / 60.0), 500) << "the breeze given back";
}

// The letter the tracing page shows as the guide to trace over: 'l' (its
// stem, down from (240, 96) to (240, 173)), 't' (the stem and the bar
// across, from (210, 121) to (262, 121)), or 0 when it shows none. Each is
// looked for beside the stroke's middle line, where the ink drawn along the
// line leaves the guide showing.
char tracingLetterShown(const sbtest::Image& shot) {
  constexpr int kBeside = bookdemo::kTraceGuideRadius - 2;
  auto guide = [&](int x, int y) {
    return bookrun::near(bookrun::colourAt(shot, x, y), bookdemo::kTraceGuideColour, 24);
  };
  if (!guide(240 + kBeside, 150) || !guide(240 - kBeside, 150)) return 0;
  return guide(220, 121 - kBeside) && guide(255, 121 + kBeside) ? 't' : 'l';
}
// The ink's blue on the stem, above a point.
bool inkedDownTo(const sbtest::Image& shot, int y) {
  return bookrun::near(bookrun::colourAt(shot, 240, 100), 0x285ADC, 40) &&
         bookrun::near(bookrun::colourAt(shot, 240, y), 0x285ADC, 40);
}

TEST(ActivityE2E, LetterTracingTracesALetterWrongThenTheNextOneRight) {
  // The round asks "l" and then "t", each stroke from its green dot to its
  // red one: "l" and the first stroke of "t" run down from (240, 96) to
  // (240, 173), the second of "t" across from (210, 121) to (262, 121). Two
  // tries on "l" leave the stroke; traced after them, the letter counts as
  // wrong. "t" is then traced cleanly. The page shows the letter asked as
  // the guide to trace, and the ink over it as the finger goes.
  using bookrun::line;
  constexpr long kFirstSlip = 1600, kSecondLetter = 2150;
  std::vector<bookrun::Input> input = leaving(exitsBefore(7));
  for (long frame : {kFirstSlip, kFirstSlip + 60}) add(input, stroke(frame, {{240, 96}, {240, 100}, {240, 104}, {300, 110}}));
  add(input, line(kFirstSlip + 120, 240, 96, 240, 173));
  add(input, line(kSecondLetter, 240, 96, 240, 173));
  add(input, line(2500, 210, 121, 262, 121));
  // Half way down the stem (ten of the line's twenty steps, two frames each).
  constexpr long kHalfDown = kSecondLetter + 20;
  BookRun book;
  const bookrun::RunResult r = book.run(3000, input, {kFirstSlip - 10, kSecondLetter - 10, kHalfDown});
  expectPlayedThrough(book, r, "LT", "EOB", 1, false);
  if (HasFatalFailure()) return;
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kFirstSlip - 10, shot));
  EXPECT_EQ(tracingLetterShown(shot), 'l');
  expectNoPageArrows(shot);
  ASSERT_TRUE(book.screenshot(kSecondLetter - 10, shot));
  EXPECT_EQ(tracingLetterShown(shot), 't');
  ASSERT_TRUE(book.screenshot(kHalfDown, shot));
  EXPECT_EQ(tracingLetterShown(shot), 't') << "the guide beside the ink";
  EXPECT_TRUE(inkedDownTo(shot, 125));
  EXPECT_FALSE(inkedDownTo(shot, 165)) << "no ink below the finger";
}

TEST(ActivityE2E, LetterTracingAsksItsFirstLetterTheSameHoweverThePageIsReached) {
  // The book started on the tracing page, with none of the draws the pages
  // before it make: the round asks "l" first, as it does when the page is
  // reached through the other activities (the run above), and keeps asking
  // it while the child does nothing.
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 6));
  constexpr int kFrames = 900, kEvery = 30;
  std::vector<int> shots;
  for (int f = kEvery; f < kFrames; f += kEvery) shots.push_back(f);
  const bookrun::RunResult r = book.run(kFrames, {}, shots);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const long start = frameOf(book.usageLog(), "ActivityStart activity=\"LT\"");
  ASSERT_GE(start, 0) << book.usageLog();
  std::string letters;
  for (int f : shots) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(f, shot));
    const char shown = tracingLetterShown(shot);
    if (shown && (letters.empty() || letters.back() != shown)) letters += shown;
  }
  EXPECT_EQ(letters, "l");
}

TEST(ActivityE2E, EndOfBookQuizShowsItsQuestionAndLightsOnlyTheCardTapped) {
  // The question "duck" over three cards in their written order: "duck"
  // (right), "frog", "goat"; the wrong card first, then the right one.
  constexpr int kCardY = 190, kFaceY = 165, kQuestionAt = 1325, kWrongTap = 1330, kRightTap = 1480;
  auto cardX = [](int k) { return 80 + 160 * k; };
  std::vector<bookrun::Input> input = leaving(exitsBefore(8));
  add(input, bookrun::tap(kWrongTap, cardX(1), kCardY));
  add(input, bookrun::tap(kRightTap, cardX(0), kCardY));
  BookRun book;
  const std::string draws = book.logDrawCalls();
  expectPlayedThrough(book, book.run(1800, input, {kQuestionAt, kWrongTap + 15, kRightTap + 10}), "EOB", "");
  if (HasFatalFailure()) return;
  expectFewDrawCalls(draws, book.usageLog(), "EOB");

  // The question word shows above the cards (its ink, dark blue, at the top
  // middle), and no card is lit before a tap.
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kQuestionAt, shot));
  int ink = 0;
  for (int y = 44; y < 72; ++y)
    for (int x = 200; x < 280; ++x) ink += bookrun::near(bookrun::colourAt(shot, x, y), 0x30207A, 60);
  EXPECT_GT(ink, 20) << "no question word";
  expectNoPageArrows(shot);
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(untinted(bookrun::colourAt(shot, cardX(k) - 45, kFaceY))) << k << std::hex << " "
                                                                       << bookrun::colourAt(shot, cardX(k) - 45, kFaceY);
  // The wrong card turns red alone; then the right one green.
  ASSERT_TRUE(book.screenshot(kWrongTap + 15, shot));
  EXPECT_TRUE(red(bookrun::colourAt(shot, cardX(1) - 45, kFaceY)));
  EXPECT_TRUE(untinted(bookrun::colourAt(shot, cardX(0) - 45, kFaceY)));
  EXPECT_TRUE(untinted(bookrun::colourAt(shot, cardX(2) - 45, kFaceY)));
  ASSERT_TRUE(book.screenshot(kRightTap + 10, shot));
  EXPECT_TRUE(green(bookrun::colourAt(shot, cardX(0) - 45, kFaceY)));
  EXPECT_TRUE(untinted(bookrun::colourAt(shot, cardX(2) - 45, kFaceY)));
}

// ---- the letter cart, the book opened on its page ---------------------------------

TEST(ActivityE2E, LetterCartPlayedToItsEndWithAWrongThenTwoRightWords) {
  // The book opens on the letter cart's page (Learn, page 5), which deals
  // its questions and tiles in the same order on every visit. The book's
  // level asks "r__n" and then "b__t". Three tiles hang over the cart's
  // three places, the gap's box at x 124, 228 and 332; the cart starts under
  // the middle one, and the child slides it by dragging along the strip at
  // the bottom or with the left and right buttons while the tiles sink
  // (eight seconds). "r__n" offers "ai", "ee", "oa": the cart slid right
  // under "oa" gives "roan" (wrong: the word is asked again, now with "oa",
  // "ai", "ee"); the cart, back in the middle under "ai" and left there,
  // gives "rain" (right). "b__t" offers "ai", "ee", "oa": the right button moves the cart
  // under "oa", "boat" (right), the round's last word, and the page goes on
  // to letter tracing. (The page's elements draw from the same generator as
  // the deal while the tiles sink, so the order after the first deal is the
  // page's own.) The page shows no arrows: it takes no touch while its
  // activity runs.
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 5));
  constexpr long kWrongSlide = 320, kRightKey = 1640;
  std::vector<bookrun::Input> input = slide(kWrongSlide, 104);
  add(input, {{kRightKey, "buttons 4"}, {kRightKey + 2, "buttons 0"}});
  constexpr int kTiles = kWrongSlide - 20, kSlid = kWrongSlide + 20, kDone = kRightKey + 400;
  const std::string draws = book.logDrawCalls();
  const bookrun::RunResult r = book.run(2260, input, {kTiles, kSlid, kDone});
  expectPlayedThrough(book, r, "DD", "LT", 2);
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  if (HasFatalFailure()) return;
  expectFewDrawCalls(draws, book.usageLog(), "DD");
  EXPECT_NE(book.usageLog().find("activity=\"DD\" mode=\"\" level=\"Level2\""), std::string::npos);

  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kTiles, shot));
  expectNoPageArrows(shot);
  // A tile (its face, right of its letter) over each place, the gap's
  // socket in the cart under the middle one, and the strip drawn darker
  // than the page across the bottom.
  constexpr std::uint32_t kTile = 0xFFE696, kCartRed = 0xC83C32, kPage = 0xE6B450;
  for (int x : {124, 228, 332}) {
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, x + 32, 118), kTile, 24)) << x;
    EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, x + 32, 170), kTile, 24)) << x << " a gap between the tiles and the cart";
  }
  // The gap: no box, the cart's dark socket.
  EXPECT_LT(bookrun::colourAt(shot, 244, 215) >> 8 & 0xFF, 0xA0u) << std::hex << bookrun::colourAt(shot, 244, 215);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 222, 212), kTile, 24)) << "the box of the word's first letter";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 190, 243), kCartRed, 24));
  for (int x : {100, 130, 350}) {
    const std::uint32_t strip = bookrun::colourAt(shot, x, 262);
    EXPECT_LT(strip & 0xFF00, kPage & 0xFF00) << x << std::hex << " " << strip;
  }
  // Slid right, the cart's bed reaches under the right-hand tile.
  ASSERT_TRUE(book.screenshot(kSlid, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 440, 243), kCartRed, 24));
  EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, 190, 243), kCartRed, 24));
  // The last word right: the cart has flown up with the word, its boxes green
  // but the last, and the tiles are gone.
  ASSERT_TRUE(book.screenshot(kDone, shot));
  EXPECT_TRUE(green(bookrun::colourAt(shot, 192, 124))) << std::hex << bookrun::colourAt(shot, 192, 124);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 312, 124), kTile, 24)) << std::hex << bookrun::colourAt(shot, 312, 124);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 332 + 32, 160), kPage, 24));
}

}  // namespace
