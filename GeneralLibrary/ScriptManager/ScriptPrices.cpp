#include "GeneralLibrary/ScriptManager/ScriptPrices.h"

#include "GeneralLibrary/ScriptManager/ScriptAllocator.h"
#include "GeneralLibrary/ScriptManager/ScriptIo.h"
#include "GeneralLibrary/ScriptManager/ScriptLimits.h"

#include <lauxlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace scriptbox::prices {

// Bytes of the argument at `i` when it is a string (a number is left as it
// is: converting it here would change the library's argument).
std::size_t bytesAt(lua_State* L, int i) {
  std::size_t size = 0;
  if (lua_type(L, i) == LUA_TSTRING) lua_tolstring(L, i, &size);
  return size;
}

// An optional whole number as the library reads it, with `otherwise` for
// anything else (the library then raises its own error).
lua_Integer integerAt(lua_State* L, int i, lua_Integer otherwise) {
  return lua_isnumber(L, i) ? lua_tointeger(L, i) : otherwise;
}

// The same, cut to a C int as the library's luaL_checkint and luaL_optint cut it.
long long intAt(lua_State* L, int i, long long otherwise) {
  return lua_isnumber(L, i) ? (long long)toCInt(lua_tointeger(L, i)) : otherwise;
}

long clampCost(long long work) { return work < 1 ? 1 : work > kCallBudget ? kCallBudget + 1 : long(work); }

long once(lua_State*) { return 1; }
long perArgument(lua_State* L) { return 1 + lua_gettop(L); }
long firstScanned(lua_State* L) { return 1 + long(bytesAt(L, 1) / kScannedBytesPerInstruction); }
long firstScannedOnce(lua_State* L) { return 1 + long(bytesAt(L, 1)); }
long oneSystemCall(lua_State*) { return 1 + kSystemCallInstructions; }
// io.open, io.lines, loadfile, dofile: the path, then the four system calls
// a file takes: its open beneath the title folder, its kind and size asked
// (fstat), its first read and its close (paid here, as a handle collected is
// closed too).
long openCost(lua_State* L) { return firstScanned(L) + 4 * kSystemCallInstructions; }
// os.date: its format, and the C library looking the time zone up again.
long dateCost(lua_State* L) { return firstScannedOnce(L) + kSystemCallInstructions; }

long argumentBytes(lua_State* L) {
  long long work = 1 + lua_gettop(L);
  for (int i = 1; i <= lua_gettop(L); ++i) work += (long long)(bytesAt(L, i) / kBytesPerInstruction);
  return clampCost(work);
}

// unpack(t [, i [, j]]): the library counts its range in a C int, which
// wraps (and then crashes) for a range longer than INT_MAX; refused as the
// library refuses a range too long for the stack.
long unpackCost(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const long long first = toCInt(luaL_optinteger(L, 2, 1));
  const long long last = lua_isnoneornil(L, 3) ? (long long)toCInt(lua_Integer(lua_objlen(L, 1)))
                                               : (long long)toCInt(luaL_checkinteger(L, 3));
  if (first > last) return 1;
  const long long count = last - first + 1;
  if (count >= INT_MAX || !lua_checkstack(L, int(count))) luaL_error(L, "too many results to unpack");
  return clampCost(count);
}

long selectCost(lua_State* L) { return 1 + lua_gettop(L); }

// collectgarbage: a full collection (or a step, which the script may have
// made as large) walks the whole state.
long collectCost(lua_State* L) {
  const char* option = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "collect";
  const detail::Limits* l = detail::limitsOf(L);
  if (l && (lua_isnoneornil(L, 1) || std::strcmp(option, "collect") == 0 || std::strcmp(option, "step") == 0))
    return clampCost((long long)(l->bytes / kBytesPerInstruction));
  return 1;
}

// string.byte(s [, i [, j]]): one value pushed for each byte of its range.
long byteCost(lua_State* L) {
  const long long size = (long long)bytesAt(L, 1);
  long long first = integerAt(L, 2, 1);
  long long last = integerAt(L, 3, first);
  if (first < 0) first += size + 1;
  if (last < 0) last += size + 1;
  if (first < 1) first = 1;
  if (last > size) last = size;
  return clampCost(1 + (last >= first ? last - first + 1 : 0));
}

// string.format: its format gone over a byte at a time, the strings it
// formats copied (or quoted, a byte at a time but within the time bound
// for the longest string the memory bound allows).
long formatCost(lua_State* L) {
  long long work = 1 + lua_gettop(L) + (long long)(bytesAt(L, 1) / kScannedBytesPerInstruction);
  for (int i = 2; i <= lua_gettop(L); ++i) work += (long long)(bytesAt(L, i) / kBytesPerInstruction);
  return clampCost(work);
}

long lengthOf(lua_State* L) { return lua_type(L, 1) == LUA_TTABLE ? toCInt(lua_Integer(lua_objlen(L, 1))) : 0; }

