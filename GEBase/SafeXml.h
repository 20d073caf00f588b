#pragma once
// The one way into XML for every authored file of the title. TinyXML trusts its
// input: it reads past a truncated UTF-8 sequence at the end of its buffer and
// recurses once per nesting level. Documents are therefore read whole, checked
// to be well-formed UTF-8 and nested no deeper than kMaxDepth, and only then
// parsed from a terminated copy with room to spare.
#include <cstddef>
#include <string>

class TiXmlDocument;

namespace sbxml {

// Deepest element nesting accepted; authored files stay far below it.
constexpr int kMaxDepth = 128;
// Largest document accepted (the device has far less memory for one file).
constexpr std::size_t kMaxBytes = 32u * 1024u * 1024u;

// Reads `path` (relative to the working directory, as every title file) and
// parses it into `doc`. On failure traces the reason, sets `error` if given and
// returns false; `doc` then holds no elements. With `missing` given, a file
// that is not there is not traced: `*missing` says so (a reader that may find
// none asks no more of the file than its one open).
bool LoadFile(TiXmlDocument& doc, const char* path, std::string* error = nullptr, bool* missing = nullptr);

// The same checks and parse for bytes already in memory.
bool LoadBuffer(TiXmlDocument& doc, const void* data, std::size_t size, std::string* error = nullptr);

// The checks alone, for tests and callers that hold their own bytes.
bool IsWellFormedUtf8(const unsigned char* data, std::size_t size);
// Deepest element nesting of a document, or -1 when the markup is cut short.
int NestingDepth(const unsigned char* data, std::size_t size, int stopAbove);

}  // namespace sbxml
