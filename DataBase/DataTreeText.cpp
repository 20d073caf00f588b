/*
 * Looks up object members by key and converts data-tree values to strings, object handles or array
 * handles. Failures come back as null or an empty string, and the converters accept a null value,
 * so the result of a lookup can be passed straight on.
 */
#include "DataBase/DataTreeText.h"

#include <cstring>

#include "GEBase/Trace.h"

namespace dbtree {

dt_value_d* member(dt_datatree_d* d, dt_object_d* o, const char* key) {
  if (!o || !key) return nullptr;
  uint32_t count = 0;
  if (dt_object_member_count(d, o, &count) != DT_OK) return nullptr;
  const size_t keyLength = std::strlen(key);
  for (uint32_t i = 0; i < count; ++i) {
    dt_value_d* k = nullptr;
    dt_value_d* v = nullptr;
    if (dt_object_member_at(d, o, i, &k, &v) != DT_OK || !k || dt_value_type(k) != DT_STRING) continue;
    const char* text = nullptr;
    if (dt_value_data_as(&text, k, DT_STRING) != DT_OK || !text) continue;
    // Comparing the length first keeps memcmp within the stored key and stops a prefix from
    // matching: "Id" does not match "Idx". With duplicate keys the first match wins.
    if (dt_value_data_length(k) == keyLength && std::memcmp(text, key, keyLength) == 0) return v;
  }
  return nullptr;
}

std::string valueAsText(dt_datatree_d* d, const dt_value_d* v) {
  if (!v) return std::string();
  if (dt_value_type(v) == DT_STRING) {
    const char* text = nullptr;
    if (dt_value_data_as(&text, v, DT_STRING) != DT_OK || !text) return std::string();
    return std::string(text, dt_value_data_length(v));
  }
  GE_TRACE(__FILE__, "DataTree Warning: keyword as a value!");
  char* text = nullptr;
  if (dt_format_value(d, v, &text, 1) != DT_OK || !text) {
    GE_TRACE(__FILE__, "DataTree: can not format to string!");
    void* p = text;
    dt_free(&p);
    return std::string();
  }
  // The formatted text is copied before its buffer is released.
  std::string out(text);
  void* p = text;
  dt_free(&p);
  return out;
}

dt_object_d* asObject(const dt_value_d* v) {
  dt_object_d* o = nullptr;
  if (!v || dt_value_type(v) != DT_OBJECT || dt_value_data_as(&o, v, DT_OBJECT) != DT_OK) return nullptr;
  return o;
}

dt_array_d* asArray(const dt_value_d* v) {
  dt_array_d* a = nullptr;
  if (!v || dt_value_type(v) != DT_ARRAY || dt_value_data_as(&a, v, DT_ARRAY) != DT_OK) return nullptr;
  return a;
}

}  // namespace dbtree
