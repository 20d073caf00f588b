#pragma once
// A red-black tree mapping opaque key pointers to opaque info pointers under a
// caller's three-way comparison, with a nil sentinel and a root sentinel.
// Nothing here ends the process: allocation failures and failed structural
// checks come back to the caller as null results or non-zero statuses.

struct RBNode {
  void* key;
  void* info;
  int red;  // 1 red, 0 black
  RBNode* left;
  RBNode* right;
  RBNode* parent;
};

typedef int (*RBCompareFunc)(const void* a, const void* b);  // 1, 0 or -1
typedef void (*RBDestroyFunc)(void* p);
typedef void (*RBPrintFunc)(const void* p);

struct RBTree {
  RBCompareFunc Compare;
  RBDestroyFunc DestroyKey;
  RBDestroyFunc DestroyInfo;
  RBPrintFunc PrintKey;
  RBPrintFunc PrintInfo;
  RBNode* root;  // sentinel: the real root is root->left
  RBNode* nil;
  int external;  // 1: the tree and its nodes live in a caller's records and are never freed here
};

// Room for a tree and its sentinels inside a caller's record.
struct RBTreeStorage {
  RBTree tree;
  RBNode nil;
  RBNode root;
};

struct RBStackItem {
  void* info;
  RBStackItem* next;
};

struct RBStack {
  RBStackItem* top;
  RBStackItem* tail;
};

// Null when memory ran out.
void* SafeMalloc(unsigned long size);
// Reports "Assertion Failed: <message>" and returns the condition.
bool Assert(bool condition, const char* message);

RBTree* RBTreeCreate(RBCompareFunc compare, RBDestroyFunc destroyKey, RBDestroyFunc destroyInfo,
                     RBPrintFunc printKey, RBPrintFunc printInfo);
// Adds a node (equal keys are kept, the new one to the right); null when out of memory.
RBNode* RBTreeInsert(RBTree* tree, void* key, void* info);
// A tree made (or emptied again) inside `storage`, whose nodes are records of
// the caller entered with RBTreeInsertNode: deleting or destroying never frees
// the nodes or the tree.
RBTree* RBTreeInitExternal(RBTreeStorage* storage, RBCompareFunc compare);
RBNode* RBTreeInsertNode(RBTree* tree, RBNode* node, void* key, void* info);
RBNode* RBExactQuery(RBTree* tree, const void* key);
// 0, or -1 when a structural check failed.
int RBDelete(RBTree* tree, RBNode* node);
void RBTreeDestroy(RBTree* tree);
RBNode* TreeSuccessor(RBTree* tree, RBNode* node);
RBNode* TreePredecessor(RBTree* tree, RBNode* node);
// Nodes with low <= key <= high; popping yields them in ascending order.
// Null when out of memory.
RBStack* RBEnumerate(RBTree* tree, const void* low, const void* high);
void RBTreePrint(RBTree* tree);

RBStack* StackCreate();
int StackPush(RBStack* stack, void* info);  // 0, or -1 when out of memory
void* StackPop(RBStack* stack);             // null when empty
RBStack* StackJoin(RBStack* first, RBStack* second);
int StackNotEmpty(RBStack* stack);
void StackDestroy(RBStack* stack, RBDestroyFunc destroy);