// table.insert(t, [pos,] v): each element from the position to the end
// moves up by one; the library loops from the end down to the position,
// however far below the end it is.
long insertCost(lua_State* L) {
  if (lua_gettop(L) != 3 || !lua_isnumber(L, 2)) return 1;
  const long long end = (long long)lengthOf(L) + 1;
  const long long position = intAt(L, 2, end);
  return clampCost(1 + (end > position ? end - position : 0));
}

// table.remove(t [, pos]): each element past the position moves down by
// one; a position outside 1..#t moves nothing.
long removeCost(lua_State* L) {
  const long long end = lengthOf(L);
  const long long position = intAt(L, 2, end);
  return clampCost(1 + (position >= 1 && position <= end ? end - position : 0));
}

// table.concat(t [, sep [, i [, j]]]): each element of the range, but no
// further than the first missing one (the library's error there), and its
// separators. The bytes it joins are charged once, as its result is made
// (ScriptTableLib.cpp).
long concatCost(lua_State* L) {
  const long long n = lengthOf(L);
  const long long first = intAt(L, 3, 1);
  const long long last = intAt(L, 4, n);
  if (last < first) return 1;
  long long count = last - first + 1;
  if (first <= n + 1) count = std::min(count, n + 2 - first);
  return clampCost(1 + count + count * (long long)(bytesAt(L, 2) / kBytesPerInstruction));
}

// table.sort: n log n comparisons (each one a function a script can reach
// is charged for itself as well). Two strings compared with `<` (the
// sort's own, or a comparator's: no row sees either) are read up to their
// first difference, at most the shorter one's bytes: each comparison is
// charged the bytes of the second longest string of the table, which no
// comparison of two of its strings reads past. The table is gone over for
// them only while the comparisons alone fit the budget.
long sortCost(lua_State* L) {
  const long long n = lengthOf(L);
  long long steps = n;
  for (long long k = n; k > 1; k >>= 1) steps += n;
  if (steps > kCallBudget) return clampCost(1 + steps);
  std::size_t longest = 0, second = 0;
  for (long long i = 1; i <= n; ++i) {
    lua_rawgeti(L, 1, int(i));
    std::size_t size = 0;
    if (lua_type(L, -1) == LUA_TSTRING) lua_tolstring(L, -1, &size);
    lua_pop(L, 1);
    if (size > longest) {
      second = longest;
      longest = size;
    } else if (size > second) {
      second = size;
    }
  }
  const long long perComparison = 1 + (long long)(second / kBytesPerInstruction);
  return clampCost(1 + (steps > kCallBudget / perComparison ? kCallBudget + 1 : steps * perComparison));
}

// file:read(...): for each format, the bytes it may read: a count of
// them, all that is left ("*a"), or, for a number ("*n"), all that is
// left as well, gone over a byte at a time (the C library skips any
// amount of space before a number and reads any amount of digits), with a
// system call for each buffer's fill (BUFSIZ bytes) past the one the open
// or the last seek paid for. A line ("*l", the default) is charged as it is
// made, by the allocator.
long readCost(lua_State* L) {
  const long long left = scriptFileBytesLeft(L, 1);
  long long work = 1;
  for (int i = 2; i <= lua_gettop(L); ++i) {
    long long bytes = 0;
    if (lua_type(L, i) == LUA_TNUMBER) {  // as the library tells a count from a format
      const lua_Integer count = lua_tointeger(L, i);
      bytes = std::min<long long>(count > 0 ? count : 0, left);
      work += bytes / (long long)kBytesPerInstruction;
    } else if (const char* format = lua_type(L, i) == LUA_TSTRING ? lua_tostring(L, i) : nullptr;
               format && format[0] == '*' && format[1] == 'n') {
      bytes = left;
      work += left / (long long)kScannedBytesPerInstruction;
    } else if (format && format[0] == '*' && format[1] == 'a') {
      bytes = left;
      work += left / (long long)kBytesPerInstruction;
    }
    work += bytes / BUFSIZ * kSystemCallInstructions;
    if (work > kCallBudget) break;
  }
  return clampCost(work);
}

// The engine's functions at their measured cost: each row's representative
// call (bench/book/ScriptRowCalls.h) in the demo book's state, timed on the
// calling thread's processor clock, as a share of the budget at the
// device's 250 ns an instruction (kCallTimeBound over kCallBudget), the bare
// call into a script taken away:
//   PagePrepareBench --benchmark_filter=ScriptRow   (RelWithDebInfo)
// ("budget_instructions" beside "charged", the price; "short" names a row
// priced below its cost). Measured on a loaded 8-core host, in instructions:
//   a field of an engine object or class read or set      1 - 1.5   price 2
//   a state read or set (a flag, a level, a position,
//     a page turn asked for, a yield of the thread)       1 - 8     price 10
//   a badge looked up, a video stopped, a physics body
//     or world made, a drawing started                    11 - 21   price 32
//   the book paused or resumed                            30 - 40   price 48
//   a trace line (print, TracePrint, TraceBreak)          9 - 28    + 32
//   a sound, cue or phoneme track started                 4 - 44    4,000 and more (engineMedia)
//   a music started again (steady; the first start of
//     the run, the mixer's stream made, 200 ms, once)     450       4,035
//   a video started                                       5,600 - 8,800   18,000
//   a picture drawn (the screen's), saved                 920, 7,500   16,000, 55,000
//   the microphone widget installed                       61        48,000
// Those priced by a rate of bytes (engineText's names, the library's
// strings) measure far below their price: a megabyte lowered 4,300 (priced
// 131,000), a 4 MB string.rep 195 (65,536), a megabyte table.concat 1,300.
constexpr long kEngineFieldInstructions = 2;
constexpr long kEngineCallInstructions = 10;
constexpr long kEngineStateInstructions = 32;
constexpr long kEnginePauseInstructions = 48;
constexpr long kTraceLineInstructions = 32;

