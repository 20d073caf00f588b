/*
 * Drives the mini-game factory and the behaviour a game inherits from its base class: parameter
 * lookup, the defaults without a state machine, and the mouse press that moves state 2 on to 3. A
 * small probe game fills in the pure operations and counts its state switches. The fixture makes
 * the title archive available first, because the last test writes its current slot and played
 * flags directly and the base reads them back when the mouse goes down.
 */
#include "MiniGames/MiniGameBase.h"
#include "MiniGames/MiniGameFactory.h"

#include "GEBase/FSM.h"
#include "UserArchive/ArchiveMess.h"
#include "UserArchive/PlayerProfile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// The smallest game: the pure operations, and a state machine when asked.
class ProbeGame : public IMiniGameBase {
public:
  // Without a machine the base's pointer stays as the base constructor left it, which the defaults
  // test expects to be null. With one it points at this object's own member, so the two share a
  // lifetime.
  ProbeGame(const ParamMap& params, bool withMachine) : IMiniGameBase(params) {
    if (!withMachine) return;
    mMachine.addState(new FSMState(1));
    mMachine.addState(new FSMState(2));
    mMachine.addState(new FSMState(3));
    mStateMachine = &mMachine;
  }
  int enter() override { return 0; }
  int exit() override { return 0; }
  int update(float) override { return 0; }
  bool isMiniGameOver() override { return false; }
  // Counts, then forwards to the base, so a test can tell that a switch started inside the base
  // went through this override.
  bool swichState(int id) override {
    ++switches;
    return IMiniGameBase::swichState(id);
  }

  FSMMachine mMachine;
  int switches = 0;
};

// The title archive is created once per process, by the first test that
// runs; the tests here use only its records in memory.
class MiniGameBaseTest : public testing::Test {
protected:
  void SetUp() override {
    // The capture has to end before the test body, since gtest allows only one stdout capture at a
    // time and several tests open their own.
    testing::internal::CaptureStdout();
    GetTitleArchiver();
    testing::internal::GetCapturedStdout();
  }
  sbtest::HostSandbox sandbox;
};

TEST_F(MiniGameBaseTest, FactoryBuildsNothingForNamesWithoutAGameAndComparesExactly) {
  MiniGameFactory& factory = MiniGameFactory::instance();
  IMiniGameBase::ParamMap params{{"GameName", "Climb"}};
  // The lower-case names, the trailing space and the empty string must miss too: no case folding,
  // trimming or default game.
  for (const char* name : {"AirportChase", "WorldMobileWorld", "TopRace", "CatchObject", "WhackAMole",
                           "TolloTrainTrip", "PumpAGauge", "Climb", "puzzle", "drawandrecord", "", "Puzzle "}) {
    EXPECT_EQ(factory.createMiniGame(name, params, nullptr), nullptr) << name;
  }
  EXPECT_EQ(factory.createMiniGame(nullptr, params, nullptr), nullptr);
  EXPECT_TRUE(factory.destroyMiniGame(nullptr));
  EXPECT_TRUE(factory.destroyMiniGame(new ProbeGame(params, false)));
}

TEST_F(MiniGameBaseTest, ParametersAreCopiedAndAMissIsTracedWithItsKey) {
  IMiniGameBase::ParamMap params{{"GameNum", "MiniGame2"}, {"GameName", "DrawAndRecord"}, {"GameType", "XUI"}};
  ProbeGame game(params, false);
  params.clear();
  EXPECT_EQ(game.getParam("GameName"), "DrawAndRecord");

  testing::internal::CaptureStdout();
  EXPECT_EQ(game.getParam("Speed"), "");
  std::string traced = testing::internal::GetCapturedStdout();
  EXPECT_NE(traced.find("Parameter[Speed] not found!"), std::string::npos) << traced;

  // Preset so that a write on a miss would show.
  std::string value = "kept";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(IMiniGameBase::getParam(game.params(), "Missing", value));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(value, "kept");
  EXPECT_TRUE(IMiniGameBase::getParam(game.params(), "GameNum", value));
  EXPECT_EQ(value, "MiniGame2");

  // Presence tests say nothing on a miss.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(game.hasParam("Missing", &value));
  EXPECT_FALSE(IMiniGameBase::hasParam(game.params(), "Missing"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(game.hasParam("GameType", nullptr));
  EXPECT_TRUE(game.hasParam("GameType", &value));
  EXPECT_EQ(value, "XUI");
}

TEST_F(MiniGameBaseTest, DefaultsWithoutAStateMachine) {
  ProbeGame game({}, false);
  MouseEventArgs mouse;
  KeyEventArgs key;
  EXPECT_EQ(game.mouseDown(mouse), IMiniGameBase::kGeneralFailure);
  // The top bit is set, so the code is negative as a 32-bit int; the cast compares the bit
  // pattern.
  EXPECT_EQ((unsigned)game.mouseDown(mouse), 0x80004005u);
  EXPECT_FALSE(game.swichState(1));
  EXPECT_EQ(game.getStateMachine(), nullptr);
  EXPECT_EQ(game.getWorld(), nullptr);
  EXPECT_EQ(game.pause() + game.resume() + game.halt() + game.keyDown(key) + game.mouseMove(mouse) +
                game.mouseUp(mouse) + game.interruptTutorial(),
            0);
  EXPECT_FALSE(game.isPaused());
}

TEST_F(MiniGameBaseTest, MouseDownMovesOnFromStateTwoOnlyOnceTheCurrentSlotWasPlayed) {
  ArchiveMess* mess = GetTitleArchiver()->data_of<ArchiveMess>();
  ProbeGame game({}, true);
  ASSERT_TRUE(game.swichState(2));
  MouseEventArgs mouse;

  // Out-of-range slots read false even with every flag set.
  struct Case {
    int current;
    std::array<std::uint8_t, 3> played;
  };
  // Slots count from 0 to 2: current 1 with {1, 0, 1} reads the middle 0, while 3 and -1 fall just
  // outside either end.
  for (Case c : {Case{1, {1, 0, 1}}, Case{3, {1, 1, 1}}, Case{-1, {1, 1, 1}}, Case{0, {0, 1, 1}}}) {
    mess->mCurrentMiniGame = c.current;
    mess->mMiniGamePlayed = c.played;
    EXPECT_FALSE(HasCurrentMiniGamePlayed()) << c.current;
    EXPECT_EQ(game.mouseDown(mouse), 0);
    EXPECT_EQ(game.mMachine.getCurrentState()->getStateID(), 2);
  }
  // Slot 1 played: the game's own switch runs and takes the machine to 3.
  mess->mMiniGamePlayed = {0, 1, 0};
  mess->mCurrentMiniGame = 1;
  int before = game.switches;
  EXPECT_EQ(game.mouseDown(mouse), 1);
  EXPECT_EQ(game.switches, before + 1);
  EXPECT_EQ(game.mMachine.getCurrentState()->getStateID(), 3);
  // Outside state 2 nothing moves.
  EXPECT_EQ(game.mouseDown(mouse), 0);
  // Slot 1 is still marked played, so it is the state that stops this second press.
  EXPECT_EQ(game.mMachine.getCurrentState()->getStateID(), 3);
}

}  // namespace
