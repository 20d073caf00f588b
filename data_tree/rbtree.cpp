#include "data_tree/rbtree.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

void* SafeMalloc(unsigned long size) {
  void* p = std::malloc(size);
  if (!p) std::fprintf(stderr, "memory overflow: malloc failed in SafeMalloc.\n  Exiting Program.\n");
  return p;
}

bool Assert(bool condition, const char* message) {
  if (!condition) std::fprintf(stderr, "Assertion Failed: %s\n", message);
  return condition;
}

static RBTree* initTree(RBTreeStorage* b, RBCompareFunc compare, RBDestroyFunc destroyKey,
                        RBDestroyFunc destroyInfo, RBPrintFunc printKey, RBPrintFunc printInfo,
                        int external) {
  RBTree* t = &b->tree;
  t->Compare = compare;
  t->DestroyKey = destroyKey;
  t->DestroyInfo = destroyInfo;
  t->PrintKey = printKey;
  t->PrintInfo = printInfo;
  t->nil = &b->nil;
  t->root = &b->root;
  t->external = external;
  for (RBNode* s : {t->nil, t->root}) {
    s->key = s->info = nullptr;
    s->red = 0;
    s->left = s->right = s->parent = t->nil;
  }
  return t;
}

RBTree* RBTreeInitExternal(RBTreeStorage* storage, RBCompareFunc compare) {
  return initTree(storage, compare, nullptr, nullptr, nullptr, nullptr, 1);
}

RBTree* RBTreeCreate(RBCompareFunc compare, RBDestroyFunc destroyKey, RBDestroyFunc destroyInfo,
                     RBPrintFunc printKey, RBPrintFunc printInfo) {
  // The tree and its two sentinels share one block.
  RBTreeStorage* b = static_cast<RBTreeStorage*>(SafeMalloc(sizeof(RBTreeStorage)));
  if (!b) return nullptr;
  return initTree(b, compare, destroyKey, destroyInfo, printKey, printInfo, 0);
}

// The two halves of every mirrored step below differ only in which child is
// "near" and which is "far": they are written once over a pair of child links.
using Side = RBNode* RBNode::*;
constexpr Side kLeft = &RBNode::left;
constexpr Side kRight = &RBNode::right;

// Rotates x down towards `near`: its `far` child takes its place. near = left
// is the left rotation, near = right the right rotation.
static bool rotate(RBTree* t, RBNode* x, Side near, Side far) {
  RBNode* nil = t->nil;
  RBNode* y = x->*far;
  x->*far = y->*near;
  if (y->*near != nil) (y->*near)->parent = x;
  y->parent = x->parent;
  if (x == x->parent->left) x->parent->left = y;
  else x->parent->right = y;
  y->*near = x;
  x->parent = y;
  return Assert(!nil->red, near == kLeft ? "nil not red in LeftRotate" : "nil not red in RightRotate");
}

static bool treeInsertHelp(RBTree* t, RBNode* z) {
  RBNode* nil = t->nil;
  z->left = z->right = nil;
  RBNode* y = t->root;
  RBNode* x = t->root->left;
  while (x != nil) {
    y = x;
    x = (t->Compare(x->key, z->key) == 1) ? x->left : x->right;
  }
  z->parent = y;
  if (y == t->root || t->Compare(y->key, z->key) == 1) y->left = z;
  else y->right = z;
  return Assert(!nil->red, "nil not red in TreeInsertHelp");
}

RBNode* RBTreeInsert(RBTree* t, void* key, void* info) {
  RBNode* x = static_cast<RBNode*>(SafeMalloc(sizeof(RBNode)));
  if (!x) return nullptr;
  return RBTreeInsertNode(t, x, key, info);  // a failed check leaves x linked: not freed
}

