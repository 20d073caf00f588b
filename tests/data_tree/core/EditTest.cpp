/*
 * Edits objects and arrays in place and checks three things after each step: the order of the
 * members, the key index that finds them, and who owns the values passed in. Values are made
 * outside any document by str() and num(), handed to an edit, and released by drop(). An add or
 * insert that succeeds moves the content out of the caller's value and leaves an empty holder
 * still to be dropped; a refused one leaves the value as it was. Updates differ, as their tests
 * show.
 */
#include "../DtTest.h"

using namespace dttest;

namespace {

// The null format selects the form that takes a type and its argument, so s is stored as a string
// rather than parsed as text. The caller must drop() the result.
dt_value_d* str(const char* s) {
  dt_value_d* v = nullptr;
  dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, uint32_t(DT_STRING), s);
  return v;
}

dt_value_d* num(int i) {
  dt_value_d* v = nullptr;
  dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, uint32_t(DT_INT), i);
  return v;
}

void drop(dt_value_d* v) { dt_destroy_value(DT_NO_DATATREE, v); }

int32_t positionOf(dt_object_d* o, const char* key) {
  dt_value_d* k = str(key);
  // Starts at -2 so that a lookup that never wrote a position cannot pass for the -1 reported for
  // a missing key.
  int32_t pos = -2;
  dt_find_object_member_by_key(DT_NO_DATATREE, o, k, nullptr, &pos);
  drop(k);
  return pos;
}

TEST(ObjectEditing, InsertAtFrontRenumbersAndIndexesEveryMember) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{a: 1, b: 2}"));
  dt_object_d* o = dt_root_as_object(doc.d);
  dt_value_d *k = str("n"), *v = num(0);
  ASSERT_EQ(DT_OK, dt_insert_object_member(doc.d, o, 0, k, v));
  EXPECT_EQ(DT_NULL, dt_value_type(k));  // the content moved into the object
  drop(k);
  drop(v);
  // The index holds positions, so an insert at 0 must also shift those already there: a goes from
  // 0 to 1 and b from 1 to 2.
  EXPECT_EQ(0, positionOf(o, "n"));
  EXPECT_EQ(1, positionOf(o, "a"));
  EXPECT_EQ(2, positionOf(o, "b"));
  EXPECT_EQ("{n:0,a:1,b:2}", format(doc.root()));
}

TEST(ObjectEditing, DuplicateKeyIsRefusedAndTheCallerKeepsItsValues) {
  Doc doc;
  doc.load("{a: 1}");
  dt_object_d* o = dt_root_as_object(doc.d);
  dt_value_d *k = str("a"), *v = num(5);
  uint32_t pos = 99;
  EXPECT_EQ(DT_KEY_EXISTS, dt_add_object_member(doc.d, o, k, v, &pos));
  // Ownership passes only on success: had the refused add taken the content, k and v would no
  // longer read "a" and 5.
  EXPECT_EQ("a", asString(k));
  EXPECT_EQ(5.0, asDouble(v));
  drop(k);
  drop(v);
}

