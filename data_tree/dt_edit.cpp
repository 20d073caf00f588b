// Reading and changing the members of objects and the elements of arrays.
#include <cstring>

#include "data_tree/dt_internal.h"

namespace {

// Edits objects and arrays in place while keeping their parts in step. An object has a table of
// key and value records, a count word that also carries the read-only flag, and an index whose
// nodes lead to the value records, where each member's position is stored; whatever shifts the
// table must therefore renumber from the first moved place. Calls by key look up the position and
// pass it to the call by position, and deletions are removals into temporaries. Contents change
// hands by moving or swapping, without deep copies, so each call settles who owns them afterwards.
void renumber(_dt_object_t* o, uint32_t from) {
  uint32_t n = dt_count_of(o->count);
  for (uint32_t i = from; i < n; ++i) o->members[i].value->position = i;
}

// The flag shares the word with the count, so assigning n directly would unlock a read-only
// container. n must fit in the count bits.
void setCount(uint32_t* word, uint32_t n) { *word = (*word & DT_READONLY_FLAG) | n; }

// Takes member `pos` out of the table (its records are freed by the caller).
void unlinkMember(_dt_object_t* o, uint32_t pos) {
  // With 5 members and pos 1, three pairs move down, the count becomes 4 and places 1 to 3 are
  // renumbered. Only the pairs of pointers move; the records stay where they are, so the index
  // nodes remain good.
  uint32_t n = dt_count_of(o->count);
  std::memmove(&o->members[pos], &o->members[pos + 1], (n - pos - 1) * sizeof(_dt_pair_t));
  setCount(&o->count, n - 1);
  renumber(o, pos);
}

// The member's position, or a status: DT_KEY_NOT_EXIST, or DT_OUT_OF_MEMORY
// when the index could not be built.
uint32_t findPosition(_dt_object_t* o, const _dt_value_t* key, uint32_t* position) {
  // The lookup may have to build the index first, so its failure means lack of memory, while
  // success with a null node means the key is absent.
  RBNode* node = nullptr;
  if (!dt_object_lookup(o, key, &node)) return DT_OUT_OF_MEMORY;
  if (!node) return DT_KEY_NOT_EXIST;
  *position = static_cast<_dt_indexed_value_t*>(node->info)->position;
  return DT_OK;
}

// Changes only the table, so the callers must set the count. On failure the old table stays in
// place.
bool resizeElems(_dt_array_t* a, uint32_t n) {
  if (n == 0) {
    if (a->elems) {
      void* p = a->elems;
      dt_free(&p);
      a->elems = nullptr;
    }
    return true;
  }
  void* p = a->elems;
  void* q = p ? dt_realloc(&p, n * sizeof(_dt_value_t)) : dt_malloc(n * sizeof(_dt_value_t));
  if (!q) return false;
  a->elems = static_cast<_dt_value_t*>(q);
  return true;
}

}  // namespace

// ---- objects ----

int dt_find_object_member_by_key(dt_datatree_d* d, dt_object_d* o, const dt_value_d* key,
                                 dt_value_d** out_value, int32_t* out_position) {
  // Both outputs are written on a miss too: null for the value and -1 for the position.
  DT_CHECK(d && o && key && (out_value || out_position), DT_KEY_NOT_EXIST);
  RBNode* node = nullptr;
  const bool indexed = dt_object_lookup(o, key, &node);
  _dt_indexed_value_t* iv = node ? static_cast<_dt_indexed_value_t*>(node->info) : nullptr;
  if (out_value) *out_value = iv ? &iv->value : nullptr;
  if (out_position) *out_position = iv ? int32_t(iv->position) : -1;
  return iv ? DT_OK : (indexed ? DT_KEY_NOT_EXIST : DT_OUT_OF_MEMORY);
}

int dt_object_member_count(dt_datatree_d* d, dt_object_d* o, uint32_t* out_count) {
  DT_CHECK(d && o && out_count, DT_TYPE_NOT_MATCHED);
  *out_count = dt_count_of(o->count);
  return DT_OK;
}

