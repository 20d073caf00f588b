#include "GameStates/TitleScripts.h"

#include "GameStates/BookSceneHooks.h"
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

void RegisterTitleScripts(lua_State* L) {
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
  for (const auto& registerClass : hooks().luaClasses)
    if (registerClass) registerClass();
  STDisk::RegisterToLua();
  if (L) lua_tinker::def(L, "ISSnd_PlaySequenceUI", _ISSnd_PlaySequenceUI);
  // A name already registered keeps its first creators.
  IStage::RegisterStoryTextLayer();
  // Every function registered above is charged by its row of the table of
  // bounds before a script can call it.
  lua_State* state = L ? L : ScriptManager::isCreated() ? ScriptManager::instance().GetLuaState() : nullptr;
  if (state) scriptbox::bindEngineBounds(state);
}

}  // namespace bookscene
