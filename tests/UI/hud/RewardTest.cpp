// Reward popups: the queue and the in, stay, back cycle on the popup page.
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "HudFixture.h"
#include "UI/RewardBardge.h"

namespace {

using namespace hudtest;

struct Rewards : RewardBardgeManager {
  explicit Rewards(UIManager& ui) : RewardBardgeManager(ui) {}
  int alerts = 0;
  void PlayAlert() override { ++alerts; }
};

// A UI manager of the test's own, so the popup page and its manager live and
// die with the test.
class Popups : public HudTest {
protected:
  void TearDown() override {
    Vireo::SetBookUI(&UIManager::instance());
    HudTest::TearDown();
  }
  // One frame: the render manager moves the animations, then the cycle.
  void frame(Rewards& r, float dt) {
    FlashRenderManager::instance().Update(dt);
    r.Update(dt);
  }
  // Frames until the manager is idle; the state after every frame.
  std::vector<int> runToIdle(Rewards& r, float dt, std::vector<std::string>* titles = nullptr) {
    std::vector<int> states;
    for (int i = 0; i < 400 && r.GetState() != RewardBardgeManager::kIdle; ++i) {
      const int before = r.GetState();
      frame(r, dt);
      states.push_back(r.GetState());
      if (titles && before != r.GetState() && r.GetState() == RewardBardgeManager::kTransitionIn)
        titles->push_back(r.GetPage()->GetTitleField()->GetText());
    }
    return states;
  }
  static std::vector<int> collapse(const std::vector<int>& s) {
    std::vector<int> out;
    for (int v : s)
      if (out.empty() || out.back() != v) out.push_back(v);
    return out;
  }
  static int count(const std::vector<int>& s, int v) { return (int)std::count(s.begin(), s.end(), v); }

  UIManager ui;
};

TEST_F(Popups, ThreeBadgesInOneFrameShowOneAfterAnother) {
  Rewards r(ui);
  ASSERT_NE(r.GetPage(), nullptr);
  EXPECT_FALSE(r.GetPage()->GetVisible());
  EXPECT_EQ(ui.GetCurrentUI(), nullptr);  // never the current page
  r.ShowRewardPage("New Badge", "one", 0);
  r.ShowRewardPage("Level Up!", "two", 0);
  r.ShowRewardPage("New Badge", "three", 0);
  EXPECT_EQ(r.GetState(), RewardBardgeManager::kNext);
  EXPECT_TRUE(r.GetPage()->GetVisible());
  std::vector<std::string> titles;
  const std::vector<int> states = runToIdle(r, 0.25f, &titles);
  EXPECT_EQ(collapse(states), (std::vector<int>{2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 5, 0}));
  EXPECT_EQ(titles, (std::vector<std::string>{"New Badge", "Level Up!", "New Badge"}));
  EXPECT_EQ(r.GetPage()->GetTextField()->GetText(), "three");
  EXPECT_EQ(r.alerts, 3);
  EXPECT_FALSE(r.GetPage()->GetVisible());
  EXPECT_FALSE(r.IsShowingRewardPage());
}

TEST_F(Popups, StayTimeFromTheBook) {
  struct Case {
    std::vector<Prop> book;
    float dt;
    int framesOnScreen;
  };
  // Entering the stay is one frame; then it lasts idle time / dt more, and a
  // long frame ends it at once.
  for (const Case& c : {Case{{}, 0.25f, 4}, Case{{{"BadgeIconIdleTime", "float", "2.5"}}, 0.25f, 10},
                        Case{{{"BadgeIconIdleTime", "float", "2.5"}}, 100.0f, 1}}) {
    configure({}, c.book);
    Rewards r(ui);
    r.ShowRewardPage("New Badge", "x", 0);
    EXPECT_EQ(count(runToIdle(r, c.dt), RewardBardgeManager::kOnScreen), c.framesOnScreen);
  }
}

TEST_F(Popups, APopupAskedForWhileHidingStartsANewCycle) {
  Rewards r(ui);
  r.ShowRewardPage("New Badge", "a", 0);
  while (r.GetState() != RewardBardgeManager::kHide) frame(r, 0.25f);
  EXPECT_FALSE(r.GetPage()->GetVisible());
  r.ShowRewardPage("Level Up!", "b", 0);
  EXPECT_EQ(r.GetState(), RewardBardgeManager::kNext);
  EXPECT_TRUE(r.GetPage()->GetVisible());
  runToIdle(r, 0.25f);
  EXPECT_EQ(r.alerts, 2);
  EXPECT_EQ(r.GetPage()->GetTitleField()->GetText(), "Level Up!");
}

TEST_F(Popups, OtherTypesRunTheCycleWithoutTextsOrSound) {
  Rewards r(ui);
  r.ShowRewardPage("New Badge", "a", 0);
  runToIdle(r, 0.25f);
  r.ShowRewardPage("Other", "b", 7);
  EXPECT_EQ(collapse(runToIdle(r, 0.25f)), (std::vector<int>{2, 3, 4, 1, 5, 0}));
  EXPECT_EQ(r.GetPage()->GetTitleField()->GetText(), "New Badge");
  EXPECT_EQ(r.alerts, 1);
}

TEST_F(Popups, APageThatDoesNotLoadLeavesTheManagerInactive) {
  configure({{"UIBasePath", "string", dir().file("nowhere") + "/"}}, {});
  Rewards r(ui);
  EXPECT_EQ(r.GetPage(), nullptr);
  EXPECT_EQ(r.ShowRewardPage("New Badge", "a", 0), 0);
  frame(r, 0.25f);
  EXPECT_EQ(r.GetState(), RewardBardgeManager::kIdle);
  EXPECT_FALSE(r.IsShowingRewardPage());
}

// The process-wide manager advances only while the UI manager has a current
// page.
TEST_F(HudTest, PopupsWaitForACurrentPage) {
  UIManager& global = UIManager::instance();
  Vireo::BookUI()->ShowRewardPopup("New Badge", "waiting");
  RewardBardgeManager& r = RewardBardgeManager::instance();
  ASSERT_NE(r.GetPage(), nullptr);
  EXPECT_EQ(r.GetState(), RewardBardgeManager::kNext);
  global.Update(0.25f);
  EXPECT_EQ(r.GetState(), RewardBardgeManager::kNext);
  ASSERT_TRUE(global.CreateActivityUI("ACTIVITY_UI", "HUD_Mini.flx", "Plain", "a.lua", true));
  global.Update(0.25f);
  EXPECT_EQ(r.GetState(), RewardBardgeManager::kTransitionIn);
  for (int i = 0; i < 40 && r.GetState() != RewardBardgeManager::kIdle; ++i) {
    FlashRenderManager::instance().Update(0.25f);
    global.Update(0.25f);
  }
  EXPECT_EQ(r.GetState(), RewardBardgeManager::kIdle);
  EXPECT_EQ(global.GetCurrentUI(), global.GetUI("ACTIVITY_UI"));
}

}  // namespace
