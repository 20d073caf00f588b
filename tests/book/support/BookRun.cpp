/*
 * Plays the demo book in a runner process and turns what the run leaves behind (output, journal,
 * usage log, screenshots, sound) into values a test can compare. BookRun::spawnRun raises m_runs
 * and writes or names that run's files with the number; the methods that read those files use the
 * same number, so they speak of the latest run. The free functions below find records in the logs
 * and turn their times into frames at 60 a second. On these stand runStaged and runStagedAfter,
 * which play a book again with its input moved until each stage's record comes where its input
 * expects it.
 */
#include "BookRun.h"
#include "SoundLevels.h"

#include "BookDemo.h"
#include "Options.h"
#include "support/SoundFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

namespace bookrun {

namespace {

// The runs keep the sanitizers' full checks; Mesa rasterizes on the calling
// thread so no helper thread is alive at exit (the suppressions excuse the
// driver's own blocks). The leak checker does not follow __tls_get_addr:
// it guesses a dynamic TLS block's bounds from a header older C libraries
// put before it, so a block of a loaded library that happens to start 16
// bytes into a page (the run's allocations decide) gave it a range from
// near address 0, and its scan at exit faulted ("Tracer caught signal 11").
// Without it the checker scans no dynamic TLS, which can only report more.
// Freed blocks are held back from reuse (the quarantine that catches a use
// after free) up to 32 MB rather than 256: the GL driver frees some 200 KB
// a frame, so 256 MB kept every run's allocations on fresh, faulted-in
// memory and made a run of 1,200 frames take some 40% longer; a block
// freed within the last 150 frames or so is still caught.
const char kSanitizerChecks[] = "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:quarantine_size_mb=32";
const char kOneMesaThread[] = "LP_NUM_THREADS=0";

// The names of the copies titleStartingAt and deviceWithoutPackages make in
// a run's work folder.
const char kTitleCopy[] = "title";
const char kDeviceCopy[] = "device";

// The usage log's record of an activity's start, up to the activity's code.
const char kActivityStart[] = "ActivityStart activity=\"";

// `work`/`name` when that folder exists, else the folder `variable` names.
std::string copyOr(const std::string& work, const char* name, const char* variable) {
  // The error code keeps is_directory from throwing, so a folder that can't be looked at counts as
  // absent. `work` and `name` are joined as plain strings, so `work` has to end in a slash to name
  // the folder copyOf makes.
  std::error_code ec;
  const std::string copy = work + name;
  return std::filesystem::is_directory(copy, ec) ? copy : sbtest::env(variable);
}

}  // namespace

// The finger goes down and comes up on the same point, two frames later.
std::vector<Input> tap(long frame, int x, int y) {
  const std::string at = " " + std::to_string(x) + " " + std::to_string(y);
  return {{frame, "touch-down" + at}, {frame + 2, "touch-up" + at}};
}

BookRun::BookRun() = default;

// Adds up the frames' lengths, starting the list over when it runs out, until the sum reaches
// `seconds`, and gives the last frame added. With lengths of 10000 and 30000 microseconds and
// 0.045 seconds, the sums are 10000, 40000 and 50000, so the answer is frame 2. A time right on a
// border belongs to the frame that ends there; zero or less gives frame 0, and a list that can't
// be parsed -1.
long frameAtSeconds(const std::string& frameTimes, double seconds) {
  std::vector<std::uint32_t> us;
  std::string error;
  if (!runner::parseFrameTimes(frameTimes, us, error)) return -1;
  std::uint64_t end = 0;
  long frame = 0;
  for (; (double)end / 1e6 < seconds; ++frame) end += us[(std::size_t)frame % us.size()];
  return frame > 0 ? frame - 1 : 0;
}

// One line per input, its time first. A time in seconds wins over the frame when it is not
// negative: 1.5 is written "1.500s", while frame 80 without seconds is written "80".
std::string inputScript(const std::vector<Input>& input) {
  std::string script;
  char time[32];
  for (const Input& i : input) {
    if (i.seconds >= 0) std::snprintf(time, sizeof(time), "%.3fs", i.seconds);
    script += (i.seconds >= 0 ? std::string(time) : std::to_string(i.frame)) + " " + i.command + "\n";
  }
  return script;
}

// Returns only once the runner has exited, with its whole output read.
RunResult BookRun::run(int frames, const std::vector<Input>& input, const std::vector<int>& screenshotFrames) {
  return result(spawnRun(frames, input, screenshotFrames));
}

// Asks for the largest number of frames the runner takes, so that the run lasts until stop() ends
// it. The caller has to hand the pid to stop(), which also collects the process.
int BookRun::start(const std::vector<Input>& input, const std::vector<int>& screenshotFrames) {
  return spawnRun(runner::kMaxFrames, input, screenshotFrames);
}

// The check on `pid` matters: kill() takes 0 and negative numbers as whole groups of processes. A
// start that failed still yields a result, with exit code -1.
RunResult BookRun::stop(int pid) {
  if (pid > 0) ::kill(pid, SIGTERM);
  return result(pid);
}

// Starts a run and shows `seen` the screenshots of frames `from` to `from + within` in order,
// while the run is still going. It ends at the first one `seen` accepts, whose frame it notes, or
// when the frames, the run or ten minutes are used up. In each case the run is then stopped and
// its result taken.
Watched BookRun::watch(const std::vector<Input>& input, int from, int within,
                       const std::function<bool(int frame, const sbtest::Image& shot)>& seen) {
  Watched w;
  // One frame past the last watched: a screenshot is whole once the next one
  // has begun.
  const int pid = start(input, everyFrame(from, from + within + 1));
  if (pid <= 0) return w;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  // WNOWAIT leaves an ended process to be waited for again, so that stop() can still collect its
  // exit code. With WNOHANG waitid also returns 0 when nothing has ended, and only si_pid tells
  // the two apart.
  const auto ended = [pid] {
    siginfo_t info{};
    return ::waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  };
  for (int frame = from; frame <= from + within;) {
    // Asked before looking for the files: if the run had already ended here, every screenshot it
    // wrote is there by the next line. Asked afterwards, a last screenshot written in between
    // could be missed.
    const bool over = ended();
    // Frame 12 is read once frame 13's file exists. After the run's end no further file comes, so
    // frame 12's own file is enough.
    if (std::filesystem::exists(screenshotPath(frame + 1)) || (over && std::filesystem::exists(screenshotPath(frame)))) {
      sbtest::Image shot;
      if (screenshot(frame, shot) && seen(frame, shot)) {
        w.frame = frame;
        break;
      }
      // A screenshot that can't be read is passed over like one that `seen` turned down.
      ++frame;
      continue;
    }
    if (over || std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // An ended run has not been collected yet, so its pid can't have gone to another process and the
  // signal does no harm.
  w.result = stop(pid);
  return w;
}

// Reads the file the runner is writing to, so the last line may be incomplete while the run goes
// on.
std::string BookRun::outputSoFar() const { return sbtest::readFile(m_work.file("out" + std::to_string(m_runs) + ".txt")); }

// Takes the file names from m_runs, not from `pid`, so it has to be called before another run is
// spawned on this book.
RunResult BookRun::result(int pid) {
  const std::string n = std::to_string(m_runs);
  RunResult r;
  r.exitCode = pid > 0 ? sbtest::waitExit(pid) : -1;
  r.out = sbtest::readFile(m_work.file("out" + n + ".txt"));
  r.err = sbtest::readFile(m_work.file("err" + n + ".txt"));
  return r;
}

// Writes the input script, builds the command line and starts the runner without waiting for it.
// Input, output, journal, screenshots and sound get the run's number, but the players' folder is
// the same for all runs of one BookRun: a later run finds the saves and the usage log of those
// before it.
int BookRun::spawnRun(long frames, const std::vector<Input>& input, const std::vector<int>& screenshotFrames) {
  ++m_runs;
  const std::string n = std::to_string(m_runs);
  sbtest::writeFile(m_work.file("input" + n + ".txt"), inputScript(input));
  std::string shots;
  for (int f : screenshotFrames) shots += (shots.empty() ? "" : ",") + std::to_string(f);
  // titleFolder() and deviceFolder() are asked at each spawn, so a copy made in the work folder
  // counts from the next run on.
  std::vector<std::string> args = {sbtest::env("SB_RUNNER"), "--headless", "--library", sbtest::env("SB_LAUNCHER_LIB"),
                                   "--title", titleFolder() + "/", "--base", deviceFolder() + "/", "--data", m_work.file("players"),
                                   "--input", m_work.file("input" + n + ".txt"), "--frames", std::to_string(frames),
                                   "--screenshots", m_work.file("shots" + n), "--audio-out", wavPath(),
                                   "--journal", m_work.file("journal" + n + ".txt"),
                                   "--script-time-bound", std::to_string(kScriptTimeBoundMs)};
  if (!shots.empty()) {
    args.push_back("--screenshot-frames");
    args.push_back(shots);
  }
  if (!m_frameTimes.empty()) {
    args.push_back("--frame-times");
    args.push_back(m_frameTimes);
  }
  if (m_microphoneTone > 0) {
    args.push_back("--microphone-tone");
    args.push_back(std::to_string(m_microphoneTone));
  }
  // A preloaded library comes before the sanitizer runtime, which then has
  // to be told not to mind.
  std::vector<std::string> env = {m_preload.empty() ? std::string(kSanitizerChecks)
                                                    : std::string(kSanitizerChecks) + ":verify_asan_link_order=0",
                                  kOneMesaThread, "LSAN_OPTIONS=suppressions=" + sbtest::env("SB_LSAN_RUNNER")};
  if (!m_preload.empty()) env.push_back("LD_PRELOAD=" + m_preload);
  env.insert(env.end(), m_preloadEnv.begin(), m_preloadEnv.end());
  return sbtest::spawn(args, m_work.file("out" + n + ".txt"), m_work.file("err" + n + ".txt"), env);
}

// Holds for the runs spawned afterwards. There is room for one library with its variables: a
// second call replaces the first, so rushTheClock and logDrawCalls can't be combined.
void BookRun::preload(const std::string& library, const std::vector<std::string>& env) {
  m_preload = library;
  m_preloadEnv = env;
}

void BookRun::rushTheClock(int ms) {
  preload(sbtest::env("SB_BINARY_DIR") + "/tests/book/libsbclockrush.so", {"SB_CLOCK_RUSH_MS=" + std::to_string(ms)});
}

// The path returned is the log to give to drawCalls() once the run has ended.
std::string BookRun::logDrawCalls() {
  const std::string log = drawCallLog();
  preload(sbtest::env("SB_GL_DRAW_SHIM"), {"SB_GL_DRAW_LOG=" + log});
  return log;
}

// The frame is padded to five digits, 42 giving frame-00042.png, in the folder of the latest run.
std::string BookRun::screenshotPath(int frame) const {
  char name[32];
  std::snprintf(name, sizeof(name), "frame-%05d.png", frame);
  return m_work.file("shots" + std::to_string(m_runs) + "/" + name);
}

bool BookRun::screenshot(int frame, sbtest::Image& out) const { return sbtest::readPng(screenshotPath(frame), out); }

// Lists page changes as "<frame> page <page>" lines, the text a stage with `onScreen` is looked up
// in. Screenshots of frames 10, 11 and 12 showing pages 3, 3 and 4 give "12 page 4". The first
// screenshot is never listed, since nothing tells when its page came up.
std::string BookRun::pagesShown() const {
  // The screenshots' frames, from their names (frame-00042.png).
  std::vector<int> frames;
  std::error_code ec;
  // With the error code, a run without a screenshot folder gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(m_work.file("shots" + std::to_string(m_runs)), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("frame-", 0) == 0) frames.push_back(std::atoi(name.c_str() + 6));
  }
  // A directory is read in no particular order, while the comparison with the frame before needs
  // them ascending.
  std::sort(frames.begin(), frames.end());
  std::string shown;
  int last = -1;
  sbtest::Image shot;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const int page = screenshot(frames[k], shot) ? pageShown(shot) : -1;
    // A screenshot whose page can't be told leaves `last` alone, so a page that is hidden for a
    // moment and comes back is not taken for a change.
    if (page < 0 || page == last) continue;
    // Only a change between two neighbouring frames has a known frame. After a gap the new page is
    // remembered but not listed.
    if (k > 0 && frames[k - 1] == frames[k] - 1)
      shown += std::to_string(frames[k]) + pageOnScreen(page);
    last = page;
  }
  return shown;
}

std::string BookRun::wavPath() const { return m_work.file("sound" + std::to_string(m_runs) + ".wav"); }

// Gives no samples when the sound can't be read, which soundEnergy and toneLevel then take as
// silence.
std::vector<std::int16_t> BookRun::wavSamples() const {
  sbtest::Sound sound;
  sbtest::readSound(wavPath(), sound);
  return sound.samples;
}

// The sum of the squared samples of both channels. They lie interleaved at 44100 pairs a second,
// so 0.5 seconds is index 44100; the doubling comes after the rounding, so that a stretch starts
// on a whole pair. What lies past the end of the sound adds nothing.
double BookRun::soundEnergy(double fromSeconds, double toSeconds) const {
  const std::vector<std::int16_t> s = wavSamples();
  const std::size_t from = 2 * (std::size_t)(fromSeconds * 44100), to = 2 * (std::size_t)(toSeconds * 44100);
  double sum = 0;
  for (std::size_t i = from; i < to && i < s.size(); ++i) sum += (double)s[i] * s[i];
  return sum;
}

std::string BookRun::titleFolder() const { return copyOr(m_work.path(), kTitleCopy, "SB_BOOK_TITLE_DIR"); }
std::string BookRun::deviceFolder() const { return copyOr(m_work.path(), kDeviceCopy, "SB_BOOK_DEVICE_DIR"); }

std::string BookRun::saveFolder() const { return m_work.file("players/1/StoryBook/"); }
std::string BookRun::usageLog() const { return sbtest::readFile(m_work.file("players/1/UsageLog.txt")); }

// Empty before the first run. Unlike journal(), it keeps the time at the start of each line, which
// journalFrameOf and journalTimesOf need.
std::string BookRun::timedJournal() const {
  return m_runs ? sbtest::readFile(m_work.file("journal" + std::to_string(m_runs) + ".txt")) : std::string();
}

std::vector<std::string> BookRun::journal() const {
  std::vector<std::string> lines;
  std::istringstream in(sbtest::readFile(m_work.file("journal" + std::to_string(m_runs) + ".txt")));
  for (std::string line; std::getline(in, line);) lines.push_back(sbtest::withoutTime(line));
  return lines;
}

namespace {

// A copy in `work`/`name` of the folder the variable `variable` names (links
// kept as links, the libraries the same files); empty when it could not be
// made or is there already.
std::filesystem::path copyOf(const char* variable, const std::string& work, const char* name) {
  const std::filesystem::path copy = std::filesystem::path(work) / name;
  return sbtest::copyTitleFolder(sbtest::env(variable), copy.string()) ? copy : std::filesystem::path();
}

}  // namespace

// Makes the copy that titleFolder() prefers from then on, so it has to be called with the book's
// work folder before the run is spawned. False when a copy is there already or any step fails.
bool titleStartingAt(const std::string& work, int spread, int page) {
  const std::filesystem::path copy = copyOf("SB_BOOK_TITLE_DIR", work, kTitleCopy);
  if (copy.empty()) return false;
  // The title ships only the binary form; the copy gets the XML form from
  // the build's source beside the title folder, and reads that first.
  const std::string path = (copy / "Data/DemoBook/config.xml").string();
  std::string xml = sbtest::readFile(sbtest::env("SB_BOOK_CONFIG_XML"));
  // Swaps the first occurrence and reports whether there was one, so that a source whose start
  // values are written differently makes the whole call fail instead of starting on the usual
  // page.
  const auto replace = [&xml](const std::string& from, const std::string& to) {
    const std::size_t at = xml.find(from);
    if (at == std::string::npos) return false;
    xml.replace(at, from.size(), to);
    return true;
  };
  if (replace("name=\"StartSpread\" type=\"int\" value=\"0\"",
              "name=\"StartSpread\" type=\"int\" value=\"" + std::to_string(spread) + "\"") &&
      replace("name=\"StartPage\" type=\"int\" value=\"1\"",
              "name=\"StartPage\" type=\"int\" value=\"" + std::to_string(page) + "\"") &&
      sbtest::writeFile(path, xml))
    return true;
  // A half-made copy would start the runs on the wrong page.
  std::error_code ec;
  std::filesystem::remove_all(copy, ec);
  return false;
}

// Removing a folder that isn't there is no error, so a device without ProgramFiles also gives
// true. When the removal fails the copy goes too, or deviceFolder() would use it with its packages
// half there.
bool deviceWithoutPackages(const std::string& work) {
  const std::filesystem::path copy = copyOf("SB_BOOK_DEVICE_DIR", work, kDeviceCopy);
  if (copy.empty()) return false;
  std::error_code ec;
  std::filesystem::remove_all(copy / "ProgramFiles", ec);
  if (!ec) return true;
  std::filesystem::remove_all(copy, ec);
  return false;
}

// One count for each line that holds two numbers, in the log's order. The frame number is read
// only to get past it, so an index into the result is a place in the log, not a frame.
std::vector<int> drawCalls(const std::string& log) {
  std::vector<int> calls;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    long frame = 0;
    int count = 0;
    if (fields >> frame >> count) calls.push_back(count);
  }
  return calls;
}