int dt_object_member_at(dt_datatree_d* d, dt_object_d* o, uint32_t position,
                        dt_value_d** out_key, dt_value_d** out_value) {
  DT_CHECK(d && o && (out_key || out_value), DT_INDEX_OUT_OF_RANGE);
  bool in = position < dt_count_of(o->count);
  if (out_key) *out_key = in ? o->members[position].key : nullptr;
  if (out_value) *out_value = in ? &o->members[position].value->value : nullptr;
  return in ? DT_OK : DT_INDEX_OUT_OF_RANGE;
}

int dt_add_object_member(dt_datatree_d* d, dt_object_d* o, dt_value_d* key, dt_value_d* value,
                         uint32_t* out_position) {
  DT_CHECK(d && o, DT_LOAD_FAILED);
  uint32_t pos = dt_count_of(o->count);
  // Written before the insertion is tried, so the position means something only if the result is
  // DT_OK.
  if (out_position) *out_position = pos;
  return dt_insert_object_member(d, o, pos, key, value);
}

int dt_insert_object_member(dt_datatree_d* d, dt_object_d* o, uint32_t position,
                            dt_value_d* key, dt_value_d* value) {
  // A position equal to the count is allowed and appends.
  DT_CHECK(d && o && key && value && position <= dt_count_of(o->count), DT_INDEX_OUT_OF_RANGE);
  if (dt_is_readonly(o->count)) return DT_READONLY;
  RBNode* existing = nullptr;
  // Looked up before anything changes, so a refused duplicate leaves the object alone and the
  // caller still owns key and value.
  if (!dt_object_lookup(o, key, &existing)) return DT_OUT_OF_MEMORY;
  if (existing) return DT_KEY_EXISTS;
  if (!dt_object_append_member(o)) return DT_OUT_OF_MEMORY;
  uint32_t last = dt_count_of(o->count) - 1;
  // A new record is always made at the end, then its pair is carried to its place. Inserting at 1
  // among 4 members gives last = 4: pairs 1 to 3 move to 2 to 4, the new one goes to 1, and 1 to 4
  // are renumbered.
  _dt_pair_t fresh = o->members[last];
  if (position < last) {
    std::memmove(&o->members[position + 1], &o->members[position],
                 (last - position) * sizeof(_dt_pair_t));
    o->members[position] = fresh;
    renumber(o, position);
  }
  // The caller's key and value receive what the new record held, so the contents have one owner.
  dt_value_mem_swap(fresh.key, key);
  dt_value_mem_swap(&fresh.value->value, value);
  // Must follow the swap, because the node is filed under the key's contents.
  dt_object_index_member(o, fresh.key);
  return DT_OK;
}

// The key serves twice: first to search, then as the holder of the member's own key, which
// replaces its contents. If nothing is found it is left unchanged.
int dt_remove_object_member_by_key(dt_datatree_d* d, dt_object_d* o, dt_value_d* key,
                                   dt_value_d* value_holder) {
  DT_CHECK(d && o && key && value_holder, DT_KEY_NOT_EXIST);
  uint32_t pos = 0;
  if (uint32_t r = findPosition(o, key, &pos)) return int(r);
  return dt_remove_object_member_at(d, o, pos, key, value_holder);
}

int dt_remove_object_member_at(dt_datatree_d* d, dt_object_d* o, uint32_t position,
                               dt_value_d* key_holder, dt_value_d* value_holder) {
  DT_CHECK(d && o && key_holder && value_holder && key_holder != value_holder,
           DT_INDEX_OUT_OF_RANGE);
  if (dt_is_readonly(o->count)) return DT_READONLY;
  if (position >= dt_count_of(o->count)) return DT_INDEX_OUT_OF_RANGE;
  // A copy of the pair, because unlinkMember overwrites this slot while the records still have to
  // be freed.
  _dt_pair_t m = o->members[position];
  // Each member has its own index node, so equal keys (which the loaders
  // keep) never take another member's entry away.
  dt_object_unindex_member(o, m.key);
  dt_value_clear(key_holder);
  dt_value_clear(value_holder);
  dt_value_mem_move(key_holder, m.key);
  dt_value_mem_move(value_holder, &m.value->value);
  // A container key was locked while it served the index; out of the object it may be edited
  // again.
  dt_set_readonly(key_holder, false);
  dt_set_readonly(value_holder, false);
  // The move left the same contents in the records. They are emptied so that freeing the member
  // does not free what the holders now own.
  dt_value_init(m.key, DT_NULL);
  dt_value_init(&m.value->value, DT_NULL);
  unlinkMember(o, position);
  dt_object_free_member(&m);
  return DT_OK;
}

