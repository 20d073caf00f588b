#pragma once
// The end-to-end harness of the demo book: runs the application manager
// (sbrunner) headless on the launcher, which starts the book from its title
// folder, with a scripted input, on the virtual clock; then gives the test
// what the run left behind: screenshots, the mixed sound (WAV), the player's
// save folder, the usage log, the platform journal and the runner's output.
//
// One BookRun is one player on one device: its runs share the player data
// folder, so a second run starts where the first one left the book.
#include "support/TestSupport.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bookrun {

// One step of an input script, at a frame of the run.
struct Input {
  long frame;
  std::string command;  // touch-down X Y, touch-up X Y, buttons MASK, exit, ...
  double seconds = -1;  // when not negative: due at this run time instead of at `frame`
};
// An input step due at a time of the run, in seconds, whatever the frames' durations.
inline Input at(double seconds, std::string command) { return {0, std::move(command), seconds}; }
// A tap: touch-down at `frame`, touch-up two frames later.
std::vector<Input> tap(long frame, int x, int y);

struct RunResult {
  int exitCode = -1;
  std::string out, err;  // the runner's output (the title's traces included)
};

// A run that waited for what its screenshots show (BookRun::watch).
struct Watched {
  long frame = -1;  // the first frame whose screenshot was seen to hold, -1 when none was
  RunResult result;
};

// The processor time each call into a book script may take in these runs
// (--script-time-bound), in ms. The book's scripts, and the hostile ones the
// tests add, meet their instruction budget, which ends the same work on any
// machine; the time bound is for work that no count sees, and a sanitizer
// build on a loaded machine must never meet it in an honest call (the HUD's
// start, some 1,500 instructions, has taken over 50 ms there).
constexpr long kScriptTimeBoundMs = 2000;

class BookRun {
public:
  BookRun();

  // Runs `frames` frames with the given input, saving the listed frames as
  // screenshots and the sound to a WAV. Each run gets its own screenshot
  // folder and WAV (numbered); the player data stays.
  RunResult run(int frames, const std::vector<Input>& input, const std::vector<int>& screenshotFrames);
  // Starts a run as `run` does but with no frame limit: it goes on until
  // `stop`. The runner's process id, or -1.
  int start(const std::vector<Input>& input, const std::vector<int>& screenshotFrames);
  // Sends the run `start` began SIGTERM, as the device does to shut a title
  // down, and waits for it to end.
  RunResult stop(int pid);
  // What the present run has written to its output so far.
  std::string outputSoFar() const;
  // Starts a run as `start` does, with a screenshot of each frame from `from`
  // to `from + within`, and looks at each one as the run writes it, in
  // order: the run is stopped as soon as `seen` holds for one (its frame
  // returned), or once the last one has come, or the run has ended, without
  // it. The frames bound the wait; a run that stops making frames is given
  // ten minutes.
  Watched watch(const std::vector<Input>& input, int from, int within,
                const std::function<bool(int frame, const sbtest::Image& shot)>& seen);

  // The runs' microphone hears a steady tone of `hz` (0: silence).
  void setMicrophoneTone(int hz) { m_microphoneTone = hz; }
  // Later runs replay the runner's frame-time pattern (--frame-times): long
  // and uneven frames on the virtual clock, the same each run ("" for 60 a second).
  void setFrameTimes(const std::string& pattern) { m_frameTimes = pattern; }
  // Later runs preload `library` into the runner (a GL shim, say) with the
  // variables `env` ("NAME=value") set.
  void preload(const std::string& library, const std::vector<std::string>& env);
  // Later runs see a machine so busy that real time races ahead: every
  // reading of the monotonic clock, the wall clock or the process's
  // processor time `ms` milliseconds past the one before it would be (the
  // clock-rush library preloaded). Not with logDrawCalls.
  void rushTheClock(int ms);
  // Later runs log their draw calls: the GL draw shim (SB_GL_DRAW_SHIM)
  // preloaded, writing to the file whose path this returns (see drawCalls).
  std::string logDrawCalls();
  // The page changes the last run's screenshots show: a line "<frame> page
  // <n>" for each screenshot whose page (pageShown) differs from that of the
  // screenshot of the frame before it, both taken (everyFrame); a frame
  // showing no page of the book (a popup over it, say) is passed over.
  std::string pagesShown() const;
  // That file's path, whether or not the runs log to it.
  std::string drawCallLog() const { return m_work.file("draws.txt"); }

