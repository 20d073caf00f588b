// The story highlighter lights the words of the page's story text as their
// times pass.
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "IStage/ISMediaText.h"
#include "IStage/StoryTextLayer.h"
#include "Vireo/StoryTextHighlighter.h"
#include "Vireo/WqEngine.h"
#include "WordsFixture.h"
#include "support/BookDoubles.h"

namespace {

using Vireo::StoryTextHighlighter;

class Highlighter : public readingtest::Words {
protected:
  void SetUp() override {
    Words::SetUp();
    root = new FlashScene();
    scene.spread.page.scene = root;
    Vireo::WqEngine::instance()->setGameScene(&scene);
  }
  void TearDown() override {
    highlighter.Exit();
    Vireo::WqEngine::shutDown();
    delete root;
    Words::TearDown();
  }
  // A story-text node named `name` with the words and times of `times`
  // (";"-separated, -1 for a word without timing), under `parent`.
  ISMediaText* mediaText(FlashGroupNode* parent, const char* name, const char* text, const char* times) {
    texts.push_back(std::make_unique<StoryText>(text, times, nullptr, "X:0,Y:0,Width:400,Height:100"));
    auto* node = new ISMediaText();
    node->SetName(name);
    parent->AddChild(node, true);
    StoryTextFrameInfos key;  // the node's font comes with its keyframe
    key.Size = 17;
    key.Width = 400;
    key.Height = 100;
    key.anchor = {0, 0};
    key.ApplyDataToNode(nullptr, node);
    node->SetStoryText(texts.back().get());
    return node;
  }
  // The texts of the words lit now.
  static std::vector<std::string> lit(ISMediaText* m) {
    std::vector<std::string> out;
    for (int i = 0; i < m->GetWordCount(); ++i)
      if (m->GetWordByIndex(i)->GetHighlightStatus() == ISActiveWord::HIGHLIGHTED)
        out.push_back(m->GetWordByIndex(i)->GetText());
    return out;
  }
  using Lit = std::vector<std::string>;

