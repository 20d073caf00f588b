#include "FlashRender/Core/Renderer/FlashRenderer.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "GEBase/Profiler.h"
#include "FlashRender/Core/FlashTrace.h"
#include "GERender/Render2D.h"

#include <algorithm>

void FlashRenderer::Init() { m_quadBatch.Init(); }

void FlashRenderer::FlushOpenBatch() {
  if (!m_quadsOpen && !m_textOpen) return;
  CProfileSample sample("void FlashRenderer::FlushBatch()");
  if (m_quadsOpen) m_quadBatch.Flush();
  if (m_textOpen) m_textBatch.Flush();
  m_quadsOpen = m_textOpen = false;
  m_textBoxCount = 0;
}

void FlashRenderer::OpenBatch(BatchRenderer* batch) {
  bool& open = batch == &m_quadBatch ? m_quadsOpen : m_textOpen;
  if (!open) batch->Begin();
  open = true;
  m_currentBatch = batch;
}

void FlashRenderer::Begin() {
  // What was open belongs to the pass that ends here, so it is drawn before
  // the count restarts.
  FlushOpenBatch();
  m_currentBatch = nullptr;
  m_quadBatch.ResetSwapCount();
  m_renderState = 0;
  m_blendFactor = FlashColor();
}

int FlashRenderer::End() {
  FlushOpenBatch();
  m_currentBatch = nullptr;
  return m_quadBatch.GetSwapCount();
}

void FlashRenderer::SetMatrix(const FlashMatrix& m) {
  const FlashMatrix* view = m_currentScene ? m_currentScene->GetCameraViewMatrix() : nullptr;
  if (view)
    FlashMatrix::Multiply(m_matrix, m, *view);
  else
    m_matrix = m;
}

void FlashRenderer::AddTexturedQuad(GLTexture* texture, float x0, float y0, float x1, float y1, float u0, float v0,
                                    float u1, float v1, int filter, bool untransformed) {
  CProfileSample sample(
      "void FlashRenderer::AddTexturedQuad(GLTexture*, float, float, float, float, float, float, float, float, int, "
      "bool)");
  if (m_textOpen) {
    // A quad over a text still waiting is drawn after it.
    Box quad{x0, y0, x1, y1};
    if (!untransformed) {
      const float xs[2] = {x0, x1}, ys[2] = {y0, y1};
      quad = {1e30f, 1e30f, -1e30f, -1e30f};
      for (float x : xs)
        for (float y : ys) {
          const FlashMatrix::Point p = m_matrix.TransformPoint(FlashMatrix::Point{x, y});
          quad = {std::min(quad.x0, p.x), std::min(quad.y0, p.y), std::max(quad.x1, p.x), std::max(quad.y1, p.y)};
        }
    }
    quad = {std::min(quad.x0, quad.x1), std::min(quad.y0, quad.y1), std::max(quad.x0, quad.x1),
            std::max(quad.y0, quad.y1)};
    for (int i = 0; i < m_textBoxCount; ++i)
      if (m_textBoxes[i].Overlaps(quad)) {
        FlushOpenBatch();
        break;
      }
  }
  OpenBatch(&m_quadBatch);
  m_quadBatch.AddTexturedQuad(texture, x0, y0, x1, y1, u0, v0, u1, v1, m_matrix, m_blendFactor, filter,
                              untransformed);
}

void FlashRenderer::AddText(_FTFont* font, const wchar_t* text, int x, int y, FTVector4* colour, int width,
                            int height, unsigned flags) {
  if (!m_currentScene) {
    FLASH_TRACE("FlashRender/FlashRenderer", "text drawn outside a scene is dropped");
    return;
  }
  if (m_quadsOpen) {
    // Quads wait for the text pass to be drawn after them: the pass must
    // not draw by itself on the way.
    OpenBatch(&m_textBatch);
    if (!FTF_FitsOpenBatch(font, text, flags)) FlushOpenBatch();
  }
  OpenBatch(&m_textBatch);
  // The camera world matrix goes on top of the current matrix for this text
  // only, so it is applied once however many texts follow one SetMatrix.
  FlashMatrix placed = m_matrix;
  if (const FlashMatrix* cameraWorld = m_currentScene->GetCameraWorldMatrix())
    FlashMatrix::Multiply(placed, m_matrix, *cameraWorld);
  const Render2D& pass = Render2D::instance();
  const std::int32_t* from[Render2D::kSlots];
  for (unsigned i = 0; i < Render2D::kSlots; ++i)
    from[i] = pass.slot(i).used ? pass.slot(i).position : pass.slot(i).positionBase;
  m_textBatch.AddText(font, text, x, y, colour, width, height, flags, placed);
  bool found = false;
  const Box glyphs = QueuedGlyphs(from, found);
  if (!found) return;
  if (m_textBoxCount < kMaxTextBoxes) {
    m_textBoxes[m_textBoxCount++] = glyphs;
  } else {
    Box& last = m_textBoxes[kMaxTextBoxes - 1];
    last = {std::min(last.x0, glyphs.x0), std::min(last.y0, glyphs.y0), std::max(last.x1, glyphs.x1),
            std::max(last.y1, glyphs.y1)};
  }
}

FlashRenderer::Box FlashRenderer::QueuedGlyphs(const std::int32_t* const* from, bool& found) const {
  const Render2D& pass = Render2D::instance();
  Box box{1e30f, 1e30f, -1e30f, -1e30f};
  found = false;
  for (unsigned i = 0; i < Render2D::kSlots; ++i) {
    const Render2D::BatchBuffer& slot = pass.slot(i);
    if (!slot.used) continue;
    const std::int32_t* start = from[i] >= slot.positionBase && from[i] <= slot.position ? from[i] : slot.positionBase;
    for (const std::int32_t* v = start; v + 1 < slot.position; v += 2) {
      const float x = (float)v[0] / 65536.0f, y = (float)v[1] / 65536.0f;
      box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
      found = true;
    }
  }
  return box;
}

void FlashRenderer::SetRenderState(FlashRenderStates state) {
  if (state == m_renderState) return;
  FlushOpenBatch();
  m_renderState = state;
  if (m_currentBatch) OpenBatch(m_currentBatch);
}

void FlashRenderer::StartBatch() {
  if (!m_currentBatch) return;
  m_currentBatch->Begin();
  (m_currentBatch == &m_quadBatch ? m_quadsOpen : m_textOpen) = true;
}

void FlashRenderer::FlushBatch() { FlushOpenBatch(); }

void FlashRenderer::SetCurrentBatch(BatchRenderer* batch) {
  if (batch == m_currentBatch) return;
  FlushOpenBatch();
  m_currentBatch = batch;
  if (batch) OpenBatch(batch);
}
