#pragma once
// Keeps the named HUD and popup pages drawn above the book; at most one is
// current: drawn in UI scene graph 0, updated after the spread, and given
// every input message before the spread page.
//
// It registers itself with Vireo::SetBookUI when made, which is how the book
// engine below reaches it.
#include "FlashRender/FlashFile.h"
#include "GEBase/Singleton.h"
#include "Vireo/BookSceneLinks.h"

#include <map>
#include <string>

class UIPage;
class RewardBardge;
class DrawingInteractiblePopup;
struct InputMessage;

class UIManager : public Singleton<UIManager, Tag_Singleton_Manual>, public Vireo::IBookUI {
public:
  struct UIData {
    FlashFile flashFile;
    UIPage* page = nullptr;  // owned
  };

  UIManager();
  ~UIManager() override;

  bool CreateSpreadUI(const std::string& name, const std::string& flashFile, const std::string& sceneName,
                      const std::string& scriptFile, bool setCurrent);
  bool CreateActivityUI(const std::string& name, const std::string& flashFile, const std::string& sceneName,
                        const std::string& scriptFile, bool setCurrent);
  bool CreateMiniGameUI(const std::string& name, const std::string& flashFile, const std::string& sceneName,
                        const std::string& scriptFile, bool setCurrent);
  RewardBardge* CreateRewardBardgeUI(const std::string& name, const std::string& flashFile,
                                     const std::string& sceneName, const std::string& scriptFile,
                                     bool setCurrent);
  DrawingInteractiblePopup* CreateDrawingInteractiblePopup(const std::string& name, bool setCurrent);
  // Takes `page` into the map under `name`. False when it cannot be loaded:
  // the caller still owns the page. Should loading raise (a script's limit
  // met while the page's script starts), the page and all it loaded are
  // freed before the error goes on.
  bool CreateUI(UIPage* page, const std::string& name, const std::string& flashFile,
                const std::string& sceneName, const std::string& scriptFile, bool setCurrent);
  bool LoadUIPage(UIData* data, const std::string& flashPath, const std::string& sceneName,
                  const std::string& scriptPath);
  void SetCurrentUI(UIPage* page);
  void SetCurrentUI(const std::string& name);
  void RemoveUI(const std::string& name);
  bool ProcessInputs(const InputMessage& msg);
  void Update(float dt);
  bool IsResumePromptVisible();
  void ShowResumePrompt();
  UIPage* GetCurrentUI() const { return mCurrentUI; }
  // The page registered under `name`, or null.
  UIPage* GetUI(const std::string& name) const;
  bool IsInputEnabled() const { return mInputEnabled; }

  // Vireo::IBookUI
  void SendEventToCurrentUI(const char* name, int value) override;
  void SetCurrentUIVisible(bool visible) override;
  void SetInputEnabled(bool enabled) override { mInputEnabled = enabled; }
  PageTurningPair GetSpreadTurningPair(const std::string& buttonName) const override;
  PageTurningPair GetMiniGameTurningPair(const std::string& buttonName) const override;
  void ShowRewardPopup(const char* title, const char* text) override;

private:
  bool loadGuarded(UIData* data, const std::string& flashPath, const std::string& sceneName,
                   const std::string& scriptPath);

  std::map<std::string, UIData*> mUIMap;  // owns the values
  UIPage* mCurrentUI = nullptr;
  bool mInputEnabled = true;
};
