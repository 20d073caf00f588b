/*
 * Keeps strings in a vector, so an index counts insertions from 0.
 */
#pragma once
// An insertion-ordered list of distinct strings.
#include <string>
#include <vector>

class StringCollection {
public:
  StringCollection() = default;
  void Add(const std::string& s);
  bool Contains(const std::string& s) const;
  int Count() const { return (int)mItems.size(); }
  // No range check: i must lie between 0 and Count() - 1.
  std::string& GetAt(int i) { return mItems[(size_t)i]; }
  void Clear() { mItems.clear(); }

private:
  std::vector<std::string> mItems;
};
