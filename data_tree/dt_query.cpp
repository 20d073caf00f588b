// The query language: statements compiled once from text (from, where,
// select, orderby) and run on any value.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "data_tree/dt_internal.h"

namespace {

enum PathKind { PATH_KEY = 0, PATH_POSITION = 1, PATH_THIS = 2, PATH_LEN = 3 };
enum OperandKind { OPERAND_NESTED = 0, OPERAND_EXPR = 1, OPERAND_PATH = 2, OPERAND_CTOR = 3,
                   OPERAND_INVALID = 4 };
enum TokenKind { TK_END = 0, TK_LPAREN = 1, TK_RPAREN = 2, TK_LT = 3, TK_GT = 4, TK_LE = 5,
                 TK_GE = 6, TK_EQ = 7, TK_NE = 8, TK_AND = 9, TK_OR = 10, TK_IS = 11,
                 TK_HAS = 12, TK_PATH = 13, TK_LITERAL = 14, TK_TRUTH = 15 };

struct PathNode {
  int kind;
  _dt_value_t* key;  // also kept for _this_ and _len_, which may be real member names
  int32_t position;
};

struct Path {
  PathNode* nodes;
  uint32_t count;
};

struct Ctor {
  _dt_value_t** names;
  Path** paths;
  uint32_t count;
};

struct Token {
  int kind;
  _dt_value_t* literal;
  Path* path;
};

struct Expr {
  Token* tokens;
  uint32_t count;
  bool invalid;  // a part could not be compiled
};

struct Statement {
  xpl_func_t opcode;
  int kind;
  void* operand;  // null when the operand failed to compile
};

const int kKeywordCount = 30;

}  // namespace

struct _dt_command_t {
  xpl_state scanner;
  Statement* statements;
  uint32_t count;
  uint32_t* current;
  dt_parse_error_t on_error;
  int compiled;
  _dt_value_t* target;
  _dt_value_t* result;
  uint32_t status;
  int where;
  int depth;         // how many from statements enclose this command
  uint32_t refused;  // a compile failure that no run can get past (DTQ_TOO_DEEP)
  RBTree* names;
  xpl_func_info_t keywords[kKeywordCount + 1];
};

