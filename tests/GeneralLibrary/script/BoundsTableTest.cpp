// The table of bounds as the binding reads it: each priced row found by its
// key, and an engine function (a class's handlers too) charged by its row
// from the moment it is registered, one with no row taken away by the walk.
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

const scriptbox::FunctionBound* rowOf(std::string_view library, std::string_view name) {
  return scriptbox::pricedRow(scriptbox::rowKeyOn(scriptbox::rowKeyOfLibrary(library), name), library, name);
}

TEST(BoundsTable, EveryPricedRowIsFoundByItsKeyAndNothingElseIs) {
  std::size_t priced = 0;
  for (std::size_t i = 0; i < scriptbox::functionBoundCount(); ++i) {
    const scriptbox::FunctionBound& row = scriptbox::functionBound(i);
    SCOPED_TRACE(std::string(row.library) + "." + row.name);
    // A row charged where it runs ("returned") binds nothing.
    EXPECT_EQ(rowOf(row.library, row.name), row.price ? &row : nullptr);
    priced += row.price != nullptr;
  }
  EXPECT_GT(priced, 200u);
  // A name of one library under another, a name with a byte more or less.
  EXPECT_EQ(rowOf("engine", "assert"), nullptr);
  EXPECT_EQ(rowOf("", "WaitFrame"), nullptr);
  EXPECT_EQ(rowOf("engine", "WaitFram"), nullptr);
  EXPECT_EQ(rowOf("engine", "WaitFrames"), nullptr);
  EXPECT_EQ(rowOf("engine", std::string_view("WaitFrame\0", 10)), nullptr);
}

int answer(lua_State* L) {
  lua_pushinteger(L, 42);
  return 1;
}

struct Engine : lua_tinker::engine_object {
  int GetReadLevel() { return level; }
  int level = 3;
};

std::string rowName(lua_State* L, const char* chunk) {
  if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 1, 0) != 0) return lua_tostring(L, -1);
  const scriptbox::FunctionBound* row = scriptbox::boundOf(L, -1);
  std::string name = row ? std::string(row->library) + ":" + row->name : lua_isnil(L, -1) ? "nil" : "no row";
  lua_pop(L, 1);
  return name;
}

TEST(BoundsTable, AnEngineFunctionIsChargedByItsRowAsRegisteredAndOneWithNoRowIsTakenAwayByTheWalk) {
  lua_State* L = scriptbox::newState("bounds table");
  scriptbox::openBase(L);
  testing::internal::CaptureStdout();
  lua_tinker::init(L);
  lua_tinker::register_function(L, "WaitFrame", answer);
  lua_tinker::register_function(L, "NoSuchEngineFunction", answer);
  lua_tinker::class_add<Engine>(L, "WqEngine");
  lua_tinker::class_con<Engine>(L, &lua_tinker::constructor<Engine>::invoke);
  lua_tinker::class_def<Engine>(L, "GetReadLevel", &Engine::GetReadLevel);
  Engine engine;
  lua_tinker::set(L, "engine", &engine);
  const std::string registering = testing::internal::GetCapturedStdout();
  EXPECT_EQ(registering.find("has no bound"), std::string::npos) << registering;

  // Functions, a class's handlers and the 8-byte integers' handlers.
  EXPECT_EQ(rowName(L, "return WaitFrame"), "engine:WaitFrame");
  EXPECT_EQ(rowName(L, "return WqEngine.GetReadLevel"), "engine:WqEngine.GetReadLevel");
  EXPECT_EQ(rowName(L, "return WqEngine.__index"), "engine:class.__index");
  EXPECT_EQ(rowName(L, "return WqEngine.__newindex"), "engine:class.__newindex");
  EXPECT_EQ(rowName(L, "return __s64.__tostring"), "engine:class.__tostring");
  EXPECT_EQ(rowName(L, "return __u64.__le"), "engine:class.__le");
  EXPECT_EQ(rowName(L, "return NoSuchEngineFunction"), "no row");
  // A class table's own metatable, closed to scripts.
  ASSERT_TRUE(lua_tinker::push_class_table(L, "WqEngine"));
  ASSERT_TRUE(lua_getmetatable(L, -1));
  for (const char* handler : {"__call", "__newindex"}) {
    lua_getfield(L, -1, handler);
    const scriptbox::FunctionBound* row = scriptbox::boundOf(L, -1);
    EXPECT_EQ(row ? std::string(row->name) : "no row", std::string("class metatable.") + handler);
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  // The walk finds the one function with no row, and only it, and takes
  // it away; walked again, nothing.
  testing::internal::CaptureStdout();
  EXPECT_EQ(scriptbox::bindEngineBounds(L), 1);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("the engine's function NoSuchEngineFunction has no bound"), std::string::npos) << said;
  EXPECT_EQ(said.find("WaitFrame"), std::string::npos) << said;
  EXPECT_EQ(rowName(L, "return NoSuchEngineFunction"), "nil");
  EXPECT_EQ(rowName(L, "return WaitFrame"), "engine:WaitFrame");
  EXPECT_EQ(scriptbox::bindEngineBounds(L), 0);

  // Each runs as registered, its upvalues where it reads them.
  ASSERT_EQ(luaL_loadstring(L, "return WaitFrame() + engine:GetReadLevel()"), 0);
  ASSERT_EQ(scriptbox::pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
  EXPECT_EQ(lua_tointeger(L, -1), 45);
  lua_close(L);
}

}  // namespace
