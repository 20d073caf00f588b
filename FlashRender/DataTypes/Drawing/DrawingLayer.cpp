/*
 * Turns a keyframe's width and height into a paintable canvas with its own texture, and draws it
 * as one quad. The loaders bring the sizes into range, ApplyCustomDataToNode hands them to
 * SetSize, and the first usable size creates buffer and texture together. Painting changes only
 * the buffer in memory and sets the dirty flag; PerformDraw uploads the pixels when the flag is
 * set and then clears it.
 */
#include "FlashRender/DataTypes/Drawing/DrawingLayer.h"

#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/Core/FlashTrace.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "GEBase/CheckedNumber.h"
#include "GERender/GLTexture.h"
#include "GERender/TextureManager.h"

#include <GLES/gl.h>

#include <atomic>
#include <cmath>

using XRT = XmlReaderToolkit;

namespace {
const char* const kSource = "FlashRender/DataTypes/Drawing";
}  // namespace

FrameInfos* DrawingLayerInfos::CreateFrame() { return new DrawingFrameInfos(); }

bool DrawingFrameInfos::LoadFromBin(FlashBinaryReader& r) {
  // The order must match SaveToBin, base items first; reading stops at the first item that fails.
  if (!(FrameInfos::LoadFromBin(r) && r.Read(Width) && r.Read(Height))) return false;
  keepSizeUsable();
  return true;
}

// The results of KeepWithin are ignored, since a replaced size is no reason to refuse the scene. A
// width of -5 becomes 0, and SetSize then makes no canvas.
void DrawingFrameInfos::keepSizeUsable() {
  KeepWithin(Width, "Width", 0, PixelBuffer::kMaxSide);
  KeepWithin(Height, "Height", 0, PixelBuffer::kMaxSide);
}

void DrawingFrameInfos::SaveToBin(FlashBinaryWriter& w) const {
  FrameInfos::SaveToBin(w);
  w << Width << Height;
}

bool DrawingFrameInfos::LoadDatas(const TiXmlElement* e) {
  if (!FrameInfos::LoadDatas(e)) return false;
  Width = XRT::GetAttributeFloatValue(e, "Width", 0);
  Height = XRT::GetAttributeFloatValue(e, "Height", 0);
  keepSizeUsable();
  return true;
}

void DrawingFrameInfos::ApplyCustomDataToNode(AnimationController*, FlashNode* node) {
  // Sizes beyond the limit reach SetSize as one past it, which refuses them.
  auto side = [](float v) { return ge::ClampToInt(v, 0, PixelBuffer::kMaxSide + 1); };
  // A node of another kind fails the cast and is left alone.
  if (auto* canvas = dynamic_cast<DrawingNode*>(node)) canvas->SetSize(side(Width), side(Height));
}

// This body runs before m_buffer is destroyed, so the pixels handed to CreateTexture still exist
// when the texture is released.
DrawingNode::~DrawingNode() {
  if (m_texture) gxGetTextureManager2()->ReleaseTexture(m_texture);
}

void DrawingNode::SetSize(int width, int height) {
  // An existing buffer marks the canvas as sized. A zero or negative side leaves it unsized, so a
  // later keyframe can still create it.
  if (m_buffer || width <= 0 || height <= 0) return;
  if (width > PixelBuffer::kMaxSide || height > PixelBuffer::kMaxSide) {
    FLASH_TRACE(kSource, "canvas %s of %d x %d refused: canvases may be at most %d x %d", m_name.c_str(), width,
                height, PixelBuffer::kMaxSide, PixelBuffer::kMaxSide);
    return;
  }
  // The counter is shared by all canvases and atomic, so two never get the same name, even from
  // different threads.
  static std::atomic<unsigned> s_canvases{0};
  m_buffer = std::make_unique<PixelBuffer>(width, height);
  m_textureName = "DrawingTexture#" + std::to_string(++s_canvases);
  // Bytes R, G, B, A as the canvas holds them.
  m_texture = gxGetTextureManager2()->CreateTexture(m_textureName.c_str(), (unsigned)width, (unsigned)height,
                                                    m_buffer->GetBuffer(), 32, 1, 0, false);
  // The texture is created from the buffer's pixels, so there is nothing to upload until something
  // is painted.
  m_dirty = false;
}

void DrawingNode::Draw(int x, int y, const std::uint32_t* source, int sourceX, int sourceY, int width, int height,
                       int stride) {
  if (!m_buffer) return;
  m_buffer->Draw(x, y, source, sourceX, sourceY, width, height, stride);
  m_dirty = true;
}

void DrawingNode::Draw(int x, int y, const std::uint32_t* source, int width, int height) {
  if (!m_buffer) return;
  m_buffer->Draw(x, y, source, width, height);
  m_dirty = true;
}

void DrawingNode::FillRect(int x, int y, int width, int height, int r, int g, int b, int a) {
  if (!m_buffer) return;
  m_buffer->FillRect(x, y, width, height, r, g, b, a);
  m_dirty = true;
}

void DrawingNode::FillRect(int x, int y, int width, int height, const FlashColor& c) {
  // An alpha of 0.999 truncates to 254, and the buffer then paints nothing.
  FillRect(x, y, width, height, (int)(c.r * 255), (int)(c.g * 255), (int)(c.b * 255), (int)(c.a * 255));
}

void DrawingNode::Clear() {
  if (!m_buffer) return;
  m_buffer->Clear();
  m_dirty = true;
}

void DrawingNode::DrawLine(const DrawingBrush& brush, const Vector& from, const Vector& to) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Written as a negation so that a not-a-number length is refused along with zero. An infinite
  // length would keep the loop below from ending sensibly.
  if (!(length > 0.0f) || !std::isfinite(length) || !m_buffer) return;
  const float ux = dx * (1.0f / length), uy = dy * (1.0f / length);
  // From (10, 10) to (13, 14) the length is 5 and the step (0.6, 0.8), so five stamps are made,
  // the last at (12.4, 13.2).
  for (int k = 0; (float)k < length; ++k) {
    const float px = from.x + (float)k * ux, py = from.y + (float)k * uy;
    // The stamp's top left corner lies 2 units left of and above the point, whatever the brush
    // size.
    Draw(ge::ClampToInt<int>(px - 2), ge::ClampToInt<int>(py - 2), brush.GetBuffer(), brush.GetWidth(),
         brush.GetHeight());
  }
}

void DrawingNode::SetMask(int x, int y, const SpriteFrame* frame) {
  // The mask affects later painting, not the pixels already there, so the dirty flag stays as it
  // is.
  if (m_buffer) m_buffer->SetMask(x, y, frame);
}

void DrawingNode::SetMask(int x, int y, int width, int height) {
  if (m_buffer) m_buffer->SetMask(x, y, width, height);
}

void DrawingNode::ClearMask() {
  if (m_buffer) m_buffer->ClearMask();
}

bool DrawingNode::IsInsideMask(int x, int y, int radius) const { return m_buffer && m_buffer->IsInsideMask(x, y, radius); }

void DrawingNode::PerformDraw() {
  if (!m_buffer || !m_texture) return;
  // Content made again after an eviction is the canvas as first created:
  // upload the pixels again.
  if (!m_texture->InVRAM()) {
    m_texture->Prefetch();
    m_dirty = true;
  }
  if (m_dirty) {
    m_buffer->RenderToTexture(m_texture->GetID());
    m_dirty = false;
  }
  FlashRenderer::instance().AddTexturedQuad(m_texture, 0, 0, (float)m_texture->width(), (float)m_texture->height(), 0,
                                            0, 1, 1, GL_LINEAR, false);
}
