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
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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
using bookrun::Stage;
using bookrun::stroke;

// The cards of River2: "big" left, "bag" right, in their authored order,
// (112, 100)-(252, 190) and (268, 100)-(408, 190).
constexpr int kBigX = 182, kBagX = 338, kCardY = 160;
// A point of each card's face, clear of its word.
constexpr int kFaceY = 182;

// How strongly one frequency sounds in the recording between two frames,
// so a spoken word is told from the others by its pitch.
double toneAt(const std::vector<std::int16_t>& stereo, double hz, long fromFrame, long toFrame) {
  return bookrun::toneLevel(stereo, fromFrame / 60.0, (double)(toFrame - fromFrame) / 60.0, hz);
}

// The part of a run's input written for `activity`'s start at `writtenFor`.
Stage stage(const std::string& activity, long writtenFor, std::vector<bookrun::Input> input) {
  return {activity, bookrun::activityStart(activity), writtenFor, std::move(input)};
}

// Each of `frames`, `by` frames later.
std::vector<int> later(std::vector<int> frames, long by) {
  for (int& f : frames) f += (int)by;
  return frames;
}

// The book played through its stages: from its first page, River2 reached
// by its arrows (bookrun::runStagedAfter the way there), or, with `spread`
// set, opened on page `page` of that spread (bookrun::runStaged). The run's
// `frames` and the screenshots `shots` are written for the last stage's
// start and move with it; the screenshots of `onTheWay`, for River1's
// narration on the way (StagedRun::wayMoved's last). With `drawCalls`, the
// run logs its draw calls (BookRun::logDrawCalls).
bookrun::StagedRun played(const std::vector<Stage>& stages, int frames, const std::vector<int>& shots,
                          bool drawCalls = false, const std::vector<int>& onTheWay = {}, int spread = -1, int page = 1,
                          const std::vector<long>& startMoved = {}) {
  const auto run = [&](BookRun& book, std::vector<bookrun::Input> input, long wayMoved, const std::vector<long>& move) {
    add(input, bookrun::placed(stages, move));
    if (drawCalls) book.logDrawCalls();
    std::vector<int> all = later(onTheWay, wayMoved);
    for (int f : later(shots, move.back())) all.push_back(f);
    return book.run(frames + (int)move.back(), input, all);
  };
  if (spread < 0)
    return bookrun::runStagedAfter(
        bookrun::wayToRiver2(), stages,
        [&](BookRun& book, const std::vector<bookrun::Input>& way, const std::vector<long>& wayMoved,
            const std::vector<long>& move) { return run(book, way, wayMoved.back(), move); },
        startMoved);
  return bookrun::runStaged(
      stages,
      [&](BookRun& book, const std::vector<long>& move) {
        if (!bookrun::titleStartingAt(book.work(), spread, page))
          return bookrun::RunResult{-1, "", "the title could not start on spread " + std::to_string(spread)};
        return run(book, {}, 0, move);
      },
      startMoved);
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
  const std::string started = bookrun::activityStart(activity);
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
  // Meadow1 -> Meadow2 -> River1 by the page arrows, River2 once River1
  // has read itself aloud (bookrun::wayToRiver2); then the question: the
  // wrong card first, the right one after the prompt has played again. The
  // taps are written for the activity's start at frame 402.
  constexpr int kToRiver2 = 400, kWrong = 700, kRight = 880;
  std::vector<bookrun::Input> answers = bookrun::tap(kWrong, kBagX, kCardY);
  add(answers, bookrun::tap(kRight, kBigX, kCardY));
  // The badge for the finished activity slides in once the right card has
  // been judged.
  std::vector<int> popupShots;
  for (int f = kRight + 60; f <= kRight + 240; f += 30) popupShots.push_back(f);
  std::vector<int> shots = {kWrong - 5, kWrong + 10, kWrong + 90, kRight - 5, kRight + 10};
  shots.insert(shots.end(), popupShots.begin(), popupShots.end());
  const bookrun::StagedRun s = played({stage("BC", 402, answers)}, 1200, shots, true, {kToRiver2 - 10});
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = *s.book;
  const std::string draws = book.drawCallLog();
  const int kWrongTap = kWrong + (int)s.moved[0], kRightTap = kRight + (int)s.moved[0];

  // The run's usage log: the binary choice's run, from its start to the
  // next activity's (the book goes on to the Learn spread afterwards).
  const std::string whole = book.usageLog();
  const std::size_t start = whole.find(bookrun::activityStart("BC"));
  ASSERT_NE(start, std::string::npos) << whole;
  EXPECT_EQ(count(whole, bookrun::activityStart("BC")), 1);
  const std::string log = whole.substr(start, whole.find("ActivityStart", start + 1) - start);
  // Its reading level names the words asked ("level=\"Level2\"").
  const std::size_t digit = log.find_first_of("123", log.find("level=\""));
  ASSERT_NE(digit, std::string::npos) << log;
  const Words words = wordsOfLevel(log[digit] - '0');

  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kToRiver2 - 10 + (int)s.wayMoved.back(), shot));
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
  // While the question is asked again (every card greyed), a red cross
  // stays on the card tapped, and on no other.
  ASSERT_TRUE(book.screenshot(kWrongTap + 90, shot));
  EXPECT_GT(pointsIn(shot, kBagX - 70, kCardY - 60, kBagX + 70, kCardY + 30, red), 300) << "no mark on the card tapped";
  EXPECT_EQ(pointsIn(shot, kBigX - 70, kCardY - 60, kBigX + 70, kCardY + 30, red), 0);
  // Asked again, the wrong card keeps a small red cross in its top right
  // corner (its right edge at 408, its top at 100) while the question
  // stands, clear of its word; the other card has none.
  ASSERT_TRUE(book.screenshot(kRightTap - 5, shot));
  EXPECT_GT(pointsIn(shot, kBagX + 38, kCardY - 60, kBagX + 70, kCardY - 29, red), 40) << "the wrong card's cross";
  EXPECT_EQ(pointsIn(shot, kBagX - 70, kCardY - 29, kBagX + 70, kCardY + 30, red), 0) << "a mark over the word";
  EXPECT_EQ(pointsIn(shot, kBigX - 70, kCardY - 60, kBigX + 70, kCardY + 30, red), 0);
  // The right card, once its answer has played, has no cross.
  ASSERT_TRUE(book.screenshot(kRight + 60 + (int)s.moved[0], shot));
  EXPECT_EQ(pointsIn(shot, kBigX - 70, kCardY - 60, kBigX + 70, kCardY + 30, red), 0) << "a cross on the right card";
  ASSERT_TRUE(book.screenshot(kRightTap + 10, shot));
  EXPECT_TRUE(green(bookrun::colourAt(shot, kBigX - 60, kFaceY))) << std::hex << bookrun::colourAt(shot, kBigX - 60, kFaceY);
  EXPECT_TRUE(untinted(bookrun::colourAt(shot, kBagX - 60, kFaceY)));

  // The badge's popup, which slides in once the activity is over, rests in
  // the lower left corner beside the cards, not over them: no card's face
  // lies where it rests.
  const auto inRest = [](const sbtest::Image& img, bool (*kind)(std::uint32_t)) {
    return pointsIn(img, bookdemo::kRewardX, bookdemo::kRewardY, bookdemo::kRewardX + bookdemo::kRewardCardW,
                    bookdemo::kRewardY + bookdemo::kRewardCardH, kind);
  };
  ASSERT_TRUE(book.screenshot(kRightTap - 5, shot));
  EXPECT_EQ(inRest(shot, [](std::uint32_t c) { return bookrun::near(c, 0xFFFAEB, 16); }), 0)
      << "a card lies where a badge's popup rests";
  int popupSeen = 0;
  for (int f : popupShots) {
    ASSERT_TRUE(book.screenshot(f + (int)s.moved[0], shot));
    popupSeen += inRest(shot, [](std::uint32_t c) { return bookrun::near(c, bookdemo::kRewardCardColour, 10); }) > 1000;
  }
  EXPECT_GT(popupSeen, 0) << "no badge popup after the activity";

  // Each tap speaks the word touched, and only that word.
  const std::vector<std::int16_t> sound = book.wavSamples();
  const double right = bookdemo::WordPitch(std::string("Demo_Word_") + words.right);
  const double wrong = bookdemo::WordPitch(std::string("Demo_Word_") + words.wrong);
  ASSERT_NE(right, wrong);
  const int afterWrong = kWrongTap + 2, afterRight = kRightTap + 2;
  // (Ten times the level is a hundred times the power.)
  EXPECT_GT(toneAt(sound, wrong, afterWrong, afterWrong + 24), 10 * toneAt(sound, right, afterWrong, afterWrong + 24));
  EXPECT_GT(toneAt(sound, right, afterRight, afterRight + 24), 10 * toneAt(sound, wrong, afterRight, afterRight + 24));

  // The answers in order, then the end of the activity.
  expectWrongThenRightThenExit(log);
  expectSaved(book);
  expectFewDrawCalls(draws, whole, "BC");
}

