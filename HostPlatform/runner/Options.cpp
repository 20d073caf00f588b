/*
 * Turns the command line into an Options value and reads the numbers and frame-time patterns it
 * carries. parseOptions walks the arguments once and hands numbers to parseWhole or parseDecimal,
 * which accept a word only when all of it is a number in range. An inline frame-time pattern is
 * tried with parseFrameTimes at once, while one named as @FILE is only stored; readFrameTimeFile
 * reads such a file's text within a size limit. The functions share no state: results come back
 * through reference parameters, and those taking `error` put the reason there when they refuse.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace runner {

// The ranges and defaults here are plain text, while the checks below use the kMax constants: a
// changed limit has to be changed here as well.
const char kUsage[] =
    "usage: sbrunner --library PATH --title DIR [options]\n"
    "  --library PATH      the title's shared library (exports CreateApp)\n"
    "  --title DIR         the title's folder (root of its relative file names)\n"
    "  --window | --headless   default: a window when a display is available\n"
    "  --frames N          stop after N frames (default: 600 headless, none in a window)\n"
    "  --seconds S         stop after S seconds of run time\n"
    "  --input FILE        headless input script, a line each: FRAME COMMAND [NUMBERS]\n"
    "                      touch-down X Y, touch-move X Y, touch-up X Y, buttons MASK,\n"
    "                      tilt X Y Z, orientation CODE, power-low, audio-trigger,\n"
    "                      suspend, resume, exit, memory (prints the resident memory)\n"
    "  --screenshot-frames LIST  comma-separated frame numbers to save as PNG\n"
    "  --screenshots DIR   where screenshots go (default ./screenshots)\n"
    "  --data DIR          the player data root (default ./player-data)\n"
    "  --player ID         the current player id (default 1)\n"
    "  --package ID        the title's package id (default StoryBook)\n"
    "  --real-clock        headless on the real clock (default: virtual, 60 frames a second)\n"
    "  --journal FILE      write the platform services' calls, a line each, at the end\n"
    "                      (the sound calls begin with their clock time, @SECONDS)\n"
    "  --audio-out FILE    write the mixed sound to a 16-bit stereo 44.1 kHz WAV file\n"
    "                      (headless on the virtual clock: the same input gives the same bytes)\n"
    "  --screen WxH        the screen size the display reports (default 480x272)\n"
    "  --base DIR          the device's base folder (firmware meta info in lib/, installed\n"
    "                      packages and widgets in ProgramFiles/, shared sounds in audio/)\n"
    "  --microphone-tone HZ  the microphone hears a steady tone of HZ (1 to 8000), so\n"
    "                      recordings are the same each run (default: silence headless,\n"
    "                      the desktop's microphone in a window)\n"
    "  --frame-times PATTERN | @FILE  the frames' durations in milliseconds, taken in\n"
    "                      turn and starting again after the last: \"16.7x20,250,33x3\" is\n"
    "                      twenty frames of 16.7 ms, one of 250 ms, three of 33 ms (0.1 to\n"
    "                      10000 ms, N up to 1000000; commas, spaces or line ends between;\n"
    "                      '#' a comment in a file). On the virtual clock each frame moves\n"
    "                      the clock by its time, so long and uneven frames (a slow device,\n"
    "                      a sanitizer build) replay the same way every run; on the real\n"
    "                      clock the frames are paced by it (default: 60 frames a second)\n"
    "  --script-time-bound MS  the processor time one call into a script of the title\n"
    "                      may take, 1 to 600000 ms (default 50); the instruction budget\n"
    "                      holds whatever it is. A run under a tool that slows the code\n"
    "                      (valgrind) gives a longer one\n"
    "  --library-through-file  load a title library through its checked copy written\n"
    "                      to a private folder (removed once loaded) instead of its copy\n"
    "                      in memory: for a profiler that reads a library's symbols from\n"
    "                      the file it is mapped from (valgrind)\n"
    "An input script line may start with a time in seconds instead of a frame,\n"
    "\"2.75s touch-down 100 80\": the event reaches the title at the first frame\n"
    "whose run time has reached it, whatever the frames' durations.\n"
    "Frame numbers and --frames are whole numbers from 0 to 1000000000; --seconds is\n"
    "a decimal number from 0 to 16666666; --player a whole number from 0 to 2147483647.\n"
    "A title may start another application through the application manager: a\n"
    "pushed path naming a library file is loaded with its folder as title folder; a\n"
    "folder is loaded from the library its AppInfo.json names under \"App\" (title.so\n"
    "when it has none); a document pushed with it goes to the new application's\n"
    "CreateApp.\n";

// Takes decimal or 0x hexadecimal, with an optional minus in front of either: "-0x10" is -16. A
// plus sign, a space or trailing characters refuse the word, and `out` is written only on success.
bool parseWhole(const std::string& word, long min, long max, long& out) {
  const char* p = word.data();
  const char* end = p + word.size();
  bool negative = p != end && *p == '-';
  if (negative) ++p;
  int base = 10;
  // More than two characters are needed, so a bare "0x" stays decimal, where the parse stops at
  // the 'x' and the word is refused.
  if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  // from_chars takes no sign of its own after the one handled here.
  if (p == end || *p == '-' || *p == '+') return false;
  // The magnitude is read unsigned because that of the lowest long is one more than the highest
  // long can hold.
  unsigned long magnitude = 0;
  auto r = std::from_chars(p, end, magnitude, base);
  if (r.ec != std::errc() || r.ptr != end) return false;
  long value;
  if (negative) {
    // The magnitude of the most negative allowed value, computed without overflow.
    unsigned long limit = min >= 0 ? 0UL : (unsigned long)(-(min + 1)) + 1UL;
    // With min -5 the limit is 4 + 1 = 5, so "-5" passes and "-6" does not. With min 0 the limit
    // is 0, and only "-0" gets through.
    if (magnitude > limit) return false;
    // Negating magnitude - 1 and then taking one more reaches the lowest long without overflow;
    // zero is set apart because magnitude - 1 would wrap.
    value = magnitude == 0 ? 0 : -(long)(magnitude - 1) - 1;
  } else {
    // A negative max is ruled out first: cast to unsigned it would become a huge limit that lets
    // everything through.
    if (max < 0 || magnitude > (unsigned long)max) return false;
    value = (long)magnitude;
  }
  // Catches what the one-sided limits above leave: "0" where min is 1, or a negative value above a
  // negative max.
  if (value < min || value > max) return false;
  out = value;
  return true;
}

// from_chars ignores the locale, so the decimal mark is a point everywhere. Exponents such as
// "1e3" are taken, leading spaces and a plus sign are not; `out` keeps its value on failure.
bool parseDecimal(const std::string& word, double min, double max, double& out) {
  const char* p = word.data();
  const char* end = p + word.size();
  double value = 0;
  auto r = std::from_chars(p, end, value, std::chars_format::general);
  // from_chars also reads "inf" and "nan", and a NaN would pass the range test below, since both
  // its comparisons are false.
  if (p == end || r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return false;
  if (value < min || value > max) return false;
  out = value;
  return true;
}

// Expands the pattern to one entry a frame: "16.7x20,250,33x3" gives 20 + 1 + 3 = 24 entries.
// After a refusal `microseconds` may still hold the entries read before the bad word, so it is to
// be used only on true.
bool parseFrameTimes(const std::string& text, std::vector<std::uint32_t>& microseconds, std::string& error) {
  microseconds.clear();
  std::string words;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    for (char& c : line)
      if (c == ',' || c == '\t' || c == '\r') c = ' ';
    // The added space keeps the last word of one line from joining the first of the next.
    words += line + " ";
  }
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    // Without an 'x' this is npos, and substr(0, npos) below is the whole word, played once. The
    // split is at the first 'x', so "16x" has an empty count and is refused.
    const std::size_t x = word.find('x');
    double ms = 0;
    long repeat = 1;
    if (!parseDecimal(word.substr(0, x), 0.1, kMaxFrameMs, ms) ||
        (x != std::string::npos && !parseWhole(word.substr(x + 1), 1, kMaxFrameRepeat, repeat))) {
      error = "a frame time is milliseconds from 0.1 to " + std::to_string(long(kMaxFrameMs)) +
              ", optionally xN with N from 1 to " + std::to_string(kMaxFrameRepeat) + ", not '" + word + "'";
      return false;
    }
    // Tested before the insert, so a short text with large repeats cannot grow the vector past the
    // limit.
    if (microseconds.size() + std::size_t(repeat) > kMaxFrameTimes) {
      error = "a frame-time pattern holds at most " + std::to_string(kMaxFrameTimes) + " frames";
      return false;
    }
    // Rounded rather than cut, as 16.7 * 1000 may fall a hair below 16700 in a double. The least
    // time, 0.1 ms, gives 100, so no entry is zero.
    microseconds.insert(microseconds.end(), std::size_t(repeat), std::uint32_t(std::lround(ms * 1000)));
  }
  if (microseconds.empty()) {
    error = "a frame-time pattern needs at least one frame time";
    return false;
  }
  return true;
}

// Gives the raw text, comments and line ends included, and leaves `text` empty on failure. An
// empty file succeeds here; it is parseFrameTimes that refuses it.
bool readFrameTimeFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "frame-time file not found: " + path;
    return false;
  }
  char block[65536];
  std::size_t got = 0;
  // Keeps at most one byte more than the limit: that byte is enough to tell a file too large from
  // one exactly at the limit, however long the file is.
  while ((got = std::fread(block, 1, sizeof(block), file)) > 0 && text.size() <= kMaxFrameTimeFileBytes)
    text.append(block, std::min(got, kMaxFrameTimeFileBytes + 1 - text.size()));
  // Asked before fclose, after which the stream may not be used. fread returns 0 for an error as
  // for the end, so without this a failed read would pass for a short file.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) error = "cannot read frame-time file " + path;
  else if (text.size() > kMaxFrameTimeFileBytes)
    error = "frame-time file " + path + " is larger than " + std::to_string(kMaxFrameTimeFileBytes) + " bytes";
  else return true;
  text.clear();
  return false;
}

// `error` is set only with Usage. On Usage or Help, `o` may be partly filled from the options
// already read. When an option taking a single value is repeated, the last one holds.
ParseResult parseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
  o = Options();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i] ? argv[i] : "";
    std::string v;
    // Moves `i` past the value so the loop does not read it as an option. The next argument is
    // taken whatever it looks like: "--title --window" makes the title "--window".
    auto value = [&]() {
      if (i + 1 >= argc || !argv[i + 1]) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    // Reads `v`, so value() has to succeed first; the branches below ensure it by the order of
    // `!value() || !whole(...)`.
    auto whole = [&](long min, long max, long& out) {
      if (parseWhole(v, min, max, out)) return true;
      error = a + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", not '" +
              v + "'";
      return false;
    };
    if (a == "--library" || a == "--title" || a == "--input" || a == "--journal" || a == "--screenshots" ||
        a == "--data" || a == "--package" || a == "--audio-out" || a == "--base" || a == "--frame-times") {
      if (!value()) return ParseResult::Usage;
      // The last arm has no test of its own: a name added to the condition above but not to this
      // chain would be stored as the package.
      std::string& field = a == "--library" ? o.library
                           : a == "--title" ? o.title
                           : a == "--input" ? o.input
                           : a == "--journal" ? o.journal
                           : a == "--screenshots" ? o.shots
                           : a == "--data" ? o.data
                           : a == "--audio-out" ? o.audioOut
                           : a == "--base" ? o.base
                           : a == "--frame-times" ? o.frameTimes
                                           : o.package;
      field = v;
      std::vector<std::uint32_t> times;
      // The parsed times are thrown away; this only makes a bad pattern fail at startup, and the
      // option's text is what is kept. An empty value goes to the parser too, which refuses it.
      if (a == "--frame-times" && (v.empty() || v[0] != '@') && !parseFrameTimes(v, times, error)) {
        error = a + ": " + error;
        return ParseResult::Usage;
      }
    } else if (a == "--frames") {
      if (!value() || !whole(0, kMaxFrames, o.frames)) return ParseResult::Usage;
    } else if (a == "--seconds") {
      if (!value()) return ParseResult::Usage;
      if (!parseDecimal(v, 0, kMaxSeconds, o.seconds)) {
        // The cast to long prints the limit without the six decimals to_string gives a double.
        error = a + " takes a number of seconds from 0 to " + std::to_string(long(kMaxSeconds)) + ", not '" + v + "'";
        return ParseResult::Usage;
      }
    } else if (a == "--player") {
      // parseWhole writes a long, so the number is range-checked in a local before it is narrowed
      // to int.
      long player = 0;
      if (!value() || !whole(0, kMaxPlayer, player)) return ParseResult::Usage;
      o.player = int(player);
    } else if (a == "--screenshot-frames") {
      if (!value()) return ParseResult::Usage;
      std::stringstream list(v);
      std::string item;
      // An empty item, as in "3,,5", is refused by parseWhole, but a trailing comma yields no item
      // and passes. Repeating the option adds to the frames already given.
      while (std::getline(list, item, ',')) {
        long frame = 0;
        if (!parseWhole(item, 0, kMaxFrames, frame)) {
          error = a + " takes frame numbers from 0 to " + std::to_string(kMaxFrames) + ", not '" + item + "' in '" + v + "'";
          return ParseResult::Usage;
        }
        o.shotFrames.insert(frame);
      }
    } else if (a == "--screen") {
      if (!value()) return ParseResult::Usage;
      // Split at the first 'x', so a hexadecimal width cannot be given: "0x1E0x110" has width "0"
      // and is refused, while "480x0x110" is 480 by 272.
      const std::size_t x = v.find('x');
      long w = 0, h = 0;
      if (x == std::string::npos || !parseWhole(v.substr(0, x), 1, kMaxScreenSide, w) ||
          !parseWhole(v.substr(x + 1), 1, kMaxScreenSide, h)) {
        error = a + " takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxScreenSide) + ", not '" + v + "'";
        return ParseResult::Usage;
      }
      o.screenWidth = int(w);
      o.screenHeight = int(h);
    } else if (a == "--library-through-file") {
      o.libraryThroughFile = true;
    } else if (a == "--script-time-bound") {
      if (!value() || !whole(1, kMaxScriptTimeBound, o.scriptTimeBound)) return ParseResult::Usage;
    } else if (a == "--microphone-tone") {
      if (!value() || !whole(1, kMaxMicrophoneTone, o.microphoneTone)) return ParseResult::Usage;
    } else if (a == "--window") {
      // Shares one field with --headless, so whichever comes last wins.
      o.mode = 1;
    } else if (a == "--headless") {
      o.mode = 2;
    } else if (a == "--real-clock") {
      o.realClock = true;
    } else if (a == "--help" || a == "-h") {
      return ParseResult::Help;
    } else {
      error = "unknown option " + a;
      return ParseResult::Usage;
    }
  }
  // Checked only after all arguments are read, so order does not matter and --help works without
  // them. An empty value counts as missing.
  if (o.library.empty() || o.title.empty()) {
    error = "--library and --title are required";
    return ParseResult::Usage;
  }
  return ParseResult::Run;
}

}  // namespace runner
