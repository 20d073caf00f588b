/*
 * Translates between type codes and XML type names, and frees the heap block a property record
 * owns, chosen by its type code.
 */
#include "GeneralLibrary/ConfigSystem/ConfigDefine.h"

#include <cstring>

namespace ConfigDefine {

namespace {
// Indexed by type code, so the order must follow EDataType; slot 0 is null and searches start at
// 1.
const char* const kTypeNames[] = {
    nullptr,     "bool",    "char",    "unsigned char", "short",     "unsigned short",
    "int",       "unsigned int", "long", "unsigned long", "float",   "vector2",
    "vector3",   "vector4", "matrix2X2", "matrix3X3",   "matrix4X4", "string",
};
}  // namespace

const char* typeName(int type) {
  return type >= eDT_BOOL && type <= eDT_STRING ? kTypeNames[type] : nullptr;
}

int typeFromName(const char* name) {
  if (!name) return eDT_NONE;
  for (int t = eDT_BOOL; t <= eDT_STRING; ++t)
    if (std::strcmp(kTypeNames[t], name) == 0) return t;
  return eDT_NONE;
}

int floatCount(int type) {
  switch (type) {
    case eDT_VECTOR2: return 2;
    case eDT_VECTOR3: return 3;
    case eDT_VECTOR4: return 4;
    case eDT_MATRIX2X2: return 4;
    case eDT_MATRIX3X3: return 9;
    case eDT_MATRIX4X4: return 16;
    default: return 0;
  }
}

// A record still at eDT_NONE frees nothing, so readers can delete a half-read one.
ConfigDataNode::~ConfigDataNode() {
  if (floatCount(eType) > 0) delete[] value.pfValue;
  else if (eType == eDT_STRING) delete[] value.pcValue;
}

}  // namespace ConfigDefine
