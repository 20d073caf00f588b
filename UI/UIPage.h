#pragma once
// Base of every HUD and popup page: a scene loaded from a scene file plus the
// page's script, reached through its scene object (UIScriptInterface, held
// by value). A new page is invisible: it takes no input and is not updated
// until someone shows it.
#include "UI/UIControls.h"

#include <string>

class FlashScene;
class InteractibleElement;
struct InputMessage;

class UIPage {
public:
  UIPage();
  virtual ~UIPage();
  virtual void Init(FlashScene* scene, const char* script);
  virtual void Update(float dt);
  virtual bool ProcessInputs(const InputMessage& msg);
  virtual void SetVisible(bool visible);
  virtual bool GetVisible();
  virtual void OnButtonPressed(const std::string& button);
  virtual void OnSpreadPageChanged();
  virtual void Reset();
  virtual void PlayPopAnimation(std::string label);
  virtual bool IsPlayingAnim();
  virtual void InitUIControls();

  InteractibleElement* GetButton(const std::string& name);
  void AddButton(const std::string& name);
  void AddToRenderer(bool atFront);
  void RemoveFromRender();
  void Free();
  void SentEventToScript(const char* name, int value);
  FlashScene* GetFlashScene() const { return mFlashScene; }
  UIScriptInterface& GetScriptInterface() { return mScriptInterface; }

protected:
  FlashScene* mFlashScene = nullptr;  // owned
  UIScriptInterface mScriptInterface;
  bool mVisible = false;
};

// Pages that add nothing to the base but silence its hooks.
class ActivityUI : public UIPage {
public:
  void InitUIControls() override {}
  void OnButtonPressed(const std::string&) override {}
};

class MiniGameUI : public UIPage {
public:
  void InitUIControls() override {}
  void OnButtonPressed(const std::string&) override {}
};

// Console-print hook of the page scripts; prints nothing.
void printOnConsole(const char* text);
