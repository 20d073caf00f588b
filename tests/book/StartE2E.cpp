// The demo book from the launcher: start behind the boot logo, the first
// spread, page turns within a spread and to the next spread (a load), and
// leaving the book and starting it again where it was left.
#include "BookDemo.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bookrun::BookRun;
using bookrun::Input;

std::vector<Input> taps(std::vector<long> frames) {
  std::vector<Input> in;
  for (long f : frames)
    for (const Input& i : bookrun::tap(f, bookdemo::kNextX, bookdemo::kNextY)) in.push_back(i);
  return in;
}

int pageAt(const BookRun& book, int frame) {
  sbtest::Image shot;
  if (!book.screenshot(frame, shot)) return -2;
  return bookrun::pageShown(shot);
}

TEST(StartE2E, TheLauncherStartsTheBookBehindItsLogoAndThePagesTurnWithinAndAcrossSpreads) {
  BookRun book;
  // Loads run on the worker in real time while the frames run on the virtual
  // clock: each step leaves the book tens of frames to get there.
  std::vector<Input> in = taps({80, 120});
  in.push_back({230, "exit"});
  bookrun::RunResult r = book.run(260, in, {2, 70, 110, 200});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The logo covers the screen until the first spread has loaded: a sun on
  // a warm card above a green strip.
  sbtest::Image logo;
  ASSERT_TRUE(book.screenshot(2, logo));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(logo, 240, 120), 0xF0B428)) << std::hex << bookrun::colourAt(logo, 240, 120);
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(logo, 20, 20), 0xF5E6C8));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(logo, 20, 250), 0x6EAA50));

  // Spread "Meadow" opens on its first page; the arrow turns to its second
  // page, then to the first page of "River" after a load.
  EXPECT_EQ(pageAt(book, 70), 0);
  EXPECT_EQ(pageAt(book, 110), 1);
  EXPECT_EQ(pageAt(book, 200), 2);
  EXPECT_EQ(sbtest::count(r.out, "Loading total time"), 2) << r.out;
  EXPECT_NE(r.out.find("sbrunner: ran 230 frames"), std::string::npos) << r.out;
  // The sound of the whole run, on the virtual clock: 230 frames at 60 a second.
  EXPECT_NEAR((double)book.wavSamples().size() / 2 / 44100, 230.0 / 60.0, 0.05);
}

TEST(StartE2E, LeavingTheBookWhileTheNextSpreadLoadsEndsCleanly) {
  BookRun book;
  // The second tap turns to "River": its load starts in the frame the tap is
  // lifted, and the child leaves in the next one.
  std::vector<Input> in = taps({80, 120});
  in.push_back({123, "exit"});
  bookrun::RunResult r = book.run(160, in, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("sbrunner: ran 123 frames"), std::string::npos) << r.out;

  // The exit kept the save and the resume point: started again, the book
  // offers to go on at the river.
  std::vector<Input> again = {{100, "exit"}};
  r = book.run(120, again, {70});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("Saved data not available"), std::string::npos) << r.out;
  sbtest::Image prompt;
  ASSERT_TRUE(book.screenshot(70, prompt));
  EXPECT_TRUE(bookrun::near(bookrun::colourAt(prompt, 240, 190), bookdemo::kResumeCardColour))
      << std::hex << bookrun::colourAt(prompt, 240, 190);
}

TEST(StartE2E, ABookLeftOnASpreadStartsAgainThereFromItsSaveFile) {
  BookRun book;
  std::vector<Input> first = taps({80, 120});
  first.push_back({230, "exit"});
  ASSERT_EQ(book.run(260, first, {200}).exitCode, 0);
  ASSERT_EQ(pageAt(book, 200), 2);
  const std::string saved = sbtest::readFile(book.saveFile());
  ASSERT_GT(saved.size(), 12u);
  EXPECT_EQ(saved.compare(0, 4, "BOOK"), 0);

  // Started again: the book opens on its first page and the next turn goes
  // back to where it was left, not to the first page's neighbour.
  std::vector<Input> again = taps({80});
  again.push_back({170, "exit"});
  bookrun::RunResult r = book.run(200, again, {70, 160});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(pageAt(book, 70), 0);
  EXPECT_EQ(pageAt(book, 160), 2);

  // Each run logged its start and its exit, in order, in the usage log.
  const std::string log = book.usageLog();
  EXPECT_EQ(sbtest::count(log, "TitleStart"), 2) << log;
  EXPECT_EQ(sbtest::count(log, "TitleExit"), 2) << log;
  const std::size_t secondStart = log.rfind("TitleStart");
  EXPECT_LT(log.find("TitleExit"), secondStart) << log;
  EXPECT_NE(log.find("productId=4711"), std::string::npos) << log;

  // Without the save file the same input turns to the first spread's
  // second page: the resume came from the file.
  ASSERT_EQ(std::remove(book.saveFile().c_str()), 0);
  ASSERT_EQ(book.run(200, again, {160}).exitCode, 0);
  EXPECT_EQ(pageAt(book, 160), 1);
}

