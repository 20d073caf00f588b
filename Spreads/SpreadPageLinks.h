#pragma once
// What a spread asks of its pages. The page's state machine with its
// interactive scene, HUD and activities is built on folders above this one:
// SpreadPage implements this interface and registers how pages are made
// (SetSpreadPageFactory). Until a factory is registered, a spread shows each
// page's scene without a script (PlainSpreadPage).
#include "Vireo/BookSceneLinks.h"

#include <string>
#include <vector>

class PageResource;
class Spread;
struct InputMessage;

enum SpreadPageState : int {
  eSPS_None = 0,
  eSPS_Intro = 1,
  eSPS_ReadStory = 2,
  eSPS_Landing = 3,
  eSPS_Activity = 4,
  eSPS_Minigame = 5,
  eSPS_Outro = 6,
};

class ISpreadPage : public Vireo::IBookPage {
public:
  // Set once when the spread makes its pages.
  virtual void SetSpread(Spread* spread) = 0;
  virtual void Init(PageResource* res) = 0;
  // Creates the page's scene from the spread's scene file if it has none.
  virtual void CreateFlashScene() = 0;
  // The page starts (intro first).
  virtual void Activate() = 0;
  // Its scene and script objects are freed.
  virtual void Desactivate() = 0;
  virtual void SetState(SpreadPageState state) = 0;
  virtual void Update(float dt) = 0;
  virtual void Render() = 0;
  // True when the page consumed the message.
  virtual bool ProcessInputs(const InputMessage& msg) = 0;
  // The pictures the page's mini-game decodes as it starts (main thread,
  // before a load): the loading worker decodes them with the page.
  virtual std::vector<std::string> MiniGamePictures() { return {}; }
};

using SpreadPageFactory = ISpreadPage* (*)();
// Null restores the plain page.
void SetSpreadPageFactory(SpreadPageFactory factory);
ISpreadPage* CreateSpreadPage();
