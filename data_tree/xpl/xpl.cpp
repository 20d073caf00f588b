/*
 * Scans a text through the single cursor in xpl_state and runs the keywords it meets. Opening must
 * come first, since it sorts the keyword table and builds the separator map; loading then sets the
 * cursor. A step skips blanks, looks the word up, moves past it and calls its handler, which can
 * pop parameters from that same cursor. Conditions share one boolean register: composing words
 * choose how the next pushed value is merged, and the "then" handler reads the result to run the
 * body or skip to another branch. A status other than XPL_OK ends the run.
 */
#include "data_tree/xpl/xpl.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

locale_t classicLocale() {
  // Created on the first call and kept for the life of the process, so conversions share one
  // locale object.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return loc;
}

// These characters end a keyword in _xpl_strcmp. The caller's extra separators go into sepmap
// only, so they end bare tokens but not keywords.
bool isNarrowSeparator(int c) {
  return _xpl_is_blank(c) || _xpl_is_comma(c) || _xpl_is_colon(c) || _xpl_is_squote(c) ||
         _xpl_is_dquote(c);
}

// Uses the same comparison as xpl_find_func, because the binary search works only on a table
// sorted by its own ordering.
int compareEntries(const void* a, const void* b) {
  return _xpl_strcmp(static_cast<const xpl_func_info_t*>(a)->name,
                     static_cast<const xpl_func_info_t*>(b)->name);
}

// Where popped characters go: a caller's fixed buffer or a growable one.
struct Sink {
  char* data;
  size_t size;
  size_t capacity;
  // Also selects the error: a growable sink that cannot grow is out of memory, a fixed one is too
  // small.
  xpl_buffer* grow;  // null for a fixed buffer

  bool reserve(size_t n) {  // room for n more bytes and the terminator
    if (size + n + 1 <= capacity) return true;
    if (!grow) return false;
    // Doubles until the bytes and the terminator fit: from capacity 0, a request for 20 bytes
    // tries 16, then takes 32 because 21 are needed.
    size_t cap = capacity ? capacity : 16;
    while (cap < size + n + 1) cap *= 2;
    char* p = static_cast<char*>(std::realloc(data, cap));
    // After a failed realloc the old block is still valid, so data and capacity keep describing
    // it.
    if (!p) return false;
    data = p;
    capacity = cap;
    return true;
  }
  // What a token that does not fit reports.
  int overflow() const { return grow ? XPL_NO_MEMORY : XPL_BUFFER_TOO_SMALL; }
};

// Copies one token into the sink and terminates it. It works on a local pointer and stores the
// cursor only at the end, so a failure leaves the token in place for another attempt.
int popInto(xpl_state* s, Sink& sink, int* quoted, int* escaped) {
  if (quoted) *quoted = 0;
  if (escaped) *escaped = 0;
  const char* p = s->cursor;
  sink.size = 0;
  if (!sink.reserve(0)) return sink.overflow();
  if (_xpl_is_dquote(*p)) {
    xpl_ready_escape_map(s);
    ++p;
    for (;;) {
      // Plain bytes are copied as a run. The map also marks the terminator, so the scan stops at
      // the end of the text even when the closing quote is absent.
      const char* run = p;
      while (!s->escmap[(unsigned char)*p]) ++p;
      size_t n = size_t(p - run);
      if (n) {
        if (!sink.reserve(n)) return sink.overflow();
        std::memcpy(sink.data + sink.size, run, n);
        sink.size += n;
      }
      if (*p == 0) return XPL_UNTERMINATED;
      if (*p == '"') {
        ++p;
        break;
      }
      // Reserves the largest possible expansion before the parser writes, so a fixed buffer needs
      // 4 free bytes plus the terminator even for a shorter result.
      if (!sink.reserve(XPL_ESCAPE_MAX)) return sink.overflow();
      // Taken after reserve, because growing may have moved the block.
      char* out = sink.data + sink.size;
      if (!s->escape_parse || !s->escape_parse(out, p)) return XPL_BAD_ESCAPE;
      sink.size = size_t(out - sink.data);
      if (escaped) *escaped = 1;
    }
    if (quoted) *quoted = 1;
  } else {
    while (*p && !s->sepmap[(unsigned char)*p]) ++p;
    size_t n = size_t(p - s->cursor);
    if (!sink.reserve(n)) return sink.overflow();
    std::memcpy(sink.data, s->cursor, n);
    sink.size = n;
  }
  sink.data[sink.size] = 0;
  s->cursor = p;
  return XPL_OK;
}

