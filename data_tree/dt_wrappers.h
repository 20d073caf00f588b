#pragma once
// Counted value handles and compiled query commands over the flat interface.
#include <string>

#include "data_tree/datatree.h"

namespace dt {

// Prints a parse error report to standard output; a ParseErrorCapture of this
// thread also keeps its reason.
void _on_parse_error(uint32_t code, const char* message, const char* text, uint32_t row,
                     uint32_t col);

// While one lives, the first parse error of its thread's loads is kept in it
// (the report is still made), so that the loader can name its file with the
// reason.
class ParseErrorCapture {
public:
  ParseErrorCapture();
  ~ParseErrorCapture();
  ParseErrorCapture(const ParseErrorCapture&) = delete;
  ParseErrorCapture& operator=(const ParseErrorCapture&) = delete;
  // "error 9 (message) at row 3, column 7"; empty when none came.
  const std::string& what() const { return mWhat; }
  // Keeps the error in the capture of this thread, when one lives.
  static void keep(uint32_t code, const char* message, uint32_t row, uint32_t col);

private:
  std::string mWhat;
  ParseErrorCapture* mOuter;
};

struct DatatreeParsingException {
  const char* message;
};

// A reference-counted handle: the last holder destroys the value.
class Value {
public:
  Value();
  Value(const Value& other);
  // Takes ownership of an existing value.
  Value(dt_datatree_d* d, dt_value_d* v);
  // With a format: one text-form value from the formatted text. With a null
  // format: a type code and its payload, as dt_create_value takes them.
  Value(dt_datatree_d* d, const char* fmt, ...);
  ~Value();

  Value& operator=(const Value& other);
  bool operator==(const Value& other) const { return mValue == other.mValue; }
  bool operator!=(const Value& other) const { return mValue != other.mValue; }
  bool operator<(const Value& other) const { return mValue < other.mValue; }

  void release();
  void destroy();
  bool isNull() const { return mValue == nullptr; }
  dt_datatree_d* getDatatree() const { return mDoc; }
  dt_value_d* getValue() const { return mValue; }
  operator dt_value_d*() const { return mValue; }
  void swap(Value& other);

  void toString(std::string& out, bool compact) const;
  std::string toString(bool compact) const;
  int compare(const Value& other, bool strict) const;
  int compare(const dt_value_d* other, bool strict) const;
  bool equals(const Value& other) const { return compare(other, true) == 0; }
  bool equals(const dt_value_d* other) const { return compare(other, true) == 0; }
  void cloneFrom(dt_datatree_d* d, const dt_value_d* v);
  void cloneFrom(const Value& other);
  void setNull();
  void unsafeMove(dt_value_d* v);
  void unsafeSwap(dt_value_d* v);

private:
  void adopt();  // a new counter of 1 for the held value

  dt_datatree_d* mDoc;
  dt_value_d* mValue;
  int* mCount;
};

// A query compiled once from printf-style text and run on any value.
class Command {
public:
  Command();
  explicit Command(const char* fmt, ...);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  int parse(const char* fmt, ...);
  int query(dt_value_d* target, dt_value_d*& out);
  // Status 1: out holds a copy of the referenced value; status 2: out owns the
  // new value; otherwise out is unchanged.
  int query(dt_value_d* target, Value& out);
  Value query(dt_value_d* target);

private:
  dt_command_d* mCommand;
};

}  // namespace dt
