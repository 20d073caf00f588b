// The drawing popup as a page script drives it: a popup file with the
// labels "Intro", "LandingPage" and "Outro" (one frame each), a 200 x 100
// canvas at (20, 30) and stroke-less letter symbols for the word "bat".
#include "FlashRender/DataTypes/Drawing/DrawingLayer.h"
#include "UI/Drawing/DrawingInteractible.h"
#include "UI/Drawing/DrawingModes.h"
#include "hud/HudFixture.h"

using namespace hudtest;

namespace {

std::string popupXml() {
  std::string sprites;
  for (const char* s : {"Letter_b", "Letter_a", "Letter_t"}) sprites += sprite(s, {}, {box(10, 10, 1)});
  const std::string canvas =
      "<DrawingCanvasLayer Name=\"DrawingCanvas_1\" KeyFrameCount=\"1\" Duration=\"3\"><Key StartTime=\"0\" "
      "Duration=\"3\" Width=\"200\" Height=\"100\" X=\"20\" Y=\"30\" TransformX=\"20\" TransformY=\"30\"/>"
      "</DrawingCanvasLayer>";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><FlashFile FrameRate=\"24\"><Sprites Count=\"3\">" + sprites +
         "</Sprites><Scenes Count=\"1\"><Scene Name=\"Scene 1\" Duration=\"3\">" +
         labels({"Intro", "LandingPage", "Outro"}) + "<Layers LayerCount=\"1\">" + canvas +
         "</Layers></Scene></Scenes></FlashFile>";
}

class DrawingPopupTest : public HudTest {
protected:
  static void SetUpTestSuite() {
    HudTest::SetUpTestSuite();
    ASSERT_TRUE(sbtest::writeFile(dir().file("ui/DrawingInteractiblePopup.flx"), popupXml()));
    ASSERT_TRUE(sbtest::writeFile(dir().file("ui/DrawingInteractiblePopup.lua"), "-- popup script\n"));
  }
  void SetUp() override {
    HudTest::SetUp();
    ASSERT_TRUE(UIManager::instance().CreateSpreadUI("SPREAD_UI", "HUD_Mini.flx", "SpreadUI", "HUD.lua", true));
  }
  void TearDown() override {
    UIManager::instance().RemoveUI("DrawingPopup");
    HudTest::TearDown();
  }
  // One frame: the page's own update, then its scene's timeline.
  static void frame(DrawingInteractiblePopup* popup) {
    popup->Update(1.0f / 24);
    popup->GetFlashScene()->Update(1.0f, false);
  }
  static std::uint32_t pixel(DrawingInteractiblePopup* popup, int x, int y) {
    return popup->GetDrawingCanvas()->GetPixelBuffer()->GetPixel(x, y);
  }
  static void opaqueBrush(DrawingInteractiblePopup* popup) {
    std::vector<std::uint8_t> bytes(5 * 5 * 4, 255);
    popup->GetCurrentBrush()->Resize(5, 5);
    popup->GetCurrentBrush()->GetBufferFromImageR8G8B8A8(bytes.data());
  }
};

}  // namespace

TEST_F(DrawingPopupTest, ExitDuringTheIntroFinishesWithoutDrawing) {
  DrawingInteractible element;
  EXPECT_FALSE(element.IsFinish());  // nothing started yet
  element.Start();
  DrawingInteractiblePopup* popup = element.GetPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(UIManager::instance().GetCurrentUI(), popup);
  ASSERT_NE(popup->GetDrawingCanvas(), nullptr);
  EXPECT_EQ(popup->GetState(), DrawingInteractiblePopup::Intro);
  EXPECT_EQ(label(popup->GetFlashScene()), "Intro");
  // Every touch stays with the popup, whatever its state.
  EXPECT_TRUE(popup->ProcessInputs(touch(4, 60, 60)));

  popup->OnButtonPressed("Button_Exit");
  EXPECT_EQ(popup->GetState(), DrawingInteractiblePopup::Outro);
  EXPECT_EQ(popup->GetDrawingMode(), nullptr);
  EXPECT_EQ(label(popup->GetFlashScene()), "Outro");
  EXPECT_FALSE(element.IsFinish());
  for (int i = 0; i < 3 && !element.IsFinish(); ++i) frame(popup);
  EXPECT_TRUE(element.IsFinish());
  EXPECT_EQ(UIManager::instance().GetCurrentUI(), UIManager::instance().GetUI("SPREAD_UI"));
  EXPECT_EQ(popup->GetFlashScene()->GetParent(), nullptr);
}

