#pragma once
// Reading of the book's binary caches, all or nothing: the first value that
// is missing or runs past the end of the data marks the whole read failed,
// and every count is checked against the bytes left before anything is
// allocated or looped over, so a damaged file is refused instead of being
// half loaded.
#include <cstdint>
#include <string>

#include "GEBase/BinaryAccess.h"

class StrictReader {
public:
  bool load(const std::string& path) { return mReader.Load(path); }
  void loadFromMemory(const void* data, size_t size) {
    // Larger than any cache the device holds: refused rather than truncated.
    if (size > 0xFFFFFFFFu) {
      mOk = false;
      return;
    }
    mReader.LoadFromMemory(data, (unsigned)size);
  }

  template <class T>
  StrictReader& operator>>(T& v) {
    if (mOk && !mReader.Read(v)) mOk = false;
    return *this;
  }
  // A count of records each at least `minBytes` long must fit in what is left.
  StrictReader& count(std::uint32_t& n, unsigned minBytes) {
    *this >> n;
    if (mOk && (std::uint64_t)n * minBytes > mReader.Remaining()) mOk = false;
    return *this;
  }
  // A byte-sized field stored in a whole slot.
  StrictReader& byteSlot(unsigned char& v) {
    std::uint32_t slot = 0;
    *this >> slot;
    if (mOk) v = (unsigned char)slot;
    return *this;
  }
  // Fails the read; for values that are present but impossible.
  void fail() { mOk = false; }

  bool ok() const { return mOk; }
  unsigned remaining() const { return mReader.Remaining(); }

private:
  BinaryAccess::Reader mReader;
  bool mOk = true;
};

// `path` with everything from its last '.' on replaced by `extension`; a path
// without '.' gets the extension appended.
inline std::string replaceLastExtension(const std::string& path, const char* extension) {
  const size_t dot = path.rfind('.');
  return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}
