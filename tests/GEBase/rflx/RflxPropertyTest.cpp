/*
 * Checks reading, writing, listing and defaulting properties by name. A call finds the record in
 * the object's class or its bases, moves to the part of the object that class describes, and
 * converts between ValueData and the member's type. Dog and Puppy supply the member kinds, Watched
 * records the messages sent around each access, and Triple shows that a plain struct works with a
 * hand-built table. Failures come back as codes, such as 13 for an unknown name, 1 for an index
 * out of range and 3 for an operation the container lacks.
 */
#include "RflxTestTypes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

using namespace rflx;
using namespace rtest;

namespace {

// A class registered after start-up with a message handler that records the
// messages and answers as the test asks.
class Watched : public RttiBind<Watched, RflxObject> {
  RFLX_CLASS(Watched)
  RFLX_PROPERTIES(Watched, RFLX_PROP_EX(mValue, nullptr, 7), RFLX_PROP(mText))
  int mValue = 0;
  std::string mText;

  // The handler is a plain function, so what it records and how it answers is kept in static
  // members shared by all instances.
  static std::vector<unsigned> sSeen;
  static unsigned sAnswerId;     // message to mark handled
  static unsigned sAnswerFlags;  // flags to set on it
  // Notes the id of each message, then answers only the one chosen by sAnswerId. The decision
  // travels back through handled and flags; the return value stays 0.
  static ErrorCode onMessage(Message* msg, void*) {
    sSeen.push_back(msg->id);
    if (msg->id == sAnswerId) {
      msg->handled = true;
      // The type behind params depends on the message id, so each cast stands behind its own id
      // check.
      if (msg->id == msg_property_pre_write) static_cast<MsgPropertyWrite*>(msg->params)->flags = sAnswerFlags;
      if (msg->id == msg_property_pre_read) static_cast<MsgPropertyRead*>(msg->params)->flags = sAnswerFlags;
    }
    return 0;
  }
  // Registers the class on the first call only, since a name can be registered just once. The
  // recorded ids and the answers are reset on each call, so a test must call this before it uses
  // the class.
  static void registerOnce() {
    static ErrorCode r = [] {
      unsigned count = 0;
      ClassInfo info = {};
      info.className = "Watched";
      info.baseClassName = "RflxObject";
      info.msgHandler = &onMessage;
      info.create = &_createInstance;
      info.destroy = &_destroyInstance;
      // Has to come before propCount is set, because this call fills in count.
      info.propDefs = _getPropDefs(&count);
      info.propCount = count;
      return registerClass(&info, &_class());
    }();
    ASSERT_EQ(r, 0);
    sSeen.clear();
    // The messages seen here have ids from 1 to 5, so 0 answers none of them.
    sAnswerId = 0;
    sAnswerFlags = 0;
  }
};
std::vector<unsigned> Watched::sSeen;
unsigned Watched::sAnswerId = 0;
unsigned Watched::sAnswerFlags = 0;

TEST(RflxProperty, RecordsDescribeEveryMemberKind) {
  struct Expect {
    const char* name;
    unsigned kind;
    // For a map, item is the key type: mBag has text keys and pointer values.
    ValueDataType value, item;
    unsigned flags;
  } expected[] = {
      {"mGood", pk_value, vdt_bool, vdt_bool, 0},
      {"mLong", pk_value, vdt_long, vdt_long, 0},
      {"mWName", pk_value, vdt_wstring, vdt_wstring, 0},
      {"mPalette", pk_value, vdt_enum, vdt_enum, pf_enum},
      {"mBytes", pk_fixed_array, vdt_uchar, vdt_uchar, 0},
      {"mScores", pk_vector, vdt_int, vdt_int, 0},
      {"mTricks", pk_sequence, vdt_string, vdt_char, 0},
      {"mBag", pk_map, vdt_pointer, vdt_string, 0x301},
      {"mToy", pk_value, vdt_custom, vdt_custom, 0x300},
      {"mBest", pk_value, vdt_pointer, vdt_pointer, 0x301},
      {"mPack", pk_fixed_array, vdt_pointer, vdt_pointer, 0x301},
      {"mRaw", pk_value, vdt_pointer, vdt_pointer, pf_pointer},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.name);
    const PropDef* d = getClassProperty(Dog::_class(), e.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind, e.kind);
    EXPECT_EQ(d->valueType, e.value);
    EXPECT_EQ(d->itemType, e.item);
    EXPECT_EQ(d->valueFlags, e.flags);
    // Finding the record again by its id must give the same address, not just an equal record.
    EXPECT_EQ(getClassPropertyDefById(Dog::_class(), d->id), d);
  }
  // Wrapped in std::string so that the text is compared, not the pointers.
  EXPECT_EQ(getClassProperty(Dog::_class(), "mBag")->valueHandler->name(), std::string("Item"));
  EXPECT_STREQ(getClassProperty(Dog::_class(), "mPalette")->valueEnum->name, "Palette");
  unsigned count = 0;
  getClassPropDef(Dog::_class(), &count);
  // Ids start at 0, so the count itself is the first id without a record.
  EXPECT_EQ(getClassPropertyDefById(Dog::_class(), count), nullptr);
  // Looking up an id covers only what the class itself declares, unlike access by name, which goes
  // on into the bases.
  EXPECT_EQ(getClassPropertyId(Dog::_class(), "mName"), -1);  // declared by the base
  EXPECT_EQ(getClassPropertyId(Animal::_class(), "mName"), 0);
}

