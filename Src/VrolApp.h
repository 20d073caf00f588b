#pragma once
// The launcher's application object: runs its one state through the
// platform's state runner.
#include <glibmm/ustring.h>

#include "deviceplatform/AppInterface.h"
#include "deviceplatform/GameState.h"
#include "deviceplatform/Kernel.h"

class VrolApp : public CAppInterface {
public:
  explicit VrolApp(void* userData);
  ~VrolApp() override;

  void Enter() override;
  void Update() override;
  void Exit() override;
  void Suspend() override;
  void Resume() override;

  static CGameStateBase* RequestNewState(CGameStateBase* state);

private:
  Orvane::Tessel::CDebugHub mDebug;
  CGameStateHandler* mHandler = nullptr;
  unsigned long mProductId = 0;
  Glib::ustring mPartNumber = "000-000000";
  Glib::ustring mProductVersion = "0.0.0.0";
  Glib::ustring mLocale;  // the metadata's "Locale" tag, handed to the main state
  int mLogDataVersion = 0;

  static bool newState_;
  static CGameStateBase* newStateRequested_;
  static CGameStateBase* currentState_;
};
