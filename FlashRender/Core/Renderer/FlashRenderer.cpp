/*
 * Routes quads and text into two batches, of which at most one is current, so primitives of both
 * kinds reach the screen in the order they were queued. Begin and End bracket a pass, and
 * SetMatrix and the blend factor affect only what is added after them. Adding a primitive makes
 * its batch current, which first draws the other one.
 */
#include "FlashRender/Core/Renderer/FlashRenderer.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "GEBase/Profiler.h"
#include "FlashRender/Core/FlashTrace.h"

void FlashRenderer::Init() { m_quadBatch.Init(); }

void FlashRenderer::FlushOpenBatch() {
  if (!m_currentBatch) return;
  CProfileSample sample("void FlashRenderer::FlushBatch()");
  m_currentBatch->Flush();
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
  // The flush comes before the count is read, because drawing the open batch can still raise it.
  FlushOpenBatch();
  m_currentBatch = nullptr;
  return m_quadBatch.GetSwapCount();
}

void FlashRenderer::SetMatrix(const FlashMatrix& m) {
  // The view is combined here and not at draw time, so after a change of scene or camera the
  // matrix must be set again.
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
  SetCurrentBatch(&m_quadBatch);
  m_quadBatch.AddTexturedQuad(texture, x0, y0, x1, y1, u0, v0, u1, v1, m_matrix, m_blendFactor, filter,
                              untransformed);
}

void FlashRenderer::AddText(_FTFont* font, const wchar_t* text, int x, int y, FTVector4* colour, int width,
                            int height, unsigned flags) {
  if (!m_currentScene) {
    FLASH_TRACE("FlashRender/FlashRenderer", "text drawn outside a scene is dropped");
    return;
  }
  SetCurrentBatch(&m_textBatch);
  // The camera world matrix goes on top of the current matrix for this text
  // only, so it is applied once however many texts follow one SetMatrix.
  FlashMatrix placed = m_matrix;
  if (const FlashMatrix* cameraWorld = m_currentScene->GetCameraWorldMatrix())
    FlashMatrix::Multiply(placed, m_matrix, *cameraWorld);
  m_textBatch.AddText(font, text, x, y, colour, width, height, flags, placed);
}

void FlashRenderer::SetRenderState(FlashRenderStates state) {
  if (state == m_renderState) return;
  // What is queued was added under the old state, so it is drawn before the new value is stored.
  // The batch then begins again, which empties it.
  FlushOpenBatch();
  m_renderState = state;
  if (m_currentBatch) m_currentBatch->Begin();
}

void FlashRenderer::StartBatch() {
  if (m_currentBatch) m_currentBatch->Begin();
}

// The batch stays current and is not emptied, so StartBatch must follow before more is added.
// Otherwise, after 3 flushed quads, a fourth would be drawn together with those 3 again.
void FlashRenderer::FlushBatch() { FlushOpenBatch(); }

void FlashRenderer::SetCurrentBatch(BatchRenderer* batch) {
  // Staying on the same batch must not begin it again, as that would discard the primitives
  // already queued.
  if (batch == m_currentBatch) return;
  FlushOpenBatch();
  m_currentBatch = batch;
  if (batch) batch->Begin();
}
