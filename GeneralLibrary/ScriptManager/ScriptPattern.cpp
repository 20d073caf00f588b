#include "GeneralLibrary/ScriptManager/ScriptPattern.h"

#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"

#include <lauxlib.h>

#include <cctype>
#include <cstddef>
#include <cstring>

namespace scriptpattern {

namespace {

using scriptbox::kMaxCaptures;
constexpr std::ptrdiff_t kOpen = -1;      // a capture not closed yet
constexpr std::ptrdiff_t kPosition = -2;  // "()": the position only
constexpr char kEscape = '%';
// Steps counted before they are charged together.
constexpr long kChargeEvery = 1024;

unsigned char byteAt(const char* p) { return static_cast<unsigned char>(*p); }

// One match of a pattern against a subject. The pattern ends at its first
// zero byte, as the language has it; the subject may hold any bytes.
class Matcher {
public:
  Matcher(lua_State* L, const char* subject, std::size_t size, const char* pattern)
      : begin(subject), end(subject + size), L(L), patternEnd(pattern + std::strlen(pattern)) {}
  ~Matcher() = default;
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // The end of a match of `p` at `s`, or null. Captures are kept.
  const char* at(const char* s, const char* p) {
    captures = 0;
    return item(s, p);
  }
  // Charges what is left of the steps counted.
  void settle() {
    if (steps > 0) scriptbox::charge(L, steps / kStepsPerInstruction + 1);
    steps = 0;
  }

  // Pushes capture `i` (the whole match `s`..`e` when there is none and i is 0).
  void pushCapture(int i, const char* s, const char* e) {
    if (i >= captures) {
      if (i != 0) luaL_error(L, "invalid capture index");
      lua_pushlstring(L, s, e - s);
      return;
    }
    const Capture& c = capture[i];
    if (c.length == kOpen) luaL_error(L, "unfinished capture");
    if (c.length == kPosition)
      lua_pushinteger(L, c.start - begin + 1);
    else
      lua_pushlstring(L, c.start, c.length);
  }
  // Pushes every capture, or the whole match when the pattern has none and
  // `s` is given; returns how many.
  int pushCaptures(const char* s, const char* e) {
    const int n = (captures == 0 && s) ? 1 : captures;
    luaL_checkstack(L, n, "too many captures");
    for (int i = 0; i < n; ++i) pushCapture(i, s, e);
    return n;
  }

  const char* const begin;
  const char* const end;

private:
  struct Capture {
    const char* start;
    std::ptrdiff_t length;
  };

  void step(long n = 1) {
    steps += n;
    if (steps >= kChargeEvery) settle();
  }

  // Past one class of the pattern at `p` (a character, ".", "%x" or a set).
  const char* classEnd(const char* p) {
    const char c = *p++;
    if (c == kEscape) {
      if (p >= patternEnd) luaL_error(L, "malformed pattern (ends with '%%')");
      return p + 1;
    }
    if (c == '[') {
      if (*p == '^') ++p;
      // The first character of a set is taken as it is, even a ']'.
      do {
        if (p >= patternEnd) luaL_error(L, "malformed pattern (missing ']')");
        const char d = *p++;
        if (d == kEscape && p < patternEnd) ++p;
      } while (*p != ']');
      return p + 1;
    }
    return p;
  }

  static bool inClass(int c, int letter) {
    bool yes;
    switch (std::tolower(letter)) {
      case 'a': yes = std::isalpha(c); break;
      case 'c': yes = std::iscntrl(c); break;
      case 'd': yes = std::isdigit(c); break;
      case 'l': yes = std::islower(c); break;
      case 'p': yes = std::ispunct(c); break;
      case 's': yes = std::isspace(c); break;
      case 'u': yes = std::isupper(c); break;
      case 'w': yes = std::isalnum(c); break;
      case 'x': yes = std::isxdigit(c); break;
      case 'z': yes = c == 0; break;
      default: return letter == c;
    }
    return std::isupper(letter) ? !yes : yes;
  }

  // Whether `c` is in the set from '[' at `p` to its ']' at `last`.
  static bool inSet(int c, const char* p, const char* last) {
    bool wanted = true;
    if (p[1] == '^') {
      wanted = false;
      ++p;
    }
    for (++p; p < last; ++p) {
      if (*p == kEscape) {
        ++p;
        if (inClass(c, byteAt(p))) return wanted;
      } else if (p[1] == '-' && p + 2 < last) {
        if (byteAt(p) <= c && c <= byteAt(p + 2)) return wanted;
        p += 2;
      } else if (byteAt(p) == c) {
        return wanted;
      }
    }
    return !wanted;
  }

  // Whether the subject's byte at `s` matches the class from `p` to `ep`.
  bool single(const char* s, const char* p, const char* ep) const {
    if (s >= end) return false;
    const int c = byteAt(s);
    switch (*p) {
      case '.': return true;
      case kEscape: return inClass(c, byteAt(p + 1));
      case '[': return inSet(c, p, ep - 1);
      default: return byteAt(p) == c;
    }
  }

