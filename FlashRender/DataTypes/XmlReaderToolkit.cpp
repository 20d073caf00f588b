/*
 * Reads typed values from TinyXML attributes, with a fallback for each that is absent or unusable.
 * Both number readers skip leading blanks and a plus sign and then parse with from_chars, which
 * ignores text after the number. The counting helpers keep a loader's loop within the child
 * elements present.
 */
#include "FlashRender/DataTypes/XmlReaderToolkit.h"

#include <tinyxml.h>

#include <charconv>
#include <climits>
#include <cstring>

namespace {

// The text after leading blanks and an optional '+', which from_chars does
// not take.
const char* numberStart(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
  // "+5" becomes "5", but "+-5" keeps its plus, so from_chars refuses it and the default is given.
  if (*text == '+' && text[1] != '-') ++text;
  return text;
}

}  // namespace

const char* XmlReaderToolkit::GetAttributeStringValue(const TiXmlElement* e, const char* name,
                                                      const char* defaultValue) {
  const char* text = e->Attribute(name);
  return text ? text : defaultValue;
}

bool XmlReaderToolkit::GetAttributeBoolValue(const TiXmlElement* e, const char* name, bool defaultValue) {
  const char* text = e->Attribute(name);
  return text ? std::strcmp(text, "true") == 0 : defaultValue;
}

float XmlReaderToolkit::GetAttributeFloatValue(const TiXmlElement* e, const char* name, float defaultValue) {
  const char* text = e->Attribute(name);
  if (!text) return defaultValue;
  const char* start = numberStart(text);
  double value = 0;
  const std::from_chars_result r = std::from_chars(start, start + std::strlen(start), value);
  // A number beyond double's range also gives the default. "inf" and "nan" do parse, so a caller
  // that needs a finite value must check it.
  if (r.ec != std::errc()) return defaultValue;
  return (float)value;
}

int XmlReaderToolkit::GetAttributeIntValue(const TiXmlElement* e, const char* name, int defaultValue) {
  const char* text = e->Attribute(name);
  if (!text) return defaultValue;
  const char* start = numberStart(text);
  long long value = 0;
  const std::from_chars_result r = std::from_chars(start, start + std::strlen(start), value);
  if (r.ec == std::errc::invalid_argument) return defaultValue;
  // On overflow from_chars leaves value at 0, so the sign is taken from the text. 3000000000 fits
  // a long long but not an int and gives INT_MAX.
  if (r.ec == std::errc::result_out_of_range || value > INT_MAX) return start[0] == '-' ? INT_MIN : INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return (int)value;
}

int XmlReaderToolkit::CountChildElements(const TiXmlElement* e) {
  int n = 0;
  for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) ++n;
  return n;
}

int XmlReaderToolkit::GetBoundedCount(const TiXmlElement* e, const char* name) {
  const int count = GetAttributeIntValue(e, name, 0);
  if (count <= 0) return 0;
  const int present = CountChildElements(e);
  // Loaders step through siblings once per count without testing for null, so a Count of 1000 over
  // 3 children must give 3.
  return count < present ? count : present;
}
