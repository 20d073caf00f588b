// End-to-end: the application manager runs the test title as the device
// would, each run in its own process, and the tests read what it left behind:
// screenshots, the usage log, the journal of platform calls and its output.
#include "support/SoundFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <elf.h>
#include <link.h>
#include <png.h>
#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using sbtest::env;
using sbtest::Image;
using sbtest::readPng;

using sbtest::spawn;
using sbtest::waitExit;

// The runs keep the sanitizer's full checks (an object allocated on one side
// of the title/platform edge and freed on the other is reported), and Mesa
// rasterizes on the calling thread so no helper thread is alive at exit.
// The leak checker leaves dynamic TLS alone, as in the book runs
// (tests/book/support/BookRun.cpp): its guess of a block's bounds can fault.
// The quarantine of freed blocks is 32 MB, as there: the GL driver's churn
// through 256 MB of fresh memory made each run some 40% longer.
const char kSanitizerChecks[] = "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:quarantine_size_mb=32";
const char kOneMesaThread[] = "LP_NUM_THREADS=0";
std::string leakSuppressions() { return "LSAN_OPTIONS=suppressions=" + env("SB_LSAN_RUNNER"); }

class TitleRun : public testing::Test {
protected:
  sbtest::TempDir work;
  std::string out() { return sbtest::readFile(work.file("out.txt")); }
  std::string err() { return sbtest::readFile(work.file("err.txt")); }

  // Runs the test title headless; returns the runner's exit code.
  int run(const std::string& script, std::vector<std::string> extra = {}, std::vector<std::string> environment = {}) {
    sbtest::writeFile(work.file("input.txt"), script);
    std::vector<std::string> args = {env("SB_RUNNER"), "--headless", "--library", env("SB_TEST_TITLE_LIB"),
                                     "--title", env("SB_TEST_TITLE_DIR"), "--input", work.file("input.txt"),
                                     "--data", work.file("players"), "--screenshots", work.file("shots"),
                                     "--journal", work.file("journal.txt"),
                                     // scripts meet their budget; the clock, a long bound
                                     "--script-time-bound", "2000"};
    args.insert(args.end(), extra.begin(), extra.end());
    environment.insert(environment.end(), {kSanitizerChecks, kOneMesaThread, leakSuppressions()});
    pid_t pid = spawn(args, work.file("out.txt"), work.file("err.txt"), environment);
    return pid > 0 ? waitExit(pid) : -1;
  }
  std::vector<std::string> journal() {
    std::vector<std::string> lines;
    std::istringstream in(sbtest::readFile(work.file("journal.txt")));
    for (std::string line; std::getline(in, line);) lines.push_back(sbtest::withoutTime(line));
    return lines;
  }
  std::string playerFolder() { return work.file("players/1/StoryBook/"); }
};

void expectColour(const Image& img, int x, int y, int r, int g, int b, int tolerance = 12) {
  const unsigned char* p = img.at(x, y);
  EXPECT_NEAR(p[0], r, tolerance) << "red at " << x << "," << y;
  EXPECT_NEAR(p[1], g, tolerance) << "green at " << x << "," << y;
  EXPECT_NEAR(p[2], b, tolerance) << "blue at " << x << "," << y;
}

