/*
 * Checks property paths such as mFriends[2].mToy.mLabel, resolved step by step from a live object.
 * At each pointer or array element the walk goes on in the real class of the object it reaches,
 * not the declared one. The position functions return a pointer to one shared static result that
 * the next resolution overwrites, so a caller that needs it longer copies it or puts it in a
 * PropHandle.
 */
#include "RflxTestTypes.h"

#include <gtest/gtest.h>

using namespace rflx;
using namespace rtest;

namespace {

// The owner's pointers lead to other members of the fixture, so they stay valid for the whole
// test. mFriends[2] and mPack[1] reach the same puppy, so a write through one path is seen through
// the other.
struct Kennel : testing::Test {
  Dog owner;
  Animal cat;
  Animal bird;
  Puppy puppy;
  Item best;
  void SetUp() override {
    puppy.mToy.mLabel = "bone";
    puppy.mAgeWeeks = 9;
    best.mLabel = "stick";
    owner.mFriends = {&cat, &bird, &puppy};
    owner.mPack[1] = &puppy;
  }
};

TEST_F(Kennel, StepsThroughArraysOfPointersIntoTheRealClass) {
  // Animal has no mToy: the element's real class (Puppy) resolves it.
  const PropPosEx* pos = getClassPropertyPositionEx(Dog::_class(), &owner, "mFriends[2].mToy.mLabel");
  ASSERT_NE(pos, nullptr);
  // The position names the class that declares the last property and the object holding it, here
  // the toy inside the puppy and not the owner.
  EXPECT_EQ(pos->klass, Item::_class());
  EXPECT_EQ(pos->object, static_cast<void*>(&puppy.mToy));
  ValueData out;
  ASSERT_EQ(getObjectPropertyByNameEx(&owner, &out, "mFriends[2].mToy.mLabel"), 0);
  EXPECT_STREQ(out.getString(), "bone");

  pos = getClassPropertyPositionEx(Dog::_class(), &owner, "mPack[1].mAgeWeeks");
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(pos->klass, Puppy::_class());
  EXPECT_EQ(pos->object, static_cast<void*>(&puppy));
  // A base property of the element: found in its part of the same object.
  ASSERT_EQ(getObjectPropertyByNameEx(&owner, &out, "mFriends[2].mLegs"), 0);
  ValueData legs(3);
  ASSERT_EQ(setObjectPropertyByNameEx(&owner, &legs, "mPack[1].mLegs"), 0);
  EXPECT_EQ(puppy.mLegs, 3);
  // Cat is only an Animal.
  EXPECT_EQ(getClassPropertyPositionEx(Dog::_class(), &owner, "mFriends[0].mToy"), nullptr);
}

TEST_F(Kennel, IndicesSelectElementsAndAreIgnoredOnSingleValues) {
  owner.mScores = {4, 5, 6};
  ValueData out;
  ASSERT_EQ(getObjectPropertyByNameEx(&owner, &out, "mScores[2]"), 0);
  EXPECT_EQ(out.get<int>(), 6);
  ValueData seven(7);
  ASSERT_EQ(setObjectPropertyByNameEx(&owner, &seven, "mScores[1]"), 0);
  EXPECT_EQ(owner.mScores[1], 7);
  // The extra index adds to the path's own.
  ASSERT_EQ(getObjectPropertyByNameEx(&owner, &out, "mScores[1]", 1), 0);
  EXPECT_EQ(out.get<int>(), 6);
  // A vector index past the end is an ordinary error, code 1, found when the element is read. A
  // fixed array or a negative index stops the program during resolution, as the death tests below
  // show.
  EXPECT_EQ(getObjectPropertyByNameEx(&owner, &out, "mScores[3]"), 1);

  const PropPosEx* pos = getClassPropertyPositionEx(Dog::_class(), &owner, "mLegs[3]");
  ASSERT_NE(pos, nullptr);
  // mLegs is a single value, so the index 3 is dropped and 0 is stored.
  EXPECT_EQ(pos->index, 0u);
  EXPECT_EQ(getClassPropertyPositionEx(Dog::_class(), &owner, "mScores[1"), nullptr);
  EXPECT_DEATH(getClassPropertyPositionEx(Dog::_class(), &owner, "mBytes[4]"), "c array out of range");
  EXPECT_DEATH(getClassPropertyPositionEx(Dog::_class(), &owner, "mScores[-1]"), "can not be negative");
}

TEST_F(Kennel, WhitespaceIsRemovedOnlyWhenResolvingWithAnObject) {
  owner.mToy.mLabel = "rope";
  ValueData out;
  ASSERT_EQ(getObjectPropertyByNameEx(&owner, &out, " mToy . mLabel\n"), 0);
  EXPECT_STREQ(out.getString(), "rope");
  // Without an object the path is taken literally, so the spaces make the lookup fail. The walk
  // then follows declared types: mFriends leads to Animal without an index, while an int element
  // has no properties to step into.
  EXPECT_EQ(getClassPropertyEx(Dog::_class(), " mToy . mLabel"), nullptr);
  EXPECT_EQ(getClassPropertyEx(Dog::_class(), "mToy.mLabel"), getClassProperty(Item::_class(), "mLabel"));
  EXPECT_EQ(getClassPropertyEx(Dog::_class(), "mFriends.mLegs"), getClassProperty(Animal::_class(), "mLegs"));
  EXPECT_EQ(getClassPropertyEx(Dog::_class(), "mScores.mLegs"), nullptr);
  EXPECT_EQ(getClassPropertyEx(Dog::_class(), "mNoSuch"), nullptr);
}

TEST_F(Kennel, NullPointersEndTheWalk) {
  ValueData out;
  EXPECT_EQ(getClassPropertyPositionEx(Dog::_class(), &owner, "mBest.mLabel"), nullptr);
  // Code 13 covers both a null pointer on the way and an unknown name, so it does not tell the
  // caller which one it was.
  EXPECT_EQ(getObjectPropertyByNameEx(&owner, &out, "mBest.mLabel"), 13);
  unsigned size = 0;
  EXPECT_EQ(operateObjectPropertyByNameEx(&owner, "mBest.mLabel", po_size, &size), 13);
  owner.mBest = &best;
  ASSERT_EQ(getObjectPropertyByNameEx(&owner, &out, "mBest.mLabel"), 0);
  EXPECT_STREQ(out.getString(), "stick");
  EXPECT_EQ(getObjectPropertyByNameEx(&owner, &out, "mNoSuch.mLabel"), 13);
}

TEST_F(Kennel, OperationsThroughPositions) {
  unsigned size = 0;
  ASSERT_EQ(operateObjectPropertyByNameEx(&owner, "mPack[1].mTricks", po_size, &size), 0);
  EXPECT_EQ(size, 0u);
  ValueData trick("roll");
  ASSERT_EQ(operateObjectPropertyByNameEx(&owner, "mFriends[2].mTricks", po_push_back, &trick), 0);
  EXPECT_EQ(puppy.mTricks.back(), "roll");

  // Copied out of the shared static result because the test changes it. A position without an
  // object, or no position at all, gives 11.
  PropPosEx pos = *getClassPropertyPositionEx(Dog::_class(), &owner, "mScores");
  EXPECT_EQ(operateObjectPropertyEx(&pos, po_size, &size), 0);
  pos.object = nullptr;
  EXPECT_EQ(operateObjectPropertyEx(&pos, po_size, &size), 11);
  EXPECT_EQ(operateObjectPropertyEx(nullptr, po_size, &size), 11);
}

TEST_F(Kennel, HandlesOwnTheirCopy) {
  PropHandle first(getClassPropertyPositionEx(Dog::_class(), &owner, "mFriends[2].mToy"));
  ASSERT_FALSE(first.empty());
  PropHandle second(first);
  PropHandle third;
  third = second;
  second.clear();
  EXPECT_TRUE(second.empty());
  // The next resolution overwrites the shared static result, not the handles.
  getClassPropertyPositionEx(Dog::_class(), &owner, "mScores");
  // Dog declares mToy, so the class is Dog although the object is the whole puppy.
  EXPECT_EQ(first.get()->klass, Dog::_class());
  EXPECT_EQ(first.get()->object, static_cast<void*>(&puppy));
  EXPECT_EQ(third.get()->object, static_cast<void*>(&puppy));
  // Assigning a handle to itself must not release its copy before reading it.
  third = third;
  EXPECT_FALSE(third.empty());
  third = second;
  EXPECT_TRUE(third.empty());
  PropHandle fromPos(getClassPropertyPosition(Dog::_class(), "mScores"));
  ASSERT_FALSE(fromPos.empty());
  // A position resolved from the class alone carries no object.
  EXPECT_EQ(fromPos.get()->object, nullptr);
  EXPECT_TRUE(PropHandle(static_cast<const PropPos*>(nullptr)).empty());
}

}  // namespace
