// The demo book played from its first page to its last as a child would,
// in four parts run side by side, each from the page the one before it
// ends on (the book's configuration starts there): Meadow1 and Meadow2
// turned by their arrows (Meadow2's camera tapped first, saving a photo),
// River1 read aloud and the activities up to the letter cart; the letter
// cart; letter tracing and the quiz, then the story's end; the mini-games of
// the Play spread played or closed until the book is back at its first page.
// Each activity is answered (a wrong answer, then the right ones). Each part
// shows its pages in order and ends on the next part's first page, so the
// parts together hold the whole book's order; the usage log holds every
// activity's start, answers and exit, the sound holds the narration, the
// music, the ambience and the activities' cues where they belong, nothing
// complains, no frame makes more draw calls than a frame may, and the save
// file keeps the reading level the answers left the book at. (One run from
// the first page to the last takes the time of all three and of the runs
// that learn the letter cart's deal from the whole book before it.)
//
// Each activity is answered with the input of its own run (ActivityE2E.cpp),
// moved to the frame at which the activity starts here: the virtual clock
// makes a run the same each time, so an activity that starts at the same
// state of its page takes the same input the same number of frames later.
// The frames at which the activities start here are where their input is
// written for; when the book's timing moves one, the run is made again with
// it and the input after it moved to where its start came (bookrun::runStaged).
#include "support/ActivityInput.h"
#include "support/BookRun.h"

#include "ActivitySounds.h"
#include "BookDemo.h"
#include "ToyPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace bookrun;

// One activity of the book: its name in the usage log, the frame it starts
// at in its own run and the input of that run, and the frame it starts at
// in the whole book's run.
struct Activity {
  const char* code;
  long soloStart;
  std::vector<Input> solo;
  long start;
};

// An activity's input in the whole book, written for its start there.
Stage staged(const Activity& a) { return {a.code, activityStart(a.code), a.start, shifted(a.solo, a.start - a.soloStart)}; }

std::vector<Input> taps(const std::vector<std::pair<long, std::pair<int, int>>>& at) {
  std::vector<Input> out;
  for (const auto& [frame, point] : at) add(out, tap(frame, point.first, point.second));
  return out;
}

// Meadow1 -> River2 as wayToRiver2 goes, with Meadow2's camera tapped once
// the page has landed, before its arrow: a photo saved on the way.
std::vector<Stage> toRiver2TakingAPhoto() {
  return wayToRiver2(tap(106, bookdemo::kCameraX + bookdemo::kCameraW / 2, bookdemo::kCameraY + bookdemo::kCameraH / 2));
}

// Shake and drag: when the words go into the blanks, wrong and then right.
constexpr long kShakeWrongDrop = 880, kShakeRightDrop = 1300;

// The letter cart's moves, written for its start at frame 7: at each of its
// three askings (the first answered wrong, the others right) the place the
// cart goes to, 1 to 3 from the left (it starts each asking under 2), by the
// strip at the first two and by the buttons at the third; as many askings as
// `places` holds.
constexpr long kCartMoves[] = {320, 1300, 2360};
// The frames by which each asking has been judged.
constexpr long kCartJudged[] = {1280, 2340, 3120};
std::vector<Input> cartMoves(const std::vector<int>& places) {
  std::vector<Input> out;
  for (std::size_t k = 0; k < places.size() && k < 2; ++k) add(out, cartTo(kCartMoves[k], places[k]));
  if (places.size() > 2 && places[2] != 2)
    add(out, {{kCartMoves[2], places[2] == 1 ? "buttons 8" : "buttons 4"}, {kCartMoves[2] + 2, "buttons 0"}});
  return out;
}

