/*
 * Reads typed values out of configuration nodes, builds the dotted keys of a book and formats
 * configured texts. Each GetValue instance tests the node's type code before it touches the value
 * union, because the code tells which member holds the data, and writes the output only after that
 * test. Formatting runs in two steps: CheckFormat compares the conversions of a text with the
 * letters the caller offers, and formatChecked then hands the text to vsnprintf, which cannot
 * check its arguments itself.
 */
#include "DataBase/BookAppConfig.h"

#include "DataBase/AuthoredText.h"
#include "GEBase/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

using ConfigDefine::ConfigDataNode;
namespace cd = ConfigDefine;

namespace BookAppConfig {

namespace {
const char* const kSource = "DataBase/BookAppConfig.cpp";

// A null node counts as a type mismatch, so the instances can take a failed lookup without a test
// of their own.
bool is(const ConfigDataNode* node, int type) { return node && node->eType == type; }
}  // namespace

template <>
bool GetValue<bool>(const ConfigDataNode* node, bool& out) {
  if (!is(node, cd::eDT_BOOL)) return false;
  out = node->value.ucValue != 0;
  return true;
}

template <>
bool GetValue<char>(const ConfigDataNode* node, char& out) {
  if (!is(node, cd::eDT_CHAR)) return false;
  out = (char)node->value.cValue;
  return true;
}

template <>
bool GetValue<unsigned char>(const ConfigDataNode* node, unsigned char& out) {
  if (!is(node, cd::eDT_UCHAR)) return false;
  out = node->value.ucValue;
  return true;
}

template <>
bool GetValue<unsigned short>(const ConfigDataNode* node, unsigned short& out) {
  if (!is(node, cd::eDT_USHORT)) return false;
  out = node->value.usValue;
  return true;
}

template <>
bool GetValue<int>(const ConfigDataNode* node, int& out) {
  if (!node) return false;
  // Only an "int" node answers true. A "bool" node stores 0 or 1, and a "string" node "12" stores
  // 12 while "3000000000" stores 2147483647, both with a false result. Any other type leaves the
  // preset default alone.
  switch (node->eType) {
    case cd::eDT_INT:
      out = node->value.iValue;
      return true;
    // Converted for callers that take the value without testing the result,
    // but still reported as a miss.
    case cd::eDT_BOOL:
      out = node->value.ucValue != 0 ? 1 : 0;
      return false;
    case cd::eDT_STRING: {
      out = authored::Int(node->value.pcValue);
      return false;
    }
    default:
      return false;
  }
}

template <>
bool GetValue<unsigned int>(const ConfigDataNode* node, unsigned int& out) {
  if (!is(node, cd::eDT_UINT)) return false;
  out = node->value.uiValue;
  return true;
}

// The tree keeps long values in one 32-bit word, as the device's long was.
template <>
bool GetValue<long>(const ConfigDataNode* node, long& out) {
  if (!is(node, cd::eDT_LONG)) return false;
  out = (long)node->value.iValue;
  return true;
}

template <>
bool GetValue<unsigned long>(const ConfigDataNode* node, unsigned long& out) {
  if (!is(node, cd::eDT_ULONG)) return false;
  out = (unsigned long)node->value.uiValue;
  return true;
}

template <>
bool GetValue<float>(const ConfigDataNode* node, float& out) {
  if (!is(node, cd::eDT_FLOAT)) return false;
  out = node->value.fValue;
  return true;
}

template <>
bool GetValue<Fixed>(const ConfigDataNode* node, Fixed& out) {
  if (!is(node, cd::eDT_FLOAT)) return false;
  // Reads the same node type as the float instance, so one authored value can be fetched in either
  // form.
  out = Fixed::fromFloat(node->value.fValue);
  return true;
}

template <>
bool GetValue<const char*>(const ConfigDataNode* node, const char*& out) {
  if (!is(node, cd::eDT_STRING) || !node->value.pcValue) return false;
  // Hands out the node's own pointer without a copy; the std::string instance is the one to use
  // for text that must outlive the tree.
  out = node->value.pcValue;
  return true;
}

template <>
bool GetValue<std::string>(const ConfigDataNode* node, std::string& out) {
  if (!is(node, cd::eDT_STRING) || !node->value.pcValue) return false;
  out = node->value.pcValue;
  return true;
}

template <>
bool GetValue<tMath::tVector<float, 2>>(const ConfigDataNode* node, tMath::tVector<float, 2>& out) {
  if (!is(node, cd::eDT_VECTOR2) || !node->value.pfValue) return false;
  out.x = node->value.pfValue[0];
  out.y = node->value.pfValue[1];
  return true;
}

void BuildBookConfigPath(std::string& out, const std::string& key, const std::string& bookName) {
  // The key "Root.StartSpread" and the book "Demo" give "Book.Demo.Root.StartSpread". The right
  // side is complete before it is assigned, so `out` may be the same string as `key` or
  // `bookName`.
  out = "Book." + bookName + "." + key;
}

void BuildBookEngineConfigPath(std::string& out, const std::string& key,
                               const std::string& bookName) {
  out = "Book." + bookName + ".Engine." + key;
}

// With "sd" offered, "%s_%d%%" passes: 's' and 'd' match in turn and "%%" uses up nothing. "%d"
// alone is refused because the first letter offered is 's', and "%5d" because '5' is no plain
// conversion.
bool CheckFormat(const char* format, const char* conversions) {
  if (!format) return false;
  const char* expected = conversions ? conversions : "";
  size_t used = 0;
  const size_t offered = std::strlen(expected);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    // At a lone '%' at the end this reads the terminator, which matches no case below and is
    // refused.
    const char c = p[1];
    if (c == '%') {
      ++p;
      continue;
    }
    if ((c == 's' || c == 'd') && used < offered && expected[used] == c) {
      ++used;
      ++p;
      continue;
    }
    GE_TRACE(kSource, "BookAppConfig: format text refused (it may use only \"%s\" in that order): %s",
             expected, format);
    return false;
  }
  return true;
}

namespace detail {
// Formats twice, first without a buffer to learn the length and then into one of that size, so no
// text is cut.
bool formatChecked(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up `args`, so the second pass needs its own copy, which has to be
  // ended on the failure path too.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return false;
  }
  // One byte more than the length, for the terminator that vsnprintf writes and the assign below
  // leaves out.
  std::vector<char> buffer((size_t)length + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, again);
  va_end(again);
  out.assign(buffer.data(), (size_t)length);
  return true;
}
}  // namespace detail

}  // namespace BookAppConfig
