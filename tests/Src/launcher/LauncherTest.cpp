// The launcher run by the application manager as the device would: each run
// its own process, checked through its screenshots, the journal of platform
// calls and what it left in the device's folders.
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using sbtest::env;
using sbtest::Image;
using sbtest::readPng;

// The runner is started from `cwd`, so a file a shell command could have made
// there would show.
int runProcess(const std::vector<std::string>& args, const std::string& out, const std::string& err,
               const std::string& cwd) {
  const fs::path here = fs::current_path();
  fs::current_path(cwd);
  const int pid = sbtest::spawn(args, out, err);
  fs::current_path(here);
  return pid > 0 ? sbtest::waitExit(pid) : -1;
}

struct Rgb {
  int r, g, b;
};

void expectColour(const Image& img, int x, int y, Rgb c) {
  ASSERT_LT(x, img.width);
  ASSERT_LT(y, img.height);
  const unsigned char* p = img.at(x, y);
  EXPECT_NEAR(p[0], c.r, 2) << "red at " << x << "," << y;
  EXPECT_NEAR(p[1], c.g, 2) << "green at " << x << "," << y;
  EXPECT_NEAR(p[2], c.b, 2) << "blue at " << x << "," << y;
}

// The pictures demoart draws for the launcher's errors.
const Rgb kOrange{240, 140, 20}, kWhite{255, 255, 255}, kUsBar{30, 60, 200}, kFrBar{200, 30, 40};
const Rgb kNavy{10, 20, 70}, kYellow{250, 220, 40};

class LauncherRun : public testing::Test {
protected:
  sbtest::TempDir work;

  void SetUp() override {
    // Each run gets its own copy of the title folder and the device's base
    // folder, so a test can change either.
    title = work.file("title/");
    base = work.file("device/");
    ASSERT_TRUE(sbtest::copyTitleFolder(env("SB_TEST_TITLE_DIR"), title));
    fs::copy(env("SB_DEVICE_DIR"), base, fs::copy_options::recursive);
  }

  void setLocale(const std::string& locale) {
    ASSERT_TRUE(sbtest::writeFile(title + "MetaInfo.txt",
                                  "ProductId 4242\nPartNumber TT-001\nPackageVersion 1.0.0\nTag Locale " + locale + "\n"));
  }
  void setFirmware(const std::string& version) {
    ASSERT_TRUE(sbtest::writeFile(base + "lib/MetaInfo.txt",
                                  "ProductId 1\nPartNumber FW-000\nPackageVersion " + version + "\n"));
  }

  // Runs the launcher headless; returns the runner's exit code.
  int run(const std::string& script, std::vector<std::string> extra = {}) {
    sbtest::writeFile(work.file("input.txt"), script);
    std::vector<std::string> args = {env("SB_RUNNER"), "--headless",     "--library", env("SB_LAUNCHER_LIB"),
                                     "--title",        title,            "--base",    base,
                                     "--input",        work.file("input.txt"), "--data", work.file("players"),
                                     "--screenshots",  work.file("shots"), "--journal", work.file("journal.txt"),
                                     "--frames",       "40",
                                     // scripts meet their budget; the clock, a long bound
                                     "--script-time-bound", "2000"};
    args.insert(args.end(), extra.begin(), extra.end());
    fs::create_directories(work.file("cwd"));
    return runProcess(args, work.file("out.txt"), work.file("err.txt"), work.file("cwd"));
  }
  std::vector<std::string> journal() {
    std::vector<std::string> lines;
    std::istringstream in(sbtest::readFile(work.file("journal.txt")));
    for (std::string line; std::getline(in, line);) lines.push_back(sbtest::withoutTime(line));
    return lines;
  }
  bool journalHas(const std::string& start) {
    for (const std::string& l : journal())
      if (l.compare(0, start.size(), start) == 0) return true;
    return false;
  }
  Image shot(int frame) {
    Image img;
    char name[64];
    std::snprintf(name, sizeof(name), "shots/frame-%05d.png", frame);
    EXPECT_TRUE(readPng(work.file(name), img)) << name << "\n" << sbtest::readFile(work.file("err.txt"));
    return img;
  }
  std::string out() { return sbtest::readFile(work.file("out.txt")); }
  // The runner's last line after a run whose frames ended on the launcher,
  // no title started (an error screen up): it says so, after the frames.
  bool saidNoTitleStarted() {
    const std::string err = sbtest::readFile(work.file("err.txt"));
    const std::string line = "sbrunner: no title started: ";
    const std::size_t at = err.rfind(line);
    return at != std::string::npos && err.find('\n', at) == err.size() - 1 &&
           err.find(" without starting the title in " + title, at) != std::string::npos &&
           out().find("sbrunner: ran ") != std::string::npos;
  }