// ---- the Learn spread ------------------------------------------------------------

// The activities in book order as the HUD's exit button leaves them from
// River2 on: each one's start in that run, and the frames of its exit taps
// written for that start (the word builder's first leaves its learning part).
struct Left {
  const char* activity;
  long start;
  std::vector<long> exits;
};
const Left kLeft[] = {{"BC", 402, {480}},      {"S&D", 487, {580}},       {"MS", 652, {680}},   {"ZRT", 685, {780}},
                      {"WB", 785, {880, 980}}, {"DD", 985, {1080}},       {"LT", 1091, {1178}}, {"EOB", 1183, {1278}}};

// The stages that leave the first `activities` of the book by the HUD's
// exit: each one's taps move with its start.
std::vector<Stage> leaving(std::size_t activities) {
  std::vector<Stage> stages;
  for (std::size_t k = 0; k < activities; ++k) {
    std::vector<bookrun::Input> taps;
    for (long frame : kLeft[k].exits) add(taps, bookrun::tap(frame, kExitX, kExitY));
    stages.push_back(stage(kLeft[k].activity, kLeft[k].start, taps));
  }
  return stages;
}
std::vector<Stage> leaving(std::size_t activities, const Stage& then) {
  std::vector<Stage> stages = leaving(activities);
  stages.push_back(then);
  return stages;
}

TEST(ActivityE2E, EveryActivityPageStartsOnItsOwnContentAndItsHudLeavesIt) {
  // River2, then each page of the Learn spread in turn: every activity finds
  // the scene nodes, curriculum questions, letters and pictures it needs, and
  // the HUD's exit button ends it (the page then turns to the next one).
  const bookrun::StagedRun s = played(leaving(std::size(kLeft)), 1350, {});
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const std::string log = s.book->usageLog();
  EXPECT_EQ(bookrun::activitiesStarted(log), (std::vector<std::string>{"BC", "S&D", "MS", "ZRT", "WB", "DD", "LT", "EOB"})) << log;
  EXPECT_EQ(count(log, "ActivityExit"), 8) << log;
  // No activity gave up on missing content.
  for (const char* complaint : {"the activity ends", "the scene lacks", "no letter symbol", "no word anchor",
                                "OnInitResources() failed", "Load task failed", "ribbon texture",
                                "has no question in level"})
    EXPECT_EQ(r.out.find(complaint), std::string::npos) << complaint;
}

// The book's first page, River2 reached by the contents' "River" card and
// River1's arrow once it has read itself aloud; then the activities from
// River2 to the letter cart, each left by the HUD's exit ten seconds in, and
// nothing else touched but the binary choice's green arrow, which asks
// again. Each stage is written for its record's frame (the activities'
// starts in that run).
constexpr long kLeftAfter = 600, kAskedAgainAfter = 400;
struct LeftLate {
  const char* activity;
  long start;
};
const LeftLate kLeftLate[] = {{"BC", 343},   {"S&D", 950}, {"MS", 1623},
                              {"ZRT", 2228}, {"WB", 2833}, {"DD", 3438}};
constexpr long kTracingStart = 4049;

std::vector<Stage> byTheContentsAndLeftLate() {
  std::vector<bookrun::Input> contents = bookrun::tap(50, bookdemo::kHudMenuX, bookdemo::kHudMenuY);
  add(contents, bookrun::tap(60, bookdemo::HudTocSpreadX(2), bookdemo::kHudTocSpreadY));
  std::vector<Stage> stages = {
      {"the first page", bookrun::soundStart("hint_show.wav"), 7, contents, true},
      {"River1 read aloud", bookrun::soundStart("1_1_Level2_Story_TXT.wav"), 65,
       bookrun::tap(65 + 276, bookdemo::kNextX, bookdemo::kNextY), true}};
  for (const LeftLate& a : kLeftLate) {
    std::vector<bookrun::Input> taps = bookrun::tap(a.start + kLeftAfter, kExitX, kExitY);
    if (std::string(a.activity) == "BC") add(taps, bookrun::tap(a.start + kAskedAgainAfter, kRestartX, kRestartY));
    stages.push_back(stage(a.activity, a.start, taps));
  }
  stages.push_back(stage("LT", kTracingStart, {}));
  return stages;
}

// The word files a timed journal starts between two frames, in order.
std::vector<std::pair<long, std::string>> wordsSaid(const std::string& journal, long from, long to) {
  const std::string word = "/w_Demo_Word_";
  std::vector<std::pair<long, std::string>> said;
  for (std::size_t at = journal.find(word); at != std::string::npos; at = journal.find(word, at + 1)) {
    const long frame = bookrun::journalFrameOf(journal, word, at);
    const std::size_t name = at + word.size();
    if (frame >= from && frame < to) said.push_back({frame, journal.substr(name, journal.find(".wav", name) - name)});
  }
  return said;
}

TEST(ActivityE2E, EachActivityAsksForItsWordAloudAndEachRedCrossLeadsOnAtOnce) {
  // Every question that asks for a word says the word, its own sound, before
  // any answer, and again when the green arrow asks again; the HUD's exit
  // leads to the next activity within two seconds, the letter cart's while
  // its tiles hang too.
  const std::vector<Stage> stages = byTheContentsAndLeftLate();
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    return book.run((int)(kTracingStart + moved.back() + 30), bookrun::placed(stages, moved), {});
  });
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const BookRun& book = *s.book;
  const std::string log = book.usageLog(), journal = book.timedJournal();
  EXPECT_EQ(bookrun::activitiesStarted(log), (std::vector<std::string>{"BC", "S&D", "MS", "ZRT", "WB", "DD", "LT"}))
      << bookrun::activityRecords(log);
  EXPECT_EQ(log.find("Answer"), std::string::npos) << "an answer was given";
  const std::vector<std::int16_t> wav = book.wavSamples();
  for (const LeftLate& a : kLeftLate) {
    SCOPED_TRACE(a.activity);
    const std::size_t started = log.find(bookrun::activityStart(a.activity));
    ASSERT_NE(started, std::string::npos);
    const long from = frameOf(log, bookrun::activityStart(a.activity)), exit = frameOf(log, "ActivityExit", started),
               next = frameOf(log, "ActivityStart", started + 1);
    ASSERT_GT(exit, from);
    EXPECT_GT(next, exit);
    EXPECT_LE(next - exit, 120) << "the exit led on " << (next - exit) / 60.0 << " s later";
    const std::string code = a.activity;
    if (code != "BC" && code != "MS" && code != "ZRT") continue;
    // The question's word, heard as it is asked (a word only its own
    // pitch has).
    const auto said = wordsSaid(journal, from, exit);
    if (said.empty()) {
      ADD_FAILURE() << "no word said before the exit";
      continue;
    }
    const long at = said.front().first;
    EXPECT_GT(bookrun::loudest(wav, at, at + 30, bookdemo::WordPitch("Demo_Word_" + said.front().second)), 1000)
        << said.front().second;
    if (code != "BC") continue;
    // River2 at level 2 asks for "ship"; the green arrow asks again.
    EXPECT_EQ(said.front().second, "Ship");
    const long again = from + kAskedAgainAfter;
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [&](const auto& w) { return w.second == "Ship" && w.first > again && w.first < again + 60; }),
              1)
        << "the green arrow did not ask for the word again";
  }
}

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

// The same for a staged run, whose stages must have met their records.
void expectPlayedThrough(const bookrun::StagedRun& s, const std::string& activity, const std::string& next,
                         int rights = 1, bool sameQuestion = true) {
  ASSERT_EQ(s.failure, "");
  expectPlayedThrough(*s.book, s.result, activity, next, rights, sameQuestion);
}

// A shake-and-drag word's ink as it falls and is dragged (blue).
bool shakeWordInk(std::uint32_t c) { return bookrun::near(c, 0x1E3C96, 40); }

class ShakeAndDragLevel : public testing::TestWithParam<int> {};