TEST_F(TitleRun, HeadlessFramesShowPictureTextPrimitivesAndTheTouchMarker) {
  ASSERT_EQ(run("20 touch-down 300 200\n21 touch-up 300 200\n", {"--frames", "27", "--screenshot-frames", "15,25"}),
            0)
      << err();
  Image frame;
  ASSERT_TRUE(readPng(work.file("shots/frame-00025.png"), frame));
  ASSERT_EQ(frame.width, 480);
  ASSERT_EQ(frame.height, 272);
  expectColour(frame, 30, 30, 255, 0, 0);      // the picture's quarters
  expectColour(frame, 74, 30, 0, 255, 0);
  expectColour(frame, 30, 74, 0, 0, 255);
  expectColour(frame, 74, 74, 255, 255, 0);
  expectColour(frame, 100, 160, 0, 204, 0);    // filled rectangle
  expectColour(frame, 300, 120, 255, 255, 255);  // line
  expectColour(frame, 300, 200, 255, 0, 255);  // marker where it was touched
  expectColour(frame, 475, 265, 26, 26, 51);   // background
  expectColour(frame, 235, 135, 120, 170, 230);  // the demo scene's sky
  int textPixels = 0;
  for (int y = 28; y < 52; ++y)
    for (int x = 120; x < 330; ++x)
      if (frame.at(x, y)[0] > 200 && frame.at(x, y)[2] > 200) ++textPixels;
  EXPECT_GT(textPixels, 150);  // a line of white text, accented capitals included

  Image early;
  ASSERT_TRUE(readPng(work.file("shots/frame-00015.png"), early));
  expectColour(early, 300, 200, 120, 170, 230);  // no marker before the touch: the demo's sky
  // The demo scene moves between the two frames.
  int moved = 0;
  for (int y = 130; y < 260; ++y)
    for (int x = 230; x < 470; ++x)
      if (std::memcmp(early.at(x, y), frame.at(x, y), 3) != 0) ++moved;
  EXPECT_GT(moved, 100);

  // The story text left of the scene: white words, and once the cue has
  // reached its first signal (after 0.3 s), the first word in the highlight
  // colour, lifted by two pixels.
  auto storyPixels = [](const Image& img, int& white, int& lit) {
    white = lit = 0;
    for (int y = 208; y < 250; ++y)
      for (int x = 15; x < 225; ++x) {
        const unsigned char* p = img.at(x, y);
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
        if (p[0] > 100 && p[1] < 60 && p[2] > 200) ++lit;
      }
  };
  int white = 0, lit = 0;
  storyPixels(early, white, lit);
  EXPECT_GT(white, 150);
  EXPECT_EQ(lit, 0);
  storyPixels(frame, white, lit);
  EXPECT_GT(white, 100);
  EXPECT_GT(lit, 40);
}

TEST_F(TitleRun, UsageLogRecordsTheTitleStartAndExit) {
  ASSERT_EQ(run("", {"--frames", "5"}), 0) << err();
  std::string log = sbtest::readFile(work.file("players/1/UsageLog.txt"));
  size_t start = log.find("TitleStart");
  size_t exit = log.find("TitleExit");
  ASSERT_NE(start, std::string::npos) << log;
  ASSERT_NE(exit, std::string::npos) << log;
  EXPECT_LT(start, exit);
  EXPECT_NE(log.find("productId=4242"), std::string::npos);  // from the title's metadata
}

TEST_F(TitleRun, PlatformServicesAreCalledInOrderAcrossSuspendResumeAndExit) {
  const char* script =
      "10 buttons 0x10\n11 buttons 0\n"  // A: start recording
      "20 suspend\n25 resume\n"
      "30 buttons 0x20\n31 buttons 0\n"  // B: stop
      "40 exit\n";
  ASSERT_EQ(run(script, {"--frames", "100"}), 0) << err();
  // The scene's sound back end sets the master volume when it starts.
  std::vector<std::string> expected = {"SetMasterVolume 100",
                                       "StartAudioCapture " + playerFolder() + "voice.wav",
                                       "StopAudioCapture",
                                       "StartAudioCapture ",
                                       "StopAudioCapture",
                                       "StopAllAudio",
                                       "EnableInactivity 1"};
  EXPECT_EQ(journal(), expected);
  sbtest::Sound voice;
  ASSERT_TRUE(sbtest::readSound(playerFolder() + "voice.wav", voice));
  EXPECT_GT(voice.frames(), 0);  // the frames recorded before the suspension are kept
  EXPECT_NE(out().find("ran 40 frames"), std::string::npos) << out();
}

TEST_F(TitleRun, AnApplicationPushedOverTheTitleRunsUntilItPopsThenTheTitleResumes) {
  ASSERT_EQ(run("20 buttons 0x100\n21 buttons 0\n60 exit\n", {"--frames", "100"}), 0) << err();
  std::string pushed = "PushApp " + env("SB_TEST_TITLE_DIR") + "/widget.so";
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"SetMasterVolume 100", pushed, "PopApp", "StopAllAudio", "EnableInactivity 1"}));
  std::string o = out();
  size_t suspended = o.find("TestTitle: suspended"), enter = o.find("widget: enter"),
         exit = o.find("widget: exit after 10 frames"), resumed = o.find("TestTitle: resumed");
  ASSERT_NE(resumed, std::string::npos) << o;
  EXPECT_LT(suspended, enter);
  EXPECT_LT(enter, exit);
  EXPECT_LT(exit, resumed);
}

