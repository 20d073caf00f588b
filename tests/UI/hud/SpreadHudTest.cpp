// The spread HUD: tables of contents, previews, read-story button and the
// resume prompt.
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "HudFixture.h"
#include "UI/SpreadUI.h"
#include "UI/UIBookServices.h"

namespace {

using namespace hudtest;

struct TocCase {
  const char* table;
  std::map<std::string, PageTurningPair> want;
};
const TocCase kTocCases[] = {
      // The first entry of a key wins.
      {"<1,0-1><2,1-1><2,5-5>", {{"Content1", {0, 0}}, {"Content2", {1, 0}}}},
      {"<1,0-1><2,1-1><3,1-3>", {{"Content1", {0, 0}}, {"Content2", {1, 0}}, {"Content3", {1, 2}}}},
      // No ",": the button number carries over, so nothing new is added.
      {"<1,2-3><4-1>", {{"Content1", {2, 2}}}},
      // "-" after an empty number sets the spread to 0.
      {"<1,2-3><4,-1>", {{"Content1", {2, 2}}, {"Content4", {0, 0}}}},
      // Stray characters are ignored; ">" without "<" closes nothing.
      {" x<1, 3 - 2 >>garbage", {{"Content1", {3, 1}}}},
      // Numbers too long for an int saturate instead of overflowing.
      {"<1,99999999999999999999-1>", {{"Content1", {2147483647, 0}}}},
      {"", {}},
};

TEST(TocTable, ParsesByCharacters) {
  for (const TocCase& c : kTocCases) {
    std::map<std::string, PageTurningPair> map{{"stale", {9, 9}}};
    std::string table = c.table;
    SpreadUI::MakeTocMap("Content%d", map, table);
    EXPECT_EQ(map, c.want) << c.table;
  }
}

// The seeds of the fuzz target hud_toc_table are the tables above.
// SB_WRITE_CORPUS=1 writes them into the source tree.
TEST(TocTable, SeedsAreTheTablesTheseTestsRead) {
  sbtest::Seeds seeds;
  for (const TocCase& c : kTocCases) seeds.push_back({"table" + std::to_string(seeds.size()) + ".txt", c.table});
  sbtest::checkCorpus("hud_toc_table", seeds);
}

class SpreadHud : public HudTest {
protected:
  void TearDown() override {
    UIBook::SetTextServices(nullptr);
    SpreadUI::mSpreadToc.clear();
    SpreadUI::mMiniGameToc.clear();
    HudTest::TearDown();
  }
  SpreadUI* create() {
    EXPECT_TRUE(UIManager::instance().CreateSpreadUI("SPREAD_UI", "HUD_Mini.flx", "SpreadUI", "HUD.lua", true));
    return dynamic_cast<SpreadUI*>(UIManager::instance().GetCurrentUI());
  }
  struct Text : UIBook::TextServices {
    bool story = true;
    std::string resume;
    bool HaveStoryText() override { return story; }
    bool GetLocalText(const char* key, std::string& out) override {
      if (std::string(key) != "System_Resume_Popup" || resume.empty()) return false;
      out = resume;
      return true;
    }
  } text;
};

TEST_F(SpreadHud, TablesFromTheBookAndLookupDefaults) {
  configure({}, {{"SpreadTocMapTable", "string", "<1,0-1><2,4-2>"}, {"MiniGameTocMapTable", "string", "<1,3-2>"}});
  ASSERT_NE(create(), nullptr);
  EXPECT_EQ(SpreadUI::GetSpreadTurningPair("Content2"), (PageTurningPair{4, 1}));
  // Without an entry "Content" + N goes to spread N - 1, page 0.
  EXPECT_EQ(SpreadUI::GetSpreadTurningPair("Content4"), (PageTurningPair{3, 0}));
  EXPECT_EQ(SpreadUI::GetSpreadTurningPair("Other"), (PageTurningPair{-1, 0}));
  EXPECT_EQ(Vireo::BookUI()->GetMiniGameTurningPair("MiniGame1"), (PageTurningPair{3, 1}));
  EXPECT_EQ(SpreadUI::GetMiniGameTurningPair("MiniGame2"), (PageTurningPair{-1, -1}));
  // Once filled, later pages keep the tables.
  UIManager::instance().RemoveUI("SPREAD_UI");
  configure({}, {{"SpreadTocMapTable", "string", "<2,7-1>"}});
  create();
  EXPECT_EQ(SpreadUI::GetSpreadTurningPair("Content2"), (PageTurningPair{4, 1}));
}

TEST_F(SpreadHud, UnusedMenuButtonsStayHidden) {
  configure({{"HUDPreview", "string", "Data/%s/preview%d.png"}},
            {{"SpreadTocButtonCount", "int", "3"}, {"MiniGameTocButtonCount", "int", "0"}});
  SpreadUI* hud = create();
  ASSERT_NE(hud, nullptr);
  for (int n = 1; n <= 4; ++n) {
    SpriteNode* b = node(hud, "Content" + std::to_string(n));
    ASSERT_NE(b, nullptr);
    // Keyframes show every button; a hidden one stays hidden.
    hud->GetFlashScene()->Update(0.0f, true);
    EXPECT_EQ(b->IsVisible(), n <= 3) << n;
  }
  EXPECT_FALSE(node(hud, "MiniGame1")->IsVisible());
}

TEST_F(SpreadHud, ReadStoryButtonFollowsTheStoryText) {
  UIBook::SetTextServices(&text);
  SpreadUI* hud = create();
  FlashNode* read = node(hud, "ReadStory");
  EXPECT_FALSE(read->IsVisible());
  hud->SetVisible(true);
  EXPECT_TRUE(read->IsVisible());
  hud->SetVisible(false);
  EXPECT_FALSE(read->IsVisible());
  text.story = false;
  hud->SetVisible(true);
  EXPECT_FALSE(read->IsVisible());
}

TEST_F(SpreadHud, ResumePromptTextsAndMarker) {
  struct Case {
    const char* local;
    const char* configured;
    const char* shown;
  };
  for (Case c : {Case{"Go on?", "", "Go on?"}, Case{"", "#Keep reading?", "Keep reading?"}, Case{"", "", ""}}) {
    text.resume = c.local;
    UIBook::SetTextServices(&text);
    configure({{"TitlePopupText", "string", c.configured}}, {});
    SpreadUI* hud = create();
    ASSERT_FALSE(hud->IsResumePromptVisible());
    UIManager::instance().ShowResumePrompt();
    EXPECT_TRUE(UIManager::instance().IsResumePromptVisible());
    EXPECT_EQ(node<TextNode>(hud, "Title")->GetText(), "Demo");
    EXPECT_EQ(node<TextNode>(hud, "Text")->GetText(), c.shown);
    UIManager::instance().RemoveUI("SPREAD_UI");
  }
}

TEST_F(SpreadHud, ResumePromptAnsweredWithItsButtons) {
  // The HUD script registers a release button on the prompt and a press
  // button on the HUD; answering hides the prompt.
  lua("hooks.AddStandardScript = function(self) self.scene:RegisterButton('Yes', 1) "
      "self.scene:RegisterButton('Go', 0) end "
      "hooks.ProcessEvent = function(self, what, name) if name == 'Yes' then answered = true end end "
      "answered = false");
  SpreadUI* hud = create();
  hud->SetVisible(true);
  hud->ShowResumePrompt();
  hud->GetFlashScene()->Update(0.0f, true);  // the render manager's frame update
  auto* yes = dynamic_cast<UIButton*>(hud->GetButton("Yes"));
  ASSERT_NE(yes, nullptr);
  takeLog();
  UIManager& ui = UIManager::instance();
  // Drags and keys are swallowed; a touch down still reaches the buttons.
  EXPECT_TRUE(ui.ProcessInputs(touch(IMT_KeyPressed, 0, 0)));
  EXPECT_TRUE(ui.ProcessInputs(touch(IMT_TouchDown, 215, 115)));
  EXPECT_EQ(yes->GetState(), UI_STATE_PRESSED);
  EXPECT_TRUE(ui.ProcessInputs(touch(IMT_TouchDrag, 300, 250)));
  Log log = takeLog();
  EXPECT_FALSE(logged(log, "OnStartDrag Yes"));
  // The prompt's own button hears its touch up and fires.
  EXPECT_TRUE(ui.ProcessInputs(touch(IMT_TouchUp, 300, 250)));
  lua("assert(answered)");
  ui.Update(0.01f);
  EXPECT_EQ(yes->GetState(), UI_STATE_DEFAULT);

  // A HUD button pressed while the prompt shows fires on its touch down,
  // but its touch up is swallowed.
  EXPECT_TRUE(ui.ProcessInputs(touch(IMT_TouchDown, 110, 210)));
  EXPECT_TRUE(logged(takeLog(), "ProcessEvent Pressed Go"));
  EXPECT_TRUE(ui.ProcessInputs(touch(IMT_TouchUp, 110, 210)));
  EXPECT_FALSE(logged(takeLog(), "OnElementTouchEnd Go"));
}

}  // namespace