TEST_P(ShakeAndDragLevel, ShowsNoWordUntilTheWordsHaveFallen) {
  // The book opened on the shake-and-drag page at a reading level (the
  // player's grade gives it): through the intro, the instructions and the
  // hint to shake, the sentence shows its blanks and no word, neither in
  // them nor at the page's corner; the child does not shake, so no word
  // falls.
  const int level = GetParam();
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 1));
  const std::filesystem::path profile = std::filesystem::path(book.work()) / "players" / "1" / "profile.txt";
  std::filesystem::create_directories(profile.parent_path());
  // Grades: 254 the youngest (level 1), 1 past kindergarten (level 3).
  ASSERT_TRUE(sbtest::writeFile(profile.string(), level == 1 ? "grade 254\n" : "grade 1\n"));
  constexpr int kFrames = 720, kEvery = 20;
  std::vector<int> shots;
  for (int f = kEvery; f < kFrames; f += kEvery) shots.push_back(f);
  const bookrun::RunResult r = book.run(kFrames, {}, shots);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_NE(book.usageLog().find("activity=\"S&D\" mode=\"\" level=\"Level" + std::to_string(level) + "\""),
            std::string::npos)
      << book.usageLog();
  for (int f : shots) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(f, shot));
    EXPECT_EQ(pointsIn(shot, 0, 0, 480, 272, shakeWordInk), 0) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(LevelsOneAndThree, ShakeAndDragLevel, testing::Values(1, 3),
                         [](const testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

TEST(ActivityE2E, ShakeAndDragLevelThreeKeepsItsPlacedWordsApartFromTheirNeighbours) {
  // At level 3 (the oldest player's grade) the sentence has two blanks with
  // a written word between them and after the second. Shaken, both words
  // fall; each is dragged into a blank, whichever it is. In the sentence's
  // row, a placed word's ink keeps a word space from the sentence's own ink
  // on either side.
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 1));
  const std::filesystem::path profile = std::filesystem::path(book.work()) / "players" / "1" / "profile.txt";
  std::filesystem::create_directories(profile.parent_path());
  ASSERT_TRUE(sbtest::writeFile(profile.string(), "grade 1\n"));
  constexpr int kBlankX[2] = {94, 204};
  constexpr long kDrop = 900, kShot = 960;
  std::vector<bookrun::Input> input = shake(700);
  add(input, shake(730));
  add(input, stroke(kDrop, {{bookrun::kShakeLeftX, bookrun::kShakeWordY}, {200, 160}, {kBlankX[0], bookrun::kShakeBlankY}}));
  add(input, stroke(kDrop + 20, {{bookrun::kShakeRightX, bookrun::kShakeWordY}, {200, 160}, {kBlankX[1], bookrun::kShakeBlankY}}));
  const bookrun::RunResult r = book.run(kShot + 1, input, {kShot});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_NE(book.usageLog().find("activity=\"S&D\" mode=\"\" level=\"Level3\""), std::string::npos) << book.usageLog();
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kShot, shot));
  // A column's kind in the sentence's row: 0 the page, 1 the sentence's
  // ink (dark), 2 a placed word's ink.
  const auto sentenceInk = [](std::uint32_t c) { return bookrun::near(c, 0x282846, 40); };
  std::vector<int> kind(480, 0);
  for (int x = 0; x < 480; ++x)
    for (int y = bookrun::kShakeBlankY - 16; y < bookrun::kShakeBlankY - 2; ++y) {
      const std::uint32_t c = bookrun::colourAt(shot, x, y);
      if (shakeWordInk(c)) kind[(std::size_t)x] = 2;
      else if (sentenceInk(c) && kind[(std::size_t)x] == 0) kind[(std::size_t)x] = 1;
    }
  // Between a placed word and the sentence's ink, at least a word space:
  // the written sentence's spaces leave 7 or more columns clear of either
  // ink (a word that runs into its neighbours, 5 or 6).
  constexpr int kSpace = 7;
  int placed = 0, written = 0, last = 0, lastX = -1;
  for (int x = 0; x < 480; ++x) {
    const int k = kind[(std::size_t)x];
    placed += k == 2 ? 1 : 0;
    written += k == 1 ? 1 : 0;
    if (k == 0) continue;
    if (last != 0 && last != k) {
      EXPECT_GE(x - lastX - 1, kSpace) << "a placed word close to the sentence at x " << x;
    }
    last = k;
    lastX = x;
  }
  EXPECT_GT(placed, 20) << "no word was placed";
  EXPECT_GT(written, 60) << "no sentence shows";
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
  constexpr auto word = shakeWordInk;
  // The input is written for the activity's start at frame 487.
  constexpr long kStart = 487, kWrongDrop = 880, kRightDrop = 1300;
  // A second shake in case the first came before the hint; after the
  // first one counts, the activity no longer listens.
  std::vector<bookrun::Input> shaken = shake(700);
  add(shaken, shake(730));
  // Which word lands where is the standard generator's draw, which the book
  // leaves unseeded: the test takes no order for granted. A first player's
  // run, the same up to the first drag (so the book deals the same), drags
  // the word on the left place into the first blank, which speaks that word.
  std::vector<bookrun::Input> probing = shaken;
  add(probing, bookrun::intoBlank(kWrongDrop, bookrun::kShakeLeftX, 0));
  const bookrun::StagedRun p = played(leaving(1, stage("S&D", kStart, probing)), kWrongDrop + 60, {});
  ASSERT_EQ(p.failure, "");
  ASSERT_EQ(p.result.exitCode, 0) << p.result.err;
  const std::vector<std::int16_t> heard = p.book->wavSamples();
  const long dropped = kWrongDrop + p.moved.back() + 8;
  const double little = toneAt(heard, bookdemo::WordPitch("Demo_Word_Little"), dropped, dropped + 40),
               hen = toneAt(heard, bookdemo::WordPitch("Demo_Word_Hen"), dropped, dropped + 40);
  ASSERT_TRUE(little > 10 * hen || hen > 10 * little) << "one word spoken as it took the blank: " << little << " " << hen;
  const bool littleLeft = little > hen;

  std::vector<bookrun::Input> input = shaken;
  add(input, bookrun::shakeAnswer(kWrongDrop, !littleLeft));
  add(input, bookrun::shakeAnswer(kRightDrop, littleLeft));
  constexpr int kBeforeShake = 695;
  const bookrun::StagedRun s =
      played(leaving(1, stage("S&D", kStart, input)), 1800,
             {kBeforeShake, kWrongDrop + 15, kWrongDrop + 100, kRightDrop + 100}, true, {}, -1, 1, p.moved);
  expectPlayedThrough(s, "S&D", "MS");
  if (HasFatalFailure()) return;
  const BookRun& book = *s.book;
  const bookrun::RunResult& r = s.result;
  expectFewDrawCalls(book.drawCallLog(), book.usageLog(), "S&D");
  if (HasFatalFailure()) return;
  const long wrongDrop = kWrongDrop + s.moved.back(), rightDrop = kRightDrop + s.moved.back();
  // The question hides its words until they have fallen.
  sbtest::Image hidden;
  ASSERT_TRUE(book.screenshot(kBeforeShake + (int)s.moved.back(), hidden));
  EXPECT_EQ(pointsIn(hidden, 0, 0, 480, 272, word), 0);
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
  ASSERT_TRUE(book.screenshot((int)wrongDrop + 15, shot));
  EXPECT_GT(inBlank(shot, littleLeft ? 1 : 0, word), 20);
  EXPECT_EQ(onPlace(shot, bookrun::kShakeLeftX), 0);
  EXPECT_GT(onPlace(shot, bookrun::kShakeRightX), 20);
  EXPECT_EQ(pointsIn(shot, 0, groundY + 30, 480, 272, word), 0) << "nothing lies lower than the ground";
  // (The shade over the page while the words are judged darkens them.)
  for (long frame : {wrongDrop + 100, rightDrop + 100}) {
    const bool right = frame == rightDrop + 100;
    ASSERT_TRUE(book.screenshot((int)frame, shot));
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
  constexpr int kTopRow = bookdemo::kMarksmanTargetY[2], kBottomRow = bookdemo::kMarksmanTargetY[0];
  constexpr int kWrongShot = 1120, kRightShot = 1600;
  std::vector<bookrun::Input> input = shot(kWrongShot, kTopRow);
  add(input, shot(kRightShot, kBottomRow));
  // The star of the right shot shows beside the bottom target, the one hit.
  std::vector<int> frames;
  for (int f = kRightShot + 60; f <= kRightShot + 300; f += 12) frames.push_back(f);
  // Before the first shot, from the page's start: its intro, the question.
  std::vector<int> before;
  for (int f = 600; f < kWrongShot; f += 15) before.push_back(f);
  std::vector<int> shots = frames;
  shots.insert(shots.end(), before.begin(), before.end());
  // From the wrong shot until its word has gone.
  std::vector<int> missed;
  for (int f = kWrongShot; f < kWrongShot + 300; f += 4) missed.push_back(f);
  shots.insert(shots.end(), missed.begin(), missed.end());
  const bookrun::StagedRun s = played(leaving(2, stage("MS", 652, input)), 2200, shots);
  expectPlayedThrough(s, "MS", "ZRT");
  if (HasFatalFailure()) return;
  // A target's card shows only with its word on it: no card stands empty
  // while the intro plays and the question is asked; the words come.
  const auto& kTargetY = bookdemo::kMarksmanTargetY;
  auto cardFace = [](std::uint32_t c) { return bookrun::near(c, 0xFFFAEB, 10); };
  auto wordInk = [](std::uint32_t c) { return bookrun::near(c, 0x30207A, 30); };
  int withWords = 0;
  for (int f : later(before, s.moved.back())) {
    sbtest::Image image;
    ASSERT_TRUE(s.book->screenshot(f, image));
    for (int y : kTargetY) {
      if (pointsIn(image, 284, y - 2, 380, y + 22, cardFace) < 100) continue;
      EXPECT_GT(pointsIn(image, 300, y - 2, 360, y + 22, wordInk), 20) << "an empty card at frame " << f << ", row " << y;
      ++withWords;
    }
  }
  EXPECT_GT(withWords, 0) << "the words on their cards before the first shot";
  int nearHit = 0, elsewhere = 0;
  for (int f : later(frames, s.moved.back())) {
    sbtest::Image image;
    ASSERT_TRUE(s.book->screenshot(f, image));
    nearHit += pointsIn(image, 200, kBottomRow - 20, 400, kBottomRow + 40, star);
    elsewhere += pointsIn(image, 0, 0, 480, kBottomRow - 20, star);
  }
  EXPECT_GT(nearHit, 100);
  EXPECT_EQ(elsewhere, 0);
  // The wrong shot hit the top target: its card shows the miss, the red
  // cross centred where the page puts a target's mark, under the word still
  // on it, and then the word goes with its mark. No other card is marked.
  // A cross: red on its four arms, out past the word's letters, and not
  // between them; none at all: red on none of them.
  auto markRedAt = [](const sbtest::Image& image, int x, int y) {
    return bookrun::near(bookrun::colourAt(image, x, y), bookdemo::kMarkRed, 40);
  };
  auto armsRed = [&](const sbtest::Image& image, int row) {
    const int x = bookdemo::kMarksmanMarkX, y = row + bookdemo::kMarksmanMarkBelow, d = bookdemo::kMarkReach - 3;
    int red = 0;
    for (const auto& [dx, dy] : {std::pair{-d, -d}, {d, -d}, {-d, d}, {d, d}}) red += markRedAt(image, x + dx, y + dy);
    return red;
  };
  auto marked = [&](const sbtest::Image& image, int row) {
    const int x = bookdemo::kMarksmanMarkX, y = row + bookdemo::kMarksmanMarkBelow, d = bookdemo::kMarkReach - 3;
    return armsRed(image, row) == 4 && !markRedAt(image, x, y - d) && !markRedAt(image, x, y + d);
  };
  int markedWithWord = 0, goneAfterMark = 0, otherMarked = 0;
  for (int f : later(missed, s.moved.back())) {
    sbtest::Image image;
    ASSERT_TRUE(s.book->screenshot(f, image));
    const bool mark = marked(image, kTopRow);
    const bool word = pointsIn(image, 300, kTopRow - 2, 360, kTopRow + 22, wordInk) > 20;
    if (mark && word) ++markedWithWord;
    if (armsRed(image, kTopRow) == 0 && !word && markedWithWord > 0) ++goneAfterMark;
    for (int row : {kTargetY[0], kTargetY[1]}) otherMarked += armsRed(image, row);
  }
  EXPECT_GE(markedWithWord, 5) << "the missed word marked on its card for most of a second";
  EXPECT_GT(goneAfterMark, 0) << "the missed word and its mark gone";
  EXPECT_EQ(otherMarked, 0);
}

