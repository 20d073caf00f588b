/*
 * Checks the class registry: start-up order, class records, ancestry and casts, instance counts,
 * creation by name, late registration and data handlers. The classes come from RflxTestTypes.h and
 * are already registered when the tests run. One registry serves the whole process, so tests
 * compare counts with a baseline and take back the subclasses and handlers they add. Calls that
 * can fail return 0 for success and otherwise a code naming the reason.
 */
#include "RflxTestTypes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rflx;
using namespace rtest;

namespace {

// Drops type and const so that addresses can be subtracted in bytes.
char* bytes(const void* p) { return const_cast<char*>(static_cast<const char*>(p)); }
// Unsigned, so the second address must not lie below the first. Callers cast to the wanted base
// before passing a pointer, because the conversion to void* keeps whatever address it is given.
size_t distance(const void* from, const void* to) { return static_cast<size_t>(bytes(to) - bytes(from)); }

TEST(RflxRegistry, StartupRegistersQueuedClassesWhateverTheirOrder) {
  EXPECT_EQ(gInitializeResult, 0);
  EXPECT_TRUE(gPuppyQueuedBeforeInit);
  EXPECT_EQ(gSecondItemRegistration, 0);
  for (const char* name : {"Rflxable", "RflxObject", "RflxDynamicObject", "Animal", "Dog", "Puppy", "Item"})
    EXPECT_NE(findClass(name), nullptr) << name;
  EXPECT_EQ(Puppy::_class(), findClass("Puppy"));
  // A class may be queued before its base, so the links are checked as well as the names. Rflxable
  // is the root and has no base.
  EXPECT_EQ(getBaseClass(Puppy::_class()), Dog::_class());
  EXPECT_EQ(getBaseClass(Dog::_class()), Animal::_class());
  EXPECT_EQ(getBaseClass(findClass("Rflxable")), nullptr);
  EXPECT_EQ(initialize(), 0);  // a second start changes nothing
}

TEST(RflxRegistry, ClassRecordsDescribeTheCompilersLayout) {
  Puppy puppy;
  const RflxObject* object = &puppy;
  EXPECT_EQ(object->rflxClass(), Puppy::_class());
  EXPECT_EQ(getObjectStart(object), static_cast<void*>(&puppy));
  // Dog's reflected chain lies behind its non-reflected, polymorphic first base.
  EXPECT_GT(getObjectOffset(Dog::_class()), 0);
  EXPECT_EQ(static_cast<size_t>(getObjectOffset(Dog::_class())), distance(&puppy, object));

  ClassInfo info;
  ASSERT_EQ(getClassInfo(Dog::_class(), &info), 0);
  EXPECT_STREQ(info.className, "Dog");
  EXPECT_STREQ(info.baseClassName, "Animal");
  // Animal does not start where Dog starts, so the record has to carry the real distance between
  // them.
  EXPECT_EQ(static_cast<size_t>(info.baseOffset), distance(static_cast<Dog*>(&puppy), static_cast<Animal*>(&puppy)));
  EXPECT_TRUE(isPolymorphic(Dog::_class()));
  EXPECT_FALSE(isPolymorphic(Item::_class()));
  EXPECT_EQ(getClassFlags(Shape::_class()) & cf_abstract, cf_abstract);
  ASSERT_EQ(getObjectClass(&puppy, &info), 0);
  EXPECT_STREQ(info.className, "Puppy");
  // Only properties the class itself declares are counted: Puppy adds one, and those of Dog and
  // Animal are left out.
  EXPECT_EQ(info.propCount, 1u);
}

TEST(RflxRegistry, KindOfAndCastsFollowEveryAncestorAcrossMultipleBases) {
  Puppy puppy;
  // Both arrays run from the most derived class to the root and must keep the same order. The
  // expected answers come from the indices: to >= from means same class or ancestor, to > from
  // means strict ancestor.
  _Class* classes[] = {Puppy::_class(), Dog::_class(), Animal::_class(), RflxDynamicObject::_class(),
                       RflxObject::_class(), findClass("Rflxable")};
  const void* parts[] = {&puppy, static_cast<Dog*>(&puppy), static_cast<Animal*>(&puppy),
                         static_cast<RflxDynamicObject*>(&puppy), static_cast<RflxObject*>(&puppy),
                         static_cast<Rflxable*>(&puppy)};
  for (size_t from = 0; from < 6; ++from) {
    for (size_t to = 0; to < 6; ++to) {
      SCOPED_TRACE(testing::Message() << getClassName(classes[from]) << " -> " << getClassName(classes[to]));
      // Starts at a value that is no expected answer, so an offset that was never written shows
      // up.
      size_t offset = 99;
      EXPECT_EQ(isKindOfEx(classes[from], classes[to], &offset), to >= from);
      if (to >= from) {
        EXPECT_EQ(offset, distance(parts[from], parts[to]));
      }
      EXPECT_EQ(isDerivesFrom(classes[from], classes[to]), to > from);
      // Up and down casts between the parts, computed by the compiler above.
      EXPECT_EQ(dynamicCast(classes[from], parts[from], classes[to]), parts[to]);
    }
  }
  EXPECT_TRUE(isInstanceOf(&puppy, Animal::_class()));
  EXPECT_FALSE(isInstanceOf(&puppy, Item::_class()));
  Item item;
  EXPECT_EQ(dynamicCast(Item::_class(), &item, Dog::_class()), nullptr);
  EXPECT_EQ(cast2Base(Dog::_class(), static_cast<Dog*>(&puppy)), static_cast<void*>(static_cast<Animal*>(&puppy)));
}

// An instance counts for its own class and for the classes above it. Two puppies and one dog raise
// Puppy by 2, but Dog and Animal by 3. Baselines are read first because other instances may be
// alive.
TEST(RflxRegistry, InstancesAreCountedAtEveryLevelOfTheChain) {
  unsigned dogs = getClassInstanceCount(Dog::_class());
  unsigned animals = getClassInstanceCount(Animal::_class());
  unsigned puppies = getClassInstanceCount(Puppy::_class());
  {
    Puppy a;
    Puppy b(a);  // a copy is counted and keeps its own class
    Dog c;
    EXPECT_EQ(getClassInstanceCount(Puppy::_class()), puppies + 2);
    EXPECT_EQ(getClassInstanceCount(Dog::_class()), dogs + 3);
    EXPECT_EQ(getClassInstanceCount(Animal::_class()), animals + 3);
    // Assignment copies the members but not the class, so c stays a Dog and the counts return to
    // their baselines after the block.
    c = b;
    EXPECT_EQ(static_cast<RflxObject&>(c).rflxClass(), Dog::_class());
  }
  EXPECT_EQ(getClassInstanceCount(Dog::_class()), dogs);
  EXPECT_EQ(getClassInstanceCount(Animal::_class()), animals);
}

TEST(RflxRegistry, CreatesAndDestroysObjectsByClass) {
  RflxObject* object = nullptr;
  ASSERT_EQ(createObject("Puppy", &object), 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->rflxClass(), Puppy::_class());
  // The returned pointer is the RflxObject part, which does not lie at the front of a Puppy. The
  // start of the whole object is needed before the cast from void*.
  Puppy* puppy = static_cast<Puppy*>(getObjectStart(object));
  puppy->mAgeWeeks = 3;  // a real, usable Puppy
  EXPECT_EQ(puppy->tag(), 1);
  EXPECT_EQ(destroyObject(object), 0);
  EXPECT_EQ(destroyObject(nullptr), 0);

  // The codes keep the causes apart: 7 for an abstract class, 6 for an unknown name, -1 when
  // nothing can create the object.
  EXPECT_EQ(createObject("Shape", &object), 7);
  EXPECT_EQ(createObject("NoSuchClass", &object), 6);
  // The library's own classes have no creation function.
  EXPECT_EQ(createObject("RflxObject", &object), -1);

  Fragile::sArmed = true;
  // A non-null start value shows that a failed creation resets the caller's pointer to null.
  object = reinterpret_cast<RflxObject*>(1);
  EXPECT_EQ(createObject(Fragile::_class(), &object), -1);
  EXPECT_EQ(object, nullptr);
  Fragile::sArmed = false;
}

TEST(RflxRegistry, LateRegistrationsTakeEffectAtOnceAndAreChecked) {
  static _Class* late = nullptr;
  static _Class* sealedChild = nullptr;
  static _Class* orphan = nullptr;
  ClassInfo info = {};
  info.className = "LateItem";
  info.baseClassName = "Item";
  ASSERT_EQ(registerClass(&info, &late), 0);
  EXPECT_EQ(late, findClass("LateItem"));
  EXPECT_TRUE(isDerivesFrom(late, Item::_class()));
  // The mark stands for a class still waiting in the queue. After start-up the slot must receive
  // the real record at once.
  EXPECT_FALSE(late == nullptr || late == queuedClassMark());
  EXPECT_EQ(getChildrenNum(Item::_class()), 1u);
  EXPECT_EQ(*getFirstChildren(Item::_class()), late);

  _Class* again = nullptr;
  // The name is already taken, so the call fails with 5 and leaves the new slot null.
  EXPECT_EQ(registerClass(&info, &again), 5);
  EXPECT_EQ(again, nullptr);

  info.className = "SealedChild";
  info.baseClassName = "Sealed";
  EXPECT_EQ(registerClass(&info, &sealedChild), 10);
  EXPECT_EQ(findClass("SealedChild"), nullptr);

  info.className = "Orphan";
  info.baseClassName = "NoSuchBase";
  // Once the registry runs, an unknown base is refused with 9 instead of being queued until it
  // appears.
  EXPECT_EQ(registerClass(&info, &orphan), 9);

  // A class registered at start-up stays while the registry runs; a late one
  // with live subclasses or instances stays too.
  EXPECT_EQ(unregisterClass("Item"), 8);
  EXPECT_EQ(unregisterClass("NoSuchClass"), 6);
  static _Class* grandChild = nullptr;
  info.className = "LateGrandChild";
  info.baseClassName = "LateItem";
  ASSERT_EQ(registerClass(&info, &grandChild), 0);
  EXPECT_EQ(unregisterClass("LateItem"), 4);
  // Removes the class together with its subclasses, where unregisterClass just refused with 4.
  // Item ends up without children again.
  EXPECT_EQ(unregisterRootClass("LateItem"), 0);
  EXPECT_EQ(findClass("LateItem"), nullptr);
  EXPECT_EQ(findClass("LateGrandChild"), nullptr);
  EXPECT_EQ(getChildrenNum(Item::_class()), 0u);
  EXPECT_EQ(getFirstChildren(Item::_class()), nullptr);
}

// A handler reports its name and class through function pointers, so these small functions stand
// in for them.
const char* itemName() { return "Item"; }
const char* otherName() { return "Dog"; }
_Class* itemClass() { return Item::_class(); }

TEST(RflxRegistry, DataHandlerIsReplacedOnlyByOneNamingTheClass) {
  CustomDataHandler good = *BaseCustomDataHandler<Item, true>::defaultHandler();
  good.name = &itemName;
  good.klass = &itemClass;
  CustomDataHandler wrong = good;
  wrong.name = &otherName;
  const CustomDataHandler* old = &good;
  EXPECT_TRUE(setClassDataHandler(Item::_class(), &good, &old));
  EXPECT_EQ(old, nullptr);
  // The name does not match the class, so the handler is refused, but the current one is still
  // reported through old.
  EXPECT_FALSE(setClassDataHandler(Item::_class(), &wrong, &old));
  EXPECT_EQ(old, &good);
  EXPECT_EQ(getClassDataHandler(Item::_class()), &good);
  // A null handler clears the entry. This has to happen before the test returns, because the
  // registry holds the address of a local variable.
  EXPECT_TRUE(setClassDataHandler(Item::_class(), nullptr, nullptr));
  EXPECT_EQ(getClassDataHandler(Item::_class()), nullptr);
}

TEST(RflxRegistry, RemoveNamespaceKeepsThePartAfterTheLastSeparator) {
  EXPECT_STREQ(removeNamespace("a::b::Cls"), "Cls");
  EXPECT_STREQ(removeNamespace("Cls"), "Cls");
  EXPECT_STREQ(removeNamespace("a::"), "");
}

}  // namespace
