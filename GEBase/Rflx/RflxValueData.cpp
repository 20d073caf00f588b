// Typed values: type table, storage, text conversion (always in the classic
// locale), base-type conversions, comparison and the shared default values.
#include "GEBase/Rflx/RflxInternal.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <locale>
#include <set>
#include <sstream>

namespace rflx {

namespace _internal {
// Payload sizes are those of the real types on this machine; the names are
// the stored text forms and never change.
const ValueDataTypeSizeName GValueDataTypeSizeNameTable[vdt_count] = {
    {0, vdt_nil, "<nil>", nullptr},
    {0, vdt_reflexable_begin, "<reflexable_begin>", nullptr},
    {0, vdt_base_type_begin, "<base_type_begin>", nullptr},
    {sizeof(bool), vdt_bool, "bool", "Boolean"},
    {0, vdt_number_begin, "<number_begin>", nullptr},
    {0, vdt_integer_number_begin, "<integer_number_begin>", nullptr},
    {0, vdt_signed_integer_number_begin, "<signed_integer_number_begin>", nullptr},
    {sizeof(signed char), vdt_char, "char", "Char"},
    {sizeof(short), vdt_short, "short", "Int16"},
    {sizeof(int), vdt_int, "int", "Int32"},
    {sizeof(long), vdt_long, "long", "Long"},
    {sizeof(long long), vdt_llong, "long long", "LLong"},
    {0, vdt_signed_integer_number_end, "<signed_integer_number_end>", nullptr},
    {0, vdt_unsigned_integer_number_begin, "<unsigned_integer_number_begin>", nullptr},
    {sizeof(wchar_t), vdt_wchar, "wchar_t", nullptr},
    {sizeof(unsigned char), vdt_uchar, "unsigned char", "UChar"},
    {sizeof(unsigned short), vdt_ushort, "unsigned short", "UInt16"},
    {sizeof(unsigned int), vdt_uint, "unsigned int", "UInt32"},
    {sizeof(unsigned long), vdt_ulong, "unsigned long", "ULong"},
    {sizeof(unsigned long long), vdt_ullong, "unsigned long long", "ULLong"},
    {0, vdt_unsigned_integer_number_end, "<unsigned_integer_number_end>", nullptr},
    {0, vdt_integer_number_end, "<integer_number_end>", nullptr},
    {0, vdt_float_number_begin, "<float_number_begin>", nullptr},
    {sizeof(float), vdt_float, "float", "Single"},
    {sizeof(double), vdt_double, "double", "Double"},
    {0, vdt_float_number_end, "<float_number_end>", nullptr},
    {0, vdt_number_end, "<number_end>", nullptr},
    {0, vdt_base_type_end, "<base_type_end>", nullptr},
    {0, vdt_string, "std::string", "string"},
    {0, vdt_wstring, "std::wstring", "wstring"},
    {0, vdt_enum, "enum", nullptr},
    {0, vdt_custom, "custom", nullptr},
    {sizeof(void*), vdt_pointer, "pointer", nullptr},
    {0, vdt_reflexable_end, "<reflexable_end>", nullptr},
};

// Compares handler tables by name text, because assign() gives each value its own copy of the
// table and two values of one type therefore hold different pointers. A missing table, name
// function or name makes the result false, even when both sides lack it.
bool sameHandlerName(const CustomDataHandler* a, const CustomDataHandler* b) {
  if (!a || !b || !a->name || !b->name) return false;
  const char* na = a->name();
  const char* nb = b->name();
  return na && nb && std::strcmp(na, nb) == 0;
}

// The same pointer settles it at once; two separate descriptions of an enum still match when their
// names are equal. A null on either side gives false.
bool sameEnumName(const EnumInfo* a, const EnumInfo* b) {
  return a && b && (a == b || std::strcmp(a->name, b->name) == 0);
}

ErrorCode valueToText(const ValueData& in, std::string& out) {
  return in.toString(out) ? rflx_ok : rflx_failed;
}
}  // namespace _internal

namespace {

// Needs a non-null, terminated text. The extra element carries the terminator, and the block comes
// from new[], so it must be released with delete[] as clear() does.
char* dupText(const char* text) {
  size_t n = std::strlen(text);
  char* p = new char[n + 1];
  std::memcpy(p, text, n + 1);
  return p;
}

// Wide counterpart of dupText: the length is in characters, so the byte count for memcpy has to be
// multiplied by sizeof(wchar_t).
wchar_t* dupWText(const wchar_t* text) {
  size_t n = std::wcslen(text);
  wchar_t* p = new wchar_t[n + 1];
  std::memcpy(p, text, (n + 1) * sizeof(wchar_t));
  return p;
}

// Converts a floating value to T without undefined behaviour: truncated
// toward zero and clamped to T's range; NaN gives 0.
template <class T>
T fromFloating(long double v) {
  // Only integer targets need the range checks. bool and floating targets take the plain cast, so
  // for bool 0.5 becomes true rather than being truncated to 0.
  if constexpr (std::is_integral<T>::value && !std::is_same<T, bool>::value) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<long double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    // The comparison includes equality because max() may round up in long double: with a 53-bit
    // mantissa, the largest long long becomes 2^63, which no longer fits, and the cast below must
    // not see it. For example, 300.7 to signed char gives 127 and -3.9 to int gives -3.
    if (v >= static_cast<long double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
  } else {
    return static_cast<T>(v);
  }
}

std::istringstream classicIn(const std::string& text) {
  std::istringstream in(text);
  // A new stream starts with the global locale, which may group digits or use a decimal comma; the
  // classic locale keeps parsing independent of that setting.
  in.imbue(std::locale::classic());
  return in;
}

// True when only whitespace is left in the stream.
bool onlySpaceLeft(std::istream& in) {
  in >> std::ws;
  // Reading a number that ends the text already sets eof, so that state counts as success here;
  // otherwise peek() decides whether a character is left.
  return in.eof() || in.peek() == std::char_traits<char>::eof();
}

template <class T>
bool parseInteger(const std::string& text, T& out) {
  std::istringstream in = classicIn(text);
  in >> std::ws;
  // Stream extraction accepts a minus sign for unsigned types and wraps the number, so "-1" would
  // arrive as the largest unsigned long long. The whitespace is skipped first so that peek() sees
  // the sign in " -1" too.
  if (std::is_unsigned<T>::value && in.peek() == '-') return false;
  using Wide = typename std::conditional<std::is_unsigned<T>::value, unsigned long long, long long>::type;
  // Reading into the widest type serves two ends: a char-sized T is parsed as a number and not as
  // one character, and the range can be checked before narrowing. "70000" for a short is read as
  // 70000, exceeds 32767 and is refused.
  Wide v = 0;
  if (!(in >> v)) return false;
  if (v < static_cast<Wide>(std::numeric_limits<T>::min()) || v > static_cast<Wide>(std::numeric_limits<T>::max()))
    return false;
  // Trailing blanks are accepted but other text is not: "12 " gives 12, "12abc" fails. `out` is
  // written only after this last check, so a failed parse leaves it alone.
  if (!onlySpaceLeft(in)) return false;
  out = static_cast<T>(v);
  return true;
}

// Characters are written as their number; they are read back from that
// number, or from one character standing for its own code.
template <class T>
bool parseCharacter(const std::string& text, T& out) {
  // The number form is tried first, so "7" gives the value 7 and not the code of the digit. "A" is
  // no number and gives 65 in ASCII. "300" for an unsigned char fails the range check, and then
  // fails below too, since "00" is left after the first character.
  if (parseInteger(text, out)) return true;
  std::istringstream in = classicIn(text);
  char c = 0;
  if (!(in >> c) || !onlySpaceLeft(in)) return false;
  out = static_cast<T>(c);
  return true;
}

// Non-finite values are written "inf", "-inf", "nan" or "-nan" (by the
// stream and by to_chars alike), which a stream does not read back.
template <class T>
bool parseNonFinite(const std::string& text, T& out) {
  // Blank text has no first character to inspect and is refused here, which makes the word[0]
  // accesses below valid.
  const size_t first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return false;
  std::string word = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") + 1 - first);
  const bool negative = word[0] == '-';
  // The sign is taken off before the word is compared, so "+INF" and "-Infinity" match as well. A
  // lone "-" leaves an empty word, which matches nothing and fails.
  if (word[0] == '-' || word[0] == '+') word.erase(0, 1);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  T v;
  if (word == "inf" || word == "infinity") v = std::numeric_limits<T>::infinity();
  else if (word == "nan") v = std::numeric_limits<T>::quiet_NaN();
  else return false;
  // Negation also applies to NaN, so "-nan" keeps its sign.
  out = negative ? -v : v;
  return true;
}

template <class T>
bool parseFloating(const std::string& text, T& out) {
  std::istringstream in = classicIn(text);
  T v = 0;
  // The fallback gets the whole text again, not the rest of the stream. Text that is neither form,
  // such as "1.5x", fails in both, and so does "1e999", where the extraction reports overflow.
  if (!(in >> v) || !onlySpaceLeft(in)) return parseNonFinite(text, out);
  out = v;
  return true;
}

bool parseBool(const std::string& text, bool& out) {
  size_t first = text.find_first_not_of(" \t\r\n\f\v");
  // Text that does not start with a digit takes the word path, which does not fail: "True" gives
  // true, while "no", "-1" and blank text give false with a successful return.
  if (first == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[first]))) {
    std::string word;
    for (char c : text)
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out = word == "true";
    return true;
  }
  unsigned long long v = 0;
  // Of the numbers only 0 and 1 are accepted; "2" or "1x" is an error and not true.
  if (!parseInteger(text, v) || v > 1) return false;
  out = v == 1;
  return true;
}

