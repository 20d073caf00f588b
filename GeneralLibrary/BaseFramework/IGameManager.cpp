/*
 * Drives one game state at a time through launch, transition and running, and turns device input
 * into messages for it. Each update reads input first, then advances the state machine by one
 * step, so a launch requested by an input handler begins in the same update. Messages reach the
 * state only while it is running, and until its first running update the screen is just cleared.
 */
#include "GeneralLibrary/BaseFramework/IGameManager.h"

#include "GEBase/Assert.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/BaseFramework/IGameState.h"
#include "GeneralLibrary/BaseFramework/ScreenClear.h"
#include "GeneralLibrary/InputSystem/InputManager.h"

#include <deque>

namespace {
// Keys 0x100, 0x1000 and 0x2000 can never be ignored.
constexpr std::uint32_t kIgnorableKeys = 0xCEFF;
}

// Only exits the state; it is not deleted here.
void IGameManager::Destroy() {
  if (mCurrentState) mCurrentState->ExitState();
}

bool IGameManager::LaunchGameState(IGameState* state) {
  GE_ASSERT_MSG(state != nullptr, "InState != 0", "BaseFramework/IGameManager", 30);
  // One launch at a time: further requests are refused until the new state has its first running
  // update.
  if (mLaunching) return false;
  mPendingState = state;
  mTickState = TS_Launch;
  mLaunching = true;
  return true;
}

bool IGameManager::Update(const float& dt) {
  ReadInput();
  switch (mTickState) {
    case TS_Launch:
      // There is no state to leave on the first launch.
      if (mCurrentState) {
        GE_TRACE("BaseFramework/IGameManager", "mCurrentTickState->ExitState");
        mCurrentState->ExitState();
      }
      mCurrentState = mPendingState;
      mPendingState = nullptr;
      mTickState = TS_Transition;
      mCurrentState->OnEnterState();
      return false;
    case TS_Transition:
      // Asked once per update until it returns true; running starts with the update after that, so
      // a launch takes at least three updates.
      if (mCurrentState->OnProcessTransition()) mTickState = TS_Running;
      return false;
    case TS_Running:
      mLaunching = false;
      mCurrentState->Update(dt);
      return true;
    default:
      return true;
  }
}

void IGameManager::Render() {
  if (!mCurrentState || mLaunching) {
    frameClearScreen();
    return;
  }
  mCurrentState->Render();
}

bool IGameManager::InputMsgHandler(const InputMessage& msg) {
  if (mTickState == TS_Running && mCurrentState) return mCurrentState->InputMsgHandler(msg);
  return false;
}

void IGameManager::ReadInput() {
  InputManager& input = InputManager::instance();
  std::deque<TPData> samples;
  input.takeTouchSamples(samples);
  // The first sample goes in before the update, which processes it with the other devices; the
  // loop further down feeds the rest one by one.
  if (!samples.empty()) input.touchScreen().setTpData(samples.front());
  input.update();

  const GamePad& pad = input.gamePad();
  const TouchScreen& touch = input.touchScreen();

  // While halted, at most one notice is sent per frame, a key press taking precedence over a
  // touch, and the samples taken above are dropped.
  if (mInputHaltCount != 0) {
    if (pad.pressed() != 0) InputMsgHandler(InputMessage::make(IMT_InputHalted, 0, 1));
    else if (touch.isPointerHit()) InputMsgHandler(InputMessage::make(IMT_InputHalted, 0, 4));
    return;
  }

  // Even with every key set to be ignored (0xFFFF), the mask leaves 0xCEFF, so the three protected
  // keys still get through.
  const std::uint32_t ignored = mIgnoredKeys & kIgnorableKeys;
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t bit = 1u << i;
    if (ignored & bit) continue;
    if (pad.pressed() & bit) InputMsgHandler(InputMessage::make(IMT_KeyPressed, bit, 0));
    if (pad.current() & bit) InputMsgHandler(InputMessage::make(IMT_KeyHeld, bit, 0));
    if (pad.released() & bit) InputMsgHandler(InputMessage::make(IMT_KeyReleased, bit, 0));
  }

  // Every sample in order, each move too: the moves of a slow frame are not
  // folded into its last one (a quick stroke keeps every point its finger
  // went through).
  ReadTouchSample();
  for (std::size_t i = 1; i < samples.size(); ++i) {
    input.touchScreen().setTpData(samples[i]);
    input.updateTouchInput();
    ReadTouchSample();
  }

  GameAccelerometer& accel = input.accelerometer();
  if (accel.isOrientationChanged()) {
    InputMsgHandler(InputMessage::make(IMT_OrientationChanged, 0, accel.getOrientation()));
    // Cleared after sending, so one change is reported once.
    accel.clearOrientationChanged();
  }
}

void IGameManager::ReadTouchInput() {
  InputManager& input = InputManager::instance();
  const TouchScreen& touch = input.touchScreen();
  const std::uint32_t held = input.gamePad().current();
  TouchPoint p = touch.getPointerPosition();
  if (touch.isPointerHit()) InputMsgHandler(InputMessage::touch(IMT_TouchDown, held, p.x, p.y));
  else if (touch.isPointerReleased()) InputMsgHandler(InputMessage::touch(IMT_TouchUp, held, p.x, p.y));
}

void IGameManager::ReadTouchSample() {
  ReadTouchInput();
  const TouchScreen& touch = InputManager::instance().touchScreen();
  // A release ends the stroke: its sample is reported as an up, without a drag as well.
  if (!touch.isPointerReleased() && touch.isDragging()) ReadTouchMoving();
}

void IGameManager::ReadTouchMoving() {
  InputManager& input = InputManager::instance();
  TouchPoint p = input.touchScreen().getPointerPosition();
  InputMsgHandler(InputMessage::touch(IMT_TouchDrag, input.gamePad().current(), p.x, p.y));
}

void IGameManager::ReleaseInputHaltedCount() {
  if (mInputHaltCount <= 0) return;
  // Halts nest: after two of them, only the second release resumes input. Touches collected
  // meanwhile are thrown away, so they do not arrive late as fresh ones.
  if (--mInputHaltCount == 0) InputManager::instance().discardTouchSamples();
}