// The activities in book order, as far as `upTo` of them; `rightWordLeft`:
// the shake dropped the word that belongs in the first blank on the left
// place; `cart`: the letter cart's places (cartMoves).
std::vector<Activity> activities(bool rightWordLeft, const std::vector<int>& cart = {}, std::size_t upTo = 8) {
  std::vector<Activity> out;
  // The binary choice: the wrong card (right), then the right one (left).
  out.push_back({"BC", 402, taps({{700, {350, 160}}, {880, {130, 160}}}), 402});
  // Shake and drag: two shakes (the first may come before the hint), each
  // word into the other's blank and the check button, then each into its own.
  std::vector<Input> shaken = shake(700);
  add(shaken, shake(730));
  add(shaken, shakeAnswer(kShakeWrongDrop, !rightWordLeft));
  add(shaken, shakeAnswer(kShakeRightDrop, rightWordLeft));
  out.push_back({"S&D", 487, shaken, 1007});
  // The marksman: a shot at the top target (a wrong word), then at the
  // bottom one: grab the bow, move to the target's row, pull, let go.
  auto shot = [](long frame, int row) { return stroke(frame, {{50, 140}, {60, row}, {30, row}}); };
  std::vector<Input> shots = shot(1120, 60);
  add(shots, shot(1600, 200));
  out.push_back({"MS", 652, shots, 2086});
  // The rope game: the question asked again twice by the HUD's restart, a
  // wrong rope cut, then the right one.
  auto cut = [](long frame, int x) { return stroke(frame, {{x - 30, 80}, {x, 80}, {x + 30, 80}}); };
  std::vector<Input> ropes = taps({{920, {kRestartX, kRestartY}}, {945, {kRestartX, kRestartY}}});
  add(ropes, cut(1100, 240));
  add(ropes, cut(1450, 90));
  out.push_back({"ZRT", 685, ropes, 3224});
  // The word builder: its learning part left by the HUD's exit, then a
  // tile dragged into each word's gap and checked: the first word's first
  // tile (wrong), then its middle one, and each other word's middle one
  // (the right tile of every word, a word pair's two-letter tile as well).
  std::vector<Input> words = tap(880, kExitX, kExitY);
  for (const auto& [drag, tileX] : {std::pair{1130L, 170}, {1580L, 230}, {2050L, 230}, {2520L, 230}}) {
    add(words, stroke(drag, {{tileX, 210}, {245, 100}}));
    add(words, tap(drag + 120, 430, 140));
  }
  out.push_back({"WB", 785, words, 4938});
  // The letter cart (the book has gone down to the first level): "c_t"
  // answered wrong, then right when asked again; then "p_g" answered right.
  // Where each asking deals its right tile is learnt from the run (cart).
  out.push_back({"DD", 7, cartMoves(cart), 7028});
  // Letter tracing: "l" tried twice off its stroke and then traced, which
  // counts as wrong; then both strokes of "t".
  std::vector<Input> letters;
  for (long frame : {1600L, 1660L}) add(letters, stroke(frame, {{240, 96}, {240, 100}, {240, 104}, {300, 110}}));
  add(letters, line(1720, 240, 96, 240, 173));
  add(letters, stroke(2150, bookrun::tracingTStem()));
  add(letters, line(2500, bookrun::kTracingTBarX0, bookrun::kTracingTBarY, bookrun::kTracingTBarX1, bookrun::kTracingTBarY));
  out.push_back({"LT", 1093, letters, 9721});
  // The end-of-book quiz asks "duck": "frog" (the middle card), then "duck".
  out.push_back({"EOB", 1185, taps({{1330, {240, 190}}, {1480, {80, 190}}}), 11379});
  out.resize(std::min(out.size(), upTo));
  return out;
}

// The story's end, which the book turns to after the quiz's exit (logged at
// kQuizLeft; the story's first page shows 103 frames later): each page read
// aloud, then turned by its arrow.
constexpr long kQuizLeft = 11728, kTaleShown = kQuizLeft + 103,
               kTaleTurns[] = {kQuizLeft + 343, kQuizLeft + 583, kQuizLeft + 823};
// The Play spread, which the last of them turns to, and each game's first
// input.
constexpr long kPlayShown = kQuizLeft + 833, kPlay1 = kQuizLeft + 1073, kPlay2 = kQuizLeft + 1523,
               kPlay3 = kQuizLeft + 1623, kPlay4 = kQuizLeft + 2573;
// The child leaves the book once it has gone back to its first page (the
// stones' page shows its win for a second and a half before it goes on).
constexpr long kLeave = kPlay4 + 240;