long engineField(lua_State*) { return kEngineFieldInstructions; }
long engineCall(lua_State*) { return kEngineCallInstructions; }
long engineState(lua_State*) { return kEngineStateInstructions; }
long enginePause(lua_State*) { return kEnginePauseInstructions; }
long printCost(lua_State* L) { return clampCost(argumentBytes(L) + kTraceLineInstructions); }
long traceCost(lua_State* L) { return clampCost(formatCost(L) + kTraceLineInstructions); }

// What an engine function does is priced from its arguments: the names and
// texts it is given (looked up, compared or copied, a byte at a time), the
// sizes it is asked for, the files it opens. What it makes the title keep
// is counted by the bound of its kind (the page's interactibles, the
// ledger's files and record values).
// A name looked up among what the page holds (its interactibles through
// their index by name, whatever their number, and its scene's nodes, at
// most 63, by string comparisons that mostly end at the first byte), or an
// engine state changed that way.
constexpr long kLookupInstructions = 32;
// An engine object made for a script (an element with its name, a node, a
// physics body): some hundreds of bytes made and linked in.
constexpr long kMakeInstructions = 64;

long stringBytes(lua_State* L) {
  long long bytes = 0;
  for (int i = 1; i <= lua_gettop(L); ++i) bytes += (long long)bytesAt(L, i);
  return long(std::min<long long>(bytes, (long long)kMemoryBound));
}

// Names and texts gone over a byte at a time, and a look-up.
long engineText(lua_State* L) {
  return clampCost(1 + stringBytes(L) / (long)kScannedBytesPerInstruction + kLookupInstructions);
}
// An object made at a script's request (counted by the page's bound).
long engineMake(lua_State* L) { return engineText(L) + kMakeInstructions; }
// A sound, a cue, a phoneme track or a video started: its file looked up
// and opened beneath the title folder, read and closed.
long engineMedia(lua_State* L) { return engineText(L) + 4 * kSystemCallInstructions; }
// A video started: the player made, its file opened, its headers read and
// its first picture decoded, on the calling thread: 1.4 - 2.2 ms a call
// measured (above), 5,600 - 8,800 instructions; priced at twice that for
// slower builds and devices, so that a call starting videos one after
// another ends on its budget, naming its script, before its clock.
constexpr long kVideoStartInstructions = 18000;
long videoStart(lua_State* L) { return engineText(L) + kVideoStartInstructions; }
// The microphone widget put in place: its package's files copied, each
// opened, written, synced and closed, a few dozen system calls.
long widgetInstall(lua_State*) { return 1 + 48 * kSystemCallInstructions; }
// A badge event: the rules of each achievement of its type checked against
// its text; one that completes writes a usage-log record.
long badgeCheck(lua_State* L) { return engineText(L) + kSystemCallInstructions; }
// A content value set or read: its key looked up, its text copied (what it
// keeps is counted by the ledger).
long badgeValue(lua_State* L) {
  return clampCost(1 + kLookupInstructions + stringBytes(L) / (long)kBytesPerInstruction);
}
// A picture buffer of the size asked for (at most the screen's), made and
// cleared, three bytes a pixel.
long pictureInit(lua_State* L) {
  const long long w = std::clamp<long long>(intAt(L, 1, 0), 0, 4096);
  const long long h = std::clamp<long long>(intAt(L, 2, 0), 0, 4096);
  return clampCost(1 + w * h * 3 / (long long)kBytesPerInstruction);
}
// A node's picture file opened and read (its decoded bytes are charged by
// the binding once it knows them, before it copies).
long pictureDraw(lua_State* L) { return engineText(L) + 4 * kSystemCallInstructions; }
// A picture written: the file made beside its place, written, synced,
// renamed in and the folder synced (its bytes are charged by the binding
// from the picture's size, before it encodes).
long pictureSave(lua_State* L) { return engineText(L) + 6 * kSystemCallInstructions; }

// A file name queued to run at the scheduler's next turn.
long queued(lua_State* L) { return engineText(L) + kMakeInstructions; }

}  // namespace scriptbox::prices
