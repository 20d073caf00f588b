#pragma once
// The one 2D renderer of the scene graph. Nodes set the current matrix and
// blend factor before they draw and queue textured quads and text; the
// renderer routes each primitive into its batch. The render manager opens it
// with Begin and closes it with End once per frame; mask drawing closes and
// reopens it in between.
//
// Text does not end a run of quads: the quad batch and the text batch stay
// open side by side, and whatever both hold is drawn quads first, then text.
// That keeps the painter's order as long as no quad queued after a text
// covers it, so a quad that overlaps a text still waiting draws both batches
// first and starts a new run (a picture under its caption, then the next
// picture under the next caption, is one run of pictures and one of text).
#include "FlashRender/Core/Renderer/TextBatchRenderer.h"
#include "FlashRender/Core/Renderer/TexturedQuadRenderer.h"
#include "FlashRender/Core/Types/FlashColor.h"
#include "FlashRender/Core/Types/FlashMatrix.h"
#include "GEBase/Singleton.h"
#include "GERender/FTFont.h"

#include <cstdint>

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
  // The batch that took the last primitive (null when none since Begin).
  BatchRenderer* GetCurrentBatch() const { return m_currentBatch; }
  FlashRenderStates GetRenderState() const { return m_renderState; }
  TexturedQuadRenderer& GetQuadRenderer() { return m_quadBatch; }
  TextBatchRenderer& GetTextRenderer() { return m_textBatch; }

  // Screen rectangle of queued glyphs or of a quad.
  struct Box {
    float x0, y0, x1, y1;
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  };
  static constexpr int kMaxTextBoxes = 32;

private:
  // Draws what the open batches hold, quads first, inside the flush profiler
  // sample, and closes them.
  void FlushOpenBatch();
  // Opens a batch for the next primitive unless it is open.
  void OpenBatch(BatchRenderer* batch);
  // The screen rectangle of the glyph quads queued in the text pass since
  // the positions marked in `from` (one per texture slot).
  Box QueuedGlyphs(const std::int32_t* const* from, bool& found) const;

  FlashRenderStates m_renderState = 0;
  BatchRenderer* m_currentBatch = nullptr;
  bool m_quadsOpen = false;
  bool m_textOpen = false;
  // Where the texts still waiting lie (beyond the last one, the last box
  // grows to hold the others).
  Box m_textBoxes[kMaxTextBoxes];
  int m_textBoxCount = 0;
  TexturedQuadRenderer m_quadBatch;
  TextBatchRenderer m_textBatch;
  FlashMatrix m_matrix;
  FlashColor m_blendFactor;
  FlashScene* m_currentScene = nullptr;
};
