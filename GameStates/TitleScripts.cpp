#include "GameStates/TitleScripts.h"

#include "GameStates/GameScene.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "IStage/ISSequencer.h"
#include "IStage/StoryTextLayer.h"
#include "MiniGames/Picture/STDisk.h"
#include "Spreads/SpreadPage.h"
#include "UI/Drawing/DrawingInteractible.h"
#include "UI/IndicatorManager.h"
#include "UI/UIControls.h"
#include "Vireo/WqEngine.h"

namespace bookscene {

namespace {
// The registry key by which a script state says it has the title's set-up.
const char kSetUpKey[] = "bookscene.titleScripts";

bool isSetUp(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kSetUpKey);
  const bool done = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return done;
}
}  // namespace

void RegisterTitleScripts(lua_State* L) {
  lua_State* state = L ? L : ScriptManager::isCreated() ? ScriptManager::instance().GetLuaState() : nullptr;
  // A state set up already keeps its classes: registered again, a class
  // would be a new table and no longer the parent its subclasses name.
  if (state && isSetUp(state)) return;
  IStage::ISSequencer::RegisterToLua();
  if (L) {
    RegisterSpreadPageLua(L);
    // The HUD's script class derives from the interactive scene's, so it
    // comes after it.
    UIScriptInterface::RegisterToLua(L);
    IndicatorManager::RegisterToLua(L);
    DrawingInteractible::RegisterToLua(L);
  }
  Vireo::WqEngine::RegisterToLua(L);
  STDisk::RegisterToLua();
  if (L) lua_tinker::def(L, "ISSnd_PlaySequenceUI", _ISSnd_PlaySequenceUI);
  // A name already registered keeps its first creators.
  IStage::RegisterStoryTextLayer();
  // Every function registered above was charged by its row of the table of
  // bounds as it was registered.
  if (!state) return;
  lua_pushboolean(state, 1);
  lua_setfield(state, LUA_REGISTRYINDEX, kSetUpKey);
}

}  // namespace bookscene