int popFixed(xpl_state* s, char* buffer, size_t size) {
  Sink sink{buffer, 0, size, nullptr};
  if (size == 0) return XPL_BUFFER_TOO_SMALL;
  return popInto(s, sink, nullptr, nullptr);
}

// Moves past one word that is not a keyword: a quoted token, a bare token, or
// at least one character.
void skipWord(xpl_state* s) {
  const char* p = s->cursor;
  if (_xpl_is_dquote(*p)) {
    ++p;
    while (*p && *p != '"') {
      // Steps over the character after a backslash, so an escaped quote does not end the word.
      if (*p == '\\' && p[1]) ++p;
      ++p;
    }
    if (*p) ++p;
  } else {
    while (*p && !s->sepmap[(unsigned char)*p]) ++p;
    // A separator such as a colon gives an empty bare token; taking one character keeps the
    // caller's loop moving.
    if (p == s->cursor && *p) ++p;
  }
  s->cursor = p;
}

// Branch words are recognised by handler, not spelling, so a table may give them other names.
bool isBranchWord(xpl_func_t f, bool withElse) {
  return f == _xpl_core_endif || (withElse && (f == _xpl_core_elseif || f == _xpl_core_else));
}

// Skips to the next elseif, else or endif (only endif when !stopAtElse) of the
// current depth, counting nested ifs; the cursor stops at that word.
void skipIfcondBody(xpl_state* s, bool stopAtElse) {
  // Each inner "if" adds one and its "endif" takes it away, so an "else" met while this is 1
  // belongs to the inner conditional and is passed over.
  int nested = 0;
  for (;;) {
    xpl_skip_blanks(s);
    if (!*s->cursor) return;
    if (_xpl_is_comma(*s->cursor)) {
      ++s->cursor;
      continue;
    }
    xpl_func_info_t* e = xpl_find_func(s, s->cursor);
    if (!e) {
      // Takes a quoted token whole, so keywords inside it do not affect the nesting count.
      skipWord(s);
      continue;
    }
    if (e->func == _xpl_core_if) {
      ++nested;
    } else if (nested == 0 && isBranchWord(e->func, stopAtElse)) {
      return;
    } else if (e->func == _xpl_core_endif) {
      --nested;
    }
    s->cursor += std::strlen(e->name);
  }
}

}  // namespace

void xpl_ready_escape_map(xpl_state* s) {
  // The map is kept until escape_detect changes, so setting another detector is enough to have it
  // rebuilt at the next quoted token.
  if (s->escmap_ready && s->escmap_for == s->escape_detect) return;
  for (int c = 0; c < 256; ++c)
    s->escmap[c] = (c == 0 || c == '"' || (s->escape_detect && s->escape_detect((unsigned char)c))) ? 1 : 0;
  s->escmap_for = s->escape_detect;
  s->escmap_ready = 1;
}

long xpl_strtol(const char* text, char** end, int base) {
  return strtol_l(text, end, base, classicLocale());
}

double xpl_strtod(const char* text, char** end) { return strtod_l(text, end, classicLocale()); }

void xpl_buffer_free(xpl_buffer* b) {
  std::free(b->data);
  b->data = nullptr;
  b->size = b->capacity = 0;
}

