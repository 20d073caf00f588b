/*
 * Checks that ValueData keeps its type and value when it is written as text, read back, cast,
 * compared and copied, and that enumeration lookups and the bounded value stack keep their rules.
 * The custom type Point takes part through a table of function pointers, which is passed along
 * with the object. Enumeration tests rely on Colour and Palette from the included header, whose
 * shared item name Red makes the lookup order visible. Death tests run their statement in a child
 * process, so the state built before them is still usable afterwards.
 */
#include "RflxTestTypes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>

using namespace rflx;
using namespace rtest;

namespace {

// A non-reflected custom type travelling through a handler with a text form.
struct Point {
  int x = 0, y = 0;
};
const char* pointName() { return "Point"; }
_Class* noClass() { return nullptr; }
void* pointCreate() { return new Point; }
void* pointClone(const void* p) { return new Point(*static_cast<const Point*>(p)); }
void pointDestroy(void* p) { delete static_cast<Point*>(p); }
void pointCopy(void* to, const void* from) { *static_cast<Point*>(to) = *static_cast<const Point*>(from); }
const Point& P(const void* p) { return *static_cast<const Point*>(p); }
bool pointEq(const void* a, const void* b) { return P(a).x == P(b).x && P(a).y == P(b).y; }
bool pointNe(const void* a, const void* b) { return !pointEq(a, b); }
// Ordering looks at x alone while equality needs both fields: (1,0) and (1,5) are neither equal
// nor less, yet <= holds both ways.
bool pointLt(const void* a, const void* b) { return P(a).x < P(b).x; }
bool pointGt(const void* a, const void* b) { return P(a).x > P(b).x; }
bool pointLe(const void* a, const void* b) { return P(a).x <= P(b).x; }
bool pointGe(const void* a, const void* b) { return P(a).x >= P(b).x; }
ErrorCode pointFrom(void* p, const char* text, unsigned*) {
  Point* pt = static_cast<Point*>(p);
  return std::sscanf(text, "%d,%d", &pt->x, &pt->y) == 2 ? 0 : -1;
}
ErrorCode pointTo(const void* p, char* buffer, unsigned* length) {
  std::snprintf(buffer, *length, "%d,%d", P(p).x, P(p).y);
  return 0;
}
ErrorCode noBinary(void*, const char*, unsigned*) { return 3; }
ErrorCode noBinaryOut(const void*, char*, unsigned*) { return 3; }
unsigned noFlags() { return 0; }
// Filled by position: less and greater stand between equal and not-equal, unlike the functions
// above. The comparisons share one signature, so two swapped entries would still compile.
const CustomDataHandler kPointHandler = {&pointName, &noClass, &pointCreate, &pointClone, &pointDestroy, &pointCopy,
                                         &pointEq,   &pointLt, &pointGt,     &pointNe,    &pointLe,      &pointGe,
                                         &pointFrom, &pointTo, &noBinary,    &noBinaryOut, &noFlags};

struct RoundTrip {
  ValueData value;
  const char* text;
};

// The list is returned after pt has gone out of scope. That works because a custom value holds its
// own clone, not a pointer to pt.
std::vector<RoundTrip> roundTrips() {
  ValueData colour;
  colour.assign(Green, findEnumInfo("Colour"));
  Point pt{3, -4};
  return {
      {ValueData(true), "true"},
      {ValueData(static_cast<char>(65)), "65"},
      {ValueData(static_cast<char>(-7)), "-7"},
      {ValueData(static_cast<short>(-32768)), "-32768"},
      {ValueData(-123456), "-123456"},
      // long is 64 bits here: nothing may be cut to 32.
      {ValueData(static_cast<long>(1) << 40), "1099511627776"},
      {ValueData(LLONG_MIN), "-9223372036854775808"},
      {ValueData(static_cast<wchar_t>(0x263A)), "9786"},
      {ValueData(static_cast<unsigned char>(200)), "200"},
      {ValueData(static_cast<unsigned char>(7)), "7"},
      {ValueData(static_cast<unsigned short>(65535)), "65535"},
      {ValueData(4000000000u), "4000000000"},
      {ValueData(ULONG_MAX), "18446744073709551615"},
      {ValueData(ULLONG_MAX), "18446744073709551615"},
      {ValueData(1.5f), "1.5"},
      {ValueData(-0.125), "-0.125"},
      {ValueData(1e20), "1e+20"},
      {ValueData(123.456789), "123.456789"},
      {ValueData(0.1 + 0.2), "0.30000000000000004"},
      // Non-finite reals (a badge value, say) read back after a restart.
      {ValueData(std::numeric_limits<float>::infinity()), "inf"},
      {ValueData(-std::numeric_limits<double>::infinity()), "-inf"},
      {ValueData("two words"), "two words"},
      {ValueData(L"wide"), "wide"},
      {colour, "Colour::Green"},
      {ValueData(static_cast<const void*>(nullptr)), "nil"},
      {ValueData(&pt, &kPointHandler), "3,-4"},
  };
}

TEST(RflxValue, EveryTypeWritesItsTextAndReadsItBack) {
  for (const RoundTrip& rt : roundTrips()) {
    SCOPED_TRACE(rt.text);
    std::string text;
    ASSERT_TRUE(rt.value.toString(text));
    EXPECT_EQ(text, rt.text);
    ValueData back;
    // The text does not reliably tell the type, so the type is passed in, and a custom value also
    // needs its handler to rebuild the object.
    ASSERT_TRUE(back.fromString(rt.value.type, text, rt.value.getCustomHandler()));
    EXPECT_EQ(back.type, rt.value.type);
    EXPECT_TRUE(back == rt.value);
  }
  // Not a number equals nothing: its kind and sign come back.
  for (const ValueData& nan : {ValueData(-std::numeric_limits<float>::quiet_NaN()),
                               ValueData(std::numeric_limits<double>::quiet_NaN())}) {
    std::string text;
    ASSERT_TRUE(nan.toString(text));
    SCOPED_TRACE(text);
    ValueData back;
    ASSERT_TRUE(back.fromString(nan.type, text));
    const double was = nan.type == vdt_float ? nan.data.f : nan.data.d;
    const double read = back.type == vdt_float ? back.data.f : back.data.d;
    EXPECT_EQ(back.type, nan.type);
    EXPECT_TRUE(std::isnan(read));
    EXPECT_EQ(std::signbit(read), std::signbit(was));
  }
}

TEST(RflxValue, TextFormsIgnoreTheProcessLocale) {
  // Under this locale a stream would write 2.5 as 2,5 and 1234567 as 1.234.567.
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The new locale owns the facet and deletes it with its last reference. The checks below use
  // EXPECT rather than ASSERT, so a failed one still reaches the line that restores the old
  // locale.
  std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  std::string text;
  EXPECT_TRUE(ValueData(2.5).toString(text));
  EXPECT_EQ(text, "2.5");
  EXPECT_TRUE(ValueData(1234567).toString(text));
  EXPECT_EQ(text, "1234567");
  ValueData v;
  EXPECT_TRUE(v.fromString(vdt_double, "0.75"));
  EXPECT_EQ(v.get<double>(), 0.75);
  std::locale::global(saved);
}

TEST(RflxValue, ParsingFollowsEachTypesRules) {
  // A bool takes 1 but refuses 2, while the word yes is accepted and reads as false. A char takes
  // one character or a number, so A and 65 both give 65. Numbers must fit the type: 40000 is above
  // the short maximum of 32767. The expected field counts only where ok is true.
  struct Case {
    ValueDataType type;
    const char* text;
    bool ok;
    long long expected;
  } cases[] = {
      {vdt_bool, "  TRUE \n", true, 1}, {vdt_bool, "1", true, 1},      {vdt_bool, "2", false, 0},
      {vdt_bool, "yes", true, 0},       {vdt_int, "12 ", true, 12},     {vdt_int, "12a", false, 0},
      {vdt_int, "", false, 0},          {vdt_char, "A", true, 65},      {vdt_char, "65", true, 65},
      {vdt_char, "AB", false, 0},       {vdt_short, "40000", false, 0}, {vdt_uint, "-1", false, 0},
      {vdt_uchar, "256", false, 0},     {vdt_wchar, "9786", true, 9786}, {vdt_float, "1.5x", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from -99 makes a half-done parse visible even for the int cases, where the type
    // alone would not change.
    ValueData v(-99);
    EXPECT_EQ(v.fromString(c.type, c.text), c.ok);
    if (c.ok) {
      EXPECT_EQ(v.type, c.type);
      EXPECT_EQ(v.get<long long>(), c.expected);
    } else {
      EXPECT_EQ(v.type, vdt_int);  // unchanged on failure
      EXPECT_EQ(v.get<int>(), -99);
    }
  }
  std::string text;
  int x = 0;
  // A null pointer has the text nil, but an address has no text form, so the call fails and the
  // string stays empty.
  EXPECT_FALSE(ValueData(static_cast<const void*>(&x)).toString(text));
  EXPECT_TRUE(text.empty());
}

TEST(RflxValue, EnumerationTextFindsItemsByName) {
  ValueData v;
  ASSERT_TRUE(v.fromString(vdt_enum, "Blue"));
  EXPECT_STREQ(v.getEnumInfo()->name, "Colour");
  EXPECT_EQ(v.getEnumValue(), Blue);
  // A bare name that two enumerations have: the first in name order.
  ASSERT_TRUE(v.fromString(vdt_enum, "Red"));
  EXPECT_STREQ(v.getEnumInfo()->name, "Colour");
  ASSERT_TRUE(v.fromString(vdt_enum, "Palette::Red"));
  EXPECT_STREQ(v.getEnumInfo()->name, "Palette");
  EXPECT_EQ(v.getEnumValue(), 7);
  // A named enumeration that lacks the item: its item with value 0.
  ASSERT_TRUE(v.fromString(vdt_enum, "Palette::Blue"));
  EXPECT_EQ(v.getEnumValue(), 0);
  // ... or its first item when none has 0.
  ASSERT_TRUE(v.fromString(vdt_enum, "Colour::Magenta"));
  EXPECT_EQ(v.getEnumValue(), Red);
  // The fallback needs a known enumeration: an unknown one fails, and so does a bare name that
  // neither enumeration has.
  EXPECT_FALSE(v.fromString(vdt_enum, "Nowhere::Red"));
  EXPECT_FALSE(v.fromString(vdt_enum, "Cyan"));
  // A value none of the items has is stored as the first item's.
  v.assign(3, findEnumInfo("Colour"));
  // 3 is Red and Green combined, yet it is matched as a whole against 1, 2 and 4 and not split
  // into bits.
  EXPECT_EQ(v.getEnumValue(), Red);
}

TEST(RflxValue, CastConvertsThroughText) {
  // 5 becomes text and is then read as a double. Text that the target type cannot read gives a nil
  // value, not a zero.
  ValueData d = ValueData(5).cast(vdt_double);
  EXPECT_EQ(d.type, vdt_double);
  EXPECT_EQ(d.get<double>(), 5.0);
  EXPECT_EQ(ValueData("letters").cast(vdt_int).type, vdt_nil);
  EXPECT_EQ(ValueData("42").cast(vdt_int).get<int>(), 42);
  ValueData same("x");
  EXPECT_STREQ(same.cast(vdt_string).getString(), "x");
}

TEST(RflxValue, BaseConversionsUseTheFullStoredValue) {
  // The stored type decides the sign: a char of -1 stays -1 and an unsigned char of 255 stays 255.
  // A real loses its fraction toward zero, so -2.9 gives -2 and not -3.
  EXPECT_EQ(ValueData(static_cast<char>(-1)).get<int>(), -1);
  EXPECT_EQ(ValueData(static_cast<unsigned char>(255)).get<int>(), 255);
  EXPECT_EQ(ValueData(-2.9).get<int>(), -2);
  EXPECT_EQ(ValueData(true).get<double>(), 1.0);
  EXPECT_EQ(ValueData(static_cast<long>(1) << 40).get<long long>(), 1LL << 40);
  EXPECT_EQ(ValueData(1e30).get<int>(), INT_MAX);  // clamped, never undefined
}

TEST(RflxValue, ComparisonsMixNumbersButNotOtherTypes) {
  EXPECT_TRUE(ValueData(3) < ValueData(3.5));
  EXPECT_TRUE(ValueData(static_cast<unsigned char>(200)) > ValueData(static_cast<char>(-1)));
  // Built-in comparison would convert -1 to ULLONG_MAX and find the two equal; here the sign is
  // respected.
  EXPECT_TRUE(ValueData(ULLONG_MAX) > ValueData(-1));
  EXPECT_TRUE(ValueData(2) == ValueData(2.0f));
  EXPECT_TRUE(ValueData("abc") < ValueData("abd"));
  EXPECT_TRUE(ValueData(L"b") >= ValueData(L"a"));
  EXPECT_TRUE(ValueData(false) < ValueData(true));
  ValueData text("1");
  EXPECT_TRUE(text == text);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ValueData("1") == ValueData(1));
  // With mismatched types both == and != are false, so one is not the negation of the other. Two
  // nil values have no order either.
  EXPECT_FALSE(ValueData("1") != ValueData(1));
  EXPECT_FALSE(ValueData() < ValueData());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ValueData compair type dismatch!"), std::string::npos);

  Point a{1, 0}, b{2, 0};
  EXPECT_TRUE(ValueData(&a, &kPointHandler) < ValueData(&b, &kPointHandler));
  EXPECT_FALSE(ValueData(&a, &kPointHandler) == ValueData(&b, &kPointHandler));
}

TEST(RflxValue, CopiesOwnTheirTextAndObjects) {
  Point pt{5, 6};
  ValueData original(&pt, &kPointHandler);
  pt.x = 0;  // the value holds its own clone
  ValueData copy(original);
  original.clear();
  EXPECT_EQ(original.type, vdt_nil);
  ASSERT_EQ(copy.type, vdt_custom);
  EXPECT_EQ(static_cast<Point*>(copy.getCustomObject())->x, 5);

  ValueData s("abc");
  ValueData t;
  t = s;
  s = "changed";
  EXPECT_STREQ(t.getString(), "abc");
  t.swap(s);
  EXPECT_STREQ(t.getString(), "changed");
  EXPECT_EQ(ValueData(static_cast<const char*>(nullptr)).type, vdt_nil);
  EXPECT_EQ(ValueData(nullptr, &kPointHandler).type, vdt_nil);
}

TEST(RflxValue, EqualDefaultsShareOneValue) {
  // The pointers themselves are compared: equal values must yield the same object, and a
  // std::string and a literal with the same text share one too.
  EXPECT_EQ(makeDefaultValue(4), makeDefaultValue(4));
  EXPECT_NE(makeDefaultValue(4), makeDefaultValue(5));
  EXPECT_EQ(makeDefaultValue(std::string("a")), makeDefaultValue("a"));
  EXPECT_EQ(makeDefaultValue(true), makeDefaultValue(true));
  EXPECT_EQ(makeDefaultValue(2.5f)->type, vdt_float);
  EXPECT_EQ(makeDefaultValue(2.5f)->get<float>(), 2.5f);
}

TEST(RflxEnum, LookupsByValueIndexAndName) {
  const EnumInfo* colour = findEnumInfo("Colour");
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->getCount(), 3u);
  EXPECT_EQ(colour->getValueIndex(Blue), 2);
  EXPECT_EQ(colour->getValueIndex(3), -1);
  EXPECT_EQ(colour->getItemByIndex(3), nullptr);
  // findItem accepts the name with or without its enumeration, while getValue below accepts only
  // the bare item name.
  EXPECT_STREQ(colour->findItem("Colour::Green")->name, "Green");
  EXPECT_STREQ(colour->findItem("Green")->name, "Green");
  long value = 0;
  unsigned index = 9;
  EXPECT_TRUE(colour->getValue("Blue", &value, &index));
  EXPECT_EQ(value, Blue);
  EXPECT_EQ(index, 2u);
  EXPECT_FALSE(colour->getValue("Colour::Blue", &value, nullptr));
  EXPECT_EQ(findEnumInfo(""), nullptr);

