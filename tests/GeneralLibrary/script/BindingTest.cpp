#include "GeneralLibrary/ScriptManager/lua_tinker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Animal {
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

struct Rock {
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

TEST_F(Binding, ObjectsMadeByLuaAreDeletedOnceEvenWhenGcIsCalledByHand) {
  int before = Animal::destroyed;
  EXPECT_EQ(run("local a = Animal(3) Animal.__gc(a) Animal.__gc(a) Animal.__gc({}) Animal.__gc(5)"),
            "");
  EXPECT_EQ(Animal::destroyed, before + 1);
  EXPECT_NE(run("local a = Animal(3) Animal.__gc(a) return a:Legs()"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(Animal::destroyed, before + 2);
  // Engine objects pushed by pointer are never deleted by Lua.
  int again = Animal::destroyed;
  EXPECT_EQ(run("bird = nil"), "");
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(Animal::destroyed, again);
}

TEST(BindingNames, ClassNameBufferHolds255Characters) {
  struct Long {};
  std::string name(255, 'n');
  EXPECT_EQ(std::string(lua_tinker::class_name<Long>::name(name.c_str())), name);
  std::string longer(300, 'm');
  EXPECT_EQ(std::string(lua_tinker::class_name<Long>::name(longer.c_str())).size(), 255u);
}

}  // namespace