int dt_delete_object_member_by_key(dt_datatree_d* d, dt_object_d* o, const dt_value_d* key) {
  DT_CHECK(d && o && key, DT_KEY_NOT_EXIST);
  uint32_t pos = 0;
  if (uint32_t r = findPosition(o, key, &pos)) return int(r);
  return dt_delete_object_member_at(d, o, pos);
}

int dt_delete_object_member_at(dt_datatree_d* d, dt_object_d* o, uint32_t position) {
  _dt_value_t k, v;
  // The removal clears its holders before filling them, so they must start as valid values. After
  // a refusal they are still null and clearing them does nothing.
  dt_value_init(&k, DT_NULL);
  dt_value_init(&v, DT_NULL);
  int r = dt_remove_object_member_at(d, o, position, &k, &v);
  dt_value_clear(&k);
  dt_value_clear(&v);
  return r;
}

int dt_clear_object_member(dt_datatree_d* d, dt_object_d* o) {
  DT_CHECK(d && o, DT_LOAD_FAILED);
  if (dt_is_readonly(o->count)) return DT_READONLY;
  // The index nodes refer to the member records, so the index goes first. The members table itself
  // is not freed here.
  dt_reset_index(o);
  uint32_t n = dt_count_of(o->count);
  for (uint32_t i = 0; i < n; ++i) dt_object_free_member(&o->members[i]);
  setCount(&o->count, 0);
  return DT_OK;
}

int dt_update_object_member_by_key(dt_datatree_d* d, dt_object_d* o, const dt_value_d* key,
                                   dt_value_d* value) {
  DT_CHECK(d && o && key && value, DT_KEY_NOT_EXIST);
  uint32_t pos = 0;
  if (uint32_t r = findPosition(o, key, &pos)) return int(r);
  return dt_update_object_member_at(d, o, pos, value);
}

int dt_update_object_member_at(dt_datatree_d* d, dt_object_d* o, uint32_t position,
                               dt_value_d* value) {
  DT_CHECK(d && o && value, DT_INDEX_OUT_OF_RANGE);
  if (dt_is_readonly(o->count)) return DT_READONLY;
  if (position >= dt_count_of(o->count)) return DT_INDEX_OUT_OF_RANGE;
  _dt_value_t* target = &o->members[position].value->value;
  // The old contents are freed before the move, so value must not lie inside them. Afterwards the
  // object owns what value held, and the caller must not destroy it as well. The key is unchanged,
  // so the index needs no update.
  dt_value_clear(target);
  dt_value_mem_move(target, value);
  return DT_OK;
}

void dt_foreach_object_member(dt_datatree_d* d, dt_object_d* o, dt_object_walker_t walker) {
  DT_CHECK(d && o && walker);
  // The count is read again on each turn, so a walker that removes members does not send the loop
  // past the end. Removing member 1 moves member 2 into its place, and the next call gets the
  // former member 3.
  for (uint32_t i = 0; i < dt_count_of(o->count); ++i)
    walker(d, o, o->members[i].key, &o->members[i].value->value, i);
}

// ---- arrays ----

int dt_array_elem_count(dt_datatree_d* d, dt_array_d* a, uint32_t* out_count) {
  DT_CHECK(d && a && out_count, DT_TYPE_NOT_MATCHED);
  *out_count = dt_count_of(a->count);
  return DT_OK;
}

// The pointer leads into the element table itself, which insertions and removals shift or
// reallocate, so it should not be kept across them.
int dt_array_elem_at(dt_datatree_d* d, dt_array_d* a, uint32_t index, dt_value_d** out_value) {
  DT_CHECK(d && a && out_value, DT_INDEX_OUT_OF_RANGE);
  bool in = index < dt_count_of(a->count);
  *out_value = in ? &a->elems[index] : nullptr;
  return in ? DT_OK : DT_INDEX_OUT_OF_RANGE;
}

