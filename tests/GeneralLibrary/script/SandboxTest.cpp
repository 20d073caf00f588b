// The limits of the title's script states: what page, UI and mini-game
// scripts may reach, and a call that runs for ever or grows without bound
// ends with a trace naming the script while the title goes on.
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "deviceplatform/HostSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The general state is closed at the process's end (ScriptManagerTest.cpp).
const char* kManager = R"(
ScriptManager = {}
function ScriptManager.Update(dt) end
page = { ran = 0 }
function page.Count(self) self.ran = self.ran + 1 end
function page.Spin(self) while true do end end
function page.Allocate(self) while true do local t = {} end end
function page.Shielded(self)
  -- a script that catches the error of its own loops is stopped all the same
  while true do pcall(function() while true do end end) end
end
function page.Coroutine(self) coroutine.wrap(function() while true do end end)() end
function page.Hoard(self)
  local kept, x = {}, string.rep('x', 100000)
  while true do kept[#kept + 1] = x .. #kept end
end
function page.TwoLargeStrings(self) return string.rep('x', bound * 3 / 4) .. string.rep('y', bound * 3 / 4) end
-- work a script has done in C or with no hook: matching, error handlers, sorting and moving
function page.Pattern(self) string.find(string.rep("a", 20000), string.rep(".-", 24) .. "b") end
function page.LongPattern(self) string.find(string.rep("a", 2e5), "a*b") end
function page.Handler(self) xpcall(function() while true do end end, function() while true do end end) end
function page.HandlerOfAnError(self) xpcall(function() error("x") end, function() while true do end end) end
-- (tables made small, so that their making leaves the budget to the work in C)
function page.Sort(self)
  local t = {}
  for i = 1, 5000 do t[i] = (i * 7919) % 5000 end
  for i = 1, 1e5 do table.sort(t) end
end
function page.Needle(self)
  local s, needle = string.rep("a", 1.5e6), string.rep("a", 500) .. "b"
  for i = 1, 1e6 do string.find(s, needle) end
end
function page.Shift(self)
  local t = {}
  for i = 1, 5000 do t[i] = i end
  while true do table.insert(t, 1, 0) table.remove(t, 1) end
end
function page.Burn(self) for i = 1, 1e6 do burn() end end
-- a class table's metamethod reaches its objects, under the same limits
function page.ClassMetamethod(self)
  Prop.__tostring = function() while true do end end
  return tostring(prop)
end
function page.Film(self) dofile("Media.lua") Double() end
function page.Write(self) io.open("words.txt", "w") io.open("words.txt", "a+") io.open("words.txt", "r+") end
function page.Finalisers(self)
  local spin = function() while true do end end
  local mt = getmetatable(prop)
  refused = 0
  for _, write in ipairs({
    function() mt.__gc = spin end,
    function() Prop.__gc = spin end,
    function() rawset(Prop, "__gc", spin) end,
    function() prop.__gc = spin end,
    function() setmetatable(Prop, {}) end,
  }) do
    if not pcall(write) then refused = refused + 1 end
  end
  for i = 1, 100 do local p = Prop() end
  local f = io.open("words.txt")
  pcall(function() getmetatable(f).__gc = function() while true do end end end)
  f = nil
  collectgarbage()
  finalised = true
end
churned = 0
function page.Churn(self)
  -- few instructions a turn, each making and dropping strings of 64 KB in C
  while true do churned = churned + 1; local s = string.rep('x', 65536) .. churned end
end
)";

// An engine object the scripts see.
struct Prop : lua_tinker::engine_object {
  ~Prop() { ++destroyed; }
  int x = 1;
  static int destroyed;
};
int Prop::destroyed = 0;
Prop thePage;

// Work in C that no count sees: a millisecond of the thread's processor time.
int burn(lua_State*) {
  auto now = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  };
  for (const double from = now(); now() - from < 1.0;) {
  }
  return 0;
}

// An engine function slower than any the book binds: two milliseconds.
void slowEngineCall() {
  auto now = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  };
  for (const double from = now(); now() - from < 2.0;) {
  }
}

// The time bound these tests set, in ms: the instruction budget is what
// their scripts meet, whatever the build and the machine's load; a script
// whose work no count sees meets this, and a test of the bound sets its own.
constexpr double kLongTimeBound = 10000;

struct Sandbox : testing::Test {
  // The title runs in its folder, which is also its root path.
  void SetUp() override {
    setTraceLevel(1);
    oldBound = host::Session::get().scriptTimeBound();
    host::Session::get().setScriptTimeBound(kLongTimeBound);
    oldRoot = File::getRootPath();
    File::setRootPath(dir.path().c_str());
    char cwd[4096];
    oldDir = ::getcwd(cwd, sizeof(cwd)) ? cwd : "";
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    sbtest::writeFile(script, kManager);
    start();
  }
  void TearDown() override {
    host::Session::get().setScriptTimeBound(oldBound);
    File::setRootPath(oldRoot.c_str());
    ASSERT_EQ(::chdir(oldDir.c_str()), 0);
  }
  // A fresh general state, with the manager script run and `page` at `ref`.
  void start() {
    ASSERT_TRUE(ScriptManager::instance().Init(script.c_str()));
    L = ScriptManager::instance().GetLuaState();
    lua_pushnumber(L, double(scriptbox::kMemoryBound));
    lua_setglobal(L, "bound");
    lua_register(L, "burn", burn);
    lua_tinker::def(L, "slow", &slowEngineCall);
    lua_tinker::class_add<Prop>(L, "Prop");
    lua_tinker::class_con<Prop>(L, &lua_tinker::constructor<Prop>::invoke);
    lua_tinker::class_mem<Prop>(L, "x", &Prop::x);
    lua_tinker::set(L, "prop", &thePage);
    lua_getglobal(L, "page");
    ref = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  // Calls page:method() as the engine calls a page script's handler.
  void call(const char* method) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_tinker::CallTableMethod(L, ref, method, 1, 0);
    ASSERT_EQ(lua_gettop(L), 0);
  }
  double ran() {
    lua_getglobal(L, "page");
    lua_getfield(L, -1, "ran");
    double n = lua_tonumber(L, -1);
    lua_pop(L, 2);
    return n;
  }
  bool truth(const std::string& expression) {
    if (luaL_dostring(L, ("return " + expression).c_str()) != 0) {
      ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
      lua_settop(L, 0);
      return false;
    }
    const bool yes = lua_toboolean(L, -1) != 0;
    lua_settop(L, 0);
    return yes;
  }
  sbtest::TempDir dir;
  const std::string script = dir.file("ScriptManager.lua");
  std::string oldRoot, oldDir;
  double oldBound = 0;
  lua_State* L = nullptr;
  int ref = 0;
};