// The letter cart's start in the first part's run, which plays up to it.
constexpr long kCartStartAfterTheWordBuilder = 7029;
// A run opening the book on the cart's page: the starts of the cart and of
// letter tracing after it.
constexpr long kCartPartStarts[] = {7, 3139};
// A run opening the book on letter tracing's page: the starts of letter
// tracing and the quiz, and the quiz's exit (the frames of the book's whole
// run above are later by kQuizLeft - kTracingPartQuizLeft).
constexpr long kTracingPartStarts[] = {7, 1658}, kTracingPartQuizLeft = 2007;
// A run opening the book on the Play spread shows it at this frame.
constexpr long kPlayPartShown = 5;

// The story's end, written for the quiz's exit at kQuizLeft moved by `by`
// frames.
Stage theStorysEnd(long by) {
  std::vector<Input> input;
  for (long turn : kTaleTurns) add(input, tap(turn + by, bookdemo::kNextX, bookdemo::kNextY));
  // (The quiz's exit: the first after its start.)
  return {"the story's end", "ActivityExit", kQuizLeft + by, input};
}

// The Play spread, written for its first frame on the screen at kPlayShown
// moved by `by` frames, until the child leaves.
Stage thePlaySpread(long by) {
  std::vector<Input> input;
  // The drawing game: a crayon stroke across the board, the check mark to
  // save it, then the page's arrow.
  add(input, stroke(kPlay1 + by, {{80, 100}, {100, 110}, {120, 120}, {160, 100}}));
  add(input, tap(kPlay1 + by + 30, 264, 54));
  add(input, tap(kPlay1 + by + 100, bookdemo::kNextX, bookdemo::kNextY));
  // The robot puzzle closed by its button.
  add(input, tap(kPlay2 + by, 398, 256));
  // The zero-gravity hand catches what falls on it for ten seconds; then
  // its close button.
  add(input, tap(kPlay3 + by + 600, 454, 44));
  // The stones tapped in order.
  for (int i = 0; i < 3; ++i) add(input, tap(kPlay4 + by + 10 * i, 168 + 90 * i, 198));
  input.push_back({kLeave + by, "exit"});
  Stage play{"the Play spread", pageOnScreen(11), kPlayShown + by, input};
  play.onScreen = true;
  return play;
}

double seconds(long frame) { return frame / 60.0; }

constexpr int kShotEvery = 30;

// A screenshot every kShotEvery frames up to `until`, and each of the
// frames from `from` to `to` (to see a page come to the frame: onScreen).
std::vector<int> shotsUpTo(long until, int from = 0, int to = -1) {
  std::vector<int> shots = everyFrame(from, to);
  for (long f = kShotEvery; f < until; f += kShotEvery)
    if (f < from || f > to) shots.push_back((int)f);
  std::sort(shots.begin(), shots.end());
  return shots;
}

// What every part holds to: a quiet run, each of its `frames` frames (the
// loads' excepted) presented within the draw calls a frame may make, and
// no sound near full scale: the loudest sample at or under -1 dBFS
// (29,205), none clipped, sounds that meet included; and every half second
// within 3 dB of the narration's loudest.
void expectQuietWithinBudget(const BookRun& book, const RunResult& r, long frames) {
  EXPECT_EQ(failureLines(r.out), "");
  EXPECT_EQ(complaints(r.out), std::vector<std::string>{});
  const std::vector<int> calls = drawCalls(book.drawCallLog());
  // (The frames of a spread's load present nothing.)
  EXPECT_GE(calls.size() * 100, (std::size_t)frames * 99);
  std::string over;
  for (std::size_t f = 0; f < calls.size(); ++f)
    if (calls[f] > kDrawCallsAtMost && over.size() < 200)
      over += " " + std::to_string(f) + ":" + std::to_string(calls[f]);
  EXPECT_EQ(over, "") << "frames over " << kDrawCallsAtMost << " draw calls (frame:calls)";
  const std::vector<std::int16_t> wav = book.wavSamples();
  int peak = 0;
  std::size_t peakAt = 0, clipped = 0;
  for (std::size_t i = 0; i < wav.size(); ++i) {
    const int v = std::abs((int)wav[i]);
    clipped += v >= 32000;
    if (v > peak) {
      peak = v;
      peakAt = i;
    }
  }
  EXPECT_LE(peak, 29205) << "the loudest sample, " << (double)peakAt / 2 / 44100 << " s in";
  EXPECT_EQ(clipped, 0u) << "samples at or above 32,000";
  expectWithTheNarration(book);
}