TEST(ActivityE2E, RopeGameAsksAgainOnEachRestartAndIsPlayedToItsEnd) {
  // Three ropes at x 90, 240 and 390 hang "fish" (right), "dish" and
  // "wish". While the child may cut, restart asks the question again; a
  // second restart while that prompt plays asks it once more, and the ropes
  // can be cut after it. Then a wrong cut, and the right one.
  auto cut = [](long frame, int x) { return stroke(frame, {{x - 30, 80}, {x, 80}, {x + 30, 80}}); };
  std::vector<bookrun::Input> input = bookrun::tap(920, kRestartX, kRestartY);
  add(input, bookrun::tap(945, kRestartX, kRestartY));
  add(input, cut(1100, 240));
  add(input, cut(1450, 90));
  // Seconds after the right cut its stars have come and gone.
  constexpr int kAfterStars = 1450 + 300;
  const bookrun::StagedRun s = played(leaving(3, stage("ZRT", 685, input)), 2100, {kAfterStars}, true);
  expectPlayedThrough(s, "ZRT", "");
  if (HasFatalFailure()) return;
  expectFewDrawCalls(s.book->drawCallLog(), s.book->usageLog(), "ZRT");
  sbtest::Image shot;
  ASSERT_TRUE(s.book->screenshot(kAfterStars + (int)s.moved.back(), shot));
  EXPECT_EQ(pointsIn(shot, 0, 0, 480, 272, star), 0);
}

TEST(ActivityE2E, RopeGameTakesNoCutWhileAnsweringAWrongOneAndTakesTheSameCutOnceItAsksAgain) {
  // Ropes "fish" (right, x 90), "dish" and "wish". A wrong cut; a second
  // after it is judged, while the splash, the word and the hint play, a
  // cut across the right rope is not a cut: the game takes none while it
  // answers, and no cut sounds. The same cut once the question has been
  // asked again is taken and is right.
  auto cut = [](long frame, int x) { return stroke(frame, {{x - 30, 80}, {x, 80}, {x + 30, 80}}); };
  constexpr long kWrongCut = 1100, kJudged = 1110, kEarly = kJudged + 60, kLate = kJudged + 13 * 60;
  std::vector<Stage> stages = leaving(3, stage("ZRT", 685, cut(kWrongCut, 240)));
  std::vector<bookrun::Input> after = cut(kEarly, 90);
  add(after, cut(kLate, 90));
  stages.push_back({"the wrong cut judged", "WrongAnswer", kJudged, after});
  const bookrun::StagedRun s = played(stages, (int)kLate + 600, {});
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const long m = s.moved.back();
  const std::string run = runOf(s.book->usageLog(), "ZRT");
  EXPECT_EQ(count(run, "WrongAnswer"), 1) << run;
  ASSERT_EQ(count(run, "CorrectAnswer"), 1) << run;
  const long right = frameOf(run, "CorrectAnswer");
  EXPECT_GT(right, kLate + m) << "the cut made while the wrong one was answered was taken";
  EXPECT_LT(right, kLate + m + 120);
  // (The cut's sound is the prompts' sound.) None as the early cut came;
  // the question, which says its word, asked again after it, before the
  // late one: the early cut came while the game answered.
  const std::vector<double> prompts = bookrun::journalTimesOf(s.book->timedJournal(), "/act_prompt.wav ");
  EXPECT_EQ(std::count_if(prompts.begin(), prompts.end(),
                          [&](double t) { return t * 60 >= kEarly + m && t * 60 < kEarly + m + 20; }),
            0)
      << "the early cut sounded";
  const std::vector<double> asked = bookrun::journalTimesOf(s.book->timedJournal(), "/w_Demo_Word_Fish.wav ");
  const auto again = std::find_if(asked.begin(), asked.end(), [&](double t) { return t * 60 > kEarly + m; });
  ASSERT_NE(again, asked.end());
  EXPECT_LT(*again * 60, kLate + m) << "the question not asked again before the late cut";
}

// The words of a word-builder curriculum (the title folder's), each with
// its pattern ("d#g"), its tiles and its right answers.
// The value of attribute `name` in an XML start tag (empty when absent).
std::string attribute(const std::string& tag, const std::string& name) {
  const std::size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return std::string();
  const std::size_t from = at + name.size() + 3;
  return tag.substr(from, tag.find('"', from) - from);
}
// The system's word list (Debian's wamerican), a word a line.
std::set<std::string> englishWords() {
  std::set<std::string> english;
  std::istringstream lines(sbtest::readFile("/usr/share/dict/words"));
  for (std::string line; std::getline(lines, line);) english.insert(line);
  return english;
}
struct BuiltWord {
  std::string pattern;
  std::vector<std::string> tiles, right;
};
std::vector<BuiltWord> builtWords(const std::string& curriculum) {
  std::vector<BuiltWord> words;
  for (std::size_t q = curriculum.find("<Question "); q != std::string::npos; q = curriculum.find("<Question ", q + 1)) {
    const std::size_t end = curriculum.find("</Question>", q);
    const std::string question = curriculum.substr(q, end - q);
    BuiltWord w;
    w.pattern = attribute(question.substr(0, question.find('>')), "question");
    for (std::size_t t = question.find("<string>"); t != std::string::npos; t = question.find("<string>", t + 1))
      w.tiles.push_back(question.substr(t + 8, question.find("</string>", t) - t - 8));
    for (std::size_t a = question.find("<WorldBuildAnswer "); a != std::string::npos;
         a = question.find("<WorldBuildAnswer ", a + 1)) {
      const std::string tag = question.substr(a, question.find('>', a) - a);
      if (attribute(tag, "Type") == "eAT_CA") w.right.push_back(attribute(tag, "Text"));
    }
    words.push_back(w);
  }
  return words;
}

