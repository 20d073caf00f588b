// The UI manager's pages and the buttons with their script interface.
#include "HudFixture.h"
#include "UI/SpreadUI.h"

namespace {

using namespace hudtest;

class Pages : public HudTest {
protected:
  UIManager& ui = UIManager::instance();
};

TEST_F(Pages, CreatingReusesAnExistingPageAndMakesItCurrent) {
  ASSERT_TRUE(ui.CreateActivityUI("ACTIVITY_UI", "HUD_Mini.flx", "Plain", "a.lua", false));
  UIPage* activity = ui.GetUI("ACTIVITY_UI");
  ASSERT_NE(activity, nullptr);
  EXPECT_EQ(ui.GetCurrentUI(), nullptr);
  // Script set-up: the shared scene script, then the page's own.
  EXPECT_TRUE(logged(takeLog(), "AddStandardScript UIPageScript " + dir().file("ui") + "/a.lua"));

  ASSERT_TRUE(ui.CreateSpreadUI("SPREAD_UI", "HUD_Mini.flx", "SpreadUI", "HUD.lua", true));
  UIPage* hud = ui.GetCurrentUI();
  ASSERT_NE(dynamic_cast<SpreadUI*>(hud), nullptr);
  takeLog();
  // Again under the same name: not reloaded (other files ignored), made current.
  ui.SetCurrentUI("ACTIVITY_UI");
  EXPECT_EQ(ui.GetCurrentUI(), activity);
  // "missing.flx" fails to load under a new name, so success here shows that the file was not
  // needed and the existing page was only made current again.
  EXPECT_TRUE(ui.CreateSpreadUI("SPREAD_UI", "missing.flx", "Nope", "x.lua", true));
  EXPECT_EQ(ui.GetCurrentUI(), hud);
  EXPECT_TRUE(takeLog().empty());

  // Unknown names change nothing.
  ui.SetCurrentUI("NOPE");
  ui.RemoveUI("NOPE");
  EXPECT_EQ(ui.GetCurrentUI(), hud);

  // Removing the current page leaves no current page and ends its script.
  ui.RemoveUI("SPREAD_UI");
  EXPECT_EQ(ui.GetCurrentUI(), nullptr);
  EXPECT_EQ(ui.GetUI("SPREAD_UI"), nullptr);
  EXPECT_TRUE(logged(takeLog(), "OnTerminate"));
}

TEST_F(Pages, TheCurrentPageIsInTheUIGraphOnce) {
  FlashGroupNode* graph = FlashRenderManager::instance().GetSceneGraph(0)->GetRoot();
  // Counts matches instead of stopping at the first, so that a scene added twice would show as 2.
  // Only the root's direct children are looked at.
  auto inGraph = [&](UIPage* p) {
    int n = 0;
    for (int i = 0; i < graph->GetChildCount(); ++i) n += graph->GetChildAt(i) == p->GetFlashScene();
    return n;
  };
  ASSERT_TRUE(ui.CreateActivityUI("ACTIVITY_UI", "HUD_Mini.flx", "Plain", "a.lua", true));
  ASSERT_TRUE(ui.CreateMiniGameUI("MINIGAME_UI", "HUD_Mini.flx", "Plain", "m.lua", false));
  UIPage* activity = ui.GetUI("ACTIVITY_UI");
  UIPage* game = ui.GetUI("MINIGAME_UI");
  // The page is already current from its creation; setting it again must leave its scene in the
  // graph once, not twice.
  ui.SetCurrentUI(activity);
  EXPECT_EQ(inGraph(activity), 1);
  EXPECT_EQ(inGraph(game), 0);
  ui.SetCurrentUI("MINIGAME_UI");
  EXPECT_EQ(inGraph(activity), 0);
  EXPECT_EQ(inGraph(game), 1);
  // Current and visible are independent.
  EXPECT_FALSE(game->GetVisible());
}

TEST_F(Pages, LoadingAgainUnderANameReplacesThePageWhole) {
  // CreateUI takes a page the caller made and replaces one of the same name, where
  // CreateActivityUI and its like keep the old one. The test deletes neither page, as the manager
  // takes them over, and first is not touched once second has replaced it.
  auto* first = new ActivityUI();
  ASSERT_TRUE(ui.CreateUI(first, "ACTIVITY_UI", "HUD_Mini.flx", "Plain", "a.lua", true));
  takeLog();
  auto* second = new ActivityUI();
  ASSERT_TRUE(ui.CreateUI(second, "ACTIVITY_UI", "HUD_Mini.flx", "Plain", "b.lua", false));
  EXPECT_TRUE(logged(takeLog(), "OnTerminate"));
  EXPECT_EQ(ui.GetUI("ACTIVITY_UI"), second);
  EXPECT_EQ(ui.GetCurrentUI(), nullptr);
}

// A child the page's script detached goes with the page, while its scene is
// whole: the HUD's camera hands the scene's camera matrices back as it goes.
TEST_F(Pages, AChildTheScriptDetachedGoesBeforeThePagesScene) {
  ASSERT_TRUE(ui.CreateActivityUI("ACTIVITY_UI", "HUD_Mini.flx", "Cam", "a.lua", true));
  UIPage* page = ui.GetUI("ACTIVITY_UI");
  ASSERT_NE(page, nullptr);
  // The scene must be using its camera's matrix at this point, or there would be nothing to hand
  // back and the removal below would prove nothing.
  ASSERT_NE(page->GetFlashScene()->GetCameraWorldMatrix(), nullptr);
  page->GetScriptInterface().DeleteDynamicInteractible("cam");
  EXPECT_EQ(page->GetFlashScene()->GetChild("cam", false), nullptr);
  ui.RemoveUI("ACTIVITY_UI");
  EXPECT_EQ(ui.GetUI("ACTIVITY_UI"), nullptr);
}

TEST_F(Pages, AFileThatDoesNotLoadRegistersNothing) {
  ASSERT_TRUE(ui.CreateActivityUI("ACTIVITY_UI", "HUD_Mini.flx", "Plain", "a.lua", true));
  UIPage* current = ui.GetCurrentUI();
  EXPECT_FALSE(ui.CreateMiniGameUI("MINIGAME_UI", "missing.flx", "Plain", "m.lua", true));
  EXPECT_EQ(ui.GetUI("MINIGAME_UI"), nullptr);
  EXPECT_EQ(ui.GetCurrentUI(), current);
}

TEST_F(Pages, InputReachesOnlyAVisibleCurrentPageWithInputOn) {
  // The hook runs while the page sets up its script, so it must be in place before the page is
  // created. Mode 0 fires on touch down, which lets a single touch show whether input got through.
  lua("hooks.AddStandardScript = function(self) self.scene:RegisterButton('Ok', 0) end");
  ASSERT_TRUE(ui.CreateActivityUI("ACTIVITY_UI", "HUD_Mini.flx", "Plain", "a.lua", true));
  UIPage* page = ui.GetCurrentUI();
  ASSERT_NE(page->GetButton("Ok"), nullptr);
  takeLog();
  // New pages are invisible.
  EXPECT_FALSE(ui.ProcessInputs(touch(IMT_TouchDown, 20, 20)));
  page->SetVisible(true);
  ui.SetInputEnabled(false);
  EXPECT_FALSE(ui.ProcessInputs(touch(IMT_TouchDown, 20, 20)));
  EXPECT_TRUE(takeLog().empty());
  ui.SetInputEnabled(true);
  EXPECT_TRUE(ui.ProcessInputs(touch(IMT_TouchDown, 20, 20)));
  EXPECT_TRUE(logged(takeLog(), "ProcessEvent Pressed Ok"));
}

TEST_F(Pages, EventsGoToTheCurrentPageScript) {
  ui.SendEventToCurrentUI("ShowHUD", 0);  // no page: nothing
  ASSERT_TRUE(ui.CreateActivityUI("ACTIVITY_UI", "HUD_Mini.flx", "Plain", "a.lua", true));
  takeLog();
  Vireo::BookUI()->SendEventToCurrentUI("ActivityFinished", 3);
  EXPECT_EQ(takeLog(), Log{"OnEvent ActivityFinished 3"});
}

// ---- buttons

class Buttons : public Pages {
protected:
  // The base SetUp must come first, since it replaces the hooks table. The Lua global "mode" is
  // read when the hook runs, not here, so each test can still choose it.
  void SetUp() override {
    Pages::SetUp();
    lua("hooks.AddStandardScript = function(self) self.scene:RegisterButton('Ok', mode) "
        "self.scene:RegisterCheckButton('Go', 0) end");
  }
  // The mode counts only when the page is really created: with an ACTIVITY_UI already there, the
  // create call would reuse it and its old button. A test that needs a second mode removes the
  // page first.
  UIButton* make(int mode) {
    lua("mode = " + std::to_string(mode));
    EXPECT_TRUE(ui.CreateActivityUI("ACTIVITY_UI", "HUD_Mini.flx", "Plain", "a.lua", true));
    page = ui.GetCurrentUI();
    page->SetVisible(true);
    takeLog();
    return dynamic_cast<UIButton*>(page->GetButton("Ok"));
  }
  // Taking the log empties it, so a call counts only the presses since the log was last taken, and
  // other entries are dropped.
  int presses() {
    int n = 0;
    for (const std::string& e : takeLog()) n += e == "ProcessEvent Pressed Ok";
    return n;
  }
  void frame(float dt) { ui.Update(dt); }
  UIPage* page = nullptr;
};

TEST_F(Buttons, FireModes) {
  // onDown and onUp are the presses logged by the touch events themselves; total adds those fired
  // by frames during the hold. Mode 2 held for 1.2 s has 0, 0 and 2, so both come from frames.
  struct Case {
    int mode;
    float held;
    int onDown, onUp, total;
  };
  // Mode 2 fires at 0.5 s and 1.0 s of a 1.2 s hold, never on a 0.4 s hold.
  for (Case c : {Case{0, 0.3f, 1, 0, 1}, Case{1, 0.3f, 0, 1, 1}, Case{2, 1.2f, 0, 0, 2}, Case{2, 0.4f, 0, 0, 0}}) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " held " + std::to_string(c.held));
    UIButton* b = make(c.mode);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetState(), UI_STATE_DEFAULT);
    EXPECT_EQ(label(b->GetFlashNode()), "Default");
    ui.ProcessInputs(touch(IMT_TouchDown, 20, 20));
    EXPECT_EQ(presses(), c.onDown);
    EXPECT_EQ(label(b->GetFlashNode()), "Pressed");
    int total = c.onDown;
    // Runs held / 0.1 frames: 0.3 gives 3, 0.4 gives 4 and 1.2 gives 12. The 1e-4 absorbs the
    // rounding of the summed floats, which could otherwise lose the last frame.
    for (float t = 0.0f; t + 0.1f <= c.held + 1e-4f; t += 0.1f) frame(0.1f);
    total += presses();
    // Released far from the button: the touch that pressed it still ends there.
    ui.ProcessInputs(touch(IMT_TouchDrag, 300, 250));
    ui.ProcessInputs(touch(IMT_TouchUp, 300, 250));
    const int up = presses();
    EXPECT_EQ(up, c.onUp);
    EXPECT_EQ(b->GetState(), UI_STATE_RELEASED);
    // Released lasts until the next update, which returns the button to Default; the sum below
    // also catches a press wrongly fired by that update.
    frame(0.1f);
    EXPECT_EQ(b->GetState(), UI_STATE_DEFAULT);
    EXPECT_EQ(total + up + presses(), c.total);
    ui.RemoveUI("ACTIVITY_UI");
  }
}