// Each of the activities started in turn, was answered wrong and then
// right, and ended; and each one's prompt and its music loop (its B) came
// early in it.
void expectActivitiesPlayed(const BookRun& book, const StagedRun& s, const std::vector<Activity>& all,
                            const std::vector<std::string>& started) {
  const std::string log = book.usageLog();
  EXPECT_EQ(activitiesStarted(log), started) << log;
  const std::vector<std::int16_t> wav = book.wavSamples();
  for (std::size_t k = 0; k < all.size(); ++k) {
    SCOPED_TRACE(all[k].code);
    const std::string run = runOf(log, all[k].code);
    const std::size_t wrong = run.find("WrongAnswer"), right = run.rfind("CorrectAnswer");
    ASSERT_NE(wrong, std::string::npos) << run;
    ASSERT_NE(right, std::string::npos) << run;
    EXPECT_LT(wrong, right) << run;
    EXPECT_EQ(count(run, "ActivityExit score=0 reason=1"), 1) << run;
    EXPECT_LT(right, run.find("ActivityExit")) << run;
    const long start = s.at(k);
    EXPECT_GT(loudest(wav, start, start + 300, bookdemo::kPromptPitch), 1000) << "prompt";
    EXPECT_GT(loudest(wav, start, start + 600, 494), 500) << "music";
  }
}

// The buzz of a wrong answer and the call of a right one, where the
// activity's curriculum names them for the answer.
double effect(const BookRun& book, const char* code, const char* answer, double hz) {
  const std::string log = book.usageLog();
  const long at = frameOf(log, answer, log.find(activityStart(code)));
  return loudest(book.wavSamples(), at - 5, at + 240, hz);
}

