/*
 * Builds one word node for each word of a text, lays the nodes out in lines inside a box and turns
 * a tap on one into sounds and page events. A story keyframe, a single word or an activity's text
 * comes in through its own setter, which drops the earlier words, generates nodes and runs the
 * layout. The list m_words mirrors the child nodes, so both are emptied together. The content kind
 * decides whether visibility is bound to the current page and reading level, and what a tapped
 * word plays. Font and colours must be in place before words are generated, because the nodes take
 * them then.
 */
#include "IStage/ISMediaText.h"

#include "DataBase/StoryText.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Text/KeyframeFont.h"
#include "GEBase/CheckedNumber.h"
#include "GEBase/Trace.h"
#include "GERender/GLDynamicRender.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "IStage/ISBookServices.h"
#include "IStage/ISReadingServices.h"
#include "IStage/ISStoryColor.h"
#include "IStage/StoryTextLayer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const char kSource[] = "IStage/ISMediaText";

// Spaces and punctuation never open a line.
bool isSeparator(const std::string& text) {
  static const char kSeparators[] = " ,.?";
  // strchr also finds the terminating zero, so without the empty check an empty word would count
  // as a separator. Only the first character is looked at.
  return !text.empty() && std::strchr(kSeparators, text[0]) != nullptr;
}

// A decimal int at *p (optionally signed); advances p. False when there are
// no digits or the value does not fit.
bool readInt(const char*& p, int& out) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it; a stale ERANGE would reject a good number.
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  // Where long is wider than int, 3000000000 converts without ERANGE and is caught by the int
  // bounds. On failure p and out keep their values, so callers keep their defaults.
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  out = (int)v;
  p = end;
  return true;
}

}  // namespace

const FTVector4 ISMediaText::NORMALCOLOR = {Fixed::fromRaw(0), Fixed::fromRaw(0), Fixed::fromRaw(0),
                                            Fixed::fromRaw(4096)};
FTVector4 ISMediaText::HLIGHTCOLOR = {Fixed::fromRaw(2458), Fixed::fromRaw(0), Fixed::fromRaw(4096),
                                      Fixed::fromRaw(4096)};
bool ISMediaText::m_bCanEdit = false;

void ISMediaText::ReadHighlightColorFromConfig() {
  std::string text;
  if (!gConfigFile.getProperty_String("Root.SISIColorBlack", text)) return;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 16);
  // Refused only when no hexadecimal digit could be read at the start; trailing characters are
  // ignored, so "FF00 x" reads as FF00.
  if (end == text.c_str()) {
    GE_TRACE(kSource, "Root.SISIColorBlack \"%s\" is not a hexadecimal colour\n", text.c_str());
    return;
  }
  HLIGHTCOLOR = ISStoryColor::FromRgbaLowFirst((std::uint32_t)v);
}

ISMediaText::ISMediaText() {
  // The flag is set before reading, so a missing key is not looked up again by later nodes. The
  // read comes before the colours are copied, so even the first node starts with the configured
  // highlight.
  static bool colourRead = false;
  if (!colourRead) {
    colourRead = true;
    ReadHighlightColorFromConfig();
  }
  m_normalColor = NORMALCOLOR;
  m_highlightColor = HLIGHTCOLOR;
  m_fontSettings.pointSize = 17;
  m_hitTest = true;
  ForceUpdate(true);
}

ISMediaText::~ISMediaText() {
  // The word nodes were built with m_font, so they go before the font is destroyed.
  RemoveAllChilds(true);
  m_words.clear();
  if (m_font) FTF_DestroyFont(m_font);
}