// Stores `v` in `out` with the given type code.
template <class T>
void storeAs(ValueData& out, ValueDataType type, T v) {
  // storeBase() overwrites the payload without releasing it, so any owned text or object has to be
  // freed first.
  out.clear();
  out.storeBase(type, &v);
}

}  // namespace

// ---- storage ---------------------------------------------------------------

ValueData::ValueData() { data.ull = 0; data.custom.handler = nullptr; }
ValueData::~ValueData() { clear(); }
// This and the following constructors delegate to the default one first, because assignment runs
// clear(), which acts on the current type and payload and needs them initialised.
ValueData::ValueData(const ValueData& other) : ValueData() { copy(other); }
ValueData& ValueData::operator=(const ValueData& other) {
  copy(other);
  return *this;
}
ValueData::ValueData(const void* p) : ValueData() { *this = p; }
ValueData::ValueData(const char* text) : ValueData() { *this = text; }
ValueData::ValueData(const std::string& text) : ValueData() { *this = text; }
ValueData::ValueData(const wchar_t* text) : ValueData() { *this = text; }
ValueData::ValueData(const std::wstring& text) : ValueData() { *this = text; }
ValueData::ValueData(const void* object, const CustomDataHandler* handler) : ValueData() {
  // If either argument is null, the value stays as the default constructor left it.
  if (object && handler) assign(object, handler);
}