TEST(ActivityE2E, WordBuilderShowsEachWordsPictureAndOneRightTile) {
  // Every word the page asks can be built with one of its tiles alone: the
  // other tiles spell no English word (the system's word list, Debian's
  // wamerican), so the picture decides between the tiles and a wrong one is
  // wrong.
  const std::set<std::string> english = englishWords();
  ASSERT_GT(english.size(), 10000u) << "no word list: install wamerican (scripts/setup.sh)";
  const std::string curriculum =
      sbtest::readFile(sbtest::env("SB_BOOK_TITLE_DIR") + "/Data/DemoBook/Book/Curricula/WordBuilder.xml");
  // A word pair's "##" takes a two-letter tile, which counts in the word
  // built with a "1" after it ("fish1").
  const std::vector<BuiltWord> words = builtWords(curriculum);
  ASSERT_GE(words.size(), 3u) << curriculum;
  int pairs = 0;
  for (const BuiltWord& w : words) {
    const bool pair = w.pattern.find("##") != std::string::npos;
    pairs += pair ? 1 : 0;
    ASSERT_EQ(std::count(w.pattern.begin(), w.pattern.end(), '#'), pair ? 2 : 1) << w.pattern;
    std::vector<std::string> spelled;
    for (const std::string& tile : w.tiles) {
      ASSERT_EQ(tile.size(), pair ? 2u : 1u) << w.pattern << " " << tile;
      std::string word = w.pattern, built = w.pattern;
      word.replace(word.find('#'), tile.size(), tile);
      built.replace(built.find('#'), tile.size(), pair ? tile + "1" : tile);
      if (english.count(word)) spelled.push_back(built);
    }
    EXPECT_EQ(spelled, w.right) << w.pattern << ": every tile but one spells no word, and that one is right";
  }
  EXPECT_GT(pairs, 0) << "no word pair";
}

TEST(ActivityE2E, LetterCartAsksWordsThatOneTileAloneMakes) {
  // Each question of every level has one tile that fills its gap to an
  // English word (the system's word list, Debian's wamerican), and that
  // tile is the right answer: the picture beside the word decides, and a
  // wrong tile is wrong. No two words start with the same letter, which
  // brings the word's picture.
  const std::set<std::string> english = englishWords();
  ASSERT_GT(english.size(), 10000u) << "no word list: install wamerican (scripts/setup.sh)";
  const std::string curriculum =
      sbtest::readFile(sbtest::env("SB_BOOK_TITLE_DIR") + "/Data/DemoBook/Book/Curricula/DragAndDrop.xml");
  int questions = 0;
  std::map<char, std::string> wordOfFirstLetter;
  for (std::size_t q = curriculum.find("<Question "); q != std::string::npos; q = curriculum.find("<Question ", q + 1)) {
    const std::string question = curriculum.substr(q, curriculum.find("</Question>", q) - q);
    const std::string cart = attribute(question.substr(0, question.find('>')), "CartText");
    const std::size_t gap = cart.find('#');
    ASSERT_NE(gap, std::string::npos) << cart;
    const std::size_t width = cart.find_first_not_of('#', gap) - gap;
    std::vector<std::string> spelled, right;
    for (std::size_t a = question.find("<Answer "); a != std::string::npos; a = question.find("<Answer ", a + 1)) {
      const std::string tag = question.substr(a, question.find('>', a) - a);
      const std::string text = attribute(tag, "Text");
      ASSERT_EQ(text.size(), width) << cart << " " << text;
      std::string word = cart;
      word.replace(gap, width, text);
      if (english.count(word)) spelled.push_back(word);
      if (attribute(tag, "Type") == "eAT_CA") right.push_back(word);
    }
    EXPECT_EQ(spelled, right) << cart << ": every tile but one spells no word, and that one is right";
    ASSERT_EQ(right.size(), 1u) << cart;
    const auto [known, added] = wordOfFirstLetter.insert({cart[0], right[0]});
    EXPECT_TRUE(added || known->second == right[0]) << right[0] << " and " << known->second;
    ++questions;
  }
  EXPECT_GE(questions, 6) << curriculum;
}

// A word picture's ink: anything but the page's sand and its shade.
bool pictureInk(std::uint32_t c) { return !bookrun::near(c, 0xE6B450, 30); }
// The red of the wrong tile's mark.
bool markRed(std::uint32_t c) { return bookrun::near(c, 0xD21E1E, 40); }

TEST(ActivityE2E, WordBuilderPlayedToItsEndWithAWrongThenThreeRightWords) {
  // The page asks "b_s" (tiles "a", "u", "e"), "d_g" ("a", "o", "e") and the
  // word pair "fi__" (two-letter tiles "ch", "sh", "th"), in the order it
  // deals them; each word's right tile is the middle one of its row. A
  // word's gap sits at (220, 80)-(260, 120), the pair's at (220, 80)-(310,
  // 120); the letter tiles lie on the row at y 190..230 (x 150..190,
  // 210..250, 270..310), the pairs at x 120..210, 220..310, 320..410; the
  // check button, once the gap is filled, at (410, 120)-(450, 160). The
  // first word gets its row's first tile (wrong), then its middle one; each
  // other word its middle one, dropped at (245, 100), over either gap. Left
  // of the word its picture (a bus, a dog at (40, 44)-(150, 144), a fish at
  // (6, 44)-(116, 144)); under it a face, which frowns while the wrong word
  // is judged, a red frame and cross over the tile in the gap.
  constexpr int kDropX = 245, kDropY = 100, kTileY = 210, kFirstTileX = 170, kMiddleTileX = 230;
  // The exit button first skips its learning part.
  std::vector<bookrun::Input> input = bookrun::tap(880, kExitX, kExitY);
  const struct {
    long drag;
    int tileX;
  } words[] = {{1130, kFirstTileX}, {1580, kMiddleTileX}, {2050, kMiddleTileX}, {2520, kMiddleTileX}};
  for (const auto& w : words) {
    add(input, stroke(w.drag, {{w.tileX, kTileY}, {kDropX, kDropY}}));
    add(input, bookrun::tap(w.drag + 120, 430, 140));
  }
  // The page then turns to the letter cart, which holds the book's sound
  // back for its own music as well; its exit button leaves it while the
  // child may slide the cart.
  constexpr long kCartStart = 2876, kCartLeft = 3130;
  constexpr int kFrames = 3930;
  std::vector<Stage> stages = leaving(4, stage("WB", 785, input));
  stages.push_back(stage("DD", kCartStart, bookrun::tap(kCartLeft, kExitX, kExitY)));
  // While the first word's gap is filled, before its check is tapped; each
  // word's picture before its tile is dragged; the wrong word judged (its
  // second sound, after the first's 0.85 s); the last word's tile in its gap.
  const int kWrongJudged = (int)words[0].drag + 120 + 80;
  std::vector<int> checkShots = {(int)words[0].drag + 30, (int)words[0].drag + 65, (int)words[0].drag + 100,
                                 (int)words[0].drag - 10, (int)words[2].drag - 10, kWrongJudged};
  for (std::size_t w = 1; w < 4; ++w)
    for (int after : {-10, 30}) checkShots.push_back((int)words[w].drag + after);
  const bookrun::StagedRun s = played(stages, kFrames, checkShots, true);
  expectPlayedThrough(s, "WB", "DD", 3);
  if (HasFatalFailure()) return;
  const BookRun& book = *s.book;
  expectFewDrawCalls(book.drawCallLog(), book.usageLog(), "WB");
  const std::vector<int> shots = later(checkShots, s.moved.back());
  // Each word asked: a tile in its gap once dropped, its row's middle place
  // empty (a letter tile's or a pair's), and one of them a word pair, whose
  // wide gap holds its two-letter tile.
  auto tileFace = [](std::uint32_t c) { return bookrun::near(c, 0xFFE696, 10); };
  int pairs = 0;
  for (std::size_t w = 1; w < 4; ++w) {
    sbtest::Image before, filled;
    ASSERT_TRUE(book.screenshot((int)(words[w].drag - 10 + s.moved.back()), before));
    ASSERT_TRUE(book.screenshot((int)(words[w].drag + 30 + s.moved.back()), filled));
    EXPECT_GT(pointsIn(before, 6, 44, 150, 144, pictureInk), 2000) << "no picture of word " << w;
    EXPECT_GT(pointsIn(filled, 224, 84, 256, 116, tileFace), 300) << "no tile in the gap of word " << w;
    EXPECT_LT(pointsIn(filled, 224, 194, 246, 226, tileFace), 50) << "the tile still in the row, word " << w;
    pairs += pointsIn(filled, 266, 84, 306, 116, tileFace) > 300 ? 1 : 0;
  }
  EXPECT_EQ(pairs, 1) << "the word pair's tile over its wide gap";
  // The check button, once the gap is filled: a green disc marked with a
  // white tick, as the other activities' check.
  int ticked = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(shots[i], shot));
    const bool disc = bookrun::near(bookrun::colourAt(shot, 420, 130), 0x1E9632);
    const bool tick = bookrun::near(bookrun::colourAt(shot, 430, 148), 0xFFFFFF);
    ticked += disc && tick ? 1 : 0;
  }
  EXPECT_GE(ticked, 1) << "no green check with a white tick while the word's gap was filled";
  // Each word shows its own picture left of it: much ink, and the two differ.
  sbtest::Image first, third, judged;
  ASSERT_TRUE(book.screenshot(shots[3], first));
  ASSERT_TRUE(book.screenshot(shots[4], third));
  EXPECT_GT(pointsIn(first, 6, 44, 150, 144, pictureInk), 2000) << "no picture of the first word";
  EXPECT_GT(pointsIn(third, 6, 44, 150, 144, pictureInk), 2000) << "no picture of the third word";
  int differ = 0;
  for (int y = 44; y < 144; ++y)
    for (int x = 6; x < 150; ++x) differ += !bookrun::near(bookrun::colourAt(third, x, y), bookrun::colourAt(first, x, y), 30);
  EXPECT_GT(differ, 2000) << "the two words show the same picture";
  // The wrong tile, still in the gap while the word is judged, is marked red.
  ASSERT_TRUE(book.screenshot(shots[5], judged));
  EXPECT_GT(pointsIn(judged, 216, 76, 264, 124, markRed), 300) << "no red mark on the wrong tile";
  EXPECT_EQ(pointsIn(first, 216, 76, 264, 124, markRed), 0);
  // The page names the book's breeze (220 Hz) as its ambience: the word
  // builder holds it back for its own music while the child builds, and
  // the breeze is back once the activities have ended.
  const std::vector<std::int16_t> wav = book.wavSamples();
  const long built = s.moved[4], left = s.moved.back();
  EXPECT_LT(bookrun::loudest(wav, words[1].drag + built, words[2].drag + built, 220), 40)
      << "the breeze held back while building";
  EXPECT_GT(bookrun::loudest(wav, kCartLeft + left, kFrames + left, 220), 140) << "the breeze given back";
}

