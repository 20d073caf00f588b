/*
 * Turns touches on HUD elements into state changes, and state changes into looks and script
 * events. A touch sets the state, SetState plays the matching look and then calls OnStateChanged,
 * where a button decides by its fire mode whether to report. A report goes from the button to its
 * owner scene, from there to the page script's "ProcessEvent" and last to the owner page. Update
 * drives the timed parts: it ends a release and counts down a repeating button, so both depend on
 * the page being updated.
 */
#include "UI/UIControls.h"

#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GeneralLibrary/ScriptManager/ScriptManager.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "UI/UIPage.h"

// ---- UIElement --------------------------------------------------------------

void UIElement::Update(float) {
  // A release lasts until the element's next update.
  if (mState == UI_STATE_RELEASED) SetState(UI_STATE_DEFAULT);
}

void UIElement::OnTouched(const Vector& point) {
  InteractibleElement::OnTouched(point);
  SetState(UI_STATE_PRESSED);
}

void UIElement::OnTouchMove(const Vector& point) { InteractibleElement::OnTouchMove(point); }

void UIElement::OnTouchRelease(const Vector& point) {
  InteractibleElement::OnTouchRelease(point);
  SetState(UI_STATE_RELEASED);
}

void UIElement::PlayLook(const char* label, FlashAnimationchildAnimationMode childMode) {
  if (m_renderObject) m_renderObject->PlayAnimation(label, FLASH_PLAY_ONCE_2, childMode, 0);
}

void UIElement::ProcessDefaultState() { PlayLook("Default", FLASH_CHILD_STOP_AT_END); }
void UIElement::ProcessPressedState() { PlayLook("Pressed", FLASH_CHILD_STOP_AT_END); }
void UIElement::ProcessReleasedState() { PlayLook("Released", FLASH_CHILD_STOP_AT_END); }
void UIElement::ProcessDisableState() { PlayLook("Disabled", FLASH_CHILD_STOP_AT_END); }

// The new state is stored before the look and OnStateChanged run, so a callback that reads or sets
// the state sees the new one.
void UIElement::SetState(UI_ELEMENT_STATE state) {
  if (state == mState) return;
  mState = state;
  switch (state) {
    case UI_STATE_DEFAULT: ProcessDefaultState(); break;
    case UI_STATE_PRESSED: ProcessPressedState(); break;
    case UI_STATE_RELEASED: ProcessReleasedState(); break;
    case UI_STATE_DISABLED: ProcessDisableState(); break;
    default: break;
  }
  OnStateChanged();
}

// Null when the element has no owner scene or the scene is of another class; LaunchCallback then
// reports nothing.
UIScriptInterface* UIElement::GetOwnerUIScriptInterface() const {
  return dynamic_cast<UIScriptInterface*>(m_ownerScene);
}

// ---- UIButton ---------------------------------------------------------------

void UIButton::OnStateChanged() {
  if (mState == UI_STATE_PRESSED && mFireMode == BUTTON_FIRE_ON_PRESS) LaunchCallback();
  // Read again: the callback may have changed the state.
  if (mState == UI_STATE_RELEASED && mFireMode == BUTTON_FIRE_ON_RELEASE) LaunchCallback();
  // Any change of state restarts the countdown, so a repeating button first reports half a second
  // after the touch down, not on it.
  mRepeatTime = kRepeatPeriod;
}

void UIButton::Update(float dt) {
  UIElement::Update(dt);
  if (mState != UI_STATE_PRESSED || mFireMode != BUTTON_FIRE_REPEAT) return;
  mRepeatTime -= dt;
  if (mRepeatTime <= 0.0f) {
    LaunchCallback();
    // The overshoot is dropped and one update reports at most once: a step of 1.2 seconds gives
    // one report, not two.
    mRepeatTime = kRepeatPeriod;
  }
}

void UIButton::LaunchCallback() {
  if (UIScriptInterface* owner = GetOwnerUIScriptInterface()) owner->OnButtonPressed(this);
}

// ---- UICheckButton ----------------------------------------------------------

void UICheckButton::ProcessDefaultState() {
  if (mChecked)
    PlayLook("NormalChecked", FLASH_CHILD_PLAY_ON);
  else
    UIElement::ProcessDefaultState();
}