// Only the address is kept; clear() does not free it, so the caller keeps ownership. A null
// pointer still yields a value of type vdt_pointer, unlike null text, which yields nil.
ValueData& ValueData::operator=(const void* p) {
  clear();
  data.ptr = p;
  type = vdt_pointer;
  return *this;
}
ValueData& ValueData::operator=(const char* text) {
  // The copy is made before clear(), so `text` may point into this value's own buffer. Null text
  // leaves the value nil.
  char* copy = text ? dupText(text) : nullptr;
  clear();
  if (copy) {
    data.str = copy;
    type = vdt_string;
  }
  return *this;
}
// Passing c_str() means the stored text ends at the first embedded zero character.
ValueData& ValueData::operator=(const std::string& text) { return *this = text.c_str(); }
ValueData& ValueData::operator=(const wchar_t* text) {
  wchar_t* copy = text ? dupWText(text) : nullptr;
  clear();
  if (copy) {
    data.wstr = copy;
    type = vdt_wstring;
  }
  return *this;
}
ValueData& ValueData::operator=(const std::wstring& text) { return *this = text.c_str(); }

// Expects the old payload to be released already. The type code indexes the size table directly,
// so the table rows must stay in the order of the codes.
void ValueData::storeBase(ValueDataType t, const void* src) {
  RFLX_ASSERT(isBaseType(t));
  // The whole payload is zeroed first because a small type fills just a few bytes; a bool, for
  // instance, would otherwise leave stale bytes beside it.
  data.ull = 0;
  data.custom.handler = nullptr;
  std::memcpy(&data, src, _internal::GValueDataTypeSizeNameTable[t].size);
  type = t;
}