namespace {

// The number that starts the first line holding `what` at or after `from`
// (a usage-log record's milliseconds, a page change's frame in
// BookRun::pagesShown), -1 when none does.
long leadingNumber(const std::string& text, const std::string& what, std::size_t from) {
  // The match may lie anywhere in its line; the search back for the line end finds where the
  // number starts, and on the first line it is the start of the text.
  const std::size_t at = text.find(what, from);
  if (at == std::string::npos) return -1;
  const std::size_t line = text.rfind('\n', at);
  return std::atol(text.c_str() + (line == std::string::npos ? 0 : line + 1));
}

}  // namespace

double secondsOf(const std::string& usageLog, const std::string& what, std::size_t from) {
  const long ms = leadingNumber(usageLog, what, from);
  return ms < 0 ? -1 : (double)ms / 1000.0;
}

// Rounds to the nearest frame in whole numbers: 1016 ms gives (60960 + 500) / 1000 = 61.
long frameOf(const std::string& usageLog, const std::string& what, std::size_t from) {
  const long ms = leadingNumber(usageLog, what, from);
  return ms < 0 ? -1 : (ms * 60 + 500) / 1000;
}

// A journal line made within a frame starts with "@" and its time in seconds: "@1.017" gives
// 61.02, rounded to frame 61. The -1 for a call outside the frames is the same as for a record
// that isn't there.
long journalFrameOf(const std::string& timedJournal, const std::string& what, std::size_t from) {
  const std::size_t at = timedJournal.find(what, from);
  if (at == std::string::npos) return -1;
  const std::size_t line = timedJournal.rfind('\n', at);
  const char* start = timedJournal.c_str() + (line == std::string::npos ? 0 : line + 1);
  if (*start != '@') return -1;  // a call made outside the frames
  return std::lround(std::atof(start + 1) * 60);
}

