/*
 * Draws one word and keeps the state behind its look: a two-entry palette, a table with one
 * palette index per character, and a highlight status. The constructor converts the text, sizes
 * the table and measures the box that HitTest and PerformDraw use. SetColor fills the palette,
 * SetHighlightStatus moves the word and resets the whole table, and MarkColoredChars then picks
 * out single characters, so marks have to be set after the status. PerformDraw lends table and
 * palette to the text engine for one call.
 */
#include "IStage/ISActiveWord.h"

#include "DataBase/StoryText.h"
#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "GEBase/Assert.h"
#include "GEBase/Trace.h"
#include "IStage/ISStoryColor.h"

#include <algorithm>

namespace {
const char kSource[] = "IStage/ISActiveWord";
}  // namespace

ISActiveWord::ISActiveWord(const Word& word, _FTFont* font)
    : m_word(&word),
      m_font(font),
      m_drawFlags(kDrawFlags | ((word.m_flags & kWordPictureDictionary) ? kVDWordFlag : 0u)) {
  // The conversion comes first because the table's size below and the measured width both depend
  // on m_wideText.
  FTF_UFT8ToUnicode(word.m_text.c_str(), m_wideText);
  m_charColours.assign(std::max<std::size_t>(MAX_WORD_LENGTH, m_wideText.size()), COLOR_NORMAL);
  // The buffer keeps a raw pointer into the vector, so m_charColours must not be resized after
  // this; the setters change its elements in place.
  m_colourBuffer.indices = m_charColours.data();
  m_colourBuffer.palette = m_colours;
  m_hitTest = true;
  RefreshSize();
}

void ISActiveWord::RefreshSize() {
  GE_ASSERT_MSG(m_word != nullptr, "mWord != __null", __FILE__, __LINE__);
  GE_ASSERT_MSG(m_font != nullptr, "mFont != __null", __FILE__, __LINE__);
  m_width = (float)FTF_GetStringWidth(m_font, m_wideText.c_str());
  m_height = (float)FTF_GetFontHeight(m_font);
}

const std::string& ISActiveWord::GetText() const { return m_word->m_text; }

bool ISActiveWord::IsVDWord() const { return (m_word->m_flags & kWordPictureDictionary) != 0; }

std::uint32_t ISActiveWord::PackColor(const FTVector4& c) {
  // Raw 4096 is 1.0 in 20.12, so 4096 gives 255 and 2048 gives 127, the fraction being cut off.
  // The mask does not clamp: components are expected within 0 to 1.
  auto byte = [](Fixed f) { return (std::uint32_t)((f.raw * 255) >> 12) & 0xFFu; };
  return byte(c.x) | byte(c.y) << 8 | byte(c.z) << 16 | byte(c.w) << 24;
}

FTVector4 ISActiveWord::UnpackColor(std::uint32_t packed) { return ISStoryColor::FromRgbaLowFirst(packed); }

void ISActiveWord::SetColor(const FTVector4& normal, const FTVector4& highlight) {
  m_colours[COLOR_NORMAL] = PackColor(normal);
  m_colours[COLOR_HIGHLIGHT] = PackColor(highlight);
}

void ISActiveWord::SetNormalColor(const FTVector4& c) { m_colours[COLOR_NORMAL] = PackColor(c); }

void ISActiveWord::SetHighLightColor(const FTVector4& c) { m_colours[COLOR_HIGHLIGHT] = PackColor(c); }

void ISActiveWord::SetCharColorAll(CharColor c) { std::fill(m_charColours.begin(), m_charColours.end(), (FTUShort)c); }

void ISActiveWord::MarkColoredChars(const std::vector<int>& indexes, CharColor c) {
  SetCharColorAll(COLOR_NORMAL);
  for (int i : indexes) {
    // The bound is the table's size, which is at least MAX_WORD_LENGTH, and it keeps the write
    // below inside the vector.
    if (i < 0 || i >= (int)m_charColours.size()) {
      GE_TRACE(kSource, "letter %d is outside the word \"%s\"\n", i, m_word->m_text.c_str());
      continue;
    }
    m_charColours[(std::size_t)i] = (FTUShort)c;
  }
}

ISActiveWord::CharColor ISActiveWord::GetCharColor(int index) const {
  if (index < 0 || index >= (int)m_charColours.size()) return COLOR_NORMAL;
  return (CharColor)m_charColours[(std::size_t)index];
}

// The word moves only between NORMAL and the other two statuses. From y 100, HIGHLIGHTED gives 98,
// SOUND_PLAYING after it stays at 98, and NORMAL returns to 100. Setting the same status again
// returns early, so the lift never adds up and existing character marks survive.
void ISActiveWord::SetHighlightStatus(HighlightStatus s) {
  if (s == m_status) return;
  int offset;
  if (s == NORMAL)
    offset = -m_highlightShift;
  else
    offset = m_status == NORMAL ? m_highlightShift : 0;
  // Stored after the offset is worked out, which needs the old status.
  m_status = s;
  SetPosition(m_position.x, m_position.y + (float)offset);
  // SOUND_PLAYING starts with all characters normal, ready for MarkColoredChars to colour some of
  // them.
  SetCharColorAll(s == HIGHLIGHTED ? COLOR_HIGHLIGHT : COLOR_NORMAL);
}

bool ISActiveWord::HitTest(const Vector& point) {
  // A word pushed out of the box is not shown, so it cannot be tapped.
  if (!m_hitTest || !m_visible || !m_animationVisible) return false;
  // The test runs in the node's own coordinates, so the box follows the word when it is lifted;
  // its edges count as inside.
  const Vector p = PointToNode(point);
  return p.x >= 0 && p.x <= m_width && p.y >= 0 && p.y <= m_height;
}

void ISActiveWord::PerformDraw() {
  FTF_SetColorBuffer(&m_colourBuffer);
  // Any status but NORMAL takes the highlight entry here, including SOUND_PLAYING, whose
  // characters start out normal in the table.
  const FTVector4 line = UnpackColor(m_colours[m_status != NORMAL ? COLOR_HIGHLIGHT : COLOR_NORMAL]);
  FTVector4 colours[2] = {
      FTVector4{Fixed::fromRaw(0), Fixed::fromRaw(0), Fixed::fromRaw(4096), Fixed::fromRaw(4096)}, line};
  FlashRenderer::instance().AddText(m_font, m_wideText.c_str(), 0, 0, colours, (int)m_width, (int)m_height,
                                    m_drawFlags);
  // Taken back at once, so text drawn after this word does not pick up its colours.
  FTF_SetColorBuffer(nullptr);
}
