#pragma once
// Number reading for authored text, the same in every process locale: the
// subject is what atoi and atof take in the "C" locale (leading blanks, a
// sign, the longest number that follows); anything else reads as 0.
#include <cstdint>

// Decimal integer, saturating at the ends of the 64-bit range.
std::int64_t parseDecimalInteger(const char* text);
// Decimal or exponent form, "inf" and "nan" included; a value beyond the range
// of double reads as infinity of its sign.
double parseDecimalReal(const char* text);
// The same, also telling where the number ended: `*end` is the first character
// not read (`text` itself when no number was found).
double parseDecimalReal(const char* text, const char** end);