TEST(ActivityE2E, WordBuilderDealsBusFirstToANewPlayerAndDogOnceItsProgressIsSaved) {
  // The page seeds the generator as it opens; four draws follow, two as its
  // curriculum loads and restores the saved round, two as the run begins at
  // the reading level. Each shuffle permutes the list as it stands: a new
  // player (reading level 2, nothing saved: level 1's round restored) is
  // dealt "bus" first; a later run of the same player, whose save holds the
  // activity's level 2 round, "dog". Both runs open on Word Ropes and leave
  // it by the HUD; the first word's picture shows at the page's left.
  constexpr int kShown = 900, kPictureX = 100, kPictureY = 90;
  const std::vector<Stage> stages = {stage("ZRT", 7, bookrun::tap(100, kExitX, kExitY))};
  const bookrun::StagedRun s = played(stages, kShown + 1, {kShown}, false, {}, 2, 3);
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  const int shown = kShown + (int)s.moved.back();
  sbtest::Image shot;
  ASSERT_TRUE(s.book->screenshot(shown, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, kPictureX, kPictureY), 0xF5C31E)) << "the bus first";
  const bookrun::RunResult again = s.book->run(shown + 1, bookrun::placed(stages, s.moved), {shown});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  ASSERT_TRUE(s.book->screenshot(shown, shot));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, kPictureX, kPictureY), 0xA0642D)) << "the dog first";
  const std::string log = s.book->usageLog();
  EXPECT_EQ(count(log, "ActivityStart activity=\"WB\" mode=\"\" level=\"Level2\""), 2) << log;
}

TEST(ActivityE2E, WordBuilderShowsNoBlankTileBeforeItsFirstWordIsDealt) {
  // The book opened on the word builder, nothing touched: while its
  // learning part and intro play, no tile and no blank box shows (nothing
  // to drag that carries no letter); its tiles come with the first word, its
  // picture beside it, each tile bearing its letter.
  constexpr long kStart = 7, kLook = 900;
  std::vector<int> looked;
  for (long f = kStart; f <= kStart + kLook; f += 15) looked.push_back((int)f);
  const bookrun::StagedRun s =
      played({stage("WB", kStart, {{kStart + kLook + 5, "exit"}})}, (int)(kStart + kLook + 10), looked, false, {}, 2, 4);
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  auto tileFace = [](std::uint32_t c) { return bookrun::near(c, 0xFFE696, 10); };
  auto letterInk = [](std::uint32_t c) { return ((c >> 16) & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100; };
  long dealt = -1;
  for (int f : later(looked, s.moved.back())) {
    sbtest::Image shot;
    ASSERT_TRUE(s.book->screenshot(f, shot));
    const bool tiles = pointsIn(shot, 150, 190, 310, 230, tileFace) > 300;
    const bool picture = pointsIn(shot, 6, 44, 150, 144, pictureInk) > 2000;
    if (!tiles) continue;
    if (dealt < 0) dealt = f - s.moved.back();
    EXPECT_TRUE(picture) << "tiles before their word's picture, frame " << f - s.moved.back();
    for (int x : {150, 210, 270})
      EXPECT_GT(pointsIn(shot, x + 4, 194, x + 36, 226, letterInk), 20)
          << "a blank tile at x " << x << ", frame " << f - s.moved.back();
  }
  ASSERT_GE(dealt, 0) << "no tiles shown";
  EXPECT_GT(dealt, kStart + 120) << "tiles shown as the activity began";
}

TEST(ActivityE2E, WordBuilderTakesTheFirstTapOnItsCheckAsSoonAsItShows) {
  // The book opened on the word builder; its exit button skips the learning
  // part, and the middle tile goes into the gap. A first run finds the first
  // frame that shows the check; a second run, the same to that frame, taps
  // the check then, once, as a child does who sees it: the word is judged.
  constexpr int kGapX = 240, kGapY = 100, kTileY = 210, kTileX = 230;
  constexpr long kStart = 7, kDrag = kStart + 345, kLook = 150;
  std::vector<bookrun::Input> built = bookrun::tap(kStart + 95, kExitX, kExitY);
  add(built, stroke(kDrag, {{kTileX, kTileY}, {kGapX, kGapY}}));
  const long dropped = built.back().frame;
  const std::vector<int> looked = bookrun::everyFrame((int)dropped, (int)(dropped + kLook));
  auto checkShown = [](const sbtest::Image& shot) {
    return bookrun::near(bookrun::colourAt(shot, 420, 130), 0x1E9632) &&
           bookrun::near(bookrun::colourAt(shot, 430, 148), 0xFFFFFF);
  };
  const bookrun::StagedRun seen = played({stage("WB", kStart, built)}, (int)(dropped + kLook + 10), looked, false, {}, 2, 4);
  ASSERT_EQ(seen.failure, "");
  ASSERT_EQ(seen.result.exitCode, 0) << seen.result.err;
  long shown = -1;
  for (int f : later(looked, seen.moved.back())) {
    sbtest::Image shot;
    ASSERT_TRUE(seen.book->screenshot(f, shot));
    if (checkShown(shot)) {
      shown = f - seen.moved.back();
      break;
    }
  }
  ASSERT_GE(shown, 0) << "the check never showed after the gap was filled";

  std::vector<bookrun::Input> tapped = built;
  add(tapped, bookrun::tap(shown + 1, 430, 140));
  const bookrun::StagedRun s =
      played({stage("WB", kStart, tapped)}, (int)(shown + 200), {(int)shown}, false, {}, 2, 4, seen.moved);
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  sbtest::Image shot;
  ASSERT_TRUE(s.book->screenshot((int)(shown + s.moved.back()), shot));
  EXPECT_TRUE(checkShown(shot)) << "the frame the check first showed, before the tap";
  const std::string log = s.book->usageLog();
  const std::string run = log.substr(log.find(bookrun::activityStart("WB")));
  EXPECT_EQ(count(run, "CorrectAnswer") + count(run, "WrongAnswer"), 1) << "the one tap on the check was not taken\n" << run;
}

TEST(ActivityE2E, WordBuilderTakesATileDroppedAnywhereOverItsGapAndNoneBeside) {
  // The book opened on the word builder; its exit button skips the learning
  // part. The first word's gap is drawn at (220, 80)-(260, 120), its tiles
  // in the row at y 190..230, "u" at x 210..250. The tile is dropped beside
  // the gap (on the fixed letter right of it, and left of it), then on the
  // gap's left, middle and right, top and bottom, each time taken out of
  // the gap again (dropped on the page, it goes home): beside the gap it
  // flies home, over it it lands in the gap.
  constexpr long kStart = 7, kFirst = kStart + 345, kStep = 40, kSettled = 12;
  constexpr int kTileX = 230, kTileY = 210;
  const std::vector<std::pair<int, int>> drops = {{275, 100}, {212, 100}, {222, 100}, {240, 100},
                                                  {258, 100}, {222, 82},  {258, 118}};
  const std::vector<bool> taken = {false, false, true, true, true, true, true};
  std::vector<bookrun::Input> input = bookrun::tap(kStart + 95, kExitX, kExitY);
  std::vector<int> shots;
  for (std::size_t i = 0; i < drops.size(); ++i) {
    const long at = kFirst + 2 * kStep * (long)i;
    add(input, stroke(at, {{kTileX, kTileY}, {(kTileX + drops[i].first) / 2, 160}, drops[i]}));
    shots.push_back((int)(at + kSettled));
    // A tile in the gap is taken out again, back to its row.
    if (taken[i]) add(input, stroke(at + kStep, {{240, 100}, {240, 160}, {60, 160}}));
  }
  const int frames = shots.back() + 30;
  const bookrun::StagedRun s = played({stage("WB", kStart, input)}, frames, shots, false, {}, 2, 4);
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  // The tile's face (yellow) at the gap's left edge, or at its home's.
  auto tileAt = [](const sbtest::Image& shot, int x, int y) { return bookrun::near(bookrun::colourAt(shot, x, y), 0xFFE696, 10); };
  for (std::size_t i = 0; i < drops.size(); ++i) {
    sbtest::Image shot;
    ASSERT_TRUE(s.book->screenshot(shots[i] + (int)s.moved.back(), shot));
    EXPECT_EQ(tileAt(shot, 225, 100), taken[i]) << "dropped at " << drops[i].first << ", " << drops[i].second;
    EXPECT_EQ(tileAt(shot, 215, 210), !taken[i]) << "dropped at " << drops[i].first << ", " << drops[i].second;
  }
}

// The letter the tracing page shows as the guide to trace over: 'l' (its
// stem, down from (240, 96) to (240, 173)), 't' (its stem down from
// (234, 96), curling right at its foot through (248, 176) to (260, 170), and
// its bar across, shorter, from (214, 122) to (258, 122)), or 0 when it
// shows none. Each is looked for beside the stroke's middle line, where the
// ink drawn along the line leaves the guide showing.
char tracingLetterShown(const sbtest::Image& shot) {
  constexpr int kBeside = bookdemo::kTraceGuideRadius - 2;
  auto guide = [&](int x, int y) {
    return bookrun::near(bookrun::colourAt(shot, x, y), bookdemo::kTraceGuideColour, 24);
  };
  auto stem = [&](int x) { return guide(x + kBeside, 150) && guide(x - kBeside, 150); };
  if (stem(240)) return 'l';
  const bool bar = guide(220, 122 - kBeside) && guide(252, 122 + kBeside), foot = guide(248, 176 + kBeside);
  return stem(234) && bar && foot ? 't' : 0;
}
// The ink's blue on a stem at `x`, above a point.
bool inkedDownTo(const sbtest::Image& shot, int x, int y) {
  return bookrun::near(bookrun::colourAt(shot, x, 100), 0x285ADC, 40) &&
         bookrun::near(bookrun::colourAt(shot, x, y), 0x285ADC, 40);
}
// The strokes of the tracing page's "t": the stem, then the bar.
std::vector<bookrun::Input> traceT(long stemFrame, long barFrame) {
  std::vector<bookrun::Input> in = stroke(stemFrame, bookrun::tracingTStem());
  add(in, bookrun::line(barFrame, bookrun::kTracingTBarX0, bookrun::kTracingTBarY, bookrun::kTracingTBarX1, bookrun::kTracingTBarY));
  return in;
}

TEST(ActivityE2E, LetterTracingTracesALetterWrongThenTheNextOneRight) {
  // The round asks "l" and then "t", each stroke from its green dot to its
  // red one: "l" runs down from (240, 96) to (240, 173); "t" as traceT
  // draws it. Two tries on "l" leave the stroke; traced after them, the
  // letter counts as wrong. "t" is then traced cleanly. The page shows the
  // letter asked as the guide to trace, and the ink over it as the finger
  // goes.
  using bookrun::line;
  constexpr long kFirstSlip = 1598, kSecondLetter = 2148;
  std::vector<bookrun::Input> input;
  for (long frame : {kFirstSlip, kFirstSlip + 60}) add(input, stroke(frame, {{240, 96}, {240, 100}, {240, 104}, {300, 110}}));
  add(input, line(kFirstSlip + 120, 240, 96, 240, 173));
  add(input, traceT(kSecondLetter, 2498));
  // Half way down the stem (twelve of its steps, two frames each).
  constexpr int kHalfDown = kSecondLetter + 24;
  const bookrun::StagedRun s = played(leaving(6, stage("LT", 1091, input)), 3000,
                                      {kFirstSlip - 10, kSecondLetter - 10, kHalfDown});
  expectPlayedThrough(s, "LT", "EOB", 1, false);
  if (HasFatalFailure()) return;
  const BookRun& book = *s.book;
  const int moved = (int)s.moved.back();
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kFirstSlip - 10 + moved, shot));
  EXPECT_EQ(tracingLetterShown(shot), 'l');
  expectNoPageArrows(shot);
  ASSERT_TRUE(book.screenshot(kSecondLetter - 10 + moved, shot));
  EXPECT_EQ(tracingLetterShown(shot), 't');
  ASSERT_TRUE(book.screenshot(kHalfDown + moved, shot));
  EXPECT_EQ(tracingLetterShown(shot), 't') << "the guide beside the ink";
  EXPECT_TRUE(inkedDownTo(shot, 234, 125));
  EXPECT_FALSE(inkedDownTo(shot, 234, 156)) << "no ink below the finger";
}