void ValueData::assign(const void* object, const CustomDataHandler* handler) {
  RFLX_ASSERT_MSG(handler, "handler");
  clear();
  if (!object) return;
  // The value owns both parts: a clone of the object and a private copy of the handler table, so
  // the caller may release its own afterwards. Both are given back in clear().
  CustomDataHandler* table = new CustomDataHandler(*handler);
  data.custom.object = handler->clone(object);
  data.custom.handler = table;
  type = vdt_custom;
}

void ValueData::assign(long value, const EnumInfo* info) {
  // A null `info` leaves the current value unchanged, not nil.
  if (!info) return;
  clear();
  data.en.info = info;
  // A number with no matching item is replaced by the first item's, so the enum needs at least one
  // item. With items 1 and 2, the number 7 is stored as 1. `info` itself is borrowed and must
  // outlive the value.
  data.en.value = info->findItemByValue(value) ? static_cast<int>(value) : info->items[0].value;
  type = vdt_enum;
}

void ValueData::copy(const ValueData& other) {
  // Self-copy has to stop here, since clearing the target would also release the source.
  if (this == &other) return;
  switch (other.type) {
    case vdt_string: *this = other.data.str; break;
    case vdt_wstring: *this = other.data.wstr; break;
    case vdt_custom:
      RFLX_ASSERT_MSG(other.data.custom.handler, "other._customHandler");
      assign(other.data.custom.object, other.data.custom.handler);
      break;
    default:
      // The types that reach this branch own no memory, so the payload can be copied as it is. A
      // new owning type needs its own case here and in clear().
      clear();
      data = other.data;
      type = other.type;
      break;
  }
}

void ValueData::clear() {
  switch (type) {
    case vdt_string: delete[] data.str; break;
    case vdt_wstring: delete[] data.wstr; break;
    case vdt_custom:
      if (data.custom.handler) {
        // The object goes first, because the destroy function is read from the table that the next
        // line deletes.
        if (data.custom.object) data.custom.handler->destroy(data.custom.object);
        delete data.custom.handler;
      }
      break;
    default: break;
  }
  // Back to nil with an empty payload, so a second clear(), such as the destructor's, frees
  // nothing twice.
  data.ull = 0;
  data.custom.handler = nullptr;
  type = vdt_nil;
}

// Ownership travels with the payload and type, so no text or object is duplicated or freed.
void ValueData::swap(ValueData& other) {
  std::swap(data, other.data);
  std::swap(type, other.type);
}

// ---- base-type conversions -------------------------------------------------

