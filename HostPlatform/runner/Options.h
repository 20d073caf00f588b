#pragma once
// The runner's command line and the number words it and the input script
// take. Numbers are read without the process locale and checked against their
// range before any conversion, so no value reaches a cast it does not fit.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace runner {

// Longest run the runner drives: about 190 days of frames at 60 a second.
constexpr long kMaxFrames = 1000000000L;
constexpr double kMaxSeconds = double(kMaxFrames) / 60.0;
constexpr long kMaxPlayer = 2147483647L;
constexpr long kScreenWidth = 480;
constexpr long kScreenHeight = 272;

// Highest tone the microphone can be told to hear (half its sample rate).
constexpr long kMaxMicrophoneTone = 8000;

// The longest processor time one call into a title's script can be given,
// in milliseconds (ten minutes).
constexpr long kMaxScriptTimeBound = 600000;

// Largest screen the display can be told to report.
constexpr long kMaxScreenSide = 4096;

struct Options {
  std::string library, title, input, journal, audioOut, base, shots = "./screenshots", data = "./player-data",
      package = "StoryBook";
  long frames = -1;     // -1: no frame limit given
  double seconds = -1;  // -1: no time limit given
  int player = 1;
  int mode = 0;  // 0 auto, 1 window, 2 headless
  bool realClock = false;
  std::set<long> shotFrames;
  int screenWidth = int(kScreenWidth), screenHeight = int(kScreenHeight);
  long microphoneTone = 0;  // Hz; 0: the microphone hears silence (headless) or the desktop's (window)
  std::string frameTimes;   // a frame-time pattern, or "@FILE" naming a file holding one; empty: 60 a second
  // The processor time one call into a script may take, in ms; 0: not given,
  // the host session's default (50).
  long scriptTimeBound = 0;
  // Title libraries loaded through their sealed copy on disk, not the copy
  // in memory: for a profiler that reads symbols from a mapped file.
  bool libraryThroughFile = false;
};

enum class ParseResult { Run, Help, Usage };

// Reads argv[1..argc-1]. On Usage, `error` says what was wrong (the caller
// prints it with the usage text and exits with 2). Paths are kept as given.
ParseResult parseOptions(int argc, const char* const* argv, Options& out, std::string& error);

// A whole number in decimal or 0x hexadecimal, optionally negative, within
// [min, max]; false for anything else ("1e10", "nan", "12abc", "").
bool parseWhole(const std::string& word, long min, long max, long& out);
// A finite decimal number within [min, max] ("2.5", "1e3"); not "nan" or "inf".
bool parseDecimal(const std::string& word, double min, double max, double& out);

// The longest frame and the most repeats of one that a frame-time pattern takes.
constexpr double kMaxFrameMs = 10000;
constexpr long kMaxFrameRepeat = 1000000;
constexpr std::size_t kMaxFrameTimes = 1000000;

// A frame-time pattern: durations in milliseconds (0.1 to kMaxFrameMs, a
// decimal number), each optionally followed by "xN" to repeat it N times,
// separated by commas, spaces or line ends, '#' starting a comment to the
// line's end: "16.7x20, 250, 33x3". The frames take these times in turn,
// starting again at the first after the last. On success `microseconds`
// holds one entry per frame of the pattern, at most kMaxFrameTimes; on a bad
// word false with `error` saying which.
bool parseFrameTimes(const std::string& text, std::vector<std::uint32_t>& microseconds, std::string& error);

// The largest frame-time file (--frame-times @FILE) read.
constexpr std::size_t kMaxFrameTimeFileBytes = 8u << 20;

// The text of a frame-time file: false with `error` saying why when it
// cannot be read or holds more than kMaxFrameTimeFileBytes (read no further).
bool readFrameTimeFile(const std::string& path, std::string& text, std::string& error);

extern const char kUsage[];

}  // namespace runner
