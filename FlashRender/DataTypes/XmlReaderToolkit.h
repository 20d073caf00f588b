#pragma once
// Typed attribute readers of every scene-file XML loader. Numbers are read
// the same way in every process locale; an absent attribute, or one that
// does not start with a number, gives the default.

class TiXmlElement;

class XmlReaderToolkit {
public:
  static const char* GetAttributeStringValue(const TiXmlElement* e, const char* name, const char* defaultValue);
  // True exactly for the text "true".
  static bool GetAttributeBoolValue(const TiXmlElement* e, const char* name, bool defaultValue);
  static float GetAttributeFloatValue(const TiXmlElement* e, const char* name, float defaultValue);
  static int GetAttributeIntValue(const TiXmlElement* e, const char* name, int defaultValue);
  // How many child elements the element has (any tag).
  static int CountChildElements(const TiXmlElement* e);
  // A count attribute bounded by the child elements that are really there.
  static int GetBoundedCount(const TiXmlElement* e, const char* name);
};
