// The step-by-step shell: its text countdown, the restart announcement of
// its countdown animation, and a restart forwarded to the page script.
#include "GameSceneFixture.h"
#include "MiniGames/StepByStep.h"

#include <gtest/gtest.h>

namespace {

using mgtest::Events;
using mgtest::Scene;

// The members are destroyed in reverse order, so the scene and the event record go before the
// sandbox they were built in. Each test makes its own game from the scene root, after adding the
// nodes that game is to find.
struct StepByStepTest : testing::Test {
  sbtest::HostSandbox sandbox;
  Events events;
  Scene scene;
};

TEST_F(StepByStepTest, TextCountdownRunsDownToZeroAndStaysThere) {
  TextNode* text = scene.text(nullptr, "CountDown", "30");
  sbs::StepByStep game({}, scene.root.get());
  game.enter();
  EXPECT_EQ(game.countdownText(), text);
  // Keyframes no longer write the text the game owns.
  EXPECT_EQ(text->GetAnimationIgnoreFlag() & FLASH_IGNORE_TEXT, FLASH_IGNORE_TEXT);
  // 30 less one step of 0.02 s is 29.98, shown with two decimals.
  mgtest::frame(game, scene, 0.02f);
  EXPECT_EQ(text->GetText(), "29.98");
  // Forty seconds are more than the 29.98 left, so the count has to stop at zero instead of going
  // negative.
  for (int i = 0; i < 40; ++i) mgtest::frame(game, scene, 1.0f);
  EXPECT_EQ(text->GetText(), "0.00");
  EXPECT_EQ(game.secondsLeft(), 0.0f);
  mgtest::frame(game, scene, 1.0f);
  EXPECT_EQ(text->GetText(), "0.00");
  EXPECT_FALSE(game.isMiniGameOver());
  game.exit();
  EXPECT_TRUE(game.isMiniGameOver());
}

TEST_F(StepByStepTest, TextThatIsNoNumberShowsZeroFromTheFirstFrame) {
  // Four ways to fail: no digits, nothing at all, a word that number parsers read as not-a-number,
  // and a value beyond the largest float (about 3.4e38).
  for (const char* content : {"soon", "", "nan", "1e40"}) {
    Scene own;
    TextNode* text = own.text(nullptr, "CountDown", content);
    sbs::StepByStep game({}, own.root.get());
    game.enter();
    mgtest::frame(game, own, 0.02f);
    EXPECT_EQ(text->GetText(), "0.00") << content;
  }
}

TEST_F(StepByStepTest, EndOfTheAnimationIsAnnouncedOnceAndAgainAfterARestart) {
  FlashAnimatedElement* countdown = scene.sprite(nullptr, "CountDown");
  sbs::StepByStep game({}, scene.root.get());
  game.enter();
  ASSERT_EQ(game.countdownAnimation(), countdown);
  EXPECT_TRUE(countdown->IsPlaying());
  // The length of all labels in frames at 60 a second, plus ten to spare. The two loops together
  // run one and a half times that, so the first ends mid-animation and the second well past its
  // end.
  const int frames = (int)(mgtest::kLabelSeconds * (float)mgtest::labels().size() * 60) + 10;
  for (int i = 0; i < frames / 2; ++i) mgtest::frame(game, scene);
  EXPECT_EQ(events.count("Show_Restart_Btn"), 0);
  for (int i = 0; i < frames; ++i) mgtest::frame(game, scene);
  EXPECT_FALSE(countdown->IsPlaying());
  EXPECT_EQ(events.count("Show_Restart_Btn"), 1);

  events.clear();
  game.Restart();
  EXPECT_EQ(events.values("RestartMiniGame"), std::vector<int>{0});
  EXPECT_EQ(countdown->GetController().GetCurrentTime(), 0.0f);  // rewound to its start
  // Three frames are fewer than the half run above, which announced nothing. The second
  // announcement therefore follows from the restart itself and does not wait for another full run.
  for (int i = 0; i < 3; ++i) mgtest::frame(game, scene);
  EXPECT_EQ(events.count("Show_Restart_Btn"), 1);
}

TEST_F(StepByStepTest, WithoutACountdownNodeTheGameOnlyWaitsForExit) {
  scene.node(nullptr, "Other");
  sbs::StepByStep game({{"GameName", "StepByStep2"}}, scene.root.get());
  game.enter();
  for (int i = 0; i < 10; ++i) mgtest::frame(game, scene);
  game.Restart();
  EXPECT_EQ(events.sent.size(), 1u);  // only the forwarded restart
  EXPECT_EQ(game.countdownText(), nullptr);
  EXPECT_EQ(game.countdownAnimation(), nullptr);
  EXPECT_FALSE(game.isMiniGameOver());
  EXPECT_EQ(game.getParam("GameName"), "StepByStep2");
  game.exit();
  EXPECT_TRUE(game.isMiniGameOver());

  // A null root is accepted: enter and update find nothing to work on and still return 0.
  sbs::StepByStep sceneless({}, nullptr);
  EXPECT_EQ(sceneless.enter(), 0);
  EXPECT_EQ(sceneless.update(0.1f), 0);
}

}  // namespace
