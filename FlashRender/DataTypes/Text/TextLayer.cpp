/*
 * Turns a text keyframe into a measured, drawable line of text. Either loader fills the keyframe
 * and then brings its numbers within limits; applying it to a TextNode makes the font first, then
 * converts and measures the text with that font. Hit tests use the measured size, while drawing
 * passes the authored box and format to the renderer. The font settings are built in one function,
 * which applies the limits again for keyframes that no loader has filled.
 */
#include "FlashRender/DataTypes/Text/TextLayer.h"

#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/DataTypes/Text/KeyframeFont.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "GEBase/CheckedNumber.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using XRT = XmlReaderToolkit;

namespace {

const Fixed kOne = Fixed::fromRaw(4096);
const Fixed kZero = Fixed::fromRaw(0);

// Text boxes and offsets are page coordinates; beyond this they mean nothing
// and would overflow the layout's sums.
constexpr int kMaxBoxSide = 1 << 14;

// An 8-bit channel as 20.12 fixed point, rounded to nearest, halves up.
Fixed channel(std::uint32_t v) { return Fixed::fromRaw((std::int32_t)((v & 0xFF) * 4096 * 2 + 255) / 510); }

}  // namespace

int ParseTextFormat(const char* text) {
  if (std::strcmp(text, "left") == 0) return TEXT_FORMAT_LEFT;
  if (std::strcmp(text, "right") == 0) return TEXT_FORMAT_RIGHT;
  if (std::strcmp(text, "center") == 0) return TEXT_FORMAT_CENTER;
  return TEXT_FORMAT_NONE;
}

void ReadHexColorAttribute(const TiXmlElement* e, const char* name, std::uint32_t& out) {
  const char* text = e->Attribute(name);
  if (!text) return;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 16);
  // strtoul leaves end at text when it finds no digits, so "#FF8800" changes nothing, while
  // "FF8800" gives 0xFF8800.
  if (end != text) out = (std::uint32_t)v;
}

FTFGenConfig KeyframeFontSettings(float size, float lineSpace, float charSpace) {
  FTFGenConfig c;
  // Must come first: the fields not set below keep what this call gives them.
  FTF_InitConfig(&c);
  c.resolution = 72;
  c.pointSize = ge::ClampToInt(size, 0, kFTFMaxUserPointSize);
  c.italic = 0;
  c.lineSpacing = ge::ClampToInt(lineSpace, -kFTFMaxUserSpacing, kFTFMaxUserSpacing);
  c.charSpacing = ge::ClampToInt(charSpace, -kFTFMaxUserSpacing, kFTFMaxUserSpacing);
  c.bold = 0;
  c.antialias = 1;
  c.preRender = 1;
  return c;
}

FrameInfos* TextLayerInfos::CreateFrame() { return new TextFrameInfos(); }

// --- TextFrameInfos

bool TextFrameInfos::LoadFromBin(FlashBinaryReader& r) {
  // The fields must be read in the order SaveToBin writes them; the first failed read stops the
  // chain and refuses the keyframe.
  if (!(FrameInfos::LoadFromBin(r) && r.Read(Width) && r.Read(Height) && r.Read(Size) && r.Read(Text) &&
        r.Read(Font) && r.Read(Format) && r.Read(Color) && r.Read(CharSpace) && r.Read(LineSpace)))
    return false;
  keepNumbersUsable();
  return true;
}

void TextFrameInfos::keepNumbersUsable() {
  KeepWithin(Width, "Width", -kMaxBoxSide, kMaxBoxSide);
  KeepWithin(Height, "Height", -kMaxBoxSide, kMaxBoxSide);
  KeepWithin(Size, "Size", 0, kFTFMaxUserPointSize);
  KeepWithin(CharSpace, "CharSpace", -kFTFMaxUserSpacing, kFTFMaxUserSpacing);
  KeepWithin(LineSpace, "LineSpace", -kFTFMaxUserSpacing, kFTFMaxUserSpacing);
}

void TextFrameInfos::SaveToBin(FlashBinaryWriter& w) const {
  FrameInfos::SaveToBin(w);
  w << Width << Height << Size << Text << Font << Format << Color << CharSpace << LineSpace;
}

