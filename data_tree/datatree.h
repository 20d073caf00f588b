#pragma once
// The data tree library: a JSON-like tree of typed values owned by a document,
// behind a flat interface of dt_ functions over opaque handles. Every call takes
// the document (or DT_NO_DATATREE) first; results are small status codes and
// outputs go through pointer arguments. Nothing here ends the process.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

typedef int32_t dt_bool_t;
typedef struct _dt_datatree_t dt_datatree_d;
typedef struct _dt_value_t dt_value_d;
typedef struct _dt_array_t dt_array_d;
typedef struct _dt_object_t dt_object_d;
typedef struct _dt_command_t dt_command_d;

// The handle of "no document": passes the non-null checks, formats compactly
// and has no error callback. Used for values that belong to no document.
#define DT_NO_DATATREE (reinterpret_cast<dt_datatree_d*>(~uintptr_t(0)))

enum dt_type_t : uint32_t {
  DT_NULL = 0,
  DT_BOOL = 1,
  DT_BYTE = 2,
  DT_UBYTE = 3,
  DT_SHORT = 4,
  DT_USHORT = 5,
  DT_INT = 6,
  DT_UINT = 7,
  DT_LONG = 8,
  DT_ULONG = 9,
  DT_SINGLE = 10,
  DT_DOUBLE = 11,
  DT_STRING = 12,
  DT_OBJECT = 13,
  DT_ARRAY = 14,
  DT_TYPE_COUNT = 15
};

enum dt_status_t : uint32_t {
  DT_OK = 0,
  DT_LOAD_FAILED = 1,
  DT_UNPARSED_LEFT = 2,
  DT_LEFT_BRACE_EXPECTED = 3,
  DT_RIGHT_BRACE_EXPECTED = 4,
  DT_LEFT_SQUARE_EXPECTED = 5,
  DT_RIGHT_SQUARE_EXPECTED = 6,
  DT_COLON_EXPECTED = 7,
  DT_TOO_MANY_COMMAS = 8,
  DT_VALUE_EXPECTED = 9,
  DT_KEY_EXISTS = 10,
  DT_KEY_NOT_EXIST = 11,
  DT_INDEX_OUT_OF_RANGE = 12,
  DT_TYPE_NOT_MATCHED = 13,
  DT_READONLY = 14,
  DT_TOO_DEEP = 15,
  DT_OUT_OF_MEMORY = 16,
  DT_STATUS_COUNT = 17
};

// How deep text and binary data may nest containers, and queries their from statements.
enum { DT_MAX_DEPTH = 256 };

typedef void (*dt_parse_error_t)(uint32_t status, const char* message, const char* text,
                                 uint32_t row, uint32_t col);

// Library version, binary format version, query language version.
uint32_t dt_ver();
uint32_t dt_bver();
uint32_t dt_qver();
const char* dt_status_message(uint32_t status);
const char* dt_query_status_message(uint32_t status);

// Allocator: every block of the library. Exhaustion gives null (and a report);
// operations turn it into DT_OUT_OF_MEMORY.
void* dt_malloc(size_t size);
void* dt_realloc(void** p, size_t size);  // returns the new block; *p is untouched
void dt_free(void** p);
void dt_memclr(void* p, size_t n);
void dt_memcpy(void* dst, const void* src, size_t n);
int dt_memcmp(const void* l, const void* r, size_t n);
void dt_memswap(void* a, void* b, size_t n);
int dt_allocated();
// Replaces the allocator functions (null restores the system's). A replaced
// allocator serves every block itself.
void dt_set_allocator(void* (*m)(size_t), void* (*r)(void*, size_t), void (*f)(void*));
// Small blocks come from per-thread pools (off in sanitizer builds unless set).
void dt_set_pooling(int on);

// Documents.
int dt_create_datatree(dt_datatree_d** out, dt_parse_error_t on_error);
void dt_unload_datatree(dt_datatree_d* d);
// The root must have been unloaded; else a usage error and nothing is freed.
void dt_destroy_datatree(dt_datatree_d* d);
void* dt_get_datatree_userdata(dt_datatree_d* d);
void* dt_set_datatree_userdata(dt_datatree_d* d, void* data);
dt_value_d* dt_root_value(dt_datatree_d* d);
dt_object_d* dt_root_as_object(dt_datatree_d* d);