TEST_F(DrawingPopupTest, FreeDrawingLeavesInkAndAStartShowsAnEmptyCanvas) {
  DrawingInteractible element;
  element.Start();
  DrawingInteractiblePopup* popup = element.GetPopup();
  ASSERT_NE(popup, nullptr);
  opaqueBrush(popup);
  frame(popup);
  frame(popup);
  ASSERT_EQ(popup->GetState(), DrawingInteractiblePopup::Drawing);
  EXPECT_EQ(label(popup->GetFlashScene()), "LandingPage");
  popup->SelectDrawMode(3);
  ASSERT_NE(dynamic_cast<FreeDrawMode*>(popup->GetDrawingMode()), nullptr);

  // Screen (70, 60) is canvas (50, 30); a tap alone leaves a dot.
  EXPECT_TRUE(popup->ProcessInputs(touch(4, 70, 60)));
  EXPECT_NE(pixel(popup, 50, 30), 0u);
  EXPECT_TRUE(popup->ProcessInputs(touch(6, 120, 60)));
  EXPECT_NE(pixel(popup, 90, 30), 0u);
  EXPECT_TRUE(popup->ProcessInputs(touch(5, 120, 60)));
  // A drag after the finger is lifted draws nothing.
  EXPECT_TRUE(popup->ProcessInputs(touch(6, 120, 100)));
  EXPECT_EQ(pixel(popup, 100, 60), 0u);

  for (int i = 0; i < 5; ++i) frame(popup);
  EXPECT_FALSE(element.IsFinish());  // free drawing never ends by itself
  popup->OnButtonPressed("Button_Exit");
  for (int i = 0; i < 3 && !element.IsFinish(); ++i) frame(popup);
  ASSERT_TRUE(element.IsFinish());

  DrawingInteractible again;
  again.Start();
  EXPECT_EQ(again.GetPopup(), popup);  // the page is made once and reused
  EXPECT_EQ(popup->GetState(), DrawingInteractiblePopup::Intro);
  EXPECT_EQ(pixel(popup, 50, 30), 0u);
  EXPECT_EQ(UIManager::instance().GetCurrentUI(), popup);
}

TEST_F(DrawingPopupTest, TheWordOfTheReadingLevelFinishesByItself) {
  DrawingInteractible element;
  element.Start();
  DrawingInteractiblePopup* popup = element.GetPopup();
  ASSERT_NE(popup, nullptr);
  frame(popup);
  frame(popup);
  ASSERT_EQ(popup->GetState(), DrawingInteractiblePopup::Drawing);
  // No reading level is set: the word "bat", its letters placed from the canvas.
  auto* word = dynamic_cast<DrawWordMode*>(popup->GetDrawingMode());
  ASSERT_NE(word, nullptr);
  ASSERT_EQ(word->GetLetterCount(), 3);
  auto* first = popup->GetFlashScene()->GetChild("DrawingLetter_0", false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetPosition(), (FlashNode::Vector{60.0f, 35.0f}));
  // Stroke-less letters count as traced: the word ends, the outro plays.
  for (int i = 0; i < 10 && popup->GetState() == DrawingInteractiblePopup::Drawing; ++i) popup->Update(0.0f);
  EXPECT_EQ(popup->GetState(), DrawingInteractiblePopup::Outro);
  EXPECT_EQ(popup->GetDrawingMode(), nullptr);
  EXPECT_EQ(popup->GetFlashScene()->GetChild("DrawingLetter_0", false), nullptr);
  for (int i = 0; i < 3 && !element.IsFinish(); ++i) frame(popup);
  EXPECT_TRUE(element.IsFinish());
}

namespace {

// The script state's allocator, refusing growth while `refusing` is set, as
// the sandbox does once a script's call is past its time or budget: the
// engine's own pushes in that call then raise through its frames.
struct RefusingAllocator {
  lua_Alloc next = nullptr;
  void* nextData = nullptr;
  bool refusing = false;
  static void* alloc(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
    auto* self = static_cast<RefusingAllocator*>(ud);
    if (self->refusing && newSize > oldSize) return nullptr;
    return self->next(self->nextData, block, oldSize, newSize);
  }
};

struct RefusedStart {
  DrawingInteractible* element;
  RefusingAllocator* allocator;
  static int run(lua_State* L) {
    auto* start = static_cast<RefusedStart*>(lua_touserdata(L, 1));
    start->allocator->refusing = true;
    start->element->Start();
    start->allocator->refusing = false;
    return 0;
  }
};

}  // namespace

// A page script's call that meets its limits while the popup is being made
// (its script starting) ends with an error; the half-made popup, its scene
// and canvas go with it (LeakSanitizer, at the end of the run, finds them
// otherwise), and the next start makes the popup whole.
TEST_F(DrawingPopupTest, AStartRefusedByTheScriptsLimitsLeavesNothingBehind) {
  lua_State* L = ScriptManager::instance().GetLuaState();
  RefusingAllocator allocator;
  allocator.next = lua_getallocf(L, &allocator.nextData);
  DrawingInteractible element;
  RefusedStart start{&element, &allocator};
  lua_pushcfunction(L, RefusedStart::run);
  lua_pushlightuserdata(L, &start);
  lua_setallocf(L, RefusingAllocator::alloc, &allocator);
  const int status = lua_pcall(L, 1, 0, 0);
  allocator.refusing = false;
  lua_setallocf(L, allocator.next, allocator.nextData);
  EXPECT_EQ(status, LUA_ERRMEM);
  lua_pop(L, 1);
  EXPECT_EQ(UIManager::instance().GetUI("DrawingPopup"), nullptr);
  EXPECT_EQ(element.GetPopup(), nullptr);

  element.Start();
  DrawingInteractiblePopup* popup = element.GetPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(UIManager::instance().GetUI("DrawingPopup"), popup);
  EXPECT_NE(popup->GetDrawingCanvas(), nullptr);
  EXPECT_EQ(popup->GetState(), DrawingInteractiblePopup::Intro);
}
