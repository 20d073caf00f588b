/*
 * Implements the common node behaviour: setters store a value and raise a dirty flag, and Update
 * later turns the flags into local, world and inverse matrices. Colours take another path and are
 * recomputed as soon as they change. Draw hands the finished world matrix and colour to the shared
 * renderer before the node queues its primitives, or sets up GL depth state so that the node acts
 * as a mask. A parent has to update before its children, because their world matrices are built
 * from its own.
 */
#include "FlashRender/Core/SceneGraph/FlashNode.h"

#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "GERender/GLPort.h"
#include "GERender/RenderHeader.h"

#include <GLES/gl.h>

void FlashPolygonOffset(float factor, float units) {
  // GLfixed has 16 fractional bits, so a factor of 1.0 is passed as 65536.
  glPolygonOffsetx(RH_FloatToGLfixed(factor), RH_FloatToGLfixed(units));
}

FlashNode::FlashNode() = default;

FlashNode::~FlashNode() {
  // Keeps the parent's array from holding a dangling pointer. A group that deletes its child has
  // already cleared m_parent, so this is skipped then.
  if (m_parent) RemoveFromParent();
}

// The order matters: custom updates may move the node, so they precede the matrices; the matrices
// precede OnPostUpdate, where a group's children read them; the flags are cleared last because the
// group uses them to force its children.
void FlashNode::Update(float dt, bool force) {
  if (!m_active) return;
  if (force) m_dirtyFlags |= FLASH_DIRTY_FORCED;
  PerformCustomUpdates(dt);
  UpdateTransformMatrix();
  OnPostUpdate(dt);
  m_dirtyFlags = FLASH_DIRTY_NONE;
}

void FlashNode::SetActive(bool active) {
  // An inactive node returns from Update before noting the parent's force, so a parent's move in
  // that time left no flag behind.
  if (active && !m_active) m_dirtyFlags |= FLASH_DIRTY_FORCED;
  m_active = active;
}

void FlashNode::SetVisible(bool visible, bool byAnimation) {
  if (byAnimation)
    m_animationVisible = visible;
  else
    m_visible = visible;
}

bool FlashNode::HitTest(const Vector&) { return false; }

FlashNode* FlashNode::PickNode(const Vector& point) { return HitTest(point) ? this : nullptr; }

void FlashNode::OnBlendColorChanged() {
  m_worldBlendColor = m_parent ? m_blendColor * m_parent->m_worldBlendColor : m_blendColor;
}

// Scales and skews around the anchor, which itself stays put. With anchor x 10 and scale x 2, a
// point at 15 becomes 5, then 10, then 20, while 10 stays 10.
void FlashNode::UpdateRotScaleMatrix() {
  m_rotScaleMatrix.Identity();
  m_rotScaleMatrix.ApplyTranslate(-m_anchor.x, -m_anchor.y);
  m_rotScaleMatrix.ApplyScale(m_scale.x, m_scale.y);
  m_rotScaleMatrix.ApplySkew(m_skew.x, m_skew.y);
  m_rotScaleMatrix.ApplyTranslate(m_anchor.x, m_anchor.y);
}

bool FlashNode::UpdateLocalTransform() {
  const bool translation = (m_dirtyFlags & FLASH_DIRTY_TRANSLATION) != 0;
  const bool rotationScale = (m_dirtyFlags & FLASH_DIRTY_ROTATION_SCALE) != 0;
  if (translation) FlashMatrix::SetTranslateMatrix(m_translationMatrix, m_position.x, m_position.y);
  if (rotationScale) UpdateRotScaleMatrix();
  if (!translation && !rotationScale) return false;
  // The translation comes second, so the node's own scale and skew do not alter its position. With
  // only the forced flag set this is not reached and the local matrix stays valid.
  FlashMatrix::Multiply(m_localMatrix, m_rotScaleMatrix, m_translationMatrix);
  return true;
}

// Leaves the flags set, so a call from PointToNode between updates does not stop the next Update
// from forcing the children. The parent's world matrix is used as it stands, without being
// refreshed.
void FlashNode::UpdateTransformMatrix() {
  if (m_dirtyFlags == FLASH_DIRTY_NONE) return;
  UpdateLocalTransform();
  if (m_parent)
    FlashMatrix::Multiply(m_worldMatrix, m_localMatrix, m_parent->m_worldMatrix);
  else
    m_worldMatrix = m_localMatrix;
  FlashMatrix::Inverse(m_inverseWorldMatrix, m_worldMatrix);
}

