/*
 * Turns touch messages into a list of stroke points and blends a brush picture into an RGBA canvas
 * at each of them. ProcessInputs appends to mRawPoints, VanishDynamic moves them to mStrokePoints
 * with the gaps filled, and DrawToSoftwareBuffer stamps the stroke points through
 * DrawImageRGBA8888ToSoftwareBuffer, collecting the changed rectangle on the way. A crayon needs
 * Refresh before it can stamp, as that loads its brushes. The stroke list survives stamping and is
 * emptied by touch up, a colour change or Clear.
 */
#include "MiniGames/Painting/GraffitiPainter.h"

#include "GEBase/Math/FloatHack.h"
#include "GEBase/Trace.h"
#include "GERender/GLDynamicRender.h"
#include "GERender/GLTexture.h"
#include "GERender/Image.h"
#include "GERender/KWRenderTarget.h"
#include "GERender/RenderHeader.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdlib>

unsigned char gColorBlendTable[256][256];

void InitColorBlendTable() {
  // The table never changes: the first painter fills it.
  static const bool filled = [] {
    // Row 255 gives j back exactly and row 0 gives 0; 128 x 128 / 255 = 64.25 is stored as 64.
    for (int i = 0; i < 256; ++i)
      for (int j = 0; j < 256; ++j) gColorBlendTable[i][j] = (unsigned char)((float)j * (float)i / 255.0f);
    return true;
  }();
  (void)filled;
}

namespace {

const char* const kBrushSmall = "Data/Vro7/MiniGames/DrawAndRecording/Brush.png";
const char* const kBrushBig = "Data/Vro7/MiniGames/DrawAndRecording/BrushBig.png";

// A brush is stamped as RGBA bytes: any other decoded layout would be read
// past its end.
bool isRgbaPicture(const ImageData* image) {
  return image != nullptr && image->IsLoaded() && image->BitsPerPixel() == 32 && image->Pixels() != nullptr &&
         (image->FormatCode() == 1 || image->FormatCode() == 0) &&
         image->DataBytes() >= (std::uint64_t)image->Width() * image->Height() * 4;
}

}  // namespace

GraffitiPainter::GraffitiPainter() { InitColorBlendTable(); }

GraffitiPainter::GraffitiPainter(GraffitiPainterType type, int unused, GraffitiColor colour, short lineWidth,
                                 bool useColour)
    : mType(type), mUnused(unused), mColor(colour), mUseColor(useColour), mLineWidth(lineWidth) {
  InitColorBlendTable();
}

GraffitiPainter::~GraffitiPainter() {
  // Goes through the owned list and not the slots, since slots 0 and 1 can share one image that
  // would be freed twice.
  for (ImageData* image : mOwnedBrushes) delete image;
}

void GraffitiPainter::SetColor(const GraffitiColor& colour, bool useColour) {
  mColor = colour;
  mUseColor = useColour;
  // Points carry no colour of their own: kept ones would be stamped again in the new colour.
  Clear();
}

void GraffitiPainter::Clear() {
  mRawPoints.clear();
  mStrokePoints.clear();
}

void GraffitiPainter::growChangedRect(int left, int top, int right, int bottom) {
  mMinX = std::min(mMinX, left);
  mMinY = std::min(mMinY, top);
  mMaxX = std::max(mMaxX, right);
  mMaxY = std::max(mMaxY, bottom);
}

ImageData* GraffitiPainter::currentBrush() const {
  if (mLineWidth < 0 || mLineWidth >= kBrushSlots) return nullptr;
  ImageData* brush = mBrushImages[mLineWidth];
  return isRgbaPicture(brush) ? brush : nullptr;
}