// One time per occurrence, leaving out those on lines without a time, so there may be fewer times
// than occurrences.
std::vector<double> journalTimesOf(const std::string& timedJournal, const std::string& what) {
  std::vector<double> times;
  for (std::size_t at = timedJournal.find(what); at != std::string::npos; at = timedJournal.find(what, at + 1)) {
    const std::size_t line = timedJournal.rfind('\n', at);
    const char* start = timedJournal.c_str() + (line == std::string::npos ? 0 : line + 1);
    if (*start == '@') times.push_back(std::atof(start + 1));
  }
  return times;
}

// Puts `added` just before the last "return <table>" of the script, where the table is already
// filled and can still be changed. titleFolder() is the shared title until a copy exists, so
// titleStartingAt has to have made the book's copy first.
bool scriptAdding(const BookRun& book, const std::string& file, const std::string& table, const std::string& added) {
  const std::string path = book.titleFolder() + "/Data/DemoBook/" + file;
  std::string source = sbtest::readFile(path);
  const std::size_t end = source.rfind("return " + table);
  if (end == std::string::npos) return false;
  source.insert(end, added);
  // The copy keeps links as links, and writing through one would change the file it points to.
  std::filesystem::remove(path);  // the copy's own file, whatever it was
  return sbtest::writeFile(path, source);
}

