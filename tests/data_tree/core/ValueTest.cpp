/*
 * Exercises single values through the C interface: creation from a type or from text, widening
 * reads, comparison, lengths, cloning and swapping, plus a few rules of the document root. Tests
 * mostly build a value with typed(), let a Holder destroy it at scope end, and check it with the
 * dttest helpers. Since most values belong to no document, they are created and destroyed with
 * DT_NO_DATATREE.
 */
#include <cstring>

#include "../DtTest.h"

using namespace dttest;

namespace {

// The argument must have the C type that its case reads: a double for both real types, a const
// char* for strings, an int for the rest. Passing 2 instead of 2.0 for DT_DOUBLE is undefined
// behaviour. The caller owns the returned value.
dt_value_d* typed(uint32_t type, ...) {
  va_list args;
  va_start(args, type);
  dt_value_d* v = nullptr;
  // Re-pack through the public varargs entry point.
  switch (type) {
    case DT_SINGLE:
    case DT_DOUBLE: dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, type, va_arg(args, double)); break;
    case DT_STRING: dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, type, va_arg(args, const char*)); break;
    default: dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, type, va_arg(args, int)); break;
  }
  va_end(args);
  return v;
}

// Hand a value to one Holder only, because each destructor destroys what it points to.
struct Holder {
  dt_value_d* v;
  explicit Holder(dt_value_d* value) : v(value) {}
  ~Holder() { dt_destroy_value(DT_NO_DATATREE, v); }
};

TEST(Values, VersionsAndMessages) {
  EXPECT_EQ(0x10025u, dt_ver());
  EXPECT_EQ(0x01000001u, dt_bver());
  EXPECT_EQ(0x90002u, dt_qver());
  EXPECT_STREQ("Colon expected", dt_status_message(7));
  EXPECT_STREQ("Can not write readonly value", dt_status_message(14));
  EXPECT_STREQ("Right angle bracket expected", dt_query_status_message(5));
  EXPECT_EQ(nullptr, dt_status_message(999));
  EXPECT_EQ(-1, dt_allocated());
}

TEST(Values, ReadingWithConversionWidensOnlyForward) {
  Holder s300(typed(DT_SHORT, 300));
  int32_t i = 0;
  EXPECT_EQ(DT_OK, dt_value_data_as(&i, s300.v, DT_INT));
  EXPECT_EQ(300, i);
  uint8_t b = 7;
  EXPECT_EQ(DT_TYPE_NOT_MATCHED, dt_value_data_as(&b, s300.v, DT_BYTE));
  EXPECT_EQ(7, b);  // untouched after a refusal

  Holder b200(typed(DT_BYTE, 200));
  uint32_t types[] = {DT_UBYTE, DT_SHORT, DT_USHORT, DT_INT, DT_UINT, DT_LONG, DT_ULONG};
  for (uint32_t t : types) {
    // Zeroed on every pass because narrow types fill only the low bytes of this 64-bit slot.
    // Reading 200 also shows that the stored byte is unsigned; sign extension would give -56.
    int64_t out = 0;
    ASSERT_EQ(DT_OK, dt_value_data_as(&out, b200.v, t)) << t;
    EXPECT_EQ(200, out) << t;  // written at the requested width, little-endian
  }
  float f = 0;
  EXPECT_EQ(DT_OK, dt_value_data_as(&f, b200.v, DT_SINGLE));
  EXPECT_EQ(200.0f, f);
  EXPECT_EQ("200", format(b200.v));

  Holder d(typed(DT_DOUBLE, 1.5));
  EXPECT_EQ(DT_TYPE_NOT_MATCHED, dt_value_data_as(&f, d.v, DT_SINGLE));
  Holder neg(typed(DT_INT, -5));
  EXPECT_EQ(DT_INT, dt_value_type(neg.v));
  EXPECT_EQ(-5.0, asDouble(neg.v));
  Holder str(typed(DT_STRING, "abc"));
  EXPECT_EQ(DT_TYPE_NOT_MATCHED, dt_value_data_as(&f, str.v, DT_DOUBLE));
  EXPECT_EQ("abc", asString(str.v));
}

TEST(Values, ComparisonOrdersByTypeThenContent) {
  Holder s5(typed(DT_SHORT, 5)), i5(typed(DT_INT, 5));
  EXPECT_EQ(-1, dt_value_compare(s5.v, i5.v, 1));
  EXPECT_EQ(-1, dt_value_compare(s5.v, i5.v, 0));
  Holder s256(typed(DT_SHORT, 256)), s1(typed(DT_SHORT, 1));
  // In little-endian memory 256 is 00 01 and 1 is 01 00, so the strict comparison puts 256 first.
  EXPECT_EQ(-1, dt_value_compare(s256.v, s1.v, 1));  // stored bytes, lowest first
  EXPECT_EQ(1, dt_value_compare(s256.v, s1.v, 0));   // loose: by value
  Doc doc;
  dt_value_d *a9 = nullptr, *a12 = nullptr;
  dt_create_value(doc.d, &a9, nullptr, "[9]");
  dt_create_value(doc.d, &a12, nullptr, "[1, 2]");
  // Element by element 9 would beat 1, so -1 shows that the shorter array sorts first.
  EXPECT_EQ(-1, dt_value_compare(a9, a12, 1));
  // Declared after doc, so both values are destroyed before the document they were created with.
  Holder ha(a9), hb(a12);
  Holder t(typed(DT_BOOL, 1)), f(typed(DT_BOOL, 0));
  EXPECT_EQ(1, dt_value_compare(t.v, f.v, 1));
  Holder x(typed(DT_STRING, "abc")), y(typed(DT_STRING, "abd"));
  EXPECT_EQ(-1, dt_value_compare(x.v, y.v, 1));
}

