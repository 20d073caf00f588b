/*
 * Keeps a canvas of painted pixels on the CPU and shows it as a textured quad. Touches are shifted
 * to board coordinates and queued in the painter, Update has the painter turn the queue into
 * stroke points, and Render stamps those points into the canvas before drawing it. Input, Update
 * and Render therefore have to run in that order for a touch to show in the same frame. Pictures
 * go straight into the canvas through the same blending routine as the strokes.
 */
#include "MiniGames/Painting/GraffitiBoard.h"

#include "GEBase/Trace.h"
#include "GERender/GLDynamicRender.h"
#include "GERender/Image.h"
#include "GERender/KWRenderTarget.h"
#include "GERender/RenderHeader.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"

#include <GLES/gl.h>

void DrawTexturedQuad(int x, int y, int w, int h) {
  glEnable(GL_TEXTURE_2D);
  const float xs[4] = {(float)x, (float)(x + w), (float)x, (float)(x + w)};
  const float ys[4] = {(float)y, (float)y, (float)(y + h), (float)(y + h)};
  const float us[4] = {0, 1, 0, 1};
  const float vs[4] = {0, 0, 1, 1};
  GLDynamicRender& render = GLDynamicRender::instance();
  render.Begin(GL_TRIANGLE_STRIP, GLDynamicRender::kPosition2D | GLDynamicRender::kTexCoord);
  for (int i = 0; i < 4; ++i) {
    GLDynamicRender::Fixed16 pos[2] = {RH_FloatToGLfixed(xs[i]), RH_FloatToGLfixed(ys[i])};
    GLDynamicRender::Fixed16 uv[2] = {RH_FloatToGLfixed(us[i]), RH_FloatToGLfixed(vs[i])};
    GLDynamicRender::VertexRef v = {pos, nullptr, nullptr, uv, nullptr, nullptr};
    render.Transmit(&v);
  }
  render.End();
}

// The canvas object exists even when the size is refused or create fails, so the other methods use
// mCanvas without a null check.
GraffitiBoard::GraffitiBoard(int x, int y, int width, int height)
    : mX(x), mY(y), mWidth(width), mHeight(height), mCanvas(new KWRenderTarget()) {
  if (width <= 0 || height <= 0 || !mCanvas->create((unsigned)width, (unsigned)height, true, false))
    GE_TRACE("GraffitiBoard", "No canvas of %d x %d\n", width, height);
}

GraffitiBoard::~GraffitiBoard() {
  mCanvas->destroy();
  delete mCanvas;
  delete mPainter;
}

// A new painter starts with its own colour and line width, so both have to be set again after this
// call. An unknown type such as 3 leaves the board without a painter.
void GraffitiBoard::SetPainter(GraffitiPainterType type) {
  delete mPainter;
  mPainter = GraffitiPainterFactory::instance().Create(type);
  if (mPainter == nullptr) return;
  // The factory returns a crayon for the eraser too; the type set here is what Render tests to
  // bring the base picture back.
  mPainter->SetType(type);
  mPainter->Refresh();
}

void GraffitiBoard::SetPainter(GraffitiPainter* p) {
  mPainter = p;
  if (mPainter) mPainter->Refresh();
}

void GraffitiBoard::SetPainterType(GraffitiPainterType type) {
  if (mPainter) mPainter->SetType(type);
}

void GraffitiBoard::SetPainterLineWidth(GraffitiPainterLineWidth width) {
  if (mPainter) mPainter->SetLineWidth(width);
}

void GraffitiBoard::SetColor(const GraffitiColor& colour) {
  if (mPainter) mPainter->SetColor(colour, true);
}

void GraffitiBoard::SetBaseImage(const unsigned char* pixels, int width, int height) {
  mBase.pixels = pixels;
  mBase.width = pixels ? width : 0;
  mBase.height = pixels ? height : 0;
  mUnsaved = false;
}

void GraffitiBoard::Init(ImageData* picture) {
  if (picture == nullptr || !picture->IsLoaded() || picture->BitsPerPixel() != 32 ||
      picture->DataBytes() < (std::uint64_t)picture->Width() * picture->Height() * 4) {
    GE_TRACE("GraffitiBoard", "The picture is not an RGBA picture\n");
    return;
  }
  // Blending with the source's own alpha needs a painter's table; a board
  // without painter still shows its picture.
  GraffitiPainter blender;
  GraffitiPainter* painter = mPainter ? mPainter : &blender;
  const int w = (int)picture->Width(), h = (int)picture->Height();
  // Centring on half the size puts the top left corner at 0, odd sizes included: for 5 wide, 5 / 2
  // - 5 / 2 = 0.
  painter->DrawImageRGBA8888ToSoftwareBuffer(mCanvas, w / 2, h / 2, w, h, picture->Pixels(), 0, false);
  mCanvas->dirty = true;
}

void GraffitiBoard::BlendWithBaseImage(const unsigned char* pixels) {
  if (pixels == nullptr) return;
  GraffitiPainter blender;
  GraffitiPainter* painter = mPainter ? mPainter : &blender;
  const int W = (int)mCanvas->width(), H = (int)mCanvas->height();
  painter->DrawImageRGBA8888ToSoftwareBuffer(mCanvas, W / 2, H / 2, W, H, pixels, 2, false);
  mCanvas->dirty = true;
}

void GraffitiBoard::Clear() {
  mCanvas->Clear();
  mCanvas->dirty = true;
  // Points left in the painter would be stamped onto the emptied canvas by the next Render.
  if (mPainter) mPainter->Clear();
}

bool GraffitiBoard::IsPointInBoard(tMath::tVector<short, 2> p) const {
  return mX < p.x && p.x < mX + mWidth && mY < p.y && p.y < mY + mHeight;
}

bool GraffitiBoard::ProcessInput(const InputMessage& msg) {
  if (!IsPointInBoard(tMath::tVector<short, 2>{msg.pos.x, msg.pos.y})) return false;
  mUnsaved = true;
  InputMessage local = InputMessage::touch(msg.type, msg.keys, msg.pos.x - mX, msg.pos.y - mY);
  if (mPainter) mPainter->ProcessInputs(local);
  return true;
}

void GraffitiBoard::Update(float) {
  if (mPainter) mPainter->VanishDynamic();
}

void GraffitiBoard::Render() {
  if (mCanvas->Pixels() == nullptr) return;
  mCanvas->bind();
  // The stroke points stay listed after this, so each Render stamps the whole stroke again until
  // touch up.
  if (mPainter) mPainter->DrawToSoftwareBuffer(mCanvas, mPainter->GetType() == kGraffitiEraser ? &mBase : nullptr);
  mCanvas->unbind();
  glEnable(GL_TEXTURE_2D);
  mCanvas->bindTexture();
  DrawTexturedQuad(mX, mY, (int)mCanvas->width(), (int)mCanvas->height());
}