// The line end belongs to the record: without it, page 1 would also be found in page 10's line.
std::string pageOnScreen(int page) { return " page " + std::to_string(page) + "\n"; }

std::vector<int> everyFrame(int from, int to) {
  std::vector<int> frames;
  for (int f = from; f <= to; ++f) frames.push_back(f);
  return frames;
}

// The space at the end closes the file name, so that a longer name starting the same way doesn't
// match.
std::string soundStart(const std::string& file) { return "StartAudio Data/DemoBook/Audio/" + file + " "; }

std::string activityStart(const std::string& code) { return kActivityStart + code + "\""; }

std::vector<std::string> activitiesStarted(const std::string& usageLog) {
  std::vector<std::string> codes;
  for (std::size_t at = usageLog.find(kActivityStart); at != std::string::npos;
       at = usageLog.find(kActivityStart, at + 1)) {
    // sizeof counts the array's closing zero, which is not part of the record.
    const std::size_t from = at + sizeof(kActivityStart) - 1;
    codes.push_back(usageLog.substr(from, usageLog.find('"', from) - from));
  }
  return codes;
}

// Keeps the records that start with "Activity" or "Level", each with its frame in place of the two
// fields before it. runStaged puts them in its message when a stage is missing.
std::string activityRecords(const std::string& usageLog) {
  std::string shown;
  std::istringstream in(usageLog);
  for (std::string line; std::getline(in, line);) {
    // The second space of the line. On a line without any space the inner find gives npos, whose
    // successor is 0, so the outer one searches again from the start and finds none either.
    const std::size_t kind = line.find(' ', line.find(' ') + 1);
    if (kind == std::string::npos) continue;
    const std::string record = line.substr(kind + 1);
    if (record.rfind("Activity", 0) != 0 && record.rfind("Level", 0) != 0) continue;
    shown += std::to_string(frameOf(line, record)) + " " + record + "\n";
  }
  return shown.empty() ? "no activity\n" : shown;
}

