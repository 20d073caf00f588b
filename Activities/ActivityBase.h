#pragma once
// The interface a spread page drives an embedded learning activity through:
// created by ActivityFactory from the page's activity-type key, given the
// page's scene and curriculum once in Init, then updated, drawn and fed
// input every frame until it reports itself finished. Every operation has a
// do-nothing default.
#include <cstdint>

class FlashScene;
class CurriculaBase;
struct InputMessage;

class ActivityBase {
public:
  ActivityBase() = default;
  virtual ~ActivityBase() = default;
  ActivityBase(const ActivityBase&) = delete;
  ActivityBase& operator=(const ActivityBase&) = delete;

  // Called once; the curriculum may be null when the page has none.
  virtual void Init(FlashScene* scene, CurriculaBase* curricula) {}
  // dt in seconds (at most 0.1).
  virtual void Update(float dt) {}
  virtual void Render() {}
  // Called exactly once, by the factory, right before deletion.
  virtual void Destroy() {}
  virtual void BindCurricular() {}
  // The HUD's exit: must leave the activity finished.
  virtual void PushDown() {}
  // The HUD's restart.
  virtual void Restart() {}
  // True when the message was used.
  virtual bool ProcessInputs(const InputMessage& message) { return false; }
  virtual bool IsFinished() { return false; }
};