void GraffitiPainter::DrawImageRGBA8888ToSoftwareBuffer(KWRenderTarget* canvas, int cx, int cy, int w, int h,
                                                        const unsigned char* src, GraffitiPainterAlphaFunc func,
                                                        bool useColour) {
  if (canvas == nullptr || canvas->Pixels() == nullptr || src == nullptr || w <= 0 || h <= 0) return;
  const int W = (int)canvas->width(), H = (int)canvas->height();
  int left = cx - w / 2, top = cy - h / 2;
  // A rectangle that merely touches an edge passes this test with nothing left to draw; the size
  // check after clipping stops it.
  if (left > W || left + w < 0 || top > H || top + h < 0) return;
  int srcX = 0, srcY = 0, width = w, height = h;
  // Skips the columns hanging over the left edge: with cx 4 and w 20, left is -6, so reading
  // starts at source column 6 and 14 columns remain.
  if (left < 0) {
    srcX = -left;
    width += left;
    left = 0;
  }
  if (left + width > W) width = W - left;
  if (top < 0) {
    srcY = -top;
    height += top;
    top = 0;
  }
  if (top + height > H) height = H - top;
  growChangedRect(left, top, left + width, top + height);
  if (width <= 0 || height <= 0) return;

  unsigned char* pixels = canvas->Pixels();
  const unsigned cR = (unsigned)mColor.R & 0xFF, cG = (unsigned)mColor.G & 0xFF, cB = (unsigned)mColor.B & 0xFF;
  const unsigned char cA = (unsigned char)mColor.A;
  for (int row = 0; row < height; ++row) {
    const unsigned char* s = src + (((std::size_t)(srcY + row) * (unsigned)w) + (unsigned)srcX) * 4;
    unsigned char* d = pixels + (((std::size_t)(top + row) * (unsigned)W) + (unsigned)left) * 4;
    for (int col = 0; col < width; ++col, s += 4, d += 4) {
      // The two weights add up to 255 and both table values are rounded down, so their sum fits a
      // byte: 200 over 200 at weight 100 gives 121 + 78 = 199.
      unsigned a = func == 0 ? s[3] : func == 1 ? d[3] : 255u - d[3];
      unsigned b = 255u - a;
      if (useColour) {
        // With A 0 the stamped area turns transparent, which gives the later base picture pass its
        // full weight there.
        d[3] = cA;
        d[0] = (unsigned char)(ColorBlend(d[0], b) + ColorBlend(cR, a));
        d[1] = (unsigned char)(ColorBlend(d[1], b) + ColorBlend(cG, a));
        d[2] = (unsigned char)(ColorBlend(d[2], b) + ColorBlend(cB, a));
      } else {
        // A full weight gives the source's colour and none keeps the
        // canvas's, as the table would: most pixels of a picture are one or
        // the other.
        if (a == 255) {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        } else if (a != 0) {
          d[0] = (unsigned char)(ColorBlend(d[0], b) + ColorBlend(s[0], a));
          d[1] = (unsigned char)(ColorBlend(d[1], b) + ColorBlend(s[1], a));
          d[2] = (unsigned char)(ColorBlend(d[2], b) + ColorBlend(s[2], a));
        }
        // Weight 2 keeps the larger alpha: a transparent pixel filled from an opaque source
        // becomes opaque, so a repeated pass has weight 0 there and changes nothing.
        if (func == 0)
          d[3] = s[3];
        else if (func == 2)
          d[3] = std::max(d[3], s[3]);
      }
    }
  }
}

void GraffitiPainter::DrawToSoftwareBuffer(KWRenderTarget* canvas, const GraffitiPicture* base) {
  ImageData* brush = currentBrush();
  if (mStrokePoints.empty() || brush == nullptr || canvas == nullptr) return;
  canvas->dirty = true;
  // Starts inverted, so that on a canvas within the screen size the first stamp's edges replace
  // all four values.
  mMinX = GScreenWidth;
  mMinY = GScreenHeight;
  mMaxX = 0;
  mMaxY = 0;
  for (const GraffitiPainterNode& p : mStrokePoints)
    DrawImageRGBA8888ToSoftwareBuffer(canvas, (int)p.x, (int)p.y, (int)brush->Width(), (int)brush->Height(),
                                      brush->Pixels(), 0, true);
  // Comes after the stamps because it fills what they left transparent; it covers the picture's
  // whole size, so the changed rectangle grows to that as well.
  if (base != nullptr && base->pixels != nullptr)
    DrawImageRGBA8888ToSoftwareBuffer(canvas, base->width / 2, base->height / 2, base->width, base->height,
                                      base->pixels, 2, false);
  canvas->SetupDirtyRect(mMinX, mMinY, mMaxX - mMinX, mMaxY - mMinY);
}

void GraffitiPainter::Draw() {
  if (mStrokePoints.empty() || mLineWidth < 0 || mLineWidth >= kBrushSlots) return;
  GLTexture* texture = mBrushTextures[mLineWidth];
  if (texture == nullptr) return;
  const float hw = (float)texture->width() / 2.0f, hh = (float)texture->height() / 2.0f;
  const unsigned flags = GLDynamicRender::kPosition2D | GLDynamicRender::kTexCoord |
                         (mUseColor ? GLDynamicRender::kColourFixed : 0u);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture->GetID());
  GLDynamicRender& render = GLDynamicRender::instance();
  GLDynamicRender::Fixed16 colour[4] = {RH_FloatToGLfixed(mColor.R / 255.0f), RH_FloatToGLfixed(mColor.G / 255.0f),
                                        RH_FloatToGLfixed(mColor.B / 255.0f), RH_FloatToGLfixed(mColor.A / 255.0f)};
  render.Begin(GL_TRIANGLES, flags);
  for (const GraffitiPainterNode& p : mStrokePoints) {
    const float xs[6] = {p.x - hw, p.x + hw, p.x - hw, p.x + hw, p.x + hw, p.x - hw};
    const float ys[6] = {p.y - hh, p.y - hh, p.y + hh, p.y - hh, p.y + hh, p.y + hh};
    const float us[6] = {0, 1, 0, 1, 1, 0};
    const float vs[6] = {0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
      GLDynamicRender::Fixed16 pos[2] = {RH_FloatToGLfixed(xs[i]), RH_FloatToGLfixed(ys[i])};
      GLDynamicRender::Fixed16 uv[2] = {RH_FloatToGLfixed(us[i]), RH_FloatToGLfixed(vs[i])};
      GLDynamicRender::VertexRef v = {pos, nullptr, mUseColor ? colour : nullptr, uv, nullptr, nullptr};
      render.Transmit(&v);
    }
  }
  render.End();
}