TEST(RflxProperty, BasePropertiesAreFoundInTheirPartAcrossMultipleBases) {
  Puppy puppy;
  const PropPos* pos = getObjectPropertyPosition(&puppy, "mLegs");
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(pos->klass, Animal::_class());
  // The offset leads to the Animal part inside the puppy, not to mLegs itself.
  EXPECT_EQ(pos->offset, static_cast<size_t>(reinterpret_cast<char*>(static_cast<Animal*>(&puppy)) -
                                             reinterpret_cast<char*>(&puppy)));
  // The last argument decides whether bases are searched too. A null class stands for the object's
  // own, which is why the next call fails in the same way.
  EXPECT_EQ(getObjectPropertyPosition(&puppy, "mLegs", Puppy::_class(), false), nullptr);
  EXPECT_EQ(getObjectPropertyPosition(&puppy, "mLegs", nullptr, false), nullptr);
  EXPECT_NE(getObjectPropertyPosition(&puppy, "mLegs", Animal::_class(), true), nullptr);
  // The search only goes up from the given class, so a property declared by Dog is not found from
  // Animal.
  EXPECT_EQ(getObjectPropertyPosition(&puppy, "mGood", Animal::_class(), true), nullptr);

  ValueData v(6);
  ASSERT_EQ(setObjectPropertyByName(&puppy, &v, "mLegs"), 0);
  EXPECT_EQ(puppy.mLegs, 6);
  ASSERT_EQ(setObjectPropertyByName(&puppy, &v, "mAgeWeeks"), 0);
  EXPECT_EQ(puppy.mAgeWeeks, 6);
  EXPECT_EQ(setObjectPropertyByName(&puppy, &v, "mNoSuch"), 13);

  void* ref = nullptr;
  ASSERT_EQ(getObjectPropertyRefByName(&puppy, &ref, "mColour"), 0);
  EXPECT_EQ(ref, static_cast<void*>(&puppy.mColour));
  EXPECT_EQ(getObjectPropertyRefByName(&puppy, &ref, "mNoSuch"), 13);
}

