// What a page script can reach in the title's state, walked as a script
// would walk it (the globals, the tables they hold, the metatables of those
// and of the engine's objects): every C function there is charged by its
// row of the table of bounds, and every row of the engine's is reached.
// Every row of the engine's has a measured call in the benchmark that its
// price is set from (ScriptRowCalls.h).
#include "GameStates/TitleScripts.h"
#include "ScriptRowCalls.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <gtest/gtest.h>
#include <lauxlib.h>

#include <set>
#include <string>

namespace {

struct Walk {
  lua_State* L;
  std::set<const void*> seen;
  std::set<std::string> unbounded;  // paths of C functions with no row
  std::set<std::string> engineRows;  // the engine's rows reached

  void value(int index, const std::string& path) {
    index = index > 0 ? index : lua_gettop(L) + index + 1;
    if (lua_iscfunction(L, index)) {
      const scriptbox::FunctionBound* row = scriptbox::boundOf(L, index);
      if (!row)
        unbounded.insert(path);
      else if (std::string(row->library) == "engine")
        engineRows.insert(row->name);
      return;
    }
    if (lua_istable(L, index)) {
      if (!seen.insert(lua_topointer(L, index)).second) return;
      lua_pushnil(L);
      while (lua_next(L, index)) {
        const std::string key =
            lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "[" + std::string(luaL_typename(L, -2)) + "]";
        value(lua_gettop(L), path + "." + key);
        lua_pop(L, 1);
      }
    }
    if ((lua_istable(L, index) || lua_isuserdata(L, index)) && lua_getmetatable(L, index)) {
      value(lua_gettop(L), path + "'s metatable");
      lua_pop(L, 1);
    }
  }
};

TEST(TitleScriptBounds, EveryFunctionAPageScriptReachesIsChargedByItsRow) {
  // No manager script: the state, its libraries and the engine's "print".
  // The achievements' scripts run in the script-coroutine state, which the
  // engine gives the badge functions too.
  testing::internal::CaptureStdout();
  ASSERT_EQ(crim::cmInit(), 0);
  ScriptManager::instance().Init("none.lua");
  lua_State* L = ScriptManager::instance().GetLuaState();
  ASSERT_NE(L, nullptr);
  bookscene::RegisterTitleScripts(L);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("has no bound"), std::string::npos) << said;

  // A context of its own, as the crim scripts' contexts are made.
  crim::_CMContext* context = crim::cmCreateContext("own context");
  ASSERT_NE(context, nullptr);
  crim::cmMakeCurrent(context);
  lua_State* own = crim::_internal::_current_lua_context();
  crim::cmMakeCurrent(nullptr);

  // Nothing is bound by a walk after the registrations: each bound its own.
  Walk walk{L, {}, {}, {}};
  for (lua_State* state : {L, crim::_internal::_current_lua_context(), own}) {
    walk.L = state;
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    walk.value(-1, state == L ? "_G" : state == own ? "own context's _G" : "coroutine state's _G");
    lua_pop(state, 1);
  }
  crim::cmDestroyContext(context);
  // An 8-byte integer's metatable, as a script holding one reaches it.
  lua_tinker::push_int64(crim::_internal::_current_lua_context(), 5, false);
  walk.L = crim::_internal::_current_lua_context();
  walk.value(-1, "an 8-byte integer");
  lua_pop(walk.L, 1);
  EXPECT_TRUE(walk.unbounded.empty()) << [&] {
    std::string list;
    for (const std::string& p : walk.unbounded) list += p + "\n";
    return list;
  }();
  EXPECT_NE(walk.engineRows.count("SetBadgeContentStringValue"), 0u);
  EXPECT_NE(walk.engineRows.count("TraceBreak"), 0u);
  EXPECT_EQ(crim::cmUninit(), 0);

  std::set<std::string> engineRows;
  for (std::size_t i = 0; i < scriptbox::functionBoundCount(); ++i)
    if (std::string(scriptbox::functionBound(i).library) == "engine")
      engineRows.insert(scriptbox::functionBound(i).name);
  EXPECT_EQ(walk.engineRows, engineRows);
  EXPECT_GT(walk.engineRows.size(), 120u);
}

// The benchmark the rows' prices are measured with has a call for each of
// the engine's rows, and each of its calls is a row's, in Lua that compiles.
TEST(TitleScriptBounds, EveryEngineRowHasAMeasuredCall) {
  std::set<std::string> rows, engineRows, measured;
  for (std::size_t i = 0; i < scriptbox::functionBoundCount(); ++i) {
    const scriptbox::FunctionBound& row = scriptbox::functionBound(i);
    rows.insert(std::string(row.library) + "/" + row.name);
    if (std::string(row.library) == "engine") engineRows.insert(row.name);
  }
  lua_State* L = luaL_newstate();
  for (const scriptrows::RowCall& call : scriptrows::kRowCalls) {
    SCOPED_TRACE(call.row);
    EXPECT_EQ(rows.count(std::string(call.library) + "/" + call.row), 1u);
    EXPECT_TRUE(measured.insert(std::string(call.library) + "/" + call.row).second) << "measured twice";
    for (const char* code : {call.prelude, call.call, call.after}) {
      EXPECT_EQ(luaL_loadstring(L, code), 0) << lua_tostring(L, -1);
      lua_settop(L, 0);
    }
  }
  lua_close(L);
  for (const std::string& row : engineRows) EXPECT_EQ(measured.count("engine/" + row), 1u) << row << " has no measured call";
}

}  // namespace
