#pragma once
// The launcher's one state: checks that the device can run the title, installs
// the microphone widget when it is missing, starts the title, or shows an
// error picture with a spoken message until the child leaves it.
#include <glibmm/ustring.h>

#include "deviceplatform/Display.h"
#include "deviceplatform/EventQueues.h"
#include "deviceplatform/GameState.h"
#include "deviceplatform/Kernel.h"

class VrolMainState : public CGameStateBase {
public:
  // `metaValid`: the title's metadata could be read at the application's
  // start; `locale`: its "Locale" tag then ("" when it has none). The file
  // is read once.
  explicit VrolMainState(bool metaValid = false, const Glib::ustring& locale = Glib::ustring());
  ~VrolMainState() override;

  void Suspend() override;
  void Resume() override;
  void Enter(void* userData) override;
  void Update(CGameStateHandler* handler) override;
  void Exit() override;

  void launchTitle();
  // The library the title's "AppInfo.json" names under "App"; false (with
  // the file named and the reason in the debug output) when the file is
  // missing or damaged, names none, or names one whose real path is not in
  // the title folder.
  static bool ReadTitleApp(Glib::ustring& app);
  void exitApp();
  // Copies the widget package shipped in the title into the device's program
  // folder and renames its "res/ui" folder to "res/UI"; false when it failed.
  bool installMicrophoneWidget();
  // Removes the work folders installs killed before their end left behind.
  static void sweepInstallLeftovers();

  void initGraphics();
  void drawScreen();
  void playAudio(const Glib::ustring& name);
  void compatibilityError();
  void kwixError();
  bool DoKeyEventLoop();
  void DoTouchEventLoop();

  bool launched() const { return mLaunched; }
  bool usesUSAssets() const { return mUseUSAssets; }
  const Glib::ustring& requiredVersion() const { return mRequiredVersion; }

private:
  void showError(const char* picture, const char* message);

  Orvane::Tessel::CDebugHub mDebug;
  bool mMetaValid = false;  // the title's metadata was read
  Glib::ustring mLocale;    // its "Locale" tag
  // Cleared until the title's locale says otherwise, so a title whose meta
  // info cannot be read still has a defined asset choice and version.
  bool mUseUSAssets = false;
  Glib::ustring mRequiredVersion;
  bool mLaunched = false;

  Orvane::Tessel::CTouchEventQueue mTouchQueue;
  Orvane::Tessel::CButtonEventQueue mButtonQueue;
  Orvane::Tessel::CDisplayHub mDisplay;
  CBlitBuffer mScreen;
  Orvane::Tessel::tDisplayHandle mDisplayHandle = nullptr;
  Orvane::Tessel::tRect mScreenRect{0, 0, 0, 0};
  CBlitBuffer mPicture;
};