// Font, format and colour are set before InitStoryText because the words are generated inside it.
// Keyframes of another type are ignored.
void ISMediaText::SetNodeInfos(FrameInfos* frame) {
  auto* f = dynamic_cast<StoryTextFrameInfos*>(frame);
  if (!f) return;
  ForceUpdate(false);
  // "P<page>L<level>"; what does not match keeps -1.
  const char* p = m_name.c_str();
  // "P12L3" gives page 12 and level 3; "P12" sets the page alone. Each ++p steps over the letter
  // before the number is read.
  if (*p == 'P' && readInt(++p, m_pageNumber) && *p == 'L') readInt(++p, m_level);

  // A damaged keyframe's numbers are kept to what the text engine takes.
  m_fontSettings = KeyframeFontSettings(f->Size, f->LineSpace, f->CharSpace);
  m_fontName = f->Font.c_str();
  if (!m_font) m_font = FTF_CreatUesrFont(m_fontSettings, m_fontName);
  m_format = f->Format;
  SetNormalColor(ISStoryColor::FromRgb(f->Color));

  IStage::ISReadingServices* book = IStage::ISGetReadingServices();
  // Names count pages from 1 and the book from 0, so page 3 asks for index 2. A name without a
  // page asks for nothing.
  if (m_pageNumber >= 1 && book) InitStoryText(book->GetCurrentSpreadIndex(), m_pageNumber - 1, m_level);

  // A story text without its own box (one the book built at run time) takes
  // the keyframe's, like a node with no story text.
  if (m_storyText && m_storyText->m_size.x >= 0 && m_storyText->m_size.y >= 0) {
    SetSize(m_storyText->m_size.x, m_storyText->m_size.y);
    SetPosition(m_storyText->m_position.x, m_storyText->m_position.y);
  } else {
    SetSize(f->Width, f->Height);
    SetPosition(f->position.x, f->position.y);
    // SetStoryText laid the words out in the text's own negative box, so they are laid out again
    // in the keyframe's.
    if (m_storyText) RefreshWordsLayout();
  }
  // The keyframe's visibility was applied before the name said which page
  // and level this text belongs to: decide again now that it is known.
  if (m_contentKind == CONTENT_STORY) SetVisible(m_animationVisible, true);
}

// The text is held by pointer, not copied, and must outlive its use here. Null just clears the
// node. The layout comes last because it reads both the box and the generated words.
void ISMediaText::SetStoryText(const StoryText* text) {
  ResetStoryText();
  m_storyText = text;
  if (!text) return;
  for (const Word& word : text->m_words) GenerateActiveText(word);
  SetPosition(text->m_position.x, text->m_position.y);
  SetSize(text->m_size.x, text->m_size.y);
  UpdateTransformMatrix();
  RefreshWordsLayout();
}

void ISMediaText::InitStoryText(int spreadIndex, int pageIndex, int level) {
  // A held text stays even when another page is asked for; ResetStoryText has to come first to
  // change it.
  if (m_storyText) return;
  IStage::ISReadingServices* book = IStage::ISGetReadingServices();
  SetStoryText(book ? book->GetStoryText(pageIndex, level, spreadIndex) : nullptr);
  m_contentKind = CONTENT_STORY;
}

void ISMediaText::SetVDWord(const Word* word) {
  ResetStoryText();
  if (word) GenerateActiveText(*word);
  RefreshWordsLayout();
  // Set before SetVisible: while the kind is still CONTENT_STORY, that call would hide the word on
  // any other page or level.
  m_contentKind = CONTENT_VD_WORD;
  SetVisible(true, false);
}

void ISMediaText::SetShakeAndDragContent(StoryText* text) {
  if (!text) {
    ResetStoryText();
    return;
  }
  SetStoryText(text);
  m_contentKind = CONTENT_ACTIVITY;
  SetVisible(true, false);
}

void ISMediaText::ResetStoryText() {
  m_storyText = nullptr;
  RemoveAllChilds(true);
  // These pointers refer to the children just removed, so they must not outlive them.
  m_words.clear();
}

void ISMediaText::SetTextContent(const std::string& text) {
  const StoryText* held = m_storyText;
  // The held text itself is changed, so anyone else using the same StoryText sees it too. The
  // nodes made from the old words are then rebuilt.
  setStoryTextContent(const_cast<StoryText*>(held), text.c_str());
  SetStoryText(held);
}

std::string ISMediaText::GetTextContent() const { return m_storyText ? m_storyText->m_text : std::string(); }

ISActiveWord* ISMediaText::GetWord(const std::string& text) const {
  for (ISActiveWord* w : m_words)
    if (w->GetText() == text) return w;
  return nullptr;
}

