// Values, documents, the allocator, comparison and typed access.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>

#include "data_tree/dt_internal.h"

// GCC announces AddressSanitizer with __SANITIZE_ADDRESS__, clang only through
// __has_feature: both must turn the pools off, or pooled blocks hide from it.
#if defined(__SANITIZE_ADDRESS__)
#define DT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DT_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(DT_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define DT_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define DT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
// The sanitizer finds leaks and misuse only in blocks of its own: pooling is
// off unless a test turns it on.
const bool kPoolingByDefault = false;
#else
#define DT_POISON(p, n) ((void)(p), (void)(n))
#define DT_UNPOISON(p, n) ((void)(p), (void)(n))
const bool kPoolingByDefault = true;
#endif

namespace {

void* (*gMalloc)(size_t) = std::malloc;
void* (*gRealloc)(void*, size_t) = std::realloc;
void (*gFree)(void*) = std::free;

const char* const kStatusMessages[DT_STATUS_COUNT] = {
    "No error",
    "Load failed",
    "Redundance unparsed charactor(s) left",
    "Left brace expected",
    "Right brace expected",
    "Left square bracket expected",
    "Right square bracket expected",
    "Colon expected",
    "Too many commas",
    "Value expected",
    "The given key already exists",
    "The given key does not exist",
    "Index out of range",
    "Type not matched",
    "Can not write readonly value",
    "Nesting too deep",
    "Out of memory",
};

const char* const kQueryStatusMessages[DTQ_STATUS_COUNT] = {
    "No error",
    "Reference value got",
    "No-reference value got",
    "Nothing got",
    "Right parentheses expected",
    "Right angle bracket expected",
    "Equal sign expected",
    "Datatree array expected",
    "Datatree array or object expected",
    "Path expected",
    "Constructor expected",
    "Expression expected",
    "Statement out of place",
    "Invalid expression",
    "Out of memory",
    "Nesting too deep",
};

// A member's key, indexed value and index node live in one block (the key
// first, so the key pointer is the block).
struct MemberBlock {
  _dt_value_t key;
  _dt_indexed_value_t indexed;
  RBNode node;  // parent is null while the member is not in the index
};

uint32_t roundUp16(uint64_t n) { return uint32_t((n + 15) & ~uint64_t(15)); }

}  // namespace

int indexCompareKeys(const void* a, const void* b) {
  return dt_value_cmp(static_cast<const _dt_value_t*>(a), static_cast<const _dt_value_t*>(b),
                      true);
}

