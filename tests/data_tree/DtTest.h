/*
 * Wraps the data tree's C interface for gtest: a Doc creates a tree with recordError as its error
 * callback, and load, root and save work on that tree. The free functions then walk and read the
 * values under the root. Parse errors collect in one list shared by the whole test program, which
 * each new Doc empties, so read them before making another Doc.
 */
#pragma once
// Helpers shared by the data tree tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_tree/datatree.h"

namespace dttest {

struct ParseError {
  uint32_t status;
  std::string message;
  std::string excerpt;
  uint32_t row;
  uint32_t col;
};

// The static inside an inline function gives every source file of the program the same list.
inline std::vector<ParseError>& errors() {
  static std::vector<ParseError> list;
  return list;
}

inline void recordError(uint32_t status, const char* message, const char* text, uint32_t row,
                        uint32_t col) {
  // A std::string must not be built from a null pointer, so null texts are stored as empty.
  errors().push_back({status, message ? message : "", text ? text : "", row, col});
}

// A document that records its parse errors and unloads itself at the end.
struct Doc {
  dt_datatree_d* d = nullptr;
  Doc() {
    errors().clear();
    EXPECT_EQ(DT_OK, dt_create_datatree(&d, recordError));
  }
  ~Doc() {
    dt_unload_datatree(d);
    dt_destroy_datatree(d);
  }
  int load(const std::string& text) { return dt_load_datatree_string(d, text.c_str()); }
  dt_value_d* root() { return dt_root_value(d); }
  std::string save(bool compact) {
    char* text = nullptr;
    EXPECT_EQ(DT_OK, dt_save_datatree_string(d, &text, compact));
    std::string s = text ? text : "";
    if (text) {
      // dt_free takes the address of a void*, and a char** does not convert to void**, hence the
      // copy.
      void* p = text;
      dt_free(&p);
    }
    return s;
  }
};

inline std::string format(dt_value_d* v) {
  char* text = nullptr;
  dt_format_value(DT_NO_DATATREE, v, &text, 1);
  std::string s = text ? text : "";
  if (text) {
    void* p = text;
    dt_free(&p);
  }
  return s;
}

// EXPECT_EQ records a mismatch without ending the test, so the caller still goes on with the
// returned pointer.
inline dt_object_d* asObject(dt_value_d* v) {
  dt_object_d* o = nullptr;
  EXPECT_EQ(DT_OK, dt_value_data_as(&o, v, DT_OBJECT));
  return o;
}

inline dt_array_d* asArray(dt_value_d* v) {
  dt_array_d* a = nullptr;
  EXPECT_EQ(DT_OK, dt_value_data_as(&a, v, DT_ARRAY));
  return a;
}

// The member of object value `v` keyed by the string `key`, or null.
inline dt_value_d* member(dt_value_d* v, const char* key) {
  dt_value_d* k = nullptr;
  dt_create_value(DT_NO_DATATREE, &k, nullptr, nullptr, uint32_t(DT_STRING), key);
  dt_value_d* found = nullptr;
  int32_t pos = -1;
  dt_find_object_member_by_key(DT_NO_DATATREE, asObject(v), k, &found, &pos);
  dt_destroy_value(DT_NO_DATATREE, k);
  return found;
}

// The call's status is not checked; `e` stays null unless the call sets it.
inline dt_value_d* element(dt_value_d* v, uint32_t i) {
  dt_value_d* e = nullptr;
  dt_array_elem_at(DT_NO_DATATREE, asArray(v), i, &e);
  return e;
}

inline double asDouble(dt_value_d* v) {
  // Preset so that a failed read which writes nothing still returns a defined number.
  double d = -12345;
  EXPECT_EQ(DT_OK, dt_value_data_as(&d, v, DT_DOUBLE));
  return d;
}

inline std::string asString(dt_value_d* v) {
  char* s = nullptr;
  EXPECT_EQ(DT_OK, dt_value_data_as(&s, v, DT_STRING));
  return s ? s : "";
}

}  // namespace dttest
