/*
 * Loads named pages, owns them and passes input, updates and events to the one that is current.
 * Each typed Create call first looks the name up, and just a new name goes through CreateUI, which
 * builds the paths, loads the scene file, initialises the page and files it in mUIMap. From then
 * on RemoveUI or the destructor frees it. Being current puts a page in the render graph but does
 * not make it visible: that flag is the page's own.
 */
#include "UI/UIManager.h"

#include "DataBase/BookAppConfig.h"
#include "GEBase/ContentPath.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "UI/RewardBardge.h"
#include "UI/SpreadUI.h"
#include "UI/UIPage.h"

UIManager::UIManager() { Vireo::SetBookUI(this); }

UIManager::~UIManager() {
  // A manager made later may have registered itself; its registration must stay.
  if (Vireo::BookUI() == this) Vireo::SetBookUI(nullptr);
  while (!mUIMap.empty()) RemoveUI(mUIMap.begin()->first);
  mCurrentUI = nullptr;
}

// A known name is reused as it is, whatever its class, and the file arguments are ignored. For a
// new one the page belongs to this function until CreateUI returns true; if loading raises
// instead, loadGuarded has already deleted it, so there must be no delete on that path.
template <class Page>
static bool createNamed(UIManager& ui, std::map<std::string, UIManager::UIData*>& map, const std::string& name,
                        const std::string& flashFile, const std::string& sceneName, const std::string& scriptFile,
                        bool setCurrent) {
  auto it = map.find(name);
  if (it != map.end()) {
    if (setCurrent) ui.SetCurrentUI(it->second->page);
    return true;
  }
  auto* page = new Page();
  if (ui.CreateUI(page, name, flashFile, sceneName, scriptFile, setCurrent)) return true;
  delete page;
  return false;
}

bool UIManager::CreateSpreadUI(const std::string& name, const std::string& flashFile, const std::string& sceneName,
                               const std::string& scriptFile, bool setCurrent) {
  return createNamed<SpreadUI>(*this, mUIMap, name, flashFile, sceneName, scriptFile, setCurrent);
}

bool UIManager::CreateActivityUI(const std::string& name, const std::string& flashFile,
                                 const std::string& sceneName, const std::string& scriptFile, bool setCurrent) {
  return createNamed<ActivityUI>(*this, mUIMap, name, flashFile, sceneName, scriptFile, setCurrent);
}

bool UIManager::CreateMiniGameUI(const std::string& name, const std::string& flashFile,
                                 const std::string& sceneName, const std::string& scriptFile, bool setCurrent) {
  return createNamed<MiniGameUI>(*this, mUIMap, name, flashFile, sceneName, scriptFile, setCurrent);
}

// Null means a failed load, or a name already held by a page of another class.
RewardBardge* UIManager::CreateRewardBardgeUI(const std::string& name, const std::string& flashFile,
                                             const std::string& sceneName, const std::string& scriptFile,
                                             bool setCurrent) {
  auto it = mUIMap.find(name);
  // An existing page is handed back as it is: the flag is not applied.
  if (it != mUIMap.end()) return dynamic_cast<RewardBardge*>(it->second->page);
  auto* page = new RewardBardge();
  if (CreateUI(page, name, flashFile, sceneName, scriptFile, setCurrent)) return page;
  delete page;
  return nullptr;
}

// Loading starts the page's script. Made from a script's call (a page script
// starting a drawing), the call's limits may be met there: the script state
// then refuses the engine's own pushes and raises through this frame, past
// the map that would have owned the page. What was made goes, the page's
// own nodes and script first, and the error goes on to the script's call.
bool UIManager::loadGuarded(UIData* data, const std::string& flashPath, const std::string& sceneName,
                            const std::string& scriptPath) {
  try {
    return LoadUIPage(data, flashPath, sceneName, scriptPath);
  } catch (...) {
    delete data->page;
    data->page = nullptr;
    delete data;
    throw;
  }
}