int dt_add_array_elem(dt_datatree_d* d, dt_array_d* a, dt_value_d* v, uint32_t* out_index) {
  DT_CHECK(d && a, DT_LOAD_FAILED);
  uint32_t n = dt_count_of(a->count);
  if (out_index) *out_index = n;
  return dt_insert_array_elem(d, a, n, v);
}

int dt_insert_array_elem(dt_datatree_d* d, dt_array_d* a, uint32_t index, dt_value_d* v) {
  DT_CHECK(d && a && v && index <= dt_count_of(a->count), DT_INDEX_OUT_OF_RANGE);
  if (dt_is_readonly(a->count)) return DT_READONLY;
  uint32_t n = dt_count_of(a->count);
  // The limit keeps the count from spilling into the flag bit. The table grows by exactly one
  // element, and a failure leaves the array as it was.
  if (n >= DT_COUNT_MASK || !resizeElems(a, n + 1)) return DT_OUT_OF_MEMORY;
  std::memmove(&a->elems[index + 1], &a->elems[index], (n - index) * sizeof(_dt_value_t));
  // After the shift this slot still holds the bits of the element that moved up. Without the
  // reset, the swap would hand the caller contents the array still owns.
  dt_value_init(&a->elems[index], DT_NULL);
  setCount(&a->count, n + 1);
  dt_value_mem_swap(&a->elems[index], v);
  return DT_OK;
}

int dt_remove_array_elem_at(dt_datatree_d* d, dt_array_d* a, uint32_t index,
                            dt_value_d* value_holder) {
  DT_CHECK(d && a && value_holder, DT_INDEX_OUT_OF_RANGE);
  if (dt_is_readonly(a->count)) return DT_READONLY;
  uint32_t n = dt_count_of(a->count);
  if (index >= n) return DT_INDEX_OUT_OF_RANGE;
  dt_value_clear(value_holder);
  dt_value_mem_move(value_holder, &a->elems[index]);
  // Removing index 1 of 4 moves two elements down; removing the last moves none.
  std::memmove(&a->elems[index], &a->elems[index + 1], (n - index - 1) * sizeof(_dt_value_t));
  setCount(&a->count, n - 1);
  resizeElems(a, n - 1);  // a failed shrink keeps the larger table
  return DT_OK;
}

int dt_delete_array_elem_at(dt_datatree_d* d, dt_array_d* a, uint32_t index) {
  _dt_value_t v;
  dt_value_init(&v, DT_NULL);
  int r = dt_remove_array_elem_at(d, a, index, &v);
  dt_value_clear(&v);
  return r;
}

int dt_clear_array_elem(dt_datatree_d* d, dt_array_d* a) {
  DT_CHECK(d && a, DT_LOAD_FAILED);
  if (dt_is_readonly(a->count)) return DT_READONLY;
  uint32_t n = dt_count_of(a->count);
  // The elements' contents must go while the table still exists; resizing to 0 then frees the
  // table and nulls its pointer.
  for (uint32_t i = 0; i < n; ++i) dt_value_clear(&a->elems[i]);
  resizeElems(a, 0);
  setCount(&a->count, 0);
  return DT_OK;
}

int dt_udpate_array_elem_at(dt_datatree_d* d, dt_array_d* a, uint32_t index, dt_value_d* v) {
  DT_CHECK(d && a && v, DT_INDEX_OUT_OF_RANGE);
  if (dt_is_readonly(a->count)) return DT_READONLY;
  if (index >= dt_count_of(a->count)) return DT_INDEX_OUT_OF_RANGE;
  // As with object members, v must not lie inside the element being replaced, and its contents
  // belong to the array afterwards.
  dt_value_clear(&a->elems[index]);
  dt_value_mem_move(&a->elems[index], v);
  return DT_OK;
}

void dt_foreach_array_elem(dt_datatree_d* d, dt_array_d* a, dt_array_walker_t walker) {
  DT_CHECK(d && a && walker);
  for (uint32_t i = 0; i < dt_count_of(a->count); ++i) walker(d, a, &a->elems[i], i);
}
