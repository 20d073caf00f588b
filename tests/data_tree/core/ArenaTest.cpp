// A loaded tree's records live in its document's arena, released whole when
// the tree goes. Records that leave the tree (removes with holders, swaps,
// moves) must outlive it, and records that join it must go with it. These run
// with the pools on, so under AddressSanitizer an arena released too early
// shows as a use after free, and a record left behind (a large string, which
// the pools hand to the system allocator) as a leak.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "../DtTest.h"

using namespace dttest;

namespace {

// The pools on, with the blocks they take from the system (large blocks,
// arena chunks) counted: a tree that should be gone and is not shows as a
// block still held, even where the sanitizer could not see it (records kept
// in pool chunks still point to it).
std::set<void*>& held() {
  static std::set<void*> blocks;
  return blocks;
}
void* countedMalloc(size_t n) {
  void* p = std::malloc(n);
  if (p) held().insert(p);
  return p;
}
void* countedRealloc(void* p, size_t n) {
  void* q = std::realloc(p, n);
  if (q) {
    held().erase(p);
    held().insert(q);
  }
  return q;
}
void countedFree(void* p) {
  held().erase(p);
  std::free(p);
}

struct PoolingOn {
  PoolingOn() {
    held().clear();
    dt_set_allocator(countedMalloc, countedRealloc, countedFree);
    dt_set_pooling(1);
  }
  ~PoolingOn() { dt_set_allocator(nullptr, nullptr, nullptr); }  // the build's default
};

dt_value_d* newValue() {
  dt_value_d* v = nullptr;
  dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, uint32_t(DT_NULL));
  return v;
}

dt_value_d* newString(const std::string& s) {
  dt_value_d* v = nullptr;
  dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, uint32_t(DT_STRING), s.c_str());
  return v;
}

const char* kTree = "{keep: {list: [1, \"two words\", 3.5, {deep: [null]}], name: \"a text longer than"
                    " sixteen bytes\"}, other: [true, -70000], last: 0.25}";

TEST(Arena, RecordsRemovedWithHoldersOutliveTheirTreeAndDocument) {
  PoolingOn pooling;
  dt_value_d* key = newValue();
  dt_value_d* value = newValue();
  {
    Doc doc;
    ASSERT_EQ(DT_OK, doc.load(kTree));
    ASSERT_NE(nullptr, member(doc.root(), "other"));  // builds the root's index first
    dt_value_d* k = newString("keep");
    ASSERT_EQ(DT_OK, dt_remove_object_member_by_key(doc.d, dt_root_as_object(doc.d), k, value));
    dt_destroy_value(DT_NO_DATATREE, k);
    EXPECT_EQ("{other:[true,-70000],last:0.25}", doc.save(true));
    // Reloading reuses the document's arena for the new tree.
    ASSERT_EQ(DT_OK, doc.load("[\"fresh\", {keep: 2}]"));
    EXPECT_EQ("[fresh,{keep:2}]", doc.save(true));
    dt_value_d* two = newValue();
    ASSERT_EQ(DT_OK, dt_remove_object_member_at(doc.d, asObject(element(doc.root(), 1)), 0, key, two));
    EXPECT_EQ(2.0, asDouble(two));
    dt_destroy_value(DT_NO_DATATREE, two);
  }
  EXPECT_EQ("{list:[1,\"two words\",3.5,{deep:[null]}],name:\"a text longer than sixteen bytes\"}",
            format(value));
  EXPECT_EQ("keep", asString(key));
  EXPECT_EQ(3.5, asDouble(element(member(value, "list"), 2)));
  dt_destroy_value(DT_NO_DATATREE, key);
  dt_destroy_value(DT_NO_DATATREE, value);
}