  // The screenshot of `frame` from the last run (false when missing).
  bool screenshot(int frame, sbtest::Image& out) const;
  std::string screenshotPath(int frame) const;
  // The last run's WAV: 16-bit stereo samples at 44.1 kHz after the header.
  std::string wavPath() const;
  std::vector<std::int16_t> wavSamples() const;
  // The sum of squares of the samples between two times of the last run.
  double soundEnergy(double fromSeconds, double toSeconds) const;

  // The player's data folder for the title (Book.dat, logs), ending in '/'.
  std::string saveFolder() const;
  std::string saveFile() const { return saveFolder() + "Book.dat"; }
  std::string usageLog() const;
  // The platform journal of the last run, clock times removed.
  std::vector<std::string> journal() const;
  // The same journal as written: each call after the clock time of its
  // frame ("@1.083422 StartAudio ..."); empty before a run.
  std::string timedJournal() const;
  const std::string& work() const { return m_work.path(); }
  // The title and device folders this run's runner is given: the copies
  // titleStartingAt and deviceWithoutPackages made in work() when they did,
  // else SB_BOOK_TITLE_DIR and SB_BOOK_DEVICE_DIR. Neither ends in '/'.
  std::string titleFolder() const;
  std::string deviceFolder() const;

private:
  int spawnRun(long frames, const std::vector<Input>& input, const std::vector<int>& screenshotFrames);
  RunResult result(int pid);

  sbtest::TempDir m_work;
  int m_runs = 0;
  int m_microphoneTone = 0;
  std::string m_frameTimes;
  std::string m_preload;
  std::vector<std::string> m_preloadEnv;
};

// Long and uneven frames, as a slow device or a sanitizer build in a window
// gives them: a run of 60 a second broken by frames of 120 and 250 ms.
inline const char* const kUnevenFrames = "16.7x4,250,40,16.7x3,120,250x2,33x4";

// The frame of a run on the frame-time pattern `frameTimes` (--frame-times)
// whose end is the first at or after `seconds` of run time; -1 for a bad pattern.
long frameAtSeconds(const std::string& frameTimes, double seconds);

// The runner's input script for `input` (a line "frame command" each).
std::string inputScript(const std::vector<Input>& input);

// A copy of the title folder (SB_BOOK_TITLE_DIR) in `work` (a BookRun's
// work()), whose configuration starts the book on page `page` (from 1) of
// spread `spread` (from 0); that BookRun's runs then start from the copy.
// The process's environment is left alone, so nothing carries over to the
// next test. False when the copy could not be made or `work` has one
// already. The runs read the configuration's XML before its binary form, so
// the XML is enough.
bool titleStartingAt(const std::string& work, int spread, int page);

// A copy of the device folder (SB_BOOK_DEVICE_DIR) in `work` with no package
// installed (no microphone widget), which the runs of the BookRun whose
// work() that is then use (BookRun::deviceFolder).
bool deviceWithoutPackages(const std::string& work);

// The last run's mix, half second by half second (soundlevels): no half
// second, sounds that meet included, more than 3 dB above the narration's
// loudest (a failure names each, with what played then), the narration
// heard. Each page's sounds, as they met, against the story's voice.
void expectWithTheNarration(const BookRun& book);
// How strongly a frequency sounds in the left channel of a run's WAV
// between two times (the Goertzel filter's magnitude per sample).
double toneLevel(const std::vector<std::int16_t>& wav, double from, double seconds, double hz);
// The loudest `hz` is heard in half-second windows, a quarter second apart,
// between two frames of a run at 60 frames a second.
double loudest(const std::vector<std::int16_t>& wav, long fromFrame, long toFrame, double hz);

