/*
 * Tests the red-black tree on its own, with plain ints as keys, along with the stack its range
 * query returns. The tree stores pointers to keys, so the ints must stay at their addresses while
 * the tree uses them. The real root is t->root->left, and t->nil stands for every missing child;
 * both helpers rely on this. checkSubtree() verifies the shape and inOrder() lists the keys for
 * comparison with a model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "data_tree/rbtree.h"

namespace {

// Compares rather than subtracts, since a difference of two ints can overflow.
int compareInts(const void* a, const void* b) {
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x > y ? 1 : (x < y ? -1 : 0);
}

// Checks order, colours and black heights; returns the black height or -1.
int checkSubtree(RBTree* t, RBNode* n, const int* lo, const int* hi) {
  // The sentinel counts as one black level, so a black node with two red leaf children has height
  // 2: each child returns 1 + 0, the node 1 + 1.
  if (n == t->nil) return 1;
  int k = *static_cast<int*>(n->key);
  // The bounds are inclusive because equal keys may lie on either side of a node.
  if ((lo && k < *lo) || (hi && k > *hi)) return -1;
  if (n->red && (n->left->red || n->right->red)) return -1;
  // The sentinel is shared by many nodes, so its parent link proves nothing and is skipped.
  if (n->left != t->nil && n->left->parent != n) return -1;
  if (n->right != t->nil && n->right->parent != n) return -1;
  int l = checkSubtree(t, n->left, lo, &k);
  int r = checkSubtree(t, n->right, &k, hi);
  if (l < 0 || r < 0 || l != r) return -1;
  return l + (n->red ? 0 : 1);
}

std::vector<int> inOrder(RBTree* t) {
  std::vector<int> keys;
  RBNode* x = t->root->left;
  // An empty tree must stop here, as the walk to the leftmost node would start on the sentinel.
  if (x == t->nil) return keys;
  while (x->left != t->nil) x = x->left;
  for (; x != t->nil; x = TreeSuccessor(t, x)) keys.push_back(*static_cast<int*>(x->key));
  return keys;
}

TEST(OrderedIndex, RandomInsertsAndDeletesKeepTheRedBlackShape) {
  RBTree* t = RBTreeCreate(compareInts, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, t);
  std::mt19937 rng(7);
  std::vector<int> pool(600);
  for (int i = 0; i < 600; ++i) pool[i] = int(rng() % 200);  // many duplicates
  std::vector<std::pair<RBNode*, int*>> nodes;
  std::multiset<int> model;
  int info = 0;
  for (int& k : pool) {
    nodes.push_back({RBTreeInsert(t, &k, &info), &k});
    model.insert(k);
  }
  ASSERT_GT(checkSubtree(t, t->root->left, nullptr, nullptr), 0);
  // checkSubtree() accepts a red root, so its colour is checked separately.
  EXPECT_FALSE(t->root->left->red);
  std::shuffle(nodes.begin(), nodes.end(), rng);
  for (size_t i = 0; i < nodes.size() / 2; ++i) {
    // Erases through an iterator to remove one copy; erasing by value would drop all equal keys
    // from the model.
    model.erase(model.find(*nodes[i].second));
    ASSERT_EQ(0, RBDelete(t, nodes[i].first));
    // Nodes not deleted keep their identity: each still holds its own key.
    for (size_t j = i + 1; j < nodes.size(); ++j) ASSERT_EQ(nodes[j].second, nodes[j].first->key);
  }
  ASSERT_GT(checkSubtree(t, t->root->left, nullptr, nullptr), 0);
  EXPECT_EQ(std::vector<int>(model.begin(), model.end()), inOrder(t));
  RBTreeDestroy(t);
}

TEST(OrderedIndex, EqualKeysAreBothKeptAndFound) {
  RBTree* t = RBTreeCreate(compareInts, nullptr, nullptr, nullptr, nullptr);
  int a = 5, b = 5;
  RBNode* na = RBTreeInsert(t, &a, &a);
  RBNode* nb = RBTreeInsert(t, &b, &b);
  RBNode* hit = RBExactQuery(t, &a);
  // Which equal node is met first depends on the tree's shape, so either is accepted.
  EXPECT_TRUE(hit == na || hit == nb);
  EXPECT_EQ(2u, inOrder(t).size());
  int missing = 6;
  EXPECT_EQ(nullptr, RBExactQuery(t, &missing));
  RBTreeDestroy(t);
}

TEST(OrderedIndex, EnumerateYieldsTheRangeInAscendingOrder) {
  RBTree* t = RBTreeCreate(compareInts, nullptr, nullptr, nullptr, nullptr);
  int low = 3, high = 7;
  // On an empty tree the result is still a stack, which must be destroyed, and popping it gives
  // null.
  RBStack* empty = RBEnumerate(t, &low, &high);
  EXPECT_FALSE(StackNotEmpty(empty));
  EXPECT_EQ(nullptr, StackPop(empty));
  StackDestroy(empty, nullptr);

  int keys[] = {9, 1, 5, 3, 7, 8, 2};
  for (int& k : keys) RBTreeInsert(t, &k, &k);
  RBStack* s = RBEnumerate(t, &low, &high);
  std::vector<int> got;
  while (StackNotEmpty(s)) got.push_back(*static_cast<int*>(static_cast<RBNode*>(StackPop(s))->key));
  // Both bounds belong to the range, and the smallest key is on top.
  EXPECT_EQ((std::vector<int>{3, 5, 7}), got);
  StackDestroy(s, nullptr);
  RBTreeDestroy(t);
}

TEST(OrderedIndex, StackJoinAppendsTheSecondStack) {
  int a = 1, b = 2, c = 3;
  RBStack* s1 = StackCreate();
  RBStack* s2 = StackCreate();
  StackPush(s1, &a);
  StackPush(s2, &c);
  // Pushed after c, so b pops first; the joined stack yields all of s1, then s2 in its own pop
  // order.
  StackPush(s2, &b);
  RBStack* j = StackJoin(s1, s2);
  std::vector<int> got;
  while (StackNotEmpty(j)) got.push_back(*static_cast<int*>(StackPop(j)));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), got);
  StackDestroy(j, nullptr);
}

}  // namespace