TEST(RflxProperty, ReadsAndWritesEveryValueKindByName) {
  Dog dog;
  struct Case {
    const char* name;
    ValueData in;
  };
  Item toy;
  toy.mLabel = "ball";
  ValueData toyValue(&toy, BaseCustomDataHandler<Item, true>::defaultHandler());
  ValueData palette;
  // The value 7 belongs to Palette::Red, as the check on the member below confirms.
  palette.assign(7, findEnumInfo("Palette"));
  // Each value already has its member's type, and several need the full width: 4000000000 does not
  // fit a signed int, 60000 does not fit a signed 16-bit short, and the shift by 40 needs a 64-bit
  // long.
  Case cases[] = {{"mGood", ValueData(true)},
                  {"mInitial", ValueData(static_cast<char>('q'))},
                  {"mShort", ValueData(static_cast<short>(-3))},
                  {"mLong", ValueData(static_cast<long>(1) << 40)},
                  {"mLLong", ValueData(-5LL)},
                  {"mWide", ValueData(static_cast<wchar_t>(0x263A))},
                  {"mUChar", ValueData(static_cast<unsigned char>(250))},
                  {"mUShort", ValueData(static_cast<unsigned short>(60000))},
                  {"mUInt", ValueData(4000000000u)},
                  {"mULong", ValueData(static_cast<unsigned long>(1) << 50)},
                  {"mULLong", ValueData(7ULL)},
                  {"mSpeed", ValueData(0.5f)},
                  {"mDouble", ValueData(0.25)},
                  {"mWName", ValueData(L"rex")},
                  {"mName", ValueData("Rex")},
                  {"mPalette", palette},
                  {"mRaw", ValueData(static_cast<const void*>(&dog))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(setObjectPropertyByName(&dog, &c.in, c.name), 0);
    ValueData out;
    ASSERT_EQ(getObjectPropertyByName(&dog, &out, c.name), 0);
    EXPECT_EQ(out.type, c.in.type);
    EXPECT_TRUE(out == c.in);
  }
  // Looks at the members directly, since a write and a read with the same mistake would still
  // agree with each other.
  EXPECT_EQ(dog.mLong, 1L << 40);
  EXPECT_EQ(dog.mPalette, Palette::Red);
  EXPECT_EQ(dog.mRaw, &dog);

  // A nested reflected object travels by value.
  ASSERT_EQ(setObjectPropertyByName(&dog, &toyValue, "mToy"), 0);
  EXPECT_EQ(dog.mToy.mLabel, "ball");
  ValueData out;
  ASSERT_EQ(getObjectPropertyByName(&dog, &out, "mToy"), 0);
  ASSERT_EQ(out.type, vdt_custom);
  EXPECT_EQ(static_cast<Item*>(out.getCustomObject())->mLabel, "ball");
  EXPECT_EQ(static_cast<RflxObject*>(static_cast<Item*>(out.getCustomObject()))->rflxClass(), Item::_class());

  // Numbers convert to the member's type; text converts when it can.
  ValueData number(3.9);
  // Conversion to an integer drops the fraction, so 3.9 becomes 3 and is not rounded to 4.
  ASSERT_EQ(setObjectPropertyByName(&dog, &number, "mShort"), 0);
  EXPECT_EQ(dog.mShort, 3);
  ValueData text("41");
  ASSERT_EQ(setObjectPropertyByName(&dog, &text, "mUInt"), 0);
  EXPECT_EQ(dog.mUInt, 41u);
  ValueData word("many");
  // Text that is not a number fails with -1 and leaves the 41 from the write before.
  EXPECT_EQ(setObjectPropertyByName(&dog, &word, "mUInt"), -1);
  EXPECT_EQ(dog.mUInt, 41u);
  ASSERT_EQ(setObjectPropertyByName(&dog, &number, "mName"), 0);
  EXPECT_EQ(dog.mName, "3.9");
  // An enumeration member takes values of its own enumeration only.
  ValueData colour;
  colour.assign(Blue, findEnumInfo("Colour"));
  // A value of another enumeration reports success yet changes nothing, so the return code alone
  // does not prove that the member was written.
  EXPECT_EQ(setObjectPropertyByName(&dog, &colour, "mPalette"), 0);
  EXPECT_EQ(dog.mPalette, Palette::Red);
  EXPECT_EQ(setObjectPropertyByName(&dog, &colour, "mColour"), 0);
  EXPECT_EQ(dog.mColour, Blue);
}

// The text is read according to the member's type: enumerator names work with or without their
// scope, TRUE is accepted in capitals, a char takes the letter itself, and an unsigned char takes
// a number.
TEST(RflxProperty, WritesFromText) {
  Dog dog;
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"mColour", "Green"}, {"mPalette", "Palette::Red"}, {"mSpeed", "1.25"}, {"mGood", "TRUE"},
               {"mInitial", "A"},    {"mName", "Spot"},            {"mUChar", "200"}};
  for (const Case& c : cases) ASSERT_EQ(setObjectPropertyByNameFromString(&dog, c.name, c.text), 0) << c.name;
  EXPECT_EQ(dog.mColour, Green);
  EXPECT_EQ(dog.mPalette, Palette::Red);
  EXPECT_EQ(dog.mSpeed, 1.25f);
  EXPECT_TRUE(dog.mGood);
  EXPECT_EQ(dog.mInitial, 'A');
  EXPECT_EQ(dog.mName, "Spot");
  EXPECT_EQ(dog.mUChar, 200);
  EXPECT_EQ(setObjectPropertyByNameFromString(&dog, "mUChar", "lots"), -1);
  // A failed parse must not disturb the old value.
  EXPECT_EQ(dog.mUChar, 200);
  EXPECT_EQ(setObjectPropertyByNameFromString(&dog, "mNoSuch", "1"), 13);
  // Elements of a container by index.
  dog.mScores = {1, 2, 3};
  ASSERT_EQ(setObjectPropertyByNameFromString(&dog, "mScores", "20", 1), 0);
  EXPECT_EQ(dog.mScores[1], 20);
  // Three elements end at index 2, so 3 is out of range.
  EXPECT_EQ(setObjectPropertyByNameFromString(&dog, "mScores", "20", 3), 1);
}

