#pragma once
// ASCII-only letter case for keys and names of book content: only A to Z and
// a to z change, whatever the process locale is, so lookups behave the same
// on every device.
#include <string>

namespace textcase {

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

inline std::string lower(std::string s) {
  for (char& c : s) c = lower(c);
  return s;
}

// Whole C strings equal with A-Z folded.
inline bool equalIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}

}  // namespace textcase

// Orders keys byte by byte after folding A-Z (bytes compared unsigned); a key
// that is a prefix of another sorts first.
template <class S>
struct compare_case_insensitive {
  static bool compare(char a, char b) {
    return (unsigned char)textcase::lower(a) < (unsigned char)textcase::lower(b);
  }
  bool operator()(const S& a, const S& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      if (compare(a[i], b[i])) return true;
      if (compare(b[i], a[i])) return false;
    }
    return a.size() < b.size();
  }
};
