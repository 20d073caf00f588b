/*
 * Keeps a swipe as a newest-first list of timed points and turns it into fixed-point vertices for
 * the batcher. Dragto adds points at the front, update ages them and frees the expired ones, and
 * BuildVertices walks from newest to oldest, making vertices for each pair of neighbours. render
 * sends exactly what BuildVertices returned, so the geometry can be checked without drawing.
 * Width, colour and texture are read anew on each draw, so a change applies to points already in
 * the list.
 */
#include "Activities/Strandfall/LightKnife.h"

#include "GEBase/Math/FloatHack.h"
#include "GERender/GLDynamicRender.h"
#include "GERender/GLTexture.h"

#include <GLES/gl.h>

#include <cmath>

namespace {

// value x 65536, halves away from zero.
std::int32_t toFixed(float value) { return (std::int32_t)std::lround((double)value * 65536.0); }

}  // namespace

LightKnife::LightKnife() : mNodes(kMaxNodes) {}

LightKnife::~LightKnife() {
  vanish();
  mTexture = nullptr;
}

void LightKnife::Dragto(const tMath::tVector<float, 2>& p) {
  if (const node* newest = mNodes.newest()) {
    const float eps = ttyper<float>::Epsilon;
    // Both axes must match: a move along just one of them still adds a point.
    if (FloatHack::LessThan(std::fabs(p.y - newest->pos.y), eps) &&
        FloatHack::LessThan(std::fabs(p.x - newest->pos.x), eps))
      return;
  }
  node* n = mNodes.Alloc();
  if (!n) return;  // a full pool drops further points
  n->life = 1.0f;
  n->pos = p;
}

void LightKnife::update(float dt) {
  if (dt == 0.0f) return;
  for (node* n = mNodes.newest(); n;) {
    // The neighbour is read before Free, which takes n out of the list.
    node* older = FXMPList<node>::older(n);
    n->life -= dt;
    if (n->life <= 0.0f) mNodes.Free(n);
    n = older;
  }
}

void LightKnife::vanish() {
  while (node* n = mNodes.newest()) mNodes.Free(n);
}

bool LightKnife::BuildVertices(std::vector<Vertex>& out) const {
  out.clear();
  const unsigned count = mNodes.usedCount();
  if (count < 2) return false;
  unsigned i = 0;
  for (node* n = mNodes.newest(); n; n = FXMPList<node>::older(n)) {
    const node* older = FXMPList<node>::older(n);
    if (!older) break;  // the oldest point only closes the last segment
    const float dx = n->pos.x - older->pos.x;
    const float dy = n->pos.y - older->pos.y;
    const float lengthSq = dx * dx + dy * dy;
    // Dragto never adds a point on top of the newest, but a zero-length
    // segment must not turn into a normal of infinities: it gets none.
    const float inv = lengthSq > 0.0f ? FloatHack::InvSqrt(lengthSq) : 0.0f;
    // The segment direction turned by 90 degrees. For dx 10, dy 0 it is about (0, 1), so a width
    // of 6 puts the two ribbon vertices 3 below and 3 above the point in y.
    const float nx = -dy * inv, ny = dx * inv;
    Vertex v{};
    v.colour[0] = toFixed(mColor.x);
    v.colour[1] = toFixed(mColor.y);
    v.colour[2] = toFixed(mColor.z);
    v.colour[3] = toFixed(mColor.w * n->life);
    if (!mTexture) {
      v.pos[0] = toFixed(n->pos.x);
      v.pos[1] = toFixed(n->pos.y);
      out.push_back(v);
    } else {
      const float t = (float)i / (float)count;
      float u1 = t, u2 = t;
      // The middle of a long trail uses fixed texture columns, the ends use t. With 10 points, i
      // runs from 0 to 8: 4, 5 and 6 take 0.3 and 0.7, the others i / 10. Below 8 points no
      // segment qualifies.
      if (i >= 4 && i + 3 < count) {
        u1 = 0.3f;
        u2 = 0.7f;
      }
      const float half = mWidth / 2.0f;
      v.pos[0] = toFixed(n->pos.x - nx * half);
      v.pos[1] = toFixed(n->pos.y - ny * half);
      v.tex[0] = toFixed(u1);
      v.tex[1] = toFixed(0.0f);
      out.push_back(v);
      v.pos[0] = toFixed(n->pos.x + nx * half);
      v.pos[1] = toFixed(n->pos.y + ny * half);
      v.tex[0] = toFixed(u2);
      v.tex[1] = toFixed(1.0f);
      out.push_back(v);
    }
    ++i;
  }
  return true;
}

void LightKnife::render() const {
  std::vector<Vertex> vertices;
  if (!BuildVertices(vertices)) return;
  GLDynamicRender& batch = GLDynamicRender::instance();
  glEnable(GL_TEXTURE_2D);
  bool begun;
  if (!mTexture) {
    begun = batch.Begin(GL_LINE_STRIP, GLDynamicRender::kPosition2D | GLDynamicRender::kColourFixed);
  } else {
    glBindTexture(GL_TEXTURE_2D, mTexture->GetID());
    begun = batch.Begin(GL_TRIANGLE_STRIP,
                        GLDynamicRender::kPosition2D | GLDynamicRender::kColourFixed | GLDynamicRender::kTexCoord);
  }
  if (!begun) return;
  for (const Vertex& v : vertices) {
    GLDynamicRender::VertexRef ref = {v.pos, nullptr, v.colour, mTexture ? v.tex : nullptr, nullptr, nullptr};
    batch.Transmit(&ref);
  }
  batch.End();
}