// The arguments after the operation depend on it: insert takes the value and then the index, get
// element the index and then the place for the result. The vector goes from {5} to {9, 5}, back to
// {5} after the erase, then to {5, 0, 0, 0}, and loses its last element.
TEST(RflxProperty, ContainersOperateByName) {
  Dog dog;
  unsigned size = 0;
  ValueData v(5), w(9), out;
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mScores", po_push_back, &v), 0);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mScores", po_insert, &w, 0u), 0);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mScores", po_size, &size), 0);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(dog.mScores, (std::vector<int>{9, 5}));
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mScores", po_get_element, 1u, &out), 0);
  EXPECT_EQ(out.get<int>(), 5);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mScores", po_get_element, 2u, &out), 1);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mScores", po_erase, 0u), 0);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mScores", po_resize, 4u), 0);
  EXPECT_EQ(dog.mScores, (std::vector<int>{5, 0, 0, 0}));
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mScores", po_pop_back), 0);
  EXPECT_EQ(dog.mScores.size(), 3u);
  void* ref = nullptr;
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mScores", po_element_ref, 0u, &ref), 0);
  // The reference is the address of the live element, so it holds only until the vector moves its
  // storage.
  EXPECT_EQ(ref, static_cast<void*>(&dog.mScores[0]));
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mScores", static_cast<PropOp>(99), &size), 3);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mGood", po_size, &size), -1);  // a single value has no operations
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mNoSuch", po_size, &size), 13);

  ValueData trick("sit");
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mTricks", po_push_back, &trick), 0);
  EXPECT_EQ(dog.mTricks.front(), "sit");
  ValueData blue;
  blue.assign(Blue, findEnumInfo("Colour"));
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mQueue", po_push_back, &blue), 0);
  EXPECT_EQ(dog.mQueue.front(), Blue);

  // Fixed array: fixed size, element access only.
  bool empty = true;
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBytes", po_size, &size), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBytes", po_empty, &empty), 0);
  EXPECT_FALSE(empty);
  ValueData byte(static_cast<unsigned char>(77));
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBytes", po_set_element, 3u, &byte), 0);
  EXPECT_EQ(dog.mBytes[3], 77);
  // The array has four elements, so 3 is the last index. Clearing would change the size, which a
  // fixed array cannot do, hence code 3.
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBytes", po_set_element, 4u, &byte), 1);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBytes", po_clear), 3);

  // Map from text to pointers of a reflected class.
  Item apple, pear;
  ValueData keyA("apple"), keyP("pear"), ptrA(static_cast<const void*>(&apple)), ptrP(static_cast<const void*>(&pear));
  bool inserted = false;
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBag", po_insert, &keyP, &ptrP, &inserted), 0);
  EXPECT_TRUE(inserted);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBag", po_insert, &keyA, &ptrA, &inserted), 0);
  // A key that is already there is no error: the call returns 0, inserted turns false and the old
  // pointer stays.
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBag", po_insert, &keyA, &ptrP, &inserted), 0);
  EXPECT_FALSE(inserted);
  EXPECT_EQ(dog.mBag["apple"], &apple);
  ValueData key, value;
  // Elements are counted in key order, not in order of insertion: pear went in first but has index
  // 1, after apple.
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBag", po_get_element, 1u, &value, &key), 0);
  EXPECT_STREQ(key.getString(), "pear");
  EXPECT_EQ(value.getPointer(), &pear);
  ValueData missing("plum");
  // A missing key also returns 0. Only the null reference tells the caller, and ref still held a
  // vector element's address before this call.
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBag", po_element_ref, &missing, &ref), 0);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBag", po_erase, &keyA), 0);
  EXPECT_EQ(dog.mBag.count("apple"), 0u);
  EXPECT_EQ(operateObjectPropertyByName(&dog, "mBag", po_push_back, &keyA), 3);
  // Map elements read by index in key order.
  ASSERT_EQ(getObjectPropertyByName(&dog, &value, "mBag", 0), 0);
  // With apple erased, pear has moved up to index 0.
  EXPECT_EQ(value.getPointer(), &pear);
}

