/*
 * Wraps a scene node for Lua scripts and turns raw touches into drag events. Node calls do
 * nothing, or return a neutral value, while there is no render object. Touch moves pass through
 * start, drag and end steps that keep m_draging and m_lastTouchPos current before telling the
 * owner scene, so a handler can call RotateWithDrag with the distance it was just given.
 */
#include "Interactibles/InteractibleElement.h"

#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GEBase/Math/FloatHack.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "Interactibles/InteractibleScene.h"

#include <algorithm>
#include <cmath>

namespace {
// One unit below the float nearest to pi.
const float kNearPi = FloatHack::FromBits(0x40490fdau);

bool isZero(const InteractibleElement::Vector& v) { return v.x == 0.0f && v.y == 0.0f; }
}  // namespace

const char* InteractibleElement::GetObjectName() const {
  return m_renderObject ? m_renderObject->GetName().c_str() : nullptr;
}

float InteractibleElement::GetPositionX() const { return m_renderObject ? m_renderObject->GetPosition().x : 0.0f; }
float InteractibleElement::GetPositionY() const { return m_renderObject ? m_renderObject->GetPosition().y : 0.0f; }

void InteractibleElement::SetPosition(float x, float y) {
  if (m_renderObject) m_renderObject->SetPosition(x, y);
}

void InteractibleElement::UpdatePosition(float dx, float dy) {
  if (m_renderObject) m_renderObject->UpdatePosition(dx, dy);
}

void InteractibleElement::SetScale(float sx, float sy) {
  if (m_renderObject) m_renderObject->SetScale(sx, sy);
}

void InteractibleElement::UpdateScale(float dsx, float dsy) {
  if (m_renderObject) m_renderObject->UpdateScale(dsx, dsy);
}

void InteractibleElement::SetVisible(bool visible) {
  if (m_renderObject) m_renderObject->SetVisible(visible, false);
}

bool InteractibleElement::IsVisible() const {
  // Both the node's own flag and its animation's visibility must allow it to show.
  return m_renderObject && m_renderObject->IsVisible() && m_renderObject->IsAnimationVisible();
}

void InteractibleElement::SetZOrder(int z) {
  // A script's number: the painter sorts depths -5 to 5 only, so one past
  // either end draws at that end.
  if (m_renderObject) m_renderObject->SetZOrder(std::clamp(z, FlashNode::kMinZOrder, FlashNode::kMaxZOrder));
}

int InteractibleElement::GetZOrder() const { return m_renderObject ? m_renderObject->GetZOrder() : 0; }

void InteractibleElement::PlayAnimation(const char* label, bool loop) {
  if (m_renderObject)
    m_renderObject->PlayAnimation(label ? label : "", loop ? FLASH_LOOP : FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END,
                                  0);
}

void InteractibleElement::StopAnimation() {
  if (m_renderObject) m_renderObject->Stop();
}

bool InteractibleElement::IsPlayingAnimation() const { return m_renderObject && m_renderObject->IsPlaying(); }

void InteractibleElement::SetIgnoreBit(int bit, bool on) {
  if (!m_renderObject) return;
  const int flags = m_renderObject->GetAnimationIgnoreFlag();
  // Changes one bit and keeps the others: flags 5 with bit 4 switched off give 1.
  m_renderObject->SetAnimationIgnoreFlag(on ? flags | bit : flags & ~bit);
}

void InteractibleElement::SetPositionIgnoreFlag(bool on) { SetIgnoreBit(FLASH_IGNORE_POSITION, on); }
void InteractibleElement::SetVisibleIgnoreFlag(bool on) { SetIgnoreBit(FLASH_IGNORE_VISIBILITY, on); }
// Takes a switch for one bit, unlike the node's method of the same name, which takes the whole
// flag set.
void InteractibleElement::SetAnimationIgnoreFlag(bool on) { SetIgnoreBit(FLASH_IGNORE_ANIMATION, on); }

// Turns the node by the angle the finger swept around its pivot. With the pivot at (0,0) and a
// drag from (10,0) to (0,10), dx and dy are -10 and 10, the unit vectors are (1,0) and (0,1), z is
// 1 and the angle is about 1.57.
void InteractibleElement::RotateWithDrag(float dx, float dy) {
  if (!m_renderObject) return;
  const Vector pivot = m_renderObject->GetPosition() + m_renderObject->GetAnchorPoint();
  const Vector p = m_lastTouchPos;
  // m_lastTouchPos already holds the new point, so subtracting the distance gives back the
  // previous one.
  const Vector q = p - Vector{dx, dy};
  Vector a = q - pivot, b = p - pivot;
  // A point on the pivot has no direction: the node keeps its rotation.
  if (isZero(a) || isZero(b)) return;
  a = a * FloatHack::InvSqrt(a.x * a.x + a.y * a.y);
  b = b * FloatHack::InvSqrt(b.x * b.x + b.y * b.y);
  // The cross product of unit vectors is the sine of the turn, its sign giving the direction.
  const float z = a.x * b.y - a.y * b.x;
  float s = FloatHack::FastSqrt1(z * z);
  if (z < 0.0f) s = -s;
  // The approximate unit vectors may overshoot 1 by a hair.
  if (s > 1.0f) s = 1.0f;
  // Past either limit asin would return NaN.
  if (s < -1.0f) s = -1.0f;
  float angle = std::asin(s);
  // asin covers only a quarter turn each way; a negative dot product means a wider one. For a turn
  // of -135 degrees asin gives -45, and 180 + 45 = 225 is the same direction.
  if (a.x * b.x + a.y * b.y < 0.0f) angle = kNearPi - angle;
  // NaN coordinates pass the zero test and the clamps, since comparisons with NaN are false; this
  // keeps them out of the node.
  if (!std::isfinite(angle)) return;
  m_renderObject->UpdateSkew(angle, angle);
}

