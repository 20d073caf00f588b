// Touch hints: showing, blinking, touching with its cue chain, hints done,
// the idle re-show and a page change while the hint goes out.
#include "HudFixture.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "UI/UIBookServices.h"
#include "support/BookDoubles.h"

#include <memory>

namespace {

using namespace hudtest;
using Vec = tMath::tVector<float, 2>;

struct Hints : IndicatorManager {
  std::vector<std::string> cues;  // "name tag"
  bool input = false;
  bool device = false;  // the input manager's own state decides
  int nextId = 100;
  int PlaySequence(const char* name, unsigned long tag, unsigned long) override {
    cues.push_back(std::string(name) + " " + std::to_string(tag));
    m_instId = nextId++;
    return 0;
  }
  bool HadUserInput() override { return device ? IndicatorManager::HadUserInput() : input; }
  std::vector<std::string> take() { return std::exchange(cues, {}); }
};

struct Record : UIBook::IndicatorRecord {
  std::vector<std::pair<int, int>> pairs;
  bool Contains(int s, int p) override {
    return std::find(pairs.begin(), pairs.end(), std::make_pair(s, p)) != pairs.end();
  }
  void Append(int s, int p) override { pairs.emplace_back(s, p); }
};

Indicator hint(IndicatorType type, std::vector<std::string> cues, int state = 0) {
  Indicator i;
  i.m_type = type;
  i.m_sequences = std::move(cues);
  i.m_state = state;
  return i;
}

const std::string kShow = "UI_1_A_Interactable_Popup_Spread_SFX 65534";
const std::string kTouch = "UI_1_A_Interactable_Icon_Spread_SFX 65535";
const Vec kOnHint{410.0f, 210.0f};

class TouchHints : public HudTest {
protected:
  void SetUp() override {
    HudTest::SetUp();
    ASSERT_TRUE(file.Load(dir().file("ui/HUD_Mini.flx")));
    scene.reset(file.CreateScene("SpreadUI"));
    ASSERT_NE(scene, nullptr);
    scene->Update(0.0f, true);
    sprite = dynamic_cast<SpriteNode*>(scene->GetChild("Indicator", false));
    ASSERT_NE(sprite, nullptr);
    hints.Init(sprite);
    Vireo::WqEngine::instance()->setGameScene(&book);
    UIBook::SetIndicatorRecord(&record);
  }
  void TearDown() override {
    UIBook::SetIndicatorRecord(nullptr);
    Vireo::WqEngine::instance()->setGameScene(nullptr);
    HudTest::TearDown();
  }
  bool shown() const { return sprite->IsVisible() && sprite->IsAnimationVisible(); }
  // Frames of `dt` for `seconds`: animations first, then the hints.
  void run(float seconds, float dt = 0.25f) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt) {
      scene->Update(dt, false);
      hints.Update(dt);
    }
  }
  void stopped(HSEQID tag) { hints.SequenceStateChangedCallback(ISSequencerStateChanged{tag, 1, 0, false}); }

  FlashFile file;
  std::unique_ptr<FlashScene> scene;
  SpriteNode* sprite = nullptr;
  Hints hints;
  Record record;
  enginetest::CallLog calls;
  enginetest::Scene book{calls};
};

TEST_F(TouchHints, TheLastOpenHintShowsAndATouchKeepsItUntilDone) {
  std::vector<Indicator> page = {hint(eIT_MNR, {"a1"}), hint(eIT_DNR, {"b1"}), hint(eIT_BNR, {}, 1)};
  hints.EnterNewPage(&page);
  EXPECT_TRUE(shown());
  EXPECT_EQ(label(sprite), "Default");
  EXPECT_EQ(hints.take(), std::vector<std::string>{kShow});
  EXPECT_EQ(hints.GetCurrent(), 1);

  EXPECT_FALSE(hints.OnTouched(Vec{10.0f, 10.0f}));
  EXPECT_TRUE(hints.OnTouched(kOnHint));
  // The reading stops and the page script hears of the touch.
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"page StopReadStory", "page event OnIndicatorTouched 0"}));
  EXPECT_EQ(hints.take(), (std::vector<std::string>{kTouch, "b1 1"}));
  EXPECT_EQ(label(sprite), "Press");
  EXPECT_EQ(hints.GetCurrent(), 1);
  EXPECT_TRUE(hints.OnTouched(kOnHint));
  EXPECT_EQ(hints.GetCurrent(), 1);
}

TEST_F(TouchHints, CueChainAfterTheTouchSound) {
  std::vector<Indicator> page = {hint(eIT_MNR, {"c1", "c2"})};
  hints.EnterNewPage(&page);
  hints.take();
  run(1.0f);
  ASSERT_TRUE(hints.OnTouched(kOnHint));
  EXPECT_EQ(hints.take(), (std::vector<std::string>{kTouch, "c1 0"}));
  // The second cue waits for the touch sound, not for the first cue.
  stopped(IndicatorManager::kTouchSoundTag);
  EXPECT_EQ(hints.take(), std::vector<std::string>{"c2 0"});
  stopped(0);  // c1
  EXPECT_TRUE(hints.take().empty());
  run(1.0f);
  ASSERT_GT(hints.GetBlinkTime(), 0.0f);
  stopped(0);  // c2: nothing left, both timers start over
  EXPECT_EQ(hints.GetBlinkTime(), 0.0f);
  EXPECT_EQ(hints.GetIdleTime(), 0.0f);
  stopped(IndicatorManager::kShowSoundTag);  // other tags change nothing
  EXPECT_TRUE(hints.take().empty());
}

