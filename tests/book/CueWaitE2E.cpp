// Every wait of the book on its cues, met by a cue that loops and a cue that
// ends: a loop never ends by itself, so nothing waits for it; a cue played
// once is waited for to its end. One row for each wait: a page's intro, an
// activity's end, a game's end, a game's recording and its playing back,
// each with the loop and the cue played once started side by side by a
// page's, the HUD's or the game page's script as a title's author would
// write it. Each step of a row's input waits on what the run's journal or
// usage log shows (bookrun::runStaged), and the cue played once is followed
// in the journal from its start to its end.
#include "BookDemo.h"
#include "support/ActivityInput.h"
#include "support/BookRun.h"
#include "support/SoundFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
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
// Both, side by side.
const std::string kBothStart = kLoopStart + " " + kOnceStart;

void expectStarted(const bookrun::RunResult& r, const char* what) {
  const std::string started = std::string(what) + " started", notStarted = std::string(what) + " not started";
  EXPECT_NE(r.out.find(started), std::string::npos) << bookrun::linesWith(r.out, {what});
  EXPECT_EQ(r.out.find(notStarted), std::string::npos) << bookrun::linesWith(r.out, {what});
}

// A play of the breeze once (not the page's looping ambience of the same
// file), as the run's journal shows it: the frame it started at, and the
// frame the engine saw it end at, by itself (the hub answering that it no
// longer plays) or stopped.
struct Once {
  long start = -1, end = -1;
  bool ranOut = false;
};

// Every play of the breeze once in the run, in order.
std::vector<Once> breezesOnce(const BookRun& book) {
  std::vector<Once> plays;
  std::map<long, std::size_t> open;  // the hub's id of a play still going -> its place
  std::istringstream lines(book.timedJournal());
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '@') continue;
    std::istringstream words(line.substr(1));
    double seconds = 0;
    std::string call;
    words >> seconds >> call;
    const long frame = std::lround(seconds * 60);
    const std::size_t arrow = line.rfind("-> ");
    const long result = arrow == std::string::npos ? -1 : std::atol(line.c_str() + arrow + 3);
    long id = -1;
    if (call == "StartAudio") {
      if (line.find(bookrun::soundStart("breeze.ogg")) == std::string::npos) continue;
      // Its options, the last word before the arrow: the loop's bit set for the ambience.
      const std::size_t flags = line.rfind(' ', arrow - 2);
      if (std::strtoul(line.c_str() + flags + 1, nullptr, 16) & 0x2) continue;
      open[result] = plays.size();
      plays.push_back({frame});
    } else if ((call == "IsAudioPlaying" && result == 0) || call == "StopAudio") {
      words >> id;
      const auto it = open.find(id);
      if (it == open.end()) continue;
      plays[it->second].end = frame;
      plays[it->second].ranOut = call == "IsAudioPlaying";
      open.erase(it);
    } else if (call == "StopAllAudio") {
      for (const auto& [playId, at] : open) plays[at].end = frame;
      open.clear();
    }
  }
  return plays;
}

// The breeze started for what comes at `next` (by the input at `frame`, as
// the script's handler of it does) played to its end, and what waits for it
// came only then: of the breezes started from `frame` on (a HUD hidden again
// as the page turns starts one that the turn stops), the last before `next`.
void expectWaitedFor(const BookRun& book, long frame, long next, const std::string& what) {
  Once once;
  for (const Once& o : breezesOnce(book))
    if (o.start >= frame && o.start <= next) once = o;
  ASSERT_GE(once.start, 0) << what << " at frame " << next << ": no breeze started from frame " << frame;
  EXPECT_LT(once.start, frame + 10) << what << ": the breeze started at frame " << once.start;
  EXPECT_TRUE(once.ranOut) << what << ": the breeze started at frame " << once.start << " was stopped at "
                           << once.end << " before its end";
  EXPECT_GE(next, once.end) << what << " came at frame " << next << ", before the breeze's end at " << once.end;
}

// ---- the page's intro ----------------------------------------------------------

