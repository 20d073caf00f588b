// The end-to-end harness itself: a run's own copy of the title or device
// folder serves that run alone, so a test that opens the book elsewhere
// leaves nothing behind for the next one, whatever the order; a staged run
// moves each part of its input to where the book's record of it came; a
// record is counted as the tests count them.
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using bookrun::BookRun;

TEST(BookRunHarness, ACopiedTitleAndDeviceServeTheirOwnRunAndLeaveTheEnvironmentAlone) {
  const std::string title = sbtest::env("SB_BOOK_TITLE_DIR"), device = sbtest::env("SB_BOOK_DEVICE_DIR");
  ASSERT_FALSE(title.empty());
  ASSERT_FALSE(device.empty());
  BookRun moved, other;
  EXPECT_EQ(moved.titleFolder(), title);
  ASSERT_TRUE(bookrun::titleStartingAt(moved.work(), 2, 5));
  ASSERT_TRUE(bookrun::deviceWithoutPackages(moved.work()));
  EXPECT_EQ(sbtest::env("SB_BOOK_TITLE_DIR"), title);
  EXPECT_EQ(sbtest::env("SB_BOOK_DEVICE_DIR"), device);
  EXPECT_EQ(moved.titleFolder(), moved.work() + "title");
  EXPECT_EQ(moved.deviceFolder(), moved.work() + "device");
  EXPECT_EQ(other.titleFolder(), title);
  EXPECT_EQ(other.deviceFolder(), device);

  // The title ships its configuration in the binary form only; the copy
  // names its start page in the XML form, which is read first.
  EXPECT_FALSE(std::filesystem::exists(title + "/Data/DemoBook/config.xml"));
  EXPECT_TRUE(std::filesystem::exists(title + "/Data/DemoBook/config.par"));
  const std::string config = sbtest::readFile(moved.titleFolder() + "/Data/DemoBook/config.xml");
  EXPECT_NE(config.find("name=\"StartSpread\" type=\"int\" value=\"2\""), std::string::npos);
  EXPECT_NE(config.find("name=\"StartPage\" type=\"int\" value=\"5\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(device + "/ProgramFiles"));
  EXPECT_FALSE(std::filesystem::exists(moved.deviceFolder() + "/ProgramFiles"));
  // A second start page for the same run is refused, the first one kept.
  EXPECT_FALSE(bookrun::titleStartingAt(moved.work(), 1, 1));
  EXPECT_EQ(sbtest::readFile(moved.titleFolder() + "/Data/DemoBook/config.xml"), config);
}

// A book whose usage log is made up from the input it is given: "A" starts
// at frame 100; "B" starts `bAfter` frames after A's first input (never
// when `bAfter` is negative).
bookrun::RunResult fakeBook(BookRun& book, const std::vector<bookrun::Input>& input, long bAfter) {
  auto record = [](long frame, const std::string& what) {
    return std::to_string(frame * 1000 / 60) + " title " + what + " mode=\"\"\n";
  };
  std::string log = record(100, bookrun::activityStart("A"));
  if (bAfter >= 0 && !input.empty()) log += record(input.front().frame + bAfter, bookrun::activityStart("B"));
  std::filesystem::create_directories(book.work() + "players/1");
  const bool written = sbtest::writeFile(book.work() + "players/1/UsageLog.txt", log);
  return {written ? 0 : -1, "", ""};
}

TEST(BookRunHarness, AStagedRunMovesEachStageToWhereItsRecordCame) {
  const struct {
    long bAfter;  // the made-up book's timing
    int again;    // runs made again
    long movedA, movedB;
    bool fails;
  } kCases[] = {
      {220, 1, 10, 10, false},   // A came 10 frames late, B as far after it as written for
      {270, 2, 10, 60, false},   // B came 50 frames later still: one more run
      {-1, 1, 10, 10, true},     // B never started: named, with the log
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bAfter);
    // A's input written for A at 90, B's for B at 310 (A's tap at 90 + 220).
    const std::vector<bookrun::Stage> stages = {{"A", bookrun::activityStart("A"), 90, bookrun::tap(90, 1, 1)},
                                                {"B", bookrun::activityStart("B"), 310, bookrun::tap(400, 2, 2)}};
    int runs = 0;
    std::vector<std::vector<bookrun::Input>> inputs;
    const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
      ++runs;
      inputs.push_back(bookrun::placed(stages, moved));
      return fakeBook(book, inputs.back(), c.bAfter);
    });
    EXPECT_EQ(runs, 1 + c.again);
    ASSERT_EQ(s.moved, (std::vector<long>{c.movedA, c.movedB}));
    ASSERT_TRUE(s.book);
    if (c.fails) {
      EXPECT_NE(s.failure.find("B did not start after A"), std::string::npos) << s.failure;
      EXPECT_NE(s.failure.find("100 ActivityStart activity=\"A\""), std::string::npos) << s.failure;
      continue;
    }
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(s.at(0), 100);
    EXPECT_EQ(s.at(1), 100 + c.bAfter);
    // The kept run's input: A's tap and B's, each moved with its stage.
    EXPECT_EQ(inputs.back().front().frame, 100);
    EXPECT_EQ(inputs.back()[2].frame, 400 + c.movedB);
  }
}

