#pragma once
// The buttons of the HUD and popup pages and the scene object every page
// holds. A UIElement shows four looks by playing labelled animations on its
// node; a UIButton reports a press to its page at the moment its fire mode
// names; a UICheckButton adds a checked flag with its own look. The
// UIScriptInterface is the page's interactive scene, seen by the page script
// as the Lua class "UIScriptInterface".
#include "Interactibles/InteractibleElement.h"
#include "Interactibles/InteractibleScene.h"

#include <string>

class UIPage;
class UIScriptInterface;

enum UI_ELEMENT_STATE : int {
  UI_STATE_NONE = -1,
  UI_STATE_DEFAULT = 0,
  UI_STATE_PRESSED = 1,
  UI_STATE_RELEASED = 2,
  UI_STATE_DISABLED = 3,
};

// When a button's press callback runs: on the touch down, on the release of
// the touch that pressed it, or every half second while it stays pressed.
enum BUTTON_FIRE_MODE : int {
  BUTTON_FIRE_ON_PRESS = 0,
  BUTTON_FIRE_ON_RELEASE = 1,
  BUTTON_FIRE_REPEAT = 2,
};

class UIElement : public InteractibleElement {
public:
  // The UI elements keep the element type "InteractibleElement": scripts
  // tell them apart by name, not by type.
  UIElement() = default;

  void Update(float dt) override;
  void OnTouched(const Vector& point) override;
  void OnTouchMove(const Vector& point) override;
  void OnTouchRelease(const Vector& point) override;

  virtual void OnStateChanged() {}
  virtual void ProcessDefaultState();
  virtual void ProcessPressedState();
  virtual void ProcessReleasedState();
  virtual void ProcessDisableState();

  // The same state again replays nothing and reports no change.
  void SetState(UI_ELEMENT_STATE state);
  UI_ELEMENT_STATE GetState() const { return mState; }
  void SetOwnerPage(UIPage* page) { mOwnerPage = page; }
  UIPage* GetOwnerPage() const { return mOwnerPage; }
  UIScriptInterface* GetOwnerUIScriptInterface() const;

protected:
  // Plays the label once on the node (nothing without a node).
  void PlayLook(const char* label, FlashAnimationchildAnimationMode childMode);

  UI_ELEMENT_STATE mState = UI_STATE_NONE;
  UIPage* mOwnerPage = nullptr;
};

class UIButton : public UIElement {
public:
  static constexpr float kRepeatPeriod = 0.5f;

  UIButton() = default;

  void Update(float dt) override;
  void OnStateChanged() override;

  void SetFireMode(BUTTON_FIRE_MODE mode) { mFireMode = mode; }
  BUTTON_FIRE_MODE GetFireMode() const { return mFireMode; }
  // Reports the press to the owner scene (and through it the page).
  void LaunchCallback();

protected:
  BUTTON_FIRE_MODE mFireMode = BUTTON_FIRE_ON_PRESS;
  float mRepeatTime = kRepeatPeriod;
};

class UICheckButton : public UIButton {
public:
  UICheckButton() = default;

  void ProcessDefaultState() override;
  bool IsChecked() const { return mChecked; }
  // The look follows at once only in Default; otherwise when the button
  // comes back to Default.
  void SetChecked(bool checked);

private:
  bool mChecked = false;
};

class UIScriptInterface : public InteractibleScene {
public:
  UIScriptInterface() = default;
  ~UIScriptInterface() override = default;

  void SetScript(const char* script) override;
  void SetOwnerPage(UIPage* page) { mOwnerPage = page; }
  UIPage* GetOwnerPage() const { return mOwnerPage; }

  void RegisterButton(const char* name, int mode);
  void RegisterCheckButton(const char* name, int mode);
  bool IsButtonChecked(const char* name);
  void SetButtonChecked(const char* name, bool checked);
  bool IsElementVisible(const char* name);
  // "ProcessEvent"(instance, "Pressed", name) on the script, then the owner
  // page's OnButtonPressed.
  void OnButtonPressed(UIButton* button);
  // The page script's "OnEvent"(instance, name, value); nothing without an
  // instance.
  void SendEvent(const char* name, int value);

  static void RegisterToLua(lua_State* L);

protected:
  void PushScriptObject(lua_State* L) override;

private:
  void AddButton(UIButton* button, const char* name, int mode);

  UIPage* mOwnerPage = nullptr;
};
