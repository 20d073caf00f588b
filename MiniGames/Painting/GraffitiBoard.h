#pragma once
// A rectangle of the screen the child paints on: a CPU-side RGBA canvas shown
// through its texture, a painter, and a base picture (the line art) that the
// eraser lets show through again.
#include "GEBase/Math/tMath.h"
#include "MiniGames/Painting/GraffitiPainter.h"

class ImageData;
class KWRenderTarget;
struct InputMessage;

// Draws a texture already bound as one quad from (x, y) to (x + w, y + h),
// texture coordinates 0..1; texturing is switched on first.
void DrawTexturedQuad(int x, int y, int w, int h);

class GraffitiBoard {
public:
  GraffitiBoard(int x, int y, int width, int height);
  virtual ~GraffitiBoard();
  GraffitiBoard(const GraffitiBoard&) = delete;
  GraffitiBoard& operator=(const GraffitiBoard&) = delete;

  // Takes the point when it lies strictly inside the board: marks the board
  // unsaved and hands the painter the message relative to the board.
  virtual bool ProcessInput(const InputMessage& msg);
  virtual void Update(float dt);
  // Stamps the stroke into the canvas and draws the canvas.
  virtual void Render();

  void SetPainter(GraffitiPainterType type);
  // Takes p (the previous painter is left to the caller).
  void SetPainter(GraffitiPainter* p);
  void SetPainterType(GraffitiPainterType type);
  void SetPainterLineWidth(GraffitiPainterLineWidth width);
  void SetColor(const GraffitiColor& colour);
  // The line art behind the painting: RGBA, not owned. Drawn at the canvas
  // origin with its own size. Clears the unsaved flag.
  void SetBaseImage(const unsigned char* pixels, int width, int height);
  // Draws a 32-bit RGBA picture into the canvas at its origin (not cleared first).
  void Init(ImageData* picture);
  // Draws a canvas-sized picture where the canvas is transparent.
  void BlendWithBaseImage(const unsigned char* pixels);
  void Clear();
  bool IsPointInBoard(tMath::tVector<short, 2> p) const;

  bool HasUnsavedStrokes() const { return mUnsaved; }
  void SetUnsavedStrokes(bool on) { mUnsaved = on; }
  GraffitiPainter* GetPainter() const { return mPainter; }
  GraffitiPainterType GetPainterType() const { return mPainter ? mPainter->GetType() : 0; }
  KWRenderTarget* GetCanvas() const { return mCanvas; }
  int X() const { return mX; }
  int Y() const { return mY; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

private:
  int mX, mY, mWidth, mHeight;
  bool mUnsaved = false;
  GraffitiPainter* mPainter = nullptr;
  GraffitiPicture mBase;
  KWRenderTarget* mCanvas = nullptr;
};
