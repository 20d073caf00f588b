#pragma once
// The bounds every script of a title runs under, stated once. What each
// one's demo-book figure is, and the command that measures it, is in
// docs/ARCHITECTURE.md (the frames and benchmarks section).
#include <lua.h>

#include <cstddef>

namespace scriptbox {

// Lua instructions one call from the engine into a script may run, the
// scripts it calls included. Work a script does in C counts as well: each
// kBytesPerInstruction bytes the call makes, each step of the pattern
// matcher, and what each function a script calls will do, from its
// arguments, as its row of the table of bounds (ScriptBounds.cpp) prices it,
// charged before the function runs.
constexpr long kCallBudget = 200000;
// Processor time one call may take, in milliseconds, of the calling thread
// in its own code (so that neither a busy machine nor the kernel's paging
// nor the allocator giving memory back stops an honest call): for work the
// counts above do not see. The instruction budget is the limit a book's
// scripts meet, the same on every machine and under every tool; the time
// bound is the platform's setting (Orvane::Tessel::CKernelHub::
// GetScriptTimeBound, the application manager's --script-time-bound), read
// when each outermost call starts (callTimeBound, ScriptClock.h).
// kCallTimeBound is the device's, three frames at 60 frames a second, and
// what a platform that gives none (or nonsense) gets. How the clock is read
// cheaply: ScriptClock.h.
constexpr long kCallTimeBound = 50;
// Processor time the calls of one event may take together (EventCalls,
// ScriptBudget.h: a page event, one call for each element of the page), in
// time bounds of one call: 200 ms on the device. Each call keeps its own
// budget and bound; the event's time is read as each call starts and at
// each look at the clock inside its calls, so however short its calls and
// whatever they do between two looks, an event that a page's elements make
// long ends at most a call past it, and the frame with it. A page at its
// element limit whose handlers each do modest work takes a small part of
// it: the figures, and the command that measures them, are in
// docs/ARCHITECTURE.md.
constexpr int kEventTimeBounds = 4;
// Bytes a state may hold while a script runs (ScriptAllocator.h).
constexpr std::size_t kMemoryBound = 8u << 20;
// The instructions between two looks at the budget and the clock.
constexpr int kHookPeriod = 1000;
// Fewer of them while the state holds more than kHookPeriodBytes, in
// proportion, down to kLeastHookPeriod: one of Lua's instructions (a ".."
// whose result equals a string the state holds, found and not made) copies
// and compares as many bytes as that string has, which neither the count
// nor the allocator sees; looked at that much more often, the clock ends a
// loop of them within a few milliseconds of its bound.
constexpr std::size_t kHookPeriodBytes = 256u << 10;
constexpr int kLeastHookPeriod = 16;
// Interactibles a page holds at most (with the scene nodes it still keeps
// for those removed): what the engine makes at a script's request (an
// element, a dynamic sprite with its node, a drawing element, a button) is
// refused past it, named once a page. Each is held until it is removed, a
// node taken out until nothing holds it (InteractibleScene.h); the screen
// shows a few dozen things to touch.
constexpr std::size_t kPageInteractibleBound = 1000;
// File handles scripts hold open at once, over every state of the title
// (io.open, io.lines): past it both answer "too many files open by
// scripts", once the handles no script reaches have been collected. A
// handle closed, or collected, gives its place back. Each is a descriptor
// and a read buffer, so the engine's own files stay far from the process's
// limit on descriptors.
constexpr std::size_t kOpenFileBound = 16;

// What scripts make the title keep, counted for the whole run of the title
// (not a page: a page turn gives nothing back) by the ledger
// (ScriptLedger.h). Past a bound the call that asks is refused with its
// false, named once for each script and bound, and the title goes on.
//
// Files a title's scripts write for the player (a photo saved into the
// player's "Photos/" folder or handed to the gallery, the player's
// "Gallery/" folder), a name written again counting once. What the photo
// folder already holds when a script first saves a picture in a run counts
// too (each file as it stands), so it stays within both bounds however many
// runs. The gallery is the device's, holding its own pictures and other
// titles': nothing it holds counts, only the pictures a run's scripts hand
// it, for that run.
constexpr std::size_t kScriptFileBound = 64;
// Bytes of those files, each counted before it is written at the most its
// picture can take (a PNG of its pixels stored uncompressed, with its row
// filters and framing): 16 MiB is 42 pictures of the whole screen, and the
// player's folder on the device is shared by every title.
constexpr std::size_t kScriptFileBytesBound = 16u << 20;
// Named values scripts keep in the player's achievement record (the badge
// content values, a number or a text under a key, and the keys a badge
// event makes an achievement count until it completes), and the bytes of
// their keys and texts. What the record held when a script first set one
// this run counts too: the record is saved with the player's file and read
// back at the next start, which refuses a record of more than 4 MiB, so a
// script that grows it run after run would lose the player's badges.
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
// read): the kernel's work, which the thread's clock leaves out, priced as
// a thousand of Lua's instructions.
constexpr long kSystemCallInstructions = 1000;

// The longest pattern the string functions take: their matcher recurses
// once per item of a pattern.
constexpr std::size_t kMaxPatternBytes = 512;
// Captures one pattern may make.
constexpr int kMaxCaptures = 32;
// The largest script source loaded; a larger one is refused as damaged.
constexpr std::size_t kMaxScriptBytes = 8u << 20;
// Scripts whose memory a state tells apart (in a stop's trace); past them
// one owner stands for "other scripts".
constexpr std::size_t kMostOwners = 256;
// Refusals of script io named in traces over a state's life (each script
// and name once); past this many, one line says the rest go unnamed.
constexpr int kNamedRefusals = 256;

// A number as the library's own checks hand it to C as an int
// (luaL_checkint): as a whole number, then cut to its low 32 bits.
inline int toCInt(lua_Integer n) {
  return static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(n)));
}

}  // namespace scriptbox