namespace {

// A record without the spaces and line end around it, as a failure shows it.
std::string trimmed(const std::string& record) {
  const std::size_t first = record.find_first_not_of(" \n"), last = record.find_last_not_of(" \n");
  return first == std::string::npos ? std::string() : record.substr(first, last - first + 1);
}

// Where a stage's record is looked for, as a failure names it.
const char* sourceOf(const Stage& s) { return s.onScreen ? "screenshots" : s.inJournal ? "journal" : "usage log"; }

}  // namespace

// Gives the frame of each stage's record, searched in the stage's own source behind the record of
// the stage before it there. Two stages may therefore wait for the same text and get successive
// occurrences. The order is kept within each source only, not between them. At the first record
// that is missing the search ends, and that stage and those after it stay at -1.
std::vector<long> stageFrames(const std::string& usageLog, const std::vector<Stage>& stages,
                              const std::string& timedJournal, const std::string& pagesShown) {
  std::vector<long> frames(stages.size(), -1);
  std::size_t fromLog = 0, fromJournal = 0, fromScreen = 0;
  for (std::size_t k = 0; k < stages.size(); ++k) {
    const Stage& s = stages[k];
    const std::string& text = s.onScreen ? pagesShown : s.inJournal ? timedJournal : usageLog;
    std::size_t& from = s.onScreen ? fromScreen : s.inJournal ? fromJournal : fromLog;
    const std::size_t at = text.find(s.record, from);
    if (at == std::string::npos) break;
    frames[k] = s.onScreen    ? leadingNumber(text, s.record, from)
                : s.inJournal ? journalFrameOf(text, s.record, from)
                              : frameOf(text, s.record, from);
    from = at + 1;
  }
  return frames;
}

