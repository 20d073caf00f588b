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
#include <unistd.h>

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
churned = 0
function page.Churn(self)
  -- few instructions a turn, each making and dropping strings of 64 KB in C
  while true do churned = churned + 1; local s = string.rep('x', 65536) .. churned end
end
)";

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

TEST_F(Sandbox, ACallThatRunsPastItsBudgetEndsNamingTheScriptOnceAndTheNextCallsRun) {
  for (const char* method : {"Spin", "Shielded", "Coroutine"}) {
    SCOPED_TRACE(method);
    start();
    CaptureStdout();
    call(method);
    call("Count");
    call(method);  // stopped again, not said again
    call("Count");
    const std::string said = GetCapturedStdout();
    EXPECT_NE(said.find("script " + script + ":"), std::string::npos) << said;
    EXPECT_NE(said.find("ran past its instruction budget"), std::string::npos) << said;
    EXPECT_EQ(said.find("ran past its instruction budget"), said.rfind("ran past its instruction budget")) << said;
    EXPECT_EQ(ran(), 2);
  }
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

}  // namespace