TEST(ActivityE2E, LetterTracingAsksItsFirstLetterTheSameHoweverThePageIsReached) {
  // The book started on the tracing page, with none of the draws the pages
  // before it make: the round asks "l" first, as it does when the page is
  // reached through the other activities (the run above), and keeps asking
  // it while the child does nothing. No green dot shows in the page's corner
  // as the page opens.
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 6));
  constexpr int kFrames = 900, kEvery = 30;
  std::vector<int> shots;
  for (int f = kEvery; f < kFrames; f += kEvery) shots.push_back(f);
  const bookrun::RunResult r = book.run(kFrames, {}, shots);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const long start = frameOf(book.usageLog(), bookrun::activityStart("LT"));
  ASSERT_GE(start, 0) << book.usageLog();
  std::string letters;
  for (int f : shots) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(f, shot));
    const char shown = tracingLetterShown(shot);
    if (shown && (letters.empty() || letters.back() != shown)) letters += shown;
    // The green dot shows only on the letter, never in the page's corner
    // before the letter has placed it.
    EXPECT_EQ(pointsIn(shot, 0, 0, 12, 12, [](std::uint32_t c) { return bookrun::near(c, 0x33FF33, 40); }), 0)
        << "frame " << f;
  }
  EXPECT_EQ(letters, "l");
}

TEST(ActivityE2E, EndOfBookQuizShowsItsQuestionAndLightsOnlyTheCardTapped) {
  // The question "duck" over three cards in their written order: "duck"
  // (right), "frog", "goat"; the wrong card first, then the right one.
  constexpr int kCardY = 190, kFaceY = 165, kQuestionAt = 1323, kWrongTap = 1328, kRightTap = 1478;
  auto cardX = [](int k) { return 80 + 160 * k; };
  std::vector<bookrun::Input> input = bookrun::tap(kWrongTap, cardX(1), kCardY);
  add(input, bookrun::tap(kRightTap, cardX(0), kCardY));
  const bookrun::StagedRun s =
      played(leaving(7, stage("EOB", 1183, input)), 1800, {kQuestionAt, kWrongTap + 15, kRightTap + 10}, true);
  expectPlayedThrough(s, "EOB", "");
  if (HasFatalFailure()) return;
  const BookRun& book = *s.book;
  expectFewDrawCalls(book.drawCallLog(), book.usageLog(), "EOB");
  const int moved = (int)s.moved.back();

  // The question word shows above the cards (its ink, dark blue, at the top
  // middle), and no card is lit before a tap.
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kQuestionAt + moved, shot));
  int ink = 0;
  for (int y = 44; y < 72; ++y)
    for (int x = 200; x < 280; ++x) ink += bookrun::near(bookrun::colourAt(shot, x, y), 0x30207A, 60);
  EXPECT_GT(ink, 20) << "no question word";
  expectNoPageArrows(shot);
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(untinted(bookrun::colourAt(shot, cardX(k) - 45, kFaceY))) << k << std::hex << " "
                                                                       << bookrun::colourAt(shot, cardX(k) - 45, kFaceY);
  // The wrong card turns red alone; then the right one green.
  ASSERT_TRUE(book.screenshot(kWrongTap + 15 + moved, shot));
  EXPECT_TRUE(red(bookrun::colourAt(shot, cardX(1) - 45, kFaceY)));
  EXPECT_TRUE(untinted(bookrun::colourAt(shot, cardX(0) - 45, kFaceY)));
  EXPECT_TRUE(untinted(bookrun::colourAt(shot, cardX(2) - 45, kFaceY)));
  ASSERT_TRUE(book.screenshot(kRightTap + 10 + moved, shot));
  EXPECT_TRUE(green(bookrun::colourAt(shot, cardX(0) - 45, kFaceY)));
  EXPECT_TRUE(untinted(bookrun::colourAt(shot, cardX(2) - 45, kFaceY)));
}

// ---- the letter cart, the book opened on its page ---------------------------------