// Adds each stage's move to the frames of its input; stages beyond the end of `moved` stay where
// they were written. An input timed in seconds doesn't move, since inputScript then leaves its
// frame out.
std::vector<Input> placed(const std::vector<Stage>& stages, const std::vector<long>& moved) {
  std::vector<Input> input;
  for (std::size_t k = 0; k < stages.size(); ++k)
    for (Input i : stages[k].input) {
      i.frame += k < moved.size() ? moved[k] : 0;
      input.push_back(std::move(i));
    }
  return input;
}

// Plays the stages, compares where each record came with where its input was placed, and plays
// again with the input moved until all agree within their slack. A stage written for frame 100
// with a slack of 3 whose record comes at 112 moves by 12, and the next run expects it at 112.
// `run` has to place the input by the `moved` it is given. An exit code other than 0 ends the
// attempts with `failure` left unset, so callers check both.
StagedRun runStaged(const std::vector<Stage>& stages,
                    const std::function<RunResult(BookRun&, const std::vector<long>& moved)>& run,
                    std::vector<long> moved) {
  StagedRun staged;
  // Moves the caller didn't give take the last one given, as a delay usually carries on to what
  // follows.
  moved.resize(stages.size(), moved.empty() ? 0 : moved.back());
  for (const Stage& s : stages) staged.writtenFor.push_back(s.writtenFor);
  // Each run that finds a stage moved places that stage where its record
  // came: one run more for each stage whose timing changed.
  for (std::size_t runs = 0; runs <= stages.size(); ++runs) {
    // The new book takes the place of the one before, so only the last run can be looked into
    // afterwards.
    staged.book = std::make_unique<BookRun>();
    staged.result = run(*staged.book, moved);
    staged.moved = moved;
    if (staged.result.exitCode != 0) return staged;
    const std::string log = staged.book->usageLog();
    // Reading all screenshots of a run is slow, so it is done only when a stage is looked up on
    // screen.
    const bool screen = std::any_of(stages.begin(), stages.end(), [](const Stage& s) { return s.onScreen; });
    const std::vector<long> found =
        stageFrames(log, stages, staged.book->timedJournal(), screen ? staged.book->pagesShown() : std::string());
    std::size_t k = 0;
    const auto met = [&](std::size_t j) {
      return found[j] >= 0 && std::labs(found[j] - (stages[j].writtenFor + moved[j])) <= stages[j].slack;
    };
    while (k < stages.size() && met(k)) ++k;
    if (k == stages.size()) return staged;
    const long planned = stages[k].writtenFor + moved[k];
    if (found[k] < 0) {
      staged.failure = stages[k].name + " did not start" +
                       (k > 0 ? " after " + stages[k - 1].name : std::string()) + " (no \"" + trimmed(stages[k].record) +
                       "\" in the " + sourceOf(stages[k]) +
                       "; its input was placed for frame " + std::to_string(planned) +
                       "). The log's activities, by frame:\n" + activityRecords(log);
      return staged;
    }
    // The run goes on to be checked; the test's output says what moved.
    std::printf("%s's record came at frame %ld, where its input was placed for %ld: it and the stages after it "
                "move by %ld frames, and the run is made again\n",
                stages[k].name.c_str(), found[k], planned, found[k] - planned);
    // The later stages move along by the same amount. Any difference of their own is measured in
    // the next run.
    for (std::size_t j = k; j < stages.size(); ++j) moved[j] += found[k] - planned;
  }
  staged.failure = "the stages' records kept moving after " + std::to_string(stages.size() + 1) + " runs";
  return staged;
}