TEST(WholeBookE2E, FromTheFirstPageToTheLetterCartAndTheLevelTheAnswersLeaveIsSaved) {
  // Which word the shake drops where is the standard generator's draw: a
  // first player's run, the same up to the first drag, drags the word on
  // the left place into the first blank, which speaks it ("little" belongs
  // there).
  const std::vector<Activity> first = activities(true, {}, 2);
  const long wrongDrop = first[1].start - first[1].soloStart + kShakeWrongDrop;
  Stage shaken = staged(first[1]);
  shaken.input = shifted(shake(700), first[1].start - first[1].soloStart);
  add(shaken.input, shifted(shake(730), first[1].start - first[1].soloStart));
  add(shaken.input, intoBlank(wrongDrop, kShakeLeftX, 0));
  const std::vector<Stage> probing = {staged(first[0]), shaken};
  const StagedRun p = runStagedAfter(toRiver2TakingAPhoto(), probing,
                                     [&](BookRun& probe, std::vector<Input> input, const std::vector<long>&,
                                         const std::vector<long>& moved) {
                                       add(input, placed(probing, moved));
                                       return probe.run((int)(wrongDrop + moved.back()) + 60, input, {});
                                     });
  ASSERT_EQ(p.failure, "");
  ASSERT_EQ(p.result.exitCode, 0) << p.result.err;
  const std::vector<std::int16_t> heard = p.book->wavSamples();
  const long dropped = wrongDrop + p.moved.back();
  const double little = loudest(heard, dropped + 8, dropped + 48, bookdemo::WordPitch("Demo_Word_Little")),
               hen = loudest(heard, dropped + 8, dropped + 48, bookdemo::WordPitch("Demo_Word_Hen"));
  ASSERT_TRUE(little > 100 * hen || hen > 100 * little) << "one word spoken as it took the blank: " << little << " " << hen;

  // The activities up to the word builder, then the letter cart's start,
  // where the next part begins.
  const std::vector<Activity> all = activities(little > hen, {}, 5);
  std::vector<Stage> stages;
  for (const Activity& a : all) stages.push_back(staged(a));
  stages.push_back({"DD", activityStart("DD"), kCartStartAfterTheWordBuilder, {}});
  std::vector<Input> input;
  std::vector<int> shots;
  const StagedRun s = runStagedAfter(
      toRiver2TakingAPhoto(), stages,
      [&](BookRun& book, const std::vector<Input>& way, const std::vector<long>&, const std::vector<long>& moved) {
        input = way;
        add(input, placed(stages, moved));
        const long until = kCartStartAfterTheWordBuilder + moved.back() + 60;
        shots = shotsUpTo(until);
        book.logDrawCalls();
        return book.run((int)until, input, shots);
      },
      p.moved);
  ASSERT_EQ(s.failure, "");
  // The run's input script, kept for bookcallgrind --input where asked for.
  if (const char* keep = std::getenv("SB_WHOLE_BOOK_INPUT")) {
    ASSERT_TRUE(sbtest::writeFile(keep, inputScript(input))) << keep;
  }
  const RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  BookRun& book = *s.book;
  expectQuietWithinBudget(book, r, kCartStartAfterTheWordBuilder + s.moved.back() + 60);
  EXPECT_EQ(pagesSeen(book, shots), readingOrder(0, 8));
  const std::string log = book.usageLog();
  expectActivitiesPlayed(book, s, all, {"BC", "S&D", "MS", "ZRT", "WB", "DD"});
  // The wrong first answers took the book down a level once, after the
  // rope game.
  EXPECT_EQ(count(log, "LevelDown newLevel=\"Level1\""), 1) << log;
  EXPECT_LT(log.find("LevelDown"), log.find("ActivityStart activity=\"WB\" mode=\"\" level=\"Level1\"")) << log;
  EXPECT_EQ(count(log, "level=\"Level2\""), 4) << log;

  // Meadow2's photo, saved as the finger lifted from the camera.
  EXPECT_NE(r.out.find(std::string("Photo: ") + bookdemo::kPhotoName + " saved\n"), std::string::npos);
  sbtest::Image photo;
  ASSERT_TRUE(sbtest::readPng(book.work() + "/players/1/Photos/" + bookdemo::kPhotoName, photo));
  EXPECT_EQ(photo.width, 480);
  EXPECT_EQ(photo.height, 272);

  // The sound: River1's narration against the quiet first page, where they
  // came on the way; the activities' prompt and music silent there; the
  // binary choice's words as they are tapped (298 and 478 frames after its
  // start); the answers' buzz and call.
  const std::vector<std::int16_t> wav = book.wavSamples();
  const double river1 = seconds(s.wayMoved.back()), meadow1 = seconds(s.wayMoved.front());
  EXPECT_GT(book.soundEnergy(river1 + 2.8, river1 + 3.8), 50 * book.soundEnergy(meadow1 + 0.4, meadow1 + 0.7) + 1e6)
      << "River1 read aloud";
  for (double hz : {bookdemo::kPromptPitch, 494.0, 392.0, 220.0}) EXPECT_LT(loudest(wav, 10, 80, hz), 20) << hz;
  const double ship = bookdemo::WordPitch("Demo_Word_Ship"), shop = bookdemo::WordPitch("Demo_Word_Shop");
  const long wrongWord = s.at(0) + 300, rightWord = s.at(0) + 480;
  EXPECT_GT(loudest(wav, wrongWord, wrongWord + 38, shop), 100 * loudest(wav, wrongWord, wrongWord + 38, ship))
      << "the wrong card's word";
  EXPECT_GT(loudest(wav, rightWord, rightWord + 38, ship), 100 * loudest(wav, rightWord, rightWord + 38, shop))
      << "the right card's word";
  for (const char* code : {"S&D", "ZRT", "WB"})
    EXPECT_GT(effect(book, code, "WrongAnswer", bookdemo::kWrongPitch), 1000) << code << " wrong";
  for (const char* code : {"BC", "S&D", "WB"})
    EXPECT_GT(effect(book, code, "CorrectAnswer", bookdemo::kRightPitch), 40) << code << " right";

  // The save file keeps the player's progress: finishing an activity
  // earned its badge, and the book started again asks the binary choice at
  // the level the answers left it at, not at the player's first one.
  EXPECT_NE(r.out.find("AchievementEarned id: 4"), std::string::npos);
  const std::string saved = sbtest::readFile(book.saveFile());
  ASSERT_GT(saved.size(), 12u);
  EXPECT_EQ(saved.compare(0, 4, "BOOK"), 0);
  // Started again, its resume prompt accepted (its button covers the
  // arrow), the book goes on at the letter cart at the level the answers
  // left it at, not at the player's first one.
  const std::vector<Stage> prompt = {
      {"the resume prompt", soundStart("UI/resume.wav"), 7, tap(70, bookdemo::kNextX, bookdemo::kNextY), true}};
  const StagedRun t = runStaged(prompt, [&](BookRun& again, const std::vector<long>& moved) {
    std::filesystem::copy(book.work() + "players", again.work() + "players", std::filesystem::copy_options::recursive);
    return again.run(200 + (int)moved.back(), placed(prompt, moved), {});
  });
  ASSERT_EQ(t.failure, "");
  const RunResult& second = t.result;
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const std::string both = t.book->usageLog();
  ASSERT_EQ(both.compare(0, log.size(), log), 0) << "the first run's log kept";
  const std::string secondLog = both.substr(log.size());
  EXPECT_NE(secondLog.find("ActivityStart activity=\"DD\" mode=\"\" level=\"Level1\""), std::string::npos)
      << secondLog;
}