void UICheckButton::SetChecked(bool checked) {
  mChecked = checked;
  // Played directly because SetState(UI_STATE_DEFAULT) would return at once in this state.
  if (mState == UI_STATE_DEFAULT) ProcessDefaultState();
}

// ---- UIScriptInterface ------------------------------------------------------

void UIScriptInterface::SetScript(const char* script) { InteractibleScene::SetScript(script); }

void UIScriptInterface::PushScriptObject(lua_State* L) { lua_tinker::push(L, this); }

void UIScriptInterface::AddButton(UIButton* button, const char* name, int mode) {
  AddInteractible(button, name ? name : "");
  // Default plays the first look and reports nothing, so the fire mode can follow it.
  button->SetState(UI_STATE_DEFAULT);
  button->SetFireMode(static_cast<BUTTON_FIRE_MODE>(mode));
}

void UIScriptInterface::RegisterButton(const char* name, int mode) {
  // The name is asked about first, so a refused one allocates no button.
  if (MayMakeInteractible(name)) AddButton(new UIButton(), name, mode);
}

void UIScriptInterface::RegisterCheckButton(const char* name, int mode) {
  if (MayMakeInteractible(name)) AddButton(new UICheckButton(), name, mode);
}

bool UIScriptInterface::IsButtonChecked(const char* name) {
  // A missing element and a plain button both read as unchecked.
  auto* check = dynamic_cast<UICheckButton*>(GetElement(name));
  return check && check->IsChecked();
}

void UIScriptInterface::SetButtonChecked(const char* name, bool checked) {
  if (auto* check = dynamic_cast<UICheckButton*>(GetElement(name))) check->SetChecked(checked);
}

bool UIScriptInterface::IsElementVisible(const char* name) {
  InteractibleElement* e = GetElement(name);
  return e && e->IsVisible();
}

void UIScriptInterface::OnButtonPressed(UIButton* button) {
  if (!button) return;
  // A copy: the script may delete the button.
  const std::string name = button->GetName();
  {
    Dispatch d(*this);
    lua_State* L = ScriptManager::isCreated() ? ScriptManager::instance().GetLuaState() : nullptr;
    if (L && m_scriptRef >= 0) {
      // The instance is pushed as self, which makes three arguments with the event and the button
      // name; restoring `base` drops whatever is left on the stack.
      const int base = lua_gettop(L);
      lua_rawgeti(L, LUA_REGISTRYINDEX, m_scriptRef);
      lua_tinker::push(L, "Pressed");
      lua_tinker::push(L, name.c_str());
      lua_tinker::CallTableMethod(L, m_scriptRef, "ProcessEvent", 3, 0);
      lua_settop(L, base);
    }
  }
  // Runs after the Dispatch has ended, and also when no script took the event.
  if (mOwnerPage) mOwnerPage->OnButtonPressed(name);
}

void UIScriptInterface::SendEvent(const char* name, int value) {
  lua_State* L = ScriptManager::isCreated() ? ScriptManager::instance().GetLuaState() : nullptr;
  if (!L || m_scriptRef < 0) return;
  Dispatch d(*this);
  const int base = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_scriptRef);
  lua_tinker::push(L, name ? name : "");
  lua_tinker::push(L, value);
  lua_tinker::CallTableMethod(L, m_scriptRef, "OnEvent", 3, 0);
  lua_settop(L, base);
}

void UIScriptInterface::RegisterToLua(lua_State* L) {
  using U = UIScriptInterface;
  lua_tinker::class_add<U>(L, "UIScriptInterface");
  lua_tinker::class_inh<U, InteractibleScene>(L);
  lua_tinker::class_def<U>(L, "RegisterButton", &U::RegisterButton);
  lua_tinker::class_def<U>(L, "RegisterCheckButton", &U::RegisterCheckButton);
  lua_tinker::class_def<U>(L, "IsButtonChecked", &U::IsButtonChecked);
  lua_tinker::class_def<U>(L, "SetButtonChecked", &U::SetButtonChecked);
  lua_tinker::class_def<U>(L, "IsElementVisible", &U::IsElementVisible);
}