bool TextFrameInfos::LoadDatas(const TiXmlElement* e) {
  if (!FrameInfos::LoadDatas(e)) return false;
  Width = XRT::GetAttributeFloatValue(e, "Width", 0);
  Height = XRT::GetAttributeFloatValue(e, "Height", 0);
  Size = XRT::GetAttributeFloatValue(e, "Size", 0);
  Text = XRT::GetAttributeStringValue(e, "Text", "");
  Font = XRT::GetAttributeStringValue(e, "Font", "");
  Format = ParseTextFormat(XRT::GetAttributeStringValue(e, "Format", ""));
  // Unlike the other attributes, an absent colour keeps the value Color already has, 0 in a new
  // keyframe.
  ReadHexColorAttribute(e, "Color", Color);
  CharSpace = XRT::GetAttributeFloatValue(e, "CharSpace", 0);
  LineSpace = XRT::GetAttributeFloatValue(e, "LineSpace", 0);
  keepNumbersUsable();
  return true;
}

void TextFrameInfos::ApplyCustomDataToNode(AnimationController*, FlashNode* node) {
  if (auto* text = dynamic_cast<TextNode*>(node)) text->SetNodeInfos(this);
}

// --- TextNode

TextNode::TextNode() {
  m_colours[0] = FTVector4{kOne, kOne, kOne, kOne};
  m_colours[1] = FTVector4{kZero, kZero, kZero, kOne};
  m_hitTest = true;
}

TextNode::~TextNode() {
  // The node owns its font: SetNodeInfos makes it and destroys the one it replaces, and the last
  // one goes here.
  if (m_font) FTF_DestroyFont(m_font);
}

void TextNode::SetNodeInfos(FrameInfos* frame) {
  auto* f = dynamic_cast<TextFrameInfos*>(frame);
  if (!f) return;
  SetSize(f->Width, f->Height);
  // The loaders have traced what was out of range; a keyframe filled in by
  // code is held to the same limits here.
  m_fontSettings = KeyframeFontSettings(f->Size, f->LineSpace, f->CharSpace);
  if (m_font) FTF_DestroyFont(m_font);
  // Borrowed from the keyframe's string, not copied, so it holds only while that string lives
  // unchanged.
  m_fontName = f->Font.c_str();
  m_font = FTF_CreatUesrFont(m_fontSettings, m_fontName);
  m_format = f->Format;
  // Either branch measures with m_font, so the new font has to be in place before this point.
  if (!(m_animationIgnoreFlags & FLASH_IGNORE_TEXT)) {
    SetText(f->Text);
  } else {
    // The kept text in the new font: the hit area follows what is drawn.
    measure();
  }
  const std::uint32_t c = f->Color;
  m_colours[0] = FTVector4{kOne, kOne, kOne, kOne};
  // channel() keeps the low eight bits of each shifted value, so bits above the red byte are
  // dropped and alpha stays one. For 0xFF8800 the raw values are 4096 for red, (136 * 8192 + 255)
  // / 510 = 2185 for green and 0 for blue.
  m_colours[1] = FTVector4{channel(c >> 16), channel(c >> 8), channel(c), kOne};
}

void TextNode::SetText(const std::string& text) {
  m_text = text;
  m_wideText.clear();
  FTF_UFT8ToUnicode(m_text.c_str(), m_wideText);
  measure();
}

void TextNode::measure() {
  // Without a font the former sizes stay; HitTest checks the font itself and does not use them
  // then.
  if (!m_font) return;
  m_measuredWidth = (float)FTF_GetStringWidth(m_font, m_wideText.c_str());
  m_measuredHeight = (float)FTF_GetFontHeight(m_font);
}

void TextNode::SetColor(const FTVector4& first, const FTVector4& second) {
  m_colours[0] = first;
  m_colours[1] = second;
}

bool TextNode::HitTest(const Vector& point) {
  if (!m_hitTest || !m_font) return false;
  const Vector p = PointToNode(point);
  // The edges count as inside: with a measured size of 120 by 20, the local point (120, 20) hits
  // and (121, 5) misses.
  return p.x >= 0 && p.x <= m_measuredWidth && p.y >= 0 && p.y <= m_measuredHeight;
}

void TextNode::PerformDraw() {
  if (!m_font) return;
  // SetSize takes any float, so the box is held to -16384..16384 here as well, whatever the
  // loaders did.
  auto side = [](float v) { return ge::ClampToInt(v, -kMaxBoxSide, kMaxBoxSide); };
  FlashRenderer::instance().AddText(m_font, m_wideText.c_str(), side(m_drawOffsetX), side(m_drawOffsetY), m_colours,
                                    side(m_boxWidth), side(m_boxHeight), (unsigned)m_format);
}