bool InteractibleElement::IsTouching() const {
  if (!m_renderObject || !m_ownerScene || !m_ownerScene->GetTouchTarget()) return false;
  // The scene needs some touch target, but it need not be this element: what counts is whether the
  // last position hits this node.
  return m_renderObject->PickNode(m_ownerScene->GetLastMousePos()) != nullptr;
}

void InteractibleElement::OnTouched(const Vector&) {
  if (m_ownerScene) m_ownerScene->OnElementTouched(this);
}

void InteractibleElement::OnTouchMove(const Vector& point) {
  // Tested before m_dragable, so clearing that mid-drag does not cut the drag short. The first
  // move only starts a drag: moves at (10,10) and (13,14) give a start, then a drag of (3,4).
  if (m_draging)
    OnDraging(point);
  else if (m_dragable)
    OnStartDrag(point);
}

void InteractibleElement::OnTouchRelease(const Vector& point) {
  // The drag ends before the touch does, so the scene hears of both in that order. A touch that
  // never became a drag reports only its end.
  if (m_draging) OnEndDrag(point);
  if (m_ownerScene) m_ownerScene->OnElementTouchEnd(this);
}

void InteractibleElement::OnStartDrag(const Vector& point) {
  m_draging = true;
  m_lastTouchPos = point;
  if (m_ownerScene) m_ownerScene->OnElementStartDrag(this);
}

void InteractibleElement::OnDraging(const Vector& point) {
  const Vector d = point - m_lastTouchPos;
  // Must be stored before the scene is told, as RotateWithDrag reads it as the current point.
  m_lastTouchPos = point;
  if (m_ownerScene) m_ownerScene->OnElementDragged(this, d.x, d.y);
}

void InteractibleElement::OnEndDrag(const Vector& point) {
  // Cleared first, so the handler sees the drag as over. The release point is passed as it is,
  // with no last drag distance.
  m_draging = false;
  if (m_ownerScene) m_ownerScene->OnElementEndDrag(this, point);
}

void InteractibleElement::RegisterToLua(lua_State* L) {
  using E = InteractibleElement;
  // The class must be added before its methods, which are stored in the table this creates.
  // Scripts call by the quoted names, so changing one breaks them.
  lua_tinker::class_add<E>(L, "InteractibleElement");
  lua_tinker::class_def<E>(L, "GetName", &E::GetName);
  lua_tinker::class_def<E>(L, "GetType", &E::GetType);
  lua_tinker::class_def<E>(L, "GetPositionX", &E::GetPositionX);
  lua_tinker::class_def<E>(L, "GetPositionY", &E::GetPositionY);
  lua_tinker::class_def<E>(L, "SetPosition", &E::SetPosition);
  lua_tinker::class_def<E>(L, "UpdatePosition", &E::UpdatePosition);
  lua_tinker::class_def<E>(L, "RotateWithDrag", &E::RotateWithDrag);
  lua_tinker::class_def<E>(L, "SetScale", &E::SetScale);
  lua_tinker::class_def<E>(L, "UpdateScale", &E::UpdateScale);
  lua_tinker::class_def<E>(L, "PlayAnimation", &E::PlayAnimation);
  lua_tinker::class_def<E>(L, "IsPlayingAnimation", &E::IsPlayingAnimation);
  lua_tinker::class_def<E>(L, "StopAnimation", &E::StopAnimation);
  lua_tinker::class_def<E>(L, "SetVisible", &E::SetVisible);
  lua_tinker::class_def<E>(L, "SetVisibleIgnoreFlag", &E::SetVisibleIgnoreFlag);
  lua_tinker::class_def<E>(L, "SetAnimationIgnoreFlag", &E::SetAnimationIgnoreFlag);
  lua_tinker::class_def<E>(L, "SetPositionIgnoreFlag", &E::SetPositionIgnoreFlag);
  lua_tinker::class_def<E>(L, "IsVisible", &E::IsVisible);
  lua_tinker::class_def<E>(L, "SetZOrder", &E::SetZOrder);
  lua_tinker::class_def<E>(L, "GetZOrder", &E::GetZOrder);
  lua_tinker::class_def<E>(L, "IsTouching", &E::IsTouching);
}