TEST_F(Buttons, PressReachesThePageAfterTheScript) {
  struct Recorder : ActivityUI {
    std::vector<std::string> pressed;
    void OnButtonPressed(const std::string& b) override { pressed.push_back(b); }
  };
  // make() would create a plain ActivityUI, so the mode is set by hand here, before CreateUI runs
  // the hook that reads it.
  lua("mode = 0");
  auto* rec = new Recorder();
  ASSERT_TRUE(ui.CreateUI(rec, "ACTIVITY_UI", "HUD_Mini.flx", "Plain", "a.lua", true));
  rec->SetVisible(true);
  ui.ProcessInputs(touch(IMT_TouchDown, 20, 20));
  EXPECT_EQ(rec->pressed, std::vector<std::string>{"Ok"});
}

TEST_F(Buttons, CheckButtonLookAndScriptQueries) {
  make(0);
  auto& si = page->GetScriptInterface();
  auto* check = dynamic_cast<UICheckButton*>(page->GetButton("Go"));
  ASSERT_NE(check, nullptr);
  // Through the script's own calls.
  lua("hooks.OnEvent = function(self, name, v) self.scene:SetButtonChecked('Go', v == 1) "
      "answer = self.scene:IsButtonChecked('Go') other = self.scene:IsButtonChecked('Ok') "
      "types = self.scene:GetElement('Ok'):GetType() .. ',' .. self.scene:GetElement('Go'):GetType() end");
  page->SentEventToScript("check", 1);
  lua("assert(answer == true and other == false)");
  // Buttons are elements like any other to a script.
  lua("assert(types == 'InteractibleElement,InteractibleElement', types)");
  EXPECT_TRUE(check->IsChecked());
  EXPECT_EQ(label(check->GetFlashNode()), "NormalChecked");
  EXPECT_FALSE(si.IsButtonChecked("Nope"));
  EXPECT_TRUE(si.IsElementVisible("Go"));
  EXPECT_FALSE(si.IsElementVisible("Nope"));

  // In Pressed the flag is only stored; the look follows back in Default.
  si.SetButtonChecked("Go", false);
  check->SetState(UI_STATE_PRESSED);
  si.SetButtonChecked("Go", true);
  EXPECT_EQ(label(check->GetFlashNode()), "Pressed");
  check->SetState(UI_STATE_DEFAULT);
  EXPECT_EQ(label(check->GetFlashNode()), "NormalChecked");
  // Pressing does not toggle the flag.
  si.ProcessInputs(touch(IMT_TouchDown, 110, 210));
  EXPECT_TRUE(check->IsChecked());
}

TEST_F(Buttons, SameStateReplaysNothing) {
  UIButton* b = make(0);
  b->SetState(UI_STATE_PRESSED);
  EXPECT_EQ(presses(), 1);
  // "Disabled" is played by hand as a marker, without a state change. If setting Pressed again
  // replayed its animation, the label would go back to "Pressed"; if it fired again, a second
  // press would be logged.
  b->GetFlashNode()->PlayAnimation("Disabled", FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
  b->SetState(UI_STATE_PRESSED);
  EXPECT_EQ(presses(), 0);
  EXPECT_EQ(label(b->GetFlashNode()), "Disabled");
}

}  // namespace
