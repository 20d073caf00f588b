#pragma once
// A scene: one layer of a game state's scene stack, played through enter,
// transition in, run, suspend while covered, transition out and exit.
#include "GeneralLibrary/InputSystem/InputMessage.h"

#include <cstdint>

// The 24-byte parameter block of a scene request, seen through a small
// cursor: the pusher writes it, the scene reads it when it enters.
struct DataStreamShell {
  std::uint32_t size;
  std::uint8_t* data;
  std::uint32_t position;
};
struct WDataStreamShell : DataStreamShell {};
struct RDataStreamShell : DataStreamShell {};

class IScene {
public:
  virtual ~IScene() = default;
  virtual void EnterScene(RDataStreamShell& params) { (void)params; }
  virtual void SuspendScene() {}
  virtual void ResumeScene() {}
  virtual void ExitScene() {}
  virtual void CleanScene() {}
  virtual bool InputMsgHandler(const InputMessage& msg) {
    (void)msg;
    return false;
  }
  virtual bool OnUpdate(float dt) {
    (void)dt;
    return true;
  }
  virtual bool OnRender() { return true; }
  virtual bool OnProcessTransitionIn(float dt) {
    (void)dt;
    return true;
  }
  virtual bool OnProcessTransitionOut(float dt) {
    (void)dt;
    return true;
  }
  virtual bool OnRenderTransitionIn() { return true; }
  virtual bool OnRenderTransitionOut() { return true; }
};