// Stages wait on usage-log records, on the platform journal's calls or on a
// page's first frame among the screenshots, each kind found after the
// previous stage's of its kind; a stage whose record may come a little early
// or late is met within its slack, its input left where it was placed.
TEST(BookRunHarness, StagesFindTheirRecordsInTheUsageLogTheJournalOrOnTheScreenWithinTheirSlack) {
  const std::string journal = "PushApp title.so\n"
                              "@0.116794 StartAudio Data/DemoBook/Audio/hint_show.wav 0 128 0 0x0 0x0 -> 1\n"
                              "@1.083422 StartAudio Data/DemoBook/Audio/story.wav 0 128 0 0x0 0x0 -> 2\n"
                              "@1.550095 StartAudio Data/DemoBook/Audio/hint_show.wav 0 128 0 0x0 0x0 -> 3\n"
                              "StopAudio Data/DemoBook/Audio/late.wav\n";
  const std::string log = "16 title TitleStart\n2000 title " + bookrun::activityStart("A") + " mode=\"\"\n";
  const auto stage = [](const std::string& record, bool inJournal) {
    return bookrun::Stage{record, record, 0, {}, inJournal};
  };
  const std::vector<bookrun::Stage> stages = {
      stage(bookrun::soundStart("hint_show.wav"), true), stage(bookrun::activityStart("A"), false),
      stage(bookrun::soundStart("hint_show.wav"), true), stage(bookrun::soundStart("story.wav"), true)};
  EXPECT_EQ(bookrun::stageFrames(log, stages, journal), (std::vector<long>{7, 120, 93, -1}));
  EXPECT_EQ(bookrun::journalFrameOf(journal, "late.wav"), -1);  // a call outside the frames

  // A page's first frame on the screen: page 1 is not page 11, and a page
  // shown again after another is found after the previous screen stage's.
  const std::string screen = "5" + bookrun::pageOnScreen(11) + "90" + bookrun::pageOnScreen(1) + "300" +
                             bookrun::pageOnScreen(11) + "420" + bookrun::pageOnScreen(1);
  auto onScreen = [&stage](int page) {
    bookrun::Stage s = stage(bookrun::pageOnScreen(page), false);
    s.onScreen = true;
    return s;
  };
  EXPECT_EQ(bookrun::stageFrames(log, {onScreen(1), stage(bookrun::activityStart("A"), false), onScreen(11),
                                       onScreen(12)},
                                 journal, screen),
            (std::vector<long>{90, 120, 300, -1}));

  for (const long slack : {0L, 2L}) {
    SCOPED_TRACE(slack);
    bookrun::Stage a = {"A", bookrun::activityStart("A"), 98, bookrun::tap(98, 1, 1)};
    a.slack = slack;
    int runs = 0;
    const bookrun::StagedRun s = bookrun::runStaged({a}, [&](BookRun& book, const std::vector<long>& moved) {
      ++runs;
      return fakeBook(book, bookrun::placed({a}, moved), -1);  // A at 100
    });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(runs, slack ? 1 : 2);
    EXPECT_EQ(s.moved, std::vector<long>{slack ? 0 : 2});
  }
}

// The tests' one count of a trace, log or journal record: occurrences that
// do not overlap, so a record whose end starts it again is not counted twice.
TEST(BookRunHarness, ARecordIsCountedOnceWhereverItsOccurrencesWouldOverlap) {
  const struct {
    const char *text, *part;
    int times;
  } cases[] = {{"TitleStart\nTitleExit\nTitleStart\n", "TitleStart", 2},
               {"aaaaa", "aa", 2},
               {"abab", "abab", 1},
               {"ababab", "abab", 1},
               {"said", "", 0},
               {"", "said", 0},
               {"sai", "said", 0}};
  for (const auto& c : cases) EXPECT_EQ(sbtest::count(c.text, c.part), c.times) << c.text << " / " << c.part;
}

}  // namespace