TEST(RflxProperty, MessagesSurroundReadsAndWrites) {
  Watched::registerOnce();
  Watched w;
  ValueData v(3), out;
  ASSERT_EQ(setObjectPropertyByName(&w, &v, "mValue"), 0);
  // A write sends three messages, with the pre-write message, 4, first. A read sends two.
  EXPECT_EQ(Watched::sSeen, (std::vector<unsigned>{4, 1, 5}));
  Watched::sSeen.clear();
  ASSERT_EQ(getObjectPropertyByName(&w, &out, "mValue"), 0);
  EXPECT_EQ(Watched::sSeen, (std::vector<unsigned>{2, 3}));

  // Pre-write handled with flag 1: success without writing or later messages.
  Watched::sSeen.clear();
  Watched::sAnswerId = msg_property_pre_write;
  Watched::sAnswerFlags = mf_skip;
  ValueData nine(9);
  EXPECT_EQ(setObjectPropertyByName(&w, &nine, "mValue"), 0);
  EXPECT_EQ(w.mValue, 3);
  EXPECT_EQ(Watched::sSeen, (std::vector<unsigned>{4}));
  Watched::sAnswerFlags = mf_refuse;
  // Refusing leaves the member alone just as skipping does, but the caller gets -1 instead of 0.
  EXPECT_EQ(setObjectPropertyByName(&w, &nine, "mValue"), -1);
  EXPECT_EQ(w.mValue, 3);
  // The refuse flag is still set, so the read is turned down too.
  Watched::sAnswerId = msg_property_pre_read;
  EXPECT_EQ(getObjectPropertyByName(&w, &out, "mValue"), -1);

  // Unparsable text sends nothing.
  Watched::sSeen.clear();
  // The text is parsed before any message goes out, so a handler never hears of a value that could
  // not be read.
  EXPECT_EQ(setObjectPropertyByNameFromString(&w, "mValue", "abc"), -1);
  EXPECT_TRUE(Watched::sSeen.empty());

  {
    // Messages are off until the guard leaves its block. The handler would still refuse reads, so
    // the successful read shows that it was not asked.
    MessageEnableGuard off(false);
    EXPECT_FALSE(isMessageEnabled());
    EXPECT_EQ(getObjectPropertyByName(&w, &out, "mValue"), 0);
    EXPECT_EQ(setObjectPropertyByName(&w, &nine, "mValue"), 0);
    EXPECT_EQ(w.mValue, 9);
    EXPECT_TRUE(Watched::sSeen.empty());
  }
  EXPECT_TRUE(isMessageEnabled());
}

TEST(RflxProperty, IterationVisitsEachClassFromTheObjectsOwnWithItsPart) {
  Puppy puppy;
  struct Seen {
    std::vector<std::string> names;
    std::vector<void*> parts;
  } seen;
  // The callback captures nothing, so it reaches its results through the user pointer.
  auto collect = [](const PropDef* d, void* part, void* user) {
    static_cast<Seen*>(user)->names.push_back(d->name);
    static_cast<Seen*>(user)->parts.push_back(part);
  };
  ASSERT_EQ(forObjectEachProperty(&puppy, collect, &seen), 0);
  unsigned dogCount = 0;
  getClassPropDef(Dog::_class(), &dogCount);
  // One property of Puppy, then those of Dog, then three of Animal; the classes above add none.
  ASSERT_EQ(seen.names.size(), 1 + dogCount + 3);
  EXPECT_EQ(seen.names.front(), "mAgeWeeks");
  EXPECT_EQ(seen.parts.front(), static_cast<void*>(&puppy));
  EXPECT_EQ(seen.names[1], "mGood");
  // The callback receives the part belonging to the declaring class, not the address of the
  // member, so the record's own offset still has to be applied.
  EXPECT_EQ(seen.parts[1], static_cast<void*>(static_cast<Dog*>(&puppy)));
  EXPECT_EQ(seen.names.back(), "mColour");
  EXPECT_EQ(seen.parts.back(), static_cast<void*>(static_cast<Animal*>(&puppy)));

  // The skip test decides on the first class only.
  Seen partial;
  ASSERT_EQ(forObjectEachPropertyEx(&puppy, [](_Class*) { return true; }, collect, &partial), 0);
  // The test says yes to each class, yet only Puppy's property is missing, because Dog and Animal
  // are no longer asked. A null test acts like one that says yes.
  EXPECT_EQ(partial.names.size(), dogCount + 3);
  Seen none;
  ASSERT_EQ(forObjectEachPropertyEx(&puppy, nullptr, collect, &none), 0);
  EXPECT_EQ(none.names.size(), dogCount + 3);
  Seen all;
  ASSERT_EQ(forObjectEachPropertyEx(&puppy, [](_Class*) { return false; }, collect, &all), 0);
  EXPECT_EQ(all.names.size(), seen.names.size());
  EXPECT_EQ(forObjectEachProperty(&puppy, nullptr, nullptr), -1);
}

