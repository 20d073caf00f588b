#pragma once
// JSON documents of the platform: a title's "AppInfo.json" and the documents
// applications hand to widgets.
#include "deviceplatform/Export.h"

#include <glibmm/ustring.h>

#include <cstddef>
#include <memory>
#include <string>

namespace Qrm {

class DP_API Value {
public:
  Value();  // null
  bool isNull() const;
  bool isString() const;
  bool isInt() const;
  bool isBool() const;
  bool isObject() const;
  // The member of an object (null for a missing member or a non-object).
  Value operator[](const char* name) const;
  // The text of a string, else empty.
  Glib::ustring asString() const;
  int asInt() const;
  bool asBool() const;

  struct Node;

private:
  friend class CJSonFile;
  Value(std::shared_ptr<const void> doc, const Node* node);
  std::shared_ptr<const void> mDoc;  // keeps the document alive
  const Node* mNode = nullptr;
};

class DP_API CJSonFile {
public:
  // Largest file read; deeper nesting than kMaxDepth is refused.
  static constexpr std::size_t kMaxBytes = 1u << 20;
  static constexpr int kMaxDepth = 64;

  CJSonFile(const Glib::ustring& path, int flags);
  ~CJSonFile();
  // Reads and parses the file; false (and a null root) when it is missing,
  // too large, too deep or not JSON.
  bool Load();
  // Parses bytes in memory with the same checks (tests, fuzzing).
  bool LoadFromBuffer(const void* data, std::size_t size);
  Value GetRoot() const;
  const std::string& GetError() const { return mError; }

private:
  std::string mPath;
  std::string mError;
  std::shared_ptr<const void> mDoc;
};

}  // namespace Qrm