// Saves killed in an earlier run left their temporaries in the player's
// folder (a photo's among them): the title's start removes them, and only
// them.
TEST(StartE2E, TheStartRemovesTheTemporariesOfSavesKilledInAnEarlierRun) {
  BookRun book;
  const std::string player = book.work() + "players/1/";
  for (const char* folder : {"Photos", "StoryBook", "BookApp"}) std::filesystem::create_directories(player + folder);
  const std::vector<std::string> leftovers = {"Photos/Meadow.png.tmpAb12Cd", "StoryBook/Book.dat.tmpQw3Er5",
                                              "BookApp/GlobalBook.dat.tmp9zY8xW"};
  const std::vector<std::string> kept = {"Photos/Meadow.png", "Photos/Meadow.png.tmpAb12", "Photos/Meadow.png.tmp-b12Cd",
                                         "Photos/Meadow.png.tmpAb12Cd.keep", "Photos/.tmpAb12Cd"};
  for (const std::string& name : leftovers) ASSERT_TRUE(sbtest::writeFile(player + name, "half"));
  for (const std::string& name : kept) ASSERT_TRUE(sbtest::writeFile(player + name, "mine"));
  bookrun::RunResult r = book.run(40, {{30, "exit"}}, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& name : leftovers) EXPECT_FALSE(std::filesystem::exists(player + name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(sbtest::readFile(player + name), "mine") << name;
}

// The player's folders lie beneath the runner's data folder: one made a
// link leading out (the player's own folder, the book's) is refused, named
// with the player's folder, and nothing of the book's (its save, its logs,
// the usage log) is written where it leads; the book still runs and ends
// well. A pipe at the usage log's name is named once, not on every line.
TEST(StartE2E, APlayersFolderLeadingOutIsRefusedNamedAndNothingIsWrittenThere) {
  for (const char* link : {"1", "1/StoryBook"}) {
    SCOPED_TRACE(link);
    BookRun book;
    const std::string players = book.work() + "players/", outside = book.work() + "outside/";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(std::filesystem::path(players + link).parent_path());
    std::filesystem::create_symlink(outside, players + link);
    bookrun::RunResult r = book.run(120, {{100, "exit"}}, {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(outside)) << "written outside the data folder";
    const std::string said = r.out + r.err;
    EXPECT_NE(said.find("the player's folder " + players + link), std::string::npos) << said;
    EXPECT_NE(said.find("is not inside the player's folder"), std::string::npos) << said;
  }

  BookRun book;
  const std::string log = book.work() + "players/1/UsageLog.txt";
  std::filesystem::create_directories(book.work() + "players/1");
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  bookrun::RunResult r = book.run(120, {{100, "exit"}}, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string said = r.out + r.err;
  EXPECT_EQ(sbtest::count(said, "Usage log \"" + log + "\" refused: it is a pipe"), 1) << said;
}

// A widget install killed before its end leaves its work folder in the
// device's program folder: the next start removes it (and only such
// folders of ours), whether or not it installs the widget again.
TEST(StartE2E, TheStartRemovesTheWorkFolderOfAWidgetInstallKilledEarlier) {
  BookRun book;
  ASSERT_TRUE(bookrun::deviceWithoutPackages(book.work()));
  const std::string programs = book.deviceFolder() + "/ProgramFiles/";
  const std::string ours = ".KWIX-0x001E0003-000003.install-";
  const auto leave = [&](const std::string& name) {
    std::filesystem::create_directories(programs + name + "/res/ui");
    return sbtest::writeFile(programs + name + "/res/ui/Screen.png", "half");
  };
  ASSERT_TRUE(leave(ours + "Ab12Cd"));
  const std::vector<std::string> kept = {ours + "Ab12", ".other-install-Ab12Cd", "KWIX-0x001E0003-000099"};
  for (const std::string& name : kept) ASSERT_TRUE(leave(name));
  bookrun::RunResult r = book.run(60, {{40, "exit"}}, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE((r.out + r.err).find("Trying to install"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(programs + ours + "Ab12Cd"));
  for (const std::string& name : kept) EXPECT_EQ(sbtest::readFile(programs + name + "/res/ui/Screen.png"), "half") << name;
  EXPECT_TRUE(std::filesystem::exists(programs + "KWIX-0x001E0003-000003/res/UI"));

  // Installed: the next start installs nothing and still sweeps.
  ASSERT_TRUE(leave(ours + "Zz99Yy"));
  r = book.run(60, {{40, "exit"}}, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ((r.out + r.err).find("Trying to install"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(programs + ours + "Zz99Yy"));
}

}  // namespace