// The loop and the breeze started after a turn has stopped the cues (from
// Meadow1's OnTerminate), by Meadow2's own OnCreate, or by the HUD as it
// hides for each page's intro: Meadow2 lands (its touch hint sounds) once the
// breeze has ended, the loop playing on, and takes the next arrow's tap
// (River1 is read aloud).
void introLands(const char* file, const char* table, const std::string& added, long meadow1Lands, long meadow2Lands,
                long riverRead) {
  const std::vector<Stage> stages = {
      {"Meadow1", bookrun::soundStart("hint_show.wav"), meadow1Lands,
       bookrun::tap(meadow1Lands + 73, bookdemo::kNextX, bookdemo::kNextY), true},
      {"Meadow2", bookrun::soundStart("hint_show.wav"), meadow2Lands,
       bookrun::tap(meadow2Lands + 70, bookdemo::kNextX, bookdemo::kNextY), true},
      {"River1 read aloud", "Audio/1_1_Level", riverRead, {}, true}};
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 0, 1) || !scriptAdding(book, file, table, added))
      return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    return book.run((int)(stages[2].writtenFor + moved[2] + 1), bookrun::placed(stages, moved), {});
  });
  ASSERT_EQ(s.failure, "") << bookrun::linesWith(s.result.out, {"loop", "once", "refused", "stopped"});
  const bookrun::RunResult& r = s.result;
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  expectStarted(r, "loop");
  expectStarted(r, "once");
  const long turn = stages[0].input[0].frame + s.moved[0];  // Meadow1's next arrow tapped
  expectWaitedFor(*s.book, turn, s.at(1), "Meadow2's landing");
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
      {"ZRT", bookrun::activityStart("ZRT"), 163, bookrun::tap(258, bookrun::kExitX, bookrun::kExitY)},
      {"WB", bookrun::activityStart("WB"), 386, {}}};
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 2, 2) || !scriptAdding(book, "UI/ActivityHud.lua", "ActivityHud", added))
      return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    return book.run((int)(stages[2].writtenFor + moved[2] + 1), bookrun::placed(stages, moved), {});
  });
  ASSERT_EQ(s.failure, "") << bookrun::linesWith(s.result.out, {"loop", "once"});
  const bookrun::RunResult& r = s.result;
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  expectStarted(r, "loop");
  expectStarted(r, "once");
  // Each exit pressed, and the next activity's start.
  for (std::size_t k : {0, 1}) {
    const long exit = stages[k].input[0].frame + s.moved[k];
    expectWaitedFor(*s.book, exit, s.at(k + 1), stages[k + 1].name + "'s start");
  }
}

// ---- a game's end ------------------------------------------------------------------

// The book opened on Float and Catch; the game page's script starts the loop
// at the game's first event, and the breeze once as the game ends. Close
// ends the game: the page waits for the breeze and then goes on to the next
// page (its first frame on the screen).
void gameEnds() {
  const std::string added = "local plainEvent = MiniGame.OnEvent\n"
                            "function MiniGame.OnEvent(page, name, value)\n"
                            "  plainEvent(page, name, value)\n"
                            "  if not GAME_LOOP then GAME_LOOP = true " + kLoopStart + " end\n"
                            "  if name == 'OutGame' then " + kOnceStart + " end\n"
                            "end\n";
  constexpr int kPlay3 = 13, kPlay4 = 14;
  const std::vector<Stage> stages = {
      {"the loop", bookrun::soundStart("camera_shutter.wav"), 7, bookrun::tap(10, 454, 44), true},
      {"Play4", bookrun::pageOnScreen(kPlay4), 135, {}, false, 0, true}};
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 3, 3) ||
        !scriptAdding(book, "Book/Scripts/MiniGame.lua", "MiniGame", added))
      return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    // Each frame from the close to a second past where the next page came.
    const int close = (int)(stages[0].input[0].frame + moved[0]), next = (int)(stages[1].writtenFor + moved[1]);
    return book.run(next + 60, bookrun::placed(stages, moved), bookrun::everyFrame(close, next + 60));
  });
  ASSERT_EQ(s.failure, "") << bookrun::linesWith(s.result.out, {"loop", "once", "MiniGame"});
  const bookrun::RunResult& r = s.result;
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  expectStarted(r, "loop");
  expectStarted(r, "once");
  EXPECT_NE(r.out.find("MiniGame event OutGame"), std::string::npos) << bookrun::linesWith(r.out, {"MiniGame"});
  const long close = stages[0].input[0].frame + s.moved[0];
  expectWaitedFor(*s.book, close, s.at(1), "the next page");
  sbtest::Image shot;
  ASSERT_TRUE(s.book->screenshot((int)s.at(1) - 1, shot));
  EXPECT_EQ(bookrun::pageShown(shot), kPlay3) << "the game's page waits for the breeze";
}

// ---- a game's recording and playing back ------------------------------------------