// An application the title pushes that cannot start (no library there, one
// whose real path leads out of the title's folder, one that leaves while
// entering) hands back to the title, which goes on to the run's end: named
// in one line, nothing run from outside. (Only the run's first title that
// cannot start ends the run: tests/Src/launcher.)
TEST_F(TitleRun, AnApplicationPushedThatCannotStartIsNamedAndTheTitleGoesOn) {
  namespace fs = std::filesystem;
  const std::string title = work.file("title"), widget = title + "/widget.so";
  ASSERT_TRUE(sbtest::copyTitleFolder(env("SB_TEST_TITLE_DIR"), title));
  const std::string original = env("SB_TEST_TITLE_DIR") + "/widget.so";
  const struct {
    const char* name;
    std::function<void()> make;
    std::string reason;
    std::vector<std::string> environment;
  } cases[] = {
      {"missing", [&] { fs::remove(widget); }, "cannot start " + widget + ": no library at " + widget, {}},
      {"a link out", [&] { fs::create_symlink(original, widget); },
       "cannot start " + widget + ": the library " + fs::canonical(original).string() + " lies outside " + title, {}},
      {"leaving while entering", [&] {
         fs::remove(widget);
         fs::copy_file(original, widget);
       },
       "the application in " + title + " left while starting: back to the one that started it",
       {"SB_TEST_WIDGET_REFUSES=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    EXPECT_EQ(run("20 buttons 0x100\n21 buttons 0\n", {"--title", title, "--frames", "90", "--screenshot-frames", "60"},
                  c.environment),
              0)
        << err();
    // (The leak checker may report its suppressions after the line.)
    EXPECT_EQ(err().substr(0, err().find('\n') + 1), "sbrunner: " + c.reason + "\n") << err();
    EXPECT_EQ(sbtest::count(err(), "sbrunner:"), 1) << err();
    EXPECT_EQ(out().find("widget: exit after 10 frames"), std::string::npos) << out();  // it never ran
    EXPECT_NE(out().find("ran 90 frames"), std::string::npos) << out();                // the title went on
    Image frame;
    ASSERT_TRUE(readPng(work.file("shots/frame-00060.png"), frame));
    expectColour(frame, 475, 265, 26, 26, 51);  // the title's own background
  }
  EXPECT_LT(out().find("widget: cannot start"), out().find("TestTitle: resumed")) << out();
}

// A package (a folder) pushed is started from its own library, also when
// that is a link: one within the package starts; one leading out of it is
// refused, named, and the title goes on.
TEST_F(TitleRun, APackagePushedStartsOnlyALibraryThatReallyLiesInIt) {
  namespace fs = std::filesystem;
  const std::string title = work.file("title"), package = title + "/widget.so";
  ASSERT_TRUE(sbtest::copyTitleFolder(env("SB_TEST_TITLE_DIR"), title));
  fs::remove(package);
  fs::create_directories(package + "/lib");
  fs::copy_file(env("SB_TEST_TITLE_DIR") + "/widget.so", package + "/lib/w.so");
  const std::string outside = fs::canonical(env("SB_TEST_TITLE_DIR") + "/widget.so").string();
  for (const bool inside : {true, false}) {
    SCOPED_TRACE(inside ? "a link within the package" : "a link leading out of it");
    fs::remove(package + "/title.so");
    fs::create_symlink(inside ? "lib/w.so" : outside, package + "/title.so");
    EXPECT_EQ(run("20 buttons 0x100\n21 buttons 0\n", {"--title", title, "--frames", "60"}), 0) << err();
    EXPECT_EQ(out().find("widget: enter") != std::string::npos, inside) << out();
    const std::string refused =
        "sbrunner: cannot start " + package + ": the library " + outside + " lies outside " + package + "/\n";
    if (inside) {
      EXPECT_EQ(err().find("cannot start"), std::string::npos) << err();
    } else {
      EXPECT_EQ(err(), refused);
    }
  }
}

