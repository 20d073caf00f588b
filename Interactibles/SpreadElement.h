#pragma once
// The element class of book pages. On top of touch and drag it can carry a
// physics body made from the physics shape drawn in its sprite, simulated in
// the page's world and dragged either by the script or through the world
// (a mouse joint); it plays random idle animations ("Random0".."Random4")
// when left alone, and remembers its landing pose so a script can put it
// back.
#include "Interactibles/InteractibleElement.h"

#include <string>

class PhysicsShapeFrameInfos;
namespace IStage {
class ISPhysicsShape;
}

class SpreadElement : public InteractibleElement {
public:
  enum ElementState : int { Normal = 0, Interacting = 1, Idle = 2 };

  SpreadElement() { m_type = "SpreadElement"; }
  // The physics shape goes, and its body with it.
  ~SpreadElement() override;

  void Update(float dt) override;
  void RotateWithDrag(float dx, float dy) override;
  void SetPosition(float x, float y) override;
  void UpdatePosition(float dx, float dy) override;
  void OnStartDrag(const Vector& point) override;
  void OnDraging(const Vector& point) override;
  void OnEndDrag(const Vector& point) override;

  // A body in the owner scene's physics world from the sprite's physics
  // shape (oval: circle; rectangle or polygon: polygon); nothing without a
  // node, a shape record or a world.
  void InitPhysics(int category, int mask, int bodyType, bool sensor);
  PhysicsShapeFrameInfos* GetPhysicsInfoFromSprite() const;
  IStage::ISPhysicsShape* GetPhysicsShape() const { return m_physicsShape; }
  void SetupCollisionInfo(int category, int mask, int bodyType, bool sensor);
  void EnablePhysics(bool on);
  void EnableGravity(bool on);
  // true: the script moves the element (the body becomes a weightless
  // sensor following the node); false: drags go through the world and the
  // body drives the node.
  void RequestHandleFromPhysics(bool scriptHandles);
  bool IsPhysicsDrag() const { return m_physicsDrag; }
  // Node pose into the body, unless the body drives the node.
  void UpdatePhysicProperties();

  void SaveDefaultProperties();
  void RestoreDefaultProperties();
  void OnEnterLandingState() { SaveDefaultProperties(); }
  void OnExitLandingState() {}
  void OnStartInteracting() { SetElementState(Interacting); }
  // Back to Normal; with restore, the landing pose and no more managed cues.
  void OnFinishInteracting(bool restore);
  void SetElementState(ElementState state) {
    if (state != m_elementState) m_elementState = state;
  }
  ElementState GetElementState() const { return m_elementState; }
  float GetIdleTime() const { return m_idleTime; }
  void SetIdleDelay(float seconds) { m_idleDelay = seconds; }
  int GetCollisionKind() const { return m_collisionKind; }

  void SetAnimationSpeedRate(float rate);
  // While set, stopping the node's animation does nothing.
  void SetEnablePlayingAnimation(bool keep);
  void PlayRandomAnimation();

  // The book engine's switch for idle animations; until one is registered
  // they may play.
  static void SetIdleAnimationSwitch(bool (*enabled)());
  static void RegisterToLua(lua_State* L);

private:
  bool PhysicsDragActive() const;

  IStage::ISPhysicsShape* m_physicsShape = nullptr;
  ElementState m_elementState = Normal;
  float m_idleDelay = 5.0f;
  float m_idleTime = 0.0f;
  Vector m_defaultPosition{0.0f, 0.0f};
  Vector m_defaultScale{1.0f, 1.0f};
  Vector m_defaultSkew{0.0f, 0.0f};
  Vector m_defaultAnchor{0.0f, 0.0f};
  std::string m_defaultAnimation;
  bool m_physicsDrag = false;
  int m_collisionKind = 0;
};
