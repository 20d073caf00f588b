#pragma once
// Scripts are content: a page, UI or mini-game script may be damaged or
// hostile. The title's Lua states are made here. Each has
// - a memory bound: its allocator counts the state's bytes and, while a
//   script runs, refuses to grow past kMemoryBound (Lua raises "not enough
//   memory", which ends the call; the state stays usable);
// - an instruction budget and a time bound: each call from the engine into a
//   script (through scriptbox::pcall or scriptbox::resume) may run
//   kCallBudget Lua instructions, work done in C counting as instructions
//   too, and callTimeBound() of the thread's processor time; past either the
//   call ends with an error naming the script;
// - the libraries a book's scripts use, without a shell, native libraries or
//   precompiled chunks, with files read only beneath the title folder, each
//   opened once, through the door (ScriptIo.h), at most kOpenFileBound at
//   once, and
//   with no way to set a finaliser (which Lua would run with no hook) on an
//   engine object (its class table takes no "__gc") or a file handle (its
//   metatable is out of reach).
// A call ended by a limit is traced once per script, naming the script whose
// call spent the bound: the outermost call's, at its own position, with the
// scripts the engine called for it as the chain it came through (a page
// turned from a film's handler runs the HUD's script: "Book/Media.lua:4
// (through UI/HUD.lua:33)"); for memory, the script whose calls made what
// the state holds; for a file's source too long to compile, that file. The
// scripts called inside are not traced each. The title goes on and the next
// call runs with a fresh budget.
#include <lua.h>

#include <cstddef>