  value = 55;
  // The enumeration is found although the item is not, so the returned pointer alone does not
  // prove a match; value keeps its 55.
  EXPECT_EQ(findEnumInfoByItemName("Colour::Cyan", &value), colour);
  EXPECT_EQ(value, 55);
  // An empty enumeration name searches by item alone; Magenta exists only in Palette.
  EXPECT_EQ(findEnumInfoByItemName("::Magenta", &value), findEnumInfo("Palette"));
  EXPECT_EQ(value, 0);
}

TEST(RflxEnum, LaterRegistrationsReturnTheFirst) {
  static const EnumValue other[] = {{"X", 10}, {"Y", 11}, {"Z", 12}};
  const EnumInfo* colour = findEnumInfo("Colour");
  // The count of 3 matches, so the existing Colour comes back even though names and values differ.
  // A count of 2 ends the process.
  EXPECT_EQ(_internal::_addEnumInfo("Colour", other, 3), colour);
  EXPECT_STREQ(colour->items[0].name, "Red");
  EXPECT_DEATH(_internal::_addEnumInfo("Colour", other, 2), "Enum definition miss match!");
}

TEST(RflxValueStack, PushesPopsAndAddressesFromBothEnds) {
  DVStack* stack = DValueStack::create(2);
  DValueStack::push(*stack, ValueData(1));
  DValueStack::push(*stack, ValueData("two"));
  EXPECT_EQ(DValueStack::size(*stack), 2u);
  EXPECT_EQ(DValueStack::maxSize(*stack), 2u);
  // Positive indexes count from 1 at the bottom, and 0 also means the bottom entry. Negative ones
  // count from the top: with two entries, -1 is the second and -2 the first.
  EXPECT_STREQ(DValueStack::getAt(*stack, -1).getString(), "two");
  EXPECT_EQ(DValueStack::getAt(*stack, 1).get<int>(), 1);
  EXPECT_EQ(DValueStack::getAt(*stack, 0).get<int>(), 1);
  EXPECT_EQ(DValueStack::getAt(*stack, -2).get<int>(), 1);
  EXPECT_DEATH(DValueStack::push(*stack, ValueData(3)), "DVStack is overflow!");
  ValueData top = DValueStack::popData(*stack);
  EXPECT_STREQ(top.getString(), "two");
  EXPECT_EQ(DValueStack::size(*stack), 1u);
  DValueStack::pop(*stack);
  // One entry was left, so this second pop meets an empty stack and changes nothing; popData then
  // returns nil. getAt is stricter and ends the process.
  DValueStack::pop(*stack);
  EXPECT_EQ(DValueStack::popData(*stack).type, vdt_nil);
  EXPECT_EQ(DValueStack::size(*stack), 0u);
  EXPECT_DEATH(DValueStack::getAt(*stack, 0), "stack.stack.size");
  DValueStack::destroy(stack);
  DValueStack::destroy(&DValueStack::getGlobal());  // ignored
  EXPECT_DEATH(DValueStack::push(DValueStack::getGlobal(), ValueData(1)), "DVStack is overflow!");
}

}  // namespace
