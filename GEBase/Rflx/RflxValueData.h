#pragma once
// ValueData: one value of any type the reflection library knows (base types,
// narrow and wide strings, enumeration values, custom objects described by a
// CustomDataHandler, raw pointers), with text conversion and comparison.
#include "GEBase/Rflx/RflxBase.h"

#include <string>
#include <type_traits>

namespace rflx {

namespace _internal {
struct ValueDataTypeSizeName {
  unsigned size;  // bytes of the stored payload
  ValueDataType value;
  const char* name;
  const char* alias;
};
// One row per type code, in code order.
extern const ValueDataTypeSizeName GValueDataTypeSizeNameTable[vdt_count];
}  // namespace _internal

// Table of functions that lets objects of one class travel in a ValueData.
struct CustomDataHandler {
  const char* (*name)();
  _Class* (*klass)();
  void* (*create)();
  void* (*clone)(const void*);
  void (*destroy)(void*);
  void (*copy)(void* to, const void* from);
  bool (*equal)(const void*, const void*);
  bool (*less)(const void*, const void*);
  bool (*great)(const void*, const void*);
  bool (*noteq)(const void*, const void*);
  bool (*lesseq)(const void*, const void*);
  bool (*greateq)(const void*, const void*);
  ErrorCode (*fromString)(void*, const char* text, unsigned* length);
  ErrorCode (*toString)(const void*, char* buffer, unsigned* length);
  ErrorCode (*fromBinary)(void*, const char*, unsigned*);
  ErrorCode (*toBinary)(const void*, char*, unsigned*);
  unsigned (*serializerFlag)();
};

// Type code of a native type.
template <class T> struct DataTypeTrait { static constexpr ValueDataType type_value = vdt_nil; };
#define RFLX_DATA_TYPE_TRAIT(T, code) \
  template <> struct DataTypeTrait<T> { static constexpr ValueDataType type_value = code; }
RFLX_DATA_TYPE_TRAIT(bool, vdt_bool);
RFLX_DATA_TYPE_TRAIT(char, vdt_char);
RFLX_DATA_TYPE_TRAIT(signed char, vdt_char);
RFLX_DATA_TYPE_TRAIT(short, vdt_short);
RFLX_DATA_TYPE_TRAIT(int, vdt_int);
RFLX_DATA_TYPE_TRAIT(long, vdt_long);
RFLX_DATA_TYPE_TRAIT(long long, vdt_llong);
RFLX_DATA_TYPE_TRAIT(wchar_t, vdt_wchar);
RFLX_DATA_TYPE_TRAIT(unsigned char, vdt_uchar);
RFLX_DATA_TYPE_TRAIT(unsigned short, vdt_ushort);
RFLX_DATA_TYPE_TRAIT(unsigned int, vdt_uint);
RFLX_DATA_TYPE_TRAIT(unsigned long, vdt_ulong);
RFLX_DATA_TYPE_TRAIT(unsigned long long, vdt_ullong);
RFLX_DATA_TYPE_TRAIT(float, vdt_float);
RFLX_DATA_TYPE_TRAIT(double, vdt_double);
RFLX_DATA_TYPE_TRAIT(std::string, vdt_string);
RFLX_DATA_TYPE_TRAIT(std::wstring, vdt_wstring);
#undef RFLX_DATA_TYPE_TRAIT

template <class T>
constexpr bool isBaseDataType = isBaseType(DataTypeTrait<T>::type_value);

class ValueData {
public:
  // Payload: base types in the low bytes; owned text; enumeration item value
  // and its enumeration; owned custom object and the value's own copy of the
  // handler table; a pointer that is not owned.
  union Payload {
    bool b;
    signed char c;
    short s;
    int i;
    long l;
    long long ll;
    wchar_t wc;
    unsigned char uc;
    unsigned short us;
    unsigned int ui;
    unsigned long ul;
    unsigned long long ull;
    float f;
    double d;
    char* str;
    wchar_t* wstr;
    const void* ptr;
    struct {
      int value;
      const EnumInfo* info;
    } en;
    struct {
      void* object;
      CustomDataHandler* handler;
    } custom;
  };

  Payload data;
  ValueDataType type = vdt_nil;

  ValueData();
  ~ValueData();
  ValueData(const ValueData& other);
  ValueData& operator=(const ValueData& other);