void FlashNode::SetName(const std::string& name) {
  static const std::string kMasked = "MASKED_";
  static const std::string kMask = "MASK_";
  m_isMask = m_isMasked = false;
  // The two prefixes differ at their fifth character, so a name cannot match both. Since "MASKED_"
  // is cut off, passing GetName() back to SetName would lose the masked mark.
  if (name.compare(0, kMasked.size(), kMasked) == 0) {
    m_name = name.substr(kMasked.size());
    m_isMasked = true;
  } else {
    m_name = name;
    m_isMask = name.compare(0, kMask.size(), kMask) == 0;
  }
}

bool FlashNode::StartWith(const std::string& prefix) const { return m_name.compare(0, prefix.size(), prefix) == 0; }

void FlashNode::SetTransformPair(Vector& field, float x, float y, int dirtyFlag) {
  field = Vector{x, y};
  m_dirtyFlags |= dirtyFlag;
}

void FlashNode::SetPosition(float x, float y) { SetTransformPair(m_position, x, y, FLASH_DIRTY_TRANSLATION); }
void FlashNode::SetScale(float sx, float sy) { SetTransformPair(m_scale, sx, sy, FLASH_DIRTY_ROTATION_SCALE); }
void FlashNode::SetSkew(float kx, float ky) { SetTransformPair(m_skew, kx, ky, FLASH_DIRTY_ROTATION_SCALE); }
void FlashNode::SetAnchorPoint(float x, float y) { SetTransformPair(m_anchor, x, y, FLASH_DIRTY_ROTATION_SCALE); }

// The range is not checked here; the sorter leaves a node outside -5..5 out of the display list.
void FlashNode::SetZOrder(int z) {
  m_zOrder = z;
  if (m_parent) m_parent->InvalidateChildList();
}

void FlashNode::SetBlendColor(const FlashColor& c) {
  m_blendColor = c;
  OnBlendColorChanged();
}

void FlashNode::SetOpacity(float a) {
  m_blendColor.SetAlpha(a);
  OnBlendColorChanged();
}

void FlashNode::UpdateBlendColor(const FlashColor& delta) {
  m_blendColor += delta;
  OnBlendColorChanged();
}

void FlashNode::ApplyBlending() { FlashRenderer::instance().SetBlendFactor(m_worldBlendColor); }

void FlashNode::RemoveFromParent() {
  if (m_parent) m_parent->RemoveChild(this, false);
  m_parent = nullptr;
}

FlashNode::Vector FlashNode::PointToNode(const Vector& p) {
  UpdateTransformMatrix();
  return m_inverseWorldMatrix.TransformPoint(p);
}

void FlashNode::Draw(bool asMask) {
  if (!m_visible || !m_animationVisible) return;
  FlashRenderer& renderer = FlashRenderer::instance();
  if (!asMask) {
    renderer.SetMatrix(m_worldMatrix);
    ApplyBlending();
    PerformDraw();
    return;
  }
  // The mask's opaque pixels go into a freshly cleared depth buffer; the
  // blend function keeps the (opaque) colour buffer as it is.
  renderer.End();
  // Queued quads are drawn with the GL state in force at the flush, so earlier ones must go out
  // before the state changes below.
  renderer.Begin();
  glDisable(GL_POLYGON_OFFSET_FILL);
  FlashPolygonOffset(0.0f, 0.0f);
  // glClear skips the depth buffer while depth writes are off, so this must precede it. The clear
  // also makes a second mask replace the first instead of adding to it.
  glDepthMask(GL_TRUE);
  GLPort::tglClearDepth(1.0f);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Fragments with alpha below 0.5 are discarded and write no depth, leaving holes in the mask.
  glAlphaFunc(GL_GEQUAL, 0.5f);
  RH_EnableDepthTest(true);
  glDepthFunc(GL_ALWAYS);
  // Where the destination alpha is 1, the source is weighted 0 and the destination 1, so the
  // colour stays unchanged.
  glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
  renderer.SetMatrix(m_worldMatrix);
  ApplyBlending();
  PerformDraw();
  renderer.End();
  renderer.Begin();
  // What follows passes the depth test only where the mask wrote depth: it
  // is pushed just behind the mask's depth and compared with GL_GEQUAL.
  glEnable(GL_POLYGON_OFFSET_FILL);
  FlashPolygonOffset(1.0f, 1.0f);
  // Masked nodes must not write depth, or they would alter the mask for the nodes after them. If
  // the mask wrote 0.5, content at just over 0.5 passes there and fails where the cleared 1.0
  // remains.
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_GEQUAL);
  glAlphaFunc(GL_GREATER, 0.01f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
