// Story text on the headless context: the word layout (separators, line
// breaks, alignment, overflow) by word positions and by drawn pixels, the
// highlight of a word being read, taps on words and the page and level a
// story text belongs to. The font is a monospaced one, so a word of n
// letters is n advances wide.
#include "../../FlashRender/render/FlashRenderFixture.h"
#include "../support/ReadingBook.h"

#include "DataBase/StoryText.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "GERender/RenderHeader.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "IStage/ISMediaText.h"
#include "IStage/StoryTextLayer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using stagetest::ReadingBook;
using stagetest::storyText;
using Words = std::vector<std::pair<std::string, unsigned>>;

const char kMono[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class StoryTextTest : public flashtest::FlashRenderTest {
protected:
  static void SetUpTestSuite() {
    static sbtest::TempDir title;
    ASSERT_TRUE(sbtest::installDefaultFont(title.path(), kMono));
    ASSERT_EQ(chdir(title.path().c_str()), 0);
  }
  void SetUp() override {
    flashtest::FlashRenderTest::SetUp();
    scene = new FlashScene();
    game().AddNode(scene, false);
    key.Size = 20;
    key.Color = 0xFF0000;
    key.Width = 300;
    key.Height = 100;
    key.anchor = {0, 0};
    // The font's advance and line height, from a node of its own.
    ISMediaText* probe = mediaText();
    advance = (float)FTF_GetStringWidth(probe->GetFont(), L"a");
    lineHeight = (float)(FTF_GetFontHeight(probe->GetFont()) + FTF_GetLineSpace(probe->GetFont()));
    probe->RemoveFromParent();
    delete probe;
  }
  void TearDown() override {
    scene->RemoveFromParent();
    delete scene;
    flashtest::FlashRenderTest::TearDown();
  }
  // A media text named `name` in the scene, its keyframe applied.
  ISMediaText* mediaText(const char* name = "P1L0") {
    auto* n = new ISMediaText();
    n->SetName(name);
    scene->AddChild(n, true);
    key.ApplyDataToNode(nullptr, n);
    return n;
  }
  // Shows `words` in a w x h box at (20, 30).
  ISMediaText* show(const Words& words, float w, float h, int format = 0) {
    ISMediaText* n = mediaText();
    held = storyText(words, 20, 30, w, h);
    n->SetFormat(format);
    n->SetStoryText(&held);
    return n;
  }
  // The word's position in advances and lines.
  static std::pair<float, float> at(ISMediaText* n, int i, float advance, float lineHeight) {
    const FlashNode::Vector p = n->GetWordByIndex(i)->GetPosition();
    return {p.x / advance, p.y / lineHeight};
  }
  // Pixels in the rectangle that are mostly red / mostly blue.
  static void countColours(int x0, int y0, int x1, int y1, int& red, int& blue) {
    const std::vector<unsigned char> f = sbtest::readFrame();
    red = blue = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = &f[((size_t)y * 480 + x) * 4];
        if (p[0] > 120 && p[2] < 60) ++red;
        if (p[2] > 120 && p[0] < 60) ++blue;
      }
  }

  ReadingBook book;
  FlashScene* scene = nullptr;
  StoryTextFrameInfos key;
  StoryText held;
  float advance = 0, lineHeight = 0;
};