TEST_F(TouchHints, BlinksEveryFiveSecondsWhileShown) {
  std::vector<Indicator> page = {hint(eIT_MNR, {})};
  hints.EnterNewPage(&page);
  run(5.0f);
  EXPECT_EQ(label(sprite), "Default");
  run(0.25f);
  EXPECT_EQ(label(sprite), "Blink");
  EXPECT_EQ(hints.GetBlinkTime(), 0.0f);
}

TEST_F(TouchHints, AllDoneGoesOutAndRecordsThePageOnce) {
  std::vector<Indicator> page = {hint(eIT_MNR, {}), hint(eIT_DNR, {})};
  for (int visit = 0; visit < 2; ++visit) {
    hints.EnterNewPage(&page);
    for (Indicator& i : page) i.m_state = 0;  // a fresh run of the same page
    hints.EnterNewPage(&page);
    ASSERT_TRUE(shown());
    hints.NotifyIndicatorDone(eIT_FND);  // no open hint of that type: nothing
    // Entering a page keeps the mode: all done on the visit before.
    EXPECT_EQ(hints.GetMode(), visit == 0 ? IndicatorManager::kShown : IndicatorManager::kAllDone);
    hints.NotifyIndicatorDone(eIT_MNR);
    EXPECT_EQ(page[0].m_state, 2);
    EXPECT_EQ(hints.GetCurrent(), 1);
    hints.NotifyIndicatorDone(eIT_DNR);
    EXPECT_EQ(hints.GetCurrent(), -1);
    EXPECT_EQ(hints.GetMode(), IndicatorManager::kPlayingOut);
    EXPECT_EQ(label(sprite), "Out");
    run(1.5f);  // the one-frame "Out" (scene time counts in frames)
    EXPECT_FALSE(shown());
    EXPECT_EQ(hints.GetMode(), IndicatorManager::kAllDone);
  }
  // No book position: spread -1, page -1 + 1.
  EXPECT_EQ(record.pairs, (std::vector<std::pair<int, int>>{{-1, 0}}));
  // The next page's hint shows, but in that mode it does not blink.
  std::vector<Indicator> next = {hint(eIT_TNR, {})};
  hints.EnterNewPage(&next);
  EXPECT_TRUE(shown());
  run(5.25f);
  EXPECT_EQ(label(sprite), "Default");
}

TEST_F(TouchHints, HintsDoneBeforeComeBackAfterFiveIdleSeconds) {
  // Done on the visit before (2), or two visits ago and not done again (1).
  for (int state : {2, 1}) {
    SCOPED_TRACE("state " + std::to_string(state));
    hints.EnterNewPage(nullptr);
    std::vector<Indicator> page = {hint(eIT_MNR, {}, state), hint(eIT_DNR, {}, state)};
    hints.EnterNewPage(&page);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(hints.take().empty());
    EXPECT_EQ(page[0].m_state, 1);
    EXPECT_TRUE(hints.IsReshowPending());
    // Input keeps the idle time at zero.
    hints.input = true;
    run(6.0f);
    EXPECT_FALSE(shown());
    hints.input = false;  // the last frame with input counted its own time
    run(4.75f);
    EXPECT_FALSE(shown());
    run(0.25f);
    EXPECT_TRUE(shown());
    EXPECT_EQ(hints.GetCurrent(), 0);
    EXPECT_EQ(hints.take(), std::vector<std::string>{kShow});
    EXPECT_EQ(label(sprite), "Default");
    EXPECT_FALSE(hints.IsReshowPending());
  }
}

TEST_F(TouchHints, AFingerHeldDownIsNotIdle) {
  std::vector<Indicator> page = {hint(eIT_MNR, {}, 2)};
  hints.EnterNewPage(&page);
  hints.device = true;
  InputManager& input = InputManager::instance();
  input.reset();
  input.touchScreen().setTpData(TPData{100, 100, true});
  // A long drag: the finger went down once and stays down.
  for (int frame = 0; frame < 30; ++frame) {
    input.update();
    run(0.25f);
  }
  EXPECT_FALSE(shown());
  input.touchScreen().setTpData(TPData{100, 100, false});
  for (int frame = 0; frame < 21; ++frame) {
    input.update();
    run(0.25f);
  }
  EXPECT_TRUE(shown());
  input.reset();
}

TEST_F(TouchHints, ANewPageWhileTheLastHintGoesOut) {
  std::vector<Indicator> first = {hint(eIT_MNR, {})};
  std::vector<Indicator> second = {hint(eIT_TNR, {})};
  hints.EnterNewPage(&first);
  hints.NotifyIndicatorDone(eIT_MNR);
  ASSERT_EQ(hints.GetMode(), IndicatorManager::kPlayingOut);
  hints.EnterNewPage(&second);
  EXPECT_EQ(hints.GetMode(), IndicatorManager::kShown);
  // The old "Out" neither hides nor records the new page's hint, which blinks.
  run(5.25f);
  EXPECT_TRUE(shown());
  EXPECT_EQ(label(sprite), "Blink");
  EXPECT_TRUE(record.pairs.empty());
  // A page without hints hides the sprite.
  hints.EnterNewPage(nullptr);
  EXPECT_FALSE(shown());
}

TEST_F(TouchHints, ScriptsReportDoneHintsThroughTheLuaGlobal) {
  IndicatorManager& global = IndicatorManager::instance();
  global.Init(nullptr);
  std::vector<Indicator> page = {hint(eIT_MNR, {}), hint(eIT_DNR, {}), hint(eIT_DNR, {})};
  global.EnterNewPage(&page);
  lua("IndicatorDone(1)");
  // Only the first open hint of that type.
  EXPECT_EQ(page[1].m_state, 2);
  EXPECT_EQ(page[2].m_state, 0);
  global.EnterNewPage(nullptr);
}

}  // namespace