GraffitiCrayon::GraffitiCrayon() : GraffitiPainter(kGraffitiCrayon, 0, GraffitiColor{}, 0, false) {}

void GraffitiCrayon::Refresh() {
  // Lets Refresh run again: old images are freed and the slots nulled first, so a brush that fails
  // to load leaves null and not a dangling pointer.
  for (ImageData* image : mOwnedBrushes) delete image;
  mOwnedBrushes.clear();
  for (ImageData*& slot : mBrushImages) slot = nullptr;
  auto load = [this](const char* path) -> ImageData* {
    ImageData* image = new ImageData();
    if (!image->Load(path) || !isRgbaPicture(image)) {
      GE_TRACE("GraffitiCrayon", "Brush %s is missing or not an RGBA picture\n", path);
      delete image;
      return nullptr;
    }
    mOwnedBrushes.push_back(image);
    return image;
  };
  mBrushImages[0] = mBrushImages[1] = load(kBrushSmall);
  mBrushImages[2] = load(kBrushBig);
}

bool GraffitiCrayon::ProcessInputs(const InputMessage& msg) {
  const std::int16_t x = msg.pos.x, y = msg.pos.y;
  auto addRaw = [&](bool start) {
    mLastX = x;
    mLastY = y;
    GraffitiPainterNode node = mTemplate;
    node.x = x;
    node.y = y;
    node.start = start;
    mRawPoints.push_back(node);
  };
  switch (msg.type) {
    case 4:
      mPressed = true;
      if (x != mLastX || y != mLastY) addRaw(true);
      break;
    case 6:
      // Distance is measured from the last recorded point, so slow drags add up: after (10, 10),
      // (11, 11) is dropped and (12, 11) is taken.
      if (mPressed && (std::abs(x - mLastX) > 1 || std::abs(y - mLastY) > 1)) addRaw(false);
      break;
    case 5:
      mPressed = false;
      Clear();
      break;
    default:
      break;
  }
  return true;
}

void GraffitiCrayon::VanishDynamic() {
  for (const GraffitiPainterNode& q : mRawPoints) {
    if (!mStrokePoints.empty() && !mStrokePoints.back().joined && !q.start) {
      GraffitiPainterNode& last = mStrokePoints.back();
      last.start = false;
      last.joined = true;
      // A copy, because the push_back calls below can reallocate the list and invalidate last.
      const GraffitiPainterNode p = last;
      const float dx = q.x - p.x, dy = q.y - p.y;
      const float squared = dx * dx + dy * dy;
      const float len = FloatHack::FastSqrt2(squared);
      // The squared distance is at least 4 here, as ProcessInputs drops drags within one pixel on
      // both axes, so the inverse root is not taken of zero.
      const float inv = FloatHack::InvSqrt(squared);
      const int n = (int)(len * 0.5f);
      // One point per 2 units along the line: from (0, 0) to (10, 0) n is 5 and x runs 2, 4, 6, 8,
      // 10, give or take the precision of the roots.
      for (int k = 1; k <= n; ++k) {
        GraffitiPainterNode fill = mTemplate;
        fill.x = p.x + 2.0f * (float)k * dx * inv;
        fill.y = p.y + 2.0f * (float)k * dy * inv;
        mStrokePoints.push_back(fill);
      }
    }
    mStrokePoints.push_back(q);
  }
  // Emptied so that the next call does not add the same points twice.
  mRawPoints.clear();
}

// The eraser gets a crayon whose type still says crayon, so the caller sets the type and calls
// Refresh. The caller owns the result.
GraffitiPainter* GraffitiPainterFactory::Create(int type) {
  if (type == kGraffitiCrayon || type == kGraffitiEraser) return new GraffitiCrayon();
  return nullptr;
}
