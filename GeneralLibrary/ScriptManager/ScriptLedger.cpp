#include "GeneralLibrary/ScriptManager/ScriptLedger.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <map>
#include <set>
#include <utility>

namespace scriptledger {

namespace {

const char* const kSource = "ScriptManager/ScriptLedger";

struct Ledger {
  std::map<std::string, std::size_t> files;  // name -> bytes counted
  Totals totals;
  bool recordSeeded = false;
  bool filesSeeded = false;
  // (script, bound) pairs already named in a trace.
  std::set<std::pair<std::string, const void*>> said;
  // A file's count before the write now asked for, to give back if it fails.
  std::map<std::string, std::size_t> before;
};

Ledger& ledger() {
  static Ledger l;
  return l;
}

// The script whose call asks, by its file (the line is left out: the
// script is named once, wherever it asks from).
std::string scriptOf(lua_State* L) {
  if (!L) return "?";
  std::string at = lua_tinker::script_position(L);
  if (at.empty()) return "?";
  const std::size_t colon = at.rfind(':');
  return colon == std::string::npos ? at : at.substr(0, colon);
}

// Names the script once for the bound `bound` (its text the key).
void refuse(lua_State* L, const char* bound, const char* what, unsigned long limit) {
  const std::string script = scriptOf(L);
  if (!ledger().said.insert({script, bound}).second) return;
  GE_TRACE(kSource, "script %s: %s refused: a title's scripts may keep at most %lu %s", script.c_str(), what, limit,
           bound);
}

// Each bound with its scope: what the player's photo folder holds counts
// across runs, the pictures handed to the device's gallery (the device's to
// keep, beside its own) for the run they were handed in; the record, what
// it holds across runs.
const char* const kFiles =
    "files written for the player (the pictures in its Photos/ folder, across runs, and those it handed the "
    "gallery this run)";
const char* const kFileBytes =
    "bytes of files written for the player (the pictures in its Photos/ folder, across runs, and those it handed "
    "the gallery this run)";
const char* const kValues = "values in the achievement record (what it holds, across runs)";
const char* const kValueBytes = "bytes of keys and texts in the achievement record (what it holds, across runs)";

}  // namespace

void startRun() { ledger() = Ledger(); }

bool mayWriteFile(lua_State* L, const std::string& name, std::size_t bytes, const char* what) {
  Ledger& l = ledger();
  const auto known = l.files.find(name);
  const std::size_t files = l.totals.files + (known == l.files.end() ? 1 : 0);
  const std::size_t old = known == l.files.end() ? 0 : known->second;
  if (files > scriptbox::kScriptFileBound) {
    refuse(L, kFiles, what, (unsigned long)scriptbox::kScriptFileBound);
    return false;
  }
  const std::size_t total = l.totals.fileBytes - old;
  // (the folder may hold more than the bound already: files written before
  // the bound was counted across runs, or by another title)
  if (total > scriptbox::kScriptFileBytesBound || bytes > scriptbox::kScriptFileBytesBound - total) {
    refuse(L, kFileBytes, what, (unsigned long)scriptbox::kScriptFileBytesBound);
    return false;
  }
  if (known == l.files.end()) l.before.erase(name);
  else l.before[name] = old;
  l.files[name] = bytes;
  l.totals.files = files;
  l.totals.fileBytes = total + bytes;
  return true;
}

void fileNotWritten(const std::string& name) {
  Ledger& l = ledger();
  const auto counted = l.files.find(name);
  if (counted == l.files.end()) return;
  l.totals.fileBytes -= counted->second;
  const auto was = l.before.find(name);
  if (was == l.before.end()) {
    l.files.erase(counted);
    --l.totals.files;
    return;
  }
  counted->second = was->second;
  l.totals.fileBytes += was->second;
  l.before.erase(was);
}

bool filesSeeded() { return ledger().filesSeeded; }

void seedFiles() { ledger().filesSeeded = true; }

void seedFile(const std::string& name, std::size_t bytes) {
  Ledger& l = ledger();
  l.filesSeeded = true;
  const auto [at, added] = l.files.emplace(name, 0);
  if (added) ++l.totals.files;
  l.totals.fileBytes = l.totals.fileBytes - at->second + bytes;
  at->second = bytes;
}

bool recordSeeded() { return ledger().recordSeeded; }

void seedRecord(std::size_t values, std::size_t bytes) {
  Ledger& l = ledger();
  l.recordSeeded = true;
  l.totals.values = values;
  l.totals.valueBytes = bytes;
}

bool mayKeepValue(lua_State* L, long long values, long long bytes, const char* what) {
  Ledger& l = ledger();
  const long long newValues = (long long)l.totals.values + values;
  const long long newBytes = (long long)l.totals.valueBytes + bytes;
  if (values > 0 && newValues > (long long)scriptbox::kScriptRecordValueBound) {
    refuse(L, kValues, what, (unsigned long)scriptbox::kScriptRecordValueBound);
    return false;
  }
  if (bytes > 0 && newBytes > (long long)scriptbox::kScriptRecordBytesBound) {
    refuse(L, kValueBytes, what, (unsigned long)scriptbox::kScriptRecordBytesBound);
    return false;
  }
  l.totals.values = (std::size_t)(newValues < 0 ? 0 : newValues);
  l.totals.valueBytes = (std::size_t)(newBytes < 0 ? 0 : newBytes);
  return true;
}

void valueNotKept(long long values, long long bytes) {
  Ledger& l = ledger();
  const long long v = (long long)l.totals.values - values, b = (long long)l.totals.valueBytes - bytes;
  l.totals.values = (std::size_t)(v < 0 ? 0 : v);
  l.totals.valueBytes = (std::size_t)(b < 0 ? 0 : b);
}

Totals totals() { return ledger().totals; }

}  // namespace scriptledger