TEST(ActivityE2E, LetterCartGivesTheChildTimeBeforeATileFalls) {
  // The book opens on the letter cart's page and the child does nothing.
  // The cart starts under the middle place, and whatever tile is over it
  // when the tiles have sunk falls into its gap: the tiles first hang still
  // high above the cart while the strip's arrows blink, for as long as a
  // child takes to see them and slide the cart, and sink only then. No word
  // is judged for a quarter of a minute. Then the word is judged with the
  // tile over the middle place, whichever the deal put there.
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 5));
  constexpr int kFrames = 1400;
  std::vector<int> shots, blinks;
  for (int f = 120; f <= 600; f += 60) shots.push_back(f);
  for (int f = 300; f < 420; f += 10) blinks.push_back(f);
  std::vector<int> all = shots;
  all.insert(all.end(), blinks.begin(), blinks.end());
  const bookrun::RunResult r = book.run(kFrames, {}, all);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = book.usageLog();
  const double start = bookrun::secondsOf(log, bookrun::activityStart("DD"));
  ASSERT_GE(start, 0) << log;
  // The first word judged, right or wrong, and when.
  const std::size_t since = log.find(bookrun::activityStart("DD"));
  const std::size_t first = std::min(log.find("WrongAnswer", since), log.find("CorrectAnswer", since));
  ASSERT_NE(first, std::string::npos) << "no word judged:\n" << log;
  const double judged = bookrun::secondsOf(log, "Answer", first);
  EXPECT_GT(judged - start, 15) << "a word judged " << judged - start << " s after the start:\n" << log;
  // Until ten seconds have passed the three tiles hang where they showed
  // (their faces at y 90, far above the cart's row at 194); a tile face
  // shows there from the second second on.
  constexpr std::uint32_t kTile = 0xFFE696;
  for (int f : shots) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(f, shot));
    for (int x : {124, 228, 332})
      EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, x + 32, 90), kTile, 24)) << "frame " << f << " tile at " << x;
  }
  // The strip's arrows blink meanwhile: the left one's white is bright in
  // some of two seconds' frames and dim in others.
  int bright = 0, dim = 0;
  for (int f : blinks) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(f, shot));
    const std::uint32_t c = bookrun::colourAt(shot, 112, 247);
    bright += bookrun::near(c, 0xEBE4D7, 20) ? 1 : 0;
    dim += (c >> 16 & 0xFF) < 200 ? 1 : 0;
  }
  EXPECT_GT(bright, 0);
  EXPECT_GT(dim, 0) << "the strip's arrows do not blink";
}

TEST(ActivityE2E, LetterCartPlayedToItsEndWithAWrongThenTwoRightWords) {
  // The book opens on the letter cart's page (Learn, page 5). The book's
  // level asks "r__n" and then "b__t". Three tiles hang over the cart's
  // three places, the gap's box at x 124, 228 and 332; the cart starts each
  // asking under the middle one, and the child slides it by dragging along
  // the strip at the bottom or with the left and right buttons before the
  // tiles have sunk (six seconds hanging, then eight sinking); the tile over
  // the cart then falls into the gap, moved or not. "r__n", a rain cloud
  // left of its "r", is answered wrong (the cart slid right, or left when
  // the right tile hangs on the right), asked again and answered right
  // ("rain"); "b__t", a sailing boat left of its "b", is answered right by
  // the buttons ("boat"), the round's last word, and the page goes on to
  // letter tracing. Where each asking deals its right tile is the run's
  // own: learnt from runs of the same book played the same up to that
  // asking (the page's elements draw from the deal's generator while the
  // tiles sink, so each deal follows the answers before). The page shows
  // no arrows: it takes no touch while its activity runs.
  // The input is written for the activity's start at frame 7.
  constexpr long kWrongSlide = 320, kRightSlide = 1300, kRightKey = 2360;
  constexpr int kTiles = kWrongSlide - 20, kSlid = kWrongSlide + 20, kBoat = kRightKey - 20, kDone = kRightKey + 760;
  auto input = [&](const std::vector<int>& places) {
    std::vector<bookrun::Input> in;
    if (places.size() > 0) add(in, bookrun::cartTo(kWrongSlide, places[0]));
    if (places.size() > 1) add(in, bookrun::cartTo(kRightSlide, places[1]));
    if (places.size() > 2 && places[2] != 2)
      add(in, {{kRightKey, places[2] == 1 ? "buttons 8" : "buttons 4"}, {kRightKey + 2, "buttons 0"}});
    return in;
  };
  // The frames by which each asking has been judged.
  const long judgedBy[] = {kRightSlide - 20, kRightKey - 20, kDone};
  const auto cartStage = [&](const std::vector<int>& with) { return stage("DD", 7, input(with)); };
  std::vector<int> places;
  const auto tried = [&](int place) {
    std::vector<int> with = places;
    with.push_back(place);
    const bookrun::StagedRun r = played({cartStage(with)}, (int)judgedBy[places.size()], {}, false, {}, 2, 5);
    return r.failure.empty() && r.book ? runOf(r.book->usageLog(), "DD") : std::string();
  };
  const std::vector<bool> first = bookrun::answersOf(tried(3));
  ASSERT_FALSE(first.empty()) << "the first asking was not judged";
  places.push_back(first[0] ? 1 : 3);
  for (std::size_t asking = 1; asking < 3; ++asking) {
    const int place = bookrun::rightPlaceOfCart(asking, tried);
    ASSERT_NE(place, 0) << "asking " << asking + 1 << " was not judged";
    places.push_back(place);
  }
  const bookrun::StagedRun s = played({cartStage(places)}, 3340, {kTiles, kSlid, kBoat, kDone}, true, {}, 2, 5);
  expectPlayedThrough(s, "DD", "LT", 2);
  if (HasFatalFailure()) return;
  const BookRun& book = *s.book;
  const int moved = (int)s.moved.back();
  EXPECT_EQ(bookrun::failureLines(s.result.out), "");
  expectFewDrawCalls(book.drawCallLog(), book.usageLog(), "DD");
  EXPECT_NE(book.usageLog().find("activity=\"DD\" mode=\"\" level=\"Level2\""), std::string::npos);

  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kTiles + moved, shot));
  expectNoPageArrows(shot);
  // A tile (its face, right of its letter) over each place, the gap's
  // socket in the cart under the middle one, and the strip drawn darker
  // than the page across the bottom.
  constexpr std::uint32_t kTile = 0xFFE696, kCartRed = 0xC83C32, kPage = 0xE6B450;
  for (int x : {124, 228, 332}) {
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, x + 32, 90), kTile, 24)) << x;
    EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, x + 32, 150), kTile, 24)) << x << " a gap between the tiles and the cart";
  }
  // The gap: no box, the cart's dark socket.
  EXPECT_LT(bookrun::colourAt(shot, 244, 215) >> 8 & 0xFF, 0xA0u) << std::hex << bookrun::colourAt(shot, 244, 215);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 222, 212), kTile, 24)) << "the box of the word's first letter";
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 190, 243), kCartRed, 24));
  for (int x : {100, 130, 350}) {
    const std::uint32_t strip = bookrun::colourAt(shot, x, 262);
    EXPECT_LT(strip & 0xFF00, kPage & 0xFF00) << x << std::hex << " " << strip;
  }
  // The word's picture rides on the cart in the empty box left of its first
  // letter: a grey cloud with blue drops for "r__n", a red hull under a
  // white sail for "b__t".
  auto inPicture = [&](std::uint32_t colour) {
    int n = 0;
    for (int y = 201; y < 237; ++y)
      for (int x = 150; x < 186; ++x) n += bookrun::near(bookrun::colourAt(shot, x, y), colour, 30) ? 1 : 0;
    return n;
  };
  EXPECT_GT(inPicture(0x8C96A0), 150) << "the rain cloud";
  EXPECT_GT(inPicture(0x2878DC), 20) << "the rain's drops";
  ASSERT_TRUE(book.screenshot(kBoat + moved, shot));
  EXPECT_GT(inPicture(0xC83C32), 100) << "the boat's hull";
  EXPECT_GT(inPicture(0xF0F0E6), 60) << "the boat's sail";
  EXPECT_LT(inPicture(0x8C96A0), 10) << "no cloud with the boat";
  // Slid right, the cart's bed reaches under the right-hand tile and has
  // left x 190; slid left, it has moved as far the other way.
  ASSERT_TRUE(book.screenshot(kSlid + moved, shot));
  const bool slidRight = places[0] == 3;
  EXPECT_EQ(bookrun::near(bookrun::colourAt(shot, 440, 243), kCartRed, 24), slidRight);
  EXPECT_EQ(bookrun::near(bookrun::colourAt(shot, 190, 243), kCartRed, 24), !slidRight);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, slidRight ? 294 : 86, 243), kCartRed, 24));
  // The last word right: the cart has flown up with the word, its boxes green
  // but the last, and the tiles are gone.
  ASSERT_TRUE(book.screenshot(kDone + moved, shot));
  EXPECT_TRUE(green(bookrun::colourAt(shot, 192, 124))) << std::hex << bookrun::colourAt(shot, 192, 124);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 312, 124), kTile, 24)) << std::hex << bookrun::colourAt(shot, 312, 124);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 332 + 32, 160), kPage, 24));
}

}  // namespace