// Values.
// With a format: formats and parses one text-form value; returns the characters
// consumed, 0 after a parse error. With a null format the next arguments are a
// type code and its payload; returns 1 (0 for object, array or unknown codes).
int dt_create_value(dt_datatree_d* d, dt_value_d** out, dt_parse_error_t on_error,
                    const char* format, ...);
int dt_create_value_v(dt_datatree_d* d, dt_value_d** out, dt_parse_error_t on_error,
                      const char* format, va_list args);
typedef bool (*dt_separator_t)(unsigned char c);
int dt_create_value_ex(dt_datatree_d* d, dt_value_d** out, dt_separator_t separator,
                       dt_parse_error_t on_error, const char* text);
void dt_destroy_value(dt_datatree_d* d, dt_value_d* v);
// Makes `target` a deep copy of `source`; 0, or DT_OUT_OF_MEMORY.
int dt_clone_value(dt_datatree_d* d, const dt_value_d* source, dt_value_d* target);
int dt_value_compare(const dt_value_d* l, const dt_value_d* r, dt_bool_t strict);
uint32_t dt_value_type(const dt_value_d* v);
void* dt_value_data(dt_value_d* v);
int dt_value_data_as(void* out, const dt_value_d* v, uint32_t requested_type);
uint32_t dt_value_data_length(const dt_value_d* v);
void dt_value_mem_swap(dt_value_d* l, dt_value_d* r);
void dt_value_mem_move(dt_value_d* l, const dt_value_d* r);

// Objects.
typedef void (*dt_object_walker_t)(dt_datatree_d* d, dt_object_d* o, dt_value_d* key,
                                   dt_value_d* value, uint32_t position);
int dt_find_object_member_by_key(dt_datatree_d* d, dt_object_d* o, const dt_value_d* key,
                                 dt_value_d** out_value, int32_t* out_position);
int dt_object_member_count(dt_datatree_d* d, dt_object_d* o, uint32_t* out_count);
int dt_object_member_at(dt_datatree_d* d, dt_object_d* o, uint32_t position,
                        dt_value_d** out_key, dt_value_d** out_value);
int dt_add_object_member(dt_datatree_d* d, dt_object_d* o, dt_value_d* key, dt_value_d* value,
                         uint32_t* out_position);
int dt_insert_object_member(dt_datatree_d* d, dt_object_d* o, uint32_t position,
                            dt_value_d* key, dt_value_d* value);
int dt_remove_object_member_by_key(dt_datatree_d* d, dt_object_d* o, dt_value_d* key,
                                   dt_value_d* value_holder);
int dt_remove_object_member_at(dt_datatree_d* d, dt_object_d* o, uint32_t position,
                               dt_value_d* key_holder, dt_value_d* value_holder);
int dt_delete_object_member_by_key(dt_datatree_d* d, dt_object_d* o, const dt_value_d* key);
int dt_delete_object_member_at(dt_datatree_d* d, dt_object_d* o, uint32_t position);
int dt_clear_object_member(dt_datatree_d* d, dt_object_d* o);
int dt_update_object_member_by_key(dt_datatree_d* d, dt_object_d* o, const dt_value_d* key,
                                   dt_value_d* value);
int dt_update_object_member_at(dt_datatree_d* d, dt_object_d* o, uint32_t position,
                               dt_value_d* value);
void dt_foreach_object_member(dt_datatree_d* d, dt_object_d* o, dt_object_walker_t walker);

// Arrays.
typedef void (*dt_array_walker_t)(dt_datatree_d* d, dt_array_d* a, dt_value_d* v,
                                  uint32_t index);
