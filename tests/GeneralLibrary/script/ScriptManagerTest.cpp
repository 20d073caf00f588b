/*
 * Runs the script manager and the Lua binder beneath it against real Lua states and checks results
 * through Lua globals, stack height and captured stdout. Tests on the manager go through one
 * fixture: a script is written to a temp folder, Init loads it, and later calls reach the state
 * that Init made. Tests must therefore call start() or Init before they touch L(). Stack height is
 * checked after most sequences, because a slot left behind by one call would shift the negative
 * indices of the next. The value conversions at the end use a bare state and no manager.
 */
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The title never closes the general state; the test process does, at its end.
struct CloseGeneralState : testing::Environment {
  void TearDown() override { ScriptManager::destroy(); }
};
// Registered while statics are initialised, so it is in place before the tests run. googletest
// takes ownership of the object and calls its TearDown after the last test.
testing::Environment* const gCloser = testing::AddGlobalTestEnvironment(new CloseGeneralState);

struct Scripts : testing::Test {
  void SetUp() override { setTraceLevel(1); }
  // One manager per process (a destroyed manual singleton stays dead); each
  // Init starts a fresh state.
  // Starts the general state with a manager script written to a temp folder.
  bool start(const std::string& source) {
    std::string path = dir.file("ScriptManager.lua");
    sbtest::writeFile(path, source);
    return sm().Init(path.c_str());
  }
  ScriptManager& sm() { return ScriptManager::instance(); }
  // Asked for anew on each use: Init replaces the state, so a pointer kept from before a start()
  // must not be used after it.
  lua_State* L() { return sm().GetLuaState(); }
  // Returns 0 on success. On failure the message stays on top of the stack, where the assertions'
  // lua_tostring(L(), -1) reads it.
  int run(const char* code) { return luaL_dostring(L(), code); }
  // An unset or non-numeric global reads as 0. The pop keeps the stack level, so the lua_gettop
  // checks that follow stay exact.
  double number(const char* global) {
    lua_getglobal(L(), global);
    double v = lua_tonumber(L(), -1);
    lua_pop(L(), 1);
    return v;
  }
  sbtest::TempDir dir;
};

// Update is declared with a dot, so dt is its first argument and no self is passed. CreateInstance
// ignores obj, which lets a caller hand in nil.
const char* kManager = R"(
total = 0
ScriptManager = {}
function ScriptManager.Update(dt) total = total + dt end
function ScriptManager.CreateInstance(name, obj)
  local inst = { name = name, hits = 0 }
  function inst.Hit(self, n) self.hits = self.hits + n end
  function inst.Fail(self) error("page broke") end
  return inst
end
)";

TEST_F(Scripts, UpdateCallsTheScriptTableEveryFrame) {
  ASSERT_TRUE(start(kManager));
  sm().Update(0.25f);
  sm().Update(0.5f);
  // 0.25 and 0.5 are exact in binary, so the sum is exactly 0.75 and would show a missed or
  // doubled call.
  EXPECT_DOUBLE_EQ(number("total"), 0.75);
  EXPECT_EQ(lua_gettop(L()), 0);
}