namespace {

bool cloneInto(_dt_value_t* target, const _dt_value_t* source);

bool cloneObject(_dt_value_t* target, const _dt_object_t* src) {
  if (!dt_value_set_object(target)) return false;
  _dt_object_t* o = target->payload.obj;
  uint32_t n = dt_count_of(src->count);
  if (!dt_object_reserve(o, n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    _dt_pair_t* m = dt_object_append_member(o);
    if (!m) return false;
    _dt_value_t* key = m->key;
    _dt_indexed_value_t* iv = m->value;
    if (!cloneInto(key, src->members[i].key) ||
        !cloneInto(&iv->value, &src->members[i].value->value))
      return false;
    dt_object_index_member(o, key);
  }
  o->count |= src->count & DT_READONLY_FLAG;
  return true;
}

bool cloneInto(_dt_value_t* target, const _dt_value_t* source) {
  switch (source->type) {
    case DT_STRING:
      return dt_value_set_string(target, source->payload.str->chars, source->payload.str->length);
    case DT_OBJECT:
      return cloneObject(target, source->payload.obj);
    case DT_ARRAY: {
      uint32_t n = dt_count_of(source->payload.arr.count);
      if (!dt_value_set_array(target, n)) return false;
      for (uint32_t i = 0; i < n; ++i)
        if (!cloneInto(&target->payload.arr.elems[i], &source->payload.arr.elems[i])) return false;
      target->payload.arr.count = source->payload.arr.count;
      return true;
    }
    default:
      *target = *source;
      return true;
  }
}

int sign(double l, double r) { return l < r ? -1 : (l > r ? 1 : 0); }

bool isNumber(uint32_t t) { return t >= DT_BYTE && t <= DT_DOUBLE; }

}  // namespace

void dt_usage_error(const char* expr, const char* file, int line) {
  std::fprintf(stderr, "%s(%d): data tree usage error: %s\n", file, line, expr);
}

uint32_t dt_ver() { return 0x10025; }
uint32_t dt_bver() { return 0x01000001; }
uint32_t dt_qver() { return 0x90002; }

const char* dt_status_message(uint32_t s) {
  DT_CHECK(s < DT_STATUS_COUNT, nullptr);
  return kStatusMessages[s];
}

const char* dt_query_status_message(uint32_t s) {
  DT_CHECK(s < DTQ_STATUS_COUNT, nullptr);
  return kQueryStatusMessages[s];
}

// ---- allocator ----
//
// Trees are many small records (values, members, strings). Blocks of up to
// 256 bytes come from per-thread free lists carved out of 64 KiB chunks, so
// loading and unloading a tree does not churn the system allocator; larger
// blocks go to it directly. Each block has an 8-byte header with its size
// class. Chunks are kept for reuse. A replaced allocator (tests) serves every
// block itself.

namespace {

constexpr size_t kHeader = 8;
constexpr size_t kClassStep = 16;
constexpr uint64_t kClasses = 16;
constexpr uint64_t kLarge = ~uint64_t(0);
constexpr size_t kChunk = 64 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

thread_local FreeBlock* tFree[kClasses];
thread_local char* tChunk = nullptr;
thread_local size_t tChunkLeft = 0;
bool gPooling = kPoolingByDefault;

void* headerOf(void* p) { return static_cast<char*>(p) - kHeader; }
uint64_t classOfBlock(void* p) { return *static_cast<uint64_t*>(headerOf(p)); }
size_t classSize(uint64_t c) { return size_t(c + 1) * kClassStep; }

void* allocBlock(size_t size) {
  uint64_t c = size ? (size - 1) / kClassStep : 0;
  if (!gPooling || c >= kClasses) {
    if (size > SIZE_MAX - kHeader) return nullptr;
    void* h = gMalloc(size + kHeader);
    if (!h) return nullptr;
    *static_cast<uint64_t*>(h) = kLarge;
    return static_cast<char*>(h) + kHeader;
  }
  char* h;
  size_t need = kHeader + classSize(c);
  if (FreeBlock* f = tFree[c]) {
    DT_UNPOISON(f, need);
    tFree[c] = f->next;
    // Freed blocks are cold: start loading the one the next call takes.
    if (f->next) __builtin_prefetch(f->next, 1);
    h = reinterpret_cast<char*>(f);
  } else {
    if (tChunkLeft < need) {
      tChunk = static_cast<char*>(std::malloc(kChunk));
      if (!tChunk) {
        tChunkLeft = 0;
        return nullptr;
      }
      tChunkLeft = kChunk;
    }
    h = tChunk;
    tChunk += need;
    tChunkLeft -= need;
  }
  *reinterpret_cast<uint64_t*>(h) = c;
  return h + kHeader;
}

// Blocks of a document's arena (below) carry their arena in the header.
bool isArenaBlock(uint64_t c) { return c >= kClasses && c != kLarge; }
void arenaFree(void* p);
size_t arenaBlockSize(void* p);

void freeBlock(void* p) {
  uint64_t c = classOfBlock(p);
  if (isArenaBlock(c)) {
    arenaFree(p);
    return;
  }
  if (c == kLarge) {
    gFree(headerOf(p));
    return;
  }
  FreeBlock* f = static_cast<FreeBlock*>(headerOf(p));
  f->next = tFree[c];
  tFree[c] = f;
  // Only the link stays readable: any later use of the block is caught.
  DT_POISON(reinterpret_cast<char*>(f) + sizeof(FreeBlock), kHeader + classSize(c) - sizeof(FreeBlock));
}

void* reallocBlock(void* p, size_t size) {
  if (!p) return allocBlock(size);
  uint64_t c = classOfBlock(p);
  if (isArenaBlock(c)) {
    // A loaded tree's block grows outside its arena (edits allocate from the
    // pools): the tree now holds a block a wholesale release would not free.
    const size_t old = arenaBlockSize(p);
    if (size <= old) return p;
    void* q = allocBlock(size);
    if (!q) return nullptr;
    std::memcpy(q, p, old);
    arenaFree(p);
    dt_note_record_move();
    return q;
  }
  if (c == kLarge) {  // stays a system block: its old size is known only there
    if (size > SIZE_MAX - kHeader) return nullptr;
    void* h = gRealloc(headerOf(p), size + kHeader);
    return h ? static_cast<char*>(h) + kHeader : nullptr;
  }
  if (size <= classSize(c)) return p;
  void* q = allocBlock(size);
  if (!q) return nullptr;
  std::memcpy(q, p, classSize(c));
  freeBlock(p);
  return q;
}

// ---- document arenas ----
//
// A loaded tree's records come from its document's arena: bump allocation out
// of chunks, and the whole arena released at once when the tree goes, without
// visiting a record. That is sound only while the tree holds exactly the
// arena's records and nothing else holds any. Records move only through the
// value moves and copies (dt_value_mem_swap, dt_value_mem_move, the removes
// with holders built on them, dt_clone_value) and through a block grown out of
// its arena; each of these advances a process-wide count. A tree whose arena
// saw the count unchanged since its load is released whole; any other is
// cleared record by record, and its arena lives on until the last of its
// records, wherever it went, is freed.
//
// An arena block's header holds its arena's address (below bit 48) and its
// size in 8-byte units (above); size 0 marks a block with a chunk of its own,
// whose size the chunk head holds.

struct ArenaChunk {
  ArenaChunk* next;
  size_t size;      // of the block, for a chunk holding one block; else 0
  size_t capacity;  // bytes, this head included
};

constexpr uint64_t kArenaAddressMask = (uint64_t(1) << 48) - 1;
constexpr size_t kArenaChunk = 64 * 1024;
constexpr size_t kArenaOwnChunk = 4096;  // larger blocks get a chunk each

std::atomic<uint64_t> gRecordMoves{0};

}  // namespace

struct dt_arena {
  ArenaChunk* chunks;  // newest first; the last holds this record
  ArenaChunk* spare;   // chunks kept from earlier loads
  char* cursor;
  size_t left;
  uint64_t moves;      // the move count when the load began
  int64_t allocated;   // written only by the loader that fills the arena
  // Blocks allocated (added when the owner lets go) minus blocks freed: the
  // arena goes when it reaches zero after that.
  std::atomic<int64_t> live;
};

namespace {

constexpr size_t kArenaRecord = (sizeof(dt_arena) + 15) & ~size_t(15);

void freeChunks(ArenaChunk* c) {
  while (c) {
    ArenaChunk* next = c->next;
    gFree(c);
    c = next;
  }
}

// A spare chunk for `size` bytes, taken off the spare list, or null: one of
// the common size, or for a block of its own one not more than twice as large.
ArenaChunk* takeSpare(dt_arena* a, size_t size) {
  for (ArenaChunk** link = &a->spare; *link; link = &(*link)->next) {
    ArenaChunk* c = *link;
    if (size == kArenaChunk ? c->capacity == size : (c->capacity >= size && c->capacity / 2 <= size)) {
      *link = c->next;
      return c;
    }
  }
  return nullptr;
}

bool newArenaChunk(dt_arena* a, size_t blockSize) {
  const bool own = blockSize > kArenaOwnChunk;
  const size_t size = own ? sizeof(ArenaChunk) + kHeader + blockSize : kArenaChunk;
  ArenaChunk* c = takeSpare(a, size);
  if (!c) {
    if (!(c = static_cast<ArenaChunk*>(gMalloc(size)))) return false;
    c->capacity = size;
  }
  c->next = a->chunks;
  c->size = blockSize;
  a->chunks = c;
  if (!own) {
    a->cursor = reinterpret_cast<char*>(c + 1);
    a->left = size - sizeof(ArenaChunk);
  }
  return true;
}

void releaseArena(dt_arena* a) {
  freeChunks(a->spare);
  freeChunks(a->chunks);  // the arena record goes with the last one
}

dt_arena* arenaOf(void* p) {
  return reinterpret_cast<dt_arena*>(classOfBlock(p) & kArenaAddressMask);
}

size_t arenaBlockSize(void* p) {
  const uint64_t units = classOfBlock(p) >> 48;
  if (units) return size_t(units) * 8;
  return (reinterpret_cast<ArenaChunk*>(headerOf(p)) - 1)->size;
}

void arenaFree(void* p) {
  dt_arena* a = arenaOf(p);
  DT_POISON(headerOf(p), kHeader + arenaBlockSize(p));
  if (a->live.fetch_sub(1, std::memory_order_acq_rel) == 1) releaseArena(a);
}

}  // namespace

void dt_note_record_move() { gRecordMoves.fetch_add(1, std::memory_order_relaxed); }

static dt_arena* openArena() {
  if (!gPooling) return nullptr;
  ArenaChunk* c = static_cast<ArenaChunk*>(gMalloc(kArenaChunk));
  if (!c) return nullptr;
  if (reinterpret_cast<uint64_t>(c) & ~kArenaAddressMask) {  // beyond what a header holds
    gFree(c);
    return nullptr;
  }
  c->next = nullptr;
  c->size = 0;
  c->capacity = kArenaChunk;
  // The arena record takes the front of its first chunk.
  dt_arena* a = new (c + 1) dt_arena;
  a->chunks = c;
  a->spare = nullptr;
  a->cursor = reinterpret_cast<char*>(c + 1) + kArenaRecord;
  a->left = kArenaChunk - sizeof(ArenaChunk) - kArenaRecord;
  a->moves = gRecordMoves.load(std::memory_order_relaxed);
  a->allocated = 0;
  a->live.store(0, std::memory_order_relaxed);
  return a;
}

dt_arena* dt_arena_for_load(dt_arena* kept) {
  if (!kept) return openArena();
  if (!gPooling) {  // turned off since: the records go to the allocator in place
    releaseArena(kept);
    return nullptr;
  }
  kept->moves = gRecordMoves.load(std::memory_order_relaxed);
  return kept;
}

void* dt_arena_alloc(dt_arena* a, size_t size) {
  if (!a) return dt_malloc(size);
  const size_t body = size ? (size + 7) & ~size_t(7) : 8;
  if (body < size) return nullptr;
  const size_t need = kHeader + body;
  char* h;
  uint64_t units = body / 8;
  if (need <= a->left) {
    h = a->cursor;
    a->cursor += need;
    a->left -= need;
  } else if (body > kArenaOwnChunk) {
    if (body > SIZE_MAX - kHeader - sizeof(ArenaChunk) || !newArenaChunk(a, body)) {
      std::fprintf(stderr, "data tree: out of memory (ret)\n");
      return nullptr;
    }
    h = reinterpret_cast<char*>(a->chunks + 1);
    units = 0;
  } else {
    if (!newArenaChunk(a, 0)) {
      std::fprintf(stderr, "data tree: out of memory (ret)\n");
      return nullptr;
    }
    h = a->cursor;
    a->cursor += need;
    a->left -= need;
  }
  DT_UNPOISON(h, need);
  *reinterpret_cast<uint64_t*>(h) = reinterpret_cast<uint64_t>(a) | (units << 48);
  ++a->allocated;
  return h + kHeader;
}

dt_arena* dt_arena_close(dt_arena* a, _dt_value_t* tree) {
  if (!a) {
    dt_value_clear(tree);
    return nullptr;
  }
  if (a->moves == gRecordMoves.load(std::memory_order_relaxed)) {
    // The tree is the arena's alone: forget it whole and keep the chunks for
    // the next load (blocks of their own go back at once).
    dt_value_init(tree, DT_NULL);
    freeChunks(a->spare);  // not needed by this load: not kept for the next
    a->spare = nullptr;
    ArenaChunk* home = nullptr;
    for (ArenaChunk* c = a->chunks; c;) {
      ArenaChunk* next = c->next;
      if (!next) {
        home = c;
      } else {
        c->next = a->spare;
        a->spare = c;
        DT_POISON(c + 1, c->capacity - sizeof(ArenaChunk));
      }
      c = next;
    }
    DT_POISON(reinterpret_cast<char*>(home + 1) + kArenaRecord,
              kArenaChunk - sizeof(ArenaChunk) - kArenaRecord);
    a->chunks = home;
    a->cursor = reinterpret_cast<char*>(home + 1) + kArenaRecord;
    a->left = kArenaChunk - sizeof(ArenaChunk) - kArenaRecord;
    a->allocated = 0;
    return a;
  }
  // Records may have left the tree or joined it: clear it record by record;
  // the arena goes with its last record, wherever that is now.
  dt_value_clear(tree);
  freeChunks(a->spare);
  a->spare = nullptr;
  const int64_t n = a->allocated;
  if (a->live.fetch_add(n, std::memory_order_acq_rel) + n == 0) releaseArena(a);
  return nullptr;
}

void dt_arena_destroy(dt_arena* a) {
  if (a) releaseArena(a);
}

void* dt_malloc(size_t size) {
  void* p = allocBlock(size);
  if (!p) std::fprintf(stderr, "data tree: out of memory (ret)\n");
  return p;
}

void* dt_realloc(void** p, size_t size) {
  DT_CHECK(p, nullptr);
  void* q = reallocBlock(*p, size);
  if (!q) std::fprintf(stderr, "data tree: out of memory (ret)\n");
  return q;
}

void dt_free(void** p) {
  DT_CHECK(p && *p);
  freeBlock(*p);
  *p = nullptr;
}

void dt_memclr(void* p, size_t n) { std::memset(p, 0, n); }
void dt_memcpy(void* dst, const void* src, size_t n) { std::memcpy(dst, src, n); }
int dt_memcmp(const void* l, const void* r, size_t n) {
  int c = std::memcmp(l, r, n);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
void dt_memswap(void* a, void* b, size_t n) {
  unsigned char tmp[64];
  unsigned char* pa = static_cast<unsigned char*>(a);
  unsigned char* pb = static_cast<unsigned char*>(b);
  while (n) {
    size_t k = n < sizeof tmp ? n : sizeof tmp;
    std::memcpy(tmp, pa, k);
    std::memcpy(pa, pb, k);
    std::memcpy(pb, tmp, k);
    pa += k;
    pb += k;
    n -= k;
  }
}
int dt_allocated() { return -1; }

void dt_set_pooling(int on) { gPooling = on != 0; }

void dt_set_allocator(void* (*m)(size_t), void* (*r)(void*, size_t), void (*f)(void*)) {
  gPooling = !m && !r && !f && kPoolingByDefault;
  gMalloc = m ? m : std::malloc;
  gRealloc = r ? r : std::realloc;
  gFree = f ? f : std::free;
}

bool dt_growbuf::expand(size_t n) {
  if (!ok) return false;
  if (size + n + 1 > cap) {
    size_t c = cap ? cap : 64;
    while (c < size + n + 1) c *= 2;
    void* old = data;
    void* q = old ? dt_realloc(&old, c) : dt_malloc(c);
    if (!q) {
      ok = false;
      return false;
    }
    data = static_cast<unsigned char*>(q);
    cap = c;
  }
  return true;
}

void* dt_growbuf::take() {
  void* p = data;
  data = nullptr;
  if (!ok && p) dt_free(&p);
  return p;
}

// ---- value records ----

void dt_value_init(_dt_value_t* v, uint32_t type) {
  std::memset(v, 0, sizeof *v);
  v->type = type;
}

_dt_value_t* dt_new_value() {
  _dt_value_t* v = static_cast<_dt_value_t*>(dt_malloc(sizeof(_dt_value_t)));
  if (v) dt_value_init(v, DT_NULL);
  return v;
}

bool dt_value_set_string(_dt_value_t* v, const char* s, size_t n, dt_arena* a) {
  dt_value_init(v, DT_NULL);
  if (n >= DT_COUNT_MASK) return false;
  uint32_t cap = roundUp16(uint64_t(n) + 1);
  _dt_string_t* str = static_cast<_dt_string_t*>(dt_arena_alloc(a, sizeof(_dt_string_t) + cap));
  if (!str) return false;
  str->chars = reinterpret_cast<char*>(str + 1);
  str->capacity = cap;
  str->length = uint32_t(n);
  if (n) std::memcpy(str->chars, s, n);
  str->chars[n] = 0;
  v->type = DT_STRING;
  v->payload.str = str;
  return true;
}

bool dt_value_set_object(_dt_value_t* v, dt_arena* a) {
  dt_value_init(v, DT_NULL);
  _dt_object_t* o = static_cast<_dt_object_t*>(dt_arena_alloc(a, sizeof(_dt_object_t)));
  if (!o) return false;
  // The index is built when first needed: its room is left as it is, so a
  // new record touches only its first bytes.
  o->members = nullptr;
  o->capacity = 0;
  o->count = 0;
  o->index = nullptr;
  v->type = DT_OBJECT;
  v->payload.obj = o;
  return true;
}

bool dt_value_set_array(_dt_value_t* v, uint32_t n) {
  dt_value_init(v, DT_ARRAY);
  if (n == 0) return true;
  _dt_value_t* elems = static_cast<_dt_value_t*>(dt_malloc(size_t(n) * sizeof(_dt_value_t)));
  if (!elems) return false;
  for (uint32_t i = 0; i < n; ++i) dt_value_init(&elems[i], DT_NULL);
  v->payload.arr.elems = elems;
  v->payload.arr.count = n;
  return true;
}

bool dt_object_reserve(_dt_object_t* o, uint32_t n) {
  uint64_t need = uint64_t(dt_count_of(o->count)) + n;
  if (need <= o->capacity) return true;
  if (need > DT_COUNT_MASK) return false;
  // Most objects have a handful of members: start small, then double.
  uint64_t cap = o->capacity ? o->capacity : 4;
  while (cap < need) cap *= 2;
  void* p = o->members;
  void* q = p ? dt_realloc(&p, cap * sizeof(_dt_pair_t)) : dt_malloc(cap * sizeof(_dt_pair_t));
  if (!q) return false;
  o->members = static_cast<_dt_pair_t*>(q);
  o->capacity = uint32_t(cap);
  return true;
}

bool dt_new_member(dt_arena* a, uint32_t position, _dt_pair_t* out) {
  MemberBlock* b = static_cast<MemberBlock*>(dt_arena_alloc(a, sizeof(MemberBlock)));
  if (!b) return false;
  dt_value_init(&b->key, DT_NULL);
  dt_value_init(&b->indexed.value, DT_NULL);
  b->node.parent = nullptr;
  b->indexed.position = position;
  out->key = &b->key;
  out->value = &b->indexed;
  return true;
}

_dt_pair_t* dt_object_append_member(_dt_object_t* o) {
  if (!dt_object_reserve(o, 1)) return nullptr;
  uint32_t n = dt_count_of(o->count);
  if (!dt_new_member(nullptr, n, &o->members[n])) return nullptr;
  o->count = (o->count & DT_READONLY_FLAG) | (n + 1);
  return &o->members[n];
}

// Room for an object's index: from the object's arena while no record has
// moved since the load (the object is then certainly in its document's tree,
// and a wholesale release takes the index with it); else from dt_malloc (the
// tree is then cleared record by record, which frees it).
static RBTreeStorage* newIndexStorage(_dt_object_t* o) {
  const uint64_t c = classOfBlock(o);
  dt_arena* a = isArenaBlock(c) ? arenaOf(o) : nullptr;
  if (a && a->moves != gRecordMoves.load(std::memory_order_relaxed)) a = nullptr;
  return static_cast<RBTreeStorage*>(dt_arena_alloc(a, sizeof(RBTreeStorage)));
}

static void freeIndex(_dt_object_t* o) {
  if (!o->index) return;
  RBTreeDestroy(o->index);
  void* p = o->index;  // the tree is the front of its storage block
  dt_free(&p);
  o->index = nullptr;
}

void dt_reset_index(_dt_object_t* o) {
  // The index owns neither keys nor values (members do); its nodes are part
  // of the member records.
  freeIndex(o);
  uint32_t n = dt_count_of(o->count);
  for (uint32_t i = 0; i < n; ++i)
    reinterpret_cast<MemberBlock*>(o->members[i].key)->node.parent = nullptr;
}

// Marks a member node as waiting for the index to be built.
static RBNode kWaitingForIndex;

RBTree* dt_object_index(_dt_object_t* o) {
  if (o->index) return o->index;
  RBTreeStorage* storage = newIndexStorage(o);
  if (!storage) return nullptr;
  o->index = RBTreeInitExternal(storage, indexCompareKeys);
  uint32_t n = dt_count_of(o->count);
  for (uint32_t i = 0; i < n; ++i) {
    MemberBlock* b = reinterpret_cast<MemberBlock*>(o->members[i].key);
    if (b->node.parent == &kWaitingForIndex)
      RBTreeInsertNode(o->index, &b->node, &b->key, &b->indexed);
  }
  return o->index;
}

void dt_object_index_member(_dt_object_t* o, _dt_value_t* key) {
  MemberBlock* b = reinterpret_cast<MemberBlock*>(key);
  if (o->index) RBTreeInsertNode(o->index, &b->node, &b->key, &b->indexed);
  else b->node.parent = &kWaitingForIndex;
}

void dt_object_unindex_member(_dt_object_t* o, _dt_value_t* key) {
  MemberBlock* b = reinterpret_cast<MemberBlock*>(key);
  // A member waiting for the index is taken out of the index built first:
  // which of equal keys a later lookup finds depends on that history.
  if (b->node.parent) {
    if (RBTree* t = dt_object_index(o)) RBDelete(t, &b->node);
  }
  b->node.parent = nullptr;
}

// Only strings, objects and arrays own records; other values need no clearing
// when the record holding them goes.
static bool ownsRecords(const _dt_value_t* v) {
  return v->type == DT_STRING || v->type == DT_OBJECT || v->type == DT_ARRAY;
}

void dt_object_free_member(_dt_pair_t* m) {
  if (ownsRecords(m->key)) dt_value_clear(m->key);
  if (ownsRecords(&m->value->value)) dt_value_clear(&m->value->value);
  void* b = m->key;  // the block starts with the key
  dt_free(&b);
}

void dt_value_clear(_dt_value_t* v) {
  switch (v->type) {
    case DT_STRING: {
      void* p = v->payload.str;
      dt_free(&p);
      break;
    }
    case DT_OBJECT: {
      _dt_object_t* o = v->payload.obj;
      freeIndex(o);
      uint32_t n = dt_count_of(o->count);
      for (uint32_t i = 0; i < n; ++i) {
        if (i + 4 < n) __builtin_prefetch(o->members[i + 4].key);
        dt_object_free_member(&o->members[i]);
      }
      if (o->members) {
        void* p = o->members;
        dt_free(&p);
      }
      void* p = o;
      dt_free(&p);
      break;
    }
    case DT_ARRAY: {
      uint32_t n = dt_count_of(v->payload.arr.count);
      for (uint32_t i = 0; i < n; ++i) {
        const _dt_value_t* ahead = i + 2 < n ? &v->payload.arr.elems[i + 2] : nullptr;
        if (ahead && (ahead->type == DT_STRING || ahead->type == DT_OBJECT)) __builtin_prefetch(ahead->payload.str);
        if (ownsRecords(&v->payload.arr.elems[i])) dt_value_clear(&v->payload.arr.elems[i]);
      }
      if (v->payload.arr.elems) {
        void* p = v->payload.arr.elems;
        dt_free(&p);
      }
      break;
    }
    default:
      break;
  }
  dt_value_init(v, DT_NULL);
}

void dt_set_readonly(_dt_value_t* v, bool on) {
  uint32_t* word = v->type == DT_OBJECT ? &v->payload.obj->count
                   : v->type == DT_ARRAY ? &v->payload.arr.count
                                         : nullptr;
  if (!word) return;
  *word = on ? (*word | DT_READONLY_FLAG) : (*word & DT_COUNT_MASK);
}

int dt_value_cmp(const _dt_value_t* l, const _dt_value_t* r, bool strict) {
  if (l->type != r->type) return l->type < r->type ? -1 : 1;
  switch (l->type) {
    case DT_NULL:
      return 0;
    case DT_BOOL:
      return sign(l->payload.u32 != 0, r->payload.u32 != 0);
    case DT_SINGLE:
      return sign(l->payload.f32, r->payload.f32);
    case DT_DOUBLE:
      return sign(l->payload.f64, r->payload.f64);
    case DT_STRING: {
      // Keys mostly differ in their first byte: settle those without a call.
      const unsigned char a = (unsigned char)l->payload.str->chars[0];
      const unsigned char b = (unsigned char)r->payload.str->chars[0];
      if (a != b) return a < b ? -1 : 1;
      int c = std::strcmp(l->payload.str->chars, r->payload.str->chars);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case DT_OBJECT: {
      const _dt_object_t* a = l->payload.obj;
      const _dt_object_t* b = r->payload.obj;
      uint32_t na = dt_count_of(a->count), nb = dt_count_of(b->count);
      if (na != nb) return na < nb ? -1 : 1;
      for (uint32_t i = 0; i < na; ++i) {
        int c = dt_value_cmp(a->members[i].key, b->members[i].key, true);
        if (!c) c = dt_value_cmp(&a->members[i].value->value, &b->members[i].value->value, true);
        if (c) return c;
      }
      return 0;
    }
    case DT_ARRAY: {
      uint32_t na = dt_count_of(l->payload.arr.count), nb = dt_count_of(r->payload.arr.count);
      if (na != nb) return na < nb ? -1 : 1;
      for (uint32_t i = 0; i < na; ++i) {
        int c = dt_value_cmp(&l->payload.arr.elems[i], &r->payload.arr.elems[i], true);
        if (c) return c;
      }
      return 0;
    }
    default: {
      if (strict) return dt_memcmp(l->payload.bytes, r->payload.bytes, 8);
      double a = 0, b = 0;
      dt_value_data_as(&a, l, DT_DOUBLE);
      dt_value_data_as(&b, r, DT_DOUBLE);
      return sign(a, b);
    }
  }
}

// ---- documents ----

int dt_create_datatree(dt_datatree_d** out, dt_parse_error_t on_error) {
  DT_CHECK(out, DT_LOAD_FAILED);
  dt_datatree_d* d = static_cast<dt_datatree_d*>(dt_malloc(sizeof(dt_datatree_d)));
  if (!d) return DT_OUT_OF_MEMORY;
  std::memset(d, 0, sizeof *d);
  dt_open_text_scanner(&d->scanner, dt_is_separator_char, d);
  d->on_error = on_error;
  *out = d;
  return DT_OK;
}

void dt_clear_root(dt_datatree_d* d) {
  if (dt_arena* kept = dt_arena_close(d->arena, &d->root)) {
    dt_arena_destroy(d->spare_arena);
    d->spare_arena = kept;
  }
  d->arena = nullptr;
}

void dt_unload_datatree(dt_datatree_d* d) {
  DT_CHECK(dt_is_real_doc(d));
  dt_clear_root(d);
}

void dt_destroy_datatree(dt_datatree_d* d) {
  DT_CHECK(dt_is_real_doc(d));
  if (d->root.type != DT_NULL) {
    dt_usage_error("Did you foget to unload this datatree?", __FILE__, __LINE__);
    return;
  }
  xpl_close(&d->scanner);
  dt_arena_destroy(d->arena);
  dt_arena_destroy(d->spare_arena);
  if (d->bin_buffer) {
    void* p = d->bin_buffer;
    dt_free(&p);
  }
  void* p = d;
  dt_free(&p);
}

void* dt_get_datatree_userdata(dt_datatree_d* d) {
  DT_CHECK(dt_is_real_doc(d), nullptr);
  return d->userdata;
}

void* dt_set_datatree_userdata(dt_datatree_d* d, void* data) {
  DT_CHECK(dt_is_real_doc(d), nullptr);
  void* old = d->userdata;
  d->userdata = data;
  return old;
}

dt_value_d* dt_root_value(dt_datatree_d* d) {
  DT_CHECK(dt_is_real_doc(d), nullptr);
  return &d->root;
}

dt_object_d* dt_root_as_object(dt_datatree_d* d) {
  DT_CHECK(dt_is_real_doc(d), nullptr);
  return d->root.type == DT_OBJECT ? d->root.payload.obj : nullptr;
}

// ---- values ----

int dt_create_value(dt_datatree_d* d, dt_value_d** out, dt_parse_error_t on_error,
                    const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = dt_create_value_v(d, out, on_error, format, args);
  va_end(args);
  return r;
}

static int createTyped(dt_value_d* v, va_list args) {
  uint32_t type = va_arg(args, uint32_t);
  switch (type) {
    case DT_NULL: break;
    case DT_BOOL:
    case DT_ULONG: v->payload.u32 = va_arg(args, uint32_t); break;
    case DT_BYTE:
    case DT_UBYTE: v->payload.u8 = uint8_t(va_arg(args, uint32_t)); break;
    case DT_SHORT: v->payload.s16 = int16_t(va_arg(args, int32_t)); break;
    case DT_USHORT: v->payload.u16 = uint16_t(va_arg(args, uint32_t)); break;
    case DT_INT:
    case DT_LONG: v->payload.s32 = va_arg(args, int32_t); break;
    case DT_UINT: v->payload.u32 = va_arg(args, uint32_t); break;
    case DT_SINGLE: v->payload.f32 = float(va_arg(args, double)); break;
    case DT_DOUBLE: v->payload.f64 = va_arg(args, double); break;
    case DT_STRING: {
      const char* s = va_arg(args, const char*);
      DT_CHECK(s, 0);
      return dt_value_set_string(v, s, std::strlen(s)) ? 1 : 0;
    }
    default:
      dt_usage_error("type is a scalar type code", __FILE__, __LINE__);
      return 0;
  }
  v->type = type;
  return 1;
}

static int createFromText(dt_datatree_d* d, dt_value_d* v, dt_separator_t sep,
                          dt_parse_error_t on_error, const char* text) {
  xpl_state sc;
  dt_open_text_scanner(&sc, sep, d);
  xpl_load(&sc, text);
  xpl_buffer token{nullptr, 0, 0};
  uint32_t status = dt_parse_text_value(&sc, v, &token);
  xpl_buffer_free(&token);
  int consumed = int(sc.cursor - text);
  if (status != DT_OK) {
    dt_parse_error_t cb = on_error ? on_error : (dt_is_real_doc(d) ? d->on_error : nullptr);
    dt_report_error(cb, status, dt_status_message(status), text, sc.cursor);
    consumed = 0;
  }
  sc.close_report = 0;
  xpl_close(&sc);
  return consumed;
}

int dt_create_value_v(dt_datatree_d* d, dt_value_d** out, dt_parse_error_t on_error,
                      const char* format, va_list args) {
  DT_CHECK(d && out, 0);
  dt_value_d* v = dt_new_value();
  *out = v;
  if (!v) return 0;
  if (!format) return createTyped(v, args);
  char small[512];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return 0;
  if (size_t(n) < sizeof small) return createFromText(d, v, dt_is_separator_char, on_error, small);
  // Longer text gets a buffer of its own size rather than being cut.
  char* big = static_cast<char*>(dt_malloc(size_t(n) + 1));
  if (!big) return 0;
  std::vsnprintf(big, size_t(n) + 1, format, args);
  int r = createFromText(d, v, dt_is_separator_char, on_error, big);
  void* p = big;
  dt_free(&p);
  return r;
}

int dt_create_value_ex(dt_datatree_d* d, dt_value_d** out, dt_separator_t separator,
                       dt_parse_error_t on_error, const char* text) {
  DT_CHECK(d && out, 0);
  dt_value_d* v = dt_new_value();
  *out = v;
  if (!v) return 0;
  if (!text) return 1;
  return createFromText(d, v, separator, on_error, text);
}

void dt_destroy_value(dt_datatree_d* d, dt_value_d* v) {
  DT_CHECK(d && v);
  dt_value_clear(v);
  void* p = v;
  dt_free(&p);
}

int dt_clone_value(dt_datatree_d* d, const dt_value_d* source, dt_value_d* target) {
  DT_CHECK(d && source && target && source != target, DT_LOAD_FAILED);
  dt_note_record_move();  // the target may lie in a loaded tree
  dt_value_clear(target);
  if (!cloneInto(target, source)) {
    dt_value_clear(target);
    return DT_OUT_OF_MEMORY;
  }
  return DT_OK;
}

int dt_value_compare(const dt_value_d* l, const dt_value_d* r, dt_bool_t strict) {
  DT_CHECK(l && r, 0);
  return dt_value_cmp(l, r, strict != 0);
}

uint32_t dt_value_type(const dt_value_d* v) {
  DT_CHECK(v, DT_NULL);
  return v->type;
}

void* dt_value_data(dt_value_d* v) {
  DT_CHECK(v, nullptr);
  switch (v->type) {
    case DT_NULL: return nullptr;
    case DT_STRING: return v->payload.str->chars;
    case DT_OBJECT: return v->payload.obj;
    default: return &v->payload;
  }
}

int dt_value_data_as(void* out, const dt_value_d* v, uint32_t requested) {
  DT_CHECK(out && v && requested < DT_TYPE_COUNT, DT_TYPE_NOT_MATCHED);
  uint32_t t = v->type;
  if (!isNumber(t)) {
    if (requested != t) return DT_TYPE_NOT_MATCHED;
    switch (t) {
      case DT_BOOL: std::memcpy(out, &v->payload.u32, 4); break;
      case DT_STRING: *static_cast<char**>(out) = v->payload.str->chars; break;
      case DT_OBJECT: *static_cast<_dt_object_t**>(out) = v->payload.obj; break;
      case DT_ARRAY:
        *static_cast<const _dt_array_t**>(out) = &v->payload.arr;
        break;
      default: break;
    }
    return DT_OK;
  }
  if (requested < t || requested > DT_DOUBLE) return DT_TYPE_NOT_MATCHED;
  int64_t i = 0;
  double f = 0;
  bool isFloat = false;
  switch (t) {
    case DT_BYTE:
    case DT_UBYTE: i = v->payload.u8; break;
    case DT_SHORT: i = v->payload.s16; break;
    case DT_USHORT: i = v->payload.u16; break;
    case DT_INT:
    case DT_LONG: i = v->payload.s32; break;
    case DT_UINT:
    case DT_ULONG: i = v->payload.u32; break;
    case DT_SINGLE: f = v->payload.f32; isFloat = true; break;
    default: f = v->payload.f64; isFloat = true; break;
  }
  switch (requested) {
    case DT_BYTE:
    case DT_UBYTE: *static_cast<uint8_t*>(out) = uint8_t(i); break;
    case DT_SHORT: { int16_t x = int16_t(i); std::memcpy(out, &x, 2); break; }
    case DT_USHORT: { uint16_t x = uint16_t(i); std::memcpy(out, &x, 2); break; }
    case DT_INT:
    case DT_LONG: { int32_t x = int32_t(i); std::memcpy(out, &x, 4); break; }
    case DT_UINT:
    case DT_ULONG: { uint32_t x = uint32_t(i); std::memcpy(out, &x, 4); break; }
    case DT_SINGLE: { float x = isFloat ? float(f) : float(i); std::memcpy(out, &x, 4); break; }
    default: { double x = isFloat ? f : double(i); std::memcpy(out, &x, 8); break; }
  }
  return DT_OK;
}

uint32_t dt_value_data_length(const dt_value_d* v) {
  DT_CHECK(v, 0);
  switch (v->type) {
    case DT_NULL: return 0;
    case DT_BYTE:
    case DT_UBYTE: return 1;
    case DT_SHORT:
    case DT_USHORT: return 2;
    case DT_DOUBLE: return 8;
    case DT_STRING: return v->payload.str->length;
    case DT_OBJECT: return dt_count_of(v->payload.obj->count);
    case DT_ARRAY: return dt_count_of(v->payload.arr.count);
    default: return 4;
  }
}

void dt_value_mem_swap(dt_value_d* l, dt_value_d* r) {
  DT_CHECK(l && r);
  dt_note_record_move();
  dt_memswap(l, r, sizeof(_dt_value_t));
}

void dt_value_mem_move(dt_value_d* l, const dt_value_d* r) {
  DT_CHECK(l && r);
  dt_note_record_move();
  std::memcpy(l, r, sizeof(_dt_value_t));
}
