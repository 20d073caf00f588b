// Every wait of the book on its cues, met by a cue that loops and a cue that
// ends: a loop never ends by itself, so nothing waits for it; a cue played
// once is waited for to its end. One row for each wait: a page's intro, an
// activity's end, a game's end, a game's recording and its playing back,
// each with the loop started by a page's, the HUD's or the game page's
// script as a title's author would write it.
#include "BookDemo.h"
#include "support/ActivityInput.h"
#include "support/BookRun.h"
#include "support/SoundFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using bookrun::BookRun;
using bookrun::Input;
using bookrun::Stage;
using bookrun::scriptAdding;

// A loop (the camera's shutter, a WAV cue) and a cue played once (the
// breeze, an Ogg cue of two seconds), each started by a script with a line
// of the output saying so.
const std::string kLoopStart =
    "print('loop ' .. (LoopSequence('CameraShutter') ~= 0 and 'started' or 'not started'))";
const std::string kOnceStart =
    "print('once ' .. (PlaySequence('MeadowBreeze') ~= 0 and 'started' or 'not started'))";
// The frames the breeze lasts, less a few for the frame it starts in and
// the one its end is seen in.
constexpr long kOnceFrames = 115;

void expectStarted(const bookrun::RunResult& r, const char* what) {
  const std::string started = std::string(what) + " started", notStarted = std::string(what) + " not started";
  EXPECT_NE(r.out.find(started), std::string::npos) << bookrun::linesWith(r.out, {what});
  EXPECT_EQ(r.out.find(notStarted), std::string::npos) << bookrun::linesWith(r.out, {what});
}

// The frames of the run at which the breeze started, in order.
std::vector<long> breezeStarts(const BookRun& book) {
  std::vector<long> frames;
  for (double t : bookrun::journalTimesOf(book.timedJournal(), bookrun::soundStart("breeze.ogg")))
    frames.push_back(std::lround(t * 60));
  return frames;
}
// The first of them at or after `frame`; -1 when none.
long breezeFrom(const BookRun& book, long frame) {
  for (long f : breezeStarts(book))
    if (f >= frame) return f;
  return -1;
}

// ---- the page's intro ----------------------------------------------------------

// A loop started after a turn has stopped the cues (from Meadow1's
// OnTerminate), by Meadow2's own OnCreate, or by the HUD as it hides for
// each page's intro holds no page: each page lands (its touch hint sounds)
// and takes the next arrow's tap.
const std::vector<Stage> kMeadowTurns = {
    {"Meadow1", bookrun::soundStart("hint_show.wav"), 7, bookrun::tap(80, bookdemo::kNextX, bookdemo::kNextY), true},
    {"Meadow2", bookrun::soundStart("hint_show.wav"), 83, bookrun::tap(153, bookdemo::kNextX, bookdemo::kNextY),
     true}};

