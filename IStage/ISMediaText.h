#pragma once
// The story of a page as live text inside its animated scene: the node of a
// "StoryTextLayer" layer. It holds one story text (or one visual-dictionary
// word, or an activity's text), makes one word node per word, lays the words
// out in lines inside its box, shows itself only on the page and reading
// level it was authored for, and turns a tap on a word into the book
// engine's tapped-word actions.
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "GERender/FTFont.h"
#include "IStage/ISActiveWord.h"

#include <string>
#include <vector>

class FrameInfos;
struct StoryText;
struct Word;

class ISMediaText : public FlashGroupNode {
public:
  enum ContentKind : int { CONTENT_STORY = 0, CONTENT_VD_WORD = 1, CONTENT_ACTIVITY = 2 };
  // Layout flags of the format field.
  enum : int {
    FORMAT_LEFT = 0x100,
    FORMAT_RIGHT = 0x200,
    FORMAT_CENTER = 0x400,
    FORMAT_VCENTER = 0x1000,
    FORMAT_BOTTOM = 0x8000,
    FORMAT_WORD_BITS = 0x2 | 0x4 | 0x8,  // handed on to the words' draw flags
  };

  // Opaque black.
  static const FTVector4 NORMALCOLOR;
  // Reddish purple until the configuration's "Root.SISIColorBlack" is read.
  static FTVector4 HLIGHTCOLOR;
  // The edit switch: box outlines here, key-down swallowing in the page.
  static bool m_bCanEdit;

  ISMediaText();
  // The word nodes go with the children.
  ~ISMediaText() override;

  // Reads the highlight colour from the configuration (a hexadecimal value,
  // red in the lowest byte). A missing or unreadable key leaves the colour
  // as it is. The first construction does this once.
  static void ReadHighlightColorFromConfig();

  // Applies a story-text keyframe: page and level from the node name
  // ("P<page>L<level>"), the font (made once), format, normal colour, the
  // book's story text for that page, and the box.
  virtual void SetNodeInfos(FrameInfos* frame);

  void SetStoryText(const StoryText* text);
  // Asks the book for the text when none is held yet.
  void InitStoryText(int spreadIndex, int pageIndex, int level);
  void SetVDWord(const Word* word);
  void SetShakeAndDragContent(StoryText* text);
  void ResetStoryText();
  void SetTextContent(const std::string& text);
  std::string GetTextContent() const;
  const StoryText* GetStoryText() const { return m_storyText; }

  ISActiveWord* GetWord(const std::string& text) const;
  void GetWord(const std::string& text, std::vector<ISActiveWord*>& out) const;
  // Null past the end and for a negative index.
  ISActiveWord* GetWordByIndex(int index) const;
  int GetWordCount() const { return (int)m_words.size(); }

  void SetColor(const FTVector4& normal, const FTVector4& highlight);
  void SetNormalColor(const FTVector4& c);
  void SetHightLightColor(const FTVector4& c);
  const FTVector4& GetNormalColor() const { return m_normalColor; }
  const FTVector4& GetHighlightColor() const { return m_highlightColor; }
  void SetSize(float w, float h) {
    m_boxWidth = w;
    m_boxHeight = h;
  }
  float GetBoxWidth() const { return m_boxWidth; }
  float GetBoxHeight() const { return m_boxHeight; }
  int GetLevel() const { return m_level; }
  int GetPageNumber() const { return m_pageNumber; }
  int GetFormat() const { return m_format; }
  void SetFormat(int format) { m_format = format; }
  int GetContentKind() const { return m_contentKind; }
  _FTFont* GetFont() const { return m_font; }
  void ForceUpdate(bool on) { m_forceUpdate = on; }
  bool IsForceUpdata() override { return m_forceUpdate; }

  void RefreshWordsLayout();
  ISActiveWord* GenerateActiveText(const Word& word);

  // A story text shows only on its page and reading level.
  void SetVisible(bool visible, bool byAnimation) override;
  // The tapped word's actions; this node when a word was hit, else null.
  FlashNode* PickNode(const Vector& point) override;
  void PerformDraw() override;
  // A node holding a story text is placed in scene coordinates, whatever its
  // parent's transform.
  void UpdateTransformMatrix() override;
  void DrawBounder();

private:
  // Moves the words first..last-1 of a line ending at pen position x.
  void AlignLine(int first, int last, int x);

  const StoryText* m_storyText = nullptr;
  _FTFont* m_font = nullptr;
  FTVector4 m_normalColor;
  FTVector4 m_highlightColor;
  float m_boxWidth = 0;
  float m_boxHeight = 0;
  std::vector<ISActiveWord*> m_words;
  int m_format = 0;
  int m_level = -1;
  int m_pageNumber = -1;
  FTFGenConfig m_fontSettings = {};
  const char* m_fontName = nullptr;
  int m_contentKind = CONTENT_STORY;
  bool m_forceUpdate = true;
};