namespace scriptbox {

// Lua instructions one call from the engine into a script may run, the
// scripts it calls included. Work a script has done in C counts as well:
// each 64 bytes the call makes, each step of the pattern matcher, and what
// each library function a script calls will do, from its arguments, as the
// table of bounds in ScriptSandbox.cpp (functionBound) gives it, charged
// before the function runs.
// The demo book's heaviest call counts 5,030 (a page script's loadfile, its
// four system calls priced at 1,000 each), charges for the work of the
// library functions it calls included: bench/book/PagePrepareBench's
// counter script_heaviest_call, from the book's start through its page
// turns on the Learn spread.
constexpr long kCallBudget = 200000;
// Processor time (of the calling thread in its own code, so that neither a
// busy machine nor the kernel's paging or the allocator giving memory back
// stops an honest call) one call may take, in milliseconds: for work the
// counts above do not see, such as a slow engine function called in a
// loop. The instruction budget is the limit the book's scripts meet, the
// same on every machine and under every tool; the time bound is a setting
// of the platform's (Orvane::Tessel::CKernelHub::GetScriptTimeBound, the
// application manager's --script-time-bound), read when each outermost call
// starts: callTimeBound gives it. The device's is three frames at 60 frames
// a second, 50 ms: a stopped call costs the child a stutter, not the book.
// A test of the bound sets a short one; a run under a tool that slows the
// code (valgrind, some fifty times) or a test run of a sanitizer build on a
// loaded machine sets a long one. kCallTimeBound is what a platform that
// gives none (or nonsense) gets.
//
// The thread's processor clock is a system call: it is read once when a
// call starts, and again only when the cheap wall clock, looked at with
// every charge (the allocator's included, and the call of each engine
// function) and every kHookPeriod instructions, says the bound may be near.
// Since every function a script can reach is charged for its work before
// it runs (the table of bounds in ScriptSandbox.cpp), no call runs on long
// past the bound.
constexpr long kCallTimeBound = 50;
double callTimeBound();
// Bytes a state may hold while a script runs. The demo book's general state
// holds between 232,000 and 238,000 bytes at its most (the same run's
// script_state_peak_bytes, which moves with where the collector's cycles
// fall).
constexpr std::size_t kMemoryBound = 8u << 20;
// The instructions between two looks at the budget and the clock.
constexpr int kHookPeriod = 1000;
// Interactibles a page holds at most (with the scene nodes it keeps for
// those removed): what the engine makes at a script's request (an element,
// a dynamic sprite with its node, a drawing element, a button) is refused
// past it, named once a page. Each costs some 200 bytes of the engine's
// memory with its name and node, a sprite's more, and is otherwise held
// until the page ends: 20,000 made a frame took the title from 106 MB to
// 931 MB in 200 frames. The screen, 480 by 272, shows a few dozen things to
// touch; the demo book's scripts make at most 17 on one page (its HUD).
constexpr std::size_t kPageInteractibleBound = 1000;
// File handles scripts hold open at once, over every state of the title
// (io.open, io.lines): past it both answer "too many files open by
// scripts", once the handles no script reaches have been collected. A
// handle closed, or collected, gives its place back. The demo book's
// scripts hold none; a book's script that reads its word lists or settings
// reads one or two at a time. Each is a descriptor and a read buffer of 8
// KiB (some 130 KiB for all), so the engine's own files (sounds, pictures,
// fonts, opened as pages turn) stay far from the process's limit on
// descriptors, which a script holding 13,840 files reached.
constexpr std::size_t kOpenFileBound = 16;

// What scripts make the title keep, counted for the whole run of the title
// (not a page: a page turn gives nothing back) by the ledger
// (ScriptLedger.h). Past a bound the call that asks is refused with its
// false, named once for each script and bound, and the title goes on.
//
// Files a title's scripts write for the player (a photo saved into the
// player's "Photos/" folder or handed to the device's gallery), a name
// written again counting once. A photo page keeps the child's pictures: a
// few dozen at most; the demo book writes one (the same name each time).
// One script saving a picture a frame wrote 6,525 files in 90 s.
constexpr std::size_t kScriptFileBound = 64;
// Bytes of those files, each counted before it is written at the most its
// picture can take (a PNG of its pixels stored uncompressed, with its row
// filters and framing): 16 MiB is 42 pictures of the whole screen, and the
// player's folder on the device is shared by every title.
constexpr std::size_t kScriptFileBytesBound = 16u << 20;
// Named values scripts keep in the player's achievement record (the badge
// content values, a number or a text under a key, and the keys a badge
// event makes an achievement count until it completes), and the bytes of
// their keys and texts. What the record held when a script first set one this
// run counts too: the record is saved with the player's file and read back
// at the next start, which refuses a record of more than 4 MiB, so a script
// that grows it run after run would lose the player's badges. The demo
// book's scripts keep none (the engine keeps a flag a mini-game); one script keeping a 1 MB text a
// key, 50 a frame, took the title to 2 GB of memory and the player folder to
// 906 MB by frame 300.
constexpr std::size_t kScriptRecordValueBound = 1024;
constexpr std::size_t kScriptRecordBytesBound = 256u << 10;

// What work in C costs, in instructions of the budget (each about as long
// as a few of Lua's instructions, so that the budget, not the clock, ends
// a call that loops in C):
// bytes made or copied at once (memory's speed);
constexpr std::size_t kBytesPerInstruction = 64;
// bytes gone over one at a time (a case change, a number read from a file,
// a format, a date's format);
constexpr std::size_t kScannedBytesPerInstruction = 8;
// bytes of source text compiled;
constexpr std::size_t kSourceBytesPerInstruction = 4;
// a system call (a file opened, closed or moved in, the processor clock
// read): the kernel's work, which the thread's clock above leaves out,
// about two microseconds, as long as a thousand of Lua's instructions.
constexpr long kSystemCallInstructions = 1000;

// One row of the table of bounds: every function a script can reach, by
// its library ("" for the base library, "file" for a file handle's
// methods, "engine" for the engine's bindings), with the bound on its work
// and why it holds.
struct FunctionBound {
  const char* library;
  const char* name;
  const char* bound;
};
// The whole table, in its order.
std::size_t functionBoundCount();
const FunctionBound& functionBound(std::size_t i);

// The engine's functions a script can reach in L, charged by their rows
// ("engine"): every C function of the globals, of the tables they hold (a
// class table's methods and handlers, and its own metatable's) and of an
// engine object's class table. One with no row is taken away, traced. Run
// once the engine has registered its functions in a state, before a script
// can keep one.
void bindEngineBounds(lua_State* L);
// The row that charges the function at `index`, or null when it is not
// charged by the table of bounds.
const FunctionBound* boundOf(lua_State* L, int index);

// A number as the library's own checks hand it to C as an int
// (luaL_checkint): as a whole number, then cut to its low 32 bits.
inline int toCInt(lua_Integer n) {
  return static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(n)));
}