void introLands(const char* file, const char* table, const std::string& added) {
  int river = 0;
  const bookrun::StagedRun s = bookrun::runStaged(kMeadowTurns, [&](BookRun& book, const std::vector<long>& moved) {
    river = 323 + (int)moved[1];
    if (!bookrun::titleStartingAt(book.work(), 0, 1) || !scriptAdding(book, file, table, added))
      return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    return book.run(river + 1, bookrun::placed(kMeadowTurns, moved), {river});
  });
  ASSERT_EQ(s.failure, "") << bookrun::linesWith(s.result.out, {"loop", "refused", "stopped"});
  const bookrun::RunResult& r = s.result;
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  expectStarted(r, "loop");
  sbtest::Image shot;
  ASSERT_TRUE(s.book->screenshot(river, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 2) << "Meadow2's next arrow turned to River1";
}

// ---- an activity's end -----------------------------------------------------------

// The book opened on Word Catcher, whose activity starts with the page; the
// activity HUD's script starts the loop as each activity's HUD is made, and
// the breeze once as its exit is pressed. Word Catcher and then Word Ropes
// are left by the exit: each waits for the breeze, plays its outro and
// turns to the next page, whose activity starts.
void activitiesEnd() {
  const std::string added = "local plainCreate = ActivityHud.OnCreate\n"
                            "function ActivityHud.OnCreate(hud) plainCreate(hud) " + kLoopStart + " end\n"
                            "local plainPress = ActivityHud.ProcessEvent\n"
                            "function ActivityHud.ProcessEvent(hud, kind, name)\n"
                            "  plainPress(hud, kind, name)\n"
                            "  if kind == 'Pressed' and name == 'Exit' then " + kOnceStart + " end\n"
                            "end\n";
  const std::vector<Stage> stages = {
      {"MS", bookrun::activityStart("MS"), 7, bookrun::tap(35, bookrun::kExitX, bookrun::kExitY)},
      {"ZRT", bookrun::activityStart("ZRT"), 163, bookrun::tap(258, bookrun::kExitX, bookrun::kExitY)}};
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 2, 2) || !scriptAdding(book, "UI/ActivityHud.lua", "ActivityHud", added))
      return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    return book.run(470 + (int)moved[1], bookrun::placed(stages, moved), {});
  });
  ASSERT_EQ(s.failure, "") << bookrun::linesWith(s.result.out, {"loop", "once"});
  const bookrun::RunResult& r = s.result;
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  expectStarted(r, "loop");
  expectStarted(r, "once");
  const std::string log = s.book->usageLog();
  ASSERT_EQ(bookrun::activitiesStarted(log), (std::vector<std::string>{"MS", "ZRT", "WB"}))
      << bookrun::activityRecords(log);
  const struct {
    const char* left;
    const char* next;
    long exit;
  } ends[] = {{"MS", "ZRT", 35 + s.moved[0]}, {"ZRT", "WB", 258 + s.moved[1]}};
  for (const auto& e : ends) {
    const long once = breezeFrom(*s.book, e.exit), next = bookrun::frameOf(log, bookrun::activityStart(e.next));
    ASSERT_GE(once, 0) << e.left;
    EXPECT_LT(once, e.exit + 10) << e.left << "'s exit pressed at " << e.exit;
    EXPECT_GE(next, once + kOnceFrames) << e.left << " went on before the breeze ended";
  }
}

// ---- a game's end ------------------------------------------------------------------

