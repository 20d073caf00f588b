// The text form: parsing with literal typing, escapes, error reports, the
// formatter, file and string loaders and savers, and the streaming loaders.
#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data_tree/dt_internal.h"

// ---- escapes ----

int dt_str_to_hex4(const char* s, uint32_t* out) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    char c = s[i];  // a terminator fails the check before anything past it is read
    int digit = (c >= '0' && c <= '9') ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
    if (digit < 0) return 0;
    v = v * 16 + uint32_t(digit);
  }
  *out = v;
  return 1;
}

int dt_utf8_encoding(uint32_t cp, char* out) {
  unsigned char* o = reinterpret_cast<unsigned char*>(out);
  if (cp < 0x80) {
    o[0] = (unsigned char)cp;
    return 1;
  }
  if (cp < 0x800) {
    o[0] = (unsigned char)(0xC0 | (cp >> 6));
    o[1] = (unsigned char)(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    o[0] = (unsigned char)(0xE0 | (cp >> 12));
    o[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
    o[2] = (unsigned char)(0x80 | (cp & 0x3F));
    return 3;
  }
  DT_CHECK(cp <= 0x10FFFF, 0);
  o[0] = (unsigned char)(0xF0 | (cp >> 18));
  o[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
  o[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
  o[3] = (unsigned char)(0x80 | (cp & 0x3F));
  return 4;
}

// The one-letter escapes of the text form: the letter after the backslash and
// the byte it stands for. Parsing and formatting both read this table.
struct Escape {
  char letter;
  char byte;
};
const Escape kEscapes[] = {{'"', '"'}, {'/', '/'},  {'\\', '\\'}, {'b', '\b'},
                           {'f', '\f'}, {'n', '\n'}, {'r', '\r'},   {'t', '\t'}};

// The letter that escapes byte c, or 0 when c is written as it is.
static char escapeLetter(unsigned char c) {
  for (const Escape& e : kEscapes)
    if ((unsigned char)e.byte == c) return e.letter;
  return 0;
}

// `in` points at the backslash. A \u escape of a high surrogate followed by
// one of a low surrogate is one code point. \u0000 would cut the string and
// is refused, as are escapes without four hexadecimal digits.
static int _dt_xpl_parse_escape(char*& out, const char*& in) {
  const char* p = in + 1;
  if (*p == 'u') {
    uint32_t cp = 0;
    if (!dt_str_to_hex4(p + 1, &cp) || cp == 0) return 0;
    p += 5;
    uint32_t low = 0;
    if (cp >= 0xD800 && cp <= 0xDBFF && p[0] == '\\' && p[1] == 'u' &&
        dt_str_to_hex4(p + 2, &low) && low >= 0xDC00 && low <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      p += 6;
    }
    out += dt_utf8_encoding(cp, out);
    in = p;
    return 1;
  }
  for (const Escape& e : kEscapes) {
    if (*p == e.letter) {
      *out++ = e.byte;
      in = p + 1;
      return 1;
    }
  }
  return 0;
}

static bool isBackslash(unsigned char c) { return c == '\\'; }

bool dt_is_separator_char(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}';
}

void dt_open_text_scanner(xpl_state* sc, dt_separator_t extra, void* userdata) {
  xpl_open(sc, nullptr, extra);
  sc->close_report = 0;
  sc->escape_detect = isBackslash;
  sc->escape_parse = _dt_xpl_parse_escape;
  sc->userdata = userdata;
}

// ---- literal typing ----

// Whether the token may read as a number: after blanks a digit, sign or
// point, or the start of "inf" or "nan" (in any case), the only words the
// number readers take.
static bool mayBeNumber(const char* s, size_t length) {
  size_t i = 0;
  while (i < length && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  if (i == length) return false;
  const char c = s[i];
  if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') return true;
  if (length - i < 3) return false;
  const char a = char(c | 0x20), b = char(s[i + 1] | 0x20), d = char(s[i + 2] | 0x20);
  return (a == 'i' && b == 'n' && d == 'f') || (a == 'n' && b == 'a' && d == 'n');
}

// The common integer form, read without the C library: an optional minus and
// 1 to 18 decimal digits, without a leading zero unless it is the only one
// (those would read as octal). False for anything else, which the library
// reads.
static bool readPlainInteger(const char* token, size_t length, long* out) {
  size_t i = token[0] == '-' ? 1 : 0;
  const size_t digits = length - i;
  if (digits == 0 || digits > 18 || (token[i] == '0' && digits > 1)) return false;
  long v = 0;
  for (; i < length; ++i) {
    const unsigned d = (unsigned char)token[i] - '0';
    if (d > 9) return false;
    v = v * 10 + long(d);
  }
  *out = token[0] == '-' ? -v : v;
  return true;
}

// The common real form, read exactly without the C library: an optional
// minus, digits, a point and digits, at most 19 digits in all whose value is
// below 2^53 and at most 22 after the point. Both the digits' value and the
// power of ten are then exact doubles, and their one correctly rounded
// quotient is the nearest double to the text, as strtod gives it. False for
// anything else.
static bool readPlainReal(const char* token, size_t length, double* out) {
  static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = token[0] == '-';
  size_t i = negative ? 1 : 0;
  const size_t first = i;
  uint64_t m = 0;
  while (i < length && unsigned((unsigned char)token[i] - '0') <= 9)
    m = m * 10 + unsigned((unsigned char)token[i++] - '0');
  const size_t whole = i - first;
  if (whole == 0 || i == length || token[i] != '.') return false;
  const size_t point = ++i;
  while (i < length && unsigned((unsigned char)token[i] - '0') <= 9)
    m = m * 10 + unsigned((unsigned char)token[i++] - '0');
  const size_t fraction = i - point;
  if (i != length || fraction == 0 || fraction > 22 || whole + fraction > 19 ||
      m > (uint64_t(1) << 53))
    return false;
  const double d = double(m) / kPowers[fraction];
  *out = negative ? -d : d;
  return true;
}

uint32_t dt_token_type(const char* token, size_t length, double* real, long* integer) {
  if (length == 4 && std::memcmp(token, "null", 4) == 0) return DT_NULL;
  if (length == 4 && std::memcmp(token, "true", 4) == 0) {
    *integer = 1;
    return DT_BOOL;
  }
  if (length == 5 && std::memcmp(token, "false", 5) == 0) {
    *integer = 0;
    return DT_BOOL;
  }
  if (!mayBeNumber(token, length)) return DT_STRING;
  char* end = nullptr;
  long l = 0;
  // A point never belongs to an integer: such tokens skip the integer attempt.
  double d = 0;
  if (readPlainInteger(token, length, &l)) {
    end = const_cast<char*>(token + length);
  } else if (readPlainReal(token, length, &d)) {
    *real = d;
    return length > 7 ? DT_DOUBLE : DT_SINGLE;
  } else if (!std::memchr(token, '.', length)) {
    l = xpl_strtol(token, &end, 0);
  }
  if (end == token + length) {
    if (l > INT32_MAX) l = INT32_MAX;
    if (l < INT32_MIN) l = INT32_MIN;
    *integer = l;
    if (l >= 0 && l <= 255) return DT_BYTE;
    if (l >= -32768 && l <= 32767) return DT_SHORT;
    if (l >= 0 && l <= 65535) return DT_USHORT;
    return DT_INT;
  }
  // Other decimal forms take the library's fast exact conversion; anything it
  // does not take whole (signs, hex, blanks, overflow) goes to strtod.
  auto fast = std::from_chars(token, token + length, d);
  // A NaN with a hexadecimal payload ("nan(0x1)") goes to strtod as well: of
  // what from_chars takes whole, only that form can hold an x.
  if (fast.ec == std::errc() && fast.ptr == token + length && token[0] != '+' &&
      (token[length - 1] != ')' || (!std::memchr(token, 'x', length) && !std::memchr(token, 'X', length)))) {
    end = const_cast<char*>(fast.ptr);
  } else {
    d = xpl_strtod(token, &end);
  }
  if (end != token && end == token + length) {
    *real = d;
    return length > 7 ? DT_DOUBLE : DT_SINGLE;
  }
  // A real written with more than 7 characters and the suffix f is single
  // precision: the formatter writes single values that need that many digits so.
  if (length > 8 && (token[length - 1] == 'f' || token[length - 1] == 'F') && end != token &&
      end == token + length - 1) {
    *real = d;
    return DT_SINGLE;
  }
  return DT_STRING;
}

bool dt_type_token(_dt_value_t* v, const char* token, size_t length, bool quoted_escaped,
                   dt_arena* a) {
  double real = 0;
  long integer = 0;
  uint32_t t = quoted_escaped ? DT_STRING : dt_token_type(token, length, &real, &integer);
  dt_value_init(v, t);
  switch (t) {
    case DT_BOOL: v->payload.u32 = uint32_t(integer); break;
    case DT_BYTE: v->payload.u8 = uint8_t(integer); break;
    case DT_SHORT: v->payload.s16 = int16_t(integer); break;
    case DT_USHORT: v->payload.u16 = uint16_t(integer); break;
    case DT_INT: v->payload.s32 = int32_t(integer); break;
    case DT_SINGLE: v->payload.f32 = float(real); break;
    case DT_DOUBLE: v->payload.f64 = real; break;
    case DT_STRING: return dt_value_set_string(v, token, length, a);
    default: break;
  }
  return true;
}

// ---- error reports ----

void dt_report_error(dt_parse_error_t cb, uint32_t status, const char* message, const char* text,
                     const char* pos) {
  if (!cb) return;
  uint32_t row = 1;
  const char* lastLf = nullptr;
  for (const char* p = text; p < pos; ++p)
    if (*p == '\n') {
      ++row;
      lastLf = p;
    }
  uint32_t col;
  std::string excerpt;
  if (lastLf) {
    col = uint32_t(pos - lastLf - 1);
    excerpt.assign(lastLf, pos);
  } else {
    col = uint32_t(pos - text);
    const char* from = (pos - text) <= 10 ? text : pos - 10;
    excerpt.assign(from, pos);
  }
  cb(status, message, excerpt.c_str(), row, col);
}

// ---- parsing into a tree ----

namespace {

// Skips blanks and comments; plain blanks without the scanner's call.
inline void skipBlanks(xpl_state* sc) {
  const char* c = sc->cursor;
  while (*c == ' ' || *c == '\n' || *c == '\t' || *c == '\r') ++c;
  sc->cursor = c;
  if (*c == '\'') xpl_skip_blanks(sc);
}

// The members or elements of the containers being read, so that each gets a
// table of its exact size when it closes (nested ones stack above).
struct ParseStack {
  unsigned char* data = nullptr;
  size_t size = 0;
  size_t cap = 0;
  ParseStack() = default;
  ParseStack(const ParseStack&) = delete;
  ParseStack& operator=(const ParseStack&) = delete;
  ~ParseStack() { std::free(data); }
  bool push(const void* p, size_t n) {
    if (cap - size < n) {
      size_t c = cap ? cap : 1024;
      while (c - size < n) c *= 2;
      void* q = std::realloc(data, c);
      if (!q) return false;
      data = static_cast<unsigned char*>(q);
      cap = c;
    }
    std::memcpy(data + size, p, n);
    size += n;
    return true;
  }
};

// The thread's stack, kept from parse to parse; a parse that starts while
// another holds it (from a callback) uses its own.
thread_local ParseStack tParseStack;
thread_local bool tParseStackBusy = false;

struct TreeParser {
  xpl_state* sc;
  xpl_buffer* tok;
  dt_arena* arena;  // where the records go (null: dt_malloc)
  ParseStack& stack;
  int depth = 0;

  void skip() { skipBlanks(sc); }
  char at() const { return *sc->cursor; }

  uint32_t value(_dt_value_t* v) {
    skip();
    uint32_t r = DT_OK;
    switch (at()) {
      case '{': r = nested(v, true); break;
      case '[': r = nested(v, false); break;
      case ',': return DT_TOO_MANY_COMMAS;
      case 0: return DT_VALUE_EXPECTED;
      default: r = scalar(v); break;
    }
    if (r == DT_OK) skip();
    return r;
  }

  uint32_t nested(_dt_value_t* v, bool isObject) {
    if (depth >= DT_MAX_DEPTH) return DT_TOO_DEEP;
    ++depth;
    uint32_t r = isObject ? object(v) : array(v);
    --depth;
    return r;
  }

  uint32_t typed(_dt_value_t* v, const char* token, size_t n, bool escaped) {
    return dt_type_token(v, token, n, escaped, arena) ? DT_OK : DT_OUT_OF_MEMORY;
  }

  uint32_t scalar(_dt_value_t* v) {
    // Tokens are typed straight from the text where nothing after them can be
    // read as part of them: a quoted one without escapes ends at its closing
    // quote, a bare one at a separator that continues no literal. Only "("
    // does (a NaN payload), and such tokens are copied.
    const char* open = sc->cursor;
    if (*open == '"') {
      const char* close = open + 1;
      while (!sc->escmap[(unsigned char)*close]) ++close;
      if (*close == '"') {
        sc->cursor = close + 1;
        return typed(v, open + 1, size_t(close - open - 1), false);
      }
    } else {
      const char* end = open;
      while (!sc->sepmap[(unsigned char)*end] && *end) ++end;
      if (*end != '(') {
        sc->cursor = end;
        return typed(v, open, size_t(end - open), false);
      }
    }
    int quoted = 0, escaped = 0;
    int r = xpl_pop_token(sc, tok, &quoted, &escaped);
    if (r == XPL_NO_MEMORY) return DT_OUT_OF_MEMORY;
    // A bad escape or a missing closing quote leaves the cursor at the opening
    // quote: the enclosing construct then fails there.
    if (r != XPL_OK) return DT_OK;
    return typed(v, tok->data, tok->size, quoted && escaped);
  }

  uint32_t object(_dt_value_t* v) {
    if (at() != '{') return DT_LEFT_BRACE_EXPECTED;
    ++sc->cursor;
    if (!dt_value_set_object(v, arena)) return DT_OUT_OF_MEMORY;
    _dt_object_t* o = v->payload.obj;
    const size_t base = stack.size;
    uint32_t n = 0;
    uint32_t r = members(o, n);
    // The members read, the last one perhaps in part, join the object even
    // when reading failed, as they would have been appended one by one.
    bool ok = true;
    if (_dt_pair_t* table = takeTable<_dt_pair_t>(base, n, dt_object_free_member, ok)) {
      o->members = table;
      o->capacity = n;
      o->count = n;
    }
    return ok ? r : (r ? r : uint32_t(DT_OUT_OF_MEMORY));
  }

  uint32_t members(_dt_object_t* o, uint32_t& n) {
    skip();
    if (at() != '}') {
      for (;;) {
        _dt_pair_t m;
        if (n == DT_COUNT_MASK || !dt_new_member(arena, n, &m)) return DT_OUT_OF_MEMORY;
        if (!stack.push(&m, sizeof m)) {
          dt_object_free_member(&m);
          return DT_OUT_OF_MEMORY;
        }
        ++n;
        uint32_t r = value(m.key);
        if (r) return r;
        if (dt_is_container(m.key)) dt_set_readonly(m.key, true);
        if (at() != ':') return DT_COLON_EXPECTED;
        ++sc->cursor;
        if ((r = value(&m.value->value))) return r;
        dt_object_index_member(o, m.key);
        if (at() != ',') break;
        ++sc->cursor;
      }
    }
    if (at() != '}') return DT_RIGHT_BRACE_EXPECTED;
    ++sc->cursor;
    return DT_OK;
  }

  // Takes the n entries above `base` off the stack into a table of their
  // exact size (null for none). When that cannot be allocated, `drop` frees
  // each entry and `ok` turns false.
  template <class T, class Drop>
  T* takeTable(size_t base, uint32_t n, Drop drop, bool& ok) {
    T* pending = reinterpret_cast<T*>(stack.data + base);
    stack.size = base;
    ok = true;
    if (n == 0) return nullptr;
    T* table = static_cast<T*>(dt_arena_alloc(arena, size_t(n) * sizeof(T)));
    if (!table) {
      for (uint32_t i = 0; i < n; ++i) drop(&pending[i]);
      ok = false;
      return nullptr;
    }
    std::memcpy(table, pending, size_t(n) * sizeof(T));
    return table;
  }

  uint32_t array(_dt_value_t* v) {
    if (at() != '[') return DT_LEFT_SQUARE_EXPECTED;
    ++sc->cursor;
    dt_value_init(v, DT_ARRAY);
    const size_t base = stack.size;
    uint32_t n = 0;
    uint32_t r = elements(n);
    bool ok = true;
    if (_dt_value_t* table = takeTable<_dt_value_t>(base, n, dt_value_clear, ok)) {
      v->payload.arr.elems = table;
      v->payload.arr.count = n;
    }
    return ok ? r : (r ? r : uint32_t(DT_OUT_OF_MEMORY));
  }

  uint32_t elements(uint32_t& n) {
    skip();
    if (at() != ']') {
      for (;;) {
        if (n == DT_COUNT_MASK) return DT_OUT_OF_MEMORY;
        _dt_value_t e;
        dt_value_init(&e, DT_NULL);
        uint32_t r = value(&e);
        if (!stack.push(&e, sizeof e)) {
          dt_value_clear(&e);
          return DT_OUT_OF_MEMORY;
        }
        ++n;
        if (r) return r;
        if (at() != ',') break;
        ++sc->cursor;
      }
    }
    if (at() != ']') return DT_RIGHT_SQUARE_EXPECTED;
    ++sc->cursor;
    return DT_OK;
  }
};

// ---- streaming parse ----

struct SadParser {
  xpl_state* sc;
  xpl_buffer* tok;
  dt_sad_handler_t* h;
  int depth = 0;

  void skip() { skipBlanks(sc); }
  char at() const { return *sc->cursor; }

  void emit(uint32_t type, const void* data) { dt_sad_value(h, type, data); }

  uint32_t value() {
    skip();
    while (at() == ',') {
      ++sc->cursor;
      skip();
    }
    uint32_t r = DT_OK;
    switch (at()) {
      case '{':
      case '[': {
        if (depth >= DT_MAX_DEPTH) return DT_TOO_DEEP;
        ++depth;
        r = container(at() == '{');
        --depth;
        break;
      }
      case 0: return DT_VALUE_EXPECTED;
      default: r = scalar(); break;
    }
    if (r == DT_OK) skip();
    return r;
  }

  uint32_t scalar() {
    int quoted = 0, escaped = 0;
    int r = xpl_pop_token(sc, tok, &quoted, &escaped);
    if (r == XPL_NO_MEMORY) return DT_OUT_OF_MEMORY;
    if (r != XPL_OK) return DT_OK;
    double real = 0;
    long integer = 0;
    uint32_t t = (quoted && escaped) ? DT_STRING : dt_token_type(tok->data, tok->size, &real, &integer);
    switch (t) {
      case DT_NULL: emit(DT_NULL, nullptr); break;
      case DT_BOOL: { uint32_t b = uint32_t(integer); emit(DT_BOOL, &b); break; }
      case DT_SINGLE: { float f = float(real); emit(DT_SINGLE, &f); break; }
      case DT_DOUBLE: emit(DT_DOUBLE, &real); break;
      case DT_STRING: emit(DT_STRING, tok->data); break;
      default: { int32_t i = int32_t(integer); emit(DT_LONG, &i); break; }
    }
    return DT_OK;
  }

  uint32_t container(bool isObject) {
    ++sc->cursor;
    dt_sad_event(isObject ? h->on_object_begin : h->on_array_begin, h);
    uint32_t r = members(isObject);
    dt_sad_event(isObject ? h->on_object_end : h->on_array_end, h);
    return r;
  }

  uint32_t members(bool isObject) {
    char close = isObject ? '}' : ']';
    skip();
    if (at() != close) {
      for (;;) {
        uint32_t r = value();
        if (r) return r;
        if (isObject) {
          if (at() != ':') return DT_COLON_EXPECTED;
          ++sc->cursor;
          if ((r = value())) return r;
        }
        if (at() != ',') break;
        ++sc->cursor;
      }
    }
    if (at() != close) return isObject ? DT_RIGHT_BRACE_EXPECTED : DT_RIGHT_SQUARE_EXPECTED;
    ++sc->cursor;
    return DT_OK;
  }
};

// ---- formatting ----

struct Out : dt_growbuf {
  using dt_growbuf::put;
  void put(const char* s) { put(s, std::strlen(s)); }
  void putc(char c) { put(&c, 1); }
};

// Per byte: the escape letter that writes it (0 when it is written as it is),
// and whether it keeps a string from being written bare.
// And whether a text starting with it may read as a literal (null, true,
// false or a number, after blanks): others are strings whatever follows.
struct ByteClasses {
  char letter[256];
  bool notBare[256];
  bool mayStartLiteral[256];
  ByteClasses() {
    for (int c = 0; c < 256; ++c) {
      letter[c] = escapeLetter((unsigned char)c);
      notBare[c] = letter[c] != 0 || _xpl_is_separator(c, dt_is_separator_char);
      mayStartLiteral[c] = c == ' ' || (c >= '\t' && c <= '\r') || (c >= '0' && c <= '9') ||
                           (c != 0 && std::strchr("+-.iInNtf", c) != nullptr);
    }
  }
};
const ByteClasses& byteClasses() {
  static const ByteClasses classes;
  return classes;
}

void formatString(Out& out, const char* s, size_t n) {
  const ByteClasses& bc = byteClasses();
  bool bare = n > 0 && n <= 64;
  bool hasEscapes = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)s[i];
    if (bc.notBare[c]) {
      bare = false;
      if (bc.letter[c]) {
        hasEscapes = true;
        break;
      }
    }
  }
  double real;
  long integer;
  bool readsAsString = (n > 0 && !bc.mayStartLiteral[(unsigned char)s[0]]) ||
                       dt_token_type(s, n, &real, &integer) == DT_STRING;
  if (bare && readsAsString) {
    out.put(s, n);
    return;
  }
  out.putc('"');
  size_t i = 0;
  if (n > 0 && !readsAsString && !hasEscapes) {
    // Quotes alone do not make a string; an escape does. Text that would read
    // back as a number, keyword or null gets its first character escaped.
    char u[8];
    std::snprintf(u, sizeof u, "\\u%04x", (unsigned char)s[0]);
    out.put(u);
    i = 1;
  }
  while (i < n) {
    // Runs of bytes written as they are go out in one piece.
    size_t run = i;
    while (run < n && !bc.letter[(unsigned char)s[run]]) ++run;
    if (run > i) out.put(s + i, run - i);
    if (run == n) break;
    const char escaped[2] = {'\\', bc.letter[(unsigned char)s[run]]};
    out.put(escaped, 2);
    i = run + 1;
  }
  out.putc('"');
}

// Single precision: the shortest text that reads back as the same float.
// The text is read as a double and then narrowed, and for two floats of all
// 2^32 (found by trying every one) the shortest text narrows to a neighbour;
// those get the exact text of their double value. Text of more than 7
// characters would read as double, so it gets the suffix f.
bool shortestTextNarrowsWrongly(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return (bits & 0x7FFFFFFFu) == 0x15AE43FDu;  // +-7.038531e-26
}

// Numbers are written straight into the output: room for the longest text.
constexpr size_t kNumberRoom = 64;

// The common single: not a whole number, 1 <= |f| < 10^7. Its shortest text
// is the fixed form with the fewest decimals k (at most 8) whose nearest
// k-decimal text reads back as f; the library would write that same text.
// Exact: f * 10^k takes at most 24 + 19 bits, and for k <= 8 below 2^24 the
// double read from such a text is never a tie between two floats, so reading
// through a double narrows as reading straight to a float. Null when f is not
// of that kind or its nearest text is a tie; the library writes it then.
char* shortFixedSingle(char* b, float f) {
  static const double kPowers[] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  const double a = std::fabs(double(f));
  if (!(a >= 1.0 && a < 1e7) || a == double(int64_t(a))) return nullptr;
  for (int k = 1; k <= 8; ++k) {
    const double scaled = a * kPowers[k - 1];  // below 2^50: whole parts are exact
    const double m = double(int64_t(scaled + 0.5));
    if (m - scaled == 0.5) return nullptr;  // a tie: left to the library
    if (float(m / kPowers[k - 1]) != float(a)) continue;
    // m has at most 15 digits: the whole part, then k decimals.
    char digits[24];
    uint64_t v = uint64_t(m);
    int n = 0;
    do {
      digits[n++] = char('0' + v % 10);
      v /= 10;
    } while (v);
    while (n <= k) digits[n++] = '0';  // a whole part of at least one digit
    char* p = b;
    if (f < 0) *p++ = '-';
    for (int i = n - 1; i >= k; --i) *p++ = digits[i];
    *p++ = '.';
    for (int i = k - 1; i >= 0; --i) *p++ = digits[i];
    return p;
  }
  return nullptr;
}

void formatSingle(Out& out, float f) {
  if (!out.reserve(kNumberRoom)) return;
  char* const b = reinterpret_cast<char*>(out.data + out.size);
  char* end = shortFixedSingle(b, f);
  if (end) {  // has a point, is a number
    if (end - b > 7) *end++ = 'f';
    out.advance(size_t(end - b));
    return;
  }
  end = shortestTextNarrowsWrongly(f)
            ? std::to_chars(b, b + 40, double(f), std::chars_format::general, 17).ptr
            : std::to_chars(b, b + 40, f).ptr;
  bool integerLike = true, nan = false;
  for (const char* p = b; p < end; ++p) {
    const char c = *p;
    if (!((c >= '0' && c <= '9') || c == '-' || c == '+')) integerLike = false;
    if (c == 'n') nan = true;  // nan, inf
  }
  if (integerLike) {
    *end++ = '.';
    *end++ = '0';
  }
  if (end - b > 7 && !nan) *end++ = 'f';
  out.advance(size_t(end - b));
}

// Double precision: the shortest text that reads back as the same double,
// padded to more than 7 characters so that it reads as a double.
void formatDouble(Out& out, double d) {
  if (!out.reserve(kNumberRoom)) return;
  char* const b = reinterpret_cast<char*>(out.data + out.size);
  const size_t n = size_t(std::to_chars(b, b + 40, d).ptr - b);
  bool point = false, letterN = false, letterI = false;
  size_t mant = n;  // where the exponent starts
  for (size_t i = 0; i < n; ++i) {
    const char c = b[i];
    if (c == '.') point = true;
    else if (c == 'e') mant = i;
    else if (c == 'n') letterN = true;
    else if (c == 'i') letterI = true;
  }
  if (letterN) {
    if (letterI) {  // inf, -inf
      std::memcpy(b + n, "inity", 5);
      out.advance(n + 5);
      return;
    }
    // nan, -nan. Parentheses end a bare token, so the padded form is quoted.
    char text[16];
    size_t k = 0;
    text[k++] = '"';
    std::memcpy(text + k, b, n);
    k += n;
    text[k++] = '(';
    while (k - 1 < 7) text[k++] = '0';
    text[k++] = ')';
    text[k++] = '"';
    std::memcpy(b, text, k);
    out.advance(k);
    return;
  }
  const size_t exp = n - mant;
  char tail[8];
  std::memcpy(tail, b + mant, exp);
  size_t k = mant;
  if (!point) {
    b[k++] = '.';
    if (!exp) b[k++] = '0';
  }
  while (k + exp < 8) b[k++] = '0';
  std::memcpy(b + k, tail, exp);
  out.advance(k + exp);
}

// Decimal text of an integer.
template <class T>
void formatInteger(Out& out, T v) {
  if (!out.reserve(kNumberRoom)) return;
  char* const b = reinterpret_cast<char*>(out.data + out.size);
  out.advance(size_t(std::to_chars(b, b + 24, v).ptr - b));
}

struct Formatter {
  Out& out;
  bool compact;
  int level;

  // Starts loading a value's record (a member block or an array element).
  static void prefetch(const _dt_value_t* v) { __builtin_prefetch(v); }
  // Starts loading the record a value points to: its string or object.
  static void prefetchTarget(const _dt_value_t* v) {
    if (v->type == DT_STRING || v->type == DT_OBJECT) __builtin_prefetch(v->payload.str);
  }

  void indent() {
    for (int i = 0; i < level; ++i) out.putc('\t');
  }

  void value(const _dt_value_t* v) {
    switch (v->type) {
      case DT_NULL: out.put("null", 4); break;
      case DT_BOOL: v->payload.u32 ? out.put("true", 4) : out.put("false", 5); break;
      case DT_BYTE:
      case DT_UBYTE: formatInteger(out, unsigned(v->payload.u8)); break;
      case DT_SHORT: formatInteger(out, int(v->payload.s16)); break;
      case DT_USHORT: formatInteger(out, unsigned(v->payload.u16)); break;
      case DT_INT:
      case DT_LONG: formatInteger(out, v->payload.s32); break;
      case DT_UINT:
      case DT_ULONG: formatInteger(out, v->payload.u32); break;
      case DT_SINGLE: formatSingle(out, v->payload.f32); break;
      case DT_DOUBLE: formatDouble(out, v->payload.f64); break;
      case DT_STRING: formatString(out, v->payload.str->chars, v->payload.str->length); break;
      case DT_OBJECT: {
        const _dt_object_t* o = v->payload.obj;
        uint32_t n = dt_count_of(o->count);
        open('{');
        // The tree is many small records: ask for the first member blocks at
        // once, then, member by member, for what the next one points to.
        for (uint32_t i = 0; i < n && i < 8; ++i) prefetch(o->members[i].key);
        for (uint32_t i = 0; i < n; ++i) {
          if (i + 8 < n) prefetch(o->members[i + 8].key);
          if (i + 1 < n) {
            prefetchTarget(o->members[i + 1].key);
            prefetchTarget(&o->members[i + 1].value->value);
          }
          item();
          value(o->members[i].key);
          compact ? out.put(":", 1) : out.put(" : ", 3);
          value(&o->members[i].value->value);
          separate(i + 1 == n);
        }
        close('}');
        break;
      }
      case DT_ARRAY: {
        uint32_t n = dt_count_of(v->payload.arr.count);
        open('[');
        for (uint32_t i = 0; i < n; ++i) {
          const _dt_value_t* elems = v->payload.arr.elems;
          if (i + 2 < n) prefetchTarget(&elems[i + 2]);
          item();
          value(&v->payload.arr.elems[i]);
          separate(i + 1 == n);
        }
        close(']');
        break;
      }
      default: break;
    }
  }

  void open(char c) {
    out.putc(c);
    if (!compact) out.putc('\n');
    ++level;
  }
  void item() {
    if (!compact) indent();
  }
  void separate(bool last) {
    if (!last) out.putc(',');
    if (!compact) out.putc('\n');
  }
  void close(char c) {
    --level;
    if (!compact) indent();
    out.putc(c);
  }
};

uint32_t formatInto(dt_datatree_d* d, const _dt_value_t* v, char** out_text, bool compact) {
  Out out;
  const bool real = dt_is_real_doc(d);
  int level = real ? d->indent : 0;
  Formatter f{out, compact, level};
  // A document's texts are mostly formatted again at about the same size:
  // start with room for the last one rather than growing to it.
  out.reserve(real ? d->format_size : 0);
  out.put("", 0);
  f.value(v);
  if (real && out.ok) d->format_size = out.size;
  char* text = static_cast<char*>(out.take());
  if (!text) return DT_OUT_OF_MEMORY;
  *out_text = text;
  return DT_OK;
}

// Reads a whole file into a zero-terminated block (freed with dt_free).
char* readWholeFile(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  dt_growbuf buf;
  buf.put("", 0);
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) buf.put(chunk, got);
  if (std::ferror(f)) buf.ok = false;
  std::fclose(f);
  return static_cast<char*>(buf.take());
}

// Runs `load` on the text of the file at `path`.
template <class Load>
int loadFile(const char* path, Load load) {
  char* text = readWholeFile(path);
  if (!text) return DT_LOAD_FAILED;
  int r = load(text);
  void* p = text;
  dt_free(&p);
  return r;
}

// Loads `text` into the document's scanner, runs `parse` over it with a token
// buffer, and reports a failure through the document's callback.
template <class Parse>
int loadText(dt_datatree_d* d, const char* text, Parse parse) {
  dt_clear_root(d);
  xpl_load(&d->scanner, text);
  xpl_buffer token{nullptr, 0, 0};
  uint32_t status = parse(&token);
  xpl_buffer_free(&token);
  if (status != DT_OK)
    dt_report_error(d->on_error, status, dt_status_message(status), text, d->scanner.cursor);
  xpl_unload(&d->scanner);
  return status == DT_OK ? DT_OK : DT_LOAD_FAILED;
}

}  // namespace

uint32_t dt_parse_text_value(xpl_state* sc, _dt_value_t* v, xpl_buffer* token, dt_arena* arena) {
  xpl_ready_escape_map(sc);
  if (tParseStackBusy) {
    ParseStack own;
    TreeParser p{sc, token, arena, own};
    return p.value(v);
  }
  tParseStackBusy = true;
  TreeParser p{sc, token, arena, tParseStack};
  uint32_t r = p.value(v);
  tParseStack.size = 0;
  tParseStackBusy = false;
  return r;
}

int dt_load_datatree_string(dt_datatree_d* d, const char* text) {
  DT_CHECK(dt_is_real_doc(d) && text, DT_LOAD_FAILED);
  return loadText(d, text, [d](xpl_buffer* token) {
    d->arena = dt_arena_for_load(d->spare_arena);
    d->spare_arena = nullptr;
    uint32_t status = dt_parse_text_value(&d->scanner, &d->root, token, d->arena);
    return status == DT_OK && *d->scanner.cursor ? uint32_t(DT_UNPARSED_LEFT) : status;
  });
}

int dt_load_datatree_file(dt_datatree_d* d, const char* path) {
  DT_CHECK(dt_is_real_doc(d) && path, DT_LOAD_FAILED);
  return loadFile(path, [d](const char* text) { return dt_load_datatree_string(d, text); });
}

int dt_format_value(dt_datatree_d* d, const dt_value_d* v, char** out_text, dt_bool_t compact) {
  DT_CHECK(d && v && out_text && !*out_text, DT_LOAD_FAILED);
  if (dt_is_real_doc(d)) d->compact = compact ? 1 : 0;
  bool c = dt_is_real_doc(d) ? d->compact != 0 : true;
  return int(formatInto(d, v, out_text, c));
}

int dt_save_datatree_string(dt_datatree_d* d, char** out_text, dt_bool_t compact) {
  DT_CHECK(dt_is_real_doc(d) && out_text && !*out_text, DT_LOAD_FAILED);
  return dt_format_value(d, &d->root, out_text, compact);
}

int dt_save_datatree_file(dt_datatree_d* d, const char* path, dt_bool_t compact) {
  DT_CHECK(dt_is_real_doc(d) && path, DT_LOAD_FAILED);
  char* text = nullptr;
  int r = dt_save_datatree_string(d, &text, compact);
  if (r != DT_OK) return r;
  FILE* f = std::fopen(path, "wb");
  bool ok = f != nullptr;
  if (f) {
    size_t n = std::strlen(text) + 1;  // the terminating zero byte is written too
    ok = std::fwrite(text, 1, n, f) == n;
    ok = (std::fclose(f) == 0) && ok;
  }
  void* p = text;
  dt_free(&p);
  return ok ? DT_OK : DT_LOAD_FAILED;
}

int dt_load_datatree_string_sad(dt_datatree_d* d, dt_sad_handler_t* h, const char* text) {
  DT_CHECK(dt_is_real_doc(d) && h && text, DT_LOAD_FAILED);
  return loadText(d, text, [d, h](xpl_buffer* token) {
    SadParser p{&d->scanner, token, h};
    return p.value();
  });
}

int dt_load_datatree_file_sad(dt_datatree_d* d, dt_sad_handler_t* h, const char* path) {
  DT_CHECK(dt_is_real_doc(d) && h && path, DT_LOAD_FAILED);
  return loadFile(path, [d, h](const char* text) { return dt_load_datatree_string_sad(d, h, text); });
}