TEST_F(TitleRun, ATouchChimesIntoTheHeadlessSoundFileTheSameOnEveryRun) {
  const char* script = "30 touch-down 240 200\n32 touch-up 240 200\n";
  ASSERT_EQ(run(script, {"--frames", "90", "--audio-out", work.file("first.wav")}), 0) << err();
  EXPECT_NE(out().find("sound written to " + work.file("first.wav")), std::string::npos) << out();
  std::vector<std::string> calls = journal();
  EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                         [](const std::string& c) { return c.rfind("StartAudio Data/Sounds/touch.wav ", 0) == 0; }),
            calls.end());
  ASSERT_EQ(run(script, {"--frames", "90", "--audio-out", work.file("second.wav")}), 0) << err();
  std::string first = sbtest::readFile(work.file("first.wav")), second = sbtest::readFile(work.file("second.wav"));
  EXPECT_TRUE(first == second) << "two runs of the same input mixed different bytes";

  // 90 frames at 60 a second, 16-bit stereo at 44.1 kHz.
  sbtest::Sound mixed;
  ASSERT_TRUE(sbtest::readSound(work.file("first.wav"), mixed));
  EXPECT_TRUE(mixed.pcm16Wav);
  EXPECT_EQ(mixed.channels, 2);
  EXPECT_EQ(mixed.rate, 44100);
  ASSERT_GT(mixed.seconds(), 1.4);
  EXPECT_LT(mixed.seconds(), 1.6);
  auto energy = [&](double fromSeconds, double toSeconds) {
    double sum = 0;
    const std::size_t from = 2 * (std::size_t)(fromSeconds * 44100), to = 2 * (std::size_t)(toSeconds * 44100);
    for (std::size_t i = from; i < to && i < mixed.samples.size(); ++i) sum += (double)mixed.samples[i] * mixed.samples[i];
    return sum;
  };
  EXPECT_EQ(energy(0.0, 0.45), 0.0);  // silent until the touch at frame 30
  EXPECT_GT(energy(0.52, 0.7), 1e9);  // the chime after it
}

TEST_F(TitleRun, LowPowerReachesTheTitleAtOnce) {
  ASSERT_EQ(run("4 power-low\n", {"--frames", "8"}), 0) << err();
  EXPECT_NE(out().find("TestTitle: low power"), std::string::npos);
}

TEST_F(TitleRun, MissingTitleFolderOrLibraryIsNamed) {
  pid_t pid = spawn({env("SB_RUNNER"), "--headless", "--library", env("SB_TEST_TITLE_LIB"), "--title",
                     work.file("nowhere")},
                    work.file("out.txt"), work.file("err.txt"));
  EXPECT_EQ(waitExit(pid), 3);
  EXPECT_NE(err().find("title folder not found: " + work.file("nowhere")), std::string::npos) << err();

  pid = spawn({env("SB_RUNNER"), "--headless", "--library", work.file("libnone.so"), "--title",
               env("SB_TEST_TITLE_DIR")},
              work.file("out.txt"), work.file("err.txt"));
  EXPECT_EQ(waitExit(pid), 3);
  EXPECT_NE(err().find("title library not found: " + work.file("libnone.so")), std::string::npos) << err();

  sbtest::writeFile(work.file("bad-script.txt"), "4 wiggle 1 2\n");
  pid = spawn({env("SB_RUNNER"), "--headless", "--library", env("SB_TEST_TITLE_LIB"), "--title",
               env("SB_TEST_TITLE_DIR"), "--input", work.file("bad-script.txt")},
              work.file("out.txt"), work.file("err.txt"));
  EXPECT_EQ(waitExit(pid), 2);
  EXPECT_NE(err().find("line 1: unknown command 'wiggle'"), std::string::npos) << err();
}

