#include "UserArchive/BadgeScriptFunctions.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "UserArchive/ArchiveAchievement.h"

namespace {

ArchiveAchievement* achievements() { return GetTitleArchiver()->data_of<ArchiveAchievement>(); }

int badgeId(lua_State* L) { return (int)lua_tointeger(L, 1); }
const char* contentName(lua_State* L) {
  const char* name = lua_tostring(L, 2);
  return name ? name : "";
}
int pushFlag(lua_State* L, bool v) {
  lua_pushboolean(L, v);
  return 1;
}

int completeBadge(lua_State* L) { return pushFlag(L, achievements()->completeAchievement(badgeId(L))); }
int isBadgeCompleted(lua_State* L) { return pushFlag(L, achievements()->isAchievementCompleted(badgeId(L))); }
int isBadgeUnlocked(lua_State* L) { return pushFlag(L, achievements()->isAchievementUnlocked(badgeId(L))); }
int unlockBadge(lua_State* L) {
  achievements()->UnlockAchievement(badgeId(L));
  return 0;
}

int setInt(lua_State* L) {
  return pushFlag(L, achievements()->setAchievementContentIntValue(badgeId(L), contentName(L), (int)lua_tointeger(L, 3)));
}
int setBool(lua_State* L) {
  return pushFlag(L, achievements()->setAchievementContentBoolValue(badgeId(L), contentName(L), lua_toboolean(L, 3) != 0));
}
int setReal(lua_State* L) {
  return pushFlag(L, achievements()->setAchievementContentRealValue(badgeId(L), contentName(L), lua_tonumber(L, 3)));
}
int setString(lua_State* L) {
  const char* text = lua_tostring(L, 3);
  return pushFlag(L, achievements()->setAchievementContentStringValue(badgeId(L), contentName(L), text ? text : ""));
}

int getInt(lua_State* L) {
  int v = 0;
  if (!achievements()->getAchievementContentIntValue(badgeId(L), contentName(L), v)) {
    GE_TRACE("ArchiveAchievement", "GetBadgeContentIntValue Failed!");
    v = 0;
  }
  lua_pushinteger(L, v);
  return 1;
}
int getBool(lua_State* L) {
  bool v = false;
  if (!achievements()->getAchievementContentBoolValue(badgeId(L), contentName(L), v)) {
    GE_TRACE("ArchiveAchievement", "GetBadgeContentBoolValue Failed!");
    v = false;
  }
  return pushFlag(L, v);
}
int getReal(lua_State* L) {
  double v = 0.0;
  if (!achievements()->getAchievementContentRealValue(badgeId(L), contentName(L), v)) {
    GE_TRACE("ArchiveAchievement", "GetBadgeContentRealValue Failed!");
    v = 0.0;
  }
  lua_pushnumber(L, v);
  return 1;
}
int getString(lua_State* L) {
  const char* v = "";
  if (!achievements()->getAchievementContentStringValue(badgeId(L), contentName(L), v)) {
    GE_TRACE("ArchiveAchievement", "GetBadgeContentStringValue Failed!");
    v = "";
  }
  lua_pushstring(L, v);
  return 1;
}

}  // namespace

void RegisterBadgeScriptFunctions(lua_State* L) {
  if (!L) return;
  static const luaL_Reg functions[] = {
      {"CompleteBadge", completeBadge},
      {"IsBadgeCompleted", isBadgeCompleted},
      {"IsBadgeUnlocked", isBadgeUnlocked},
      {"UnlockBadge", unlockBadge},
      {"SetBadgeContentIntValue", setInt},
      {"SetBadgeContentBoolValue", setBool},
      {"SetBadgeContentRealValue", setReal},
      {"SetBadgeContentStringValue", setString},
      {"GetBadgeContentIntValue", getInt},
      {"GetBadgeContentBoolValue", getBool},
      {"GetBadgeContentRealValue", getReal},
      {"GetBadgeContentStringValue", getString},
  };
  for (const luaL_Reg& f : functions) lua_register(L, f.name, f.func);
}