TEST(ObjectEditing, DeleteRemoveUpdateAndClear) {
  Doc doc;
  doc.load("{a: 1, b: 2, c: 3}");
  dt_object_d* o = dt_root_as_object(doc.d);
  EXPECT_EQ(DT_OK, dt_delete_object_member_at(doc.d, o, 1));
  EXPECT_EQ(-1, positionOf(o, "b"));
  // With b gone, c moves from 2 to 1 and two members remain, which makes position 2 out of range
  // just below.
  EXPECT_EQ(1, positionOf(o, "c"));
  EXPECT_EQ(DT_INDEX_OUT_OF_RANGE, dt_delete_object_member_at(doc.d, o, 2));

  dt_value_d *key = str("c"), *holder = num(0);
  ASSERT_EQ(DT_OK, dt_remove_object_member_by_key(doc.d, o, key, holder));
  // The key passed in is only used for the search and keeps its content, while the holder's old 0
  // is replaced by the removed 3.
  EXPECT_EQ("c", asString(key));
  EXPECT_EQ(3.0, asDouble(holder));
  drop(key);
  drop(holder);
  dt_value_d* missing = str("zz");
  EXPECT_EQ(DT_KEY_NOT_EXIST, dt_delete_object_member_by_key(doc.d, o, missing));

  dt_value_d* nv = nullptr;
  dt_create_value(DT_NO_DATATREE, &nv, nullptr, "[7]");
  dt_value_d* ka = str("a");
  ASSERT_EQ(DT_OK, dt_update_object_member_by_key(doc.d, o, ka, nv));
  // Unlike an add, the update leaves the holder pointing at content the object now owns. Only the
  // holder's own block is freed; drop() would destroy the array inside the tree as well.
  void* holderOnly = nv;
  dt_free(&holderOnly);  // the content now belongs to the object
  EXPECT_EQ("{a:[7]}", format(doc.root()));
  // The refused update must leave ka intact, because it serves as the key of the add after the
  // clear.
  EXPECT_EQ(DT_KEY_NOT_EXIST, dt_update_object_member_by_key(doc.d, o, missing, ka));

  EXPECT_EQ(DT_OK, dt_clear_object_member(doc.d, o));
  EXPECT_EQ(-1, positionOf(o, "a"));
  dt_value_d* v = num(1);
  // Works only if the clear emptied the index along with the members; a stale entry for "a" would
  // make this a duplicate.
  EXPECT_EQ(DT_OK, dt_add_object_member(doc.d, o, ka, v, nullptr));
  EXPECT_EQ(0, positionOf(o, "a"));
  drop(ka);
  drop(v);
  drop(missing);
}

TEST(ObjectEditing, ContainerKeysFromTextAreReadOnlyUntilRemoved) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{{x: 1}: v, [1]: w}"));
  dt_object_d* o = dt_root_as_object(doc.d);
  dt_value_d *key = nullptr, *val = nullptr;
  // key and val point into the tree and are not dropped, whereas the holders further down belong
  // to the test.
  ASSERT_EQ(DT_OK, dt_object_member_at(doc.d, o, 0, &key, &val));
  dt_object_d* keyObject = asObject(key);
  dt_value_d *k = str("y"), *v = num(2);
  EXPECT_EQ(DT_READONLY, dt_add_object_member(doc.d, keyObject, k, v, nullptr));
  dt_value_d* arrayKey = nullptr;
  dt_object_member_at(doc.d, o, 1, &arrayKey, nullptr);
  EXPECT_EQ(DT_READONLY, dt_add_array_elem(doc.d, asArray(arrayKey), v, nullptr));

  // Removed, the key is handed back writable.
  dt_value_d *kh = num(0), *vh = num(0);
  ASSERT_EQ(DT_OK, dt_remove_object_member_at(doc.d, o, 0, kh, vh));
  // The same k and v were refused twice above and kept their content, so they can be added now.
  EXPECT_EQ(DT_OK, dt_add_object_member(doc.d, asObject(kh), k, v, nullptr));
  EXPECT_EQ("{x:1,y:2}", format(kh));
  for (dt_value_d* p : {kh, vh, k, v}) drop(p);
}

TEST(ObjectEditing, RemovingOneOfTwoEqualKeysKeepsTheOtherIndexed) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{a: 1, a: 2, b: 3}"));  // text keeps both members
  dt_object_d* o = dt_root_as_object(doc.d);
  for (uint32_t victim : {0u, 1u}) {
    ASSERT_EQ(DT_OK, doc.load("{a: 1, a: 2, b: 3}"));
    // The load replaced the tree, so the object pointer has to be fetched again.
    o = dt_root_as_object(doc.d);
    ASSERT_EQ(DT_OK, dt_delete_object_member_at(doc.d, o, victim));
    dt_value_d* left = member(doc.root(), "a");
    ASSERT_NE(nullptr, left) << victim;
    // Deleting position 0 leaves {a: 2, b: 3}, deleting position 1 leaves {a: 1, b: 3}. Either way
    // the survivor sits at 0, where the next delete takes it.
    EXPECT_EQ(victim == 0 ? 2.0 : 1.0, asDouble(left));
    EXPECT_EQ(DT_OK, dt_delete_object_member_at(doc.d, o, 0));
    EXPECT_EQ(nullptr, member(doc.root(), "a"));
    EXPECT_EQ(0, positionOf(o, "b"));
  }
}

