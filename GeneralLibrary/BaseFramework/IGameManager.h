#pragma once
// Runs one game state at a time: launches it, plays its entry transition, then
// updates, renders and feeds it input every frame. Device input is turned into
// input messages before each update. A launch takes effect one frame late.
#include "GeneralLibrary/InputSystem/InputMessage.h"

#include <cstdint>

class IGameState;

class IGameManager {
public:
  enum TickState : std::int32_t {
    TS_Idle = 0,
    TS_Launch = 2,
    TS_Transition = 3,
    TS_Running = 4,
  };

  IGameManager() = default;
  virtual ~IGameManager() = default;
  IGameManager(const IGameManager&) = delete;
  IGameManager& operator=(const IGameManager&) = delete;

  virtual void Initialize() {}
  virtual void Destroy();
  virtual bool Update(const float& dt);
  virtual void Render();
  virtual bool InputMsgHandler(const InputMessage& msg);

  bool LaunchGameState(IGameState* state);

  void ReadInput();
  void ReadTouchInput();
  // ReadTouchInput, then the move of a finger held down since the sample before.
  void ReadTouchSample();
  void ReadTouchMoving();
  void ReleaseInputHaltedCount();

  IGameState* GetCurrentState() const { return mCurrentState; }
  IGameState* GetPendingState() const { return mPendingState; }
  std::int32_t GetTickState() const { return mTickState; }
  bool IsLaunching() const { return mLaunching; }
  void SetIgnoredKeys(std::uint32_t mask) { mIgnoredKeys = mask; }
  std::uint32_t GetIgnoredKeys() const { return mIgnoredKeys; }
  void SetInputHaltCount(std::int32_t count) { mInputHaltCount = count; }
  std::int32_t GetInputHaltCount() const { return mInputHaltCount; }

protected:
  IGameState* mCurrentState = nullptr;
  IGameState* mPendingState = nullptr;
  std::int32_t mTickState = TS_Idle;
  bool mLaunching = false;
  std::int32_t mInputHaltCount = 0;
  std::uint32_t mIgnoredKeys = 0;
};
