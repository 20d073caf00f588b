/*
 * Reads JSON text into one shared document and hands out light views of its parts. A load bounds
 * the size and the bracket nesting before the parser runs, and keeps the document only when the
 * parse succeeds. A view pairs a pointer into the tree with a share of the document, so it stays
 * usable after the file object is reloaded or destroyed. Reading a view as the wrong type gives an
 * empty string, zero or false instead of throwing.
 */
#include "deviceplatform/JsonFile.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/HostSession.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <vector>

namespace Qrm {

using Json = nlohmann::json;

struct Value::Node : Json {};

namespace {

const Json* asJson(const Value::Node* n) { return static_cast<const Json*>(n); }

// Deepest bracket nesting outside strings; stops counting above `limit`.
int nesting(const unsigned char* d, std::size_t n, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = d[i];
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and let brackets in its text be counted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, "[[[" returns 3 at the third bracket; the answer is never more than one
      // past the limit.
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Value::Value() = default;
Value::Value(std::shared_ptr<const void> doc, const Node* node) : mDoc(std::move(doc)), mNode(node) {}

bool Value::isNull() const { return !mNode || asJson(mNode)->is_null(); }
bool Value::isString() const { return mNode && asJson(mNode)->is_string(); }
bool Value::isInt() const { return mNode && asJson(mNode)->is_number_integer(); }
bool Value::isBool() const { return mNode && asJson(mNode)->is_boolean(); }
bool Value::isObject() const { return mNode && asJson(mNode)->is_object(); }

// A null value, a null name, a non-object or an absent key gives a null Value, so lookups can be
// chained without checks between them.
Value Value::operator[](const char* name) const {
  if (!mNode || !name || !asJson(mNode)->is_object()) return Value();
  const Json& j = *asJson(mNode);
  auto it = j.find(name);
  if (it == j.end()) return Value();
  return Value(mDoc, static_cast<const Node*>(&*it));
}

Glib::ustring Value::asString() const {
  return isString() ? Glib::ustring(asJson(mNode)->get_ref<const std::string&>()) : Glib::ustring();
}

int Value::asInt() const {
  if (!isInt()) return 0;
  const auto v = asJson(mNode)->get<long long>();
  // Clamped to the range of int: 3000000000 reads as 2147483647.
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int)v;
}

bool Value::asBool() const { return isBool() && asJson(mNode)->get<bool>(); }

CJSonFile::CJSonFile(const Glib::ustring& path, int) : mPath(path.raw()) {}
CJSonFile::~CJSonFile() = default;

bool CJSonFile::Load() {
  mDoc.reset();
  // Through the door: beneath the title folder it lies in, not blocking, a
  // regular file only.
  std::vector<unsigned char> bytes;
  host::door::Why why;
  if (!host::door::readContent(mPath.c_str(), bytes, kMaxBytes, &why)) {
    mError = "cannot open " + mPath + ": " + why.words();
    host::Session::get().debugOut(0, 1, "json: " + mError + "\n");
    return false;
  }
  const bool ok = LoadFromBuffer(bytes.data(), bytes.size());
  if (!ok) host::Session::get().debugOut(0, 1, "json: " + mPath + ": " + mError + "\n");
  return ok;
}

bool CJSonFile::LoadFromBuffer(const void* data, std::size_t size) {
  // Dropped first, so after a failed load GetRoot gives a null Value and not the earlier document.
  mDoc.reset();
  mError.clear();
  if (size > kMaxBytes) {
    mError = "document too large";
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (size && nesting(bytes, size, kMaxDepth) > kMaxDepth) {
    mError = "nested too deep";
    return false;
  }
  auto doc = std::make_shared<Value::Node>();
  // With exceptions off, bad text, empty input included, comes back as a discarded value rather
  // than a throw.
  Json parsed = Json::parse(bytes, bytes + size, nullptr, false);
  if (parsed.is_discarded()) {
    mError = "not a JSON document";
    return false;
  }
  static_cast<Json&>(*doc) = std::move(parsed);
  mDoc = doc;
  return true;
}

Value CJSonFile::GetRoot() const {
  if (!mDoc) return Value();
  return Value(mDoc, static_cast<const Value::Node*>(mDoc.get()));
}

}  // namespace Qrm
