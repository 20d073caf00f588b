#include "InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

namespace runner {

namespace {
const std::map<std::string, size_t>& arity() {
  static const std::map<std::string, size_t> a = {
      {"touch-down", 2}, {"touch-move", 2}, {"touch-up", 2}, {"buttons", 1}, {"tilt", 3},   {"orientation", 1},
      {"power-low", 0},  {"audio-trigger", 0}, {"suspend", 0}, {"resume", 0}, {"exit", 0},
  };
  return a;
}

// Whole numbers in decimal or 0x hex, independent of the process locale.
bool parseNumber(const std::string& word, long& value) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtol(word.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0';
}
}  // namespace

bool parseInputScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error) {
  out.clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string frameWord;
    if (!(words >> frameWord)) continue;
    ScriptEvent e;
    if (!parseNumber(frameWord, e.frame) || e.frame < 0) {
      error = "line " + std::to_string(number) + ": bad frame number '" + frameWord + "'";
      return false;
    }
    if (!(words >> e.command) || !arity().count(e.command)) {
      error = "line " + std::to_string(number) + ": unknown command '" + e.command + "'";
      return false;
    }
    std::string word;
    while (words >> word) {
      long v;
      if (!parseNumber(word, v)) {
        error = "line " + std::to_string(number) + ": bad number '" + word + "'";
        return false;
      }
      e.args.push_back(v);
    }
    if (e.args.size() != arity().at(e.command)) {
      error = "line " + std::to_string(number) + ": " + e.command + " takes " +
              std::to_string(arity().at(e.command)) + " numbers";
      return false;
    }
    out.push_back(e);
  }
  std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

}  // namespace runner
