#include "GEBase/SafeXml.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "deviceplatform/Door.h"

namespace sbxml {
namespace {

constexpr const char* kSource = "GEBase/SafeXml.cpp";
// Zero bytes after the document: TinyXML may look a few characters ahead.
constexpr std::size_t kPadding = 16;

bool fail(std::string* error, const char* name, const std::string& why) {
  // Also reached from the spread loading worker: the category goes with the
  // call, the process-wide one stays the main thread's.
  traceInCategory(0xFFFFFFFFu, kSource, __LINE__, false, false, false, "Error: XML %s refused: %s\n",
                  name ? name : "(buffer)", why.c_str());
  if (error) *error = why;
  return false;
}

// Skips from `i` to just past the first occurrence of `end`; false when the
// terminator is missing.
bool skipPast(const unsigned char* d, std::size_t n, std::size_t& i, const char* end) {
  const std::size_t len = std::strlen(end);
  while (i + len <= n) {
    const void* first = std::memchr(d + i, end[0], n - i);
    if (!first) return false;
    i = (std::size_t)(static_cast<const unsigned char*>(first) - d);
    if (i + len > n) return false;
    if (std::memcmp(d + i, end, len) == 0) {
      i += len;
      return true;
    }
    ++i;
  }
  return false;
}

bool startsWith(const unsigned char* d, std::size_t n, std::size_t i, const char* s) {
  const std::size_t len = std::strlen(s);
  return i + len <= n && std::memcmp(d + i, s, len) == 0;
}

// Whether the document's declaration, when it has one, pairs its quotes: an
// unpaired one makes the parser read the declaration on past its "?>",
// swallowing the root element, and take a later element for the root.
bool declarationQuotesPair(const unsigned char* d, std::size_t n) {
  std::size_t i = startsWith(d, n, 0, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < n && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n')) ++i;
  if (!startsWith(d, n, i, "<?xml")) return true;
  std::size_t end = i;
  if (!skipPast(d, n, end, "?>")) return true;  // cut short: the nesting check says so
  std::size_t doubles = 0, singles = 0;
  for (std::size_t k = i; k < end; ++k) {
    doubles += d[k] == '"';
    singles += d[k] == '\'';
  }
  return doubles % 2 == 0 && singles % 2 == 0;
}

bool parse(TiXmlDocument& doc, const unsigned char* data, std::size_t size, const char* name,
           std::string* error) {
  doc.Clear();
  if (size > kMaxBytes) return fail(error, name, "larger than the largest document accepted");
  if (!IsWellFormedUtf8(data, size)) return fail(error, name, "not well-formed UTF-8");
  const int depth = NestingDepth(data, size, kMaxDepth);
  if (depth < 0) return fail(error, name, "markup cut short");
  if (depth > kMaxDepth) return fail(error, name, "elements nested too deep");
  if (std::memchr(data, 0, size)) return fail(error, name, "holds a zero byte");
  if (!declarationQuotesPair(data, size)) return fail(error, name, "its XML declaration is damaged (a quote unpaired)");

  std::vector<char> copy(size + kPadding, '\0');
  if (size) std::memcpy(copy.data(), data, size);
  // Rows and columns are only wanted for a refusal's message: the document
  // is parsed without them, and a refused one again with them.
  doc.SetTabSize(0);
  doc.Parse(copy.data(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) {
    doc.Clear();
    doc.SetTabSize(4);
    doc.Parse(copy.data(), nullptr, TIXML_ENCODING_UTF8);
    std::string why = doc.ErrorDesc() ? doc.ErrorDesc() : "parse error";
    why += " at row " + std::to_string(doc.ErrorRow()) + ", column " + std::to_string(doc.ErrorCol());
    doc.Clear();
    return fail(error, name, why);
  }
  if (!doc.RootElement()) return fail(error, name, "no root element");
  return true;
}

}  // namespace

bool IsWellFormedUtf8(const unsigned char* d, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (n - i >= 8) {  // plain ASCII eight bytes at a time
      std::uint64_t eight;
      std::memcpy(&eight, d + i, 8);
      if ((eight & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = d[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07u;
    } else {
      return false;  // stray continuation byte, overlong lead or beyond U+10FFFF
    }
    if (n - i < len) return false;  // cut short at the end
    for (std::size_t k = 1; k < len; ++k) {
      if ((d[i + k] & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (d[i + k] & 0x3Fu);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;  // overlong
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;                          // surrogate
    if (cp > 0x10FFFF) return false;
    i += len;
  }
  return true;
}

int NestingDepth(const unsigned char* d, std::size_t n, int stopAbove) {
  int depth = 0;
  int deepest = 0;
  std::size_t i = 0;
  while (i < n) {
    if (d[i] != '<') {
      const void* next = std::memchr(d + i, '<', n - i);
      if (!next) break;
      i = (std::size_t)(static_cast<const unsigned char*>(next) - d);
    }
    if (startsWith(d, n, i, "<!--")) {
      i += 4;
      if (!skipPast(d, n, i, "-->")) return -1;
    } else if (startsWith(d, n, i, "<![CDATA[")) {
      i += 9;
      if (!skipPast(d, n, i, "]]>")) return -1;
    } else if (startsWith(d, n, i, "<?")) {
      i += 2;
      if (!skipPast(d, n, i, "?>")) return -1;
    } else if (startsWith(d, n, i, "<!")) {
      i += 2;
      if (!skipPast(d, n, i, ">")) return -1;
    } else if (startsWith(d, n, i, "</")) {
      i += 2;
      if (!skipPast(d, n, i, ">")) return -1;
      if (depth > 0) --depth;
    } else {
      // A start tag: find its end outside quoted attribute values.
      ++i;
      unsigned char prev = 0;
      bool closed = false;
      while (i < n) {
        const unsigned char c = d[i];
        if (c == '"' || c == '\'') {  // a value: straight past its closing quote
          const void* close = std::memchr(d + i + 1, c, n - i - 1);
          if (!close) return -1;
          i = (std::size_t)(static_cast<const unsigned char*>(close) - d) + 1;
          prev = c;
          continue;
        }
        if (c == '>') {
          closed = true;
          break;
        }
        prev = c;
        ++i;
      }
      if (!closed) return -1;
      ++i;
      if (prev != '/') {
        ++depth;
        if (depth > deepest) deepest = depth;
        if (deepest > stopAbove) return deepest;
      }
    }
  }
  return deepest;
}

bool LoadBuffer(TiXmlDocument& doc, const void* data, std::size_t size, std::string* error) {
  if (!data && size) return fail(error, nullptr, "no data");
  return parse(doc, static_cast<const unsigned char*>(data), size, nullptr, error);
}

bool LoadFile(TiXmlDocument& doc, const char* path, std::string* error, bool* missing) {
  doc.Clear();
  if (missing) *missing = false;
  // A caller whose name came from content that named nothing.
  if (!path || !*path) return fail(error, "(no name)", "no file name given");
  File f;
  if (!f.open(path, "rb")) {
    if (missing && f.missing()) {
      *missing = true;
      if (error) *error = host::door::Why(host::door::Reason::Missing).words();
      return false;
    }
    return fail(error, path, "cannot be opened");
  }
  const long size = f.getFileSize();
  if (size <= 0) return fail(error, path, "empty");
  if (static_cast<unsigned long>(size) > kMaxBytes) return fail(error, path, "larger than the largest document accepted");
  File::FBuffer buf;
  if (!f.readFile2Buf(&buf)) return fail(error, path, "cannot be read");
  const bool ok = parse(doc, buf.data, buf.size, path, error);
  File::releaseFileBuf(&buf);
  return ok;
}

}  // namespace sbxml