// The key index of a loaded object is built when first needed. Which of
// several equal keys a lookup finds depends on the index's history, so an
// edit made before any lookup must act on the index the load would have built:
// with three equal keys the middle one is the index's root, and removing it
// lifts the last one there (an index built from the two left would find the
// first).
TEST(ObjectEditing, EqualKeysFindTheSameMemberWhenTheIndexIsBuiltLate) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{a: 1, a: 2, a: 3}"));
  // This lookup sets the baseline, the middle member. The reload that follows starts over with an
  // index not yet built, so the delete is the first to need it.
  EXPECT_EQ(2.0, asDouble(member(doc.root(), "a")));
  ASSERT_EQ(DT_OK, doc.load("{a: 1, a: 2, a: 3}"));
  ASSERT_EQ(DT_OK, dt_delete_object_member_at(doc.d, dt_root_as_object(doc.d), 1));
  EXPECT_EQ(3.0, asDouble(member(doc.root(), "a")));
  EXPECT_EQ("{a:1,a:3}", format(doc.root()));
}

TEST(ArrayEditing, RemoveInsertUpdateAndClear) {
  Doc doc;
  doc.load("[5]");
  dt_array_d* a = asArray(doc.root());
  dt_value_d* holder = num(0);
  ASSERT_EQ(DT_OK, dt_remove_array_elem_at(doc.d, a, 0, holder));
  EXPECT_EQ(5.0, asDouble(holder));
  uint32_t n = 9;
  dt_array_elem_count(doc.d, a, &n);
  EXPECT_EQ(0u, n);
  // The array is empty, so even index 0 is refused, and the holder must keep its 5 for the add
  // that follows.
  EXPECT_EQ(DT_INDEX_OUT_OF_RANGE, dt_remove_array_elem_at(doc.d, a, 0, holder));
  uint32_t at = 9;
  ASSERT_EQ(DT_OK, dt_add_array_elem(doc.d, a, holder, &at));
  EXPECT_EQ(0u, at);
  dt_value_d* front = str("f");
  ASSERT_EQ(DT_OK, dt_insert_array_elem(doc.d, a, 0, front));
  EXPECT_EQ("[f,5]", format(doc.root()));
  dt_value_d* repl = num(8);
  ASSERT_EQ(DT_OK, dt_udpate_array_elem_at(doc.d, a, 1, repl));
  // As with objects, an update takes the content but not the holder, so the holder alone is freed.
  void* p = repl;
  dt_free(&p);
  EXPECT_EQ("[f,8]", format(doc.root()));
  dt_value_d* out = nullptr;
  EXPECT_EQ(DT_INDEX_OUT_OF_RANGE, dt_array_elem_at(doc.d, a, 2, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(DT_OK, dt_clear_array_elem(doc.d, a));
  // Clearing an array that is already empty succeeds.
  EXPECT_EQ(DT_OK, dt_clear_array_elem(doc.d, a));
  EXPECT_EQ("[]", format(doc.root()));
  drop(holder);
  drop(front);
}

TEST(Walkers, VisitInOrder) {
  Doc doc;
  doc.load("{a: [1, 2], b: 3}");
  // Static because the callbacks are lambdas without captures and can still name it; cleared
  // because it would otherwise keep text from an earlier run of the test in the same process.
  static std::string seen;
  seen.clear();
  dt_foreach_object_member(doc.d, dt_root_as_object(doc.d),
                           [](dt_datatree_d*, dt_object_d*, dt_value_d* k, dt_value_d*, uint32_t pos) {
                             seen += asString(k) + std::to_string(pos);
                           });
  dt_foreach_array_elem(doc.d, asArray(member(doc.root(), "a")),
                        [](dt_datatree_d*, dt_array_d*, dt_value_d* v, uint32_t i) {
                          seen += format(v) + "@" + std::to_string(i);
                        });
  // The object walk gives a0 and b1, the array walk 1@0 and 2@1, joined without separators.
  EXPECT_EQ("a0b11@02@1", seen);
}

}  // namespace
