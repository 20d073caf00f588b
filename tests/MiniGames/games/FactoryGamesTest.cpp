// The factory builds the three scene-driven games by their exact names, each
// with its own copy of the page's parameters and the page's scene.
#include "GameSceneFixture.h"
#include "MiniGames/MiniGameFactory.h"
#include "MiniGames/RobotPuzzle.h"
#include "MiniGames/StepByStep.h"
#include "MiniGames/ZeroGravityGame.h"

#include <gtest/gtest.h>

namespace {

TEST(MiniGameFactoryGames, BuildsTheRobotPuzzleStepByStepAndZeroGravityByName) {
  sbtest::HostSandbox sandbox;
  mgtest::Events events;
  mgtest::Scene scene;
  TextNode* countdown = scene.text(nullptr, "CountDown", "3");
  MiniGameFactory& factory = MiniGameFactory::instance();
  IMiniGameBase::ParamMap params{{"GameNum", "MiniGame1"}, {"GameType", "XUI"}};
  struct Case {
    const char* name;
    bool (*is)(IMiniGameBase*);
  } cases[] = {
      {"Puzzle", [](IMiniGameBase* g) { return dynamic_cast<Game*>(g) != nullptr; }},
      {"StepByStep2", [](IMiniGameBase* g) { return dynamic_cast<sbs::StepByStep*>(g) != nullptr; }},
      {"ZeroGravity", [](IMiniGameBase* g) { return dynamic_cast<zgg::ZeroGravityGame*>(g) != nullptr; }},
  };
  for (const Case& c : cases) {
    params["GameName"] = c.name;
    IMiniGameBase* game = factory.createMiniGame(c.name, params, scene.root.get());
    ASSERT_NE(game, nullptr) << c.name;
    EXPECT_TRUE(c.is(game)) << c.name;
    params["GameName"] = "changed after";
    EXPECT_EQ(game->getParam("GameName"), c.name);
    // Each game finds its nodes in the scene it was given.
    EXPECT_EQ(game->enter(), 0);
    EXPECT_EQ(game->update(0.5f), 0);
    EXPECT_FALSE(game->isMiniGameOver());
    EXPECT_EQ(game->exit(), 0);
    EXPECT_TRUE(game->isMiniGameOver());
    EXPECT_TRUE(factory.destroyMiniGame(game));
  }
  EXPECT_EQ(countdown->GetText(), "2.00");  // half a second off in each of the last two games
  EXPECT_EQ(factory.createMiniGame("StepByStep", params, scene.root.get()), nullptr);
  EXPECT_EQ(factory.createMiniGame("zerogravity", params, scene.root.get()), nullptr);
}

}  // namespace
