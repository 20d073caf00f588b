#include "LuaBlank.h"

#include <lua.h>

#include <algorithm>
#include <cstddef>

namespace luablank {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool isBreak(char c) { return c == '\n' || c == '\r'; }

// The level of a long bracket opening at `at` ("[", as many "=" as the
// level, "["), or -1 when none opens there.
int openingLevel(const std::string& s, std::size_t at) {
  if (at >= s.size() || s[at] != '[') return -1;
  std::size_t i = at + 1;
  while (i < s.size() && s[i] == '=') ++i;
  return i < s.size() && s[i] == '[' ? (int)(i - at - 1) : -1;
}

// Where the long bracket of `level` whose body starts at `from` closes (just
// past its closing "]", "=" * level, "]"), or npos when it never does.
std::size_t closingEnd(const std::string& s, std::size_t from, int level) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] != ']') continue;
    std::size_t j = i + 1;
    while (j < s.size() && s[j] == '=') ++j;
    if ((int)(j - i - 1) == level && j < s.size() && s[j] == ']') return j + 1;
  }
  return std::string::npos;
}

// The length of the line break at `at`: "\r\n" and "\n\r" are one break,
// as Lua reads them, "\n\n" and "\r\r" two.
std::size_t breakLength(const std::string& s, std::size_t at) {
  return at + 1 < s.size() && isBreak(s[at + 1]) && s[at + 1] != s[at] ? 2 : 1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordByte(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// Lua's lexer asks whether a byte is a numeral's exponent mark ("Ee") or
// its sign ("+-") by looking it up in that text with strchr, which finds a
// NUL byte in any text: a NUL is taken for the mark and for the sign.
bool isExponentMark(char c) { return c == 'e' || c == 'E' || c == '\0'; }
bool isExponentSign(char c) { return c == '+' || c == '-' || c == '\0'; }

// Where the name or numeral starting at `at` ends as Lua reads it (`at` when
// none starts there). A numeral: digits and dots, an exponent mark and its
// sign, then any letters, digits and "_" ("1e-" is one, however malformed;
// "1\0-" too, which Lua takes for 1).
std::size_t wordEnd(const std::string& s, std::size_t at) {
  const char c = s[at];
  std::size_t j = at;
  if (isDigit(c) || (c == '.' && at + 1 < s.size() && isDigit(s[at + 1]))) {
    do ++j;
    while (j < s.size() && (isDigit(s[j]) || s[j] == '.'));
    if (j < s.size() && isExponentMark(s[j])) {
      ++j;
      if (j < s.size() && isExponentSign(s[j])) ++j;
    }
  } else if (!isWordByte(c)) {
    return at;
  }
  while (j < s.size() && isWordByte(s[j])) ++j;
  return j;
}

// Whether the text before a comment, its blanks dropped, would run into the
// comment's dashes: a "-" makes a longer comment of them, a numeral's
// exponent mark takes a "-" as its sign.
bool runsIntoDashes(const std::string& out) { return !out.empty() && (out.back() == '-' || isExponentMark(out.back())); }

// Drops the blanks the output ends with (those before a line break or a
// comment), never a byte of a string: `keep` is where the last token ended.
void dropTrailingBlanks(std::string& out, std::size_t keep) {
  while (out.size() > keep && isBlank(out.back())) out.pop_back();
}

}  // namespace

std::string blank(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  std::size_t kept = 0;      // out's bytes that must stay (strings end here)
  bool lineStart = true;     // nothing but blanks since the last line break
  // Where out ended after a one-byte line break (npos when it did not): a
  // break of the other byte written right after it would join it.
  std::size_t loneBreakEnd = std::string::npos;
  // Writes the line break at `at` (one or two bytes), a blank before it when
  // it would otherwise join the break before it: what is taken out between
  // "\n" and "\r" (a comment, the blanks of a line) leaves two lines.
  auto writeBreak = [&](std::size_t at) {
    const std::size_t n = breakLength(s, at);
    dropTrailingBlanks(out, kept);
    if (loneBreakEnd == out.size() && out.back() != s[at]) out += ' ';
    out.append(s, at, n);
    kept = out.size();
    loneBreakEnd = n == 1 ? out.size() : std::string::npos;
    return n;
  };
  std::size_t i = 0;
  // A first line starting with '#' is skipped by the loader, to its "\n":
  // kept whole.
  std::size_t firstLineEnd = std::string::npos;
  if (!s.empty() && s[0] == '#') {
    while (i < s.size() && s[i] != '\n') out += s[i++];
    if (i < s.size()) firstLineEnd = i;
    kept = out.size();
    lineStart = false;
  }
  // The loader reads the text's first byte ('#' skips a line, Lua's
  // signature starts a precompiled chunk) and, past a skipped line, the byte
  // after its "\n": such a byte that taking text out would bring there stays
  // after a blank.
  auto movedToLoaderMark = [&](char c) {
    if (c == '#' || c == LUA_SIGNATURE[0]) {
      if (out.empty() && i != 0) return true;
    }
    return c == LUA_SIGNATURE[0] && firstLineEnd != std::string::npos && out.size() == firstLineEnd + 1 &&
           i != firstLineEnd + 1;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (isBreak(c)) {
      i += writeBreak(i);
      lineStart = true;
      continue;
    }
    if (isBlank(c)) {
      if (!lineStart) out += c;
      ++i;
      continue;
    }
    lineStart = false;
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      const bool blankBefore = !out.empty() && isBlank(out.back());
      dropTrailingBlanks(out, kept);
      const int level = openingLevel(s, i + 2);
      if (level >= 0) {
        // A long comment: only its line breaks stay. What follows it on its
        // last line is code, kept with a blank between.
        const std::size_t bodyStart = i + 2 + (std::size_t)level + 2;
        const std::size_t end = closingEnd(s, bodyStart, level);
        // Lua refuses a "[[" inside a long comment of level 0.
        const std::size_t nested = level == 0 ? s.find("[[", bodyStart) : std::string::npos;
        if (end == std::string::npos || nested < end) {
          // Refused: copied as it is, to the text's end, for the parser to
          // name, still apart from a "-" or a numeral before it.
          if (blankBefore && runsIntoDashes(out)) out += ' ';
          out.append(s, i, std::string::npos);
          break;
        }
        bool broke = false;
        for (std::size_t k = bodyStart; k < end;) {
          if (isBreak(s[k])) {
            k += writeBreak(k);
            broke = true;
          } else {
            ++k;
          }
        }
        if (broke) lineStart = true;
        else if (end < s.size() && !isBreak(s[end]) && !out.empty() && !isBreak(out.back())) out += ' ';
        i = end;
      } else {
        while (i < s.size() && !isBreak(s[i])) ++i;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      // A short string: to its closing quote, escapes skipped (an escaped
      // line break is the string's own), or to the line's end.
      out += c;
      ++i;
      while (i < s.size()) {
        const char d = s[i];
        if (d == '\\' && i + 1 < s.size()) {
          // An escaped line break ("\r\n" or "\n\r" is one) goes on.
          std::size_t n = 2;
          if (isBreak(s[i + 1]) && i + 2 < s.size() && isBreak(s[i + 2]) && s[i + 2] != s[i + 1]) n = 3;
          out.append(s, i, n);
          i += n;
          continue;
        }
        if (isBreak(d)) break;
        out += d;
        ++i;
        if (d == c) break;
      }
      kept = out.size();
      continue;
    }
    const int level = openingLevel(s, i);
    if (level >= 0) {
      // A long string, copied whole.
      const std::size_t end = std::min(closingEnd(s, i + (std::size_t)level + 2, level), s.size());
      out.append(s, i, end - i);
      kept = out.size();
      i = end;
      continue;
    }
    const std::size_t word = wordEnd(s, i);
    if (word > i) {
      // A name or a numeral, copied whole: a "--" a numeral takes in (its
      // exponent's sign, then more) starts no comment.
      out.append(s, i, word - i);
      kept = out.size();
      i = word;
      continue;
    }
    if (movedToLoaderMark(c)) out += ' ';
    out += c;
    kept = out.size();
    ++i;
  }
  dropTrailingBlanks(out, kept);
  return out;
}

}  // namespace luablank
