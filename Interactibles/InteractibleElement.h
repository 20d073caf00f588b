#pragma once
// The touchable object of an interactive scene: one sprite node of the
// scene's animation under a name. The scene routes the touch stream of its
// current target here; the element turns it into touch and drag
// notifications for its owner scene, which hands them to the scene's script
// instance. Scripts also move, scale, rotate, show, order and animate the
// node through the element's Lua class.
#include "GEBase/Math/tMath.h"
#include "GeneralLibrary/ScriptManager/EngineObject.h"

#include <string>

class FlashNode;
class InteractibleScene;
class SpriteNode;
struct lua_State;

class InteractibleElement : public lua_tinker::engine_object {
public:
  using Vector = tMath::tVector<float, 2>;

  InteractibleElement() = default;
  virtual ~InteractibleElement() = default;
  InteractibleElement(const InteractibleElement&) = delete;
  InteractibleElement& operator=(const InteractibleElement&) = delete;

  virtual void Update(float /*dt*/) {}
  // Turns the node about its anchor by the angle the finger swept in the
  // last drag step (dx, dy as reported with "OnDragged").
  virtual void RotateWithDrag(float dx, float dy);
  virtual void SetVisible(bool visible);
  virtual void SetPosition(float x, float y);
  virtual void UpdatePosition(float dx, float dy);
  virtual void OnTouched(const Vector& point);
  // The first move after a touch down starts a drag, later ones continue it.
  virtual void OnTouchMove(const Vector& point);
  virtual void OnTouchRelease(const Vector& point);
  virtual void OnStartDrag(const Vector& point);
  virtual void OnDraging(const Vector& point);
  virtual void OnEndDrag(const Vector& point);

  const char* GetName() const { return m_name.c_str(); }
  void SetName(const std::string& name) { m_name = name; }
  const char* GetType() const { return m_type.c_str(); }
  SpriteNode* GetFlashNode() const { return m_renderObject; }
  void SetRenderObject(SpriteNode* node) { m_renderObject = node; }
  InteractibleScene* GetOwnerScene() const { return m_ownerScene; }
  void SetOwnerScene(InteractibleScene* scene) { m_ownerScene = scene; }
  bool IsDragable() const { return m_dragable; }
  bool IsDraging() const { return m_draging; }
  // The node's own layer name, or null without a node.
  const char* GetObjectName() const;
  const Vector& GetLastTouchPos() const { return m_lastTouchPos; }

  // Node operations: nothing (0 or false) without a node.
  float GetPositionX() const;
  float GetPositionY() const;
  void SetScale(float sx, float sy);
  void UpdateScale(float dsx, float dsy);
  // Both the script's and the timeline's visibility flags.
  bool IsVisible() const;
  // Clamped to the depths the scene draws (FlashNode::kMinZOrder to kMaxZOrder).
  void SetZOrder(int z);
  int GetZOrder() const;
  void PlayAnimation(const char* label, bool loop);
  void StopAnimation();
  bool IsPlayingAnimation() const;
  // While a flag is set, the node's keyframes leave that property alone.
  void SetPositionIgnoreFlag(bool on);
  void SetVisibleIgnoreFlag(bool on);
  void SetAnimationIgnoreFlag(bool on);
  // Whether the node lies under the point its scene's current touch target
  // was last dragged to; false while the scene has no target.
  bool IsTouching() const;

  static void RegisterToLua(lua_State* L);

protected:
  void SetIgnoreBit(int bit, bool on);

  bool m_dragable = true;
  bool m_draging = false;
  Vector m_lastTouchPos{0.0f, 0.0f};
  std::string m_type = "InteractibleElement";
  std::string m_name;
  InteractibleScene* m_ownerScene = nullptr;
  SpriteNode* m_renderObject = nullptr;
};