// The draw calls of each presented frame, in order, from the log the GL draw
// shim wrote during a run (BookRun::logDrawCalls; one line per presented
// frame, "<frame> <calls> t<texture>:<calls> ..."). The frames of a spread's
// load present nothing, so after a load an index is a little below the run's
// frame number.
std::vector<int> drawCalls(const std::string& log);
// A frame may make at most this many draw calls, a popup over its page
// included; a page that has landed and waits for the child, at most
// kSteadyDrawCalls.
constexpr int kDrawCallsAtMost = 6;
constexpr int kSteadyDrawCalls = 6;

// The run time, in seconds, of the first usage-log record holding `what` at
// or after `from` (its time stamp is the clock's milliseconds); -1 when none
// does.
double secondsOf(const std::string& usageLog, const std::string& what, std::size_t from = 0);
// The same record's frame at 60 frames a second (the virtual clock's pace
// unless the frame times are set), -1 when none does.
long frameOf(const std::string& usageLog, const std::string& what, std::size_t from = 0);
// The usage-log record of an activity's start: ActivityStart activity="BC".
std::string activityStart(const std::string& code);
// The activities a usage log records the start of, in order, by their codes.
std::vector<std::string> activitiesStarted(const std::string& usageLog);
// The activities' starts and exits and the level changes of a usage log,
// with their frames, for a failure to show what a run did: "402 BC ...".
std::string activityRecords(const std::string& usageLog);

// The frame (at 60 a second) of the first call of a timed journal
// (BookRun::timedJournal) holding `what` at or after `from`; -1 when none does.
long journalFrameOf(const std::string& timedJournal, const std::string& what, std::size_t from = 0);
// The run times (seconds) of every call of a timed journal holding `what`, in order.
std::vector<double> journalTimesOf(const std::string& timedJournal, const std::string& what);
// The platform journal's record of a sound of the book's Audio folder
// starting: soundStart("UI/badge.wav").
std::string soundStart(const std::string& file);

// The record of a page's first frame on the screen, among those of the
// run's screenshots (BookRun::pagesShown): pageOnScreen(12) for Play2.
std::string pageOnScreen(int page);
// Each frame from `from` to `to`: the screenshots that let a run's page
// changes be seen to the frame (BookRun::pagesShown).
std::vector<int> everyFrame(int from, int to);

// A part of a run's input that waits on the book: written for the frame at
// which the usage log (or the platform journal, or the screen) records
// `record` (the first such record after the previous part's), it moves with
// that record when the book's timing changes.
struct Stage {
  std::string name;          // as a failure names it: "S&D", "the Tale spread"
  std::string record;        // what the record holds: activityStart("S&D")
  long writtenFor;           // the record's frame the input was written for
  std::vector<Input> input;  // at the frames it was written for
  bool inJournal = false;    // a record of the platform journal (a sound started: soundStart)
  // How many frames the record may come from where the input was placed and
  // the stage still be met (the input not moved). Never for the machine's
  // speed or load: a run on the virtual clock gives the same frames on any
  // machine (ReplayE2E holds it), and a record that moves with the load is
  // a fault of the run to mend, not to allow for.
  long slack = 0;
  // A page's first frame on the screen (pageOnScreen), seen in the run's
  // screenshots of each frame (everyFrame) that the run asked for.
  bool onScreen = false;
};

// The frame of each stage's record in `usageLog` (or `timedJournal`, or
// `pagesShown`: BookRun::pagesShown), each found after the previous stage's
// of its kind; -1 from the first one not found.
std::vector<long> stageFrames(const std::string& usageLog, const std::vector<Stage>& stages,
                              const std::string& timedJournal = "", const std::string& pagesShown = "");
