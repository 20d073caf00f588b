#pragma once
// Run-time reflection: result codes, value type codes and the forward
// declarations shared by every part of the library.
#include "GEBase/Assert.h"

#include <cstddef>

// Contract violations of the library report the expression (or a message),
// the library name and the line, then stop.
#define RFLX_ASSERT(expr) GE_ASSERT_AT(expr, "Rflx", __LINE__)
#define RFLX_ASSERT_MSG(expr, msg) GE_ASSERT_MSG(expr, msg, "Rflx", __LINE__)

namespace rflx {

using ErrorCode = int;

enum : int {
  rflx_ok = 0,
  rflx_failed = -1,
  rflx_not_supported = 3,
  rflx_class_in_use = 4,
  rflx_class_exists = 5,
  rflx_class_not_found = 6,
  rflx_class_abstract = 7,
  rflx_class_startup = 8,
  rflx_base_not_found = 9,
  rflx_base_final = 10,
  rflx_no_object = 11,
  rflx_property_not_found = 13,
};

// Class flags.
enum : unsigned {
  cf_abstract = 1,
  cf_final = 2,
  cf_polymorphic = 4,
};

// Type codes of ValueData; the bracketed names of the type table are range
// markers that never describe a stored value.
enum ValueDataType : int {
  vdt_nil = 0,
  vdt_reflexable_begin,
  vdt_base_type_begin,
  vdt_bool,
  vdt_number_begin,
  vdt_integer_number_begin,
  vdt_signed_integer_number_begin,
  vdt_char,
  vdt_short,
  vdt_int,
  vdt_long,
  vdt_llong,
  vdt_signed_integer_number_end,
  vdt_unsigned_integer_number_begin,
  vdt_wchar,
  vdt_uchar,
  vdt_ushort,
  vdt_uint,
  vdt_ulong,
  vdt_ullong,
  vdt_unsigned_integer_number_end,
  vdt_integer_number_end,
  vdt_float_number_begin,
  vdt_float,
  vdt_double,
  vdt_float_number_end,
  vdt_number_end,
  vdt_base_type_end,
  vdt_string,
  vdt_wstring,
  vdt_enum,
  vdt_custom,
  vdt_pointer,
  vdt_reflexable_end,
  vdt_count
};

constexpr bool isBaseType(int t) { return t > vdt_base_type_begin && t < vdt_base_type_end; }
constexpr bool isNumberType(int t) { return t >= vdt_integer_number_begin && t <= vdt_float_number_end; }

// Opaque handles of class records and of the registry context.
struct _Class;
struct _Context;

class Rflxable;
class RflxObject;
class ValueData;
struct PropDef;
struct PropPos;
struct CustomDataHandler;
struct EnumInfo;
struct EnumValue;
struct Message;

namespace _internal {
// Returns the text, or a static empty text for null.
const char* _safeString(const char* text);
}  // namespace _internal

// Part after the last "::" (the whole text without one).
const char* removeNamespace(const char* text);

}  // namespace rflx