// A title library cut short (as a copy broken off, or a card pulled) is
// refused before the loader maps it, which faulted on it (SIGBUS); one with
// a bit of its thread-local data's size flipped (which had each thread given
// a gigabyte, or the loader stop on no memory naming no file) is refused
// before a byte is loaded. The run ends as for a title that cannot start,
// naming the library and the damage.
TEST_F(TitleRun, ATitleLibraryCutShortOrDamagedInItsHeadersEndsTheRunNamingIt) {
  const std::string whole = sbtest::readFile(env("SB_TEST_TITLE_LIB"));
  ASSERT_GT(whole.size(), 1000000u);
  // Where its thread-local data's size lies.
  ElfW(Ehdr) h;
  std::memcpy(&h, whole.data(), sizeof h);
  std::size_t threadLocalSize = 0;
  for (unsigned i = 0; i < h.e_phnum; ++i) {
    ElfW(Phdr) p;
    std::memcpy(&p, whole.data() + h.e_phoff + i * sizeof p, sizeof p);
    if (p.p_type == PT_TLS) threadLocalSize = h.e_phoff + i * sizeof p + offsetof(ElfW(Phdr), p_memsz);
  }
  ASSERT_GT(threadLocalSize, 0u) << "the title has no thread-local data";
  auto flipped = [&](int bit) {
    std::string b = whole;
    b[threadLocalSize + bit / 8] = (char)(b[threadLocalSize + bit / 8] ^ (1 << (bit % 8)));
    return b;
  };
  const std::string cut = work.file("libdamaged.so");
  const struct {
    const char* name;
    std::string bytes;
    std::string said;
  } cases[] = {
      {"cut to a million bytes", whole.substr(0, 1000000),
       "runs past the file's end (1000000 bytes): it is cut short or damaged\n"},
      {"cut in half", whole.substr(0, whole.size() / 2),
       "runs past the file's end (" + std::to_string(whole.size() / 2) + " bytes): it is cut short or damaged\n"},
      {"thread-local size, bit 30 flipped", flipped(30), "is more than a library's thread-local data can be"},
      {"thread-local size, bit 40 flipped", flipped(40), "is more than a library's thread-local data can be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sbtest::writeFile(cut, c.bytes));
    EXPECT_EQ(run("", {"--library", cut, "--frames", "5"}), 4) << err();
    EXPECT_EQ(err().rfind("sbrunner: cannot load title library " + cut + ": ", 0), 0u) << err();
    EXPECT_NE(err().find(c.said), std::string::npos) << err();
    EXPECT_EQ(out().find("ran "), std::string::npos) << out();
  }
}

TEST_F(TitleRun, OutOfRangeNumbersAndATitleWithoutItsNameStopWithAMessage) {
  EXPECT_EQ(run("", {"--frames", "1e10"}), 2);
  EXPECT_NE(err().find("--frames takes a whole number from 0 to 1000000000, not '1e10'"), std::string::npos) << err();
  EXPECT_NE(err().find("usage: sbrunner"), std::string::npos) << err();
  EXPECT_EQ(run("5 touch-down 100000 5\n"), 2);
  EXPECT_NE(err().find("line 1: touch-down number 1"), std::string::npos) << err();

  // A title folder without Data/AppName.txt: the title says so and ends
  // itself; the runner names it and stops, nothing aborts.
  ASSERT_EQ(::mkdir(work.file("bare").c_str(), 0755), 0);
  pid_t pid = spawn({env("SB_RUNNER"), "--headless", "--library", env("SB_TEST_TITLE_LIB"), "--title",
                     work.file("bare"), "--data", work.file("players"), "--frames", "5"},
                    work.file("out.txt"), work.file("err.txt"));
  EXPECT_EQ(waitExit(pid), 4) << err();
  EXPECT_NE(err().find("no application name in Data/AppName.txt"), std::string::npos) << err();
  EXPECT_NE(err().find("sbrunner: the title in " + work.file("bare") + " could not start"), std::string::npos)
      << err();
  // A damaged name (random bytes, no folder of that name) is named too.
  ASSERT_EQ(::mkdir(work.file("damaged").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(work.file("damaged/Data").c_str(), 0755), 0);
  ASSERT_TRUE(sbtest::writeFile(work.file("damaged/Data/AppName.txt"), std::string("\x8f\x02T\xffq\x01z", 7)));
  pid = spawn({env("SB_RUNNER"), "--headless", "--library", env("SB_TEST_TITLE_LIB"), "--title",
               work.file("damaged"), "--data", work.file("players"), "--frames", "5"},
              work.file("out.txt"), work.file("err.txt"));
  EXPECT_EQ(waitExit(pid), 4) << err();
  EXPECT_NE(err().find("Data/AppName.txt is damaged (\"??T?q?z\" names no folder in Data/)"), std::string::npos)
      << err();
}

// The window shows the title's frames scaled up; a screenshot of the virtual
// X server's screen shows them.
struct XwdImage {
  int width = 0, height = 0;
  std::vector<unsigned> pixels;  // 0xRRGGBB
};

bool readXwd(const std::string& path, XwdImage& out) {
  std::string data = sbtest::readFile(path);
  if (data.size() < 100) return false;
  auto word = [&](size_t i) {
    const unsigned char* p = (const unsigned char*)data.data() + i * 4;
    return (unsigned)p[0] << 24 | (unsigned)p[1] << 16 | (unsigned)p[2] << 8 | p[3];
  };
  unsigned headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7);
  unsigned bitsPerPixel = word(11), bytesPerLine = word(12), red = word(14), green = word(15), blue = word(16);
  unsigned colours = word(19);
  size_t offset = headerSize + (size_t)colours * 12;
  const unsigned bytes = bitsPerPixel / 8;
  if ((bytes != 3 && bytes != 4) || data.size() < offset + (size_t)bytesPerLine * height) return false;
  auto shiftOf = [](unsigned mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  out.width = (int)width;
  out.height = (int)height;
  out.pixels.resize((size_t)width * height);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      const unsigned char* p = (const unsigned char*)data.data() + offset + (size_t)y * bytesPerLine + x * bytes;
      unsigned v = 0;
      for (unsigned i = 0; i < bytes; ++i) v |= (unsigned)p[byteOrder == 0 ? i : bytes - 1 - i] << (8 * i);
      unsigned r = (v & red) >> shiftOf(red), g = (v & green) >> shiftOf(green), b = (v & blue) >> shiftOf(blue);
      out.pixels[(size_t)y * width + x] = r << 16 | g << 8 | b;
    }
  return true;
}

// Starts Xvfb on a display it picks itself and waits until it accepts
// clients: it then writes the display's number to the descriptor given by
// -displayfd. The display (":N"), or "" when the server ended or said
// nothing within `bound`.
std::string startXvfb(pid_t& xvfb, const std::string& out, const std::string& err, std::chrono::seconds bound) {
  int ready[2];
  xvfb = -1;
  if (::pipe(ready) != 0) return "";
  ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
  xvfb = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x800x24", "-br", "-nolisten", "tcp"},
               out, err);
  ::close(ready[1]);
  std::string number;
  const auto until = std::chrono::steady_clock::now() + bound;
  while (xvfb > 0 && number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{ready[0], POLLIN, 0};
    char buf[16];
    ssize_t n = 0;
    if (left.count() <= 0 || ::poll(&p, 1, (int)left.count()) <= 0 || (n = ::read(ready[0], buf, sizeof(buf))) <= 0) break;
    number.append(buf, (std::size_t)n);
  }
  ::close(ready[0]);
  if (number.find('\n') == std::string::npos) return "";
  return ":" + number.substr(0, number.find('\n'));
}

