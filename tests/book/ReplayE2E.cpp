// The same input on the virtual clock gives the same run: every screenshot
// and the mixed sound byte for byte, also when the machine is busy. Spread
// loads run on a worker thread in real time; the frames must not depend on
// how fast it was.
#include "BookDemo.h"
#include "support/BookRun.h"
#include "support/SoundFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using bookrun::BookRun;
using bookrun::Input;

// Threads that keep cores busy while they live (a few: the machine is shared).
class BusyMachine {
public:
  BusyMachine() {
    const unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < n; ++i)
      m_threads.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!m_stop.load(std::memory_order_relaxed)) ++spin;
      });
  }
  ~BusyMachine() {
    m_stop = true;
    for (std::thread& t : m_threads) t.join();
  }

private:
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
};

// The book starts (a load), turns a page within the first spread and then
// to the next spread (another load), where the page reads itself.
std::vector<Input> twoTurns() {
  std::vector<Input> in;
  for (long f : {80L, 120L})
    for (const Input& i : bookrun::tap(f, bookdemo::kNextX, bookdemo::kNextY)) in.push_back(i);
  in.push_back({250, "exit"});
  return in;
}
const std::vector<int> kTurnShots = {10, 40, 70, 100, 125, 140, 160, 200, 240};

TEST(ReplayE2E, TheSameInputGivesTheSameFramesAndSoundWhateverTheMachinesLoad) {
  const std::vector<Input> in = twoTurns();
  const std::vector<int>& shots = kTurnShots;
  BookRun quiet, busy;
  ASSERT_EQ(quiet.run(280, in, shots).exitCode, 0);
  {
    BusyMachine load;
    ASSERT_EQ(busy.run(280, in, shots).exitCode, 0);
  }
  for (int frame : shots) {
    const std::string a = sbtest::readFile(quiet.screenshotPath(frame));
    ASSERT_FALSE(a.empty()) << frame;
    EXPECT_TRUE(a == sbtest::readFile(busy.screenshotPath(frame))) << "frame " << frame;
  }
  sbtest::Sound mixed;
  ASSERT_TRUE(sbtest::readSound(quiet.wavPath(), mixed));
  ASSERT_GT(mixed.frames(), 0);
  EXPECT_TRUE(sbtest::readFile(quiet.wavPath()) == sbtest::readFile(busy.wavPath())) << "the mixed sound differs";
  EXPECT_EQ(busy.usageLog(), quiet.usageLog());
  EXPECT_EQ(busy.timedJournal(), quiet.timedJournal());
  // The book got to the next spread, so both loads are in the comparison.
  sbtest::Image last;
  ASSERT_TRUE(busy.screenshot(240, last));
  EXPECT_EQ(bookrun::pageShown(last), 2);
}

// Meadow1's script, added to: as the page is made it shows its read button
// only while the clocks a script can read (processor time, the time, the
// date) say under five seconds passed since the script was read, as they do
// on the virtual clock; where they said the real ones, a busy machine's run
// would hide it.
const char* const kClockReader = R"(
local clockAt, timeAt, dateAt = os.clock(), os.time(), os.date('*t')
local created = ReadOnRequest.OnCreate
function ReadOnRequest.OnCreate(page)
  created(page)
  local date = os.date('*t')
  local dated = ((date.min - dateAt.min) * 60 + date.sec - dateAt.sec) % 3600
  local read = page.object:GetElement("read")
  if read then read:SetVisible(os.clock() - clockAt < 5 and os.time() - timeAt < 5 and dated < 5) end
end
)";

