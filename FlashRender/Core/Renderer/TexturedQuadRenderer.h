#pragma once
// Collects textured, tinted quads in CPU arrays, already transformed, and
// draws each run of quads that share a texture and a filter with one indexed
// draw call from buffer objects. A run holds at most 256 quads.
//
// Vertex layout, one entry per vertex in three arrays and buffers: position
// 2 floats, texture coordinate 2 floats, colour 4 bytes red, green, blue,
// alpha. A quad's vertices go (x0, y0), (x1, y0), (x1, y1), (x0, y1) and its
// indices 0, 1, 2, 2, 3, 0.
#include "FlashRender/Core/Renderer/BatchRenderer.h"

#include <cstdint>

class FlashColor;
class FlashMatrix;
class GLTexture;

class TexturedQuadRenderer : public BatchRenderer {
public:
  static constexpr int kMaxQuads = 256;
  static constexpr std::uint32_t kNoBuffer = 0xFFFFFFFFu;

  TexturedQuadRenderer() = default;
  ~TexturedQuadRenderer() override;
  TexturedQuadRenderer(const TexturedQuadRenderer&) = delete;
  TexturedQuadRenderer& operator=(const TexturedQuadRenderer&) = delete;

  // Creates the GL buffers and the arrays; a second call keeps the first ones.
  void Init();
  void InitOpenGlBuffers(int quads);
  void InitIndexBuffer(int quads);
  void InitVertexBuffer(int quads);
  void InitTextureBuffer(int quads);
  void InitColorBuffer(int quads);
  void FreeOpenGlBuffers();
  bool IsInitialized() const { return m_positions != nullptr; }

  // Empties the run and loads an identity model-view (vertices arrive
  // transformed).
  void Begin() override;
  // Draws the open run without emptying it. Leaves buffer 0 bound and the
  // client arrays it enabled disabled again, so other GL users draw from
  // their own memory.
  void Flush() override;

  // Queues one quad, drawing the open run first when the quad cannot join it.
  // `untransformed`: the corners are screen pixels and the matrix is ignored.
  void AddTexturedQuad(GLTexture* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                       float v1, const FlashMatrix& m, const FlashColor& c, int filter, bool untransformed);
  // Whether a quad of this texture and filter needs a new run.
  bool EvaluateFlushBatch(GLTexture* texture, int filter) const;

  void BindTexture();
  void BindVertexBuffer(int vertices);
  void BindTextureBuffer(int vertices);
  void BindColorBuffer(int vertices);

  void ResetSwapCount() { m_swapCount = 0; }
  int GetSwapCount() const { return m_swapCount; }
  // Draw calls since construction, for measurements.
  std::uint64_t GetTotalDrawCalls() const { return m_totalDrawCalls; }
  int GetQuadCount() const { return m_quadCount; }
  GLTexture* GetCurrentTexture() const { return m_currentTexture; }
  // The vertex colour word of a blend factor: each channel x 255, clamped to
  // 0..255 and rounded; red in the low byte, alpha in the high byte.
  static std::uint32_t PackColor(const FlashColor& c);

private:
  std::uint32_t m_vertexBuffer = kNoBuffer;
  std::uint32_t m_texCoordBuffer = kNoBuffer;
  std::uint32_t m_indexBuffer = kNoBuffer;
  std::uint32_t m_colorBuffer = kNoBuffer;
  GLTexture* m_currentTexture = nullptr;
  int m_currentFilter = 0;
  int m_quadCount = 0;
  float* m_positions = nullptr;
  float* m_texCoords = nullptr;
  std::uint32_t* m_colors = nullptr;
  int m_positionCursor = 0;
  int m_texCoordCursor = 0;
  int m_colorCursor = 0;
  int m_swapCount = 0;
  std::uint64_t m_totalDrawCalls = 0;
  bool m_dropTraced[2] = {false, false};  // a quad without texture, without buffers
};