bool _xpl_is_blank(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool _xpl_is_comma(int c) { return c == ','; }
bool _xpl_is_colon(int c) { return c == ':'; }
bool _xpl_is_squote(int c) { return c == '\''; }
bool _xpl_is_dquote(int c) { return c == '"'; }
bool _xpl_is_exclamation(int c) { return c == '!'; }
bool _xpl_is_separator(int c, xpl_char_pred_t extra) {
  return isNarrowSeparator(c) || (extra && extra((unsigned char)c));
}

int _xpl_trim(const char*& cursor) {
  int n = 0;
  while (_xpl_is_blank(*cursor)) {
    ++cursor;
    ++n;
  }
  return n;
}

// Compares the word at the start of text with a whole name. A separator in text counts as its end,
// so "if,x" equals "if" while "iffy" sorts after it.
int _xpl_strcmp(const char* text, const char* name) {
  for (;; ++text, ++name) {
    unsigned char t = (unsigned char)*text;
    if (isNarrowSeparator(t)) t = 0;
    unsigned char n = (unsigned char)*name;
    if (t != n) return t < n ? -1 : 1;
    if (t == 0) return 0;
  }
}

int xpl_open(xpl_state* s, xpl_func_info_t* table, xpl_char_pred_t separator) {
  std::memset(s, 0, sizeof(*s));
  int count = 0;
  if (table)
    while (table[count].name && table[count].func) ++count;
  // Sorts the caller's own array in place, so it must be writable. The count stops at the first
  // entry lacking a name or a handler.
  if (count > 1) std::qsort(table, size_t(count), sizeof(xpl_func_info_t), compareEntries);
  s->table = table;
  s->table_count = count;
  s->separator = separator;
  s->close_report = 1;
  for (int c = 0; c < 256; ++c) s->sepmap[c] = _xpl_is_separator(c, separator) ? 1 : 0;
  return 0;
}

int xpl_close(xpl_state* s) {
  if (s->close_report) std::printf("XPL closed, pfunc_hack code: %d\n", s->pfunc_hack);
  std::memset(s, 0, sizeof(*s));
  return 0;
}

int xpl_load(xpl_state* s, const char* text) {
  xpl_unload(s);
  s->text = s->cursor = text;
  return 0;
}

int xpl_reload(xpl_state* s) {
  s->cursor = s->text;
  s->cond_depth = 0;
  return 0;
}

int xpl_unload(xpl_state* s) {
  s->text = s->cursor = nullptr;
  return 0;
}

void xpl_skip_blanks(xpl_state* s) {
  // Loops because a comment may be followed by blanks and another comment; each pass moves at
  // least one character.
  while (_xpl_is_blank(*s->cursor) || _xpl_is_squote(*s->cursor)) {
    _xpl_trim(s->cursor);
    xpl_skip_comment(s);
    _xpl_trim(s->cursor);
  }
}

int xpl_skip_comment(xpl_state* s) {
  if (!_xpl_is_squote(*s->cursor)) return XPL_NOT_COMMENT;
  const char* close = std::strchr(s->cursor + 1, '\'');
  // A comment without a closing quote extends to the end of the text.
  s->cursor = close ? close + 1 : s->cursor + std::strlen(s->cursor);
  return XPL_OK;
}

xpl_func_info_t* xpl_find_func(xpl_state* s, const char* text) {
  int lo = 0, hi = s->table_count - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = _xpl_strcmp(text, s->table[mid].name);
    if (c == 0) return &s->table[mid];
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return nullptr;
}

// A comma is consumed and reported as XPL_OK with a null entry, as is the end of the text, so
// callers must test the entry before using it.
int xpl_peek_func(xpl_state* s, xpl_func_info_t** out) {
  *out = nullptr;
  xpl_skip_blanks(s);
  if (_xpl_is_comma(*s->cursor)) {
    ++s->cursor;
    return XPL_OK;
  }
  if (!*s->cursor) return XPL_OK;
  *out = xpl_find_func(s, s->cursor);
  return *out ? XPL_OK : XPL_NOT_FOUND;
}

int xpl_step(xpl_state* s) {
  xpl_func_info_t* e = nullptr;
  int r = xpl_peek_func(s, &e);
  if (r != XPL_OK || !e) return r;
  // The keyword and following blanks are passed before the call, so the handler starts at its
  // first parameter.
  s->cursor += std::strlen(e->name);
  xpl_skip_blanks(s);
  r = e->func(s);
  if (r == XPL_END_IF) {
    r = XPL_OK;
    s->cond_depth = 0;
  }
  return r;
}

int xpl_run(xpl_state* s) {
  if (!s || !s->text) {
    std::fprintf(stderr, "xpl: Empty program\n");
    return XPL_NOT_FOUND;
  }
  int r = XPL_OK;
  while (*s->cursor && r == XPL_OK) r = xpl_step(s);
  return r;
}

// Consumes one leading comma even when the answer is XPL_NO_PARAM. A second comma means an empty
// parameter, and a keyword or the end of the text means there is none.
int xpl_has_param(xpl_state* s) {
  xpl_skip_blanks(s);
  if (_xpl_is_comma(*s->cursor)) {
    ++s->cursor;
    xpl_skip_blanks(s);
    if (_xpl_is_comma(*s->cursor)) return XPL_NO_PARAM;
  }
  if (!*s->cursor || xpl_find_func(s, s->cursor)) return XPL_NO_PARAM;
  return XPL_OK;
}

int xpl_pop_string(xpl_state* s, char* buffer, size_t size) { return popFixed(s, buffer, size); }

int xpl_pop_token(xpl_state* s, xpl_buffer* out, int* quoted, int* escaped) {
  Sink sink{out->data, 0, out->capacity, out};
  int r = popInto(s, sink, quoted, escaped);
  // Written back on failure too, because the block may have been reallocated before the error and
  // the caller's old pointer would be stale.
  out->data = sink.data;
  out->capacity = sink.capacity;
  out->size = r == XPL_OK ? sink.size : 0;
  return r;
}

// Pops a token and converts it whole with `convert(text, &end)`.
template <class T, class Convert>
static int popNumber(xpl_state* s, T* out, Convert convert) {
  // Holds tokens of up to 31 characters; longer ones return XPL_BUFFER_TOO_SMALL.
  char buf[32];
  int r = popFixed(s, buf, sizeof buf);
  if (r != XPL_OK) return r;
  char* end = nullptr;
  *out = convert(buf, &end);
  // Rejects an empty token and trailing characters: "12x" stores 12 but returns XPL_NOT_NUMBER,
  // with the token already consumed.
  return (end == buf || *end) ? XPL_NOT_NUMBER : XPL_OK;
}

int xpl_pop_long(xpl_state* s, long* out) {
  // Base 0 lets the prefix decide: "0x10" gives 16 and "010" gives 8.
  return popNumber(s, out, [](const char* t, char** end) { return xpl_strtol(t, end, 0); });
}

int xpl_pop_double(xpl_state* s, double* out) { return popNumber(s, out, xpl_strtod); }

int xpl_push_bool(xpl_state* s, int value) {
  switch (s->bool_mode) {
    case XPL_BOOL_SET: s->bool_register = value ? 1 : 0; break;
    case XPL_BOOL_OR: s->bool_register = (s->bool_register || value) ? 1 : 0; break;
    case XPL_BOOL_AND: s->bool_register = (s->bool_register && value) ? 1 : 0; break;
    case XPL_BOOL_NOT: s->bool_register = value ? 0 : 1; break;
    default:
      std::fprintf(stderr, "xpl: Unknow boolean composing type\n");
      return -1;
  }
  return 0;
}

int _xpl_core_if(xpl_state* s) {
  ++s->cond_depth;
  s->bool_register = 0;
  s->bool_mode = XPL_BOOL_SET;
  return 0;
}

int _xpl_core_or(xpl_state* s) {
  s->bool_mode = XPL_BOOL_OR;
  return 0;
}

int _xpl_core_and(xpl_state* s) {
  s->bool_mode = XPL_BOOL_AND;
  return 0;
}

int _xpl_core_not(xpl_state* s) {
  s->bool_mode = XPL_BOOL_NOT;
  return 0;
}

int _xpl_core_then(xpl_state* s) {
  if (!s->bool_register) {
    // Leaves the cursor on the next branch word or "endif", which then runs as an ordinary step.
    skipIfcondBody(s, true);
    return 0;
  }
  s->bool_register = 0;
  s->bool_mode = XPL_BOOL_SET;
  // Branch words of nested conditionals (deeper than this one) run as steps.
  const int depth = s->cond_depth;
  for (;;) {
    xpl_skip_blanks(s);
    if (!*s->cursor) return 0;
    xpl_func_info_t* e = xpl_find_func(s, s->cursor);
    // With depth 1, an inner "if" raises cond_depth to 2, so its "else" runs as a step; once its
    // "endif" restores 1, the next branch word ends this body.
    if (e && isBranchWord(e->func, true) && s->cond_depth <= depth) break;
    int r = xpl_step(s);
    if (r != XPL_OK) return r;
  }
  // Passes the remaining branches but stops at "endif", so that its handler still runs and lowers
  // the depth.
  skipIfcondBody(s, false);
  return 0;
}

int _xpl_core_elseif(xpl_state* s) {
  s->pfunc_hack += 743;
  s->bool_register = 0;
  s->bool_mode = XPL_BOOL_SET;
  return 0;
}

int _xpl_core_else(xpl_state* s) {
  s->pfunc_hack += 750;
  return 0;
}

int _xpl_core_endif(xpl_state* s) {
  s->pfunc_hack += 757;
  if (s->cond_depth > 0) --s->cond_depth;
  return 0;
}

int _xpl_core_yield(xpl_state*) { return XPL_YIELD; }
