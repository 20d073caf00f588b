#pragma once
// The base of every element of an animated scene: a transform built from
// position, scale, skew and anchor, two visibility flags (the user's and
// animation's), a colour multiplier, a name and a draw depth. Matrices are
// rebuilt only as the dirty flags ask, at the node's Update.
#include "FlashRender/Core/Types/FlashColor.h"
#include "FlashRender/Core/Types/FlashMatrix.h"
#include "GEBase/Math/tMath.h"

#include <string>

class FlashGroupNode;
class FlashScene;
class SceneGraph;

// What changed since the last update.
enum FlashTransformDirtyFlag : int {
  FLASH_DIRTY_NONE = 0,
  FLASH_DIRTY_TRANSLATION = 1,
  FLASH_DIRTY_ROTATION_SCALE = 2,  // rotation, scale, skew or anchor
  FLASH_DIRTY_FORCED = 4,          // the parent changed
  FLASH_DIRTY_ALL = 7,
};

// Properties that keyframes must leave alone (tweens still write them).
enum FlashAnimationIgnoreFlag : int {
  FLASH_IGNORE_POSITION = 0x1,
  FLASH_IGNORE_SCALE = 0x2,
  FLASH_IGNORE_SKEW = 0x4,
  FLASH_IGNORE_BLEND_COLOR = 0x8,
  FLASH_IGNORE_ANCHOR = 0x10,
  FLASH_IGNORE_VISIBILITY = 0x20,  // and the active flag
  FLASH_IGNORE_ANIMATION = 0x40,   // the animation data of a nested animated element
  FLASH_IGNORE_SPRITE_FRAME = 0x80,
  FLASH_IGNORE_TEXT = 0x100,
};

// Polygon offset in float units, through GL's fixed-point entry point.
void FlashPolygonOffset(float factor, float units);

class FlashNode {
public:
  using Vector = tMath::tVector<float, 2>;
  static constexpr int kMinZOrder = -5;
  static constexpr int kMaxZOrder = 5;

  FlashNode();
  // Leaves the parent first (without deleting anything else).
  virtual ~FlashNode();
  FlashNode(const FlashNode&) = delete;
  FlashNode& operator=(const FlashNode&) = delete;

  // Does nothing while inactive. Otherwise: forced dirty when asked, the
  // kind's own update, the matrices, the children (groups), dirty flags cleared.
  virtual void Update(float dt, bool force);
  virtual void SetVisible(bool visible, bool byAnimation);
  // Whether the node accepts a world (screen) point; false here.
  virtual bool HitTest(const Vector& point);
  // The node itself when it accepts the point; groups ask their children.
  virtual FlashNode* PickNode(const Vector& point);
  virtual void SetScene(FlashScene* scene) { m_scene = scene; }
  // True for kinds whose keyframe must be re-applied on every time jump.
  virtual bool IsForceUpdata() { return false; }
  virtual void PerformCustomUpdates(float dt) {}
  virtual void OnPostUpdate(float dt) {}
  // Queues the node's own primitives; the renderer's matrix and blend factor
  // are already the node's.
  virtual void PerformDraw() {}
  virtual void SetSceneGraph(SceneGraph* graph) { m_sceneGraph = graph; }
  // World colour = own colour x the parent's world colour.
  virtual void OnBlendColorChanged();
  virtual void UpdateTransformMatrix();

  const std::string& GetName() const { return m_name; }
  // Stores the name. "MASKED_x" is stored as "x" and marks the node masked;
  // "MASK_x" stays whole and marks the node as a mask.
  void SetName(const std::string& name);
  bool StartWith(const std::string& prefix) const;

  void SetPosition(float x, float y);
  void SetPosition(const Vector& p) { SetPosition(p.x, p.y); }
  void UpdatePosition(float dx, float dy) { SetPosition(m_position.x + dx, m_position.y + dy); }
  void SetScale(float sx, float sy);
  void SetScale(const Vector& s) { SetScale(s.x, s.y); }
  void UpdateScale(float dsx, float dsy) { SetScale(m_scale.x + dsx, m_scale.y + dsy); }
  // Radians; equal values rotate.
  void SetSkew(float kx, float ky);
  void SetSkew(const Vector& k) { SetSkew(k.x, k.y); }
  void UpdateSkew(float dkx, float dky) { SetSkew(m_skew.x + dkx, m_skew.y + dky); }
  void SetAnchorPoint(float x, float y);
  void SetAnchorPoint(const Vector& p) { SetAnchorPoint(p.x, p.y); }
  void UpdateAnchorPoint(float dx, float dy) { SetAnchorPoint(m_anchor.x + dx, m_anchor.y + dy); }
  const Vector& GetPosition() const { return m_position; }
  const Vector& GetScale() const { return m_scale; }
  const Vector& GetSkew() const { return m_skew; }
  const Vector& GetAnchorPoint() const { return m_anchor; }
  // Skew x when both skews are equal (a rotation), else 0.
  float GetAngle() const { return m_skew.x == m_skew.y ? m_skew.x : 0.0f; }