// Swapping subtrees between two loaded documents: each tree is then cleared
// record by record, whichever goes first.
TEST(Arena, SubtreesSwappedBetweenDocumentsFollowTheirNewTree) {
  PoolingOn pooling;
  for (bool firstGoesFirst : {true, false}) {
    Doc* a = new Doc;
    Doc* b = new Doc;
    ASSERT_EQ(DT_OK, a->load(kTree));
    ASSERT_EQ(DT_OK, b->load("{mine: [\"b's own long enough string\", 2]}"));
    dt_value_mem_swap(member(a->root(), "keep"), member(b->root(), "mine"));
    const std::string bText = b->save(true);
    EXPECT_EQ("{mine:{list:[1,\"two words\",3.5,{deep:[null]}],name:\"a text longer than sixteen bytes\"}}",
              bText);
    EXPECT_EQ("{keep:[\"b's own long enough string\",2],other:[true,-70000],last:0.25}", a->save(true));
    Doc* first = firstGoesFirst ? a : b;
    Doc* second = firstGoesFirst ? b : a;
    const std::string kept = second == b ? bText : a->save(true);
    delete first;
    EXPECT_EQ(kept, second->save(true));
    // Loading again into the remaining document leaves its old records valid
    // nowhere else, and must not touch the other's.
    ASSERT_EQ(DT_OK, second->load(kTree));
    delete second;
  }
}

// Records from outside (a large string: a block of the system allocator)
// joining a loaded tree by an add or a clone are freed with the tree.
TEST(Arena, RecordsJoiningALoadedTreeAreFreedWithIt) {
  PoolingOn pooling;
  const std::string big(5000, 'q');
  {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load(kTree));
  dt_value_d* k = newString("big");
  dt_value_d* v = newString(big);
  ASSERT_EQ(DT_OK, dt_add_object_member(doc.d, dt_root_as_object(doc.d), k, v, nullptr));
  dt_destroy_value(DT_NO_DATATREE, k);
  dt_destroy_value(DT_NO_DATATREE, v);
  dt_value_d* source = newString(big + "!");
  ASSERT_EQ(DT_OK, dt_clone_value(doc.d, source, member(doc.root(), "last")));
  dt_destroy_value(DT_NO_DATATREE, source);
  EXPECT_EQ(big, asString(member(doc.root(), "big")));
  EXPECT_EQ(big + "!", asString(member(doc.root(), "last")));
  // A lookup into an object whose index is built after the moves.
  EXPECT_EQ(-70000.0, asDouble(element(member(doc.root(), "other"), 1)));
  ASSERT_EQ(DT_OK, doc.load(kTree));  // the old tree goes, the big strings with it
  EXPECT_EQ(nullptr, member(doc.root(), "big"));
  }
  EXPECT_TRUE(held().empty());
}

// A binary load after a text load builds its tree outside the arena: the
// tree must still be freed when it goes.
TEST(Arena, ABinaryTreeAfterATextTreeIsFreedWithIt) {
  PoolingOn pooling;
  const std::string text = "{big: \"" + std::string(5000, 'b') + "\"}";
  {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load(text));
  void* image = nullptr;
  size_t size = 0;
  ASSERT_EQ(DT_OK, dt_save_datatree_bin(doc.d, &image, &size));
  ASSERT_EQ(DT_OK, dt_load_datatree_bin(doc.d, image, size));
  EXPECT_EQ(5000u, asString(member(doc.root(), "big")).size());
  ASSERT_EQ(DT_OK, doc.load(text));  // the binary tree goes, then the text tree with the Doc
  ASSERT_EQ(DT_OK, dt_load_datatree_bin(doc.d, image, size));
  dt_free(&image);
  }
  EXPECT_TRUE(held().empty());
}

// A load that fails keeps what it read, the member or element being read
// included, as a tree built member by member would hold it.
TEST(Arena, AFailedLoadKeepsWhatItRead) {
  PoolingOn pooling;
  Doc doc;
  EXPECT_NE(DT_OK, doc.load("{a: 1, b"));
  uint32_t n = 0;
  ASSERT_EQ(DT_OK, dt_object_member_count(doc.d, dt_root_as_object(doc.d), &n));
  EXPECT_EQ(2u, n);
  EXPECT_EQ("{a:1,b:null}", doc.save(true));
  EXPECT_NE(DT_OK, doc.load("[1, [2, {c: 3}, \"four\""));
  EXPECT_EQ("[1,[2,{c:3},four]]", doc.save(true));
}

}  // namespace