TEST_F(StoryTextTest, WordsAreLaidOutInLinesInsideTheBox) {
  struct Case {
    const char* what;
    Words words;
    float boxAdvances, boxLines;
    int format;
    std::vector<std::pair<float, float>> places;  // per word, in advances and lines; x < 0: hidden
  } cases[] = {
      {"one line", {{"ab", 0}, {" ", 0}, {"cd", 0}}, 10, 3, 0, {{0, 0}, {2, 0}, {3, 0}}},
      {"wraps", {{"abcd", 0}, {" ", 0}, {"efgh", 0}}, 6, 3, 0, {{0, 0}, {4, 0}, {0, 1}}},
      {"separators stay past the edge",
       {{"abcde", 0}, {",", 0}, {" ", 0}, {"f", 0}},
       5, 3, 0, {{0, 0}, {5, 0}, {6, 0}, {0, 1}}},
      {"a first word wider than the box stays on the first line",
       {{"abcdefgh", 0}, {"ij", 0}}, 4, 3, 0, {{0, 0}, {0, 1}}},
      {"a line break after a word", {{"ab", kWordLineBreak}, {"cd", 0}}, 10, 3, 0, {{0, 0}, {0, 1}}},
      {"lines below the box are hidden",
       {{"abcd", 0}, {"efgh", 0}, {"ij", 0}}, 5, 2, 0, {{0, 0}, {0, 1}, {-1, 0}}},
  };
  for (const Case& c : cases) {
    const float a = advance, lh = lineHeight;
    ISMediaText* n = show(c.words, c.boxAdvances * a, c.boxLines * lh, c.format);
    ASSERT_EQ(n->GetWordCount(), (int)c.words.size()) << c.what;
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      ISActiveWord* w = n->GetWordByIndex((int)i);
      if (c.places[i].first < 0) {
        EXPECT_FALSE(w->IsVisible()) << c.what << " word " << i;
        continue;
      }
      EXPECT_TRUE(w->IsVisible()) << c.what << " word " << i;
      EXPECT_EQ(at(n, (int)i, a, lh), c.places[i]) << c.what << " word " << i;
    }
    n->RemoveFromParent();
    delete n;
  }
}

TEST_F(StoryTextTest, AlignmentMovesEachLineAndTheBlock) {
  // Two lines ("abcd " and "ef") in a box 10 advances wide and 5 lines high.
  const Words words = {{"abcd", 0}, {" ", 0}, {"ef", kWordLineBreak}, {"gh", 0}};
  struct Case {
    int format;
    float firstLineDx, secondLineDx;  // in pixels, as multiples of the advance plus 0.5
    float dyLines;                    // block moved down, in lines (whole pixels)
  } cases[] = {
      {ISMediaText::FORMAT_LEFT, 0, 0, 0},
      {ISMediaText::FORMAT_CENTER, 0.5f * (10 - 7), 0.5f * (10 - 2), 0},
      {ISMediaText::FORMAT_RIGHT, 10 - 7, 10 - 2, 0},
      {ISMediaText::FORMAT_VCENTER, 0, 0, 1.5f},
      {ISMediaText::FORMAT_BOTTOM, 0, 0, 3},
  };
  for (const Case& c : cases) {
    const float a = advance;
    const int lh = (int)lineHeight;
    ISMediaText* n = show(words, 10 * a, 5.0f * (float)lh, c.format);
    const float half = c.format == ISMediaText::FORMAT_CENTER ? 0.25f : c.format == ISMediaText::FORMAT_RIGHT ? 0.5f : 0;
    const float dy = (float)(c.format == ISMediaText::FORMAT_VCENTER ? (3 * lh) / 2 : (int)(c.dyLines * (float)lh));
    EXPECT_FLOAT_EQ(n->GetWordByIndex(0)->GetPosition().x, c.firstLineDx * a + half) << c.format;
    EXPECT_FLOAT_EQ(n->GetWordByIndex(2)->GetPosition().x, 5 * a + c.firstLineDx * a + half) << c.format;
    EXPECT_FLOAT_EQ(n->GetWordByIndex(3)->GetPosition().x, c.secondLineDx * a + half) << c.format;
    EXPECT_FLOAT_EQ(n->GetWordByIndex(0)->GetPosition().y, dy) << c.format;
    EXPECT_FLOAT_EQ(n->GetWordByIndex(3)->GetPosition().y, (float)lh + dy) << c.format;
    n->RemoveFromParent();
    delete n;
  }
}