// The book opened on Float and Catch; the game page's script starts the loop
// at the game's first event, and the breeze once as the game ends. Close
// ends the game: the page waits for the breeze and then goes on to the next
// page.
void gameEnds() {
  const std::string added = "local plainEvent = MiniGame.OnEvent\n"
                            "function MiniGame.OnEvent(page, name, value)\n"
                            "  plainEvent(page, name, value)\n"
                            "  if not GAME_LOOP then GAME_LOOP = true " + kLoopStart + " end\n"
                            "  if name == 'OutGame' then " + kOnceStart + " end\n"
                            "end\n";
  constexpr long kClose = 227;
  const std::vector<Stage> stages = {
      {"the loop", bookrun::soundStart("camera_shutter.wav"), 7, bookrun::tap(kClose, 454, 44), true}};
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 3, 3) ||
        !scriptAdding(book, "Book/Scripts/MiniGame.lua", "MiniGame", added))
      return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    const int close = (int)(kClose + moved[0]);
    return book.run(close + 361, bookrun::placed(stages, moved), {close + 90, close + 360});
  });
  ASSERT_EQ(s.failure, "") << bookrun::linesWith(s.result.out, {"loop", "once", "MiniGame"});
  const bookrun::RunResult& r = s.result;
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  expectStarted(r, "loop");
  expectStarted(r, "once");
  EXPECT_NE(r.out.find("MiniGame event OutGame"), std::string::npos) << bookrun::linesWith(r.out, {"MiniGame"});
  const long close = kClose + s.moved[0];
  const long once = breezeFrom(*s.book, close);
  ASSERT_GE(once, 0);
  EXPECT_LT(once, close + 10);
  sbtest::Image shot;
  ASSERT_TRUE(s.book->screenshot((int)close + 90, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 13) << "the game's page waits for the breeze";
  ASSERT_TRUE(s.book->screenshot((int)close + 360, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 14) << "then goes on to the next page";
}

// ---- a game's recording and playing back ------------------------------------------

// The book opened on Draw and Tell; the page's wheel script starts the loop
// and the breeze once as the red dot is pressed to record, and again as the
// triangle is pressed to play the note back. A stroke is drawn; the red dot
// pressed, and again 3.5 s later; the triangle; then the tick saves. The
// microphone starts once the breeze has ended, so the note holds some 1.5 s;
// the note plays once the second breeze has ended.
void gameRecordsAndPlays() {
  const std::string added = "function Wheel.OnEvent(page, name, value)\n"
                            "  if name == 'OnRecord_btn' or name == 'Play_btn' then " + kLoopStart + " " +
                            kOnceStart + " end\n"
                            "end\n";
  constexpr long kRecord = 420, kStop = kRecord + 210, kPlay = kStop + 70, kSave = kPlay + 200;
  std::vector<Input> input = {{400, "touch-down 80 100"}, {403, "touch-move 120 120"}, {406, "touch-move 160 100"},
                              {409, "touch-up 160 100"}};
  bookrun::add(input, bookrun::tap(kRecord, 332, 88));
  bookrun::add(input, bookrun::tap(kStop, 332, 88));
  bookrun::add(input, bookrun::tap(kPlay, 264, 122));
  bookrun::add(input, bookrun::tap(kSave, 264, 54));
  const std::vector<Stage> stages = {{"the game's music", bookrun::soundStart("tune.mid"), 6, input, true}};
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 3, 1) || !scriptAdding(book, "Book/Scripts/Wheel.lua", "Wheel", added))
      return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    return book.run((int)(kSave + 40 + moved[0]), bookrun::placed(stages, moved), {});
  });
  ASSERT_EQ(s.failure, "") << bookrun::linesWith(s.result.out, {"loop", "once", "MiniGame"});
  const bookrun::RunResult& r = s.result;
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  expectStarted(r, "loop");
  expectStarted(r, "once");
  const BookRun& book = *s.book;
  const long play = kPlay + s.moved[0];
  const long once = breezeFrom(book, play), note = bookrun::journalFrameOf(book.timedJournal(), "record.wav ");
  ASSERT_GE(once, 0);
  EXPECT_LT(once, play + 10);
  EXPECT_GE(note, once + kOnceFrames) << "the note played back before the breeze ended";
  double noteSeconds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(book.saveFolder())) {
    const std::string name = entry.path().filename().string();
    sbtest::Sound sound;
    if (name.rfind("3_", 0) == 0 && name.size() > 8 && name.compare(name.size() - 8, 8, ".png.wav") == 0 &&
        sbtest::readSound(entry.path().string(), sound))
      noteSeconds = sound.seconds();
  }
  EXPECT_GT(noteSeconds, 1.0) << "the microphone started";
  EXPECT_LT(noteSeconds, 2.0) << "only once the breeze had ended";
}

// ---- the table -------------------------------------------------------------------------

struct Wait {
  const char* name;
  std::function<void()> play;
};

class CueWaitE2E : public ::testing::TestWithParam<Wait> {};

TEST_P(CueWaitE2E, NoneWaitsForALoopAndEachForACueThatEnds) { GetParam().play(); }

const Wait kWaits[] = {
    {"IntroWithALoopFromTheLeavingPagesOnTerminate",
     [] {
       introLands("Book/Scripts/Microphone.lua", "Microphone", "function Microphone.OnTerminate(page) " + kLoopStart + " end\n");
     }},
    {"IntroWithALoopFromThePagesOwnOnCreate",
     [] {
       introLands("Book/Scripts/Media.lua", "Media",
                  "local plainCreate = Media.OnCreate\nfunction Media.OnCreate(page) plainCreate(page) " + kLoopStart +
                      " end\n");
     }},
    {"IntroWithALoopFromTheHudHiding",
     [] {
       introLands("UI/HUD.lua", "Hud",
                  "local plainEvent = Hud.OnEvent\nfunction Hud.OnEvent(page, name, value)\n  if name == 'HideHUD' then " +
                      kLoopStart + " end\n  return plainEvent(page, name, value)\nend\n");
     }},
    {"ActivitiesEndWithALoopFromTheActivityHud", activitiesEnd},
    {"GameEndsWithALoopFromTheGamePage", gameEnds},
    {"GameRecordsAndPlaysWithALoopFromThePage", gameRecordsAndPlays},
};

INSTANTIATE_TEST_SUITE_P(EveryWait, CueWaitE2E, ::testing::ValuesIn(kWaits),
                         [](const ::testing::TestParamInfo<Wait>& info) { return std::string(info.param.name); });

}  // namespace
