#pragma once
// Record layouts and helpers shared by the data tree's source files.
#include <cstring>

#include "data_tree/datatree.h"
#include "data_tree/rbtree.h"
#include "data_tree/xpl/xpl.h"

struct _dt_value_t;

struct _dt_string_t {
  char* chars;  // zero-terminated, stored right after the record
  uint32_t capacity;
  uint32_t length;
};

// Bit 31 of a count word marks a read-only container (a member key).
enum : uint32_t { DT_READONLY_FLAG = 0x80000000u, DT_COUNT_MASK = 0x7fffffffu };

struct _dt_array_t {
  _dt_value_t* elems;
  uint32_t count;
};

struct _dt_object_t;

union _dt_payload_t {
  uint8_t u8;
  int16_t s16;
  uint16_t u16;
  int32_t s32;
  uint32_t u32;
  float f32;
  double f64;
  _dt_string_t* str;
  _dt_object_t* obj;
  _dt_array_t arr;
  unsigned char bytes[sizeof(_dt_array_t) > 8 ? sizeof(_dt_array_t) : 8];
};

struct _dt_value_t {
  uint32_t type;
  _dt_payload_t payload;
};

struct _dt_indexed_value_t {
  uint32_t position;
  _dt_value_t value;
};

struct _dt_pair_t {
  _dt_value_t* key;
  _dt_indexed_value_t* value;
};

struct _dt_object_t {
  _dt_pair_t* members;
  uint32_t capacity;
  uint32_t count;
  // The ordered key index, built on the first lookup or edit that needs it
  // (null until then): most objects of a loaded tree are only walked, and
  // building then costs nothing, not even room in the record. The index lives
  // in a block of its own (an RBTreeStorage); its nodes in the member records.
  RBTree* index;
};

struct dt_bin_header_t {
  uint32_t size;
  uint32_t version;
  char endian[2];
};

struct dt_arena;

struct _dt_datatree_t {
  _dt_value_t root;  // first, so the document handle is also the root value
  dt_arena* arena;   // holds the records of the tree in root, or null
  dt_arena* spare_arena;  // emptied, kept for the next text load
  xpl_state scanner;
  void* userdata;
  dt_parse_error_t on_error;
  int indent;
  int compact;
  size_t format_size;  // of the text formatted last
  unsigned char* bin_buffer;
  dt_bin_header_t header;
};

// Usage errors are reported (expression, source path, line) and the call
// returns; they never end the process.
void dt_usage_error(const char* expr, const char* file, int line);
#define DT_CHECK(expr, ...)                                 \
  do {                                                      \
    if (!(expr)) {                                          \
      dt_usage_error(#expr, __FILE__, __LINE__);            \
      return __VA_ARGS__;                                   \
    }                                                       \
  } while (0)

inline bool dt_is_real_doc(const dt_datatree_d* d) { return d && d != DT_NO_DATATREE; }
inline uint32_t dt_count_of(uint32_t word) { return word & DT_COUNT_MASK; }
inline bool dt_is_readonly(uint32_t word) { return (word & DT_READONLY_FLAG) != 0; }
inline bool dt_is_container(const _dt_value_t* v) {
  return v->type == DT_OBJECT || v->type == DT_ARRAY;
}

// A growable byte buffer from the library allocator, its data always followed
// by a zero byte. After a failed growth it drops every later write and `ok`
// stays false.
struct dt_growbuf {
  unsigned char* data = nullptr;
  size_t size = 0;
  size_t cap = 0;
  bool ok = true;
  // Makes room for n more bytes and the zero after them; false once a growth
  // has failed.
  bool reserve(size_t n) { return (ok && size + n < cap) || expand(n); }
  void put(const void* p, size_t n) {
    if (!reserve(n)) return;
    copy(data + size, static_cast<const unsigned char*>(p), n);
    size += n;
    data[size] = 0;
  }
  // Takes n bytes written at data + size after reserve(n).
  void advance(size_t n) {
    size += n;
    data[size] = 0;
  }
  // reserve's slow path: grows the block.
  bool expand(size_t n);
  // Hands the block to the caller (who frees it with dt_free); after a failure
  // the block is freed here and the result is null.
  void* take();

private:
  // Short runs, the common case, without a library call: two overlapping
  // fixed-size moves that read and write only the n bytes.
  static void copy(unsigned char* d, const unsigned char* s, size_t n) {
    if (n >= 8 && n <= 16) {
      uint64_t a, b;
      std::memcpy(&a, s, 8);
      std::memcpy(&b, s + n - 8, 8);
      std::memcpy(d, &a, 8);
      std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4 && n < 8) {
      uint32_t a, b;
      std::memcpy(&a, s, 4);
      std::memcpy(&b, s + n - 4, 4);
      std::memcpy(d, &a, 4);
      std::memcpy(d + n - 4, &b, 4);
    } else if (n < 4) {
      if (n) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
      }
    } else {
      std::memcpy(d, s, n);
    }
  }
};

// A document's arena: the records of the tree loaded last, allocated by
// bumping a cursor and released at once (see dt_value.cpp).
// The arena for a load into a document that kept `kept` (or null) from its
// last tree. Null when the pools are off (sanitizer builds, a replaced
// allocator) or memory ran out: records then come from dt_malloc.
dt_arena* dt_arena_for_load(dt_arena* kept);
// A block from the arena, or from dt_malloc for a null arena. Freed with
// dt_free like any other block.
void* dt_arena_alloc(dt_arena* a, size_t size);
// Releases the tree loaded into arena `a` (null: an ordinary tree); `tree`
// becomes null. Returns the arena, emptied for the next load, when the tree
// was its own alone; else null (records that left the tree stay valid and
// the arena goes with the last of them).
dt_arena* dt_arena_close(dt_arena* a, _dt_value_t* tree);
// Releases an arena that holds no records.
void dt_arena_destroy(dt_arena* a);
// Every move or copy of records between value holders calls this, so that
// arenas know their trees may no longer be theirs alone.
void dt_note_record_move();
// Clears the document's root and releases its arena.
void dt_clear_root(dt_datatree_d* d);

