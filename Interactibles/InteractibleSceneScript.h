#pragma once
// The body of InteractibleScene::CallScript, for the scene's own source and
// for derived scenes that call their script instance with further methods.
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "Interactibles/InteractibleScene.h"

namespace interactibles {
inline lua_State* scriptState() {
  return ScriptManager::isCreated() ? ScriptManager::instance().GetLuaState() : nullptr;
}
}  // namespace interactibles

template <class Push>
bool InteractibleScene::CallScript(const char* method, bool wantResult, Push push) {
  lua_State* L = interactibles::scriptState();
  if (!L || m_scriptRef < 0) return false;
  Dispatch d(*this);
  const int base = lua_gettop(L);
  const int ref = m_scriptRef;
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  const int count = 1 + push(L);
  lua_tinker::CallTableMethod(L, ref, method, count, wantResult ? 1 : 0);
  bool result = false;
  if (wantResult && lua_gettop(L) > base) result = lua_tinker::read<bool>(L, -1);
  lua_settop(L, base);
  return result;
}
