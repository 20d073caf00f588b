#pragma once
// The glowing trail behind the child's finger in the rope-cutting activity:
// the recent touch points of one swipe in a fixed pool of 300, each fading out
// over one second, drawn as a textured ribbon (or, without a texture, a line
// strip) in one batch of the primitive batcher.
#include "GEBase/Math/tMath.h"
#include "GEBase/MemoryPool.h"

#include <cstdint>
#include <vector>

class GLTexture;

class LightKnife {
public:
  struct node {
    float life;                    // seconds left, 1.0 when added
    tMath::tVector<float, 2> pos;  // scene coordinates of the touch
  };
  static constexpr unsigned kMaxNodes = 300;

  // One vertex as the batcher receives it: 16.16 fixed point.
  struct Vertex {
    std::int32_t pos[2];
    std::int32_t colour[4];
    std::int32_t tex[2];
  };

  LightKnife();
  ~LightKnife();
  LightKnife(const LightKnife&) = delete;
  LightKnife& operator=(const LightKnife&) = delete;

  // Adds a point unless it repeats the newest one or the pool is full.
  void Dragto(const tMath::tVector<float, 2>& p);
  // Ages every point by dt seconds and drops the expired ones.
  void update(float dt);
  // Drops every point.
  void vanish();
  // Draws the trail (nothing with fewer than two points).
  void render() const;
  // The vertices render() sends, in order; false when nothing is drawn.
  bool BuildVertices(std::vector<Vertex>& out) const;

  void SetTexture(GLTexture* texture) { mTexture = texture; }  // not owned
  GLTexture* GetTexture() const { return mTexture; }
  unsigned Count() const { return mNodes.usedCount(); }
  // The newest point, null when there is none.
  const node* Newest() const { return mNodes.newest(); }

  float mWidth = 6.0f;
  tMath::tVector<float, 4> mColor{1.0f, 1.0f, 1.0f, 1.0f};

private:
  GLTexture* mTexture = nullptr;
  FXMPList<node> mNodes;
};
