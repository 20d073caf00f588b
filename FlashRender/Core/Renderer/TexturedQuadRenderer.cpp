/*
 * Collects textured quads in CPU arrays and draws those sharing a texture and filter with one
 * indexed GL call. Init must run first; then Begin empties the queue, AddTexturedQuad appends
 * corners, and Flush uploads the arrays and draws them. A quad with another texture or filter, or
 * one that finds the batch full, first has the queued quads drawn, which keeps the drawing order.
 * The indices are written once because their pattern is the same for every batch.
 */
#include "FlashRender/Core/Renderer/TexturedQuadRenderer.h"

#include "FlashRender/Core/Types/FlashColor.h"
#include "FlashRender/Core/Types/FlashMatrix.h"
#include "GEBase/Math/FloatHack.h"
#include "GEBase/Profiler.h"
#include "FlashRender/Core/FlashTrace.h"
#include "GERender/GLTexture.h"

#include <GLES/gl.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kVerticesPerQuad = 4;
constexpr int kIndicesPerQuad = 6;

std::uint32_t newDynamicBuffer(int bytes) {
  GLuint name = 0;
  glGenBuffers(1, &name);
  glBindBuffer(GL_ARRAY_BUFFER, name);
  // The null pointer reserves storage without filling it; uploadArray supplies the contents later.
  // The buffer is left bound.
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
  return name;
}

void deleteBuffer(std::uint32_t& name) {
  if (name == TexturedQuadRenderer::kNoBuffer) return;
  GLuint n = name;
  glDeleteBuffers(1, &n);
  // Resetting the name makes a second delete do nothing and lets the Init functions replace a
  // buffer without leaking the old one.
  name = TexturedQuadRenderer::kNoBuffer;
}

// One channel as a byte: clamped first, so values outside 0..1 saturate
// (and a NaN gives 0) instead of wrapping into another colour.
std::uint32_t channelByte(float v) {
  float s = v * 255.0f;
  // The test is negated to catch NaN, for which every comparison is false; written as s <= 0 it
  // would let NaN through.
  if (!(s > 0.0f)) s = 0.0f;
  if (s > 255.0f) s = 255.0f;
  return (std::uint32_t)FloatHack::FloatToInt(s) & 0xFFu;
}

void uploadArray(GLenum clientState, std::uint32_t buffer, int bytes, const void* data) {
  glEnableClientState(clientState);
  // The buffer stays bound on return, because the gl...Pointer call that follows takes its address
  // from the bound buffer.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
}

}  // namespace

TexturedQuadRenderer::~TexturedQuadRenderer() {
  // Deleting the buffers needs the GL context to be current still.
  FreeOpenGlBuffers();
  delete[] m_positions;
  delete[] m_texCoords;
  delete[] m_colors;
}

void TexturedQuadRenderer::Init() {
  if (IsInitialized()) return;
  InitOpenGlBuffers(kMaxQuads);
  // Each corner takes two floats here and in the texture coordinates, and one packed 32-bit value
  // in the colours.
  m_positions = new float[kMaxQuads * kVerticesPerQuad * 2];
  m_texCoords = new float[kMaxQuads * kVerticesPerQuad * 2];
  m_colors = new std::uint32_t[kMaxQuads * kVerticesPerQuad];
}

void TexturedQuadRenderer::InitOpenGlBuffers(int quads) {
  InitIndexBuffer(quads);
  InitVertexBuffer(quads);
  InitTextureBuffer(quads);
  InitColorBuffer(quads);
  // The last array buffer created is still bound; left so, client-memory pointers set by other
  // code would be read as offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TexturedQuadRenderer::InitVertexBuffer(int quads) {
  deleteBuffer(m_vertexBuffer);
  m_vertexBuffer = newDynamicBuffer(quads * kVerticesPerQuad * 2 * (int)sizeof(float));
}

void TexturedQuadRenderer::InitTextureBuffer(int quads) {
  deleteBuffer(m_texCoordBuffer);
  m_texCoordBuffer = newDynamicBuffer(quads * kVerticesPerQuad * 2 * (int)sizeof(float));
}

void TexturedQuadRenderer::InitColorBuffer(int quads) {
  deleteBuffer(m_colorBuffer);
  m_colorBuffer = newDynamicBuffer(quads * kVerticesPerQuad * (int)sizeof(std::uint32_t));
}