template <class T, class TBase>
TBase BaseDataCastHelper<T, TBase>::cast(const ValueData& v) {
  RFLX_ASSERT_MSG(v.type > vdt_base_type_begin && v.type < vdt_base_type_end,
                  "value.type > vdt_base_type_begin && value.type < vdt_base_type_end");
  const ValueData::Payload& d = v.data;
  // Each value is converted to T first and only then to TBase, so it takes T's range before
  // widening. With T as unsigned char, the int 300 wraps to 44, while the double 300.0 is clamped
  // to 255 by fromFloating().
  switch (v.type) {
    case vdt_bool: return static_cast<TBase>(static_cast<T>(d.b));
    case vdt_char: return static_cast<TBase>(static_cast<T>(d.c));
    case vdt_short: return static_cast<TBase>(static_cast<T>(d.s));
    case vdt_int: return static_cast<TBase>(static_cast<T>(d.i));
    case vdt_long: return static_cast<TBase>(static_cast<T>(d.l));
    case vdt_llong: return static_cast<TBase>(static_cast<T>(d.ll));
    // wchar_t is signed on some platforms; passing through a 32-bit unsigned type keeps large
    // codes from turning negative.
    case vdt_wchar: return static_cast<TBase>(static_cast<T>(static_cast<std::uint32_t>(d.wc)));
    case vdt_uchar: return static_cast<TBase>(static_cast<T>(d.uc));
    case vdt_ushort: return static_cast<TBase>(static_cast<T>(d.us));
    case vdt_uint: return static_cast<TBase>(static_cast<T>(d.ui));
    case vdt_ulong: return static_cast<TBase>(static_cast<T>(d.ul));
    case vdt_ullong: return static_cast<TBase>(static_cast<T>(d.ull));
    case vdt_float: return static_cast<TBase>(fromFloating<T>(d.f));
    case vdt_double: return static_cast<TBase>(fromFloating<T>(d.d));
    // The marker codes, such as vdt_number_begin, pass the range check above and end up here.
    default: RFLX_ASSERT_MSG(false, "0"); return TBase();
  }
}

// cast() is defined in this source file, so other translation units link against these
// instantiations; supporting another T takes another line here.
template struct BaseDataCastHelper<bool>;
template struct BaseDataCastHelper<char>;
template struct BaseDataCastHelper<signed char>;
template struct BaseDataCastHelper<unsigned char>;
template struct BaseDataCastHelper<short>;
template struct BaseDataCastHelper<unsigned short>;
template struct BaseDataCastHelper<int>;
template struct BaseDataCastHelper<unsigned int>;
template struct BaseDataCastHelper<long>;
template struct BaseDataCastHelper<unsigned long>;
template struct BaseDataCastHelper<long long>;
template struct BaseDataCastHelper<unsigned long long>;
template struct BaseDataCastHelper<wchar_t>;
template struct BaseDataCastHelper<float>;
template struct BaseDataCastHelper<double>;

// ---- text ------------------------------------------------------------------

bool ValueData::toString(std::string& out, const CustomDataHandler* handler) const {
  out.clear();
  std::ostringstream os;
  os.imbue(std::locale::classic());
  switch (type) {
    case vdt_bool: out = data.b ? "true" : "false"; return true;
    // Text returns directly and does not use the shared ending below, which reads a single word
    // and would reject text that is empty or contains spaces.
    case vdt_string: out = data.str ? data.str : ""; return true;
    case vdt_wstring:
      // One byte per character: codes up to 255 survive and fromString() widens them back, while
      // higher ones keep just their low eight bits, so 0x141 becomes 0x41.
      for (const wchar_t* p = data.wstr; p && *p; ++p) out += static_cast<char>(static_cast<unsigned char>(*p));
      return true;
    case vdt_custom: {
      const CustomDataHandler* h = handler ? handler : data.custom.handler;
      RFLX_ASSERT_MSG(h, "None custom data handler!");
      char buffer[1024] = {};
      // The handler receives the buffer's capacity through `length`. The last byte is forced to
      // zero afterwards, so at most 1023 characters are taken even if the handler fills the
      // buffer.
      unsigned length = sizeof(buffer);
      if (!h->toString || h->toString(data.custom.object, buffer, &length) != rflx_ok) return false;
      buffer[sizeof(buffer) - 1] = '\0';
      out = buffer;
      return true;
    }
    // Widened to int because a stream would print the character itself; 'A' is written as "65",
    // which parseCharacter() reads back.
    case vdt_char: os << static_cast<int>(data.c); break;
    case vdt_short: os << data.s; break;
    case vdt_int: os << data.i; break;
    case vdt_long: os << data.l; break;
    case vdt_llong: os << data.ll; break;
    case vdt_wchar: os << static_cast<std::uint32_t>(data.wc); break;
    case vdt_uchar: os << static_cast<unsigned>(data.uc); break;
    case vdt_ushort: os << data.us; break;
    case vdt_uint: os << data.ui; break;
    case vdt_ulong: os << data.ul; break;
    case vdt_ullong: os << data.ull; break;
    case vdt_float: os << data.f; break;
    case vdt_double: {
      // The shortest text that reads back as the same double, in no locale.
      char buffer[32];
      // to_chars writes no terminator, so the returned end pointer marks the length. The longest
      // shortest form, like "-1.7976931348623157e+308", has 24 characters and fits the 32.
      out.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, data.d).ptr);
      return true;
    }
    case vdt_enum: {
      const EnumValue* item = data.en.info ? data.en.info->findItemByValue(data.en.value) : nullptr;
      // A number without an item has no text form, so the conversion fails instead of writing the
      // bare number.
      if (!item) return false;
      os << data.en.info->name << "::" << item->name;
      break;
    }
    case vdt_pointer:
      // Only a null pointer has a text form. A non-null one fails, and as a result cast() to a
      // string gives nil.
      if (data.ptr) return false;
      os << "nil";
      break;
    default: return false;
  }
  // Reading the text back as one word makes the conversion fail if an enum or item name contains
  // whitespace.
  std::istringstream in = classicIn(os.str());
  in >> out;
  return onlySpaceLeft(in);
}

