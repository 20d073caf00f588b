#pragma once
// The ledger of what a title's scripts make it keep, for the whole run of
// the title: files written for the player and their bytes, and the named
// values kept in the player's achievement record. The bounds are stated in
// ScriptLimits.h (kScriptFileBound and those after it). The engine asks
// before it keeps anything a script asked for; a refusal is traced once for
// each script and bound, naming the script, and the caller answers its own
// false.
#include <cstddef>
#include <string>

struct lua_State;

namespace scriptledger {

// A new run of the title: nothing counted. The title calls it when it
// starts; a test, before it counts.
void startRun();

// A file `name` a script asks to write (at most `bytes`), with what asks
// (for the trace, "Save" say). A name written before this run replaces its
// count; a new name counts a file more. False, with nothing counted, past
// kScriptFileBound or kScriptFileBytesBound. `L` is the state whose running
// script asked (null: no script is named).
bool mayWriteFile(lua_State* L, const std::string& name, std::size_t bytes, const char* what);
// The write asked for with mayWriteFile did not happen: its count goes back
// to what it was.
void fileNotWritten(const std::string& name);
// Whether the files already in the player's folder have been counted this
// run: seedFile counts each (its name as mayWriteFile names it, its bytes
// as it stands) before a script first writes there, so that what earlier
// runs wrote counts against the same bounds and the folder stays within
// them however many runs. Only a folder the title's own scripts write is
// counted so (the photo folder), never one the device shares (its gallery):
// what a bound counts is what this title did.
bool filesSeeded();
void seedFiles();
void seedFile(const std::string& name, std::size_t bytes);

// Whether the record has been counted this run: seedRecord gives what it
// held when a script first set a value in it.
bool recordSeeded();
void seedRecord(std::size_t values, std::size_t bytes);
// A value a script sets in the record: `values` more (0 or 1) and `bytes`
// more or fewer (a text replaced by a shorter one gives bytes back). False,
// with nothing counted, past kScriptRecordValueBound or
// kScriptRecordBytesBound; a change that does not grow passes.
bool mayKeepValue(lua_State* L, long long values, long long bytes, const char* what);
// The value counted with mayKeepValue was not kept after all: its count
// goes back.
void valueNotKept(long long values, long long bytes);

struct Totals {
  std::size_t files = 0, fileBytes = 0;
  std::size_t values = 0, valueBytes = 0;
};
Totals totals();

}  // namespace scriptledger
