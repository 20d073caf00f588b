/*
 * Adds a string only after a linear, case-sensitive search finds no equal one.
 */
#include "GEBase/StringCollection.h"

#include <algorithm>

void StringCollection::Add(const std::string& s) {
  if (!Contains(s)) mItems.push_back(s);
}

bool StringCollection::Contains(const std::string& s) const {
  return std::find(mItems.begin(), mItems.end(), s) != mItems.end();
}
