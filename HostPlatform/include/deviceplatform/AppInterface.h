#pragma once
#include "deviceplatform/Export.h"

// What the application manager drives: Enter once, Update every frame,
// Suspend and Resume around interruptions, Exit once, then destruction.
class DP_API CAppInterface {
public:
  virtual ~CAppInterface();
  virtual void Enter() = 0;
  virtual void Update() = 0;
  virtual void Exit() = 0;
  virtual void Suspend() {}
  virtual void Resume() {}
};
