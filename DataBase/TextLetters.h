#pragma once
// The letters of a text as book content writes them: UTF-8 characters, so a
// letter such as é is one tile, one slot or one sprite, not two.
#include <cstddef>
#include <string>
#include <vector>

namespace textletters {

// One entry per character; continuation bytes stay with the letter before
// them (a stray one at the start is a letter of its own).
inline std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80 && !out.empty())
      out.back() += static_cast<char>(c);
    else
      out.emplace_back(1, static_cast<char>(c));
  }
  return out;
}

// How many entries split gives, without building them.
inline std::size_t count(const std::string& text) {
  std::size_t n = 0;
  bool first = true;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80 || first) ++n;
    first = false;
  }
  return n;
}

}  // namespace textletters
