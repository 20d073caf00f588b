#pragma once
// A small cursor-based scanner and keyword interpreter: skips blanks and
// single-quoted comments, finds keywords in a sorted table and calls their
// handlers, and pops bare or double-quoted tokens. Texts are zero-terminated;
// no read goes past the terminator.
#include <cstddef>

struct xpl_state;

typedef int (*xpl_func_t)(xpl_state* s);
typedef bool (*xpl_char_pred_t)(unsigned char c);
// Consumes one escape sequence at `in` (which points at the escape character),
// writes its expansion (at most XPL_ESCAPE_MAX bytes) at `out`; both cursors
// move on. Non-zero on success.
typedef int (*xpl_escape_parse_t)(char*& out, const char*& in);

enum { XPL_ESCAPE_MAX = 4 };

struct xpl_func_info_t {
  const char* name;
  xpl_func_t func;
};

// Results of the scanner operations.
enum xpl_status_t {
  XPL_OK = 0,
  XPL_YIELD = 1,
  XPL_NOT_FOUND = 2,        // the word at the cursor is not a keyword
  XPL_BUFFER_TOO_SMALL = 3, // the token does not fit the caller's buffer
  XPL_NOT_COMMENT = 4,
  XPL_NO_PARAM = 5,
  XPL_NOT_NUMBER = 6,       // characters left after the number
  XPL_BAD_ESCAPE = 7,
  XPL_END_IF = 8,           // a handler's "done with a conditional" result
  XPL_UNTERMINATED = 9,     // a double-quoted token without its closing quote
  XPL_NO_MEMORY = 10
};

// Boolean composition modes of the register.
enum { XPL_BOOL_SET = 0, XPL_BOOL_OR = 1, XPL_BOOL_AND = 2, XPL_BOOL_NOT = 3 };

struct xpl_state {
  xpl_func_info_t* table;
  int table_count;
  const char* text;
  const char* cursor;
  int bool_mode;
  int bool_register;
  int cond_depth;
  xpl_char_pred_t separator;
  xpl_char_pred_t escape_detect;
  xpl_escape_parse_t escape_parse;
  void* userdata;
  int close_report;
  int pfunc_hack;
  // Separator class of every byte, built from the predicate when opened.
  unsigned char sepmap[256];
  // Bytes that end a run inside double quotes (quote, terminator, escapes),
  // built for the escape detector `escmap_for`.
  xpl_char_pred_t escmap_for;
  int escmap_ready;
  unsigned char escmap[256];
};

// A growable token buffer for callers that pop tokens of any length.
struct xpl_buffer {
  char* data;
  size_t size;
  size_t capacity;
};
void xpl_buffer_free(xpl_buffer* b);

int xpl_open(xpl_state* s, xpl_func_info_t* table, xpl_char_pred_t separator);
int xpl_close(xpl_state* s);
int xpl_load(xpl_state* s, const char* text);
int xpl_reload(xpl_state* s);
int xpl_unload(xpl_state* s);
int xpl_run(xpl_state* s);
int xpl_step(xpl_state* s);
int xpl_peek_func(xpl_state* s, xpl_func_info_t** out);
int xpl_skip_comment(xpl_state* s);
int xpl_has_param(xpl_state* s);
int xpl_pop_string(xpl_state* s, char* buffer, size_t size);
int xpl_pop_long(xpl_state* s, long* out);
int xpl_pop_double(xpl_state* s, double* out);
int xpl_push_bool(xpl_state* s, int value);
// Pops the next token into a growable buffer (any length). `quoted` and
// `escaped` (optional) tell whether it was double-quoted and held escapes.
// On failure the cursor stays where it was.
int xpl_pop_token(xpl_state* s, xpl_buffer* out, int* quoted, int* escaped);
// Builds `escmap` for the current escape detector (when it is not yet).
void xpl_ready_escape_map(xpl_state* s);
// Skips blanks and comments.
void xpl_skip_blanks(xpl_state* s);
// The keyword entry whose name stands at `text`, or null.
xpl_func_info_t* xpl_find_func(xpl_state* s, const char* text);

bool _xpl_is_blank(int c);
bool _xpl_is_comma(int c);
bool _xpl_is_colon(int c);
bool _xpl_is_squote(int c);
bool _xpl_is_dquote(int c);
bool _xpl_is_exclamation(int c);
bool _xpl_is_separator(int c, xpl_char_pred_t extra);
int _xpl_trim(const char*& cursor);
int _xpl_strcmp(const char* text, const char* name);

// Conditional words a keyword table may register.
int _xpl_core_if(xpl_state* s);
int _xpl_core_or(xpl_state* s);
int _xpl_core_and(xpl_state* s);
int _xpl_core_not(xpl_state* s);
int _xpl_core_then(xpl_state* s);
int _xpl_core_elseif(xpl_state* s);
int _xpl_core_else(xpl_state* s);
int _xpl_core_endif(xpl_state* s);
int _xpl_core_yield(xpl_state* s);

// Number conversion in the classic locale, whatever the process locale is.
long xpl_strtol(const char* text, char** end, int base);
double xpl_strtod(const char* text, char** end);