// The stages' input, each moved by its `moved` frames.
std::vector<Input> placed(const std::vector<Stage>& stages, const std::vector<long>& moved);

// A run whose stages met their records (runStaged).
struct StagedRun {
  std::unique_ptr<BookRun> book;  // the run kept
  RunResult result;
  std::vector<long> moved;  // each stage's frames from where it was written for to its record
  std::vector<long> writtenFor;  // each stage's Stage::writtenFor
  std::string failure;           // empty, or which stage did not start and what the log shows
  // The frame of stage `k`'s record in the run kept.
  long at(std::size_t k) const { return k < moved.size() ? writtenFor[k] + moved[k] : -1; }
  // Of a run made by runStagedAfter: each of the way's stages' move.
  std::vector<long> wayMoved;
};

// Makes the run `run` (given a new BookRun and each stage's move) with the
// stages moved by `moved` (the stages past its end as its last). When the run's usage log (or journal) holds
// a stage's record elsewhere than the stage was moved to, that stage and the
// ones after it are moved by the difference and the run is made again by a
// new player, at most once per stage; the runs are on the virtual clock, so
// each is the same every time. A stage whose record the run does not hold
// fails the run, naming it and showing the log's activities. A run that
// exits with an error is kept as it is, for the test to report.
StagedRun runStaged(const std::vector<Stage>& stages,
                    const std::function<RunResult(BookRun&, const std::vector<long>& moved)>& run,
                    std::vector<long> moved = {});

// runStaged over the stages of `way` (the pages that lead to where the
// stages begin, say) and then `stages`: `run` is given the way's input,
// placed where its stages came, each of the way's stages' move, and the
// moves of `stages`. What it returns is of `stages` alone (its `moved`,
// `writtenFor` and `at`), the way's moves in `wayMoved`. A way's stage that
// comes elsewhere moves the stages after it as runStaged does; one whose
// record is missing fails the run, naming it. `moved`: as runStaged's, for
// `stages`.
StagedRun runStagedAfter(const std::vector<Stage>& way, const std::vector<Stage>& stages,
                         const std::function<RunResult(BookRun&, const std::vector<Input>& way,
                                                       const std::vector<long>& wayMoved,
                                                       const std::vector<long>& moved)>& run,
                         std::vector<long> moved = {});

// The script `file` (under the book's data folder) of the title copy that
// titleStartingAt made for `book`, with `added` put before its end ("return
// TABLE"); false when the copy has no such file or end.
bool scriptAdding(const BookRun& book, const std::string& file, const std::string& table, const std::string& added);

// The lines of a run's output holding any of `words`, each ended by a line
// break, joined.
std::string linesWith(const std::string& out, std::initializer_list<const char*> words);

// The lines of a run's output that report a failure ("failed", "refused",
// "not found", "Error"), joined; empty for a quiet run.
std::string failureLines(const std::string& out);

// The colour at a point of a screenshot as 0xRRGGBB.
std::uint32_t colourAt(const sbtest::Image& img, int x, int y);
// Whether two colours are within `tolerance` on every channel.
bool near(std::uint32_t a, std::uint32_t b, int tolerance = 16);
// The demo book's page shown in a screenshot, by the band at the top of its
// placeholder pages: the page's number in the book, -1 when none matches.
int pageShown(const sbtest::Image& img);
// The pages the screenshots of `frames` of the last run show (pageShown),
// in order, each change once; a frame showing none is passed over.
std::vector<int> pagesSeen(const BookRun& book, const std::vector<int>& frames);
// The pages from `first` to `last` in the book's reading order: the story
// and the Learn spread (0 to 10), the story's end (15 to the last page),
// the Play spread (11 to 14), then the first page again.
std::vector<int> readingOrder(int first, int last);

}  // namespace bookrun