TEST(RflxProperty, DefaultsAreWrittenThroughTheClassChain) {
  Puppy puppy;
  ASSERT_EQ(setObjectPropertiesDefault(&puppy), 0);
  EXPECT_EQ(puppy.mName, "none");
  EXPECT_EQ(puppy.mLegs, 4);
  EXPECT_EQ(puppy.mSpeed, 2.5f);

  Puppy only;
  // With the base search off, only Dog's own defaults are written: mSpeed becomes 2.5 while mLegs,
  // declared by Animal, stays 0.
  ASSERT_EQ(setObjectPropertiesDefault(&only, Dog::_class(), false), 0);
  EXPECT_EQ(only.mSpeed, 2.5f);
  EXPECT_EQ(only.mLegs, 0);
  Item item;
  // An Item has no Dog part to write to, so the call fails.
  EXPECT_EQ(setObjectPropertiesDefault(&item, Dog::_class(), true), -1);
}

// A hand-built table whose second record cannot be written.
struct Triple {
  // All start at 0, which none of the defaults 1, 2 and 3 equals, so an untouched member can be
  // told from a written one.
  int a = 0, b = 0, c = 0;
};
// Stands in for a record's write function and fails with 9, a code the test can recognise when it
// is handed back unchanged.
ErrorCode refuseSet(const PropDef*, unsigned, void*, const ValueData*) { return 9; }

TEST(RflxProperty, DefaultsStopAtTheFirstFailingWrite) {
  // The class stays registered when the test returns, so the table and the class slot are static
  // and outlive it.
  static PropDef defs[3];
  const char* names[] = {"a", "b", "c"};
  for (unsigned i = 0; i < 3; ++i) {
    // Steps through the members by index, which relies on the three ints lying next to each other.
    // Each id equals the record's place in the table.
    defs[i] = _internal::makePropDef<int>(offsetof(Triple, a) + i * sizeof(int), names[i], nullptr,
                                          makeDefaultValue(static_cast<int>(i + 1)));
    defs[i].id = i;
  }
  defs[1].set = &refuseSet;
  static _Class* tripleClass = nullptr;
  ClassInfo info = {};
  info.className = "Triple";
  info.propDefs = defs;
  info.propCount = 3;
  // The slot keeps its value, so running the test again in the same process does not register the
  // name twice.
  if (!tripleClass) {
    ASSERT_EQ(registerClass(&info, &tripleClass), 0);
  }
  Triple t;
  // Defaults are written in table order and end at the first failure: a gets 1, b is refused, and
  // c is never reached. What was written before the failure is not undone.
  EXPECT_EQ(setBasePropertiesDefault(&t, tripleClass), 9);
  EXPECT_EQ(t.a, 1);
  EXPECT_EQ(t.c, 0);
  // Property groups and a non-object start work from the class alone.
  ValueData out;
  // These calls take the class and a bare address, so a struct that is no RflxObject can be read
  // and written too.
  ASSERT_EQ(getBasePropertyByName(tripleClass, &t, &out, "a"), 0);
  EXPECT_EQ(out.get<int>(), 1);
  EXPECT_EQ(setBasePropertyByNameFromString(tripleClass, &t, "c", "12"), 0);
  EXPECT_EQ(t.c, 12);
}

}  // namespace
