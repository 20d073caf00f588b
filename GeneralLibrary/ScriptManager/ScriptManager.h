#pragma once
// The general Lua state in which every page, UI and mini-game script object
// lives. Init runs the script that defines the global table "ScriptManager"
// (with Update(dt) and CreateInstance); the state then stays open until the
// process ends.
#include "GEBase/Singleton.h"

struct lua_State;

class ScriptManager : public Singleton<ScriptManager, Tag_Singleton_Manual> {
public:
  ScriptManager() = default;
  ~ScriptManager();

  bool Init(const char* fileName);
  bool PlayScript(const char* fileName);
  void Update(float dt);
  void PushTable(int ref);
  void CallTableMethod(int ref, const char* method, int nargs);
  void RegisterCommonMethods();
  static void Print(const char* text);

  lua_State* GetLuaState() const { return mState; }
  // Whether the state holds the global table "ScriptManager".
  bool HasManagerTable() const;

private:
  lua_State* mState = nullptr;
};
