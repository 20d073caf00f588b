#pragma once
// The physics block of a symbol authored for a physics page: a ground line
// given as points and a list of objects placed at points.
#include "FlashRender/DataTypes/Animation/FlashBinary.h"
#include "GEBase/Math/tMath.h"

#include <string>
#include <vector>

class TiXmlElement;

bool CompPoint(const tMath::tVector<float, 2>& a, const tMath::tVector<float, 2>& b);
bool EqualPoint(const tMath::tVector<float, 2>& a, const tMath::tVector<float, 2>& b);

class PhysicsGroundInfo {
public:
  // Replaces the points by the first 2 x "EdgeCount" child elements' "X", "Y"
  // (those that exist), then sorts them.
  void Load(const TiXmlElement* ground);
  // Ascending X; a point equal to the one before it is dropped.
  void RearrangePoints();

  std::vector<tMath::tVector<float, 2>> points;
};

class PhysicsObjectInfo {
public:
  void Load(const TiXmlElement* object);

  std::string animation;
  float x = 0.0f;
  float y = 0.0f;
};

class PhysicsInfo {
public:
  void Load(const TiXmlElement* physics);
  // The block in the binary scene file (kept there since version 4097).
  void SaveToBin(FlashBinaryWriter& w) const;
  bool LoadFromBin(FlashBinaryReader& r);

  PhysicsGroundInfo ground;
  std::vector<PhysicsObjectInfo> objects;
};