// A new state under the limits, with no library open; `name` names it in
// traces. Close it with lua_close, like any other. When `bytesHeld` is
// given, the allocator keeps the state's bytes there too.
lua_State* newState(const char* name, std::size_t* bytesHeld = nullptr);

// The base library with its loaders restricted: "loadfile" and "dofile" read
// source text beneath the title folder only (ScriptIo.h), "load" and "loadstring" refuse a
// precompiled chunk; no "require" or "module", no "newproxy"; "xpcall" runs
// its handler under the call's limits, and not at all for an error a limit
// raised; "collectgarbage" charges a full collection to the budget.
void openBase(lua_State* L);
// The longest pattern the string functions take: their matcher recurses
// once per item of a pattern.
constexpr std::size_t kMaxPatternBytes = 512;
// The string library, with "find", "match", "gmatch" and "gsub" matching
// through our own matcher, which counts its steps against the budget, and
// refusing a pattern longer than kMaxPatternBytes (a plain search, which
// does not recurse, takes a needle of any length); "rep" refuses a result
// larger than kMemoryBound.
void openString(lua_State* L);
// The table library, each function charging the elements it may touch.
void openTable(lua_State* L);
// The math library.
void openMath(lua_State* L);
// What page, UI and mini-game scripts get: the restricted base library,
// the guarded "string", "table" (its sorting and moving functions charged),
// "math", "coroutine", "os" with only its clock and date functions, and "io"
// with only "open" and "lines" reading files beneath the title folder
// ("type" too; ScriptIo.h): "open" takes the modes "r", "rb" and "rt" and
// refuses every other, named. No "debug", no "package" (so no "require"). Every function
// these hold, and a file handle's methods, is charged by the table of bounds.
void openBookLibraries(lua_State* L);

// lua_pcall and lua_resume as calls into a script: the outermost one on a
// state starts a fresh budget and time, and one that a limit ended is
// traced. On a state not made by newState they are the plain calls.
int pcall(lua_State* L, int nargs, int nresults, int errfunc);
int resume(lua_State* L, int narg);

// Runs `f` with `ud` as its one argument (a light userdata), protected and
// under the limits, as a call into a script: for the engine's own look-ups
// into a state, which can reach a script's metamethods. `nresults` values
// are left on the stack on success, the error object on failure.
int protectedCall(lua_State* L, lua_CFunction f, void* ud, int nresults);

// Work a C function does for a script, beyond the instructions the hook
// counts: charged to the present call's budget; a spent budget or time ends
// the call at once (a Lua error). Outside a call into a script it does
// nothing.
void charge(lua_State* L, long instructions);
// The same for compiling the source of `file` (null: source that is no
// file's): a stop there names the file, loaded by the script that asked.
void chargeSource(lua_State* L, long instructions, const char* file);
// A file a script's call loads that does not compile: traced once per file
// and state, naming it and the script that loaded it. Outside a call into a
// script (the engine's own loads say why themselves) it does nothing.
void traceLoadFailure(lua_State* L, const char* file, const char* message);

// Whether a limit is ending the present call into a script of L's state,
// or ended the last one: its error has been traced already (once per
// script), and the callers' own error reports keep quiet about it.
bool stoppedByLimit(lua_State* L);

// What a state made by newState holds and has used (zeros for another state).
struct Usage {
  std::size_t bytes = 0;      // held now
  std::size_t peakBytes = 0;  // the most held at once
  // The most one call counted: its instructions, in steps of kHookPeriod
  // (a call shorter than that counts none of them), and its charges.
  long peakInstructions = 0;
  // Readings of the thread's processor clock (a system call each), ever.
  long threadClockReads = 0;
};
Usage usage(lua_State* L);

}  // namespace scriptbox