int dt_array_elem_count(dt_datatree_d* d, dt_array_d* a, uint32_t* out_count);
int dt_array_elem_at(dt_datatree_d* d, dt_array_d* a, uint32_t index, dt_value_d** out_value);
int dt_add_array_elem(dt_datatree_d* d, dt_array_d* a, dt_value_d* v, uint32_t* out_index);
int dt_insert_array_elem(dt_datatree_d* d, dt_array_d* a, uint32_t index, dt_value_d* v);
int dt_remove_array_elem_at(dt_datatree_d* d, dt_array_d* a, uint32_t index,
                            dt_value_d* value_holder);
int dt_delete_array_elem_at(dt_datatree_d* d, dt_array_d* a, uint32_t index);
int dt_clear_array_elem(dt_datatree_d* d, dt_array_d* a);
int dt_udpate_array_elem_at(dt_datatree_d* d, dt_array_d* a, uint32_t index, dt_value_d* v);
void dt_foreach_array_elem(dt_datatree_d* d, dt_array_d* a, dt_array_walker_t walker);

// Text form.
struct dt_sad_handler_t {
  void (*on_value)(uint32_t type, const void* data, dt_sad_handler_t* h);
  void (*on_object_begin)(dt_sad_handler_t* h);
  void (*on_object_end)(dt_sad_handler_t* h);
  void (*on_array_begin)(dt_sad_handler_t* h);
  void (*on_array_end)(dt_sad_handler_t* h);
};
int dt_load_datatree_string(dt_datatree_d* d, const char* text);
int dt_load_datatree_file(dt_datatree_d* d, const char* path);
int dt_save_datatree_string(dt_datatree_d* d, char** out_text, dt_bool_t compact);
int dt_save_datatree_file(dt_datatree_d* d, const char* path, dt_bool_t compact);
int dt_format_value(dt_datatree_d* d, const dt_value_d* v, char** out_text, dt_bool_t compact);
int dt_load_datatree_string_sad(dt_datatree_d* d, dt_sad_handler_t* h, const char* text);
int dt_load_datatree_file_sad(dt_datatree_d* d, dt_sad_handler_t* h, const char* path);

// Binary form. Loaders read at most `length` bytes; damaged data gives
// DT_LOAD_FAILED and leaves the root null.
int dt_save_datatree_bin(dt_datatree_d* d, void** out_buffer, size_t* in_out_size);
int dt_load_datatree_bin(dt_datatree_d* d, const void* buffer, size_t length);
int dt_load_datatree_bin_sad(dt_datatree_d* d, dt_sad_handler_t* h, const void* buffer,
                             size_t length);

// Query language.
enum dtq_status_t : uint32_t {
  DTQ_OK = 0,
  DTQ_REFERENCE = 1,
  DTQ_NEW_VALUE = 2,
  DTQ_NOTHING = 3,
  DTQ_RIGHT_PARENTHESES_EXPECTED = 4,
  DTQ_RIGHT_ANGLE_EXPECTED = 5,
  DTQ_EQUAL_SIGN_EXPECTED = 6,
  DTQ_ARRAY_EXPECTED = 7,
  DTQ_ARRAY_OR_OBJECT_EXPECTED = 8,
  DTQ_PATH_EXPECTED = 9,
  DTQ_CONSTRUCTOR_EXPECTED = 10,
  DTQ_EXPRESSION_EXPECTED = 11,
  DTQ_MISPLACED_STATEMENT = 12,
  DTQ_INVALID_EXPRESSION = 13,
  DTQ_OUT_OF_MEMORY = 14,
  DTQ_TOO_DEEP = 15,  // nested from statements beyond DT_MAX_DEPTH
  DTQ_STATUS_COUNT = 16
};
int dt_create_command(dt_command_d** out);
int dt_parse_command(dt_command_d* c, dt_parse_error_t on_error, const char* format, ...);
int dt_parse_command_v(dt_command_d* c, dt_parse_error_t on_error, const char* format,
                       va_list args);
// A result of status 1 lies inside the target's tree; of status 2 it belongs
// to the caller (destroy it with dt_destroy_value(DT_NO_DATATREE, v)).
int dt_query(dt_value_d* target, dt_command_d* c, dt_value_d** out_result);
dt_value_d* dt_last_queried(dt_command_d* c);
void dt_destroy_command(dt_command_d* c);