TEST(Values, LengthsFollowTheType) {
  Holder d(typed(DT_DOUBLE, 2.0)), s(typed(DT_STRING, "abc")), b(typed(DT_BOOL, 1)),
      sh(typed(DT_USHORT, 9)), n(typed(DT_NULL, 0));
  EXPECT_EQ(8u, dt_value_data_length(d.v));
  EXPECT_EQ(3u, dt_value_data_length(s.v));
  EXPECT_EQ(4u, dt_value_data_length(b.v));
  EXPECT_EQ(2u, dt_value_data_length(sh.v));
  EXPECT_EQ(0u, dt_value_data_length(n.v));
  dt_value_d* empty = nullptr;
  dt_create_value(DT_NO_DATATREE, &empty, nullptr, "[]");
  EXPECT_EQ(0u, dt_value_data_length(empty));
  dt_destroy_value(DT_NO_DATATREE, empty);
  dt_value_d* obj = nullptr;
  // A container can't be made from its type alone: the call returns 0 and leaves a null value,
  // which the test still destroys.
  EXPECT_EQ(0, dt_create_value(DT_NO_DATATREE, &obj, nullptr, nullptr, uint32_t(DT_OBJECT)));
  EXPECT_EQ(DT_NULL, dt_value_type(obj));
  dt_destroy_value(DT_NO_DATATREE, obj);
}

TEST(Values, CloneIsDeepAndIndependent) {
  dt_value_d* src = nullptr;
  dt_create_value(DT_NO_DATATREE, &src, nullptr, "{a: [1, {b: x}], {k: 1}: 2}");
  dt_value_d* copy = nullptr;
  // The target starts as a string, so cloning has to replace content that is already there.
  dt_create_value(DT_NO_DATATREE, &copy, nullptr, "junk");
  ASSERT_EQ(DT_OK, dt_clone_value(DT_NO_DATATREE, src, copy));
  EXPECT_EQ(0, dt_value_compare(src, copy, 1));
  EXPECT_EQ(format(src), format(copy));
  EXPECT_NE(member(src, "a"), member(copy, "a"));
  // The source goes first, so that the copy has to stand on its own memory in the checks that
  // follow.
  dt_destroy_value(DT_NO_DATATREE, src);
  EXPECT_EQ("{a:[1,{b:x}],{k:1}:2}", format(copy));
  EXPECT_EQ(DT_BYTE, dt_value_type(member(copy, "a") ? element(member(copy, "a"), 0) : nullptr));
  dt_destroy_value(DT_NO_DATATREE, copy);
}

TEST(Values, TextCreationReportsConsumedCharactersAndErrors) {
  dt_value_d* v = nullptr;
  errors().clear();
  // The format expands to "[1, 2] rest": the array takes 6 characters and the space after it is
  // the seventh.
  EXPECT_EQ(7, dt_create_value(DT_NO_DATATREE, &v, recordError, "[%d, %d] rest", 1, 2));
  EXPECT_EQ("[1,2]", format(v));
  dt_destroy_value(DT_NO_DATATREE, v);
  EXPECT_EQ(0, dt_create_value(DT_NO_DATATREE, &v, recordError, "{a 1}"));
  ASSERT_EQ(1u, errors().size());
  EXPECT_EQ(7u, errors()[0].status);
  dt_destroy_value(DT_NO_DATATREE, v);
  // Text longer than the usual 512 bytes is neither cut nor overrun.
  std::string longText(2000, 'q');
  EXPECT_EQ(2002, dt_create_value(DT_NO_DATATREE, &v, nullptr, "\"%s\"", longText.c_str()));
  EXPECT_EQ(2000u, dt_value_data_length(v));
  dt_destroy_value(DT_NO_DATATREE, v);
}

TEST(Values, MemSwapExchangesWholeContents) {
  Holder a(typed(DT_STRING, "left")), b(typed(DT_INT, 3));
  // The Holders keep their pointers, so each one later destroys the content it received in the
  // swap.
  dt_value_mem_swap(a.v, b.v);
  EXPECT_EQ(DT_INT, dt_value_type(a.v));
  EXPECT_EQ("left", asString(b.v));
}

TEST(Documents, RootIsTheDocumentHandleAndUserdataIsKept) {
  Doc doc;
  EXPECT_EQ(reinterpret_cast<dt_value_d*>(doc.d), doc.root());
  EXPECT_EQ(nullptr, dt_root_as_object(doc.d));
  ASSERT_EQ(DT_OK, doc.load("{a:1}"));
  EXPECT_NE(nullptr, dt_root_as_object(doc.d));
  int word = 0;
  // The setter returns the previous pointer, which is null before the first call.
  EXPECT_EQ(nullptr, dt_set_datatree_userdata(doc.d, &word));
  EXPECT_EQ(&word, dt_get_datatree_userdata(doc.d));
  // Destroying a loaded document is refused, not fatal: it stays usable.
  dt_destroy_datatree(doc.d);
  EXPECT_EQ(DT_OBJECT, dt_value_type(doc.root()));
}

}  // namespace
