/*
 * Reads a decimal integer or real from the front of authored text without consulting the process
 * locale. Both parsers skip leading blanks, take one optional sign and then read the number,
 * returning 0 for null or when no number follows. The sign is applied last, so the magnitude is
 * built without it.
 */
#include "GeneralLibrary/ConfigSystem/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {
// The "C" locale's blanks, independent of the current locale.
const char* skipBlanks(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') ++s;
  return s;
}
}  // namespace

std::int64_t parseDecimalInteger(const char* text) {
  if (!text) return 0;
  const char* s = skipBlanks(text);
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? (std::uint64_t)INT64_MAX + 1 : (std::uint64_t)INT64_MAX;
  for (; *s >= '0' && *s <= '9'; ++s) {
    unsigned digit = (unsigned)(*s - '0');
    // Tested before multiplying, so the product cannot wrap. For positive text, 922337203685477580
    // followed by 8 exceeds (limit - 8) / 10 = 922337203685477579 and saturates; followed by 7 it
    // still fits.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  // The magnitude of INT64_MIN does not fit a positive int64, so it cannot be reached by negation.
  if (negative) return magnitude == (std::uint64_t)INT64_MAX + 1 ? INT64_MIN : -(std::int64_t)magnitude;
  return (std::int64_t)magnitude;
}

double parseDecimalReal(const char* text) { return parseDecimalReal(text, nullptr); }

double parseDecimalReal(const char* text, const char** endOut) {
  // Preset so that the early returns report nothing read.
  if (endOut) *endOut = text;
  if (!text) return 0.0;
  const char* s = skipBlanks(text);
  bool negative = *s == '-';
  if (*s == '+' || *s == '-') ++s;  // from_chars takes no '+', and the sign is applied below
  // from_chars accepts a '-' itself, so "+-5" would otherwise read as -5.
  if (*s == '+' || *s == '-') return 0.0;
  const char* end = s + std::strlen(s);
  double value = 0.0;
  std::from_chars_result r = std::from_chars(s, end, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow by the exponent's sign.
    const char* e = s;
    while (e < r.ptr && *e != 'e' && *e != 'E') ++e;
    bool tiny = e + 1 < r.ptr && e[1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc()) {
    return 0.0;
  }
  if (endOut) *endOut = r.ptr;
  return negative ? -value : value;
}