// Bounds a loaded machine meets: a sanitizer build of the runner on a
// machine whose every core is busy takes seconds, not minutes, to its first
// frame.
constexpr std::chrono::seconds kXvfbReady{60}, kFirstFrame{120};

// Asked for a window where no display can show one (no DISPLAY, no
// WAYLAND_DISPLAY, as a launcher that drops the environment gives it), the
// runner says so and stops, as for any window that cannot open: it does not
// run its frames unseen on SDL's offscreen driver.
TEST_F(TitleRun, AWindowAskedForWithNoDisplayIsRefusedNotRunUnseen) {
  pid_t runner = spawn({env("SB_RUNNER"), "--window", "--library", env("SB_TEST_TITLE_LIB"), "--title",
                        env("SB_TEST_TITLE_DIR"), "--data", work.file("players"), "--frames", "30"},
                       work.file("out.txt"), work.file("err.txt"),
                       {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + work.path(), kSanitizerChecks,
                        kOneMesaThread, leakSuppressions()});
  ASSERT_GT(runner, 0);
  EXPECT_EQ(waitExit(runner), 5) << out();
  EXPECT_EQ(err().rfind("sbrunner: cannot open a window: no display to show it on (DISPLAY and WAYLAND_DISPLAY unset "
                        "or unreachable; SDL's only video driver is \"", 0),
            0u)
      << err();
  EXPECT_EQ(sbtest::count(err(), "\n"), 1) << err();
  EXPECT_EQ(out().find("ran "), std::string::npos) << out();
}

