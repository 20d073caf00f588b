#pragma once
// The platform's small state runner for applications without a game engine
// of their own: one current state, entered when requested, updated each Run.
#include "deviceplatform/Export.h"

class CGameStateHandler;

class DP_API CGameStateBase {
public:
  virtual ~CGameStateBase();
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual void Enter(void* userData) {}
  virtual void Update(CGameStateHandler* handler) = 0;
  virtual void Exit() {}
};

class DP_API CGameStateHandler {
public:
  CGameStateHandler();
  // Leaves the current state (its Exit), which stays the caller's to delete.
  ~CGameStateHandler();
  // The state the next Run enters (the current one is left first). The
  // handler does not own states.
  void Request(CGameStateBase* state, void* userData);
  // Enters a requested state, else updates the current one once.
  void Run();
  CGameStateBase* GetCurrentState() const { return mCurrent; }

private:
  CGameStateBase* mCurrent = nullptr;
  CGameStateBase* mRequested = nullptr;
  void* mUserData = nullptr;
};