// The activities from the one at `first` (in book order) on, each starting
// at its frame of `starts`, as far as `starts` goes; `cart`: the letter
// cart's places (cartMoves).
std::vector<Activity> from(std::size_t first, const long* starts, std::size_t count, const std::vector<int>& cart = {}) {
  std::vector<Activity> out = activities(false, cart);
  out.erase(out.begin(), out.begin() + (long)first);
  out.resize(count);
  for (std::size_t k = 0; k < count; ++k) out[k].start = starts[k];
  return out;
}

// A part of the book opened on its own page (spread, page) with its
// stages played: the run goes on `after` frames past the last stage's
// record and `tail` frames more, with draw calls logged and a screenshot
// every kShotEvery frames up to its end (and each frame from `from` to
// `to`, shotsUpTo). `shots` gets the frames shot.
StagedRun playPart(const std::vector<Stage>& stages, int spread, int page, long after, long tail,
                   std::vector<int>& shots, int from = 0, int to = -1) {
  return runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!titleStartingAt(book.work(), spread, page)) return RunResult{};
    const long until = after + moved.back();
    shots = shotsUpTo(until, from, to);
    book.logDrawCalls();
    return book.run((int)(until + tail), placed(stages, moved), shots);
  });
}

TEST(WholeBookE2E, TheLetterCartFromItsPageUntilLetterTracingStarts) {
  // From the letter cart's page: where the cart deals its right tile at
  // each asking is the generator's draw, which the page's elements share
  // while the tiles sink: learnt from runs up to that asking, played as
  // this one is. Letter tracing, where the next part begins, starts after it.
  const auto fromTheCart = [](BookRun& book) { return titleStartingAt(book.work(), 2, 5); };
  std::vector<int> cart;
  const auto tried = [&](int place) {
    std::vector<int> with = cart;
    with.push_back(place);
    const std::vector<Stage> theCart = {staged(from(5, kCartPartStarts, 1, with)[0])};
    const long until = theCart[0].writtenFor - 7 + kCartJudged[cart.size()];
    const StagedRun r = runStaged(theCart, [&](BookRun& probe, const std::vector<long>& moved) {
      if (!fromTheCart(probe)) return RunResult{};
      return probe.run((int)(until + moved.back()), placed(theCart, moved), {});
    });
    return r.failure.empty() && r.book ? runOf(r.book->usageLog(), "DD") : std::string();
  };
  const std::vector<bool> firstCart = answersOf(tried(3));
  ASSERT_FALSE(firstCart.empty()) << "the cart's first asking was not judged";
  cart.push_back(firstCart[0] ? 1 : 3);
  for (std::size_t asking = 1; asking < 3; ++asking) {
    const int place = rightPlaceOfCart(asking, tried);
    ASSERT_NE(place, 0) << "the cart's asking " << asking + 1 << " was not judged";
    cart.push_back(place);
  }
  const std::vector<Activity> all = from(5, kCartPartStarts, 1, cart);
  std::vector<Stage> stages = {staged(all[0]), {"LT", activityStart("LT"), kCartPartStarts[1], {}}};
  std::vector<int> shots;
  const StagedRun s = playPart(stages, 2, 5, kCartPartStarts[1] + 60, 0, shots);
  ASSERT_EQ(s.failure, "");
  const RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  BookRun& book = *s.book;
  expectQuietWithinBudget(book, r, kCartPartStarts[1] + s.moved.back() + 60);
  EXPECT_EQ(pagesSeen(book, shots), readingOrder(8, 9));
  expectActivitiesPlayed(book, s, all, {"DD", "LT"});
}