void dt_value_init(_dt_value_t* v, uint32_t type);
void dt_value_clear(_dt_value_t* v);  // destroys the content; v becomes null
// Sets v (null) to a new string of n bytes; false when out of memory.
// Records come from arena `a` (null: from dt_malloc).
bool dt_value_set_string(_dt_value_t* v, const char* s, size_t n, dt_arena* a = nullptr);
// Sets v (null) to a new empty object; false when out of memory.
bool dt_value_set_object(_dt_value_t* v, dt_arena* a = nullptr);
// Sets v (null) to a new array of n null elements; false when out of memory.
bool dt_value_set_array(_dt_value_t* v, uint32_t n);
int dt_value_cmp(const _dt_value_t* l, const _dt_value_t* r, bool strict);
// The key index's comparison: strict value comparison.
int indexCompareKeys(const void* a, const void* b);
void dt_set_readonly(_dt_value_t* v, bool on);
// A new null value holder, or null when out of memory.
_dt_value_t* dt_new_value();

// A new member record (null key and value, not indexed) at `position`, from
// arena `a` (null: from dt_malloc); false when out of memory.
bool dt_new_member(dt_arena* a, uint32_t position, _dt_pair_t* out);
// Appends a null member at the end of o and returns it (the key is entered into
// the index later with dt_object_index_member). Null when out of memory.
_dt_pair_t* dt_object_append_member(_dt_object_t* o);
// Enters the member whose key record is `key` into the index (when the index
// is not built yet: marks it to be entered when it is).
void dt_object_index_member(_dt_object_t* o, _dt_value_t* key);
// Takes the member out of the index (when it was entered).
void dt_object_unindex_member(_dt_object_t* o, _dt_value_t* key);
// Makes the object's key index empty (not built).
void dt_reset_index(_dt_object_t* o);
// The object's key index, built first when it is not yet. Building enters the
// marked members in position order, which is the order they were marked in,
// so the tree (and which of equal keys a lookup finds) is the one entering
// them at once would have made. Null when memory for it ran out.
RBTree* dt_object_index(_dt_object_t* o);
// Looks up the member with key `key`: its index node, or null. False when the
// index could not be built (out of memory).
inline bool dt_object_lookup(_dt_object_t* o, const _dt_value_t* key, RBNode** out) {
  RBTree* t = dt_object_index(o);
  *out = t ? RBExactQuery(t, key) : nullptr;
  return t != nullptr;
}
// Destroys a member's key and value and frees its records.
void dt_object_free_member(_dt_pair_t* m);
// Reserves room for n more members.
bool dt_object_reserve(_dt_object_t* o, uint32_t n);

// Types a popped text token the way the text form reads literals and stores
// the result in v (null). `quoted_escaped` marks a double-quoted token that
// held escapes: always a string. False when out of memory.
bool dt_type_token(_dt_value_t* v, const char* token, size_t length, bool quoted_escaped,
                   dt_arena* a = nullptr);
// The type code a token reads as (DT_STRING for anything not a literal).
uint32_t dt_token_type(const char* token, size_t length, double* real, long* integer);

// Parses one text-form value at the scanner's cursor into v.
// Records come from `arena` (null: from dt_malloc).
uint32_t dt_parse_text_value(xpl_state* sc, _dt_value_t* v, xpl_buffer* token,
                             dt_arena* arena = nullptr);
// Reports a parse error at `pos` of `text` through the callback.
void dt_report_error(dt_parse_error_t cb, uint32_t status, const char* message,
                     const char* text, const char* pos);
// Opens a scanner the way the text form uses it.
void dt_open_text_scanner(xpl_state* sc, dt_separator_t extra, void* userdata);
bool dt_is_separator_char(unsigned char c);

// Streaming loaders report through these; a handler may leave any slot null.
inline void dt_sad_value(dt_sad_handler_t* h, uint32_t type, const void* data) {
  if (h->on_value) h->on_value(type, data, h);
}
inline void dt_sad_event(void (*f)(dt_sad_handler_t*), dt_sad_handler_t* h) {
  if (f) f(h);
}

// Escape helpers of the text form.
int dt_str_to_hex4(const char* s, uint32_t* out);  // four hex digits; 0 when not
int dt_utf8_encoding(uint32_t code_point, char* out);  // bytes written, 1 to 4

// The thin layer through which the data tree uses the ordered index.
RBTree* dt_rbtree_create(RBCompareFunc compare);
RBNode* dt_rbtree_insert(RBTree* t, void* key, void* info);
RBNode* dt_rbtree_exact_query(RBTree* t, const void* key);
int dt_rbtree_delete(RBTree* t, RBNode* node);
void dt_rbtree_destroy(RBTree* t);
void dt_rbtree_print(RBTree* t);
RBStack* dt_rbtree_enumerate(RBTree* t, const void* low, const void* high);
RBNode* dt_tree_predecessor(RBTree* t, RBNode* node);
RBNode* dt_tree_successor(RBTree* t, RBNode* node);
void* dt_rbtree_node_key(RBNode* node);
void* dt_rbtree_node_info(RBNode* node);
void dt_null_function(void* p);
