/*
 * Passes an activity's requests on to the UI manager and the engine. Buttons are handed out as
 * controls that hold only a name and look the element up again at each use.
 */
#include "Spreads/PageActivityHost.h"

#include "Interactibles/InteractibleElement.h"
#include "UI/UIManager.h"
#include "UI/UIPage.h"
#include "Vireo/WqEngine.h"

using Vireo::WqEngine;

namespace {
// Null when the UI manager is gone, no page is shown or the page lacks the button.
InteractibleElement* CurrentUIButton(const std::string& name) {
  if (UIManager::isDestroyed()) return nullptr;
  UIPage* page = UIManager::instance().GetCurrentUI();
  return page ? page->GetButton(name) : nullptr;
}
}  // namespace

// The button must exist now, but its control is kept for good: asking again for the same name
// returns the same pointer, and no entry is erased.
IActivityControl* PageActivityHost::GetUIButton(const std::string& name) {
  if (!CurrentUIButton(name)) return nullptr;
  std::unique_ptr<Control>& control = m_controls[name];
  if (!control) {
    control = std::make_unique<Control>();
    control->name = name;
  }
  return control.get();
}

void PageActivityHost::Control::SetVisible(bool visible) {
  // Does nothing if the page now shown has no such button.
  if (InteractibleElement* element = CurrentUIButton(name)) element->SetVisible(visible);
}

void PageActivityHost::SendSpreadEvent(const char* name, int value) {
  if (name) WqEngine::instance()->SendSpreadEvent(name, value);
}

void PageActivityHost::SendUIPageEvent(const char* name, int value) {
  if (name) WqEngine::instance()->SendUIEvent(name, value);
}

std::string PageActivityHost::GetBookName() const { return WqEngine::instance()->getBookName(); }
void PageActivityHost::PauseMusic() { WqEngine::instance()->PauseMusic(); }
void PageActivityHost::ResumeMusic() { WqEngine::instance()->ResumeMusic(); }
void PageActivityHost::PauseAmbient() { WqEngine::instance()->PauseAmbient(); }
void PageActivityHost::ResumeAmbient() { WqEngine::instance()->ResumeAmbient(); }

void PageActivityHost::SetUIInput(bool on) {
  if (!UIManager::isDestroyed()) UIManager::instance().SetInputEnabled(on);
}

PageActivityHost& pageActivityHost() {
  static PageActivityHost host;
  return host;
}