TEST(WholeBookE2E, FromLetterTracingThroughTheQuizAndTheStorysEndToThePlaySpread) {
  // From letter tracing's page: letter tracing and the quiz, then the
  // story's end, as in the book's whole run, moved to the quiz's exit here,
  // until the Play spread, where the next part begins, shows.
  const long by = kTracingPartQuizLeft - kQuizLeft;
  const std::vector<Activity> all = from(6, kTracingPartStarts, 2);
  std::vector<Stage> stages;
  for (const Activity& a : all) stages.push_back(staged(a));
  stages.push_back(theStorysEnd(by));
  std::vector<int> shots;
  const StagedRun s = playPart(stages, 2, 6, kPlayShown + by + 60, 0, shots);
  ASSERT_EQ(s.failure, "");
  const RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  BookRun& book = *s.book;
  const long taleShown = kTaleShown + by + s.moved.back();
  expectQuietWithinBudget(book, r, kPlayShown + by + s.moved.back() + 60);
  EXPECT_EQ(pagesSeen(book, shots), readingOrder(9, 11));
  expectActivitiesPlayed(book, s, all, {"LT", "EOB"});
  EXPECT_GT(effect(book, "LT", "CorrectAnswer", bookdemo::kRightPitch), 40) << "LT right";
  EXPECT_GT(book.soundEnergy(seconds(taleShown) + 0.5, seconds(taleShown) + 2.5),
            50 * book.soundEnergy(0.02, 0.1) + 1e6)
      << "the story's end read aloud";
}

TEST(WholeBookE2E, ThePlaySpreadsGamesUntilTheBookIsBackAtItsFirstPage) {
  // From the Play spread's first page: a drawing saved, the robot closed,
  // the hand catching objects until closed, the stones tapped in order;
  // the book then goes back to its first page, and the child leaves.
  const std::vector<Stage> stages = {thePlaySpread(kPlayPartShown - kPlayShown)};
  const long leave = kLeave + kPlayPartShown - kPlayShown;
  std::vector<int> shots;
  const StagedRun s = playPart(stages, 3, 1, leave, 50, shots, 1, 60);
  ASSERT_EQ(s.failure, "");
  const RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  BookRun& book = *s.book;
  expectQuietWithinBudget(book, r, leave + s.moved.back());
  EXPECT_EQ(pagesSeen(book, shots), readingOrder(11, 0));
  for (const char* event : {"MiniGame event Saved_btn", "MiniGame event Outro", "MiniGame event Correct",
                            "MiniGame event OutGame", "StepByStep: all steps done"})
    EXPECT_NE(r.out.find(event), std::string::npos) << event;
  // The Play spread's tune (its G) and breeze (A) before the first game's
  // input.
  const std::vector<std::int16_t> wav = book.wavSamples();
  const long shown = s.at(0), play1 = kPlay1 - kPlayShown + shown;
  EXPECT_GT(loudest(wav, shown, play1, 392), 50) << "the Play spread's tune";
  EXPECT_GT(loudest(wav, shown, play1, 220), 140) << "the Play spread's breeze";
}

}  // namespace