TEST_F(Sandbox, ACallThatRunsPastItsBudgetOrTimeEndsNamingTheScriptOnceAndTheNextCallsRun) {
  const struct {
    const char* method;
    const char* limit;
  } cases[] = {
      {"Spin", "ran past its instruction budget"},
      {"Shielded", "ran past its instruction budget"},
      {"Coroutine", "ran past its instruction budget"},
      // the matcher's backtracking, an error handler that loops, and work
      // in the table and string functions: counted as instructions
      {"Pattern", "ran past its instruction budget"},
      {"LongPattern", "ran past its instruction budget"},
      {"Handler", "ran past its instruction budget"},
      {"HandlerOfAnError", "ran past its instruction budget"},
      {"Sort", "ran past its instruction budget"},
      {"Needle", "ran past its instruction budget"},
      {"Shift", "ran past its instruction budget"},
      // work in C that nothing counts: the clock ends it, at the bound set
      {"Burn", "ran past its time bound (200000 instructions and 20 ms a call"},
      {"ClassMetamethod", "ran past its instruction budget"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    host::Session::get().setScriptTimeBound(std::string(c.method) == "Burn" ? 20 : kLongTimeBound);
    start();
    CaptureStdout();
    call(c.method);
    call("Count");
    call(c.method);  // stopped again, not said again
    call("Count");
    const std::string said = GetCapturedStdout();
    EXPECT_NE(said.find("script " + script + ":"), std::string::npos) << said;
    EXPECT_NE(said.find(c.limit), std::string::npos) << said;
    EXPECT_EQ(sbtest::count(said, "stopped"), 1) << said;
    EXPECT_EQ(ran(), 2);
  }
}

// A script can reach no finaliser: not an engine object's (getmetatable
// gives its class table, which takes no "__gc" by any write), not a file
// handle's (getmetatable gives false), not a data member's; Lua would run
// one with no hook. The engine's own finalisers still run.
TEST_F(Sandbox, ScriptsCannotSetAFinaliserAndTheEnginesStillRun) {
  sbtest::writeFile(dir.file("words.txt"), "one\n");
  EXPECT_TRUE(truth("getmetatable(prop) == Prop and getmetatable(io.open('words.txt')) == false"));
  EXPECT_TRUE(truth("getmetatable(rawget(Prop, 'x')) == false and prop.x == 1"));
  Prop::destroyed = 0;
  CaptureStdout();
  call("Finalisers");
  const std::string said = GetCapturedStdout();
  EXPECT_TRUE(truth("finalised == true and refused == 5")) << said;
  EXPECT_EQ(Prop::destroyed, 100);
  start();  // closing the state runs every finaliser left
}

// The engine's own look-ups into the state (the manager's table at each
// frame, a method of a page's instance) run a script's metamethods as
// calls into it: bounded, and an error there is traced, not the end of the
// process. The engine's own globals are set raw.
TEST_F(Sandbox, TheEnginesLookUpsRunProtectedAndBoundedAndItsGlobalsAreSetRaw) {
  const struct {
    const char* setUp;
    const char* said;
  } cases[] = {
      {"ScriptManager = nil setmetatable(_G, {__index = function() while true do end end})",
       "ran past its instruction budget"},
      {"ScriptManager = nil setmetatable(_G, {__index = function(t, k) error('no ' .. k) end})", "no ScriptManager"},
      {"setmetatable(page, {__index = function() while true do end end})", "ran past its instruction budget"},
      {"setmetatable(page, {__index = function(t, k) error('no ' .. k) end})", "no Missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setUp);
    start();
    ASSERT_EQ(luaL_dostring(L, c.setUp), 0);
    CaptureStdout();
    ScriptManager::instance().Update(0.016f);
    ScriptManager::instance().Update(0.016f);
    call("Missing");
    call("Count");
    const std::string said = GetCapturedStdout();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(ran(), 1);
  }
  start();
  ASSERT_EQ(luaL_dostring(L, "setmetatable(_G, {__newindex = function() while true do end end,"
                             " __index = function() while true do end end})"),
            0);
  lua_tinker::set(L, "another", &thePage);
  lua_tinker::def(L, "twice", &ScriptManager::Print);
  lua_tinker::class_add<Prop>(L, "Prop");
  EXPECT_TRUE(truth("rawget(_G, 'another') ~= nil and rawget(_G, 'twice') ~= nil and rawget(_G, 'Prop') ~= nil"));
}

// A memory stop names the script whose code asked (not the page's handler
// that called it); opening a file to write is refused, said once a script.
TEST_F(Sandbox, AMemoryStopNamesTheScriptThatAskedAndWritingIsRefusedOnceAScript) {
  sbtest::writeFile(dir.file("Media.lua"), "function Double()\n  local s = 'x'\n  for i = 1, 40 do s = s .. s end\nend\n");
  sbtest::writeFile(dir.file("words.txt"), "one\n");
  CaptureStdout();
  call("Film");
  call("Write");
  call("Write");
  const std::string said = GetCapturedStdout();
  EXPECT_NE(said.find("script Media.lua:3 stopped"), std::string::npos) << said;
  EXPECT_NE(said.find("needed more than its memory bound"), std::string::npos) << said;
  EXPECT_EQ(sbtest::count(said, "refused (scripts only read files)"), 1) << said;
  EXPECT_NE(said.find("with mode \"w\""), std::string::npos) << said;
  EXPECT_EQ(sbtest::readFile(dir.file("words.txt")), "one\n");
}

// An engine function that runs a book script, as turning a page runs the
// HUD's: the call the engine makes inside the script's call.
void runHudEvent() { lua_tinker::CallTableMethod(ScriptManager::instance().GetLuaState(), "Hud", "OnEvent", 0, 0); }

// A stop names the script whose call spent the bound, not the scripts the
// engine called for it: the outermost call at its own position, and the
// chain it came through; a memory stop names the script whose calls made
// the memory grow; a file's source that spends the budget, or does not
// compile, is named itself. Each is said once.
TEST_F(Sandbox, AStopNamesTheScriptWhoseCallSpentTheBoundOnce) {
  sbtest::writeFile(dir.file("HUD.lua"),
                    "Hud = {}\nfunction Hud.OnEvent()\n  local n = 0\n  for i = 1, 20000 do n = n + i end\n"
                    "  return n\nend\n");
  sbtest::writeFile(dir.file("Media.lua"),
                    "media = {}\nfunction media.Film()\n  while true do runHudEvent() end\nend\n");
  sbtest::writeFile(dir.file("Keep.lua"), "keep = {}\nkept = {}\nfunction keep.Hoard(from)\n  for i = from, from + 37 do "
                                          "kept[#kept + 1] = string.rep(string.char(40 + i), 100000) end\nend\n");
  sbtest::writeFile(dir.file("Turn.lua"), "turn = {}\nfunction turn.Go() return #string.rep('y', 1000000) end\n");
  sbtest::writeFile(dir.file("Loader.lua"),
                    "loader = {}\nfunction loader.Big() local f = loadfile('Big.lua') if f then f() end end\n"
                    "function loader.Bad() return loadfile('Bad.lua') end\n");
  sbtest::writeFile(dir.file("Big.lua"), std::string(1u << 20, ' '));
  sbtest::writeFile(dir.file("Bad.lua"), "x = = 1\n");
  lua_tinker::def(L, "runHudEvent", &runHudEvent);
  ASSERT_EQ(luaL_dostring(L, "dofile('HUD.lua') dofile('Media.lua') dofile('Keep.lua') dofile('Turn.lua') dofile('Loader.lua')"), 0)
      << lua_tostring(L, -1);
  const auto run = [&](const char* table, const char* method, int from = 0) {
    if (from) lua_pushnumber(L, from);
    lua_tinker::CallTableMethod(L, table, method, from ? 1 : 0, 0);
    ASSERT_EQ(lua_gettop(L), 0);
  };

  CaptureStdout();
  run("media", "Film");
  run("media", "Film");
  run("Hud", "OnEvent");  // the HUD's own calls are not stopped
  std::string said = GetCapturedStdout();
  EXPECT_NE(said.find("script Media.lua:3 (through HUD.lua:4) stopped (general state): it ran past its instruction "
                      "budget"),
            std::string::npos)
      << said;
  EXPECT_EQ(sbtest::count(said, "stopped"), 1) << said;

  // 7.6 MB kept by two calls of the hoarder's; the next script that asks
  // for a megabyte meets the bound.
  CaptureStdout();
  run("keep", "Hoard", 1);
  run("keep", "Hoard", 39);
  run("turn", "Go");
  run("turn", "Go");
  said = GetCapturedStdout();
  EXPECT_NE(said.find("script Keep.lua (its calls hold "), std::string::npos) << said;
  EXPECT_NE(said.find("; Turn.lua:2 asked for more) stopped (general state): it needed more than its memory bound"),
            std::string::npos)
      << said;
  EXPECT_EQ(sbtest::count(said, "stopped"), 1) << said;
  ASSERT_EQ(luaL_dostring(L, "kept = nil"), 0);
  lua_gc(L, LUA_GCCOLLECT, 0);

  CaptureStdout();
  run("loader", "Big");
  run("loader", "Bad");
  run("loader", "Bad");
  said = GetCapturedStdout();
  EXPECT_NE(said.find("script Big.lua (loaded by Loader.lua:2) stopped (general state): it ran past its instruction "
                      "budget"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("script Loader.lua"), std::string::npos) << said;
  EXPECT_EQ(sbtest::count(said, "script Bad.lua does not load (loaded by Loader.lua:3) (general state): Bad.lua:1:"), 1)
      << said;
}

// The thread's processor clock, a system call, is read once a call, and
// again only when the call may be near its time bound.
TEST_F(Sandbox, TheThreadsClockIsReadOnceACallUnlessItsBoundMayBeNear) {
  const auto reads = [&] { return scriptbox::usage(L).threadClockReads; };
  // One call into the state: page:method().
  const auto callOnce = [&](const char* method) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_getfield(L, -1, method);
    lua_insert(L, -2);
    scriptbox::pcall(L, 1, 0, 0);
    lua_settop(L, 0);
  };
  CaptureStdout();
  long before = reads();
  callOnce("Count");
  EXPECT_EQ(reads() - before, 1);
  before = reads();
  callOnce("Spin");  // ended by its budget, long before the bound
  EXPECT_EQ(reads() - before, 1);
  start();
  host::Session::get().setScriptTimeBound(20);
  before = reads();
  callOnce("Burn");
  EXPECT_GE(reads() - before, 2);
  const std::string said = GetCapturedStdout();
  EXPECT_NE(said.find("ran past its time bound (200000 instructions and 20 ms a call"), std::string::npos) << said;
}

// Made in C, what its few instructions cannot show: the bytes count
// against the budget, so the call ends after a few hundred turns, not tens
// of thousands (some gigabytes copied).
TEST_F(Sandbox, ACallThatMakesLargeStringsInALoopEndsOnItsBudgetWithinAFewHundredTurns) {
  CaptureStdout();
  call("Churn");
  const std::string said = GetCapturedStdout();
  EXPECT_NE(said.find("ran past its instruction budget"), std::string::npos) << said;
  EXPECT_TRUE(truth("churned > 10 and churned < 1000")) << said;
  call("Count");
  EXPECT_EQ(ran(), 1);
}

// A result the state already holds (Lua keeps one copy of each string):
// nothing new is made, so the allocator charges nothing, yet each call
// copies and compares every byte of it. Charged by those bytes, a loop of
// such calls ends on its budget within a few turns, however long the time
// bound (it ran some 30,000 turns, seconds of the processor's time).
TEST_F(Sandbox, ACallThatMakesAStringTheStateHoldsIsChargedByItsBytes) {
  host::Session::get().setScriptTimeBound(600000);
  const struct {
    const char* prelude;
    const char* statement;
  } loops[] = {
      {"local kept = string.rep('ab', 1e6)", "string.rep('ab', 1e6)"},
      {"local s = string.rep('a', 2e6)", "s:sub(1, -1)"},
      {"local s = string.rep('a', 2^20) local t = {s, s} local kept = table.concat(t)", "table.concat(t)"},
  };
  for (const auto& loop : loops) {
    SCOPED_TRACE(loop.statement);
    start();
    const std::string method = std::string("function page.Case(self)\n") + loop.prelude +
                               "\nturns = 0 while true do " + loop.statement + " turns = turns + 1 end\nend";
    ASSERT_EQ(luaL_dostring(L, method.c_str()), 0) << lua_tostring(L, -1);
    CaptureStdout();
    call("Case");
    const std::string said = GetCapturedStdout();
    EXPECT_NE(said.find("ran past its instruction budget"), std::string::npos) << said;
    EXPECT_TRUE(truth("turns >= 1 and turns < 10")) << said;
  }
}

// A ".." whose result equals a string the state holds is one instruction
// that copies and compares all its bytes, and allocates nothing: no count
// sees it. While the state holds megabytes the budget and the clock are
// looked at every few dozen instructions (a call of 400 counts them; at a
// thousand a look it counted none), so a loop of such ".." ends on its time
// bound within a few turns of it (it ran 140 turns, some 20 ms, before the
// first look).
TEST_F(Sandbox, WhileTheStateHoldsMegabytesTheClockIsLookedAtEveryFewDozenInstructions) {
  ASSERT_EQ(luaL_dostring(L, "A, B = string.rep('a', 2^20), string.rep('b', 2^20) kept = A .. B\n"
                             "function page.Short(self) for i = 1, 400 do end end\n"
                             "function page.Join(self)\n"
                             "  local a, b = A, B\n"
                             "  while true do local s = a .. b end\n"
                             "end"),
            0);
  call("Short");
  EXPECT_GE(scriptbox::usage(L).peakInstructions, 300);
  host::Session::get().setScriptTimeBound(1);
  CaptureStdout();
  call("Join");
  const std::string said = GetCapturedStdout();
  EXPECT_NE(said.find("script [string \"A, B = string.rep('a', 2^20)"), std::string::npos) << said;
  EXPECT_NE(said.find("ran past its time bound"), std::string::npos) << said;
}

// A call counts each instruction it runs, and each one a coroutine it
// resumes runs, however short the call or the coroutine's turn and whatever
// the hook's period (shorter while the state holds much). They were counted
// in whole periods, the rest dropped: a call, or a coroutine's turn, shorter
// than a period counted nothing, so the same work counted more or less by
// what the state held.
TEST_F(Sandbox, ACallCountsEachInstructionWhateverTheHooksPeriod) {
  const char* const bodies[] = {
      "for i = 1, N do end",
      "coroutine.resume(coroutine.create(function() for i = 1, N do end end))",
      "coroutine.wrap(function() for i = 1, N do end coroutine.yield() end)()",
      // turns far shorter than a period, each coroutine's last
      "for k = 1, 100 do coroutine.wrap(function() for i = 1, N / 100 do end end)() end",
  };
  const auto counted = [&](const char* body, int n, int held) {
    start();
    const std::string code = "N = " + std::to_string(n) + " ballast = string.rep('x', " + std::to_string(held) +
                             ")\nfunction page.Case(self) " + body + " end";
    EXPECT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
    call("Case");
    return scriptbox::usage(L).peakInstructions;
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    const long small = counted(body, 20000, 0);
    for (const int held : {0, 300 << 10, 2 << 20}) {
      SCOPED_TRACE(held);
      EXPECT_EQ(counted(body, 20400, held) - small, 400);
    }
  }
}

// table.concat's result is charged once, as the same bytes joined by ".."
// are: by the allocator as it is made (it was charged by its row as well,
// twice in all).
TEST_F(Sandbox, ATableConcatChargesTheBytesItJoinsOnce) {
  const auto charged = [this](const char* join) {
    start();
    const std::string method = std::string("A, B = string.rep('a', 2^19), string.rep('b', 2^19)\n"
                                           "function page.Join(self) joined = ") + join + " end";
    EXPECT_EQ(luaL_dostring(L, method.c_str()), 0) << lua_tostring(L, -1);
    call("Join");
    EXPECT_TRUE(truth("#joined == 2^20"));
    return scriptbox::usage(L).peakInstructions;
  };
  const long byConcat = charged("table.concat({A, B})"), byOperator = charged("A .. B");
  EXPECT_GE(byOperator, long((1u << 20) / scriptbox::kBytesPerInstruction));
  EXPECT_LE(byConcat, byOperator + byOperator / 10) << "table.concat " << byConcat << ", \"..\" " << byOperator;
}

TEST_F(Sandbox, ACallThatGrowsPastTheMemoryBoundEndsAndWhatItMadeIsFreed) {
  for (const char* method : {"Hoard", "TwoLargeStrings"}) {
    SCOPED_TRACE(method);
    start();
    CaptureStdout();
    call(method);
    const std::string said = GetCapturedStdout();
    EXPECT_NE(said.find("script " + script), std::string::npos) << said;
    EXPECT_NE(said.find("needed more than its memory bound"), std::string::npos) << said;
    EXPECT_LT(scriptbox::usage(L).bytes, scriptbox::kMemoryBound / 4);
    call("Count");
    EXPECT_EQ(ran(), 1);
  }
}

TEST_F(Sandbox, ScriptsGetNoShellNoNativeCodeNoPrecompiledChunksAndReadOnlyInsideTheTitle) {
  sbtest::writeFile(dir.file("words.txt"), "one\ntwo\n");
  sbtest::writeFile(dir.file("part.lua"), "return 40 + 2");
  const std::string outside = "/etc/hostname";
  const std::string refused[] = {
      "os.execute == nil and os.exit == nil and os.remove == nil and os.rename == nil",
      "os.tmpname == nil and os.getenv == nil and os.setlocale == nil",
      "io.popen == nil and io.write == nil and io.read == nil and io.output == nil and io.input == nil",
      "io.open('" + outside + "') == nil",
      "io.open('" + dir.file("words.txt") + "', 'w') == nil and io.open('words.txt', 'a+') == nil",
      "io.open('words.txt', 'r+') == nil and io.open('words.txt', 'rb+') == nil and io.open('words.txt', 'ab') == nil",
      "io.open('words.txt', 'wx') == nil and io.open('words.txt', 'rw') == nil",
      "io.open('words.txt', 'rbe') == nil and io.open('words.txt', 'rbm') == nil and io.open('words.txt', 'rm') == nil",
      "io.open('../" + dir.file("words.txt") + "') == nil and io.open('a/../../words.txt') == nil",
      "not pcall(io.lines, '" + outside + "') and not pcall(io.lines)",
      "package == nil and require == nil and module == nil and debug == nil and newproxy == nil",
      "loadfile('" + outside + "') == nil and not pcall(dofile, '" + outside + "')",
      "loadfile('../part.lua') == nil and loadfile('" + dir.path() + "../x/part.lua') == nil",
      "loadstring(string.dump(function() end)) == nil",
      "loadstring('\\27Lua' .. string.rep('x', 40)) == nil",
      "load(function() local c = dumped; dumped = nil; return c end) == nil",
      // the string library's loops in C, which the budget does not see
      "not pcall(string.rep, 'x', 1e9) and not pcall(string.rep, 'xy', 2^31 - 1)",
      "not pcall(string.find, 'a', string.rep('a?', 1000)) and not pcall(string.gsub, 'a', string.rep('.-', 300), '')",
  };
  ASSERT_EQ(luaL_dostring(L, "dumped = string.dump(function() end)"), 0);
  for (const std::string& expression : refused) {
    CaptureStdout();  // each refusal is traced
    const bool held = truth(expression);
    GetCapturedStdout();
    EXPECT_TRUE(held) << expression;
  }
  // What a book's scripts use still works, files inside the title folder
  // read by relative path or under the title's root.
  const std::string kept[] = {
      "os.time() > 0 and os.clock() >= 0 and type(os.date('%Y')) == 'string' and os.difftime(2, 1) == 1",
      "io.open('words.txt'):read('*a') == 'one\\ntwo\\n'",
      "io.type(io.open('" + dir.file("words.txt") + "', 'rb')) == 'file'",
      // the reading modes scripts use
      "io.open('words.txt', 'rt'):read('*l') == 'one' and io.open('words.txt', 'rb'):read(3) == 'one'",
      "(function() local n = 0 for l in io.lines('words.txt') do n = n + 1 end return n end)() == 2",
      "loadfile('part.lua')() == 42 and dofile('" + dir.file("part.lua") + "') == 42",
      "loadstring('return 1 + 1')() == 2",
      "(function() local n = 0 return load(function() n = n + 1 return ({'return ', '7'})[n] end)() end)() == 7",
      "string.match('Step3', '^Step(%d)$') == '3' and table.concat({1, 2}, ',') == '1,2' and math.floor(2.5) == 2",
      "string.rep('ab', 3) == 'ababab' and ('x'):rep(2) == 'xx' and ('a b'):gsub('%s', '') == 'ab'",
      "(function() local n = 0 for w in string.gmatch('one two', '%a+') do n = n + 1 end return n end)() == 2",
      "coroutine.resume(coroutine.create(function() coroutine.yield() end))",
      "select('#', pcall(error)) == 2 and setmetatable({}, {}) ~= nil and tostring(nil) == 'nil'",
      // counts as the library reads them: cut to a C int
      "select(2, ('abc'):gsub('', 'x', 2^32 + 1)) == 1 and ('abc'):gsub('', 'x', 2^32 + 1) == 'xabc'",
      "select(2, ('abc'):gsub('', 'x', 2^31)) == 0 and select(2, ('abc'):gsub('', 'x', -2^31 - 1)) == 4",
      "string.rep('', 1e15) == '' and string.rep('x', 2^32 + 2) == 'xx' and string.rep('ab', -1) == ''",
      "unpack({1, 2, 3}, 2^32 + 2) == 2 and select('#', unpack({}, 1, 8)) == 8",
      // a plain search's needle may be longer than a pattern may be
      "string.find(string.rep('a', 600), string.rep('a', 600), 1, true) == 1",
      "string.find('abc', string.rep('b', 600), 1, true) == nil and string.find('abc', string.rep('b', 600)) == nil",
      "not pcall(string.find, 'abc', string.rep('b?', 300))",
      // error levels and argument errors name the script's call through the bounds
      "select(2, pcall(function() error('x') end)):find(':1: x$') ~= nil",
      "select(2, pcall(function() string.rep() end)):find(\"to 'rep'\") ~= nil",
      "getfenv(1) == _G and (function() local e = setmetatable({}, {__index = _G}) setfenv(1, e) return getfenv(1) == e end)()",
      "next({}) == nil and select('#', ipairs({})) == 3 and select('#', pairs({})) == 3",
  };
  for (const std::string& expression : kept) {
    SCOPED_TRACE(expression);
    EXPECT_TRUE(truth(expression));
  }
}

// Every function a script can reach, looped as hard as a script can: each
// call ends within its bound, by a limit, in one trace naming the script,
// and the next call runs. A row for each row of the sandbox's table of
// bounds; each runs in a child process, so that a crash or a hang of the
// old code fails its row rather than the whole run.
TEST_F(Sandbox, EveryFunctionAScriptCanReachEndsWithinItsBoundWhateverItsArguments) {
  sbtest::writeFile(dir.file("words.txt"), "one\ntwo\n");
  sbtest::writeFile(dir.file("long.lua"), std::string(2u << 20, ' '));
  // A number read from a file of 24 MB of spaces: the C library skips them all.
  sbtest::writeFile(dir.file("spaces.txt"), std::string(24u << 20, ' '));
  const char* const big = "local s = string.rep('a', 2^20) local t = {} for i = 1, 4000 do t[i] = 'x' end";
  const struct {
    const char* library;
    const char* name;
    const char* prelude;
    const char* statement;
  } rows[] = {
      {"", "assert", "", "assert(true)"},
      {"", "collectgarbage", "local kept = {} for i = 1, 2e4 do kept[i] = {} end", "collectgarbage()"},
      {"", "dofile", "", "dofile('long.lua')"},
      {"", "error", "", "pcall(error, 'x')"},
      {"", "gcinfo", "", "gcinfo()"},
      {"", "getfenv", "", "getfenv(1)"},
      {"", "getmetatable", "", "getmetatable('')"},
      {"", "ipairs", "", "ipairs({})"},
      {"", "load", "local s = string.rep(' ', 2^21)",
       "local n = 0 load(function() n = n + 1 if n == 1 then return s end end)"},
      {"", "loadfile", "", "loadfile('long.lua')"},
      {"", "loadstring", "local s = string.rep(' ', 2^21)", "loadstring(s)"},
      {"", "next", "", "next({1})"},
      {"", "pairs", "", "pairs({})"},
      {"", "pcall", "", "pcall(type, 1)"},
      {"", "print", "", "print()"},
      {"", "rawequal", "", "rawequal(1, 1)"},
      {"", "rawget", "", "rawget({}, 1)"},
      {"", "rawset", "", "rawset({}, 1, 1)"},
      {"", "select", "", "select('#', 1, 2)"},
      {"", "setfenv", "local f = function() end", "setfenv(f, _G)"},
      {"", "setmetatable", "", "setmetatable({}, nil)"},
      {"", "tonumber", "local s = string.rep(' ', 2^20) .. '1'", "tonumber(s)"},
      {"", "tostring", "", "tostring(1)"},
      {"", "type", "", "type(1)"},
      {"", "unpack", "assert(select(2, pcall(unpack, {}, 0, 2^31 - 1)):find('too many results to unpack'))",
       "pcall(unpack, {}, -2^31, 0) pcall(unpack, {}, -10, 2^31 - 1)"},
      {"", "xpcall", "", "xpcall(type, type)"},
      {"coroutine", "create", "local f = function() end", "coroutine.create(f)"},
      {"coroutine", "resume", "local f = function() end", "coroutine.resume(coroutine.create(f), 1)"},
      {"coroutine", "running", "", "coroutine.running()"},
      {"coroutine", "status", "local f = function() end", "coroutine.status(coroutine.create(f))"},
      {"coroutine", "wrap", "local f = function() end", "coroutine.wrap(f)"},
      {"coroutine", "yield", "", "coroutine.wrap(function() coroutine.yield(1) end)()"},
      {"string", "byte", big, "pcall(string.byte, s, 1, -1)"},
      {"string", "char", "", "string.char(65, 66)"},
      {"string", "dump", "", "string.dump(function() end)"},
      {"string", "find", big, "string.find(s, string.rep('a', 600) .. 'b', 1, true)"},
      {"string", "format", "local f = string.rep('x', 2^20)", "string.format(f)"},
      {"string", "gfind", "", "if string.gfind then string.gfind('a', 'a') end"},
      {"string", "gmatch", big, "for w in string.gmatch(s, 'a*b') do end"},
      {"string", "gsub", big, "string.gsub(s, 'a', '%0%0')"},
      {"string", "len", "", "string.len('x')"},
      {"string", "lower", big, "s:lower()"},
      {"string", "match", big, "s:match('.-b')"},
      {"string", "rep", "", "string.rep('', 8e6)"},
      {"string", "reverse", big, "s:reverse()"},
      {"string", "sub", big, "s:sub(2)"},
      {"string", "upper", big, "s:upper()"},
      {"table", "concat", big, "table.concat(t, string.rep(',', 100))"},
      {"table", "foreach", big, "table.foreach(t, function() end)"},
      {"table", "foreachi", big, "table.foreachi(t, function() end)"},
      {"table", "getn", big, "table.getn(t)"},
      {"table", "insert", "", "pcall(table.insert, {}, -2^31, 1)"},
      {"table", "maxn", big, "table.maxn(t)"},
      {"table", "remove", big, "table.remove(t, 1) t[#t + 1] = 'x'"},
      {"table", "setn", "", "pcall(table.setn, {}, 1)"},
      // a comparator that runs no instruction and compiles 1 MB at each comparison
      {"table", "sort", "local s = string.rep(' ', 2^20) local t = {} for i = 1, 4000 do t[i] = s end",
       "pcall(table.sort, t, loadstring)"},
      // no instruction for the library's own comparisons, nor for a
      // comparator's `<`, of 4,000 references to one 4 MB string
      {"table", "sort", "local s = string.rep('a', 2^22) local t = {} for i = 1, 4000 do t[i] = s end",
       "table.sort(t)"},
      {"table", "sort", "local s = string.rep('a', 2^22) local t = {} for i = 1, 4000 do t[i] = s end",
       "table.sort(t, function(a, b) return a < b end)"},
      {"math", "abs", "", "math.abs(-1)"},
      {"math", "acos", "", "math.acos(1)"},
      {"math", "asin", "", "math.asin(1)"},
      {"math", "atan", "", "math.atan(1)"},
      {"math", "atan2", "", "math.atan2(1, 1)"},
      {"math", "ceil", "", "math.ceil(1.5)"},
      {"math", "cos", "", "math.cos(1)"},
      {"math", "cosh", "", "math.cosh(1)"},
      {"math", "deg", "", "math.deg(1)"},
      {"math", "exp", "", "math.exp(1)"},
      {"math", "floor", "", "math.floor(1.5)"},
      {"math", "fmod", "", "math.fmod(5, 2)"},
      {"math", "frexp", "", "math.frexp(5)"},
      {"math", "ldexp", "", "math.ldexp(1, 2)"},
      {"math", "log", "", "math.log(2)"},
      {"math", "log10", "", "math.log10(2)"},
      {"math", "max", "", "math.max(1, 2, 3)"},
      {"math", "min", "", "math.min(1, 2, 3)"},
      {"math", "mod", "", "if math.mod then math.mod(5, 2) end"},
      {"math", "modf", "", "math.modf(1.5)"},
      {"math", "pow", "", "math.pow(2, 2)"},
      {"math", "rad", "", "math.rad(1)"},
      {"math", "random", "", "math.random()"},
      {"math", "randomseed", "", "math.randomseed(1)"},
      {"math", "sin", "", "math.sin(1)"},
      {"math", "sinh", "", "math.sinh(1)"},
      {"math", "sqrt", "", "math.sqrt(2)"},
      {"math", "tan", "", "math.tan(1)"},
      {"math", "tanh", "", "math.tanh(1)"},
      {"os", "clock", "", "os.clock()"},
      {"os", "date", "local f = string.rep('%c', 1e5)", "os.date(f)"},
      {"os", "difftime", "", "os.difftime(2, 1)"},
      {"os", "time", "", "os.time()"},
      {"io", "open", "", "io.open('words.txt'):close()"},
      {"io", "lines", "", "io.lines('words.txt')"},
      {"io", "type", "", "io.type(1)"},
      {"file", "close", "", "io.open('words.txt'):close()"},
      {"file", "flush", "local f = io.open('words.txt')", "f:flush()"},
      {"file", "lines", "local f = io.open('spaces.txt')", "for l in f:lines() do end f:seek('set', 0)"},
      {"file", "read", "local f = io.open('spaces.txt')", "f:seek('set', 0) f:read('*n')"},
      {"file", "seek", "local f = io.open('words.txt')", "f:seek('set', 0)"},
      {"file", "setvbuf", "local f = io.open('words.txt')", "f:setvbuf('full')"},
      {"file", "write", "local f = io.open('words.txt')", "f:write(string.rep('x', 1000))"},
      {"returned", "pairs' and ipairs' iterators", "", "for k in pairs({1, 2}) do end for i in ipairs({1}) do end"},
      {"returned", "gmatch's iterator", big, "for w in s:gmatch('a-b') do end"},
      {"returned", "coroutine.wrap's function", "", "coroutine.wrap(function() end)()"},
      {"returned", "lines' iterators", "", "for l in io.lines('spaces.txt') do end"},
      // An engine function slower than any the book binds, bound without a
      // row: its glue still looks at the clock. The engine's own rows are
      // walked in the title's state (GameStates' ScriptBoundsTest).
      {"engine", "slow", "", "slow()"},
  };
  std::set<std::string> tested;
  for (const auto& row : rows)
    if (std::string(row.library) != "engine") tested.insert(std::string(row.library) + "." + row.name);
  std::set<std::string> bounded;
  for (std::size_t i = 0; i < scriptbox::functionBoundCount(); ++i)
    if (std::string(scriptbox::functionBound(i).library) != "engine")
      bounded.insert(std::string(scriptbox::functionBound(i).library) + "." + scriptbox::functionBound(i).name);
  EXPECT_EQ(tested, bounded);

  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.library) + "." + row.name);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(60);  // a hang of the old code ends the child, and fails the row
      const std::string method = std::string("function page.Case(self)\n") + row.prelude + "\nwhile true do " +
                                 row.statement + " end\nend";
      if (luaL_dostring(L, method.c_str()) != 0) {
        std::fprintf(stderr, "row does not compile: %s\n", lua_tostring(L, -1));
        ::_exit(2);
      }
      // Every row's work is priced, so that a loop of it ends on the
      // instruction budget, on any build and machine, long before the time
      // bound these tests set. The test's engine function burns 2 ms of the
      // thread's time at each call, more than any the title binds: the
      // clock ends that loop, at a short bound set for it.
      const bool clocked = std::string(row.library) == "engine";
      host::Session::get().setScriptTimeBound(clocked ? 100 : kLongTimeBound);
      CaptureStdout();
      call("Case");
      call("Count");
      const std::string said = GetCapturedStdout();
      // (a file's source the row loads is named itself, loaded by the row)
      const bool named = said.find("[string \"function page.Case(self)...\"]:") != std::string::npos &&
                         sbtest::count(said, " stopped (general state)") == 1;
      const char* const limit = clocked ? "ran past its time bound" : "ran past its instruction budget";
      if (!named || said.find(limit) == std::string::npos || ran() != 1) {
        std::fprintf(stderr, "not stopped by \"%s\" naming the script once, ran %g; said: %.2000s\n", limit, ran(),
                     said.c_str());
        ::_exit(1);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)));
  }
}

