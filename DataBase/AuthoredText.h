#pragma once
// Reading authored attribute texts the same way in every content reader.
#include "GeneralLibrary/ConfigSystem/NumberText.h"

#include <tinyxml.h>

#include <climits>
#include <cstring>
#include <string>

namespace authored {

// The attribute's text, empty when it is absent.
inline std::string Text(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  return v ? std::string(v) : std::string();
}

// Present and exactly `value` (flags compare with "true" this way).
inline bool Is(const TiXmlElement* e, const char* name, const char* value) {
  const char* v = e->Attribute(name);
  return v && std::strcmp(v, value) == 0;
}

// A decimal integer as atoi reads it, in any locale, saturated at the int
// range instead of undefined beyond it.
inline int Int(const char* text) {
  const long long v = parseDecimalInteger(text);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

}  // namespace authored