TEST_F(StoryTextTest, DrawnWordsSitWhereTheLayoutPutsThemInTheirColours) {
  // "ab cd" wrapped after "ab " by a box 4 advances wide: "cd" on line two.
  ISMediaText* n = show({{"ab", 0}, {" ", 0}, {"cd", 0}, {"ef", 0}}, 4 * advance, 2 * lineHeight);
  n->SetHightLightColor(FTVector4{Fixed::fromRaw(0), Fixed::fromRaw(0), Fixed::fromRaw(4096), Fixed::fromRaw(4096)});
  n->GetWordByIndex(2)->SetHighlightStatus(ISActiveWord::HIGHLIGHTED);
  RH_ClearScreen();
  frame();
  const int x0 = 20, y0 = 30, a = (int)advance, lh = (int)lineHeight;
  int red = 0, blue = 0;
  countColours(x0, y0, x0 + 2 * a, y0 + lh - 3, red, blue);  // "ab": normal colour
  EXPECT_GT(red, 20);
  EXPECT_EQ(blue, 0);
  countColours(x0, y0 + lh - 2, x0 + 2 * a - 2, y0 + 2 * lh - 2, red, blue);  // "cd", raised: highlight
  EXPECT_GT(blue, 20);
  EXPECT_EQ(red, 0);
  countColours(x0 + 2 * a + 1, y0 + lh - 2, x0 + 4 * a, y0 + 2 * lh, red, blue);  // "ef" beside it
  EXPECT_GT(red, 20);
  EXPECT_EQ(blue, 0);
  countColours(x0 + 2 * a + 2, y0, 480, y0 + lh - 4, red, blue);  // nothing else on line one
  EXPECT_EQ(red + blue, 0);
  countColours(0, y0 + 2 * lh + 2, 480, 272, red, blue);  // nothing below the box
  EXPECT_EQ(red + blue, 0);

  // Letters coloured one by one while a tapped word plays: c and t of "cat".
  held = storyText({{"cat", 0}}, 20, 30, 10 * advance, 2 * lineHeight);
  n->SetStoryText(&held);
  ISActiveWord* cat = n->GetWordByIndex(0);
  cat->SetHighlightStatus(ISActiveWord::SOUND_PLAYING);
  cat->MarkColoredChars({0, 2}, ISActiveWord::COLOR_HIGHLIGHT);
  RH_ClearScreen();
  frame();
  const int top = y0 - 2;
  for (int letter = 0; letter < 3; ++letter) {
    countColours(x0 + letter * a, top, x0 + (letter + 1) * a, top + lh, red, blue);
    if (letter == 1)
      EXPECT_GT(red, 4 * blue + 10) << "a";
    else
      EXPECT_GT(blue, 4 * red + 10) << letter;
  }
}

