#pragma once
// Reads callgrind dump files (written with --compress-strings=no and
// --compress-pos=no, so every name is spelled out) and sums what the book
// tool needs of them:
// - the inclusive instructions of the calls to the frame functions (the
//   title's EgApp::Update, and its EgApp::Enter), and of those the instructions of the calls the
//   engine's object made into objects that are not the engine's (the GL
//   driver, the host platform): what is left is the engine's frame, the
//   libraries it calls (C and C++ libraries, Box2D, Lua, FreeType) included;
// - the instructions in the engine object's own code alone;
// - the calls the engine object made to functions named with given prefixes
//   (the draw calls) and the calls to marker functions from anywhere.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bookbench {

struct DumpFigures {
  bool read = false;
  std::uint64_t total = 0;        // "summary:"/"totals:": every instruction of the dump
  std::uint64_t frame = 0;        // inclusive instructions of the calls to the frame functions
  std::uint64_t foreign = 0;      // of the engine's calls into the foreign objects, inclusive
  std::uint64_t objectSelf = 0;   // instructions in the engine object's own code
  std::uint64_t prefixCalls = 0;  // calls from the engine object to the prefixed functions
  std::vector<std::uint64_t> markerCalls;  // calls to each marker function, from any object
  // The engine's share of the frame.
  std::uint64_t engine() const { return frame > foreign ? frame - foreign : 0; }
};

struct DumpQuery {
  std::string object;                 // a part of the engine object's path, "libstorybook.so"
  std::vector<std::string> foreign;   // parts of the paths of objects that are not the engine's
  std::vector<std::string> prefixes;  // "glDrawArrays", "glDrawElements"
  std::vector<std::string> frameFunctions;  // "EgApp::Update()", "EgApp::Enter()"
  std::vector<std::string> markers;         // "SpreadPage::Activate()", ...
};

namespace detail {
inline bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
// "ob=(12) /path" (compressed) or "ob=/path": the name after the id.
inline std::string nameOf(const std::string& line, std::size_t eq) {
  std::string rest = line.substr(eq + 1);
  if (!rest.empty() && rest[0] == '(') {
    std::size_t close = rest.find(')');
    rest = close == std::string::npos ? std::string() : rest.substr(close + 1);
  }
  std::size_t first = rest.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : rest.substr(first);
}
inline bool containsAny(const std::string& s, const std::vector<std::string>& parts) {
  for (const std::string& p : parts)
    if (s.find(p) != std::string::npos) return true;
  return false;
}
}  // namespace detail

// The figures of one dump. A cost line gives its positions first (as many as
// the "positions:" header names) and the instructions next. The cost line
// after "calls=" is the inclusive cost of that call; the callee's object is
// the "cob=" given since the previous call, else the caller's own.
inline DumpFigures readDump(const std::string& path, const DumpQuery& q) {
  using namespace detail;
  DumpFigures f;
  std::ifstream in(path);
  f.markerCalls.assign(q.markers.size(), 0);
  if (!in) return f;
  f.read = true;
  int positions = 1;
  std::string object;  // the current function's object
  bool inEngine = false;
  std::string calleeObject, callee;
  bool calleeObjectGiven = false;
  bool nextIsCall = false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const char c = line[0];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*') {
      std::istringstream cost(line);
      std::string token;
      for (int i = 0; i < positions && (cost >> token); ++i) {
      }
      std::uint64_t ir = 0;
      cost >> ir;
      if (nextIsCall) {
        nextIsCall = false;
        for (const std::string& fn : q.frameFunctions)
          if (callee == fn) f.frame += ir;
        if (inEngine && containsAny(calleeObjectGiven ? calleeObject : object, q.foreign)) f.foreign += ir;
        calleeObjectGiven = false;
      } else if (inEngine) {
        f.objectSelf += ir;
      }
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
      object = nameOf(line, 2);
      inEngine = object.find(q.object) != std::string::npos;
    } else if (startsWith(line, "cob=")) {
      calleeObject = nameOf(line, 3);
      calleeObjectGiven = true;
    } else if (startsWith(line, "cfn=")) {
      callee = nameOf(line, 3);
    } else if (startsWith(line, "calls=")) {
      const std::uint64_t n = std::strtoull(line.c_str() + 6, nullptr, 10);
      if (inEngine)
        for (const std::string& p : q.prefixes)
          if (startsWith(callee, p)) {
            f.prefixCalls += n;
            break;
          }
      for (std::size_t m = 0; m < q.markers.size(); ++m)
        if (callee == q.markers[m]) f.markerCalls[m] += n;
      nextIsCall = true;
    }
  }
  return f;
}

// One dump written with --separate-threads=yes, a file a thread
// (`PATH-01`, `PATH-02`, ...; `threadFiles` lists those written: at a
// --dump-before, callgrind writes the calling thread's alone). Each thread
// is read alone: the calls into foreign objects that are subtracted from the
// frame are those of the threads that ran a frame function, so a worker's
// calls into the host (a loading thread's file reads, its sound font) are
// not taken off the frame they ran beside. Totals, own code, draw and marker
// calls are the sums over the threads.
inline DumpFigures readThreadDumps(const std::vector<std::string>& threadFiles, const DumpQuery& q) {
  DumpFigures f;
  f.markerCalls.assign(q.markers.size(), 0);
  for (const std::string& file : threadFiles) {
    const DumpFigures t = readDump(file, q);
    if (!t.read) continue;
    f.read = true;
    f.total += t.total;
    f.frame += t.frame;
    if (t.frame > 0) f.foreign += t.foreign;
    f.objectSelf += t.objectSelf;
    f.prefixCalls += t.prefixCalls;
    for (std::size_t m = 0; m < q.markers.size(); ++m) f.markerCalls[m] += t.markerCalls[m];
  }
  return f;
}

}  // namespace bookbench
