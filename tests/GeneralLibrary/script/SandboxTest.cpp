// The limits of the title's script states: what page, UI and mini-game
// scripts may reach, and a call that runs for ever or grows without bound
// ends with a trace naming the script while the title goes on.
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

std::size_t bookrunCount(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The general state is closed at the process's end (ScriptManagerTest.cpp).
const char* kManager = R"(
ScriptManager = {}
function ScriptManager.Update(dt) end
page = { ran = 0 }
function page.Count(self) self.ran = self.ran + 1 end
function page.Spin(self) while true do end end
function page.Shielded(self)
  -- a script that catches the error of its own loops is stopped all the same
  while true do pcall(function() while true do end end) end
end
function page.Coroutine(self) coroutine.wrap(function() while true do end end)() end
function page.Hoard(self)
  local kept = {}
  while true do kept[#kept + 1] = string.rep('x', 100000) .. #kept end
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

struct Sandbox : testing::Test {
  // The title runs in its folder, which is also its root path.
  void SetUp() override {
    setTraceLevel(1);
    oldRoot = File::getRootPath();
    File::setRootPath(dir.path().c_str());
    char cwd[4096];
    oldDir = ::getcwd(cwd, sizeof(cwd)) ? cwd : "";
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    sbtest::writeFile(script, kManager);
    start();
  }
  void TearDown() override {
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
      // work in C that nothing counts: the clock ends it
      {"Burn", "ran past its time bound"},
      {"ClassMetamethod", "ran past its instruction budget"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    start();
    CaptureStdout();
    call(c.method);
    call("Count");
    call(c.method);  // stopped again, not said again
    call("Count");
    const std::string said = GetCapturedStdout();
    EXPECT_NE(said.find("script " + script + ":"), std::string::npos) << said;
    EXPECT_NE(said.find(c.limit), std::string::npos) << said;
    EXPECT_EQ(bookrunCount(said, "stopped"), 1u) << said;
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
  EXPECT_EQ(bookrunCount(said, "refused (scripts only read files)"), 1u) << said;
  EXPECT_NE(said.find("with mode \"w\""), std::string::npos) << said;
  EXPECT_EQ(sbtest::readFile(dir.file("words.txt")), "one\n");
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
      "io.open('../" + dir.file("words.txt") + "') == nil and io.open('a/../../words.txt') == nil",
      "not pcall(io.lines, '" + outside + "') and not pcall(io.lines)",
      "package == nil and require == nil and module == nil and debug == nil and newproxy == nil",
      "loadfile('" + outside + "') == nil and not pcall(dofile, '" + outside + "')",
      "loadfile('../part.lua') == nil and loadfile('" + dir.path() + "../x/part.lua') == nil",
      "loadstring(string.dump(function() end)) == nil",
      "loadstring('\\27Lua' .. string.rep('x', 40)) == nil",
      "load(function() local c = dumped; dumped = nil; return c end) == nil",
      // the string library's loops in C, which the budget does not see
      "not pcall(string.rep, '', 1e15) and not pcall(string.rep, 'x', 1e9)",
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
      "(function() local n = 0 for l in io.lines('words.txt') do n = n + 1 end return n end)() == 2",
      "loadfile('part.lua')() == 42 and dofile('" + dir.file("part.lua") + "') == 42",
      "loadstring('return 1 + 1')() == 2",
      "(function() local n = 0 return load(function() n = n + 1 return ({'return ', '7'})[n] end)() end)() == 7",
      "string.match('Step3', '^Step(%d)$') == '3' and table.concat({1, 2}, ',') == '1,2' and math.floor(2.5) == 2",
      "string.rep('ab', 3) == 'ababab' and ('x'):rep(2) == 'xx' and ('a b'):gsub('%s', '') == 'ab'",
      "(function() local n = 0 for w in string.gmatch('one two', '%a+') do n = n + 1 end return n end)() == 2",
      "coroutine.resume(coroutine.create(function() coroutine.yield() end))",
      "select('#', pcall(error)) == 2 and setmetatable({}, {}) ~= nil and tostring(nil) == 'nil'",
  };
  for (const std::string& expression : kept) {
    SCOPED_TRACE(expression);
    EXPECT_TRUE(truth(expression));
  }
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