TEST_F(StoryTextTest, HighlightLiftsTheWordAndColoursItsLetters) {
  ISMediaText* n = show({{"cat", 0}}, 300, 100);
  ISActiveWord* w = n->GetWordByIndex(0);
  const float y = w->GetPosition().y;
  struct Step {
    ISActiveWord::HighlightStatus status;
    float dy;
    ISActiveWord::CharColor colour;
  } steps[] = {{ISActiveWord::HIGHLIGHTED, -2, ISActiveWord::COLOR_HIGHLIGHT},
               {ISActiveWord::SOUND_PLAYING, -2, ISActiveWord::COLOR_NORMAL},
               {ISActiveWord::SOUND_PLAYING, -2, ISActiveWord::COLOR_NORMAL},
               {ISActiveWord::NORMAL, 0, ISActiveWord::COLOR_NORMAL}};
  for (const Step& s : steps) {
    w->SetHighlightStatus(s.status);
    EXPECT_FLOAT_EQ(w->GetPosition().y, y + s.dy) << s.status;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w->GetCharColor(i), s.colour) << s.status;
  }
  // Letters are counted in characters, not bytes; indexes outside the word
  // (from damaged cue data) are skipped.
  held = storyText({{"\xC3\xA9t\xC3\xA9", 0}}, 0, 0, 300, 100);
  n->SetStoryText(&held);
  w = n->GetWordByIndex(0);
  EXPECT_EQ(w->GetCharCount(), 3);
  w->MarkColoredChars({2, -1, 1000}, ISActiveWord::COLOR_HIGHLIGHT);
  EXPECT_EQ(w->GetCharColor(0), ISActiveWord::COLOR_NORMAL);
  EXPECT_EQ(w->GetCharColor(1), ISActiveWord::COLOR_NORMAL);
  EXPECT_EQ(w->GetCharColor(2), ISActiveWord::COLOR_HIGHLIGHT);
  // A word longer than the 32-letter table has an entry for every letter.
  const std::string longWord(40, 'x');
  held = storyText({{longWord, 0}}, 0, 0, 2000, 100);
  n->SetStoryText(&held);
  n->GetWordByIndex(0)->SetHighlightStatus(ISActiveWord::HIGHLIGHTED);
  EXPECT_EQ(n->GetWordByIndex(0)->GetCharColor(39), ISActiveWord::COLOR_HIGHLIGHT);
  frame();
}

TEST_F(StoryTextTest, TappingAWordSendsItsEvents) {
  book.ptaWords = {"cat"};
  struct Case {
    const char* what;
    unsigned flags;
    bool activity;
    std::vector<std::string> calls;
  } cases[] = {
      {"story word", 0, false, {"event OnWordClick 0", "event cat_Word 2", "play cat"}},
      {"dictionary word", kWordPictureDictionary, false, {"event OnWordClick 0", "vd cat", "badge 15 cat"}},
      {"activity word", 0, true, {"event OnWordClick 0"}},
      {"activity dictionary word", kWordPictureDictionary, true, {"event OnWordClick 0", "vd cat", "badge 15 cat"}},
  };
  for (const Case& c : cases) {
    ISMediaText* n = show({{"a", 0}, {" ", 0}, {"cat", c.flags}}, 300, 100);
    if (c.activity) n->SetShakeAndDragContent(&held);
    scene->Update(0, true);
    book.calls.clear();
    EXPECT_EQ(n->PickNode({20 + 2 * advance + 1, 30 + 3}), n) << c.what;
    EXPECT_EQ(book.calls, c.calls) << c.what;
    n->RemoveFromParent();
    delete n;
  }
}

TEST_F(StoryTextTest, ATapOutsideTheWordsOrOnAHiddenWordDoesNothing) {
  // Laid out in two lines, then the box shrinks to one: "efgh" is hidden
  // where it was.
  ISMediaText* n = show({{"abcd", 0}, {"efgh", 0}}, 5 * advance, 2 * lineHeight);
  n->SetSize(5 * advance, lineHeight);
  n->RefreshWordsLayout();
  ASSERT_FALSE(n->GetWordByIndex(1)->IsVisible());
  ASSERT_FLOAT_EQ(n->GetWordByIndex(1)->GetPosition().y, lineHeight);
  scene->Update(0, true);
  book.calls.clear();
  EXPECT_EQ(n->PickNode({20 + 1, 30 + lineHeight + 3}), nullptr);
  EXPECT_EQ(n->PickNode({20 + 4 * advance + 4, 30 + 3}), nullptr);  // past "abcd"
  EXPECT_TRUE(book.calls.empty());
  EXPECT_EQ(n->PickNode({20 + 1, 30 + 3}), n);
}

