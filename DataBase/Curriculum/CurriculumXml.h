#pragma once
// Reading rules every curriculum file shares. The readers differ in which of
// these walks they use where (a list "from the first Y onwards" takes any
// sibling after the first Y, a list of "elements named Y" skips the others),
// so each reader names the walk it uses at each step.
#include "DataBase/AuthoredText.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace curriculum_xml {

// The text of an element is its first child node; empty when that is no text
// or the element is absent.
inline std::string Text(const TiXmlElement* e) {
  if (!e) return std::string();
  const TiXmlNode* first = e->FirstChild();
  const TiXmlText* text = first ? first->ToText() : nullptr;
  return text && text->Value() ? std::string(text->Value()) : std::string();
}

// The text of the first child element named `name`.
inline std::string ChildText(const TiXmlElement* parent, const char* name) {
  return parent ? Text(parent->FirstChildElement(name)) : std::string();
}

// The attribute's text, empty when absent.
inline std::string Attr(const TiXmlElement* e, const char* name) { return authored::Text(e, name); }

// An integer attribute as atoi reads it; `absent` when there is none.
inline int Int(const TiXmlElement* e, const char* name, int absent = 0) {
  const char* v = e->Attribute(name);
  return v ? authored::Int(v) : absent;
}

// The first child element named `name`, then every sibling element after it,
// whatever its name.
template <class F>
void FromFirst(const TiXmlElement* parent, const char* name, F&& visit) {
  if (!parent) return;
  for (const TiXmlElement* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement()) visit(e);
}

// Only the child elements named `name`.
template <class F>
void Named(const TiXmlElement* parent, const char* name, F&& visit) {
  if (!parent) return;
  for (const TiXmlElement* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name)) visit(e);
}

// Every child element.
template <class F>
void EachChild(const TiXmlElement* parent, F&& visit) {
  if (!parent) return;
  for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) visit(e);
}

inline int ChildCount(const TiXmlElement* parent) {
  int n = 0;
  EachChild(parent, [&](const TiXmlElement*) { ++n; });
  return n;
}

// The permutation the curricula use for questions and answers alike: for k
// from 1 to n - 1, swap entries k and rand() mod (k + 1).
template <class T>
void Shuffle(std::vector<T>& list) {
  for (std::size_t k = 1; k < list.size(); ++k) {
    const std::size_t j = static_cast<std::size_t>(std::rand()) % (k + 1);
    std::swap(list[k], list[j]);
  }
}

}  // namespace curriculum_xml
