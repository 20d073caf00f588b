#pragma once
// The property record of the configuration tree. Readers outside the tree
// (the book's typed readers) take these records from findPropertyNodeFrom and
// read the type code and value themselves, so the layout is an interface.
#include <cstdint>
#include <string>

namespace ConfigDefine {

enum EDataType {
  eDT_NONE = 0,
  eDT_BOOL = 1,
  eDT_CHAR = 2,
  eDT_UCHAR = 3,
  eDT_SHORT = 4,
  eDT_USHORT = 5,
  eDT_INT = 6,
  eDT_UINT = 7,
  eDT_LONG = 8,
  eDT_ULONG = 9,
  eDT_FLOAT = 10,
  eDT_VECTOR2 = 11,
  eDT_VECTOR3 = 12,
  eDT_VECTOR4 = 13,
  eDT_MATRIX2X2 = 14,
  eDT_MATRIX3X3 = 15,
  eDT_MATRIX4X4 = 16,
  eDT_STRING = 17,
};

// The type name used by the XML form, or null outside 1..17.
const char* typeName(int type);
// The code of an XML type name, eDT_NONE when it is not one of the seventeen.
int typeFromName(const char* name);
// Number of floats in the block of codes 11..16, 0 for every other code.
int floatCount(int type);

// Codes 1..10 keep the value itself; codes 11..16 own a float block of
// floatCount(type) floats, code 17 a NUL-terminated character array.
union ConfigValue {
  bool bValue;
  std::int8_t cValue;
  std::uint8_t ucValue;
  std::int16_t sValue;
  std::uint16_t usValue;
  std::int32_t iValue;
  std::uint32_t uiValue;
  float fValue;
  float* pfValue;
  char* pcValue;
};

struct ConfigDataNode {
  int eType = eDT_NONE;
  std::string name;
  ConfigValue value{};

  ConfigDataNode() { value.pfValue = nullptr; }
  ~ConfigDataNode();
  ConfigDataNode(const ConfigDataNode&) = delete;
  ConfigDataNode& operator=(const ConfigDataNode&) = delete;
};

// Plain arrays of floats, as the block getters hand them out. Element (i, j)
// of a matrix is float i * N + j.
template <int N>
struct tVector {
  float v[N];
  float& operator[](int i) { return v[i]; }
  float operator[](int i) const { return v[i]; }
};
template <int N>
struct tMatrix {
  float m[N * N];
  float& at(int i, int j) { return m[i * N + j]; }
  float at(int i, int j) const { return m[i * N + j]; }
};

using tVector2 = tVector<2>;
using tVector3 = tVector<3>;
using tVector4 = tVector<4>;
using tMatrix2X2 = tMatrix<2>;
using tMatrix3X3 = tMatrix<3>;
using tMatrix4X4 = tMatrix<4>;

}  // namespace ConfigDefine
