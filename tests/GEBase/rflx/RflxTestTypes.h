#pragma once
// Test-only reflected classes using every property kind, a class chain with a
// non-reflected first base (so reflected parts sit at non-zero offsets), an
// abstract class, a final class and two enumerations sharing an item name.
#include "GEBase/Rflx/Rflx.h"

#include <deque>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace rtest {

enum Colour { Red = 1, Green = 2, Blue = 4 };
RFLX_ENUM(Colour, "Colour", RFLX_ENUM_ITEM(Colour, Red), RFLX_ENUM_ITEM(Colour, Green),
          RFLX_ENUM_ITEM(Colour, Blue))

enum class Palette { Magenta = 0, Red = 7 };
RFLX_ENUM(Palette, "Palette", RFLX_ENUM_ITEM(Palette, Magenta), RFLX_ENUM_ITEM(Palette, Red))

// A nested reflected object without virtual functions.
class Item : public rflx::RttiBind<Item, rflx::RflxObject> {
  RFLX_CLASS(Item)
  RFLX_PROPERTIES(Item, RFLX_PROP(mLabel), RFLX_PROP(mWeight))
  std::string mLabel;
  int mWeight = 0;
};

class Animal : public rflx::RttiBind<Animal, rflx::RflxDynamicObject> {
  RFLX_CLASS(Animal)
  RFLX_PROPERTIES(Animal, RFLX_PROP_EX(mName, "Identity", "none"), RFLX_PROP_EX(mLegs, nullptr, 4),
                  RFLX_PROP_GROUP(mColour, "Identity"))
  std::string mName;
  int mLegs = 0;
  Colour mColour = Red;
};

// Not reflected, polymorphic and first: every reflected part of Dog lies
// behind it.
struct Mixin {
  virtual ~Mixin() = default;
  virtual int tag() const { return 1; }
  double mPad[3] = {1, 2, 3};
};

class Dog : public Mixin, public rflx::RttiBind<Dog, Animal> {
  RFLX_CLASS(Dog)
  RFLX_PROPERTIES(Dog, RFLX_PROP(mGood), RFLX_PROP(mInitial), RFLX_PROP(mShort), RFLX_PROP(mLong),
                  RFLX_PROP(mLLong), RFLX_PROP(mWide), RFLX_PROP(mUChar), RFLX_PROP(mUShort),
                  RFLX_PROP(mUInt), RFLX_PROP(mULong), RFLX_PROP(mULLong), RFLX_PROP_EX(mSpeed, nullptr, 2.5),
                  RFLX_PROP(mDouble), RFLX_PROP(mWName), RFLX_PROP(mPalette), RFLX_PROP(mBytes),
                  RFLX_PROP(mScores), RFLX_PROP(mTricks), RFLX_PROP(mQueue), RFLX_PROP(mBag), RFLX_PROP(mToy),
                  RFLX_PROP(mBest), RFLX_PROP(mFriends), RFLX_PROP(mPack), RFLX_PROP(mRaw))
  bool mGood = false;
  char mInitial = 0;
  short mShort = 0;
  long mLong = 0;
  long long mLLong = 0;
  wchar_t mWide = 0;
  unsigned char mUChar = 0;
  unsigned short mUShort = 0;
  unsigned int mUInt = 0;
  unsigned long mULong = 0;
  unsigned long long mULLong = 0;
  float mSpeed = 0;
  double mDouble = 0;
  std::wstring mWName;
  Palette mPalette = Palette::Magenta;
  rflx::FArray<unsigned char, 4> mBytes;
  std::vector<int> mScores;
  std::list<std::string> mTricks;
  std::deque<Colour> mQueue;
  std::map<std::string, Item*> mBag;
  Item mToy;
  Item* mBest = nullptr;
  std::vector<Animal*> mFriends;
  rflx::FArray<Animal*, 3> mPack;
  void* mRaw = nullptr;
};

class Puppy : public rflx::RttiBind<Puppy, Dog> {
  RFLX_CLASS(Puppy)
  RFLX_PROPERTIES(Puppy, RFLX_PROP(mAgeWeeks))
  int mAgeWeeks = 0;
};

class Shape : public rflx::RttiBind<Shape, rflx::RflxDynamicObject> {
  RFLX_CLASS(Shape)
  virtual int sides() const = 0;
};

class Sealed : public rflx::RttiBind<Sealed, rflx::RflxObject> {
  RFLX_CLASS(Sealed)
};

// Throws from its constructor once armed.
class Fragile : public rflx::RttiBind<Fragile, rflx::RflxObject> {
  RFLX_CLASS(Fragile)
  static bool sArmed;
  Fragile() {
    if (sArmed) throw 1;
  }
};

// Slot values recorded by the static initialisers of RflxTestTypes.cpp.
extern bool gPuppyQueuedBeforeInit;
extern rflx::ErrorCode gSecondItemRegistration;
extern rflx::ErrorCode gInitializeResult;

}  // namespace rtest