void TexturedQuadRenderer::InitIndexBuffer(int quads) {
  deleteBuffer(m_indexBuffer);
  std::vector<std::uint16_t> indices((size_t)quads * kIndicesPerQuad);
  for (int q = 0; q < quads; ++q) {
    // Quad q owns vertices 4q to 4q+3, so 16-bit indices reach at most 16384 quads. For q = 2 the
    // two triangles are 8, 9, 10 and 10, 11, 8, sharing the diagonal.
    const std::uint16_t v = (std::uint16_t)(q * kVerticesPerQuad);
    const std::uint16_t quad[kIndicesPerQuad] = {v, (std::uint16_t)(v + 1), (std::uint16_t)(v + 2),
                                                 (std::uint16_t)(v + 2), (std::uint16_t)(v + 3), v};
    for (int i = 0; i < kIndicesPerQuad; ++i) indices[(size_t)q * kIndicesPerQuad + i] = quad[i];
  }
  GLuint name = 0;
  glGenBuffers(1, &name);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * sizeof(std::uint16_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  m_indexBuffer = name;
}

void TexturedQuadRenderer::FreeOpenGlBuffers() {
  deleteBuffer(m_vertexBuffer);
  deleteBuffer(m_texCoordBuffer);
  deleteBuffer(m_indexBuffer);
  deleteBuffer(m_colorBuffer);
}

void TexturedQuadRenderer::Begin() {
  m_currentTexture = nullptr;
  m_quadCount = 0;
  m_positionCursor = m_texCoordCursor = m_colorCursor = 0;
  // Corners are transformed on the CPU as they are queued, so the modelview matrix must be
  // identity or they would be transformed twice.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

bool TexturedQuadRenderer::EvaluateFlushBatch(GLTexture* texture, int filter) const {
  // After Begin the current texture is null, so the first quad always gets true here and sets
  // texture and filter. Testing the count before adding keeps the cursors inside the arrays.
  return texture != m_currentTexture || m_quadCount >= kMaxQuads || filter != m_currentFilter;
}

std::uint32_t TexturedQuadRenderer::PackColor(const FlashColor& c) {
  // Red goes into the lowest byte, so on a little-endian device memory holds r, g, b, a, the order
  // glColorPointer reads. Opaque red (1, 0, 0, 1) packs to 0xFF0000FF.
  return channelByte(c.r) | (channelByte(c.g) << 8) | (channelByte(c.b) << 16) | (channelByte(c.a) << 24);
}

void TexturedQuadRenderer::AddTexturedQuad(GLTexture* texture, float x0, float y0, float x1, float y1, float u0,
                                           float v0, float u1, float v1, const FlashMatrix& m, const FlashColor& c,
                                           int filter, bool untransformed) {
  if (!IsInitialized() || !texture) {
    // A picture that did not load has been named where it was refused; its
    // quads come again every frame, so the drop is said once for each reason.
    bool& said = m_dropTraced[texture ? 1 : 0];
    if (!said)
      FLASH_TRACE("FlashRender/TexturedQuadRenderer", "quad dropped: %s (said once; later quads so dropped are not)",
                  texture ? "the renderer has no buffers yet" : "no texture");
    said = true;
    return;
  }
  if (EvaluateFlushBatch(texture, filter)) {
    // Without a current texture nothing is queued, so there is nothing to draw first. Otherwise
    // Begin must follow Flush, which leaves the count and cursors as they are.
    if (m_currentTexture) {
      Flush();
      Begin();
    }
    m_currentTexture = texture;
    m_currentFilter = filter;
  }
  // The corners run around the rectangle, as the index pattern expects; the texture coordinates
  // below must keep the same order or the picture would be twisted.
  const float corners[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
  for (int i = 0; i < kVerticesPerQuad; ++i) {
    FlashMatrix::Point p{corners[2 * i], corners[2 * i + 1]};
    // Applying the matrix per quad lets quads with different matrices share one draw call.
    if (!untransformed) p = m.TransformPoint(p);
    m_positions[m_positionCursor++] = p.x;
    m_positions[m_positionCursor++] = p.y;
  }
  const float uvs[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
  for (float uv : uvs) m_texCoords[m_texCoordCursor++] = uv;
  const std::uint32_t colour = PackColor(c);
  for (int i = 0; i < kVerticesPerQuad; ++i) m_colors[m_colorCursor++] = colour;
  ++m_quadCount;
}

void TexturedQuadRenderer::BindTexture() {
  CProfileSample sample("void TexturedQuadRenderer::BindTexture()");
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
  glBindTexture(GL_TEXTURE_2D, m_currentTexture->GetID());
  // The filter belongs to the texture object in GL, so it is set again on each draw in case the
  // texture was last used with another one.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_currentFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_currentFilter);
  glDisable(GL_DITHER);
}

void TexturedQuadRenderer::BindVertexBuffer(int vertices) {
  CProfileSample sample("void TexturedQuadRenderer::BindVertexBuffer(int)");
  uploadArray(GL_VERTEX_ARRAY, m_vertexBuffer, vertices * 2 * (int)sizeof(float), m_positions);
  // With a buffer bound, the null pointer means offset 0 in it, and stride 0 means tightly packed
  // pairs.
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
}

void TexturedQuadRenderer::BindTextureBuffer(int vertices) {
  CProfileSample sample("void TexturedQuadRenderer::BindTextureBuffer(int)");
  uploadArray(GL_TEXTURE_COORD_ARRAY, m_texCoordBuffer, vertices * 2 * (int)sizeof(float), m_texCoords);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
}

void TexturedQuadRenderer::BindColorBuffer(int vertices) {
  CProfileSample sample("void TexturedQuadRenderer::BindColorBuffer(int)");
  uploadArray(GL_COLOR_ARRAY, m_colorBuffer, vertices * (int)sizeof(std::uint32_t), m_colors);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
}

void TexturedQuadRenderer::Flush() {
  CProfileSample sample("virtual void TexturedQuadRenderer::Flush()");
  // Returning here leaves the GL state and both draw counters untouched, so an empty batch costs
  // no draw call.
  if (!m_currentTexture || m_quadCount == 0) return;
  const int vertices = m_quadCount * kVerticesPerQuad;
  BindTexture();
  BindVertexBuffer(vertices);
  BindTextureBuffer(vertices);
  BindColorBuffer(vertices);
  // Six indices per quad: 10 quads upload 40 vertices and draw 60 indices, starting at offset 0 of
  // the bound index buffer.
  glDrawElements(GL_TRIANGLES, m_quadCount * kIndicesPerQuad, GL_UNSIGNED_SHORT, nullptr);
  ++m_swapCount;
  ++m_totalDrawCalls;
  // The bindings and client arrays set up for this draw are undone, so that later GL code using
  // client memory is not read against these buffers.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}
