/*
 * Connects lower-level hooks to the engine, the UI managers and the save file. WireTitle stores
 * captureless lambdas, function pointers and the addresses of two adapter objects, and nothing is
 * called through them until a hook fires. The text adapter reads from the engine, and the
 * indicator adapter reads and writes the save file's ArchiveMess record.
 */
#include "GameStates/BookWiring.h"

#include "GameStates/BookSceneHooks.h"
#include "GeneralLibrary/Platform/Orvane/AppCallbacks.h"
#include "IStage/ISCore.h"
#include "Interactibles/SpreadElement.h"
#include "UI/IndicatorManager.h"
#include "UI/RewardBardge.h"
#include "UI/UIBookServices.h"
#include "UI/UIManager.h"
#include "UserArchive/ArchiveMess.h"
#include "UserArchive/PlayerProfile.h"
#include "Vireo/EngineArchive.h"
#include "Vireo/WqEngine.h"

namespace bookscene {
namespace {

using Vireo::WqEngine;

// The engine's story texts, as the HUD asks for them.
class EngineTextServices : public UIBook::TextServices {
public:
  bool HaveStoryText() override { return WqEngine::instance()->haveStoryText(); }
  // On a missing key this answers false and leaves out as the caller passed it.
  bool GetLocalText(const char* key, std::string& out) override {
    const char* text = WqEngine::instance()->getLocalText(key);
    if (!text) return false;
    out = text;
    return true;
  }
};

// Pages whose touch hints were all done, kept in the save file's
// miscellaneous record.
class ArchiveIndicatorRecord : public UIBook::IndicatorRecord {
public:
  bool Contains(int spread, int page) override {
    for (const IndicatorMess& pair : mess()->mIndicators)
      if (pair.first == spread && pair.second == page) return true;
    return false;
  }
  // Appends without looking for an existing entry, so a caller that wants no duplicates asks
  // Contains first.
  void Append(int spread, int page) override { mess()->mIndicators.push_back(IndicatorMess{spread, page}); }

private:
  // Fetched from the archiver on every call, so no pointer into the save data is held between
  // calls.
  static ArchiveMess* mess() { return GetTitleArchiver()->data_of<ArchiveMess>(); }
};

void showRewardPopup(const char* title, const char* text, int kind) {
  RewardBardgeManager::instance().ShowRewardPage(title, text, (RewardType)kind);
}

bool idleAnimationEnabled() { return WqEngine::instance()->isIdelAnimationEnabled(); }

// The setters in WireTitle take the addresses of these two objects, so they must outlive that
// call; namespace scope keeps them for the whole run.
EngineTextServices gTextServices;
ArchiveIndicatorRecord gIndicatorRecord;

}  // namespace

void WireTitle() {
  Hooks& h = hooks();
  // The manager is looked up when the hook runs, not while wiring. createPictureDictionary is not
  // set here: BookApp::Enter registers the popup separately.
  h.createSpreadUI = [] {
    UIManager::instance().CreateSpreadUI("SPREAD_UI", "HUD_Mini.flx", "SpreadUI", "HUD.lua", true);
  };
  h.updateUI = [](float dt) { UIManager::instance().Update(dt); };
  h.updateIndicators = [](float dt) { IndicatorManager::instance().Update(dt); };
  h.isVideoPlaying = [] { return WqEngine::instance()->isVideoPlaying(); };
  h.isVideoBreakable = [] { return WqEngine::instance()->isVideoBreakable(); };
  h.renderVideo = [] { WqEngine::instance()->renderVideo(); };

  Vireo::SetRewardPopup(&showRewardPopup);
  UIBook::SetTextServices(&gTextServices);
  UIBook::SetIndicatorRecord(&gIndicatorRecord);
  SpreadElement::SetIdleAnimationSwitch(&idleAnimationEnabled);
  appSetTitleExitReasonHandler(&ISCore_OnTitleExitReason);
}

}  // namespace bookscene
