#pragma once
// What a drawing mode does to the drawing popup's canvas. The popup is the
// one real implementation; tests give the modes a recording fake.
#include "FlashRender/Core/SceneGraph/FlashNode.h"

class FlashScene;
class SpriteFrame;

class IDrawingCanvas {
public:
  using Vector = FlashNode::Vector;
  virtual ~IDrawingCanvas() = default;
  // Brush ink along the segment between two screen points (a dot when they
  // are the same); ink lands only where the mask allows.
  virtual void DrawLine(const Vector& from, const Vector& to) = 0;
  // All ink goes.
  virtual void ClearCanvas() = 0;
  // Painting allowed only where the frame is opaque, the frame's top-left
  // at (x, y) of the canvas.
  virtual void SetCanvasMask(int x, int y, const SpriteFrame* frame) = 0;
  // The whole canvas paintable again.
  virtual void ClearCanvasMask() = 0;
  // Whether a paintable pixel lies within `radius` of (x, y) of the canvas.
  virtual bool IsInsideCanvasMask(int x, int y, int radius) = 0;
  // The canvas node's position in its parent, which is where canvas
  // coordinates start on screen.
  virtual Vector GetCanvasPosition() = 0;
  // The scene that word letters are inserted into; null without one.
  virtual FlashScene* GetDrawingScene() = 0;
};
