#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

namespace {

struct Animal : lua_tinker::engine_object {
  Animal() = default;
  explicit Animal(int l) : legs(l) {}
  virtual ~Animal() { ++destroyed; }
  int Legs() const { return legs; }
  void Grow(int n) { legs += n; }
  int legs = 4;
  static int destroyed;
};
int Animal::destroyed = 0;

struct Bird : Animal {
  Bird() : Animal(2) {}
  const char* Sing() { return "tweet"; }
  Animal Egg() { return Animal(0); }
  Animal& Self() { return *this; }
};

struct Rock : lua_tinker::engine_object {
  int weight = 9;
};

int Twice(int v) { return v * 2; }

struct Binding : testing::Test {
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_tinker::init(L);
    using namespace lua_tinker;
    class_add<Animal>(L, "Animal");
    class_con<Animal>(L, &constructor<Animal>::invoke);
    class_con<Animal>(L, &constructor<Animal, int>::invoke);  // the last one is in force
    class_def<Animal>(L, "Legs", &Animal::Legs);
    class_def<Animal>(L, "Grow", &Animal::Grow);
    class_mem<Animal>(L, "legs", &Animal::legs);
    class_add<Bird>(L, "Bird");
    class_inh<Bird, Animal>(L);
    class_def<Bird>(L, "Sing", &Bird::Sing);
    class_def<Bird>(L, "Egg", &Bird::Egg);
    class_def<Bird>(L, "Self", &Bird::Self);
    class_add<Rock>(L, "Rock");
    class_mem<Rock>(L, "weight", &Rock::weight);
    def(L, "Twice", &Twice);
    set(L, "bird", &bird);
    set(L, "rock", &rock);
    set(L, "nobody", static_cast<Animal*>(nullptr));
  }
  void TearDown() override { lua_close(L); }
  // Runs code; returns "" or the error message.
  std::string run(const char* code) {
    if (luaL_dostring(L, code) == 0) return "";
    std::string e = lua_tostring(L, -1);
    lua_pop(L, 1);
    return e;
  }
  double num(const char* expr) {
    EXPECT_EQ(run((std::string("result = ") + expr).c_str()), "");
    lua_getglobal(L, "result");
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
  lua_State* L;
  Bird bird;
  Rock rock;
};

TEST_F(Binding, MethodsMembersAndConstructorsWorkFromLua) {
  EXPECT_EQ(num("Animal(6):Legs()"), 6);
  EXPECT_EQ(num("Twice(21)"), 42);
  EXPECT_EQ(run("bird:Grow(3)"), "");
  EXPECT_EQ(bird.legs, 5);
  EXPECT_EQ(num("bird:Legs()"), 5);  // parent's method through a derived object
  EXPECT_EQ(run("a = Animal(1) a.legs = 8"), "");
  EXPECT_EQ(num("a:Legs()"), 8);
  EXPECT_EQ(num("bird:Egg():Legs()"), 0);
  EXPECT_EQ(run("bird:Self():Grow(1)"), "");
  EXPECT_EQ(bird.legs, 6);
  EXPECT_EQ(run("s = bird:Sing()"), "");
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_TRUE(run("nobody:Legs()").find("attempt to index") != std::string::npos);
}

TEST_F(Binding, WrongObjectsRaiseCleanLuaErrors) {
  const char* noClass = "no class at first argument. (forgot ':' expression ?)";
  EXPECT_NE(run("bird.Legs()").find(noClass), std::string::npos);
  EXPECT_NE(run("bird.Grow(5, 1)").find(noClass), std::string::npos);
  EXPECT_NE(run("Animal(1).Legs({})").find(noClass), std::string::npos);
  // An object of another bound class is refused before the call.
  EXPECT_NE(run("bird.Legs(rock)").find("wrong class"), std::string::npos);
  EXPECT_NE(run("bird.Sing(Animal(3))").find("wrong class"), std::string::npos);
  EXPECT_NE(run("local f = getmetatable(bird).legs; return bird.Legs(io.stdout)").find("wrong class"),
            std::string::npos);
  EXPECT_NE(run("x = bird.nothing").find("can't find 'nothing' class variable"), std::string::npos);
  EXPECT_EQ(bird.legs, 2);
}

TEST_F(Binding, FieldAssignmentRules) {
  // A new field goes to the class table and is shared by every object.
  EXPECT_EQ(run("a = Animal(1) b = Animal(2) a.newField = 5"), "");
  EXPECT_EQ(num("b.newField"), 5);
  EXPECT_EQ(num("Animal.newField"), 5);
  // Assigning to a method name changes nothing.
  EXPECT_EQ(run("a.Legs = 12"), "");
  EXPECT_EQ(num("a:Legs()"), 1);
  // A parent's data member read through a derived object is its holder.
  EXPECT_EQ(run("t = type(bird.legs)"), "");
  lua_getglobal(L, "t");
  EXPECT_STREQ(lua_tostring(L, -1), "userdata");
  lua_pop(L, 1);
  // A bound object stored as a shared field is a value, not a member holder.
  EXPECT_EQ(run("a.pet = rock"), "");
  EXPECT_EQ(num("b.pet.weight"), 9);
}

TEST_F(Binding, ObjectsMadeByLuaAreDeletedOnceWhenCollectedAndEngineObjectsNever) {
  int before = Animal::destroyed;
  EXPECT_EQ(run("local a = Animal(3) a = nil"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(Animal::destroyed, before + 1);
  // A copy handed to Lua is its own, deleted once too.
  EXPECT_EQ(run("local e = bird:Egg() e = nil"), "");
  const int copies = Animal::destroyed;
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(Animal::destroyed, copies + 1);
  // Engine objects pushed by pointer are never deleted by Lua.
  int again = Animal::destroyed;
  EXPECT_EQ(run("bird = nil"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(Animal::destroyed, again);
}

// An engine object's end reaches every script value naming it: a call on
// one a script kept raises a Lua error, whichever copy it holds, and an
// object made later at the same address is not mistaken for it.
TEST_F(Binding, AnObjectTheEngineReleasedFailsCleanlyInEveryValueAScriptKept) {
  alignas(Bird) unsigned char place[sizeof(Bird)];
  Bird* first = new (place) Bird();
  lua_tinker::set(L, "kept", first);
  lua_tinker::set(L, "again", first);
  EXPECT_EQ(run("copies = { kept, again } held = kept"), "");
  EXPECT_EQ(num("kept:Legs() + again:Legs()"), 4);
  first->~Bird();
  Bird* second = new (place) Bird();
  second->legs = 7;
  lua_tinker::set(L, "fresh", second);
  const char* uses[] = {"kept:Legs()", "again:Grow(1)", "held:Sing()", "copies[2]:Legs()", "Twice(kept:Legs())",
                        "fresh.Legs(kept)"};
  for (const char* use : uses) {
    SCOPED_TRACE(use);
    EXPECT_NE(run(use).find("the 'Bird' object at argument 1 is gone"), std::string::npos);
  }
  EXPECT_NE(run("local s = kept:Self()").find("is gone"), std::string::npos);
  EXPECT_EQ(second->legs, 7);
  EXPECT_EQ(num("fresh:Legs()"), 7);
  second->~Bird();
  // A heap object, freed: the sanitizer would see any read of it.
  auto* heap = new Bird();
  lua_tinker::set(L, "onHeap", heap);
  auto* stone = new Rock();
  lua_tinker::set(L, "stone", stone);
  delete heap;
  delete stone;
  EXPECT_NE(run("onHeap:Grow(2)").find("is gone"), std::string::npos);
  // Data members too.
  EXPECT_NE(run("stone.weight = 3").find("the 'Rock' object at argument 1 is gone"), std::string::npos);
  EXPECT_NE(run("x = stone.weight").find("the 'Rock' object at argument 1 is gone"), std::string::npos);
  EXPECT_EQ(lua_gettop(L), 0);
}

// The class table is the objects' metatable: what a script sets there
// reaches its objects. Only a finaliser is refused, however it is written,
// and the engine's own objects are still deleted.
TEST_F(Binding, MetamethodsSetOnAClassTableReachItsObjects) {
  const struct {
    const char* setUp;
    const char* expression;
    const char* expected;
  } cases[] = {
      {"Animal.__tostring = function(a) return 'animal of ' .. a:Legs() end", "tostring(Animal(3))", "animal of 3"},
      {"Animal.__eq = function(a, b) return a:Legs() == b:Legs() end", "tostring(Animal(2) == Animal(2))", "true"},
      {"Animal.__lt = function(a, b) return a:Legs() < b:Legs() end", "tostring(Animal(1) < Animal(2))", "true"},
      {"Animal.__le = function(a, b) return a:Legs() <= b:Legs() end", "tostring(Animal(3) <= Animal(2))", "false"},
      {"Animal.__concat = function(a, b) return 'joined' end", "Animal(1) .. 'x'", "joined"},
      {"Animal.__call = function(a, n) return 'called ' .. n end", "Animal(1)(5)", "called 5"},
      {"Animal.__len = function(a) return 42 end", "tostring(#Animal(1))", "42"},
      {"Animal.__index = function(a, k) return 'asked ' .. k end", "Animal(1).anything", "asked anything"},
      {"Bird.__tostring = function() return 'a bird' end", "tostring(bird)", "a bird"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setUp);
    TearDown();
    SetUp();
    ASSERT_EQ(run(c.setUp), "");
    ASSERT_EQ(run((std::string("result = ") + c.expression).c_str()), "");
    lua_getglobal(L, "result");
    EXPECT_STREQ(lua_tostring(L, -1), c.expected);
    lua_pop(L, 1);
  }
}

TEST_F(Binding, NoScriptCanSetAFinaliserAndGetmetatableAnswersStayAsBefore) {
  EXPECT_EQ(run("same = getmetatable(bird) == Bird and getmetatable(Animal(1)) == Animal"
                " and getmetatable(Animal) == false and rawget(Animal, '__gc') == nil"),
            "");
  lua_getglobal(L, "same");
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_pop(L, 1);
  lua_register(L, "rawset", lua_tinker::guarded_rawset);
  const char* writes[] = {"Animal.__gc = function() ran = true end",
                          "rawset(Animal, '__gc', function() ran = true end)",
                          "getmetatable(Animal(1)).__gc = function() ran = true end",
                          "Animal(1).__gc = function() ran = true end",
                          "bird.__gc = function() ran = true end",
                          "setmetatable(Animal, nil)"};
  for (const char* write : writes) {
    SCOPED_TRACE(write);
    EXPECT_NE(run(write), "");
  }
  EXPECT_NE(run("Bird.__gc = 1").find("a finaliser cannot be set on the class 'Bird'"), std::string::npos);
  // Other tables take the key as they always did.
  EXPECT_EQ(run("local t = {} rawset(t, '__gc', 1) t.__gc = 2"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  const int before = Animal::destroyed;
  EXPECT_EQ(run("for i = 1, 10 do local a = Animal(i) end"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(Animal::destroyed, before + 10);
  lua_getglobal(L, "ran");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
}

// The engine's classes are its own: a script that replaces a class's global
// (by a table or anything else) or rewrites a class's "__parent" changes
// neither what its objects are nor which class an argument must be.
TEST_F(Binding, ReplacedClassGlobalsAndParentsDoNotChangeTheEnginesClasses) {
  EXPECT_EQ(run("Bird = 5 Animal = nil"), "");
  lua_tinker::set(L, "other", &bird);
  lua_tinker::class_def<Bird>(L, "Chirp", &Bird::Sing);
  EXPECT_EQ(num("other:Legs() + bird:Legs()"), 4);
  EXPECT_EQ(run("s = other:Chirp()"), "");
  EXPECT_EQ(run("getmetatable(rock).__parent = getmetatable(bird).__parent"), "");
  EXPECT_NE(run("bird.Legs(rock)").find("wrong class"), std::string::npos);
  EXPECT_EQ(rock.weight, 9);
}

TEST(BindingNames, ClassNameBufferHolds255Characters) {
  struct Long {};
  std::string name(255, 'n');
  EXPECT_EQ(std::string(lua_tinker::class_name<Long>::name(name.c_str())), name);
  std::string longer(300, 'm');
  EXPECT_EQ(std::string(lua_tinker::class_name<Long>::name(longer.c_str())).size(), 255u);
}

}  // namespace