// The demo book's own manager updates its instances in the order they were
// made, whatever their addresses (which decide a table's own order): a run
// of the same input updates a page and its HUD in the same order.
TEST_F(Scripts, TheBooksManagerUpdatesInstancesInTheOrderMade) {
  ASSERT_TRUE(sm().Init((sbtest::sourceDir() + "/samples/DemoBook/CommonScripts/ScriptManager.lua").c_str()));
  // Each instance notes its number in order when updated. The garbage made at every third step
  // varies where the tables lie in memory. Dropping held[7] and collecting must remove instance 7,
  // so the manager's own list may not keep an instance alive.
  ASSERT_EQ(run(R"(
    order = {}
    ScriptManager.classes["Counted"] = {
      OnCreate = function(self) self.wantsUpdate = true end,
      Update = function(self) order[#order + 1] = self.object end,
    }
    held = {}
    for i = 1, 40 do
      held[i] = ScriptManager.CreateInstance("Counted", i)
      if i % 3 == 0 then local garbage = { {}, {}, {} } end
    end
    held[7] = nil
    collectgarbage("collect")
  )"), 0) << lua_tostring(L(), -1);
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(run("order = {}"), 0);
    sm().Update(0.03f);
    // want counts 1 to 40 and jumps from 6 to 8, so a complete frame leaves it at 41. A smaller
    // final value means that instances at the end were not updated.
    ASSERT_EQ(run(R"(
      local want = 1
      for _, made in ipairs(order) do
        if want == 7 then want = 8 end
        if made ~= want then error("updated " .. made .. " where " .. want .. " was due") end
        want = want + 1
      end
      if want ~= 41 then error("updated " .. (want - 1) .. " instances") end
    )"), 0) << lua_tostring(L(), -1);
  }
  // An instance made by an Update is not lost: it goes last, from the next frame.
  ASSERT_EQ(run(R"(
    ScriptManager.classes["Maker"] = {
      OnCreate = function(self) self.wantsUpdate = true end,
      Update = function(self)
        order[#order + 1] = self.object
        if not held[42] then held[42] = ScriptManager.CreateInstance("Counted", 42) end
      end,
    }
    held[41] = ScriptManager.CreateInstance("Maker", 41)
  )"), 0) << lua_tostring(L(), -1);
  // With 7 gone, 39 entries come before the Maker, so concatenating from index 40 gives the tail
  // alone: "41" in the frame that creates 42, then "41 42" in the next.
  for (const char* want : {"41", "41 42"}) {
    ASSERT_EQ(run("order = {}"), 0);
    sm().Update(0.03f);
    ASSERT_EQ(run("tail = table.concat(order, ' ', 40)"), 0) << lua_tostring(L(), -1);
    lua_getglobal(L(), "tail");
    EXPECT_STREQ(lua_tostring(L(), -1), want);
    lua_pop(L(), 1);
  }
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(Scripts, InstanceMethodsRunWithSelfAndFailuresLeaveTheStackAsItWas) {
  ASSERT_TRUE(start(kManager));
  lua_State* l = L();
  lua_pushstring(l, "keep me");  // a slot of the caller's own
  lua_tinker::PushTableMethod(l, "ScriptManager", "CreateInstance");
  lua_pushstring(l, "Page1");
  lua_pushnil(l);
  ASSERT_EQ(lua_pcall(l, 2, 1, 0), 0);
  // luaL_ref pops the new instance and stores it in the registry, so the stack is back to the
  // caller's one slot and ref stands for the instance from here on.
  int ref = luaL_ref(l, LUA_REGISTRYINDEX);

  sm().PushTable(ref);
  lua_pushnumber(l, 3);
  // The count of 2 includes self, pushed first by PushTable, and the number 3. The call must
  // consume both, which leaves only the caller's slot.
  sm().CallTableMethod(ref, "Hit", 2);
  EXPECT_EQ(lua_gettop(l), 1);
  sm().PushTable(ref);
  lua_getfield(l, -1, "hits");
  EXPECT_EQ(lua_tonumber(l, -1), 3);
  lua_settop(l, 1);

  // One capture spans all the failing calls, since googletest allows only one stdout capture at a
  // time. The messages are looked for afterwards.
  CaptureStdout();
  sm().PushTable(ref);
  sm().CallTableMethod(ref, "Fail", 1);  // raises
  EXPECT_EQ(lua_gettop(l), 1);
  sm().PushTable(ref);
  lua_pushnumber(l, 1);
  sm().CallTableMethod(ref, "Missing", 2);  // not a function
  EXPECT_EQ(lua_gettop(l), 1);
  lua_pushnumber(l, 1);
  // No table is registered under 9999. The pushed argument must still be removed although nothing
  // could be called.
  sm().CallTableMethod(9999, "Hit", 1);  // not a table
  EXPECT_EQ(lua_gettop(l), 1);
  lua_tinker::CallObjectMethod(l, ref, "Fail", 0, 0);
  EXPECT_EQ(lua_gettop(l), 1);
  std::string out = GetCapturedStdout();
  EXPECT_NE(out.find(" Function Call Error : "), std::string::npos);
  EXPECT_NE(out.find("page broke"), std::string::npos);
  EXPECT_NE(out.find("attempt to call `Missing' (not a function)"), std::string::npos);
  EXPECT_NE(out.find("attempt to call global `9999' (not a Table)"), std::string::npos);
  EXPECT_STREQ(lua_tostring(l, 1), "keep me");
}

TEST_F(Scripts, AMissingManagerTableIsTracedOnceNamingTheFile) {
  // One script is empty and the other runs but defines no table; both count as loaded. The whole
  // output is compared, so 100 updates may trace one line only, and the second start must trace it
  // again.
  for (const char* source : {"", "x = 1"}) {
    CaptureStdout();
    ASSERT_TRUE(start(source));
    for (int i = 0; i < 100; ++i) sm().Update(0.016f);
    EXPECT_EQ(GetCapturedStdout(), "ScriptManager/ScriptManager(24): script " + dir.file("ScriptManager.lua") +
                                       " defines no global table \"ScriptManager\"\n");
    EXPECT_EQ(lua_gettop(L()), 0);
  }
  // A table defined later is updated.
  ASSERT_EQ(run("n = 0 ScriptManager = { Update = function(dt) n = n + 1 end }"), 0);
  // The trace having been given does not end the search: the table is found by an update although
  // the script loaded without it.
  sm().Update(0.016f);
  EXPECT_EQ(number("n"), 1);
}

TEST_F(Scripts, ScriptFilesThatDoNotLoadOrRunAreReportedAndTheStateStaysUsable) {
  CaptureStdout();
  std::string missing = dir.file("CommonScripts/ScriptManager.lua");
  // Init is called directly because start() would create the file.
  EXPECT_FALSE(sm().Init(missing.c_str()));
  std::string out = GetCapturedStdout();
  // Named as the file it is, not with a second ".lua".
  EXPECT_NE(out.find("Error cannot load File " + missing + ". error: "), std::string::npos) << out;
  EXPECT_EQ(out.find(".lua.lua"), std::string::npos) << out;

  CaptureStdout();
  // Lines before the error have taken effect and the state is kept, so before reads 7 although
  // Init returned false.
  EXPECT_FALSE(start("before = 7\nerror('boom')\nafter = 1"));
  out = GetCapturedStdout();
  EXPECT_NE(out.find("can't execute File"), std::string::npos);
  EXPECT_NE(out.find("boom"), std::string::npos);
  EXPECT_EQ(number("before"), 7);
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(Scripts, PrintWritesOnlyItsFirstArgumentVerbatim) {
  ASSERT_TRUE(start("x = 1"));
  CaptureStdout();
  // The format marks are not expanded and 'two' is dropped. A table and nil print nothing, so four
  // calls give two lines.
  ASSERT_EQ(run("print('one %d %s', 'two') print(5) print({}) print(nil)"), 0);
  EXPECT_EQ(GetCapturedStdout(),
            "ScriptManager/ScriptManager(128): one %d %s\nScriptManager/ScriptManager(128): 5\n");
}

TEST_F(Scripts, DoRunnersReportErrorsWithACallStackThroughAlert) {
  ASSERT_TRUE(start("alerts = {}\nfunction _ALERT(t) alerts[#alerts + 1] = t end"));
  lua_State* l = L();
  // The error is raised inside f, called from the chunk, so there is a call stack to report. All
  // three failures end in _ALERT, which collects them in one table.
  lua_tinker::dostring(l, "function f() error('deep') end\nf()");
  lua_tinker::dobuffer(l, "this is not lua", 15);
  lua_tinker::call<void>(l, "nothing_here");
  EXPECT_EQ(lua_gettop(l), 0);
  ASSERT_EQ(run("joined = table.concat(alerts, '|')"), 0);
  lua_getglobal(l, "joined");
  std::string all = lua_tostring(l, -1);
  lua_pop(l, 1);
  EXPECT_NE(all.find("deep"), std::string::npos);
  EXPECT_NE(all.find("\t<call stack>"), std::string::npos);
  EXPECT_NE(all.find("->\t"), std::string::npos);
  EXPECT_NE(all.find("lua_tinker::dobuffer()"), std::string::npos);
  EXPECT_NE(all.find("lua_tinker::call() attempt to call global `nothing_here' (not a function)"),
            std::string::npos);
}

TEST(LuaValues, ReadConvertsAsTheBinderDefines) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  struct Case {
    const char* lua;
    long long asInt, asUnsigned, asShort, asUChar;
    bool asBool;
  } cases[] = {
      {"2", 2, 2, 2, 2, true},
      {"nil", 0, 0, 0, 0, false},
      {"-1.9", -1, 4294967295LL, -1, 255, true},
      {"70000.5", 70000, 70000, 4464, 112, true},
      {"'12'", 12, 12, 12, 12, true},
      {"1e300", -1, 4294967295LL, -1, 255, true},  // clamped, never undefined
      {"false", 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lua);
    luaL_dostring(L, (std::string("return ") + c.lua).c_str());
    EXPECT_EQ(lua_tinker::read<int>(L, -1), c.asInt);
    EXPECT_EQ(lua_tinker::read<unsigned>(L, -1), c.asUnsigned);
    EXPECT_EQ(lua_tinker::read<short>(L, -1), c.asShort);
    EXPECT_EQ(lua_tinker::read<unsigned char>(L, -1), c.asUChar);
    EXPECT_EQ(lua_tinker::read<bool>(L, -1), c.asBool);
    lua_settop(L, 0);
  }
  // The hand-written bindings' reads: clamped to int's range, not wrapped.
  struct IntCase {
    const char* lua;
    int value;
  } ints[] = {{"-7.9", -7},  {"2147483647.5", INT_MAX}, {"4294967301", INT_MAX}, {"-1e300", INT_MIN},
              {"0/0", 0},    {"1/0", INT_MAX},          {"'12'", 12}};
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.lua);
    luaL_dostring(L, (std::string("return ") + c.lua).c_str());
    EXPECT_EQ(lua_tinker::check_int(L, -1), c.value);
    EXPECT_EQ(lua_tinker::to_int(L, -1), c.value);
    lua_settop(L, 0);
  }
  lua_pushnumber(L, 5);
  EXPECT_STREQ(lua_tinker::read<const char*>(L, -1), "5");
  // A number converts to text, but a boolean has no string form in Lua's C API and reads as a null
  // pointer.
  lua_pushboolean(L, 1);
  EXPECT_EQ(lua_tinker::read<const char*>(L, -1), nullptr);
  lua_settop(L, 0);
  lua_tinker::init(L);
  // 2^40 does not fit 32 bits, so a push or read that narrowed it would lose the value.
  lua_tinker::push(L, 1LL << 40);
  EXPECT_EQ(lua_tinker::read<long long>(L, -1), 1LL << 40);
  lua_setglobal(L, "big");
  ASSERT_EQ(luaL_dostring(L, "s = tostring(big)"), 0);
  lua_getglobal(L, "s");
  EXPECT_STREQ(lua_tostring(L, -1), "1099511627776");
  lua_tinker::push(L, static_cast<const char*>(nullptr));
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_close(L);
}

}  // namespace
