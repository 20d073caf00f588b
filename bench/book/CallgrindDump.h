#pragma once
// Reads one callgrind dump file (written with --compress-strings=no and
// --compress-pos=no, so every name is spelled out) and sums what the book
// tool needs of it: the instructions executed in one object's own code (not
// in what it calls), the calls that object made to functions whose names
// start with given prefixes, and the calls made to one function from
// anywhere.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bookbench {

struct DumpFigures {
  bool read = false;
  std::uint64_t total = 0;        // "summary:" or "totals:": every instruction of the dump
  std::uint64_t objectSelf = 0;   // instructions in the chosen object's own code
  std::uint64_t prefixCalls = 0;  // calls from the chosen object to the prefixed functions
  std::uint64_t markerCalls = 0;  // calls to the marker function, from any object
};

struct DumpQuery {
  std::string object;                 // a part of the object's path, "libstorybook.so"
  std::vector<std::string> prefixes;  // "glDrawArrays", "glDrawElements"
  std::string marker;                 // "SpreadPage::Activate()"
};

namespace detail {
inline bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
// "ob=(12) /path" or "ob=/path" (uncompressed): the name after the id.
inline std::string nameOf(const std::string& line, std::size_t eq) {
  std::string rest = line.substr(eq + 1);
  if (!rest.empty() && rest[0] == '(') {
    std::size_t close = rest.find(')');
    rest = close == std::string::npos ? std::string() : rest.substr(close + 1);
  }
  std::size_t first = rest.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : rest.substr(first);
}
}  // namespace detail

// The figures of one dump. A cost line gives its positions first (as many as
// the "positions:" header names) and the instructions next; the cost line
// after "calls=" is the inclusive cost of that call and is no one's own.
inline DumpFigures readDump(const std::string& path, const DumpQuery& q) {
  using namespace detail;
  DumpFigures f;
  std::ifstream in(path);
  if (!in) return f;
  f.read = true;
  int positions = 1;
  bool inObject = false;      // the current function's object is the chosen one
  bool callerInObject = false;
  bool nextIsCallCost = false;
  std::string callee;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const char c = line[0];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*') {
      if (nextIsCallCost) {
        nextIsCallCost = false;
        continue;
      }
      if (!inObject) continue;
      std::istringstream cost(line);
      std::string token;
      for (int i = 0; i < positions && (cost >> token); ++i) {
      }
      std::uint64_t ir = 0;
      if (cost >> ir) f.objectSelf += ir;
      continue;
    }
    if (startsWith(line, "positions:")) {
      std::istringstream names(line.substr(10));
      std::string n;
      positions = 0;
      while (names >> n) ++positions;
    } else if (startsWith(line, "summary:") || startsWith(line, "totals:")) {
      f.total = std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
    } else if (startsWith(line, "ob=")) {
      inObject = nameOf(line, 2).find(q.object) != std::string::npos;
      callerInObject = inObject;
    } else if (startsWith(line, "cfn=")) {
      callee = nameOf(line, 3);
    } else if (startsWith(line, "calls=")) {
      const std::uint64_t n = std::strtoull(line.c_str() + 6, nullptr, 10);
      if (callerInObject)
        for (const std::string& p : q.prefixes)
          if (startsWith(callee, p)) {
            f.prefixCalls += n;
            break;
          }
      if (!q.marker.empty() && callee == q.marker) f.markerCalls += n;
      nextIsCallCost = true;
    }
  }
  return f;
}

}  // namespace bookbench