// Runs `way` and `stages` as one list through runStaged, then splits the outcome, so that callers
// index `moved` and `writtenFor` by their own stages. `run` gets the way's input already placed,
// but places the input of its own stages itself by the last argument.
StagedRun runStagedAfter(const std::vector<Stage>& way, const std::vector<Stage>& stages,
                         const std::function<RunResult(BookRun&, const std::vector<Input>& way,
                                                       const std::vector<long>& wayMoved,
                                                       const std::vector<long>& moved)>& run,
                         std::vector<long> moved) {
  std::vector<Stage> all = way;
  all.insert(all.end(), stages.begin(), stages.end());
  // Filled up before the way's zeros go in front, so that a caller who gives no moves or too few
  // gets them extended from its own stages' moves.
  moved.resize(stages.size(), moved.empty() ? 0 : moved.back());
  moved.insert(moved.begin(), way.size(), 0);
  const auto split = [&way](const std::vector<long>& m) {
    return std::make_pair(std::vector<long>(m.begin(), m.begin() + (long)way.size()),
                          std::vector<long>(m.begin() + (long)way.size(), m.end()));
  };
  StagedRun s = runStaged(
      all,
      [&](BookRun& book, const std::vector<long>& m) {
        const auto [wayMoved, rest] = split(m);
        return run(book, placed(way, wayMoved), wayMoved, rest);
      },
      moved);
  if (s.moved.size() == all.size()) std::tie(s.wayMoved, s.moved) = split(s.moved);
  s.writtenFor.erase(s.writtenFor.begin(), s.writtenFor.begin() + (long)std::min(way.size(), s.writtenFor.size()));
  return s;
}

// A line holding several of the words is listed once. Case counts, so "failed" doesn't find
// "Failed".
std::string linesWith(const std::string& out, std::initializer_list<const char*> words) {
  std::string found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    for (const char* word : words)
      if (line.find(word) != std::string::npos) {
        found += line + "\n";
        break;
      }
  return found;
}

std::string failureLines(const std::string& out) { return linesWith(out, {"failed", "refused", "not found", "Error"}); }

