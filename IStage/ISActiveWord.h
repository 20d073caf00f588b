#pragma once
// One word of a story text on the page: its text drawn through the text
// engine with a colour per character (normal or highlight), a highlight
// status that lifts the word by 2 pixels while it is read, and a hit test on
// its measured box. The word belongs to the story text; the node only points
// at it.
#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "GERender/FTFont.h"

#include <cstdint>
#include <string>
#include <vector>

struct Word;

class ISActiveWord : public FlashNode {
public:
  enum HighlightStatus : int { NORMAL = 0, HIGHLIGHTED = 1, SOUND_PLAYING = 2 };
  enum CharColor : int { COLOR_NORMAL = 0, COLOR_HIGHLIGHT = 1 };
  static constexpr int MAX_WORD_LENGTH = 32;
  // Format flags the text engine gets for every word: left aligned, one line;
  // a visual-dictionary word glows.
  static constexpr unsigned kDrawFlags = 0x120;
  static constexpr unsigned kVDWordFlag = 0x2000;

  ISActiveWord(const Word& word, _FTFont* font);
  ~ISActiveWord() override = default;

  // Width of the text and the font's line height.
  void RefreshSize();

  void SetColor(const FTVector4& normal, const FTVector4& highlight);
  void SetNormalColor(const FTVector4& c);
  void SetHighLightColor(const FTVector4& c);
  // Every character of the word.
  void SetCharColorAll(CharColor c);
  // All characters normal, then the listed characters (counted in code
  // points from 0) take c. Indexes outside the word come from cue data and
  // are skipped with a trace.
  void MarkColoredChars(const std::vector<int>& indexes, CharColor c);
  void SetHighlightStatus(HighlightStatus s);
  HighlightStatus GetHighlightStatus() const { return m_status; }

  bool IsVDWord() const;
  const Word* GetWord() const { return m_word; }
  const std::string& GetText() const;
  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }
  unsigned GetDrawFlags() const { return m_drawFlags; }
  void AddDrawFlags(unsigned flags) { m_drawFlags |= flags; }
  // The colour index of a character; normal past the word's end.
  CharColor GetCharColor(int index) const;
  int GetCharCount() const { return (int)m_wideText.size(); }

  // Inside the measured box, for a shown word only.
  bool HitTest(const Vector& point) override;
  void PerformDraw() override;

  // A 20.12 colour packed as the text engine's palette entry (red in the low
  // byte), and back.
  static std::uint32_t PackColor(const FTVector4& c);
  static FTVector4 UnpackColor(std::uint32_t packed);

private:
  const Word* m_word;
  _FTFont* m_font;
  float m_width = 0;
  float m_height = 0;
  // One index per character, at least the 32 of a word's table, so the text
  // engine finds an entry for every glyph it draws.
  std::vector<FTUShort> m_charColours;
  std::uint32_t m_colours[2] = {0, 0};
  FTFontColorBuffer m_colourBuffer;
  int m_highlightShift = -2;
  HighlightStatus m_status = NORMAL;
  unsigned m_drawFlags;
  std::wstring m_wideText;
};