bool ValueData::fromString(ValueDataType t, const std::string& text, const CustomDataHandler* handler,
                           _Context* context) {
  // The requested code `t` selects the parser and becomes the new type, whatever the value held
  // before. When a parse fails, the old content stays, because the scalar cases parse into a local
  // and store only on success.
  switch (t) {
    case vdt_custom: {
      const CustomDataHandler* h = handler ? handler : (type == vdt_custom ? data.custom.handler : nullptr);
      RFLX_ASSERT_MSG(h, "None custom data handler!");
      if (!h->create || !h->destroy) return true;
      void* temp = h->create();
      if (!temp) return false;
      unsigned length = static_cast<unsigned>(text.size());
      bool ok = h->fromString && h->fromString(temp, text.c_str(), &length) == rflx_ok;
      if (ok) assign(temp, h);
      h->destroy(temp);
      return ok;
    }
    case vdt_pointer: *this = static_cast<const void*>(nullptr); return true;
    case vdt_enum: {
      long value = 0;
      // The caller does not say which enum is meant; both the enum and the number come from
      // looking up the text in `context`.
      const EnumInfo* info = findEnumInfoByItemName(text.c_str(), &value, context);
      if (!info) return false;
      assign(value, info);
      return true;
    }
    case vdt_string: *this = text; return true;
    case vdt_wstring: {
      std::wstring wide;
      // Going through unsigned char keeps bytes above 127 from being sign-extended into huge or
      // negative wide characters.
      for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
      *this = wide;
      return true;
    }
    case vdt_bool: { bool v; if (!parseBool(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_char: { signed char v; if (!parseCharacter(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_uchar: { unsigned char v; if (!parseCharacter(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_short: { short v; if (!parseInteger(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_int: { int v; if (!parseInteger(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_long: { long v; if (!parseInteger(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_llong: { long long v; if (!parseInteger(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_ushort: { unsigned short v; if (!parseInteger(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_uint: { unsigned v; if (!parseInteger(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_ulong: { unsigned long v; if (!parseInteger(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_ullong: { unsigned long long v; if (!parseInteger(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_wchar: {
      std::uint32_t v;
      // Wide characters are accepted as unsigned numbers only, matching what toString() writes:
      // "65" works, while "A" and "-1" fail.
      if (!parseInteger(text, v)) return false;
      storeAs(*this, t, static_cast<wchar_t>(v));
      return true;
    }
    case vdt_float: { float v; if (!parseFloating(text, v)) return false; storeAs(*this, t, v); return true; }
    case vdt_double: { double v; if (!parseFloating(text, v)) return false; storeAs(*this, t, v); return true; }
    default: return false;
  }
}

ValueData ValueData::cast(ValueDataType t) const {
  if (t == type) return *this;
  ValueData result;
  std::string text;
  // Conversion goes through text, so it succeeds only where the target's parser accepts what
  // toString() wrote. The double 3.0 becomes "3" and then the int 3; 2.5 to int, or true to int,
  // gives nil.
  if (!toString(text) || !result.fromString(t, text)) result.clear();
  return result;
}

// ---- comparison ------------------------------------------------------------

namespace {
enum { op_eq, op_ne, op_lt, op_gt, op_le, op_ge };

template <class T>
bool relate(int op, const T& a, const T& b) {
  switch (op) {
    case op_eq: return a == b;
    case op_ne: return a != b;
    case op_lt: return a < b;
    // This and the next two cases are built from `<` alone, so T needs just ==, != and <.
    case op_gt: return b < a;
    case op_le: return !(b < a);
    default: return !(a < b);
  }
}

bool isFloating(int t) { return t == vdt_float || t == vdt_double; }
// Relies on the marker codes enclosing the unsigned types; a new unsigned type must get a code
// between them.
bool isUnsignedInteger(int t) { return t > vdt_unsigned_integer_number_begin && t < vdt_unsigned_integer_number_end; }

// 128 bits hold both the full unsigned long long range and negative numbers. Thus -1 compares
// below 4000000000u, where the usual C++ conversions would turn -1 into a large unsigned number.
__int128 integerValue(const ValueData& v) {
  if (isUnsignedInteger(v.type)) return static_cast<__int128>(v.get<unsigned long long>());
  return static_cast<__int128>(v.get<long long>());
}

// Values that cannot be compared give false for whichever operator was asked, so == and != can
// both be false for the same pair.
bool mismatch() {
  std::printf("ValueData compair type dismatch!\n");
  return false;
}
}  // namespace

int ValueData::compare(const ValueData& other, int op) const {
  // Identity is checked before the nil test, so a nil value equals itself, although two separate
  // nil values do not compare equal.
  if (op == op_eq && this == &other) return true;
  if (type == vdt_nil || other.type == vdt_nil) return mismatch();
  // Numbers of different types may be mixed; other types have to match exactly.
  if (type != other.type && !(isNumberType(type) && isNumberType(other.type))) return mismatch();
  // The enum names are consulted only when the numbers are equal; different numbers go on to be
  // compared as numbers, whichever enums they belong to.
  if (type == vdt_enum && data.en.value == other.data.en.value &&
      !_internal::sameEnumName(data.en.info, other.data.en.info))
    return mismatch();
  switch (type) {
    case vdt_bool: return relate(op, data.b, other.data.b);
    case vdt_string:
      // The sign of strcmp's result is related to 0, which lets one helper serve all six
      // operators. A null text counts as empty.
      return relate(op, std::strcmp(data.str ? data.str : "", other.data.str ? other.data.str : ""), 0);
    case vdt_wstring:
      return relate(op, std::wcscmp(data.wstr ? data.wstr : L"", other.data.wstr ? other.data.wstr : L""), 0);
    case vdt_enum: return relate(op, data.en.value, other.data.en.value);
    case vdt_pointer: return relate(op, data.ptr, other.data.ptr);
    case vdt_custom: {
      const CustomDataHandler* h1 = data.custom.handler;
      const CustomDataHandler* h2 = other.data.custom.handler;
      RFLX_ASSERT_MSG(h1 && h2, "_customHandler && other._customHandler");
      if (!_internal::sameHandlerName(h1, h2)) return false;
      const void* a = data.custom.object;
      const void* b = other.data.custom.object;
      if (!a || !b) return false;
      // A pointer to member picks the one comparison function that fits `op`, so it can be called
      // through both tables. The result is true only if both agree, and a handler must supply the
      // functions for the operators used on it.
      bool (*CustomDataHandler::*rel)(const void*, const void*) =
          op == op_eq ? &CustomDataHandler::equal : op == op_ne ? &CustomDataHandler::noteq
          : op == op_lt ? &CustomDataHandler::less : op == op_gt ? &CustomDataHandler::great
          : op == op_le ? &CustomDataHandler::lesseq : &CustomDataHandler::greateq;
      return (h1->*rel)(a, b) && (h2->*rel)(a, b);
    }
    default: break;
  }
  if (isFloating(type) || isFloating(other.type)) {
    if (type == vdt_float && other.type == vdt_float) return relate(op, data.f, other.data.f);
    if (type == vdt_double && other.type == vdt_double) return relate(op, data.d, other.data.d);
    // Mixed types meet as double by way of their text. A float 0.1f is written "0.1" and so equals
    // the double 0.1, which direct widening to 0.10000000149 would not.
    ValueData a = cast(vdt_double);
    ValueData b = other.cast(vdt_double);
    if (a.type != vdt_double || b.type != vdt_double) return false;
    return relate(op, a.data.d, b.data.d);
  }
  return relate(op, integerValue(*this), integerValue(other));
}

bool ValueData::operator==(const ValueData& o) const { return compare(o, op_eq); }
bool ValueData::operator!=(const ValueData& o) const { return compare(o, op_ne); }
bool ValueData::operator<(const ValueData& o) const { return compare(o, op_lt); }
bool ValueData::operator>(const ValueData& o) const { return compare(o, op_gt); }
bool ValueData::operator<=(const ValueData& o) const { return compare(o, op_le); }
bool ValueData::operator>=(const ValueData& o) const { return compare(o, op_ge); }

// ---- shared default values -------------------------------------------------

template <class T>
bool ValueDataPred<T>::operator()(const ValueData& a, const ValueData& b) const {
  // Orders the shared values of one T by number; both must hold a base type, or cast() asserts.
  return BaseDataCastHelper<T>::cast(a) < BaseDataCastHelper<T>::cast(b);
}
// Text cannot pass through the numeric cast above, so strings are ordered by strcmp, with null as
// empty.
template <>
bool ValueDataPred<std::string>::operator()(const ValueData& a, const ValueData& b) const {
  return std::strcmp(a.getString() ? a.getString() : "", b.getString() ? b.getString() : "") < 0;
}
template <>
bool ValueDataPred<std::wstring>::operator()(const ValueData& a, const ValueData& b) const {
  return std::wcscmp(a.getWString() ? a.getWString() : L"", b.getWString() ? b.getWString() : L"") < 0;
}

namespace {
template <class T>
const ValueData* fromBank(const T& v) {
  // One set exists per T, so the int 65 and the char 'A' are kept apart. Set nodes do not move on
  // insertion, which keeps earlier returned pointers valid as the set grows.
  static std::set<ValueData, ValueDataPred<T>> _bank;
  ValueData value(v);
  // The set's ordering casts by T, so a value stored under another type code must not get in.
  RFLX_ASSERT_MSG(value.type == DataTypeTrait<T>::type_value, "rflx::makeDefaultValue failed!");
  // insert() returns the existing entry for an equal value: asking twice for the int 5 gives the
  // same pointer. The set owns the entry, and callers must not delete it.
  return &*_bank.insert(value).first;
}
}  // namespace

const ValueData* makeDefaultValue(const bool& v) {
  // With just two possible values, two static objects replace the set.
  static const ValueData _true(true);
  static const ValueData _false(false);
  return v ? &_true : &_false;
}
const ValueData* makeDefaultValue(const char& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const signed char& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const unsigned char& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const short& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const unsigned short& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const int& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const unsigned int& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const long& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const unsigned long& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const long long& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const unsigned long long& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const wchar_t& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const float& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const double& v) { return fromBank(v); }
// The entry holds its own copy of the text, so `v` may be a temporary.
const ValueData* makeDefaultValue(const std::string& v) { return fromBank(v); }
const ValueData* makeDefaultValue(const std::wstring& v) { return fromBank(v); }

}  // namespace rflx