// Packs the pixel's first three bytes from the top down: 0x10, 0x20, 0x30 give 0x102030.
std::uint32_t colourAt(const sbtest::Image& img, int x, int y) {
  const unsigned char* p = img.at(x, y);
  return (std::uint32_t)p[0] << 16 | (std::uint32_t)p[1] << 8 | p[2];
}

// Compares the three channels one by one, the tolerance included: with 8, 0x102030 is near
// 0x182030 but not 0x192030.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Each page gets a vote for every one of 32 points (16 across, 2 down) that is near its band's
// colour. Between equal votes the lower page wins, and -1 means that no page reached three.
int pageShown(const sbtest::Image& img) {
  // Points along the band right of the page's title text; a HUD button or
  // a toy may cover some of them, so the page whose colour most points show
  // wins, with at least three.
  int best = -1, bestVotes = 2;
  for (int page = 0; page < bookdemo::kPageCount; ++page) {
    int votes = 0;
    for (int x = 160; x < 480; x += 20)
      for (int y : {5, 18})
        if (near(colourAt(img, x, y), bookdemo::PageBandColour(page), 8)) ++votes;
    if (votes > bestVotes) {
      best = page;
      bestVotes = votes;
    }
  }
  return best;
}

// The pages in the order they came up, a page that stays listed once. A missing screenshot fails
// the test, but the others are still looked at.
std::vector<int> pagesSeen(const BookRun& book, const std::vector<int>& frames) {
  std::vector<int> pages;
  sbtest::Image shot;
  for (int frame : frames) {
    if (!book.screenshot(frame, shot)) {
      ADD_FAILURE() << "no screenshot of frame " << frame;
      continue;
    }
    const int page = pageShown(shot);
    if (page >= 0 && (pages.empty() || pages.back() != page)) pages.push_back(page);
  }
  return pages;
}

// Pages 11 to 14 come after the last page, and page 0 comes again at the end: from 9 to 15 the
// order is 9, 10, 15. `last` is searched from `first` on, so 0 as `last` means the return to it
// unless `first` is 0 as well. A `last` that doesn't follow gives everything up to the end, an
// unknown `first` nothing.
std::vector<int> readingOrder(int first, int last) {
  std::vector<int> order;
  for (int page = 0; page <= 10; ++page) order.push_back(page);
  for (int page = 15; page < bookdemo::kPageCount; ++page) order.push_back(page);
  for (int page = 11; page < 15; ++page) order.push_back(page);
  order.push_back(0);
  const auto from = std::find(order.begin(), order.end(), first);
  const auto to = std::find(from, order.end(), last);
  return std::vector<int>(from, to == order.end() ? to : to + 1);
}

// Measures one frequency in the first channel with the Goertzel algorithm, which needs only two
// running values instead of a whole transform. Divided by the number of samples, a steady tone of
// amplitude 10000 at `hz` gives about 5000. A stretch that runs past the end of the sound gives 0,
// not the level of its part.
double toneLevel(const std::vector<std::int16_t>& wav, double from, double seconds, double hz) {
  const double rate = 44100;
  const std::size_t first = (std::size_t)(from * rate), n = (std::size_t)(seconds * rate);
  if ((first + n) * 2 > wav.size()) return 0;
  const double c = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double s0 = wav[(first + i) * 2] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // Rounding can bring the power of a silent stretch slightly below zero, where the square root
  // would give NaN.
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / (double)n;
}

void expectWithTheNarration(const BookRun& book) {
  const soundlevels::Report levels = soundlevels::captureReport(book.wavPath(), book.timedJournal(), book.titleFolder());
  EXPECT_EQ(levels.error, "");
  EXPECT_GT(levels.narrationDb, -24) << soundlevels::format(levels);
  EXPECT_TRUE(levels.over.empty()) << soundlevels::format(levels);
}

// Takes half-second windows a quarter of a second apart, each wholly within the frames: frames 0
// to 60 give windows at 0, 0.25 and 0.5 seconds. Less than 30 frames hold no window and give 0.
double loudest(const std::vector<std::int16_t>& wav, long fromFrame, long toFrame, double hz) {
  double most = 0;
  for (double t = fromFrame / 60.0; t + 0.5 <= toFrame / 60.0; t += 0.25)
    most = std::max(most, toneLevel(wav, t, 0.5, hz));
  return most;
}

}  // namespace bookrun