// A function that asks the kernel for its work (a file opened, closed or
// moved in, the processor clock read, the time zone looked up) is charged
// for its system calls: a loop of it ends on the budget within a few
// hundred calls, not tens of thousands of the kernel's time.
TEST_F(Sandbox, AFunctionThatAsksTheKernelIsChargedForItsSystemCalls) {
  sbtest::writeFile(dir.file("words.txt"), "one\ntwo\n");
  const char* const statements[] = {
      "io.open('words.txt'):close()", "io.lines('words.txt')", "os.clock()",
      "f:seek('set', 0)",             "f:close() f = io.open('words.txt')", "os.date('%c')",
  };
  const double most = double(scriptbox::kCallBudget / scriptbox::kSystemCallInstructions);
  for (const char* statement : statements) {
    SCOPED_TRACE(statement);
    const std::string method = std::string("function page.Case(self)\nself.loops = 0 local f = io.open('words.txt')\n"
                                           "while true do ") +
                               statement + " self.loops = self.loops + 1 end\nend";
    ASSERT_EQ(luaL_dostring(L, method.c_str()), 0) << lua_tostring(L, -1);
    CaptureStdout();
    call("Case");
    GetCapturedStdout();
    lua_getglobal(L, "page");
    lua_getfield(L, -1, "loops");
    const double loops = lua_tonumber(L, -1);
    lua_pop(L, 2);
    EXPECT_GT(loops, 0);
    EXPECT_LE(loops, most);
  }
}

