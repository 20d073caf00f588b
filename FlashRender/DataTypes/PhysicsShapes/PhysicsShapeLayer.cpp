/*
 * Carries a collision shape from XML or the binary form to the node of its layer. The node keeps a
 * pointer to the keyframe, not a copy, and tells the attached listener about it. Movement goes the
 * other way: UpdateTransformsByPhysics puts a body's position and angle on the node's parent.
 */
#include "FlashRender/DataTypes/PhysicsShapes/PhysicsShapeLayer.h"

#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"

#include <tinyxml.h>

#include <algorithm>

using XRT = XmlReaderToolkit;

namespace {
// Two 4-byte floats. ReadCount uses the size to bound the point count by the bytes left, so 40
// bytes allow at most 5 points.
constexpr unsigned kPointBytes = 8;
}

FrameInfos* PhysicsShapeLayerInfos::CreateFrame() { return new PhysicsShapeFrameInfos(); }

bool PhysicsShapeFrameInfos::LoadFromBin(FlashBinaryReader& r) {
  if (!FrameInfos::LoadFromBin(r) || !r.Read(Width) || !r.Read(Height) || !r.Read(X) || !r.Read(Y) ||
      !r.Read(shapeType))
    return false;
  // The stream holds points for a polygon only; SaveToBin makes the same choice, and the two must
  // stay in step.
  if (shapeType != PHYSICS_SHAPE_POLYGON) return true;
  int count = 0;
  if (!FlashBinary::ReadCount(r, count, kPointBytes)) return false;
  points.assign((size_t)count, Point());
  for (Point& p : points)
    if (!r.Read(p.x) || !r.Read(p.y)) return false;
  return true;
}

void PhysicsShapeFrameInfos::SaveToBin(FlashBinaryWriter& w) const {
  FrameInfos::SaveToBin(w);
  w << Width << Height << X << Y << shapeType;
  if (shapeType != PHYSICS_SHAPE_POLYGON) return;
  w << (std::uint32_t)points.size();
  for (const Point& p : points) w << p.x << p.y;
}

bool PhysicsShapeFrameInfos::LoadDatas(const TiXmlElement* e) {
  if (!FrameInfos::LoadDatas(e)) return false;
  // A keyframe without a shape element keeps the empty shape (type 0), which
  // no physics body is made from.
  const TiXmlElement* shape = e->FirstChildElement();
  if (!shape) return true;
  Width = XRT::GetAttributeFloatValue(shape, "Width", 0);
  Height = XRT::GetAttributeFloatValue(shape, "Height", 0);
  X = XRT::GetAttributeFloatValue(shape, "X", 0);
  Y = XRT::GetAttributeFloatValue(shape, "Y", 0);
  // An oval wins when both flags are set, and a shape element with neither flag is a polygon.
  if (XRT::GetAttributeBoolValue(shape, "isOval", false))
    shapeType = PHYSICS_SHAPE_OVAL;
  else if (XRT::GetAttributeBoolValue(shape, "isRectangle", false))
    shapeType = PHYSICS_SHAPE_RECTANGLE;
  else
    shapeType = PHYSICS_SHAPE_POLYGON;
  if (shapeType != PHYSICS_SHAPE_POLYGON) return true;
  points.clear();
  // Only the "Point" elements that are there: a short list gives fewer corners.
  const int count = XRT::GetAttributeIntValue(shape, "EdgeCount", 0);
  const TiXmlElement* p = shape->FirstChildElement("Point");
  for (int i = 0; i < count && p; ++i, p = p->NextSiblingElement("Point"))
    points.push_back(Point{XRT::GetAttributeFloatValue(p, "X", 0), XRT::GetAttributeFloatValue(p, "Y", 0)});
  return true;
}

void PhysicsShapeFrameInfos::ApplyCustomDataToNode(AnimationController*, FlashNode* node) {
  if (auto* shape = dynamic_cast<PhysicsShapeNode*>(node)) shape->SetNodeInfos(this);
}

void PhysicsShapeFrameInfos::RearrangePoints() {
  // Only x is compared, and unique removes neighbours only: (1,0), (1,0), (1,5) becomes two
  // points, while (1,0), (1,5), (1,0) keeps all three.
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  points.erase(std::unique(points.begin(), points.end()), points.end());
}

void PhysicsShapeNode::SetNodeInfos(FrameInfos* frame) {
  m_infos = dynamic_cast<PhysicsShapeFrameInfos*>(frame);
  // A frame of another type leaves m_infos null, and the listener is then not called.
  if (m_shape && m_infos) m_shape->OnUpdate(this);
}

void PhysicsShapeNode::UpdateTransformsByPhysics(float x, float y, float angle) {
  if (!m_parent) return;
  m_parent->SetPosition(x, y);
  m_parent->SetSkew(angle, angle);
}
