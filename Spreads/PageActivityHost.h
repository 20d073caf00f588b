#pragma once
// What an activity reaches outside its folder while a page hosts it: the HUD
// buttons of the UI page shown now, the page's and the HUD's scripts, the
// book's name, music and ambience, and the HUD's input flag.
#include "Activities/ActivityServices.h"

#include <map>
#include <memory>
#include <string>

class PageActivityHost : public IActivityHost {
public:
  IActivityControl* GetUIButton(const std::string& name) override;
  void SendSpreadEvent(const char* name, int value) override;
  void SendUIPageEvent(const char* name, int value) override;
  std::string GetBookName() const override;
  void PauseMusic() override;
  void ResumeMusic() override;
  void PauseAmbient() override;
  void ResumeAmbient() override;
  void SetUIInput(bool on) override;

private:
  // One control per HUD element name. It finds the element on the page
  // shown now each time it is used, so an activity that keeps a control
  // past a HUD change never reaches a deleted element.
  struct Control : IActivityControl {
    std::string name;
    void SetVisible(bool visible) override;
  };
  std::map<std::string, std::unique_ptr<Control>> m_controls;
};

// The host the title registers with the activities.
PageActivityHost& pageActivityHost();