  enginetest::CallLog log;
  enginetest::Scene scene{log};
  FlashScene* root = nullptr;
  std::vector<std::unique_ptr<StoryText>> texts;
  StoryTextHighlighter highlighter;
};

TEST_F(Highlighter, WordsLightAsTheirTimesPass) {
  ISMediaText* m = mediaText(root, "P2L1", "one two three", "0.5;1.0;1.5");
  highlighter.Play(0, 2, 1);
  ASSERT_EQ(highlighter.GetMediaText(), m);
  EXPECT_TRUE(highlighter.IsPlaying());
  EXPECT_EQ(lit(m), Lit{"one"});
  highlighter.Update(0.5f);  // not past 0.5 yet
  EXPECT_EQ(lit(m), Lit{"one"});
  highlighter.Update(0.1f);
  EXPECT_EQ(lit(m), Lit{"two"});
  // One long frame passes both remaining times: nothing is lit any more.
  highlighter.Update(1.1f);
  EXPECT_EQ(lit(m), Lit{});
  EXPECT_FALSE(highlighter.IsPlaying());
}

TEST_F(Highlighter, WordsWithoutTimingAreSkipped) {
  ISMediaText* m = mediaText(root, "P2L1", "one two three", "0.5;-1;1.5");
  highlighter.Play(0, 2, 1);
  highlighter.Update(0.6f);
  EXPECT_EQ(lit(m), Lit{"three"});
  highlighter.Update(1.0f);
  EXPECT_FALSE(highlighter.IsPlaying());
}

TEST_F(Highlighter, StopKeepsTheTextButLightsNothingUntilTheNextPlay) {
  ISMediaText* m = mediaText(root, "P2L1", "one two", "0.5;1.0");
  highlighter.Play(0, 2, 1);
  highlighter.Stop();
  EXPECT_EQ(lit(m), Lit{});
  EXPECT_EQ(highlighter.GetMediaText(), m);
  highlighter.Update(0.7f);
  EXPECT_EQ(lit(m), Lit{});
  EXPECT_FALSE(highlighter.IsPlaying());
  highlighter.Play(0, 2, 1);
  EXPECT_EQ(lit(m), Lit{"one"});
  // The end of the narration cue stops it the same way.
  highlighter.SequenceStateChangedCallback(ISSequencerStateChanged{0, 1, 2, false});
  EXPECT_EQ(lit(m), Lit{"one"});
  highlighter.SequenceStateChangedCallback(ISSequencerStateChanged{0, 1, 0, false});
  EXPECT_EQ(lit(m), Lit{});
}

TEST_F(Highlighter, FindsTheTextDirectlyOrInAGroupOfItsName) {
  auto* group = new FlashGroupNode();
  group->SetName("P3L2");
  root->AddChild(group, true);
  ISMediaText* inner = mediaText(group, "P3L2", "deep", "1");
  EXPECT_TRUE(highlighter.FindMediaText(0, 3, 2));
  EXPECT_EQ(highlighter.GetMediaText(), inner);

  // Missing node, a node of another kind, no page scene: nothing is lit.
  EXPECT_FALSE(highlighter.FindMediaText(0, 4, 1));
  auto* other = new FlashGroupNode();
  other->SetName("P5L1");
  root->AddChild(other, true);
  highlighter.Play(0, 5, 1);
  EXPECT_FALSE(highlighter.IsPlaying());
  scene.spread.page.scene = nullptr;
  highlighter.Play(0, 3, 2);
  EXPECT_FALSE(highlighter.IsPlaying());
  EXPECT_EQ(highlighter.GetMediaText(), nullptr);
  highlighter.Update(1.0f);
}

// The page frees its scene before its highlighter goes (AddressSanitizer
// reports a touch of the freed word).
TEST_F(Highlighter, OutlivesThePageScene) {
  auto own = std::make_unique<StoryTextHighlighter>();
  ISMediaText* m = mediaText(root, "P2L1", "one two", "0.5;1.0");
  own->Play(0, 2, 1);
  ASSERT_TRUE(own->IsPlaying());
  m->RemoveFromParent();
  delete m;
  own.reset();
}

TEST_F(Highlighter, AnEmptyTextLightsNothing) {
  mediaText(root, "P2L1", "", "");
  highlighter.Play(0, 2, 1);
  EXPECT_FALSE(highlighter.IsPlaying());
}

// The engine's script-driven word highlight on the page's story texts.
TEST_F(Highlighter, EngineLightsWordsByTextAndSetsTheColourOfEveryLevel) {
  Vireo::WqEngine* engine = Vireo::WqEngine::instance();
  ISMediaText* level1 = mediaText(root, "P1L1", "the fox and the hen", "");
  ISMediaText* level3 = mediaText(root, "P1L3", "the fox", "");
  scene.spread.page.media[1] = level1;
  scene.spread.page.media[3] = level3;

  engine->playWordHighLight("the");
  engine->playWordHighLight("the");  // listed again
  EXPECT_EQ(lit(level1), (Lit{"the", "the"}));
  EXPECT_EQ(engine->getHighlightedWords().size(), 4u);
  EXPECT_TRUE(lit(level3).empty());  // only the read level's text
  engine->stopWordHighLight();
  EXPECT_TRUE(lit(level1).empty());
  EXPECT_TRUE(engine->getHighlightedWords().empty());

  // Red in the low byte, alpha in the high one; each /255 in 20.12.
  engine->setWordHighLight(0xFF0000FFu);
  for (ISMediaText* m : {level1, level3}) {
    const FTVector4& c = m->GetHighlightColor();
    EXPECT_EQ(c.x.raw, 4096);
    EXPECT_EQ(c.y.raw, 0);
    EXPECT_EQ(c.z.raw, 0);
    EXPECT_EQ(c.w.raw, 4096);
  }
  engine->setWordHighLight(0x00800000u);
  EXPECT_EQ(level1->GetHighlightColor().z.raw, 2056);
  scene.spread.page.media[1] = scene.spread.page.media[3] = nullptr;
}

}  // namespace