// Appends in text order without clearing out.
void ISMediaText::GetWord(const std::string& text, std::vector<ISActiveWord*>& out) const {
  for (ISActiveWord* w : m_words)
    if (w->GetText() == text) out.push_back(w);
}

ISActiveWord* ISMediaText::GetWordByIndex(int index) const {
  if (index < 0) {
    GE_TRACE(kSource, "word index %d is negative\n", index);
    return nullptr;
  }
  return index < (int)m_words.size() ? m_words[(std::size_t)index] : nullptr;
}

void ISMediaText::SetColor(const FTVector4& normal, const FTVector4& highlight) {
  m_normalColor = normal;
  m_highlightColor = highlight;
  for (ISActiveWord* w : m_words) w->SetColor(normal, highlight);
}

void ISMediaText::SetNormalColor(const FTVector4& c) {
  m_normalColor = c;
  for (ISActiveWord* w : m_words) w->SetNormalColor(c);
}

void ISMediaText::SetHightLightColor(const FTVector4& c) {
  m_highlightColor = c;
  for (ISActiveWord* w : m_words) w->SetHighLightColor(c);
}

ISActiveWord* ISMediaText::GenerateActiveText(const Word& word) {
  if (!m_font) {
    // The font's own failure is named where it was refused; its words are
    // said to be missing once, not word by word and page by page.
    static bool said = false;
    if (!said)
      GE_TRACE(kSource, "\"%s\" has no font: its words are not shown (nor those of any other text without one)\n",
               m_name.c_str());
    said = true;
    return nullptr;
  }
  // A group holds a fixed number of children; words past it are dropped
  // rather than overrunning it.
  if (GetChildCount() >= kMaxChildren) {
    GE_TRACE(kSource, "\"%s\" holds at most %d words: \"%s\" is not shown\n", m_name.c_str(), kMaxChildren,
             word.m_text.c_str());
    return nullptr;
  }
  auto* node = new ISActiveWord(word, m_font);
  node->SetColor(m_normalColor, m_highlightColor);
  // A negative result means the group did not take the node, so it is still owned here. Only
  // accepted nodes enter m_words, whose indices therefore fall behind the text's once a word is
  // dropped.
  if (AddChild(node, true) < 0) {
    delete node;
    return nullptr;
  }
  m_words.push_back(node);
  return node;
}

void ISMediaText::AlignLine(int first, int last, int x) {
  // With a box 300 wide and a line ending at 200, centring moves the words by 50.25 and right
  // alignment by 100.5. Centre wins when both flags are set.
  float dx;
  if (m_format & FORMAT_CENTER)
    dx = (m_boxWidth + 0.5f - (float)x) * 0.5f;
  else if (m_format & FORMAT_RIGHT)
    dx = m_boxWidth + 0.5f - (float)x;
  else
    return;
  for (int i = first; i < last; ++i) m_words[(std::size_t)i]->UpdatePosition(dx, 0.0f);
}

// Fills lines greedily. With a box 100 wide, words of 40, 10 and 60 put the first two at 0 and 40;
// the third would end at 110 and opens the next line. A line is aligned only once its last word is
// known.
void ISMediaText::RefreshWordsLayout() {
  if (!m_font || m_words.empty()) return;
  const int lineHeight = FTF_GetFontHeight(m_font) + FTF_GetLineSpace(m_font);
  int line = 0;
  int lineStart = 0;
  int x = 0;
  bool breakBefore = false;
  const int count = (int)m_words.size();
  for (int i = 0; i < count; ++i) {
    ISActiveWord* w = m_words[(std::size_t)i];
    const float xf = (float)x;
    float px = 0.0f;
    // The first word stays on the first line even when it is wider than the
    // box; spaces and punctuation stay at the end of their line.
    const bool sameLine =
        !breakBefore && (xf + w->GetWidth() <= m_boxWidth || i == lineStart || isSeparator(w->GetText()));
    if (sameLine) {
      x = (int)(xf + w->GetWidth());
      px = xf;
    } else {
      AlignLine(lineStart, i, x);
      ++line;
      lineStart = i;
      x = (int)w->GetWidth();
    }
    const float py = (float)(line * lineHeight);
    if ((float)((line + 1) * lineHeight) > m_boxHeight) {
      w->SetVisible(false, false);
    } else {
      w->SetVisible(true, false);
      w->AddDrawFlags((unsigned)(m_format & FORMAT_WORD_BITS));
      w->SetPosition(px, py);
    }
    // The flag acts on the next word; the word carrying it still ends its own line.
    breakBefore = (w->GetWord()->m_flags & kWordLineBreak) != 0;
  }
  AlignLine(lineStart, count, x);

  // Computed in double and clamped so that an extreme box height cannot overflow the int. Height
  // 100 with two lines of 20 leaves 60: centring moves the words down 30, bottom alignment 60.
  const int freeSpace = ge::ClampToInt((double)m_boxHeight - (double)(line + 1) * lineHeight, INT_MIN / 2, INT_MAX / 2);
  int dy = 0;
  if (m_format & FORMAT_VCENTER)
    dy = freeSpace / 2;
  else if (m_format & FORMAT_BOTTOM)
    dy = freeSpace;
  if (dy != 0)
    for (ISActiveWord* w : m_words) w->UpdatePosition(0.0f, (float)dy);
}

