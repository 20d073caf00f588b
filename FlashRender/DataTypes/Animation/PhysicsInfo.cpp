/*
 * Fills the ground line and the object list from XML or from the binary scene, and writes the
 * binary form. SaveToBin and LoadFromBin must name the same items in the same order, as nothing in
 * the data marks a field. Only the XML path sorts the ground points; the binary path keeps them in
 * the order they were saved.
 */
#include "FlashRender/DataTypes/Animation/PhysicsInfo.h"

#include "FlashRender/DataTypes/XmlReaderToolkit.h"

#include <tinyxml.h>

#include <algorithm>

using XRT = XmlReaderToolkit;

bool CompPoint(const tMath::tVector<float, 2>& a, const tMath::tVector<float, 2>& b) { return a.x < b.x; }
bool EqualPoint(const tMath::tVector<float, 2>& a, const tMath::tVector<float, 2>& b) {
  return a.x == b.x && a.y == b.y;
}

void PhysicsGroundInfo::Load(const TiXmlElement* ground) {
  points.clear();
  const int edges = XRT::GetAttributeIntValue(ground, "EdgeCount", 0);
  // Each edge asks for two points, so 3 edges read up to 6 children. The product is wide because
  // doubling a large int would overflow; a zero or negative count reads none.
  const long long wanted = edges > 0 ? 2LL * edges : 0;
  long long n = 0;
  for (const TiXmlElement* p = ground->FirstChildElement(); p && n < wanted; p = p->NextSiblingElement(), ++n)
    points.push_back({XRT::GetAttributeFloatValue(p, "X", 0), XRT::GetAttributeFloatValue(p, "Y", 0)});
  RearrangePoints();
}

void PhysicsGroundInfo::RearrangePoints() {
  // Sorting comes first because std::unique compares neighbours only. A point stored twice, as the
  // end of one edge and the start of the next, then becomes one.
  std::sort(points.begin(), points.end(), CompPoint);
  points.erase(std::unique(points.begin(), points.end(), EqualPoint), points.end());
}

void PhysicsObjectInfo::Load(const TiXmlElement* object) {
  animation = XRT::GetAttributeStringValue(object, "Animation", "");
  x = XRT::GetAttributeFloatValue(object, "X", 0);
  y = XRT::GetAttributeFloatValue(object, "Y", 0);
}

void PhysicsInfo::Load(const TiXmlElement* physics) {
  // A block that is absent leaves the member as it was.
  if (const TiXmlElement* g = physics->FirstChildElement("Ground")) ground.Load(g);
  if (const TiXmlElement* list = physics->FirstChildElement("Objects")) {
    objects.clear();
    const int count = XRT::GetBoundedCount(list, "ObjectCount");
    const TiXmlElement* e = list->FirstChildElement();
    // The sibling pointer is not tested here, so the count must not exceed the number of child
    // elements.
    for (int i = 0; i < count; ++i, e = e->NextSiblingElement()) {
      objects.emplace_back();
      objects.back().Load(e);
    }
  }
}

void PhysicsInfo::SaveToBin(FlashBinaryWriter& w) const {
  w << (std::uint32_t)ground.points.size();
  for (const auto& p : ground.points) w << p.x << p.y;
  w << (std::uint32_t)objects.size();
  for (const PhysicsObjectInfo& o : objects) w << o.animation << o.x << o.y;
}

bool PhysicsInfo::LoadFromBin(FlashBinaryReader& r) {
  int count = 0;
  // The 8 matches the two floats of one point. On any false return the block may be partly filled,
  // and the caller has to discard it.
  if (!FlashBinary::ReadCount(r, count, 8)) return false;
  ground.points.assign((size_t)count, {0.0f, 0.0f});
  for (auto& p : ground.points)
    if (!r.Read(p.x) || !r.Read(p.y)) return false;
  if (!FlashBinary::ReadCount(r, count, 12)) return false;
  objects.assign((size_t)count, PhysicsObjectInfo());
  for (PhysicsObjectInfo& o : objects)
    if (!r.Read(o.animation) || !r.Read(o.x) || !r.Read(o.y)) return false;
  return true;
}