TEST_F(TitleRun, WindowShowsTheFramesUnderAVirtualXServer) {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xwd", X_OK) != 0) {
    GTEST_SKIP() << "Xvfb and xwd are installed by scripts/setup.sh";
  }
  pid_t xvfb = -1;
  const std::string display = startXvfb(xvfb, work.file("xvfb-out.txt"), work.file("xvfb-err.txt"), kXvfbReady);
  if (display.empty() && xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitExit(xvfb);
  }
  ASSERT_FALSE(display.empty()) << "Xvfb did not come up: " << sbtest::readFile(work.file("xvfb-err.txt"));
  // The runner runs until it is stopped: its frames at the real clock's pace
  // must not run out before the screen shows one.
  pid_t runner = spawn({env("SB_RUNNER"), "--window", "--library", env("SB_TEST_TITLE_LIB"), "--title",
                        env("SB_TEST_TITLE_DIR"), "--data", work.file("players"), "--frames",
                        std::to_string(60 * 2 * kFirstFrame.count())},
                       work.file("out.txt"), work.file("err.txt"),
                       {"DISPLAY=" + display, kSanitizerChecks, kOneMesaThread, leakSuppressions()});
  ASSERT_GT(runner, 0);
  XwdImage screen;
  bool found = false;
  int left = 0, top = 0;
  const auto until = std::chrono::steady_clock::now() + kFirstFrame;
  // The screen is looked at until the title's frame shows, the runner ends
  // (it is left to be reaped below) or the bound passes.
  const auto running = [runner] {
    siginfo_t info{};
    return ::waitid(P_PID, (id_t)runner, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  };
  while (!found && std::chrono::steady_clock::now() < until && running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    pid_t xwd = spawn({"xwd", "-root", "-silent", "-display", display, "-out", work.file("screen.xwd")},
                      work.file("xwd-out.txt"), work.file("xwd-err.txt"));
    if (waitExit(xwd) != 0 || !readXwd(work.file("screen.xwd"), screen)) continue;
    // The window's first pixel of the title's background colour is its corner.
    for (int y = 0; y < screen.height && !found; ++y)
      for (int x = 0; x < screen.width && !found; ++x) {
        unsigned p = screen.pixels[(size_t)y * screen.width + x];
        if (((p >> 16) & 0xFF) == 26 && ((p >> 8) & 0xFF) == 26 && (p & 0xFF) == 51) {
          found = true;
          left = x;
          top = y;
        }
      }
  }
  kill(runner, SIGTERM);
  int runnerExit = waitExit(runner);
  kill(xvfb, SIGTERM);
  waitExit(xvfb);
  ASSERT_TRUE(found) << "no title frame on the screen; runner said: " << err();
  EXPECT_EQ(runnerExit, 0) << err();
  auto at = [&](int tx, int ty) { return screen.pixels[(size_t)(top + ty * 2) * screen.width + left + tx * 2]; };
  EXPECT_EQ(at(30, 30), 0xFF0000u);  // the picture's red quarter, scaled by two
  EXPECT_EQ(at(74, 74), 0xFFFF00u);
  EXPECT_EQ(at(300, 120), 0xFFFFFFu);
  EXPECT_EQ(at(479, 271), 0x1A1A33u);
}

}  // namespace
