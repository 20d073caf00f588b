/*
 * Reads, saves and applies the keyframes of three layer kinds. A keyframe comes from XML or from
 * the binary form, and ApplyCustomDataToNode then hands its bitmap or size to the layer's node;
 * the dynamic_cast there leaves a node of another kind untouched. The camera node also publishes
 * pointers to its parent's matrices in the scene and takes them back when it changes scene or is
 * destroyed. The box node answers its tests in its own space.
 */
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"

#include "FlashRender/DataTypes/Bitmaps/BitmapResourceManager.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "FlashRender/FlashFile.h"

#include <algorithm>

using XRT = XmlReaderToolkit;

// --- bitmap

bool BitmapFrameInfos::LoadDatas(const TiXmlElement* e) {
  FrameInfos::LoadDatas(e);
  const char* image = XRT::GetAttributeStringValue(e, "Image", nullptr);
  m_bitmap = image && m_file ? m_file->GetBitmapResource(image) : nullptr;
  return true;
}

bool BitmapFrameInfos::LoadFromBin(FlashBinaryReader& r) {
  std::string name;
  // The base part comes first and the name after it, the order SaveToBin writes. The name is
  // looked up through m_file, so the file must be set before the load for the frame to get a
  // bitmap.
  if (!FrameInfos::LoadFromBin(r) || !r.Read(name)) return false;
  m_bitmap = m_file ? m_file->GetBitmapResource(name.c_str()) : nullptr;
  return true;
}

void BitmapFrameInfos::SaveToBin(FlashBinaryWriter& w) const {
  FrameInfos::SaveToBin(w);
  // A frame without a bitmap still writes an empty string, because LoadFromBin expects one in
  // every record.
  w << std::string(m_bitmap ? m_bitmap->GetName() : "");
}

void BitmapFrameInfos::ApplyCustomDataToNode(AnimationController*, FlashNode* node) {
  if (auto* bitmapNode = dynamic_cast<BitmapNode*>(node)) bitmapNode->SetBitmap(m_bitmap);
}

void BitmapNode::PerformDraw() {
  if (m_bitmap) m_bitmap->Draw(m_worldMatrix);
}

// --- sizes

bool SizeFrameInfos::LoadDatas(const TiXmlElement* e) {
  FrameInfos::LoadDatas(e);
  width = XRT::GetAttributeFloatValue(e, m_widthAttribute, 0);
  height = XRT::GetAttributeFloatValue(e, m_heightAttribute, 0);
  return true;
}

bool SizeFrameInfos::LoadFromBin(FlashBinaryReader& r) {
  return FrameInfos::LoadFromBin(r) && r.Read(width) && r.Read(height);
}

void SizeFrameInfos::SaveToBin(FlashBinaryWriter& w) const {
  FrameInfos::SaveToBin(w);
  w << width << height;
}

// --- camera

void CameraFrameInfos::ApplyCustomDataToNode(AnimationController*, FlashNode* node) {
  if (auto* camera = dynamic_cast<CameraNode*>(node)) camera->SetSize(width, height);
}

namespace {
const FlashMatrix& identity() {
  static const FlashMatrix m;
  return m;
}
}  // namespace

CameraNode::~CameraNode() { releaseScene(); }

void CameraNode::releaseScene() {
  // Clears the matrices only while the scene still points at what this node published, so another
  // camera that has set its own since then keeps it.
  if (m_scene && m_publishedWorld && m_scene->GetCameraWorldMatrix() == m_publishedWorld) {
    m_scene->SetCameraWorldMatrix(nullptr);
    m_scene->SetCameraViewMatrix(nullptr);
  }
  m_publishedWorld = nullptr;
}

void CameraNode::SetScene(FlashScene* scene) {
  // Must come before the base call: releaseScene works on m_scene, the scene being left.
  if (scene != m_scene) releaseScene();
  FlashNode::SetScene(scene);
  if (!scene) return;
  if (m_parent) {
    scene->SetCameraWorldMatrix(&m_parent->GetWorldMatrix());
    scene->SetCameraViewMatrix(&m_parent->GetInverseWorldMatrix());
    m_publishedWorld = &m_parent->GetWorldMatrix();
  } else {
    scene->SetCameraWorldMatrix(&identity());
    scene->SetCameraViewMatrix(&identity());
    m_publishedWorld = &identity();
  }
}

// --- bounding box

void BoundingBoxFrameInfos::ApplyCustomDataToNode(AnimationController*, FlashNode* node) {
  if (auto* box = dynamic_cast<BoundingBoxNode*>(node)) box->SetSize(width, height);
}

bool BoundingBoxNode::HitTest(const Vector& point) {
  const Vector p = PointToNode(point);
  return p.x >= 0.0f && p.x <= m_width && p.y >= 0.0f && p.y <= m_height;
}

bool BoundingBoxNode::IntersectWithLine(const Vector& start, const Vector& end, Vector& out) {
  const Vector p0 = PointToNode(start);
  const Vector p1 = m_inverseWorldMatrix.TransformPoint(end);
  const float d[2] = {p1.x - p0.x, p1.y - p0.y};
  const float from[2] = {p0.x, p0.y};
  const float size[2] = {m_width, m_height};
  // Clip the parameter range [0, 1] against both slabs of the box; the entry
  // is the largest of the slabs' entries.
  float enter = 0.0f, leave = 1.0f;
  for (int axis = 0; axis < 2; ++axis) {
    // A segment that does not move along this axis cannot be divided by d: it misses when it lies
    // outside the slab, and otherwise the axis sets no limit.
    if (d[axis] == 0.0f) {
      if (from[axis] < 0.0f || from[axis] > size[axis]) return false;
      continue;
    }
    // From x = -10 to x = 30 in a box 20 wide, d is 40, t0 is 0.25 and t1 is 0.75, so the box is
    // entered a quarter of the way along. Moving backwards gives the two in reverse order, hence
    // the swap.
    float t0 = (0.0f - from[axis]) / d[axis];
    float t1 = (size[axis] - from[axis]) / d[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (!(enter <= leave)) return false;  // NaN from a degenerate matrix misses too
  }
  out = m_worldMatrix.TransformPoint(p0.x + enter * d[0], p0.y + enter * d[1]);
  return true;
}