TEST_F(StoryTextTest, AStoryTextIsPlacedInSceneCoordinatesAndTapsGoThroughTheCamera) {
  // Inside a moved group the story text still sits at its own position.
  auto* group = new FlashGroupNode();
  group->SetPosition(100, 50);
  scene->AddChild(group, true);
  auto* n = new ISMediaText();
  n->SetName("P1L0");
  group->AddChild(n, true);
  key.ApplyDataToNode(nullptr, n);
  held = storyText({{"cat", 0}}, 20, 30, 300, 100);
  n->SetStoryText(&held);
  scene->Update(0, true);
  EXPECT_FLOAT_EQ(n->GetWorldMatrix().tx, 20);
  EXPECT_FLOAT_EQ(n->GetWordByIndex(0)->GetWorldMatrix().ty, 30);
  // A camera looking 100 pixels further right: screen point x + 100 is scene point x.
  FlashMatrix view;
  view.CreateTranslateMatrix(-100, 0);
  scene->SetCameraViewMatrix(&view);
  EXPECT_EQ(n->PickNode({120 + 1, 30 + 3}), n);
  EXPECT_EQ(n->PickNode({20 + 1, 30 + 3}), nullptr);
  scene->SetCameraViewMatrix(nullptr);
  EXPECT_EQ(book.calls.back(), "play cat");
}

TEST_F(StoryTextTest, AStoryTextShowsOnlyOnItsPageAndLevel) {
  StoryText text = storyText({{"Once", 0}}, 40, 50, 200, 60);
  book.spread = 4;
  book.texts[{1, 1, 4}] = &text;
  ISMediaText* n = mediaText("P2L1");
  EXPECT_EQ(n->GetPageNumber(), 2);
  EXPECT_EQ(n->GetLevel(), 1);
  EXPECT_EQ(n->GetStoryText(), &text);
  EXPECT_EQ(n->GetTextContent(), "Once");
  EXPECT_EQ(n->GetPosition(), (FlashNode::Vector{40, 50}));  // the text's box, not the keyframe's
  EXPECT_FLOAT_EQ(n->GetBoxWidth(), 200);
  struct Case {
    int page, level;
    bool visible;
  } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {2, 1, false}};
  for (const Case& c : cases) {
    book.page = c.page;
    book.readLevel = c.level;
    n->SetVisible(true, true);
    EXPECT_EQ(n->IsVisible(), c.visible) << c.page << "/" << c.level;
    n->SetVisible(true, false);
    EXPECT_EQ(n->IsVisible(), c.visible) << c.page << "/" << c.level;
  }
  // A name that is not "P<page>L<level>" loads nothing and never shows.
  ISMediaText* other = mediaText("Story");
  EXPECT_EQ(other->GetPageNumber(), -1);
  EXPECT_EQ(other->GetStoryText(), nullptr);
  EXPECT_EQ(other->GetPosition(), key.position);
  other->SetVisible(true, false);
  EXPECT_FALSE(other->IsVisible());
}

TEST_F(StoryTextTest, KeyframeColourAndHighlightColour) {
  key.Color = 0xFF8800;
  ISMediaText* n = mediaText();
  const FTVector4 c = n->GetNormalColor();
  EXPECT_EQ((std::vector<int>{c.x.raw, c.y.raw, c.z.raw, c.w.raw}), (std::vector<int>{4096, 2185, 0, 4096}));
  // No configured highlight colour: the default, never a transparent one.
  const FTVector4 h = n->GetHighlightColor();
  EXPECT_EQ((std::vector<int>{h.x.raw, h.y.raw, h.z.raw, h.w.raw}), (std::vector<int>{2458, 0, 4096, 4096}));

  sbtest::TempDir dir;
  sbtest::writeFile(dir.file("config.xml"), R"(<?xml version="1.0"?>
<Config><Item name="Root" nodeType="childNode">
  <Props nodeType="nodeProperty"><P name="SISIColorBlack" type="string" value="80FF0011"/></Props>
</Item></Config>)");
  gConfigFile.unload();
  ASSERT_TRUE(gConfigFile.loadFromXMLFile(dir.file("config.xml").c_str()));
  const FTVector4 saved = ISMediaText::HLIGHTCOLOR;
  ISMediaText::ReadHighlightColorFromConfig();
  const FTVector4 read = ISMediaText::HLIGHTCOLOR;
  ISMediaText::HLIGHTCOLOR = saved;
  gConfigFile.unload();
  // Red is the lowest byte.
  EXPECT_EQ((std::vector<int>{read.x.raw, read.y.raw, read.z.raw, read.w.raw}),
            (std::vector<int>{273, 0, 4096, 2056}));
}