// What a script can reach is what the table of bounds lists: every
// function of the libraries a book's state opens, and of a file handle.
TEST(ScriptStates, EveryLibraryFunctionAScriptCanReachHasABound) {
  std::set<std::string> bounded;
  for (std::size_t i = 0; i < scriptbox::functionBoundCount(); ++i)
    bounded.insert(std::string(scriptbox::functionBound(i).library) + "." + scriptbox::functionBound(i).name);
  lua_State* L = scriptbox::newState("check");
  scriptbox::openBookLibraries(L);
  std::set<std::string> reachable;
  for (const char* library : {"", "coroutine", "string", "table", "math", "os", "io", "file"}) {
    if (*library == '\0')
      lua_pushvalue(L, LUA_GLOBALSINDEX);
    else if (std::string(library) == "file")
      luaL_getmetatable(L, LUA_FILEHANDLE);
    else
      lua_getfield(L, LUA_GLOBALSINDEX, library);
    ASSERT_TRUE(lua_istable(L, -1)) << library;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      if (lua_isfunction(L, -1) && std::string(lua_tostring(L, -2)).rfind("__", 0) != 0)
        reachable.insert(std::string(library) + "." + lua_tostring(L, -2));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_close(L);
  for (const std::string& name : reachable) EXPECT_EQ(bounded.count(name), 1u) << name;
  EXPECT_GT(reachable.size(), 80u);
}

TEST(ScriptStates, AnAchievementScriptThatSpinsIsStoppedInTheDefaultState) {
  setTraceLevel(1);
  ASSERT_EQ(crim::cmInit(), 0);
  CaptureStdout();
  EXPECT_EQ(crim::cmRunString("function main() while true do end end", nullptr, nullptr, nullptr, crim::cmOnError,
                              crim::cmOnError, nullptr),
            1);
  const std::string said = GetCapturedStdout();
  EXPECT_NE(said.find("ran past its instruction budget"), std::string::npos) << said;
  EXPECT_EQ(crim::cmRunString("function main() n = 5 end", nullptr, nullptr, nullptr, crim::cmOnError,
                              crim::cmOnError, nullptr),
            0);
  lua_State* L = crim::_internal::_current_lua_context();
  lua_getglobal(L, "n");
  EXPECT_EQ(lua_tonumber(L, -1), 5);
  lua_pop(L, 1);
  EXPECT_EQ(crim::cmUninit(), 0);
}

// The default state's allocator keeps crim::memUsed: from cmInit on it is
// the bytes the state holds, and cmReportMemory writes it.
TEST(ScriptStates, TheDefaultStatesBytesAreKeptByItsAllocator) {
  setTraceLevel(1);
  ASSERT_EQ(crim::cmInit(), 0);
  lua_State* L = crim::_internal::_current_lua_context();
  EXPECT_GT(crim::memUsed, 0u);
  EXPECT_EQ(crim::memUsed, scriptbox::usage(L).bytes);
  const std::size_t before = crim::memUsed;
  ASSERT_EQ(luaL_dostring(L, "kept = string.rep('x', 100000)"), 0);
  EXPECT_GE(crim::memUsed, before + 100000);
  EXPECT_EQ(crim::memUsed, scriptbox::usage(L).bytes);
  char expected[64];
  std::snprintf(expected, sizeof(expected), "Script memory used %f", double(crim::memUsed) / 1048576.0);
  CaptureStdout();
  crim::cmReportMemory();
  const std::string said = GetCapturedStdout();
  EXPECT_NE(said.find(expected), std::string::npos) << said;
  EXPECT_EQ(crim::cmUninit(), 0);
  EXPECT_EQ(crim::memUsed, 0u);
}

}  // namespace