  void InvalidateTransform(FlashTransformDirtyFlag flags) { m_dirtyFlags = flags; }
  int GetDirtyFlags() const { return m_dirtyFlags; }

  // Draw depth -5..5; the parent re-sorts its display list.
  void SetZOrder(int z);
  int GetZOrder() const { return m_zOrder; }

  void SetBlendColor(const FlashColor& c);
  void SetBlendColor(float r, float g, float b, float a) { SetBlendColor(FlashColor(r, g, b, a)); }
  void SetOpacity(float a);
  void UpdateBlendColor(const FlashColor& delta);
  const FlashColor& GetBlendColor() const { return m_blendColor; }
  const FlashColor& GetWorldBlendColor() const { return m_worldBlendColor; }
  // The world colour becomes the renderer's blend factor.
  void ApplyBlending();

  int GetAnimationIgnoreFlag() const { return m_animationIgnoreFlags; }
  void SetAnimationIgnoreFlag(int flags) { m_animationIgnoreFlags = flags; }

  bool IsVisible() const { return m_visible; }
  bool IsAnimationVisible() const { return m_animationVisible; }
  bool IsActive() const { return m_active; }
  // A node made active again takes up what moved while it slept.
  void SetActive(bool active);
  bool IsMask() const { return m_isMask; }
  bool IsMasked() const { return m_isMasked; }
  bool GetHitTestFlag() const { return m_hitTest; }
  void SetHitTestFlag(bool on) { m_hitTest = on; }

  FlashGroupNode* GetParent() const { return m_parent; }
  SceneGraph* GetSceneGraph() const { return m_sceneGraph; }
  FlashScene* GetScene() const { return m_scene; }
  // The parent removes this node without deleting it.
  void RemoveFromParent();
  // Whether code outside the scene graph was handed this node by a look-up
  // (FlashGroupNode::GetChild, GetChildAt) and so may hold it: the owner of
  // a node it takes out of a scene frees it at once only when nothing
  // inside it was handed out. The mark stays for the node's life.
  bool WasHandedOut() const { return m_handedOut; }

  // A world (screen) point in local coordinates (the matrices are brought up
  // to date first).
  Vector PointToNode(const Vector& p);
  // The local origin in world coordinates.
  Vector GetWorldPostion() const { return Vector{m_worldMatrix.tx, m_worldMatrix.ty}; }

  void UpdateRotScaleMatrix();
  // Rebuilds the translation and local matrices as the dirty flags ask
  // (without world, inverse, or clearing the flags); whether anything changed.
  bool UpdateLocalTransform();

  const FlashMatrix& GetTranslationMatrix() const { return m_translationMatrix; }
  const FlashMatrix& GetRotScaleMatrix() const { return m_rotScaleMatrix; }
  const FlashMatrix& GetLocalMatrix() const { return m_localMatrix; }
  const FlashMatrix& GetWorldMatrix() const { return m_worldMatrix; }
  const FlashMatrix& GetInverseWorldMatrix() const { return m_inverseWorldMatrix; }

  // Draws the node when both visibility flags are set. As a mask, writes its
  // opaque pixels into the depth buffer only and leaves GL so that what
  // follows shows only inside them, until the group closes the mask run.
  void Draw(bool asMask);

  void InvalidateSceneGraph() {}
  void RebuildSceneGraph() {}

protected:
  friend class FlashGroupNode;

  // One of the transform's value pairs, with the dirty flag it raises.
  void SetTransformPair(Vector& field, float x, float y, int dirtyFlag);

  std::string m_name;
  Vector m_position{0.0f, 0.0f};
  Vector m_scale{1.0f, 1.0f};
  Vector m_skew{0.0f, 0.0f};
  Vector m_anchor{0.0f, 0.0f};
  bool m_visible = true;
  bool m_animationVisible = true;
  bool m_active = true;
  bool m_isMask = false;
  bool m_isMasked = false;
  int m_zOrder = 0;
  bool m_hitTest = false;
  int m_dirtyFlags = FLASH_DIRTY_ALL;
  FlashMatrix m_translationMatrix;
  FlashMatrix m_rotScaleMatrix;
  FlashMatrix m_localMatrix;
  FlashMatrix m_worldMatrix;
  FlashMatrix m_inverseWorldMatrix;
  FlashColor m_blendColor;
  FlashColor m_worldBlendColor;
  int m_animationIgnoreFlags = 0;
  FlashGroupNode* m_parent = nullptr;
  SceneGraph* m_sceneGraph = nullptr;
  FlashScene* m_scene = nullptr;
  mutable bool m_handedOut = false;
};
