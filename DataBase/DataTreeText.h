#pragma once
// Small helpers shared by the content loaders that read data-tree text files.
#include <cstdint>
#include <string>

#include "data_tree/datatree.h"

namespace dbtree {

// The member `key` of object `o`, or null when there is none.
dt_value_d* member(dt_datatree_d* d, dt_object_d* o, const char* key);

// A member value as text: a string as it is; any other value as its data-tree
// text, with a warning, since the authored file used a keyword or a number
// where a text belongs. A missing value reads as the empty text.
std::string valueAsText(dt_datatree_d* d, const dt_value_d* v);

// The object handle of a value, or null when the value is not an object.
dt_object_d* asObject(const dt_value_d* v);
// The array handle of a value, or null when the value is not an array.
dt_array_d* asArray(const dt_value_d* v);

}  // namespace dbtree
