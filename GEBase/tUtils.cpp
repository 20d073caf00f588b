/*
 * Splits text into pieces and matches names against wildcard patterns, using only arguments and
 * locals.
 */
#include "GEBase/tUtils.h"

#include <cstring>

void tSplitA(const char* text, const char* delimiters, std::vector<std::string>& out) {
  out.clear();
  if (!text) return;
  const char* delims = delimiters ? delimiters : "";
  std::string piece;
  for (const char* p = text; *p; ++p) {
    if (std::strchr(delims, *p)) {
      // Neighbouring delimiters give no empty piece: "a,,b" cut at "," yields "a" and "b".
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece += *p;
    }
  }
  if (!piece.empty()) out.push_back(piece);
}

void tSplitKeepingEmpty(const char* text, char separator, std::vector<std::string>& out) {
  out.clear();
  if (!text || !*text) return;
  std::string piece;
  for (const char* p = text; *p; ++p) {
    if (*p == separator) {
      out.push_back(piece);
      piece.clear();
    } else {
      piece += *p;
    }
  }
  // Added even when empty, so a closing separator counts: "a,,b," yields "a", "", "b" and "".
  out.push_back(piece);
}

bool MatchWildcard(const char* text, const char* pattern) {
  if (!text || !pattern) return false;
  for (;;) {
    char pc = *pattern;
    if (pc == '\0') return *text == '\0';
    if (pc == '*' || pc == '?') {
      bool star = false;
      const char* rest = pattern;
      while (*rest == '*' || *rest == '?') {
        if (*rest == '*') star = true;
        ++rest;
      }
      // Since '?' may match nothing, a run holding any '*' acts as one '*'.
      if (star) {
        if (*rest == '\0') return true;
        // The empty tail is not tried: rest starts with a plain character, which needs text to
        // match.
        for (const char* t = text; *t; ++t)
          if (MatchWildcard(t, rest)) return true;
        return false;
      }
      // A lone '?': one character, else none.
      if (*text && MatchWildcard(text + 1, pattern + 1)) return true;
      // Here '?' matches nothing, as "a?b" needs for the text "ab".
      ++pattern;
      continue;
    }
    if (*text != pc) return false;
    ++text;
    ++pattern;
  }
}