RBNode* RBTreeInsertNode(RBTree* t, RBNode* x, void* key, void* info) {
  x->key = key;
  x->info = info;
  bool ok = treeInsertHelp(t, x);
  RBNode* newNode = x;
  x->red = 1;
  while (ok && x->parent->red) {
    RBNode* gp = x->parent->parent;
    // near: the side of the grandparent the parent hangs on; the uncle is on the far side.
    Side near = x->parent == gp->left ? kLeft : kRight;
    Side far = near == kLeft ? kRight : kLeft;
    RBNode* y = gp->*far;
    if (y->red) {
      x->parent->red = 0;
      y->red = 0;
      gp->red = 1;
      x = gp;
    } else {
      if (x == x->parent->*far) {
        x = x->parent;
        ok = rotate(t, x, near, far);
      }
      x->parent->red = 0;
      x->parent->parent->red = 1;
      ok = ok && rotate(t, x->parent->parent, far, near);
    }
  }
  t->root->left->red = 0;
  return ok ? newNode : nullptr;
}

// The in-order neighbour of x on the `far` side (right: successor, left:
// predecessor), or nil.
static RBNode* neighbour(RBTree* t, RBNode* x, Side near, Side far) {
  RBNode* nil = t->nil;
  RBNode* y = x->*far;
  if (y != nil) {
    while (y->*near != nil) y = y->*near;
    return y;
  }
  y = x->parent;
  while (y != t->root && x == y->*far) {
    x = y;
    y = y->parent;
  }
  return y == t->root ? nil : y;
}

RBNode* TreeSuccessor(RBTree* t, RBNode* x) { return neighbour(t, x, kLeft, kRight); }
RBNode* TreePredecessor(RBTree* t, RBNode* x) { return neighbour(t, x, kRight, kLeft); }

RBNode* RBExactQuery(RBTree* t, const void* key) {
  RBNode* x = t->root->left;
  while (x != t->nil) {
    int c = t->Compare(x->key, key);
    if (c == 0) return x;
    x = (c == 1) ? x->left : x->right;
  }
  return nullptr;
}

static bool deleteFixUp(RBTree* t, RBNode* x) {
  RBNode* realRoot = t->root->left;
  bool ok = true;
  while (ok && !x->red && x != realRoot) {
    // near: the side of its parent x hangs on; the sibling w is on the far side.
    Side near = x == x->parent->left ? kLeft : kRight;
    Side far = near == kLeft ? kRight : kLeft;
    RBNode* w = x->parent->*far;
    if (w->red) {
      w->red = 0;
      x->parent->red = 1;
      ok = rotate(t, x->parent, near, far);
      w = x->parent->*far;
    }
    if (!w->right->red && !w->left->red) {
      w->red = 1;
      x = x->parent;
    } else {
      if (!(w->*far)->red) {
        (w->*near)->red = 0;
        w->red = 1;
        ok = ok && rotate(t, w, far, near);
        w = x->parent->*far;
      }
      w->red = x->parent->red;
      x->parent->red = 0;
      (w->*far)->red = 0;
      ok = ok && rotate(t, x->parent, near, far);
      x = realRoot = t->root->left;
    }
  }
  x->red = 0;
  return ok && Assert(!t->nil->red, "nil not black in RBDeleteFixUp");
}

int RBDelete(RBTree* t, RBNode* z) {
  RBNode* nil = t->nil;
  RBNode* root = t->root;
  // y is the node actually unlinked: z itself, or its successor when z has two children.
  RBNode* y = (z->left == nil || z->right == nil) ? z : TreeSuccessor(t, z);
  if (!Assert(y != nil, "y is nil in RBDelete\n")) return -1;
  RBNode* x = (y->left == nil) ? y->right : y->left;
  x->parent = y->parent;  // x may be nil: the fix-up reads its parent
  if (root == x->parent) root->left = x;
  else if (y == y->parent->left) y->parent->left = x;
  else y->parent->right = x;
  bool ok = true;
  if (y != z) {
    // The successor takes z's place, colour and links, so every other node keeps its identity.
    bool removedBlack = !y->red;
    y->left = z->left;
    y->right = z->right;
    y->parent = z->parent;
    y->red = z->red;
    z->left->parent = z->right->parent = y;
    if (z == z->parent->left) z->parent->left = y;
    else z->parent->right = y;
    if (removedBlack) ok = deleteFixUp(t, x);
  } else if (!y->red) {
    ok = deleteFixUp(t, x);
  }
  if (t->DestroyKey) t->DestroyKey(z->key);
  if (t->DestroyInfo) t->DestroyInfo(z->info);
  if (!t->external) std::free(z);
  return (ok && Assert(!nil->red, "nil not black in RBDelete")) ? 0 : -1;
}