namespace {

// ---- small helpers ----

template <class T>
bool append(T*& items, uint32_t& count, const T& item) {
  void* p = items;
  size_t size = (size_t(count) + 1) * sizeof(T);
  void* q = p ? dt_realloc(&p, size) : dt_malloc(size);
  if (!q) return false;
  items = static_cast<T*>(q);
  items[count++] = item;
  return true;
}

template <class T>
void freeBlock(T*& p) {
  if (p) {
    void* v = p;
    dt_free(&v);
    p = nullptr;
  }
}

void destroyValue(_dt_value_t*& v) {
  if (v) dt_destroy_value(DT_NO_DATATREE, v);
  v = nullptr;
}

bool isCommandSeparator(unsigned char c) {
  return dt_is_separator_char(c) || c == '(' || c == ')' || c == ',' || c == '.' || c == '<' ||
         c == '=' || c == '>';
}

_dt_command_t* commandOf(xpl_state* s) { return static_cast<_dt_command_t*>(s->userdata); }

void reportAt(_dt_command_t* c, xpl_state* s, uint32_t status) {
  dt_report_error(c->on_error, status, dt_query_status_message(status), s->text, s->cursor);
}

// One text-form value at the cursor, ended by the query separators; null when
// nothing could be read.
_dt_value_t* parseQueryValue(_dt_command_t* c, xpl_state* s) {
  _dt_value_t* v = nullptr;
  int n = dt_create_value_ex(DT_NO_DATATREE, &v, isCommandSeparator, c->on_error, s->cursor);
  if (n <= 0) {
    destroyValue(v);
    return nullptr;
  }
  s->cursor += n;
  return v;
}

bool isString(const _dt_value_t* v, const char* s) {
  return v->type == DT_STRING && std::strcmp(v->payload.str->chars, s) == 0;
}

void destroyPath(Path* p) {
  if (!p) return;
  for (uint32_t i = 0; i < p->count; ++i) destroyValue(p->nodes[i].key);
  freeBlock(p->nodes);
  freeBlock(p);
}

void destroyExpr(Expr* e) {
  if (!e) return;
  for (uint32_t i = 0; i < e->count; ++i) {
    destroyValue(e->tokens[i].literal);
    destroyPath(e->tokens[i].path);
  }
  freeBlock(e->tokens);
  freeBlock(e);
}

void destroyCtor(Ctor* c) {
  if (!c) return;
  for (uint32_t i = 0; i < c->count; ++i) {
    destroyValue(c->names[i]);
    destroyPath(c->paths[i]);
  }
  freeBlock(c->names);
  freeBlock(c->paths);
  freeBlock(c);
}

template <class T>
T* newZeroed() {
  T* p = static_cast<T*>(dt_malloc(sizeof(T)));
  if (p) std::memset(p, 0, sizeof(T));
  return p;
}

// ---- compiling ----

int stmtFrom(xpl_state* s);
int stmtWhere(xpl_state* s);
int stmtSelect(xpl_state* s);
int stmtOrderby(xpl_state* s);
int stmtIgnored(xpl_state*) { return 0; }

bool hasSelect(const _dt_command_t* c) {
  for (uint32_t i = 0; i < c->count; ++i)
    if (c->statements[i].opcode == stmtSelect) return true;
  return false;
}

void destroyOperand(int kind, void* operand) {
  if (!operand) return;
  switch (kind) {
    case OPERAND_NESTED: dt_destroy_command(static_cast<_dt_command_t*>(operand)); break;
    case OPERAND_EXPR: destroyExpr(static_cast<Expr*>(operand)); break;
    case OPERAND_PATH: destroyPath(static_cast<Path*>(operand)); break;
    case OPERAND_CTOR: destroyCtor(static_cast<Ctor*>(operand)); break;
    default: break;
  }
}

void addStatement(_dt_command_t* c, xpl_func_t op, int kind, void* operand) {
  if (!append(c->statements, c->count, Statement{op, kind, operand})) {
    c->status = DTQ_OUT_OF_MEMORY;
    destroyOperand(kind, operand);  // the operand cannot be kept
  }
}

// A chain of .key and <position> steps; null when no step could be compiled.
Path* compilePath(_dt_command_t* c, xpl_state* s) {
  Path* p = newZeroed<Path>();
  if (!p) return nullptr;
  while (*s->cursor == '.' || *s->cursor == '<') {
    PathNode node{PATH_KEY, nullptr, 0};
    if (*s->cursor == '.') {
      ++s->cursor;
      node.key = parseQueryValue(c, s);
      if (!node.key) break;
      if (isString(node.key, "_this_")) node.kind = PATH_THIS;
      else if (isString(node.key, "_len_")) node.kind = PATH_LEN;
    } else {
      ++s->cursor;
      xpl_skip_blanks(s);
      long position = 0;
      int r = xpl_pop_long(s, &position);
      xpl_skip_blanks(s);
      if (r != XPL_OK || *s->cursor != '>' || position < INT32_MIN || position > INT32_MAX) {
        reportAt(c, s, DTQ_RIGHT_ANGLE_EXPECTED);
        break;
      }
      ++s->cursor;
      node.kind = PATH_POSITION;
      node.position = int32_t(position);
    }
    if (!append(p->nodes, p->count, node)) {
      destroyValue(node.key);
      break;
    }
    xpl_skip_blanks(s);
  }
  if (p->count == 0) {
    destroyPath(p);
    return nullptr;
  }
  return p;
}

Ctor* compileCtor(_dt_command_t* c, xpl_state* s) {
  Ctor* ctor = newZeroed<Ctor>();
  if (!ctor) return nullptr;
  for (;;) {
    _dt_value_t* name = parseQueryValue(c, s);
    if (!name) break;
    xpl_skip_blanks(s);
    if (*s->cursor != '=') {
      reportAt(c, s, DTQ_EQUAL_SIGN_EXPECTED);
      destroyValue(name);
      break;
    }
    ++s->cursor;
    xpl_skip_blanks(s);
    Path* path = compilePath(c, s);
    if (!path) {
      destroyValue(name);
      break;
    }
    xpl_skip_blanks(s);
    uint32_t n = ctor->count;
    if (!append(ctor->names, n, name) || !append(ctor->paths, ctor->count, path)) {
      destroyValue(name);
      destroyPath(path);
      break;
    }
    if (*s->cursor != ',') return ctor;
    ++s->cursor;
    xpl_skip_blanks(s);
  }
  destroyCtor(ctor);
  return nullptr;
}

bool endsWord(char c) {
  return c == 0 || _xpl_is_separator((unsigned char)c, isCommandSeparator);
}

int operatorAt(const char* p) {
  static const struct { const char* text; int kind; } ops[] = {
      {"le", TK_LE}, {"ge", TK_GE}, {"eq", TK_EQ}, {"ne", TK_NE}, {"lt", TK_LT}, {"gt", TK_GT},
      {"LE", TK_LE}, {"GE", TK_GE}, {"EQ", TK_EQ}, {"NE", TK_NE}, {"LT", TK_LT}, {"GT", TK_GT}};
  // Only a whole word is an operator: "level" or "next" stay literals.
  for (const auto& op : ops)
    if (p[0] == op.text[0] && p[1] == op.text[1] && endsWord(p[2])) return op.kind;
  return 0;
}

int wordOperatorAt(const char* p, size_t* length) {
  static const struct { const char* text; int kind; } words[] = {
      {"and", TK_AND}, {"AND", TK_AND}, {"or", TK_OR}, {"OR", TK_OR},
      {"is", TK_IS},   {"IS", TK_IS},   {"has", TK_HAS}, {"HAS", TK_HAS}};
  for (const auto& w : words) {
    size_t n = std::strlen(w.text);
    if (std::strncmp(p, w.text, n) != 0) continue;
    char after = p[n];
    if (after == 0 || _xpl_is_blank(after) || after == ',' || after == ':' || after == '\'' ||
        after == '"') {
      *length = n;
      return w.kind;
    }
  }
  return 0;
}

Expr* compileExpr(_dt_command_t* c, xpl_state* s) {
  Expr* e = newZeroed<Expr>();
  if (!e) return nullptr;
  for (;;) {
    xpl_skip_blanks(s);
    const char* p = s->cursor;
    if (!*p || *p == ',' || xpl_find_func(s, p)) break;
    Token t{0, nullptr, nullptr};
    size_t length = 2;
    if ((t.kind = operatorAt(p))) {
      s->cursor += 2;
    } else if (*p == '(' || *p == ')') {
      t.kind = *p == '(' ? TK_LPAREN : TK_RPAREN;
      ++s->cursor;
    } else if ((t.kind = wordOperatorAt(p, &length))) {
      s->cursor += length;
    } else if (*p == '.' || *p == '<') {
      t.kind = TK_PATH;
      t.path = compilePath(c, s);
    } else {
      t.kind = TK_LITERAL;
      t.literal = parseQueryValue(c, s);
    }
    if ((t.kind == TK_PATH && !t.path) || (t.kind == TK_LITERAL && !t.literal) ||
        !append(e->tokens, e->count, t)) {
      destroyPath(t.path);
      destroyValue(t.literal);
      e->invalid = true;
      break;
    }
  }
  return e;
}

int stmtFrom(xpl_state* s) {
  _dt_command_t* c = commandOf(s);
  xpl_func_info_t* next = xpl_find_func(s, s->cursor);
  if (next && next->func == stmtFrom) {
    // Each nested from compiles, runs and is destroyed one stack level deeper:
    // a command chaining more than DT_MAX_DEPTH froms is refused whole. This
    // one would be the (depth + 2)th.
    if (c->depth + 2 > DT_MAX_DEPTH) {
      c->refused = DTQ_TOO_DEEP;
      reportAt(c, s, DTQ_TOO_DEEP);
      s->cursor += std::strlen(s->cursor);
      return 0;
    }
    _dt_command_t* nested = nullptr;
    if (dt_create_command(&nested) != DTQ_OK) {
      addStatement(c, stmtFrom, OPERAND_INVALID, nullptr);
      return 0;
    }
    nested->on_error = c->on_error;
    nested->depth = c->depth + 1;
    s->userdata = nested;
    for (;;) {
      const char* before = s->cursor;
      xpl_func_info_t* e = nullptr;
      if (xpl_peek_func(s, &e) != XPL_OK) break;
      if (!e) {
        if (!*s->cursor || s->cursor == before) break;
        continue;  // a comma was consumed
      }
      if (hasSelect(nested) && (e->func == stmtSelect || e->func == stmtOrderby)) break;
      if (xpl_step(s) != XPL_OK) break;
    }
    nested->compiled = 1;
    if (nested->refused) c->refused = nested->refused;
    s->userdata = c;
    addStatement(c, stmtFrom, OPERAND_NESTED, nested);
  } else if (next) {
    addStatement(c, stmtFrom, OPERAND_INVALID, nullptr);
  } else {
    addStatement(c, stmtFrom, OPERAND_PATH, compilePath(c, s));
  }
  return 0;
}

int stmtWhere(xpl_state* s) {
  _dt_command_t* c = commandOf(s);
  const char* p = s->cursor;
  if (!*p || *p == ',' || xpl_find_func(s, p)) {
    c->status = DTQ_EXPRESSION_EXPECTED;
    addStatement(c, stmtWhere, OPERAND_EXPR, nullptr);
    return 0;
  }
  addStatement(c, stmtWhere, OPERAND_EXPR, compileExpr(c, s));
  return 0;
}

int stmtSelect(xpl_state* s) {
  _dt_command_t* c = commandOf(s);
  if (*s->cursor == '.' || *s->cursor == '<') addStatement(c, stmtSelect, OPERAND_PATH, compilePath(c, s));
  else addStatement(c, stmtSelect, OPERAND_CTOR, compileCtor(c, s));
  return 0;
}

int stmtOrderby(xpl_state* s) {
  _dt_command_t* c = commandOf(s);
  addStatement(c, stmtOrderby, OPERAND_PATH, compilePath(c, s));
  return 0;
}

const xpl_func_info_t kKeywords[kKeywordCount] = {
    {"create", stmtIgnored}, {"CREATE", stmtIgnored}, {"insert", stmtIgnored},
    {"INSERT", stmtIgnored}, {"delete", stmtIgnored}, {"DELETE", stmtIgnored},
    {"update", stmtIgnored}, {"UPDATE", stmtIgnored}, {"value", stmtIgnored},
    {"VALUE", stmtIgnored},  {"open", stmtIgnored},   {"OPEN", stmtIgnored},
    {"close", stmtIgnored},  {"CLOSE", stmtIgnored},  {"sync", stmtIgnored},
    {"SYNC", stmtIgnored},   {"push", stmtIgnored},   {"PUSH", stmtIgnored},
    {"pop", stmtIgnored},    {"POP", stmtIgnored},    {"peek", stmtIgnored},
    {"PEEK", stmtIgnored},   {"from", stmtFrom},      {"FROM", stmtFrom},
    {"where", stmtWhere},    {"WHERE", stmtWhere},    {"select", stmtSelect},
    {"SELECT", stmtSelect},  {"orderby", stmtOrderby}, {"ORDERBY", stmtOrderby},
};

// ---- running ----

// A value reached by a path: inside the tree, or new and owned here.
struct Got {
  _dt_value_t* value = nullptr;
  bool owned = false;
  void release() {
    if (owned) destroyValue(value);
    value = nullptr;
    owned = false;
  }
};

uint32_t access(_dt_value_t* target, const Path* path, Got& got) {
  got = Got();
  _dt_value_t* cur = target;
  if (!cur) return DTQ_NOTHING;
  for (uint32_t i = 0; i < path->count; ++i) {
    const PathNode& n = path->nodes[i];
    if (n.kind == PATH_POSITION) {
      uint32_t pos = uint32_t(n.position);
      if (cur->type == DT_OBJECT) {
        _dt_object_t* o = cur->payload.obj;
        if (pos >= dt_count_of(o->count)) return DTQ_NOTHING;
        cur = &o->members[pos].value->value;
      } else if (cur->type == DT_ARRAY) {
        if (pos >= dt_count_of(cur->payload.arr.count)) return DTQ_NOTHING;
        cur = &cur->payload.arr.elems[pos];
      } else {
        return DTQ_ARRAY_OR_OBJECT_EXPECTED;
      }
      continue;
    }
    RBNode* member = nullptr;
    if (cur->type == DT_OBJECT && !dt_object_lookup(cur->payload.obj, n.key, &member))
      return DTQ_OUT_OF_MEMORY;
    if (member) {
      cur = &static_cast<_dt_indexed_value_t*>(member->info)->value;
    } else if (n.kind == PATH_LEN) {
      _dt_value_t* len = dt_new_value();
      if (!len) return DTQ_OUT_OF_MEMORY;
      len->type = DT_INT;
      len->payload.s32 = int32_t(dt_value_data_length(cur));
      got.value = len;
      got.owned = true;
      return DTQ_NEW_VALUE;
    } else if (n.kind == PATH_KEY) {
      return DTQ_NOTHING;
    }
  }
  got.value = cur;
  return DTQ_REFERENCE;
}

// A new holder with a copy of (or the content of) what a path reached.
_dt_value_t* takeCopy(Got& got) {
  _dt_value_t* v = nullptr;
  if (got.owned) {
    v = got.value;
    got.value = nullptr;
    got.owned = false;
  } else if ((v = dt_new_value()) && dt_clone_value(DT_NO_DATATREE, got.value, v) != DT_OK) {
    destroyValue(v);
  }
  return v;
}

uint32_t buildObject(_dt_value_t* target, const Ctor* ctor, _dt_value_t** out) {
  _dt_value_t* obj = dt_new_value();
  if (!obj || !dt_value_set_object(obj)) {
    destroyValue(obj);
    return DTQ_OUT_OF_MEMORY;
  }
  for (uint32_t i = 0; i < ctor->count; ++i) {
    Got got;
    uint32_t st = access(target, ctor->paths[i], got);
    if (st != DTQ_REFERENCE && st != DTQ_NEW_VALUE) {
      destroyValue(obj);
      return st;
    }
    _dt_value_t* key = dt_new_value();
    _dt_value_t* val = takeCopy(got);
    got.release();
    bool ok = key && val && dt_clone_value(DT_NO_DATATREE, ctor->names[i], key) == DT_OK;
    uint32_t r = ok ? uint32_t(dt_add_object_member(DT_NO_DATATREE, obj->payload.obj, key, val, nullptr))
                    : uint32_t(DT_OUT_OF_MEMORY);
    destroyValue(key);  // empty after a successful add
    destroyValue(val);
    if (r == DT_OUT_OF_MEMORY) {
      destroyValue(obj);
      return DTQ_OUT_OF_MEMORY;
    }
  }
  *out = obj;
  return DTQ_NEW_VALUE;
}

uint32_t runSelect(const Statement& st, _dt_value_t* target, Got& got) {
  got = Got();
  if (!st.operand) return st.kind == OPERAND_PATH ? DTQ_PATH_EXPECTED : DTQ_CONSTRUCTOR_EXPECTED;
  if (st.kind == OPERAND_PATH) return access(target, static_cast<Path*>(st.operand), got);
  _dt_value_t* v = nullptr;
  uint32_t r = buildObject(target, static_cast<Ctor*>(st.operand), &v);
  if (r == DTQ_NEW_VALUE) {
    got.value = v;
    got.owned = true;
  }
  return r;
}

// ---- expressions ----

const char kPrecede[5][13] = {
    // end ( ) lt gt le ge eq ne and or is has
    {'=', '<', '>', '<', '<', '<', '<', '<', '<', '<', '<', '<', '<'},  // end
    {' ', '<', '=', '<', '<', '<', '<', '<', '<', '<', '<', '<', '<'},  // (
    {'>', ' ', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>'},  // )
    {'>', '<', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>', '>'},  // comparisons
    {'>', '<', '>', '<', '<', '<', '<', '<', '<', '>', '>', '>', '>'},  // and or is has
};

int precedeRow(int op) { return op <= TK_RPAREN ? op : (op <= TK_NE ? 3 : 4); }

struct Operand {
  int kind;  // TK_PATH, TK_LITERAL or TK_TRUTH
  const Token* token;
  bool truth;
};

struct TypeName {
  const char* name;
  uint32_t low, high;
};
const TypeName kTypeNames[] = {
    {"null_t", 0, 0},      {"bool_t", 1, 1},      {"byte_t", 2, 2},      {"ubyte_t", 3, 3},
    {"short_t", 4, 4},     {"ushort_t", 5, 5},    {"int_t", 6, 6},       {"uint_t", 7, 7},
    {"long_t", 8, 8},      {"ulong_t", 9, 9},     {"single_t", 10, 10},  {"double_t", 11, 11},
    {"string_t", 12, 12},  {"object_t", 13, 13},  {"array_t", 14, 14},  {"integer_t", 2, 9},
    {"float_t", 10, 11},   {"number_t", 2, 11},
};

bool isType(const _dt_value_t* v, const _dt_value_t* name) {
  if (name->type != DT_STRING) {
    dt_usage_error("the type name is a string", __FILE__, __LINE__);
    return false;
  }
  for (const TypeName& t : kTypeNames) {
    char upper[16];
    size_t n = std::strlen(t.name);
    for (size_t i = 0; i <= n; ++i) upper[i] = char(std::toupper((unsigned char)t.name[i]));
    if (_xpl_strcmp(name->payload.str->chars, t.name) == 0 ||
        _xpl_strcmp(name->payload.str->chars, upper) == 0)
      return v->type >= t.low && v->type <= t.high;
  }
  dt_usage_error("a known type name", __FILE__, __LINE__);
  return false;
}

// Resolves an operand to a value (or a truth); false when a path reaches nothing.
bool resolve(const Operand& o, _dt_value_t* target, Got& got) {
  got = Got();
  if (o.kind == TK_LITERAL) {
    got.value = o.token->literal;
    return true;
  }
  if (o.kind == TK_PATH) {
    uint32_t st = access(target, o.token->path, got);
    return st == DTQ_REFERENCE || st == DTQ_NEW_VALUE;
  }
  return true;
}

bool apply(int op, const Operand& l, const Operand& r, _dt_value_t* target, uint32_t* status) {
  if (op <= TK_NE && (l.kind == TK_TRUTH || r.kind == TK_TRUTH)) {
    *status = DTQ_INVALID_EXPRESSION;
    return false;
  }
  Got lv, rv;
  bool result = false;
  if (resolve(l, target, lv) && resolve(r, target, rv)) {
    bool lt = l.kind == TK_TRUTH ? l.truth : true;
    bool rt = r.kind == TK_TRUTH ? r.truth : true;
    int c = (op <= TK_NE) ? dt_value_cmp(lv.value, rv.value, false) : 0;
    switch (op) {
      case TK_LT: result = c < 0; break;
      case TK_GT: result = c > 0; break;
      case TK_LE: result = c <= 0; break;
      case TK_GE: result = c >= 0; break;
      case TK_EQ: result = c == 0; break;
      case TK_NE: result = c != 0; break;
      case TK_AND: result = lt && rt; break;
      case TK_OR: result = lt || rt; break;
      case TK_IS: result = lv.value && rv.value && isType(lv.value, rv.value); break;
      case TK_HAS:
        if (lv.value && rv.value && lv.value->type == DT_OBJECT) {
          RBNode* member = nullptr;
          if (!dt_object_lookup(lv.value->payload.obj, rv.value, &member)) *status = DTQ_OUT_OF_MEMORY;
          result = member != nullptr;
        }
        break;
      default: break;
    }
  }
  lv.release();
  rv.release();
  return result;
}

bool evaluate(const Expr* e, _dt_value_t* target, uint32_t* status) {
  if (!e) {
    *status = DTQ_EXPRESSION_EXPECTED;
    return false;
  }
  if (e->invalid || e->count == 0) {
    *status = DTQ_INVALID_EXPRESSION;
    return false;
  }
  // Both stacks hold at most one entry per token, plus the end marker.
  size_t cap = size_t(e->count) + 1;
  int* ops = static_cast<int*>(dt_malloc(cap * sizeof(int)));
  Operand* vals = static_cast<Operand*>(dt_malloc(cap * sizeof(Operand)));
  bool result = false;
  *status = DTQ_OK;
  if (!ops || !vals) {
    *status = DTQ_OUT_OF_MEMORY;
  } else {
    size_t nops = 0, nvals = 0;
    ops[nops++] = TK_END;
    uint32_t i = 0;
    while (*status == DTQ_OK) {
      int cur = i < e->count ? e->tokens[i].kind : TK_END;
      if (cur == TK_END && ops[nops - 1] == TK_END) break;
      if (cur == TK_PATH || cur == TK_LITERAL) {
        vals[nvals++] = Operand{cur, &e->tokens[i], false};
        ++i;
        continue;
      }
      char rel = kPrecede[precedeRow(ops[nops - 1])][cur];
      if (rel == '<' && nops < cap) {
        ops[nops++] = cur;
        ++i;
      } else if (rel == '=' && nops > 1) {
        --nops;
        ++i;
      } else if (rel == '>' && ops[nops - 1] > TK_RPAREN && nvals >= 2) {
        int op = ops[--nops];
        Operand r = vals[--nvals];
        Operand l = vals[--nvals];
        bool t = apply(op, l, r, target, status);
        vals[nvals++] = Operand{TK_TRUTH, nullptr, t};
      } else {
        *status = DTQ_INVALID_EXPRESSION;  // no relation: unmatched parenthesis, missing operand
      }
    }
    if (*status == DTQ_OK) {
      if (nvals == 0) {
        *status = DTQ_INVALID_EXPRESSION;
      } else {
        const Operand& top = vals[nvals - 1];
        Got got;
        // A lone path operand is true when the path reaches a value.
        result = top.kind == TK_TRUTH ? top.truth : resolve(top, target, got);
        got.release();
      }
    }
  }
  freeBlock(ops);
  freeBlock(vals);
  return result;
}

// ---- sorting ----

bool isIntegerType(uint32_t t) { return t >= DT_BYTE && t <= DT_ULONG; }

int64_t integerValue(const _dt_value_t* v) {
  switch (v->type) {
    case DT_BYTE:
    case DT_UBYTE: return v->payload.u8;
    case DT_SHORT: return v->payload.s16;
    case DT_USHORT: return v->payload.u16;
    case DT_INT:
    case DT_LONG: return v->payload.s32;
    default: return v->payload.u32;
  }
}

// Sort keys compare strictly, except that integers compare by value.
int orderCompare(const _dt_value_t* a, const _dt_value_t* b) {
  if (isIntegerType(a->type) && isIntegerType(b->type)) {
    int64_t x = integerValue(a), y = integerValue(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return dt_value_cmp(a, b, true);
}

void swapIdx(uint32_t* perm, uint32_t a, uint32_t b) {
  uint32_t t = perm[a];
  perm[a] = perm[b];
  perm[b] = t;
}

void quicksort(uint32_t* perm, _dt_value_t** keys, int64_t lo, int64_t hi) {
  while (lo < hi) {
    swapIdx(perm, uint32_t(lo), uint32_t((lo + hi) / 2));
    const _dt_value_t* pivot = keys[perm[lo]];
    int64_t i = lo + 1, j = hi;
    while (i <= j) {
      while (i <= hi && orderCompare(keys[perm[i]], pivot) <= 0) ++i;
      while (j >= lo && orderCompare(keys[perm[j]], pivot) > 0) --j;
      if (i < j) swapIdx(perm, uint32_t(i), uint32_t(j));
    }
    swapIdx(perm, uint32_t(lo), uint32_t(j));
    // Recurse into the smaller side only, so the depth stays logarithmic.
    if (j - lo < hi - j) {
      quicksort(perm, keys, lo, j - 1);
      lo = j + 1;
    } else {
      quicksort(perm, keys, j + 1, hi);
      hi = j - 1;
    }
  }
}

// Sorts the elements of `array` by the key each yields for `path`. Keys may
// point into the elements, so an index permutation is sorted and the
// elements are moved once at the end.
uint32_t sortArray(_dt_value_t* array, const Path* path) {
  _dt_array_t* a = &array->payload.arr;
  uint32_t n = dt_count_of(a->count);
  if (n < 2) return DTQ_OK;
  Got* keys = static_cast<Got*>(dt_malloc(n * sizeof(Got)));
  _dt_value_t** keyValues = static_cast<_dt_value_t**>(dt_malloc(n * sizeof(_dt_value_t*)));
  uint32_t* perm = static_cast<uint32_t*>(dt_malloc(n * sizeof(uint32_t)));
  _dt_value_t* sorted = static_cast<_dt_value_t*>(dt_malloc(n * sizeof(_dt_value_t)));
  uint32_t status = (keys && keyValues && perm && sorted) ? DTQ_OK : DTQ_OUT_OF_MEMORY;
  uint32_t made = 0;
  for (; status == DTQ_OK && made < n; ++made) {
    new (&keys[made]) Got();
    uint32_t st = access(&a->elems[made], path, keys[made]);
    if (st != DTQ_REFERENCE && st != DTQ_NEW_VALUE) status = st == DTQ_OUT_OF_MEMORY ? st : DTQ_NOTHING;
    keyValues[made] = keys[made].value;
    perm[made] = made;
  }
  if (status == DTQ_OK) {
    quicksort(perm, keyValues, 0, int64_t(n) - 1);
    for (uint32_t i = 0; i < n; ++i) sorted[i] = a->elems[perm[i]];
    std::memcpy(a->elems, sorted, n * sizeof(_dt_value_t));
  }
  for (uint32_t i = 0; i < made; ++i) keys[i].release();
  freeBlock(keys);
  freeBlock(keyValues);
  freeBlock(perm);
  freeBlock(sorted);
  return status;
}

// ---- statements ----

uint32_t runCommand(_dt_command_t* c, _dt_value_t* target, Got& result);

uint32_t runFrom(_dt_command_t* c, uint32_t index, _dt_value_t* target, Got& result) {
  const Statement& from = c->statements[index];
  const Statement* where = nullptr;
  const Statement* select = nullptr;
  const Statement* orderby = nullptr;
  for (uint32_t i = index + 1; i < c->count; ++i) {
    const Statement& st = c->statements[i];
    if (st.opcode == stmtWhere) where = &st;
    else if (st.opcode == stmtSelect) select = &st;
    else if (st.opcode == stmtOrderby) orderby = &st;
  }
  Got source;
  uint32_t st = DTQ_OK;
  if (from.kind == OPERAND_INVALID) return DTQ_MISPLACED_STATEMENT;
  if (!from.operand) return DTQ_PATH_EXPECTED;
  if (from.kind == OPERAND_NESTED) {
    st = runCommand(static_cast<_dt_command_t*>(from.operand), target, source);
  } else {
    st = access(target, static_cast<Path*>(from.operand), source);
  }
  if (st == DTQ_OUT_OF_MEMORY) return st;
  if (!source.value || source.value->type != DT_ARRAY) {
    source.release();
    return DTQ_ARRAY_EXPECTED;
  }
  if (!select) {
    source.release();
    return DTQ_MISPLACED_STATEMENT;
  }
  _dt_value_t* out = dt_new_value();
  if (!out) {
    source.release();
    return DTQ_OUT_OF_MEMORY;
  }
  out->type = DT_ARRAY;
  _dt_array_t* elems = &source.value->payload.arr;
  uint32_t status = DTQ_NEW_VALUE;
  c->where = where != nullptr;
  for (uint32_t i = 0; i < dt_count_of(elems->count) && status == DTQ_NEW_VALUE; ++i) {
    _dt_value_t* e = &elems->elems[i];
    if (where) {
      uint32_t ws = DTQ_OK;
      bool keep = evaluate(static_cast<Expr*>(where->operand), e, &ws);
      if (ws != DTQ_OK) {
        status = ws;
        break;
      }
      if (!keep) continue;
    }
    Got got;
    uint32_t ss = runSelect(*select, e, got);
    if (ss == DTQ_REFERENCE || ss == DTQ_NEW_VALUE) {
      _dt_value_t* v = takeCopy(got);
      if (!v || dt_add_array_elem(DT_NO_DATATREE, &out->payload.arr, v, nullptr) != DT_OK)
        status = DTQ_OUT_OF_MEMORY;
      destroyValue(v);
    } else if (ss == DTQ_OUT_OF_MEMORY) {
      status = ss;
    }
    got.release();
  }
  c->where = 0;
  if (status == DTQ_NEW_VALUE && orderby) {
    uint32_t os = orderby->operand ? sortArray(out, static_cast<Path*>(orderby->operand))
                                   : uint32_t(DTQ_PATH_EXPECTED);
    if (os != DTQ_OK) status = os;
  }
  source.release();
  if (status != DTQ_NEW_VALUE) {
    destroyValue(out);
    return status;
  }
  result.value = out;
  result.owned = true;
  return DTQ_NEW_VALUE;
}

uint32_t runCommand(_dt_command_t* c, _dt_value_t* target, Got& result) {
  result = Got();
  if (c->refused) {
    c->status = c->refused;
    c->result = nullptr;
    return c->refused;
  }
  c->target = target;
  uint32_t status = c->status;
  for (uint32_t i = 0; i < c->count;) {
    const Statement& st = c->statements[i];
    result.release();  // an earlier statement's new value is superseded
    if (st.opcode == stmtSelect) {
      status = runSelect(st, target, result);
      ++i;
    } else if (st.opcode == stmtFrom) {
      status = runFrom(c, i, target, result);
      i = c->count;
    } else {
      status = DTQ_MISPLACED_STATEMENT;  // where and orderby belong to a from
      break;
    }
    if (status != DTQ_REFERENCE && status != DTQ_NEW_VALUE) result = Got();
  }
  c->status = status;
  c->result = result.value;
  c->target = result.value;
  return status;
}

}  // namespace

int dt_create_command(dt_command_d** out) {
  DT_CHECK(out, DTQ_OUT_OF_MEMORY);
  _dt_command_t* c = newZeroed<_dt_command_t>();
  *out = c;
  if (!c) return DTQ_OUT_OF_MEMORY;
  c->names = dt_rbtree_create([](const void* a, const void* b) {
    int r = std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  });
  if (!c->names) {
    freeBlock(c);
    *out = nullptr;
    return DTQ_OUT_OF_MEMORY;
  }
  return DTQ_OK;
}

int dt_parse_command(dt_command_d* c, dt_parse_error_t on_error, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = dt_parse_command_v(c, on_error, format, args);
  va_end(args);
  return r;
}

int dt_parse_command_v(dt_command_d* c, dt_parse_error_t on_error, const char* format,
                       va_list args) {
  DT_CHECK(c && format, 0);
  c->on_error = on_error;
  c->compiled = 0;
  c->refused = 0;
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return 0;
  // The text gets a buffer of its own size: long commands are neither cut nor overrun.
  char* text = static_cast<char*>(dt_malloc(size_t(n) + 1));
  if (!text) return 0;
  std::vsnprintf(text, size_t(n) + 1, format, args);
  std::memcpy(c->keywords, kKeywords, sizeof kKeywords);
  c->keywords[kKeywordCount] = xpl_func_info_t{nullptr, nullptr};
  xpl_open(&c->scanner, c->keywords, dt_is_separator_char);
  c->scanner.close_report = 0;
  c->scanner.userdata = c;
  xpl_load(&c->scanner, text);
  xpl_run(&c->scanner);
  int consumed = int(c->scanner.cursor - text);
  xpl_unload(&c->scanner);
  c->compiled = 1;
  void* p = text;
  dt_free(&p);
  return consumed;
}

int dt_query(dt_value_d* target, dt_command_d* c, dt_value_d** out_result) {
  DT_CHECK(c, DTQ_NOTHING);
  Got result;
  uint32_t status = runCommand(c, target, result);
  if (out_result) *out_result = result.value;
  return int(status);
}

dt_value_d* dt_last_queried(dt_command_d* c) {
  DT_CHECK(c, nullptr);
  return c->result;
}

void dt_destroy_command(dt_command_d* c) {
  DT_CHECK(c);
  xpl_close(&c->scanner);
  for (uint32_t i = 0; i < c->count; ++i) destroyOperand(c->statements[i].kind, c->statements[i].operand);
  freeBlock(c->statements);
  dt_rbtree_destroy(c->names);
  freeBlock(c);
}
