// The data tree's layer over the ordered index.
#include "data_tree/dt_internal.h"

// Forwards index operations to the red-black tree library and reads keys and infos straight from
// its nodes; the tree only borrows both, since its release callback frees nothing.
void dt_null_function(void* p) {
  // Keys and infos belong to their members: nothing to release.
  if (!p) dt_usage_error("p", __FILE__, __LINE__);
}

// The one callback fills both release slots, for key and for info, so whoever owns them must free
// them separately.
RBTree* dt_rbtree_create(RBCompareFunc compare) {
  return RBTreeCreate(compare, dt_null_function, dt_null_function, nullptr, nullptr);
}
RBNode* dt_rbtree_insert(RBTree* t, void* key, void* info) { return RBTreeInsert(t, key, info); }
RBNode* dt_rbtree_exact_query(RBTree* t, const void* key) { return RBExactQuery(t, key); }
int dt_rbtree_delete(RBTree* t, RBNode* node) { return RBDelete(t, node); }
void dt_rbtree_destroy(RBTree* t) { RBTreeDestroy(t); }
void dt_rbtree_print(RBTree* t) { RBTreePrint(t); }
RBStack* dt_rbtree_enumerate(RBTree* t, const void* low, const void* high) {
  return RBEnumerate(t, low, high);
}
RBNode* dt_tree_predecessor(RBTree* t, RBNode* node) { return TreePredecessor(t, node); }
RBNode* dt_tree_successor(RBTree* t, RBNode* node) { return TreeSuccessor(t, node); }
// Dereferences the node unchecked, so it must not be null.
void* dt_rbtree_node_key(RBNode* node) { return node->key; }
void* dt_rbtree_node_info(RBNode* node) { return node->info; }