void ISMediaText::SetVisible(bool visible, bool byAnimation) {
  if (m_contentKind != CONTENT_STORY) {
    FlashNode::SetVisible(visible, byAnimation);
    return;
  }
  IStage::ISReadingServices* book = IStage::ISGetReadingServices();
  const bool match =
      book && book->GetReadLevel() == m_level && m_pageNumber == book->GetCurrentPageIndex() + 1;
  // The animation's wish is only remembered here; page and level alone decide. A direct call can
  // hide the text on its own page but cannot show it on another.
  if (byAnimation) {
    m_animationVisible = visible;
    m_visible = match;
  } else {
    m_visible = visible && match;
  }
}

FlashNode* ISMediaText::PickNode(const Vector& point) {
  Vector p = point;
  if (m_scene && m_scene->GetCameraViewMatrix()) p = m_scene->GetCameraViewMatrix()->TransformPoint(p);
  int index = 0;
  ISActiveWord* hit = nullptr;
  // The first hit in text order wins where words overlap.
  for (; index < (int)m_words.size(); ++index) {
    if (m_words[(std::size_t)index]->HitTest(p)) {
      hit = m_words[(std::size_t)index];
      break;
    }
  }
  if (!hit) return nullptr;

  IStage::ISBookServices* pages = IStage::ISGetBookServices();
  IStage::ISReadingServices* book = IStage::ISGetReadingServices();
  if (pages) pages->SendSpreadEvent("OnWordClick", 0);
  const std::string& text = hit->GetText();
  // A dictionary word plays in every content kind. An ordinary word in an activity plays nothing,
  // and only OnWordClick goes out.
  if (hit->IsVDWord()) {
    if (book) {
      book->PlayVDWord(text);
      book->CheckBadge(15, text.c_str());
    }
  } else if (m_contentKind != CONTENT_ACTIVITY && book) {
    if (book->GetPTAWord(text) && pages) pages->SendSpreadEvent((text + "_Word").c_str(), index);
    book->PlayTappedWord(hit);
  }
  return this;
}

void ISMediaText::UpdateTransformMatrix() {
  if (m_dirtyFlags == FLASH_DIRTY_NONE) return;
  UpdateLocalTransform();
  if (!m_parent || m_storyText)
    m_worldMatrix = m_localMatrix;
  else
    FlashMatrix::Multiply(m_worldMatrix, m_localMatrix, m_parent->GetWorldMatrix());
  FlashMatrix::Inverse(m_inverseWorldMatrix, m_worldMatrix);
}

void ISMediaText::PerformDraw() {
  FlashGroupNode::PerformDraw();
  DrawBounder();
}

void ISMediaText::DrawBounder() {
  if (!m_bCanEdit) return;
  const float x = m_position.x, y = m_position.y;
  GLDynamicRender::instance().DrawRectangle(x, y, x + m_boxWidth, y + m_boxHeight,
                                            tMath::tVector<float, 4>{0.0f, 0.0f, 1.0f, 1.0f});
}