bool UIManager::CreateUI(UIPage* page, const std::string& name, const std::string& flashFile,
                         const std::string& sceneName, const std::string& scriptFile, bool setCurrent) {
  auto* data = new UIData();
  data->page = page;
  std::string base;
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom("Root.UIBasePath", nullptr, true), base);
  const std::string flashPath = base + flashFile, scriptPath = base + scriptFile;
  const std::string namedBy = "UI page \"" + name + "\"";
  // Both paths are checked before anything is loaded; the first failed test skips the rest.
  if (!contentpath::allowJoined(base, flashPath, namedBy.c_str()) ||
      !contentpath::allowJoined(base, scriptPath, namedBy.c_str()) ||
      !loadGuarded(data, flashPath, sceneName, scriptPath)) {
    GE_TRACE("UI/UIManager.cpp", "UI page \"%s\" could not be loaded from %s%s", name.c_str(), base.c_str(), flashFile.c_str());
    data->page = nullptr;  // the caller deletes it
    delete data;
    return false;
  }
  // A page already under that name would be lost with its scene file; it goes
  // the way RemoveUI takes it.
  if (mUIMap.count(name)) RemoveUI(name);
  // Reached after a successful load, so a failed one leaves the old page under this name in place.
  // If the old page was current and setCurrent is false, no page is current now.
  mUIMap[name] = data;
  if (setCurrent) SetCurrentUI(page);
  return true;
}

bool UIManager::LoadUIPage(UIData* data, const std::string& flashPath, const std::string& sceneName,
                           const std::string& scriptPath) {
  if (!data || !data->page) return false;
  if (!data->flashFile.Load(flashPath)) return false;
  data->page->Init(data->flashFile.CreateScene(sceneName.c_str()), scriptPath.c_str());
  return true;
}

void UIManager::SetCurrentUI(UIPage* page) {
  // Without this test a page chosen again would be taken out of the scene graph and added anew.
  if (page == mCurrentUI) return;
  if (mCurrentUI) mCurrentUI->RemoveFromRender();
  mCurrentUI = page;
  if (page) page->AddToRenderer(false);
}

void UIManager::SetCurrentUI(const std::string& name) {
  auto it = mUIMap.find(name);
  if (it != mUIMap.end()) SetCurrentUI(it->second->page);
}

UIPage* UIManager::GetUI(const std::string& name) const {
  auto it = mUIMap.find(name);
  return it == mUIMap.end() ? nullptr : it->second->page;
}

void UIManager::RemoveUI(const std::string& name) {
  auto it = mUIMap.find(name);
  if (it == mUIMap.end()) return;
  UIData* data = it->second;
  // `name` may be the key inside this very entry, as in the destructor's loop, so it must not be
  // read after the erase.
  mUIMap.erase(it);
  // Cleared before the delete, so that SetCurrentUI does not later call RemoveFromRender on a
  // freed page.
  if (data->page == mCurrentUI) mCurrentUI = nullptr;
  // The page's nodes point into the scene file: the page goes first.
  delete data->page;
  data->flashFile.Free();
  delete data;
}

bool UIManager::ProcessInputs(const InputMessage& msg) {
  if (!mCurrentUI || !mInputEnabled) return false;
  return mCurrentUI->ProcessInputs(msg);
}

void UIManager::Update(float dt) {
  if (!mCurrentUI) return;
  mCurrentUI->Update(dt);
  // Skipped along with the page while none is current, so this call advances reward popups only
  // under a current page.
  RewardBardgeManager::instance().Update(dt);
}

bool UIManager::IsResumePromptVisible() {
  // The cast gives null both for no page and for another kind of page, so either reads as no
  // prompt.
  auto* hud = dynamic_cast<SpreadUI*>(mCurrentUI);
  return hud && hud->IsResumePromptVisible();
}

void UIManager::ShowResumePrompt() {
  if (auto* hud = dynamic_cast<SpreadUI*>(mCurrentUI)) hud->ShowResumePrompt();
}

void UIManager::SendEventToCurrentUI(const char* name, int value) {
  if (mCurrentUI) mCurrentUI->SentEventToScript(name, value);
}

void UIManager::SetCurrentUIVisible(bool visible) {
  if (mCurrentUI) mCurrentUI->SetVisible(visible);
}

PageTurningPair UIManager::GetSpreadTurningPair(const std::string& buttonName) const {
  // Answered from class-wide tables, so no SpreadUI page needs to be current.
  return SpreadUI::GetSpreadTurningPair(buttonName);
}

PageTurningPair UIManager::GetMiniGameTurningPair(const std::string& buttonName) const {
  return SpreadUI::GetMiniGameTurningPair(buttonName);
}

void UIManager::ShowRewardPopup(const char* title, const char* text) {
  RewardBardgeManager::instance().ShowRewardPage(title, text, 0);
}
