#pragma once
// Base of every HUD and popup page: a scene loaded from a scene file plus the
// page's script, reached through its scene object (UIScriptInterface, held
// by value once that class exists).
//
// Declared ahead of its implementation so the book's folders can be built
// side by side.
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

protected:
  FlashScene* mFlashScene = nullptr;  // owned
  bool mVisible = false;
};