// The book opened on Draw and Tell; the page's wheel script starts the loop
// and the breeze once as the red dot is pressed to record, and again as the
// triangle is pressed to play the note back. A stroke is drawn and the red
// dot pressed; the microphone starts once the breeze has ended (the game
// pauses its music), and the red dot pressed again 1.5 s later stops it; the
// triangle, once the game's music is back; the note plays once the second
// breeze has ended; then the tick saves.
void gameRecordsAndPlays() {
  const std::string added = "function Wheel.OnEvent(page, name, value)\n"
                            "  if name == 'OnRecord_btn' or name == 'Play_btn' then " + kBothStart + " end\n"
                            "end\n";
  constexpr long kRecord = 40;  // the red dot pressed, after the stroke
  std::vector<Input> draw = {{20, "touch-down 80 100"}, {23, "touch-move 120 120"}, {26, "touch-move 160 100"},
                             {29, "touch-up 160 100"}};
  bookrun::add(draw, bookrun::tap(kRecord, 332, 88));
  // Where each record came in a run: the input after it is placed from there.
  constexpr long kMicrophone = 164, kRecorded = 255, kNote = 389;
  const std::vector<Stage> stages = {
      {"the game's music", bookrun::soundStart("tune.mid"), 6, draw, true},
      {"the microphone", "PauseAudio ", kMicrophone, bookrun::tap(kMicrophone + 90, 332, 88), true},
      {"the recording's end", "ResumeAudio ", kRecorded, bookrun::tap(kRecorded + 10, 264, 122), true},
      {"the note played back", "record.wav ", kNote, bookrun::tap(kNote + 10, 264, 54), true}};
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    if (!bookrun::titleStartingAt(book.work(), 3, 1) || !scriptAdding(book, "Book/Scripts/Wheel.lua", "Wheel", added))
      return bookrun::RunResult{-1, "", "the title's copy could not be made"};
    return book.run((int)(kNote + 40 + moved[3]), bookrun::placed(stages, moved), {});
  });
  ASSERT_EQ(s.failure, "") << bookrun::linesWith(s.result.out, {"loop", "once", "MiniGame"});
  const bookrun::RunResult& r = s.result;
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  expectStarted(r, "loop");
  expectStarted(r, "once");
  const BookRun& book = *s.book;
  const long record = kRecord + s.moved[0], play = stages[2].input[0].frame + s.moved[2];
  expectWaitedFor(book, record, s.at(1), "the microphone");
  expectWaitedFor(book, play, s.at(3), "the note's playing back");
  double noteSeconds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(book.saveFolder())) {
    const std::string name = entry.path().filename().string();
    sbtest::Sound sound;
    if (name.rfind("3_", 0) == 0 && name.size() > 8 && name.compare(name.size() - 8, 8, ".png.wav") == 0 &&
        sbtest::readSound(entry.path().string(), sound))
      noteSeconds = sound.seconds();
  }
  EXPECT_GT(noteSeconds, 1.0) << "the microphone recorded";
  EXPECT_LT(noteSeconds, 2.0) << "only once the breeze had ended";
}

// ---- the table -------------------------------------------------------------------------

struct Wait {
  const char* name;
  std::function<void()> play;
};

void PrintTo(const Wait& row, std::ostream* os) { *os << row.name; }

class CueWaitE2E : public ::testing::TestWithParam<Wait> {};

TEST_P(CueWaitE2E, NoneWaitsForALoopAndEachForACueThatEnds) { GetParam().play(); }

const Wait kWaits[] = {
    {"IntroWithALoopFromTheLeavingPagesOnTerminate",
     [] {
       introLands("Book/Scripts/Microphone.lua", "Microphone", "function Microphone.OnTerminate(page) " + kBothStart + " end\n",
                  7, 206, 280);
     }},
    {"IntroWithALoopFromThePagesOwnOnCreate",
     [] {
       introLands("Book/Scripts/Media.lua", "Media",
                  "local plainCreate = Media.OnCreate\nfunction Media.OnCreate(page) plainCreate(page) " + kBothStart +
                      " end\n",
                  7, 206, 280);
     }},
    {"IntroWithALoopFromTheHudHiding",
     [] {
       introLands("UI/HUD.lua", "Hud",
                  "local plainEvent = Hud.OnEvent\nfunction Hud.OnEvent(page, name, value)\n  if name == 'HideHUD' then " +
                      kBothStart + " end\n  return plainEvent(page, name, value)\nend\n",
                  129, 328, 524);
     }},
    {"ActivitiesEndWithALoopFromTheActivityHud", activitiesEnd},
    {"GameEndsWithALoopFromTheGamePage", gameEnds},
    {"GameRecordsAndPlaysWithALoopFromThePage", gameRecordsAndPlays},
};

INSTANTIATE_TEST_SUITE_P(EveryWait, CueWaitE2E, ::testing::ValuesIn(kWaits),
                         [](const ::testing::TestParamInfo<Wait>& info) { return std::string(info.param.name); });

}  // namespace
