#pragma once
// The vector and box values the script-coroutine state hands to scripts.
namespace crim {

struct Vector2 {
  Vector2() = default;
  Vector2(float ax, float ay) : x(ax), y(ay) {}
  float x = 0, y = 0;
};

struct Vector3 {
  Vector3() = default;
  Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
  float x = 0, y = 0, z = 0;
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
};

// "min" takes the smaller and "max" the larger of each component.
struct Aabb2 {
  Aabb2() = default;
  Aabb2(const Vector2& a, const Vector2& b)
      : min(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y), max(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y) {}
  Vector2 min, max;
};

}  // namespace crim