  // The pattern from `p` on at `s`: where the match ends, or null.
  const char* item(const char* s, const char* p) {
    for (;;) {
      step();
      if (p >= patternEnd) return s;
      switch (*p) {
        case '(':
          return p[1] == ')' ? openCapture(s, p + 2, kPosition) : openCapture(s, p + 1, kOpen);
        case ')': return closeCapture(s, p + 1);
        case '$':
          if (p + 1 == patternEnd) return s == end ? s : nullptr;
          break;
        case kEscape:
          if (p[1] == 'b') {
            s = balanced(s, p + 2);
            if (!s) return nullptr;
            p += 4;
            continue;
          }
          if (p[1] == 'f') {
            p += 2;
            if (*p != '[') luaL_error(L, "missing '[' after '%%f' in pattern");
            const char* ep = classEnd(p);
            const int before = s == begin ? 0 : byteAt(s - 1);
            const int here = s < end ? byteAt(s) : 0;
            if (inSet(before, p, ep - 1) || !inSet(here, p, ep - 1)) return nullptr;
            p = ep;
            continue;
          }
          if (std::isdigit(byteAt(p + 1))) {
            s = sameAsCapture(s, byteAt(p + 1));
            if (!s) return nullptr;
            p += 2;
            continue;
          }
          break;
        default: break;
      }
      // A class, perhaps repeated.
      const char* ep = classEnd(p);
      const bool here = single(s, p, ep);
      const char repeat = ep < patternEnd ? *ep : '\0';
      if (repeat == '?') {
        if (here)
          if (const char* r = item(s + 1, ep + 1)) return r;
        p = ep + 1;
        continue;
      }
      if (repeat == '*') return longest(s, p, ep);
      if (repeat == '+') return here ? longest(s + 1, p, ep) : nullptr;
      if (repeat == '-') return shortest(s, p, ep);
      if (!here) return nullptr;
      ++s;
      p = ep;
    }
  }

  // As many repeats of the class as the subject has, then fewer.
  const char* longest(const char* s, const char* p, const char* ep) {
    std::ptrdiff_t n = 0;
    while (single(s + n, p, ep)) {
      ++n;
      step();
    }
    for (; n >= 0; --n)
      if (const char* r = item(s + n, ep + 1)) return r;
    return nullptr;
  }

  // As few repeats of the class as the rest of the pattern allows.
  const char* shortest(const char* s, const char* p, const char* ep) {
    for (;;) {
      if (const char* r = item(s, ep + 1)) return r;
      if (!single(s, p, ep)) return nullptr;
      ++s;
    }
  }

  // "%bxy" at `s`, `p` at its x.
  const char* balanced(const char* s, const char* p) {
    if (p >= patternEnd || p + 1 >= patternEnd) luaL_error(L, "unbalanced pattern");
    if (s >= end || *s != p[0]) return nullptr;
    const char open = p[0], close = p[1];
    int depth = 1;
    while (++s < end) {
      step();
      if (*s == close) {
        if (--depth == 0) return s + 1;
      } else if (*s == open) {
        ++depth;
      }
    }
    return nullptr;
  }

  const char* openCapture(const char* s, const char* p, std::ptrdiff_t what) {
    if (captures >= kMaxCaptures) luaL_error(L, "too many captures");
    capture[captures].start = s;
    capture[captures].length = what;
    ++captures;
    const char* r = item(s, p);
    if (!r) --captures;
    return r;
  }

  const char* closeCapture(const char* s, const char* p) {
    int i = captures - 1;
    while (i >= 0 && capture[i].length != kOpen) --i;
    if (i < 0) luaL_error(L, "invalid pattern capture");
    capture[i].length = s - capture[i].start;
    const char* r = item(s, p);
    if (!r) capture[i].length = kOpen;
    return r;
  }

  // "%1".."%9": the same bytes as that capture holds.
  const char* sameAsCapture(const char* s, int digit) {
    const int i = digit - '1';
    if (i < 0 || i >= captures || capture[i].length == kOpen) luaL_error(L, "invalid capture index");
    const std::ptrdiff_t length = capture[i].length;
    if (length < 0 || end - s < length) return nullptr;  // a position capture matches nothing
    step(length / 64);
    return std::memcmp(capture[i].start, s, length) == 0 ? s + length : nullptr;
  }

