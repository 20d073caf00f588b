/*
 * Wraps the flat dt_ interface in objects that own what it creates. Value handles share one heap
 * counter per held value, and the handle that brings it to zero destroys the value; Command owns a
 * compiled command and hands query results out as handles. Parse errors of both go through
 * _on_parse_error, which prints them and offers them to the thread's current capture. The counter
 * is a plain int, so handles sharing a value must not be copied or dropped on several threads at
 * once.
 */
#include "data_tree/dt_wrappers.h"

#include <cstdio>
#include <new>
#include <utility>

namespace dt {

namespace {
thread_local ParseErrorCapture* tCapture = nullptr;
}  // namespace

// Captures nest as a per-thread stack linked by mOuter, so they must end in reverse order of
// creation, on the thread that made them.
ParseErrorCapture::ParseErrorCapture() : mOuter(tCapture) { tCapture = this; }
ParseErrorCapture::~ParseErrorCapture() { tCapture = mOuter; }

void ParseErrorCapture::keep(uint32_t code, const char* message, uint32_t row, uint32_t col) {
  // An empty mWhat means nothing is kept yet, so later errors are dropped. Only the innermost
  // capture is filled: code 9 with a null message at row 3, column 7 gives "error 9 (no message)
  // at row 3, column 7".
  if (tCapture && tCapture->mWhat.empty())
    tCapture->mWhat = "error " + std::to_string(code) + " (" + (message && *message ? message : "no message") +
                      ") at row " + std::to_string(row) + ", column " + std::to_string(col);
}

void _on_parse_error(uint32_t code, const char* message, const char* text, uint32_t row,
                     uint32_t col) {
  ParseErrorCapture::keep(code, message, row, col);
  std::printf("Parsing error.\nError code: %d, error message: %s\nRow: %d, col: %d\nText: %s...\n",
              int(code), message ? message : "", int(row), int(col), text ? text : "");
}

Value::Value() : mDoc(nullptr), mValue(nullptr), mCount(nullptr) {}

Value::Value(const Value& other) : mDoc(other.mDoc), mValue(other.mValue), mCount(other.mCount) {
  if (mCount) ++*mCount;
}

// Starts a new counter at 1, so wrap a raw value only once and share it by copying the handle; two
// wraps would destroy it twice.
Value::Value(dt_datatree_d* d, dt_value_d* v) : mDoc(d), mValue(v), mCount(nullptr) {
  adopt();
}

Value::Value(dt_datatree_d* d, const char* fmt, ...) : mDoc(d), mValue(nullptr), mCount(nullptr) {
  // The library formats the text once and parses the result as data; with a
  // null format it takes the type code and payload and narrows the payload.
  va_list args;
  va_start(args, fmt);
  dt_create_value_v(d, &mValue, _on_parse_error, fmt, args);
  va_end(args);
  adopt();
}

void Value::adopt() {
  mCount = nullptr;
  if (!mValue) return;
  mCount = new (std::nothrow) int(1);
  // Without a counter the value could not be tracked, so it is destroyed here and the handle ends
  // up null.
  if (!mCount) {
    dt_destroy_value(mDoc, mValue);
    mValue = nullptr;
  }
}

Value::~Value() { release(); }

Value& Value::operator=(const Value& other) {
  if (mValue == other.mValue) return *this;
  Value copy(other);
  swap(copy);
  return *this;  // copy releases the previous value
}

void Value::release() {
  if (mCount && --*mCount == 0) {
    if (mValue) dt_destroy_value(mDoc, mValue);
    delete mCount;
  }
  mValue = nullptr;
  mCount = nullptr;
}

// Frees the value and counter whatever the count, so no other handle may still share them.
void Value::destroy() {
  if (mValue) dt_destroy_value(mDoc, mValue);
  delete mCount;
  mValue = nullptr;
  mCount = nullptr;
}

void Value::swap(Value& other) {
  std::swap(mDoc, other.mDoc);
  std::swap(mValue, other.mValue);
  std::swap(mCount, other.mCount);
}

void Value::toString(std::string& out, bool compact) const {
  if (!mValue) return;
  char* text = nullptr;
  if (dt_format_value(mDoc, mValue, &text, compact) == DT_OK && text) {
    out = text;
    void* p = text;
    dt_free(&p);
  }
}

std::string Value::toString(bool compact) const {
  std::string s;
  toString(s, compact);
  return s;
}

int Value::compare(const Value& other, bool strict) const { return compare(other.mValue, strict); }

int Value::compare(const dt_value_d* other, bool strict) const {
  return dt_value_compare(mValue, other, strict);
}

// Releases first, so v must not depend on this handle's share. If creating or cloning fails, the
// handle stays null.
void Value::cloneFrom(dt_datatree_d* d, const dt_value_d* v) {
  release();
  mDoc = d;
  if (!v) return;
  dt_value_d* copy = nullptr;
  dt_create_value(d, &copy, nullptr, nullptr, uint32_t(DT_NULL));
  if (!copy) return;
  if (dt_clone_value(d, v, copy) != DT_OK) {
    dt_destroy_value(d, copy);
    return;
  }
  mValue = copy;
  adopt();
}

void Value::cloneFrom(const Value& other) {
  if (&other == this || other.mValue == mValue) {
    // Cloning a shared value onto itself: copy first, then let go of the share.
    Value keep(other);
    cloneFrom(keep.mDoc, keep.mValue);
    return;
  }
  cloneFrom(other.mDoc, other.mValue);
}

// Only lets go of this handle's share; other holders keep the value unchanged.
void Value::setNull() {
  if (mValue) release();
}

void Value::unsafeMove(dt_value_d* v) {
  if (mValue && v) dt_value_mem_move(mValue, v);
}

void Value::unsafeSwap(dt_value_d* v) {
  if (mValue && v) dt_value_mem_swap(mValue, v);
}

// ---- Command ----

Command::Command() : mCommand(nullptr) { dt_create_command(&mCommand); }

Command::Command(const char* fmt, ...) : mCommand(nullptr) {
  dt_create_command(&mCommand);
  if (!mCommand || !fmt) return;
  va_list args;
  va_start(args, fmt);
  dt_parse_command_v(mCommand, _on_parse_error, fmt, args);
  va_end(args);
}

Command::~Command() {
  if (mCommand) dt_destroy_command(mCommand);
}

int Command::parse(const char* fmt, ...) {
  if (!mCommand || !fmt) return 0;
  va_list args;
  va_start(args, fmt);
  int r = dt_parse_command_v(mCommand, _on_parse_error, fmt, args);
  va_end(args);
  return r;
}

int Command::query(dt_value_d* target, dt_value_d*& out) {
  if (!mCommand) return DTQ_NOTHING;
  return dt_query(target, mCommand, &out);
}

int Command::query(dt_value_d* target, Value& out) {
  dt_value_d* raw = nullptr;
  int status = query(target, raw);
  if (status == DTQ_REFERENCE) {
    // A copy: the result must outlive changes to the tree and its unloading.
    out.cloneFrom(DT_NO_DATATREE, raw);
  } else if (status == DTQ_NEW_VALUE) {
    // The new value enters with a count of 1; after the swap, the share out held before is
    // released with owned.
    Value owned(DT_NO_DATATREE, raw);
    out.swap(owned);
  }
  return status;
}

Value Command::query(dt_value_d* target) {
  Value v;
  // The status is dropped here, so a null handle may mean no result or a failed copy.
  query(target, v);
  return v;
}

}  // namespace dt
