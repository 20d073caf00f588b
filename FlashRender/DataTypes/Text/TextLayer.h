#pragma once
// The "TextLayer" kind: a line of authored text (font, size, colour, box,
// alignment) that game code can replace at run time through SetText.
#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"
#include "GERender/FTFont.h"

#include <string>

class TextLayerInfos : public LayerInfos {
public:
  FrameInfos* CreateFrame() override;
};

// Layout flags of the font engine the keyframe's "Format" names.
enum TextFormat : int {
  TEXT_FORMAT_NONE = 0,
  TEXT_FORMAT_LEFT = 256,
  TEXT_FORMAT_RIGHT = 512,
  TEXT_FORMAT_CENTER = 1024,
};

// The "Format" text of a text keyframe: "left", "right" or "center" exactly;
// anything else is TEXT_FORMAT_NONE.
int ParseTextFormat(const char* text);
// A hexadecimal colour attribute ("FF8800"); out is left as it was when the
// attribute is absent or does not start with a hexadecimal digit.
void ReadHexColorAttribute(const TiXmlElement* e, const char* name, std::uint32_t& out);

class TextFrameInfos : public FrameInfos {
public:
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) override;

  float Width = 0;
  float Height = 0;
  float Size = 0;
  // 0xRRGGBB; a keyframe without a colour shows opaque black.
  std::uint32_t Color = 0;
  std::string Text;
  std::string Font;
  std::int32_t Format = TEXT_FORMAT_NONE;
  float CharSpace = 0;
  float LineSpace = 0;

private:
  // Size and spacings to what the font engine takes, the box to page
  // coordinates; what is out of range is traced and replaced.
  void keepNumbersUsable();
};

class TextNode : public FlashNode {
public:
  TextNode();
  ~TextNode() override;

  // Font, box, format and colour from the keyframe; its text too unless the
  // text is kept (ignore flag 0x100).
  virtual void SetNodeInfos(FrameInfos* frame);
  // Whatever the ignore flags say; measured with the current font.
  void SetText(const std::string& text);
  void SetSize(float width, float height) {
    m_boxWidth = width;
    m_boxHeight = height;
  }
  // Entry 0 (shadow) and entry 1 (the text's own colour).
  void SetColor(const FTVector4& first, const FTVector4& second);

  // Inside the measured text, from the local origin; never without a font.
  bool HitTest(const Vector& point) override;
  // Queues the text; nothing without a font.
  void PerformDraw() override;

  const std::string& GetText() const { return m_text; }
  _FTFont* GetFont() const { return m_font; }
  const FTVector4& GetColor(int i) const { return m_colours[i]; }
  int GetFormat() const { return m_format; }
  float GetMeasuredWidth() const { return m_measuredWidth; }
  float GetMeasuredHeight() const { return m_measuredHeight; }
  float GetBoxWidth() const { return m_boxWidth; }
  float GetBoxHeight() const { return m_boxHeight; }

private:
  void measure();

  _FTFont* m_font = nullptr;
  FTVector4 m_colours[2];
  float m_drawOffsetX = 0, m_drawOffsetY = 0;
  const char* m_fontName = nullptr;
  std::string m_text;
  float m_boxWidth = 0, m_boxHeight = 0;
  FTFGenConfig m_fontSettings = {};
  int m_format = TEXT_FORMAT_NONE;
  std::wstring m_wideText;
  float m_measuredWidth = 0, m_measuredHeight = 0;
};
