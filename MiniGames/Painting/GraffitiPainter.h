#pragma once
// Finger painting in software: a painter turns touch samples (relative to the
// board) into stroke points, fills the gaps between samples, and stamps a
// brush picture at every point into an RGBA canvas, blending through a
// 256 x 256 table instead of a multiplication and division per channel.
#include "GEBase/Singleton.h"

#include <cstdint>
#include <vector>

class GLTexture;
class ImageData;
class KWRenderTarget;
struct InputMessage;

struct GraffitiColor {
  std::int32_t R = 0, G = 0, B = 0, A = 0;
};

// 1 crayon, 2 eraser (drawn by the crayon; the board blends the base picture
// back in for the eraser).
using GraffitiPainterType = int;
enum : int { kGraffitiCrayon = 1, kGraffitiEraser = 2 };
// Brush slot: 0 and 1 the small brush, 2 the big one.
using GraffitiPainterLineWidth = std::int16_t;
// The weight of a source pixel: 0 its own alpha, 1 the canvas alpha, 2 255
// minus the canvas alpha.
using GraffitiPainterAlphaFunc = int;

// [i][j] = i x j / 255, rounded down.
extern unsigned char gColorBlendTable[256][256];
void InitColorBlendTable();
inline unsigned char ColorBlend(unsigned x, unsigned w) { return gColorBlendTable[x & 0xFF][w & 0xFF]; }

struct GraffitiPainterNode {
  float x = 0.0f, y = 0.0f;
  bool start = false;   // began a stroke with a touch down
  bool joined = false;  // the gap after it has been filled
};

// A picture the painter may blend in: RGBA rows, top first, no gaps.
struct GraffitiPicture {
  const unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
};

class GraffitiPainter {
public:
  static constexpr int kBrushSlots = 3;

  GraffitiPainter();
  GraffitiPainter(GraffitiPainterType type, int unused, GraffitiColor colour, short lineWidth, bool useColour);
  virtual ~GraffitiPainter();
  GraffitiPainter(const GraffitiPainter&) = delete;
  GraffitiPainter& operator=(const GraffitiPainter&) = delete;

  // Draws the stroke points through GL with the brush texture of the line
  // width; does nothing without points or texture.
  virtual void Draw();
  // Stamps every stroke point into the canvas, then (for the eraser) blends
  // the base picture in where the canvas is transparent.
  virtual void DrawToSoftwareBuffer(KWRenderTarget* canvas, const GraffitiPicture* base);
  virtual void Refresh() {}
  virtual bool ProcessInputs(const InputMessage&) { return false; }
  virtual void VanishDynamic() {}
  // Empties the raw and the stroke point lists.
  virtual void Clear();

  void SetColor(const GraffitiColor& colour, bool useColour);
  // Blends a w x h RGBA source centred on (cx, cy) into the canvas, clipped.
  void DrawImageRGBA8888ToSoftwareBuffer(KWRenderTarget* canvas, int cx, int cy, int w, int h,
                                         const unsigned char* src, GraffitiPainterAlphaFunc func, bool useColour);

  GraffitiPainterType GetType() const { return mType; }
  void SetType(GraffitiPainterType type) { mType = type; }
  GraffitiPainterLineWidth GetLineWidth() const { return mLineWidth; }
  void SetLineWidth(GraffitiPainterLineWidth width) { mLineWidth = width; }
  const GraffitiColor& GetColor() const { return mColor; }
  bool IsPressed() const { return mPressed; }
  const std::vector<GraffitiPainterNode>& RawPoints() const { return mRawPoints; }
  const std::vector<GraffitiPainterNode>& StrokePoints() const { return mStrokePoints; }

protected:
  // The brush image of the current line width when it is a usable RGBA
  // picture, else null.
  ImageData* currentBrush() const;
  void growChangedRect(int left, int top, int right, int bottom);

  GraffitiPainterType mType = kGraffitiCrayon;
  int mUnused = 0;
  GraffitiColor mColor;
  bool mUseColor = false;
  GraffitiPainterLineWidth mLineWidth = 0;
  GLTexture* mBrushTextures[kBrushSlots] = {};
  // Slots may share one image; mOwnedBrushes holds each image once.
  ImageData* mBrushImages[kBrushSlots] = {};
  std::vector<ImageData*> mOwnedBrushes;
  std::vector<GraffitiPainterNode> mRawPoints;
  std::vector<GraffitiPainterNode> mStrokePoints;
  std::int16_t mLastX = 0, mLastY = 0;
  bool mPressed = false;
  GraffitiPainterNode mTemplate;
  int mMinX = 0, mMinY = 0, mMaxX = 0, mMaxY = 0;
};

class GraffitiCrayon : public GraffitiPainter {
public:
  GraffitiCrayon();
  // Loads the brush pictures (slots 0 and 1 share the small brush).
  void Refresh() override;
  // Touch down starts a stroke, drags of more than a pixel extend it, touch
  // up ends it. Always true.
  bool ProcessInputs(const InputMessage& msg) override;
  // Moves the raw points into the stroke, filling gaps with points 2 apart.
  void VanishDynamic() override;
};

class GraffitiPainterFactory : public Singleton<GraffitiPainterFactory, Tag_Singleton_Manual> {
public:
  virtual ~GraffitiPainterFactory() = default;
  // A crayon for types 1 and 2; null for any other.
  GraffitiPainter* Create(int type);
  void Destroy(GraffitiPainter* painter) { delete painter; }
};
