/*
 * Steps a state machine through transitions, forced switches, refused additions and destruction,
 * and compares the exact order of calls its states receive. The Logged states write their hook
 * calls and their own deletion to one shared log, which the tests clear whenever only the
 * following calls should count. A state's answer, fixed when it is built, steers the steps;
 * switchState and reset act between them.
 */
#include "GEBase/FSM.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;

// Logs its hooks; asks for `wish` every step.
struct Logged : FSMState {
  Logged(int id, int wish) : FSMState(id), wish(wish) {}
  ~Logged() override { gLog.push_back("delete" + std::to_string(mStateID)); }
  void enter() override { gLog.push_back("enter" + std::to_string(mStateID)); }
  void exit() override { gLog.push_back("exit" + std::to_string(mStateID)); }
  void update(float) override { gLog.push_back("update" + std::to_string(mStateID)); }
  int checkTransitions(float) override { return wish; }
  // Id given back by checkTransitions; a state that names its own id stays current.
  int wish;
};

struct FSMTest : testing::Test {
  void SetUp() override { gLog.clear(); }
  FSMMachine m{100};
};

TEST_F(FSMTest, FirstStepEntersDefaultAndIgnoresItsWish) {
  auto* one = new Logged(1, 2);
  m.addState(one);
  m.addState(new Logged(2, 2));
  m.setDefaultState(one);
  m.update(0.1f);
  EXPECT_EQ(gLog, (std::vector<std::string>{"enter1", "update1"}));

  gLog.clear();
  m.update(0.1f);  // the wish is acted on one step later
  EXPECT_EQ(gLog, (std::vector<std::string>{"exit1", "enter2", "update2"}));
  EXPECT_EQ(m.getPreviousState(), one);
  EXPECT_EQ(m.getCurrentState()->mStateID, 2);
}

TEST_F(FSMTest, WishForUnknownOrCurrentIdChangesNothing) {
  for (int wish : {7, 1}) {
    FSMMachine machine(0);
    auto* one = new Logged(1, wish);
    machine.addState(one);
    machine.setDefaultState(one);
    machine.update(0.f);
    // Drops the first step's enter1 and update1, and in the second round also the delete1 logged
    // when the first round's machine went out of scope.
    gLog.clear();
    machine.update(0.f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"update1"})) << "wish " << wish;
    gLog.clear();
  }
}

TEST_F(FSMTest, DefaultWishOfZeroMovesToStateZero) {
  auto* one = new Logged(1, 0);
  auto* zero = new FSMState(0);  // plain state: answers 0 itself
  m.addState(one);
  m.addState(zero);
  m.setDefaultState(one);
  m.update(0.f);
  m.update(0.f);
  EXPECT_EQ(m.getCurrentState(), zero);
  m.update(0.f);
  EXPECT_EQ(m.getCurrentState(), zero);
}

TEST_F(FSMTest, ForcedSwitches) {
  auto* one = new Logged(1, 1);
  auto* two = new Logged(2, 2);
  m.addState(one);
  m.addState(two);
  m.setDefaultState(one);

  EXPECT_FALSE(m.switchState(9));
  EXPECT_TRUE(m.switchState(2));  // no current state: no enter
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(m.getCurrentState(), two);

  EXPECT_TRUE(m.switchState(2));  // already current
  EXPECT_TRUE(gLog.empty());

  EXPECT_TRUE(m.switchState(1));
  EXPECT_EQ(gLog, (std::vector<std::string>{"exit2", "enter1"}));
  EXPECT_EQ(m.getPreviousState(), two);

  gLog.clear();
  m.reset();  // the next step enters the default again
  m.update(0.f);
  // The log was cleared before the reset, so the exact match also shows that reset calls no exit
  // on state 1.
  EXPECT_EQ(gLog, (std::vector<std::string>{"enter1", "update1"}));
}

TEST_F(FSMTest, DuplicateIdIsRefusedAndLeftToTheCaller) {
  auto* first = new Logged(1, 1);
  // A refused state still belongs to the caller, so the unique_ptr deletes it; the accepted one
  // must stay a bare pointer, because the machine deletes it.
  std::unique_ptr<Logged> second(new Logged(1, 1));
  EXPECT_TRUE(m.addState(first));
  EXPECT_FALSE(m.addState(second.get()));
  EXPECT_FALSE(m.addState(nullptr));
  EXPECT_EQ(m.getState(1), first);
  EXPECT_EQ(m.stateCount(), 1);
}

TEST(FSMOwnership, MachineDeletesItsStatesAndNestedMachinesRun) {
  gLog.clear();
  {
    FSMMachine outer(0);
    auto* inner = new FSMMachine(5);
    auto* leaf = new Logged(3, 3);
    inner->addState(leaf);
    inner->setDefaultState(leaf);
    outer.addState(inner);
    outer.setDefaultState(inner);
    outer.update(0.f);
    EXPECT_EQ(gLog, (std::vector<std::string>{"enter3", "update3"}));
    gLog.clear();
  }
  // Only the outer machine is destroyed directly here, so a single delete3 means that it deleted
  // inner, and inner deleted leaf exactly once.
  EXPECT_EQ(gLog, (std::vector<std::string>{"delete3"}));
}

TEST(FSMOwnership, EmptyMachineStepDoesNothingWithoutDefault) {
  FSMMachine m(0);
  m.update(1.f);
  EXPECT_EQ(m.getCurrentState(), nullptr);
}

}  // namespace