// (The largest size is the next test's.)
TEST_F(StoryTextTest, AKeyframesPointSizeIsItsSizeTruncatedFromZeroUp) {
  const struct {
    float size;
    int points;
  } cases[] = {{11.9f, 11}, {1.0f, 1}, {0.5f, 0}, {0.0f, 0}, {-3.0f, 0}};
  for (const auto& c : cases) {
    key.Size = c.size;
    ISMediaText* n = mediaText();
    ASSERT_NE(n->GetFont(), nullptr) << c.size;
    EXPECT_EQ(n->GetFont()->info->config.pointSize, c.points) << c.size;
  }
  frame();
}

TEST_F(StoryTextTest, DamagedKeyframeNumbersAreKeptToWhatTheTextEngineTakes) {
  // The largest point size and spacings the text engine takes, from a
  // keyframe that asks for them.
  key.Size = (float)kFTFMaxUserPointSize;
  key.LineSpace = 0;
  key.CharSpace = (float)-kFTFMaxUserSpacing;
  ISMediaText* largest = mediaText();
  ASSERT_NE(largest->GetFont(), nullptr);
  // A point size the text engine refuses with a fatal check, spacings no int
  // holds and a box of no end.
  key.Size = 1e9f;
  key.LineSpace = std::numeric_limits<float>::quiet_NaN();
  key.CharSpace = -1e20f;
  key.Height = std::numeric_limits<float>::infinity();
  ISMediaText* n = mediaText();
  ASSERT_NE(n->GetFont(), nullptr);
  EXPECT_EQ(FTF_GetFontHeight(n->GetFont()), FTF_GetFontHeight(largest->GetFont()));
  EXPECT_EQ(FTF_GetLineSpace(n->GetFont()), FTF_GetLineSpace(largest->GetFont()));
  EXPECT_EQ(FTF_GetCharSpace(n->GetFont()), -kFTFMaxUserSpacing);
  // A box whose height no layout can use: none to centre the word in; one
  // of no end: centred half of what an int holds down.
  const struct {
    float height;
    float y;
  } boxes[] = {{std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), (float)(INT_MAX / 2 / 2)}};
  for (const auto& box : boxes) {
    held = storyText({{"ab", 0}}, 0, 0, 100, box.height);
    n->SetStoryText(&held);
    n->SetSize(100, box.height);
    n->SetFormat(ISMediaText::FORMAT_VCENTER);
    n->RefreshWordsLayout();
    ASSERT_EQ(n->GetWordCount(), 1);
    EXPECT_TRUE(n->GetWordByIndex(0)->IsVisible()) << box.height;
    EXPECT_FLOAT_EQ(n->GetWordByIndex(0)->GetPosition().x, 0) << box.height;
    EXPECT_FLOAT_EQ(n->GetWordByIndex(0)->GetPosition().y, box.y) << box.height;
  }
  frame();
}

TEST_F(StoryTextTest, WordsPastWhatAGroupHoldsAreDroppedNotOverrun) {
  Words many;
  for (int i = 0; i < 70; ++i) many.push_back({"w", 0});
  ISMediaText* n = show(many, 1000, 1000);
  EXPECT_EQ(n->GetWordCount(), FlashGroupNode::kMaxChildren);
  EXPECT_EQ(n->GetWordByIndex(FlashGroupNode::kMaxChildren), nullptr);
  EXPECT_EQ(n->GetWordByIndex(-1), nullptr);
  frame();
}

}  // namespace