TEST(ReplayE2E, ARunOnTheVirtualClockIsTheSameWhenRealTimeRacesAhead) {
  // The same run made on a machine so busy that each look at the real clock
  // (monotonic, the wall clock, the process's processor time) finds it
  // 100 ms on: whatever leans on real time (the clock's start, a load on the
  // worker, a script's time bound, a page script reading the clocks) would
  // move. The records the run leaves with their times (the usage log, the
  // platform journal), the save, the sound and the screenshots are the same
  // bytes as a quiet run's.
  const std::vector<Input> in = twoTurns();
  BookRun quiet, rushed;
  for (BookRun* book : {&quiet, &rushed})
    ASSERT_TRUE(bookrun::titleStartingAt(book->work(), 0, 1) &&
                bookrun::scriptAdding(*book, "Book/Scripts/ReadOnRequest.lua", "ReadOnRequest", kClockReader));
  rushed.rushTheClock(100);
  ASSERT_EQ(quiet.run(280, in, kTurnShots).exitCode, 0);
  const bookrun::RunResult r = rushed.run(280, in, kTurnShots);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Both loads, the page turned by the first tap and the next spread's
  // page reading itself are in the comparison.
  // Each run has its own copy of the title, which the journal names.
  auto journalOf = [](const BookRun& book) {
    std::string journal = book.timedJournal();
    const std::string folder = book.titleFolder();
    for (std::size_t at = journal.find(folder); at != std::string::npos; at = journal.find(folder, at))
      journal.replace(at, folder.size(), "TITLE");
    return journal;
  };
  const std::string log = quiet.usageLog(), journal = journalOf(quiet);
  ASSERT_NE(log.find("TitleStart"), std::string::npos) << log;
  ASSERT_NE(journal.find("StartAudio"), std::string::npos) << journal;
  EXPECT_EQ(rushed.usageLog(), log);
  EXPECT_EQ(journalOf(rushed), journal);
  EXPECT_TRUE(sbtest::readFile(rushed.saveFile()) == sbtest::readFile(quiet.saveFile())) << "the saves differ";
  EXPECT_TRUE(sbtest::readFile(rushed.wavPath()) == sbtest::readFile(quiet.wavPath())) << "the mixed sound differs";
  for (int frame : kTurnShots)
    EXPECT_TRUE(sbtest::readFile(rushed.screenshotPath(frame)) == sbtest::readFile(quiet.screenshotPath(frame)))
        << "frame " << frame;
  sbtest::Image last;
  ASSERT_TRUE(rushed.screenshot(240, last));
  EXPECT_EQ(bookrun::pageShown(last), 2);
}

TEST(ReplayE2E, AReplayedFrameTimeScheduleGivesTheSameBytesEveryRun) {
  // Long and uneven frames with input timed in seconds: two runs give the
  // same screenshots and sound, and the schedule really changed the frames
  // (the frame a time falls on is not the one 60 frames a second give).
  std::vector<Input> in;
  for (double t : {1.5, 2.2}) {
    const std::string at = " " + std::to_string(bookdemo::kNextX) + " " + std::to_string(bookdemo::kNextY);
    in.push_back(bookrun::at(t, "touch-down" + at));
    in.push_back(bookrun::at(t + 0.2, "touch-up" + at));
  }
  const long last = bookrun::frameAtSeconds(bookrun::kUnevenFrames, 4.5);
  ASSERT_LT(last, 4.5 * 60 * 0.8);
  const std::vector<int> shots = {(int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, 1.0),
                                  (int)bookrun::frameAtSeconds(bookrun::kUnevenFrames, 2.0), (int)last};
  BookRun first, second;
  first.setFrameTimes(bookrun::kUnevenFrames);
  second.setFrameTimes(bookrun::kUnevenFrames);
  ASSERT_EQ(first.run((int)last + 1, in, shots).exitCode, 0);
  ASSERT_EQ(second.run((int)last + 1, in, shots).exitCode, 0);
  for (int frame : shots) {
    const std::string a = sbtest::readFile(first.screenshotPath(frame));
    ASSERT_FALSE(a.empty()) << frame;
    EXPECT_TRUE(a == sbtest::readFile(second.screenshotPath(frame))) << "frame " << frame;
  }
  sbtest::Sound mixed;
  ASSERT_TRUE(sbtest::readSound(first.wavPath(), mixed));
  // The sound runs as long as the run's clock: 4.5 s, not `last` / 60.
  EXPECT_NEAR(mixed.seconds(), 4.5, 0.3);
  EXPECT_TRUE(sbtest::readFile(first.wavPath()) == sbtest::readFile(second.wavPath())) << "the mixed sound differs";
  sbtest::Image shot;
  ASSERT_TRUE(second.screenshot((int)last, shot));
  EXPECT_EQ(bookrun::pageShown(shot), 2);
}

}  // namespace
