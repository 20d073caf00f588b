#pragma once
// The one 2D renderer of the scene graph. Nodes set the current matrix and
// blend factor before they draw and queue textured quads and text; the
// renderer routes each primitive into its batch, keeping one batch open at a
// time (switching kinds flushes the other). The render manager opens it with
// Begin and closes it with End once per frame; mask drawing closes and
// reopens it in between.
#include "FlashRender/Core/Renderer/TextBatchRenderer.h"
#include "FlashRender/Core/Renderer/TexturedQuadRenderer.h"
#include "FlashRender/Core/Types/FlashColor.h"
#include "FlashRender/Core/Types/FlashMatrix.h"
#include "GEBase/Singleton.h"
#include "GERender/FTFont.h"

class FlashScene;
class GLTexture;

typedef int FlashRenderStates;

class FlashRenderer : public Singleton<FlashRenderer, Tag_Singleton_Manual> {
public:
  FlashRenderer() = default;
  FlashRenderer(const FlashRenderer&) = delete;
  FlashRenderer& operator=(const FlashRenderer&) = delete;

  // Creates the quad batch's GL buffers and arrays (once; later calls keep them).
  void Init();
  // Starts a pass: no batch open, draw-call count 0, render state 0, blend
  // factor white. The current matrix and scene are kept.
  void Begin();
  // Flushes the open batch and returns the quad draw calls since Begin.
  int End();

  // The current matrix: m, followed by the current scene's camera view when
  // it has one.
  void SetMatrix(const FlashMatrix& m);
  void SetBlendFactor(const FlashColor& c) { m_blendFactor = c; }
  void AddTexturedQuad(GLTexture* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                       float v1, int filter, bool untransformed);
  // Queues text placed by the current matrix followed by the current scene's
  // camera world matrix. Only inside a scene: with no current scene the text
  // is dropped with a trace.
  void AddText(_FTFont* font, const wchar_t* text, int x, int y, FTVector4* colour, int width, int height,
               unsigned flags);

  void SetRenderState(FlashRenderStates state);
  void StartBatch();
  void FlushBatch();
  void SetCurrentBatch(BatchRenderer* batch);

  const FlashMatrix& GetMatrix() const { return m_matrix; }
  const FlashColor& GetBlendFactor() const { return m_blendFactor; }
  FlashScene* GetCurrentScene() const { return m_currentScene; }
  void SetCurrentScene(FlashScene* scene) { m_currentScene = scene; }
  BatchRenderer* GetCurrentBatch() const { return m_currentBatch; }
  FlashRenderStates GetRenderState() const { return m_renderState; }
  TexturedQuadRenderer& GetQuadRenderer() { return m_quadBatch; }
  TextBatchRenderer& GetTextRenderer() { return m_textBatch; }

private:
  // Flushes the open batch, if any, inside the flush profiler sample.
  void FlushOpenBatch();

  FlashRenderStates m_renderState = 0;
  BatchRenderer* m_currentBatch = nullptr;
  TexturedQuadRenderer m_quadBatch;
  TextBatchRenderer m_textBatch;
  FlashMatrix m_matrix;
  FlashColor m_blendFactor;
  FlashScene* m_currentScene = nullptr;
};