  lua_State* L;
  const char* const patternEnd;
  int captures = 0;
  Capture capture[kMaxCaptures];
  long steps = 0;
};

// A 1-based position, negative from the end, as a 0-based offset into `size` bytes.
std::ptrdiff_t startOffset(lua_Integer position, std::size_t size) {
  if (position < 0) position += static_cast<lua_Integer>(size) + 1;
  std::ptrdiff_t offset = position > 0 ? static_cast<std::ptrdiff_t>(position) - 1 : 0;
  return offset > static_cast<std::ptrdiff_t>(size) ? static_cast<std::ptrdiff_t>(size) : offset;
}

bool hasSpecials(const char* pattern) { return std::strpbrk(pattern, "^$*+?.([%-") != nullptr; }

int findOrMatch(lua_State* L, bool find) {
  std::size_t size = 0, patternSize = 0;
  const char* s = luaL_checklstring(L, 1, &size);
  const char* p = luaL_checklstring(L, 2, &patternSize);
  const std::ptrdiff_t from = startOffset(luaL_optinteger(L, 3, 1), size);
  if (find && (lua_toboolean(L, 4) || !hasSpecials(p))) {
    scriptbox::charge(L, static_cast<long>((size - from + patternSize) / 64 + 1));
    const void* at = ::memmem(s + from, size - from, p, patternSize);
    if (!at) {
      lua_pushnil(L);
      return 1;
    }
    const std::ptrdiff_t start = static_cast<const char*>(at) - s;
    lua_pushinteger(L, start + 1);
    lua_pushinteger(L, start + static_cast<std::ptrdiff_t>(patternSize));
    return 2;
  }
  const bool anchored = *p == '^';
  if (anchored) ++p;
  Matcher m(L, s, size, p);
  const char* at = s + from;
  do {
    if (const char* e = m.at(at, p)) {
      m.settle();
      if (!find) return m.pushCaptures(at, e);
      lua_pushinteger(L, at - s + 1);
      lua_pushinteger(L, e - s);
      return m.pushCaptures(nullptr, nullptr) + 2;
    }
  } while (at++ < m.end && !anchored);
  m.settle();
  lua_pushnil(L);
  return 1;
}

// The iterator gmatch returns: upvalues subject, pattern, next offset.
int nextMatch(lua_State* L) {
  std::size_t size = 0;
  const char* s = lua_tolstring(L, lua_upvalueindex(1), &size);
  const char* p = lua_tostring(L, lua_upvalueindex(2));
  Matcher m(L, s, size, p);
  for (const char* at = s + static_cast<std::ptrdiff_t>(lua_tointeger(L, lua_upvalueindex(3))); at <= m.end; ++at) {
    if (const char* e = m.at(at, p)) {
      m.settle();
      // An empty match moves on by one all the same.
      lua_pushinteger(L, (e == at ? e + 1 : e) - s);
      lua_replace(L, lua_upvalueindex(3));
      return m.pushCaptures(at, e);
    }
  }
  m.settle();
  return 0;
}

// Appends gsub's replacement for the match `s`..`e` to `b`.
void replace(lua_State* L, Matcher& m, luaL_Buffer* b, const char* s, const char* e) {
  switch (lua_type(L, 3)) {
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      const int n = m.pushCaptures(s, e);
      lua_call(L, n, 1);
      break;
    }
    case LUA_TTABLE:
      m.pushCapture(0, s, e);
      lua_gettable(L, 3);
      break;
    default: {  // a string or a number: "%0".."%9" stand for captures, "%" before any other byte for that byte
      std::size_t size = 0;
      const char* text = lua_tolstring(L, 3, &size);
      for (std::size_t i = 0; i < size; ++i) {
        if (text[i] != kEscape) {
          luaL_addchar(b, text[i]);
          continue;
        }
        ++i;  // past the end, the string's terminating zero
        if (!std::isdigit(byteAt(text + i))) {
          luaL_addchar(b, text[i]);
        } else if (text[i] == '0') {
          luaL_addlstring(b, s, e - s);
        } else {
          m.pushCapture(text[i] - '1', s, e);
          luaL_addvalue(b);
        }
      }
      return;
    }
  }
  if (!lua_toboolean(L, -1)) {  // nil or false keep the match as it was
    lua_pop(L, 1);
    lua_pushlstring(L, s, e - s);
  } else if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  luaL_addvalue(b);
}

}  // namespace

int find(lua_State* L) { return findOrMatch(L, true); }

int match(lua_State* L) { return findOrMatch(L, false); }

int gmatch(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  lua_settop(L, 2);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, nextMatch, 3);
  return 1;
}

int gsub(lua_State* L) {
  std::size_t size = 0;
  const char* s = luaL_checklstring(L, 1, &size);
  const char* p = luaL_checkstring(L, 2);
  const int replacement = lua_type(L, 3);
  // The most replacements, as the library reads it: a C int.
  const int most = scriptbox::toCInt(luaL_optinteger(L, 4, static_cast<lua_Integer>(size) + 1));
  luaL_argcheck(L,
                replacement == LUA_TNUMBER || replacement == LUA_TSTRING || replacement == LUA_TFUNCTION ||
                    replacement == LUA_TTABLE,
                3, "string/function/table expected");
  const bool anchored = *p == '^';
  if (anchored) ++p;
  Matcher m(L, s, size, p);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int count = 0;
  const char* at = s;
  while (count < most) {
    const char* e = m.at(at, p);
    if (e) {
      ++count;
      replace(L, m, &b, at, e);
    }
    if (e && e > at)
      at = e;
    else if (at < m.end)
      luaL_addchar(&b, *at++);
    else
      break;
    if (anchored) break;
  }
  m.settle();
  luaL_addlstring(&b, at, m.end - at);
  luaL_pushresult(&b);
  lua_pushinteger(L, count);
  return 2;
}

}  // namespace scriptpattern
