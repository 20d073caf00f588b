/*
 * Turns the text of an input script into a sorted list of device events. Each line is split into
 * words, its first word read as a frame or a time, and its numbers checked against the ranges the
 * command table gives. The first bad line ends the parse with its number and reason, leaving in
 * the list the events read before it, unsorted.
 */
#include "InputScript.h"

#include "Options.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>

namespace runner {

namespace {

struct Range {
  long min, max;
};

// Each command's numbers and the range each must lie in: touches on the
// 480 x 272 screen, a 32-bit button mask, tilt and orientation as 32-bit
// signed device values.
const std::map<std::string, std::vector<Range>>& commands() {
  const Range x{0, kScreenWidth - 1}, y{0, kScreenHeight - 1}, i32{INT32_MIN, INT32_MAX};
  static const std::map<std::string, std::vector<Range>> c = {
      {"touch-down", {x, y}}, {"touch-move", {x, y}}, {"touch-up", {x, y}}, {"buttons", {{0, UINT32_MAX}}},
      {"tilt", {i32, i32, i32}}, {"orientation", {i32}}, {"power-low", {}}, {"audio-trigger", {}},
      {"suspend", {}}, {"resume", {}}, {"exit", {}}, {"memory", {}},
  };
  return c;
}

}  // namespace

bool parseInputScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error) {
  out.clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counted before blank and comment lines are skipped, so messages give the line's place in the
    // script.
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string frameWord;
    if (!(words >> frameWord)) continue;
    ScriptEvent e;
    // "2.5s" is read as the time 2.5; a lone "s" has no number and falls to the frame check, which
    // names it.
    if (frameWord.size() > 1 && frameWord.back() == 's') {
      if (!parseDecimal(frameWord.substr(0, frameWord.size() - 1), 0, kMaxSeconds, e.seconds)) {
        error = "line " + std::to_string(number) + ": bad time '" + frameWord + "'";
        return false;
      }
    } else if (!parseWhole(frameWord, 0, kMaxFrames, e.frame)) {
      error = "line " + std::to_string(number) + ": bad frame number '" + frameWord + "'";
      return false;
    }
    if (!(words >> e.command) || !commands().count(e.command)) {
      error = "line " + std::to_string(number) + ": unknown command '" + e.command + "'";
      return false;
    }
    const std::vector<Range>& ranges = commands().at(e.command);
    std::string word;
    while (words >> word) {
      long v = 0;
      // A word beyond the command's numbers is not parsed but still stored, as 0, so the count
      // check refuses the line: "touch-down 10 20 30" ends with 3 numbers where 2 are taken.
      size_t at = e.args.size();
      if (at < ranges.size() && !parseWhole(word, ranges[at].min, ranges[at].max, v)) {
        error = "line " + std::to_string(number) + ": " + e.command + " number " + std::to_string(at + 1) +
                " must be a whole number from " + std::to_string(ranges[at].min) + " to " +
                std::to_string(ranges[at].max) + ", not '" + word + "'";
        return false;
      }
      e.args.push_back(v);
    }
    if (e.args.size() != ranges.size()) {
      error = "line " + std::to_string(number) + ": " + e.command + " takes " + std::to_string(ranges.size()) +
              " numbers";
      return false;
    }
    out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) {
    const bool aTimed = a.seconds >= 0, bTimed = b.seconds >= 0;
    // When only one is timed, the one at a frame goes first.
    if (aTimed != bTimed) return bTimed;
    return aTimed ? a.seconds < b.seconds : a.frame < b.frame;
  });
  return true;
}

}  // namespace runner