static void destroyHelper(RBTree* t, RBNode* x) {
  // Iterative post-order walk: deep trees must not exhaust the stack.
  RBNode* nil = t->nil;
  while (x != nil) {
    if (x->left != nil) {
      RBNode* l = x->left;
      x->left = nil;
      x = l;
    } else if (x->right != nil) {
      RBNode* r = x->right;
      x->right = nil;
      x = r;
    } else {
      RBNode* p = x->parent;
      if (t->DestroyKey) t->DestroyKey(x->key);
      if (t->DestroyInfo) t->DestroyInfo(x->info);
      if (!t->external) std::free(x);
      x = (p == t->root) ? nil : p;
    }
  }
}

void RBTreeDestroy(RBTree* t) {
  if (!t) return;
  // Nodes the tree neither owns nor has destructors for need no walk.
  if (!t->external || t->DestroyKey || t->DestroyInfo) destroyHelper(t, t->root->left);
  if (!t->external) std::free(t);  // the tree block holds both sentinels
}

RBStack* RBEnumerate(RBTree* t, const void* low, const void* high) {
  RBStack* s = StackCreate();
  if (!s) return nullptr;
  RBNode* nil = t->nil;
  RBNode* x = t->root->left;
  RBNode* lastBest = nil;
  while (x != nil) {
    if (t->Compare(x->key, high) == 1) {
      x = x->left;
    } else {
      lastBest = x;
      x = x->right;
    }
  }
  while (lastBest != nil && t->Compare(low, lastBest->key) != 1) {
    if (StackPush(s, lastBest) != 0) {
      StackDestroy(s, nullptr);
      return nullptr;
    }
    lastBest = TreePredecessor(t, lastBest);
  }
  return s;
}

void RBTreePrint(RBTree* t) {
  RBNode* nil = t->nil;
  RBNode* x = t->root->left;
  if (x == nil) return;
  while (x->left != nil) x = x->left;
  for (; x != nil; x = TreeSuccessor(t, x)) {
    std::printf("info=");
    if (t->PrintInfo) t->PrintInfo(x->info);
    std::printf("  key=");
    if (t->PrintKey) t->PrintKey(x->key);
    const char* labels[3] = {"  l->key=", "  r->key=", "  p->key="};
    RBNode* links[3] = {x->left, x->right, x->parent};
    for (int i = 0; i < 3; ++i) {
      std::printf("%s", labels[i]);
      if (links[i] == nil || links[i] == t->root) std::printf("NULL");
      else if (t->PrintKey) t->PrintKey(links[i]->key);
    }
    std::printf("  red=%i\n", x->red);
  }
}

RBStack* StackCreate() {
  RBStack* s = static_cast<RBStack*>(SafeMalloc(sizeof(RBStack)));
  if (s) s->top = s->tail = nullptr;
  return s;
}

int StackPush(RBStack* s, void* info) {
  RBStackItem* item = static_cast<RBStackItem*>(SafeMalloc(sizeof(RBStackItem)));
  if (!item) return -1;
  item->info = info;
  item->next = s->top;
  s->top = item;
  if (!s->tail) s->tail = item;
  return 0;
}

void* StackPop(RBStack* s) {
  RBStackItem* item = s->top;
  if (!item) return nullptr;
  void* info = item->info;
  s->top = item->next;
  if (!s->top) s->tail = nullptr;
  std::free(item);
  return info;
}

RBStack* StackJoin(RBStack* first, RBStack* second) {
  if (!first->tail) {
    std::free(first);
    return second;
  }
  first->tail->next = second->top;
  if (second->tail) first->tail = second->tail;
  std::free(second);
  return first;
}

int StackNotEmpty(RBStack* s) { return s && s->top ? 1 : 0; }

void StackDestroy(RBStack* s, RBDestroyFunc destroy) {
  if (!s) return;
  while (s->top) {
    void* info = StackPop(s);
    if (destroy) destroy(info);
  }
  std::free(s);
}