  ValueData(const void* p);
  ValueData(const char* text);
  ValueData(const std::string& text);
  ValueData(const wchar_t* text);
  ValueData(const std::wstring& text);
  ValueData(const void* object, const CustomDataHandler* handler);
  template <class T, typename = typename std::enable_if<isBaseDataType<T>>::type>
  ValueData(T v) { data.ull = 0; set(v); }

  ValueData& operator=(const void* p);
  ValueData& operator=(const char* text);
  ValueData& operator=(const std::string& text);
  ValueData& operator=(const wchar_t* text);
  ValueData& operator=(const std::wstring& text);

  // Stores a base-type value with its own type code.
  template <class T>
  typename std::enable_if<isBaseDataType<T>>::type set(T v) {
    clear();
    storeBase(DataTypeTrait<T>::type_value, &v);
  }
  // The value converted to a base type (the value must hold a base type).
  template <class T> T get() const;

  void assign(const void* object, const CustomDataHandler* handler);
  // Enumeration value; a value none of the items has becomes the first item's.
  void assign(long value, const EnumInfo* info);
  void copy(const ValueData& other);
  void clear();
  void swap(ValueData& other);

  bool toString(std::string& out, const CustomDataHandler* handler = nullptr) const;
  bool fromString(ValueDataType type, const std::string& text,
                  const CustomDataHandler* handler = nullptr, _Context* context = nullptr);
  ValueData cast(ValueDataType type) const;

  bool operator==(const ValueData& other) const;
  bool operator!=(const ValueData& other) const;
  bool operator<(const ValueData& other) const;
  bool operator>(const ValueData& other) const;
  bool operator<=(const ValueData& other) const;
  bool operator>=(const ValueData& other) const;

  // Accessors of the non-base payloads (null or 0 for other types).
  const char* getString() const { return type == vdt_string ? data.str : nullptr; }
  const wchar_t* getWString() const { return type == vdt_wstring ? data.wstr : nullptr; }
  const void* getPointer() const { return type == vdt_pointer ? data.ptr : nullptr; }
  const EnumInfo* getEnumInfo() const { return type == vdt_enum ? data.en.info : nullptr; }
  int getEnumValue() const { return type == vdt_enum ? data.en.value : 0; }
  void* getCustomObject() const { return type == vdt_custom ? data.custom.object : nullptr; }
  const CustomDataHandler* getCustomHandler() const { return type == vdt_custom ? data.custom.handler : nullptr; }

  // Stores the payload of a base type from a native value of that type.
  void storeBase(ValueDataType t, const void* src);

private:
  int compare(const ValueData& other, int op) const;
};

// Converts a base-type value to T with the usual numeric conversions.
template <class T, class TBase = T>
struct BaseDataCastHelper {
  static TBase cast(const ValueData& value);
};

// Ordering predicate of the banks of shared default values.
template <class T>
struct ValueDataPred {
  bool operator()(const ValueData& a, const ValueData& b) const;
};

// Shared, immutable value equal to the argument; equal arguments give the
// same address, which stays valid until program exit.
const ValueData* makeDefaultValue(const bool& v);
const ValueData* makeDefaultValue(const char& v);
const ValueData* makeDefaultValue(const signed char& v);
const ValueData* makeDefaultValue(const unsigned char& v);
const ValueData* makeDefaultValue(const short& v);
const ValueData* makeDefaultValue(const unsigned short& v);
const ValueData* makeDefaultValue(const int& v);
const ValueData* makeDefaultValue(const unsigned int& v);
const ValueData* makeDefaultValue(const long& v);
const ValueData* makeDefaultValue(const unsigned long& v);
const ValueData* makeDefaultValue(const long long& v);
const ValueData* makeDefaultValue(const unsigned long long& v);
const ValueData* makeDefaultValue(const wchar_t& v);
const ValueData* makeDefaultValue(const float& v);
const ValueData* makeDefaultValue(const double& v);
const ValueData* makeDefaultValue(const std::string& v);
const ValueData* makeDefaultValue(const std::wstring& v);
inline const ValueData* makeDefaultValue(const char* v) { return makeDefaultValue(std::string(v)); }
inline const ValueData* makeDefaultValue(const wchar_t* v) { return makeDefaultValue(std::wstring(v)); }

template <class T> T ValueData::get() const { return BaseDataCastHelper<T>::cast(*this); }

}  // namespace rflx