  std::string title, base;
};

// A run whose frames end on the launcher's error screen started no title.
constexpr int kNoTitleStarted = 4;

TEST_F(LauncherRun, AGoodDeviceStartsTheTitleNamedInItsAppInfo) {
  ASSERT_EQ(run("", {"--screenshot-frames", "20"}), 0) << sbtest::readFile(work.file("err.txt"));
  EXPECT_TRUE(journalHas("PushApp " + title + "libtesttitle.so")) << sbtest::readFile(work.file("journal.txt"));
  EXPECT_FALSE(journalHas("StartAudio"));
  EXPECT_NE(out().find("Book Locale: en-us"), std::string::npos);
  // The title itself runs and draws its picture (its quarters), not an alert.
  Image img = shot(20);
  ASSERT_EQ(img.width, 480);
  expectColour(img, 30, 30, {255, 0, 0});
  expectColour(img, 475, 265, {26, 26, 51});  // outside the demo scene
}

// An application file that cannot be read, names no library or one outside
// the title folder, stops the launcher at once; the runner's exit code says
// the title did not start and the debug output names the file and the
// reason.
TEST_F(LauncherRun, ADamagedAppInfoStopsTheLaunchWithTheFileNamed) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"{\"App\": \"libtesttitle.so\"", "not a JSON document"},
      {"{\"Name\": \"Book\"}", "no \"App\""},
      {nullptr, "cannot open"},
      // A library outside the title folder, by "..", or through a link in it.
      {"{\"App\": \"../outside-title/libtesttitle.so\"}",
       "\"App\" ../outside-title/libtesttitle.so leads out of the title folder"},
      {"{\"App\": \"Linked/libtesttitle.so\"}", "\"App\" Linked/libtesttitle.so leads out of the title folder"},
  };
  // The library there is a title that would start.
  fs::create_directories(work.file("outside-title"));
  fs::copy_file(title + "libtesttitle.so", work.file("outside-title/libtesttitle.so"));
  fs::create_directory_symlink(work.file("outside-title"), title + "Linked");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    if (c.text) {
      ASSERT_TRUE(sbtest::writeFile(title + "AppInfo.json", c.text));
    } else {
      fs::remove(title + "AppInfo.json");
    }
    EXPECT_EQ(run(""), 4);
    EXPECT_FALSE(journalHas("PushApp"));
    const std::string err = sbtest::readFile(work.file("err.txt")) + out();
    EXPECT_NE(err.find("AppInfo.json refused: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  }
}

// The title's library is read where the title is started, after the start
// checks: a device that fails one shows that check's error screen whatever
// "App" names; on a device that passes them (the widget installed first) a
// refused "App" ends the run.
TEST_F(LauncherRun, TheStartChecksComeBeforeTheTitlesLibraryIsRead) {
  fs::create_directories(work.file("outside-title"));
  fs::copy_file(title + "libtesttitle.so", work.file("outside-title/libtesttitle.so"));
  ASSERT_TRUE(sbtest::writeFile(title + "AppInfo.json", "{\"App\": \"../outside-title/libtesttitle.so\"}"));
  auto said = [&] { return sbtest::readFile(work.file("err.txt")) + out(); };

  ASSERT_EQ(run("", {"--screen", "320x240", "--screenshot-frames", "5"}), kNoTitleStarted) << said();
  EXPECT_TRUE(journalHas("StartAudio " + title + "assets/audio/US/h_BN_TrekkoError.ogg 100 255 0"));
  expectColour(shot(5), 10, 10, kOrange);
  EXPECT_EQ(said().find("AppInfo.json refused"), std::string::npos) << said();

  setFirmware("2.0");
  ASSERT_EQ(run("", {"--screenshot-frames", "5"}), kNoTitleStarted) << said();
  EXPECT_TRUE(journalHas("RequestPackageZqC KWIX-0x001E0012-000001 2.2.2.0"));
  expectColour(shot(5), 240, 136, kYellow);
  EXPECT_EQ(said().find("AppInfo.json refused"), std::string::npos) << said();

  setFirmware("2.2.2");
  fs::remove_all(base + "ProgramFiles/KWIX-0x001E0003-000003");
  EXPECT_EQ(run(""), 4);
  EXPECT_TRUE(fs::exists(base + "ProgramFiles/KWIX-0x001E0003-000003/res/UI/widget.txt"));
  EXPECT_FALSE(journalHas("PushApp"));
  const std::string traces = said();
  const std::size_t installed = traces.find("Trying to install"), refused = traces.find("AppInfo.json refused: ");
  ASSERT_NE(refused, std::string::npos) << traces;
  EXPECT_LT(installed, refused) << traces;
}

// A title whose library is not there cannot start: the run ends at once,
// with one line naming the library, rather than going on with no picture.
TEST_F(LauncherRun, ATitleWhoseLibraryIsMissingEndsTheRunAtOnce) {
  ASSERT_TRUE(sbtest::writeFile(title + "AppInfo.json", "{\"App\": \"libmissing.so\"}"));
  EXPECT_EQ(run("", {"--screenshot-frames", "5,10,20"}), 4);
  EXPECT_TRUE(journalHas("PushApp " + title + "libmissing.so"));
  // The launcher's debug output, then the runner's one line, last.
  const std::string err = sbtest::readFile(work.file("err.txt"));
  const std::string line = "sbrunner: cannot start " + title + "libmissing.so: no library at " + title + "libmissing.so\n";
  ASSERT_GE(err.size(), line.size()) << err;
  EXPECT_EQ(err.substr(err.size() - line.size()), line) << err;
  EXPECT_EQ(err.find("sbrunner:"), err.size() - line.size()) << err;
  EXPECT_NE(out().find("ran 1 frames"), std::string::npos) << out();
}

TEST_F(LauncherRun, ASmallScreenShowsTheCompatibilityErrorWithItsMessage) {
  for (const char* screen : {"479x272", "480x271", "320x240"}) {
    SCOPED_TRACE(screen);
    ASSERT_EQ(run("", {"--screen", screen, "--screenshot-frames", "5"}), kNoTitleStarted);
    EXPECT_TRUE(saidNoTitleStarted()) << sbtest::readFile(work.file("err.txt"));
    EXPECT_FALSE(journalHas("PushApp"));
    EXPECT_TRUE(journalHas("StartAudio " + title + "assets/audio/US/h_BN_TrekkoError.ogg 100 255 0"));
    Image img = shot(5);
    ASSERT_GT(img.width, 300);
    expectColour(img, 10, 10, kOrange);
    expectColour(img, 200, 100, kWhite);
    expectColour(img, 200, 190, kUsBar);
  }
  // Other locales (letter case counts) take the French pictures and sounds.
  setLocale("en-US");
  ASSERT_EQ(run("", {"--screen", "479x272", "--screenshot-frames", "5"}), kNoTitleStarted);
  EXPECT_TRUE(journalHas("StartAudio " + title + "assets/audio/French/h_BN_TrekkoError.ogg"));
  expectColour(shot(5), 200, 190, kFrBar);
}

// The locale line is printed whenever the title's meta info is valid, its
// tag empty when it has none (and the assets then French); never for meta
// info that cannot be read.
TEST_F(LauncherRun, TheBookLocaleIsPrintedWheneverTheMetaInfoIsValid) {
  const std::string meta = "ProductId 4242\nPartNumber TT-001\nPackageVersion 1.0.0\n";
  const struct {
    const char* name;
    std::string text;  // MetaInfo.txt, or none
    const char* printed;
    const char* assets;
  } cases[] = {
      {"no Locale tag", meta, "Book Locale: \n", "French/"},
      {"en-gb", meta + "Tag Locale en-gb\n", "Book Locale: en-gb\n", "US/"},
      {"no meta info", "", nullptr, "French/"},
      {"meta info without a ProductId", "PartNumber TT-001\nPackageVersion 1.0.0\nTag Locale en-us\n", nullptr,
       "French/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text.empty()) fs::remove(title + "MetaInfo.txt");
    else ASSERT_TRUE(sbtest::writeFile(title + "MetaInfo.txt", c.text));
    ASSERT_EQ(run("", {"--screen", "479x272"}), kNoTitleStarted);
    if (c.printed) EXPECT_NE(out().find(c.printed), std::string::npos) << out();
    else EXPECT_EQ(out().find("Book Locale:"), std::string::npos) << out();
    EXPECT_TRUE(journalHas("StartAudio " + title + "assets/audio/" + c.assets + "h_BN_TrekkoError.ogg"));
  }
}

TEST_F(LauncherRun, OldFirmwareShowsTheFirmwareErrorAndRequestsTheUpdate) {
  struct Case {
    const char* locale;
    const char* firmware;
    bool starts;
  } cases[] = {
      {"en-us", "2.1.3", true},   {"en-gb", "2.1.3.0", true}, {"en-us", "2.1.2.9", false},
      {"fr-fr", "2.1.3", false},  {"fr-fr", "2.2.2", true},   {"fr-fr", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " firmware " + c.firmware);
    setLocale(c.locale);
    setFirmware(c.firmware);
    ASSERT_EQ(run("", {"--screenshot-frames", "5"}), c.starts ? 0 : kNoTitleStarted);
    EXPECT_EQ(journalHas("PushApp"), c.starts);
    EXPECT_EQ(journalHas("RequestPackageZqC KWIX-0x001E0012-000001 2.2.2.0"), !c.starts);
    if (c.starts) continue;
    EXPECT_TRUE(journalHas("StartAudio " + title + "assets/audio/"));
    EXPECT_NE(sbtest::readFile(work.file("journal.txt")).find("h_BN_BrantleError.ogg"), std::string::npos);
    Image img = shot(5);
    expectColour(img, 5, 5, kNavy);
    expectColour(img, 240, 136, kYellow);
  }
  // A damaged meta info on the device: the same screen, with the file named.
  setLocale("en-us");
  ASSERT_TRUE(sbtest::writeFile(base + "lib/MetaInfo.txt", std::string("\xff\0\x13PackageVersion 9\n", 19)));
  ASSERT_EQ(run(""), kNoTitleStarted);
  EXPECT_FALSE(journalHas("PushApp"));
  const std::string said = sbtest::readFile(work.file("err.txt")) + out();
  EXPECT_NE(said.find(base + "lib/MetaInfo.txt refused"), std::string::npos) << said;
}

// The error screen's picture and sound are the title's own: through links
// within the title folder they are shown and played; through links leading
// out of it they are refused, each named, the screen left without a picture
// and the device's sound of that name played instead.
TEST_F(LauncherRun, TheErrorScreensPictureAndSoundAreReadOnlyInsideTheTitleFolder) {
  setFirmware("1.0");
  const std::string picture = title + "assets/Art/UI_DownloadFailure.png";
  const std::string sound = title + "assets/audio/US/h_BN_BrantleError.ogg";
  // The same files, kept elsewhere in the title folder, and outside it.
  fs::create_directories(title + "kept");
  fs::create_directories(work.file("outside"));
  for (const std::string& f : {picture, sound}) {
    fs::copy_file(f, work.file("outside/") + fs::path(f).filename().string());
    fs::rename(f, title + "kept/" + fs::path(f).filename().string());
  }
  const std::string leadsOut = " refused: where it really leads (links followed) is not inside the title folder";
  for (const bool inside : {true, false}) {
    SCOPED_TRACE(inside ? "links within the title folder" : "links leading out of it");
    const std::string to = inside ? "../../kept/" : work.file("outside/");
    fs::remove(picture);
    fs::remove(sound);
    fs::create_symlink(to + "UI_DownloadFailure.png", picture);
    fs::create_symlink((inside ? "../" : "") + to + "h_BN_BrantleError.ogg", sound);
    ASSERT_EQ(run("", {"--screenshot-frames", "5"}), kNoTitleStarted);
    const std::string said = sbtest::readFile(work.file("err.txt")) + out();
    if (inside) {
      EXPECT_EQ(said.find("refused"), std::string::npos) << said;
      EXPECT_TRUE(journalHas("StartAudio " + sound + " 100 255 0")) << sbtest::readFile(work.file("journal.txt"));
      expectColour(shot(5), 240, 136, kYellow);
      continue;
    }
    EXPECT_NE(said.find("[VrolMainState] " + picture + leadsOut), std::string::npos) << said;
    EXPECT_NE(said.find("[VrolMainState] " + sound + leadsOut), std::string::npos) << said;
    EXPECT_TRUE(journalHas("StartAudio " + base + "audio/h_BN_BrantleError.ogg 100 255 0"))
        << sbtest::readFile(work.file("journal.txt"));
    Image img = shot(5);
    EXPECT_EQ(img.width, 480) << "the screen stays, without the picture";
  }
}

// An error whose picture cannot be read (refused, missing or damaged) keeps
// its screen until the child leaves it, the picture named: the launcher does
// not end itself. The runner, its frames ended on that screen, says that no
// title started, with a non-zero exit code.
TEST_F(LauncherRun, AnErrorScreenWithoutItsPictureStaysAndTheRunSaysNoTitleStarted) {
  setFirmware("1.0");
  const std::string picture = title + "assets/Art/UI_DownloadFailure.png";
  const std::string original = work.file("original.png");
  fs::copy_file(picture, original);
  ASSERT_TRUE(sbtest::writeFile(work.file("outside.png"), sbtest::readFile(original)));
  const struct {
    const char* name;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"a link leading out", [&] { fs::create_symlink(work.file("outside.png"), picture); },
       "refused: where it really leads (links followed) is not inside the title folder"},
      {"missing", [] {}, "cannot read picture"},
      {"damaged", [&] { sbtest::writeFile(picture, "\x89PNG\r\n\x1a\n not a picture"); }, "cannot read picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(picture);
    fs::remove_all(work.file("shots"));
    c.make();
    EXPECT_EQ(run("", {"--screenshot-frames", "5,39"}), kNoTitleStarted);
    const std::string said = sbtest::readFile(work.file("err.txt")) + out();
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_NE(out().find("ran 40 frames, 2 screenshots"), std::string::npos) << out();
    EXPECT_TRUE(saidNoTitleStarted()) << said;
    EXPECT_FALSE(journalHas("PopApp")) << "the launcher never ends its error screen itself";
    EXPECT_TRUE(journalHas("RequestPackageZqC KWIX-0x001E0012-000001 2.2.2.0"));
    EXPECT_FALSE(journalHas("PushApp"));
    // The child leaves it as any error screen.
    EXPECT_EQ(run("20 touch-down 100 100\n"), 0);
    EXPECT_TRUE(journalHas("PopApp"));
  }
  // With its picture back, the same device shows the picture.
  fs::remove(picture);
  fs::copy_file(original, picture);
  ASSERT_EQ(run("", {"--screenshot-frames", "5"}), kNoTitleStarted);
  expectColour(shot(5), 240, 136, kYellow);
}

TEST_F(LauncherRun, TheErrorScreenIsLeftByTheMenuButtonOrATouch) {
  struct Case {
    const char* script;
    bool leaves;
  } cases[] = {
      {"10 buttons 0x100\n", true},    {"10 buttons 0x300\n", true},   {"10 buttons 0xFF\n", false},
      {"10 touch-down 100 100\n", true}, {"10 touch-up 100 100\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Left, the run ends with the launcher; kept, its frames end on it.
    ASSERT_EQ(run(c.script, {"--screen", "320x240"}), c.leaves ? 0 : kNoTitleStarted);
    EXPECT_EQ(journalHas("PopApp"), c.leaves);
    // Leaving ends the run: the application manager has nothing left to drive.
    EXPECT_EQ(out().find("ran 40 frames") == std::string::npos, c.leaves) << out();
  }
}

TEST_F(LauncherRun, SuspendAndResumeKeepTheErrorScreen) {
  setFirmware("1.0");
  ASSERT_EQ(run("10 suspend\n20 resume\n", {"--screenshot-frames", "30"}), kNoTitleStarted);
  expectColour(shot(30), 240, 136, kYellow);
  // Leaving frees the surface: nothing is left for the 2D cleanup.
  EXPECT_TRUE(journalHas("DestroyHandle"));
  EXPECT_EQ(sbtest::readFile(work.file("err.txt")).find("cleanup destroys"), std::string::npos);
}

TEST_F(LauncherRun, TheWidgetIsInstalledFromATitlePathWithShellCharactersWithoutAShell) {
  // A title folder whose name a shell would split and expand.
  const std::string odd = work.file("my title $(touch pwned) `touch pwned2`; 'q' \"x\"/");
  fs::rename(title, odd);
  title = odd;
  fs::remove_all(base + "ProgramFiles/KWIX-0x001E0003-000003");
  ASSERT_EQ(run(""), 0) << sbtest::readFile(work.file("err.txt"));
  EXPECT_NE(sbtest::readFile(work.file("err.txt")).find("Trying to install"), std::string::npos);

  const std::string installed = base + "ProgramFiles/KWIX-0x001E0003-000003/res/";
  EXPECT_TRUE(fs::exists(installed + "UI/widget.txt"));
  EXPECT_FALSE(fs::exists(installed + "ui"));
  EXPECT_TRUE(fs::exists(title + "KWIX-0x001E0003-000003/res/ui/widget.txt")) << "the title keeps its copy";
  EXPECT_TRUE(journalHas("PushApp " + title + "libtesttitle.so"));
  for (const auto& e : fs::recursive_directory_iterator(work.path()))
    EXPECT_EQ(e.path().filename().string().rfind("pwned", 0), std::string::npos) << e.path();

  // The device finds the installed widget from then on: the next launch
  // installs nothing and starts the title.
  fs::remove(work.file("journal.txt"));
  ASSERT_EQ(run(""), 0) << sbtest::readFile(work.file("err.txt"));
  const std::string traces = sbtest::readFile(work.file("err.txt"));
  EXPECT_NE(traces.find("Microphone widget OK"), std::string::npos) << traces;
  EXPECT_EQ(traces.find("Trying to install"), std::string::npos) << traces;
  EXPECT_TRUE(fs::exists(installed + "UI/widget.txt"));
  EXPECT_TRUE(journalHas("PushApp " + title + "libtesttitle.so")) << out();
}

// The widget is installed from the title's copy, which the copy reads
// through its links: a link within the title folder is copied as the file
// it leads to; one leading out stops the install, named, and the title
// starts without the widget.
TEST_F(LauncherRun, TheWidgetIsInstalledOnlyWhenItsLinksStayInTheTitleFolder) {
  const std::string ui = title + "KWIX-0x001E0003-000003/res/ui/";
  const std::string installed = base + "ProgramFiles/KWIX-0x001E0003-000003/";
  ASSERT_TRUE(sbtest::writeFile(work.file("outside.txt"), "the device's"));
  for (const bool inside : {true, false}) {
    SCOPED_TRACE(inside ? "a link within the title folder" : "a link leading out of it");
    fs::remove_all(installed);
    fs::remove(ui + "linked.txt");
    fs::create_symlink(inside ? "../../../MetaInfo.txt" : work.file("outside.txt"), ui + "linked.txt");
    ASSERT_EQ(run(""), 0);
    const std::string said = sbtest::readFile(work.file("err.txt")) + out();
    EXPECT_TRUE(journalHas("PushApp " + title + "libtesttitle.so"));
    if (inside) {
      EXPECT_EQ(sbtest::readFile(installed + "res/UI/linked.txt"), sbtest::readFile(title + "MetaInfo.txt"));
      EXPECT_EQ(said.find("refused"), std::string::npos) << said;
      continue;
    }
    EXPECT_FALSE(fs::exists(installed)) << "nothing installed";
    EXPECT_NE(said.find("Widget copy from " + title + "KWIX-0x001E0003-000003 refused: " + ui +
                        "linked.txt: where it really leads (links followed) is not inside the title folder"),
              std::string::npos)
        << said;
  }
}

// What is no file of the package's (a pipe, a file larger than the device
// takes) stops the install, the file named with its reason: the device is
// left with no part of the package and no temporary folder, and the title
// starts without the widget. An earlier install that lacks files is
// replaced whole.
TEST_F(LauncherRun, TheWidgetIsInstalledWholeOrNotAtAll) {
  const std::string package = title + "KWIX-0x001E0003-000003";
  const std::string programs = base + "ProgramFiles/";
  const std::string installed = programs + "KWIX-0x001E0003-000003/";
  const auto leftovers = [&] {
    std::vector<std::string> hidden;
    for (const auto& e : fs::directory_iterator(programs))
      if (e.path().filename().string()[0] == '.') hidden.push_back(e.path().string());
    return hidden;
  };
  const struct {
    const char* name;
    std::string path;
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"a pipe", package + "/res/ui/pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "it is a pipe, not a regular file"},
      {"too large", package + "/res/big.bin",
       [](const std::string& p) {
         sbtest::writeFile(p, "");
         fs::resize_file(p, (64u << 20) + 1);  // sparse: nothing of it is on the disk
       },
       "it is larger than its reader takes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(installed);
    c.make(c.path);
    ASSERT_EQ(run(""), 0);
    const std::string said = sbtest::readFile(work.file("err.txt")) + out();
    EXPECT_NE(said.find("Widget copy from " + package + " refused: " + c.path + ": " + c.reason), std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(installed)) << "no part of the package is installed";
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_TRUE(journalHas("PushApp " + title + "libtesttitle.so"));
    fs::remove(c.path);
  }

  // An earlier install cut short: the library and a picture, no AppInfo.json.
  fs::remove_all(installed);
  fs::create_directories(installed + "res/ui");
  sbtest::writeFile(installed + "libmicrophonewidget.so", "cut short");
  sbtest::writeFile(installed + "res/ui/Screen.png", "cut short");
  ASSERT_EQ(run(""), 0) << sbtest::readFile(work.file("err.txt"));
  EXPECT_EQ(sbtest::readFile(installed + "AppInfo.json"), sbtest::readFile(package + "/AppInfo.json"));
  EXPECT_EQ(fs::file_size(installed + "libmicrophonewidget.so"), fs::file_size(package + "/libmicrophonewidget.so"));
  EXPECT_EQ(sbtest::readFile(installed + "res/UI/widget.txt"), sbtest::readFile(package + "/res/ui/widget.txt"));
  EXPECT_FALSE(fs::exists(installed + "res/ui")) << "nothing of the earlier install is left";
  EXPECT_FALSE(fs::exists(installed + "res/UI/Screen.png")) << "nothing of the earlier install is left";
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(LauncherRun, AFailedWidgetInstallStillStartsTheTitle) {
  fs::remove_all(base + "ProgramFiles/KWIX-0x001E0003-000003");
  fs::remove_all(title + "KWIX-0x001E0003-000003");
  ASSERT_EQ(run("", {"--screenshot-frames", "20"}), 0);
  const std::string traces = out() + sbtest::readFile(work.file("err.txt"));
  EXPECT_NE(traces.find("Widget copy from"), std::string::npos) << traces;
  EXPECT_TRUE(journalHas("PushApp " + title + "libtesttitle.so"));
  expectColour(shot(20), 30, 30, {255, 0, 0});  // the title's picture, not an alert
}

}  // namespace
