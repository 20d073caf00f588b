#pragma once
// The one binary layout of every cache and save file, and the writer and
// reader of it. A file is exactly the values written, in order: no header,
// magic or checksum of its own. Every value fills whole 4-byte slots,
// little-endian:
//  - a scalar (32-bit integer, float as its bit pattern, flag as an integer)
//    is one slot;
//  - a string is a slot with its byte length L, then its L bytes, then zero
//    bytes up to the next multiple of 4 (the empty string is the slot 0).
// The reader never reads past the data it loaded: a value missing at the end
// leaves the target as it was.
#include "GEBase/Endian.h"
#include "GEBase/WholeFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace BinaryAccess {

namespace detail {
// Scalars that fit one slot. `long` is left out on purpose: it is 8 bytes on
// some hosts and would not survive a round trip.
template <class T>
constexpr bool isSlotScalar =
    (std::is_integral<T>::value && sizeof(T) <= 4) || std::is_same<T, float>::value ||
    std::is_enum<T>::value;

template <class T>
std::uint32_t toSlot(T v) {
  if constexpr (std::is_same<T, float>::value) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
  } else if constexpr (std::is_same<T, bool>::value) {
    return v ? 1u : 0u;
  } else {
    return (std::uint32_t)(std::int64_t)v;  // signed values keep their two's-complement bits
  }
}
template <class T>
T fromSlot(std::uint32_t s) {
  if constexpr (std::is_same<T, float>::value) {
    float f;
    std::memcpy(&f, &s, 4);
    return f;
  } else if constexpr (std::is_same<T, bool>::value) {
    return s != 0;
  } else if constexpr (std::is_enum<T>::value) {
    return (T)(std::int32_t)s;
  } else {
    return (T)s;
  }
}
}  // namespace detail

// Saves bytes built in memory in one atomic write.
class SaveDiskFile {
public:
  // True when all n bytes were written and the file replaced the old one.
  static bool Save(const std::string& path, const unsigned char* bytes, unsigned n);
};

// Loads a whole file into memory for reading.
class LoadDiskFile {
public:
  // False for a missing or unreadable file, and for one larger than
  // `maxBytes` (refused before anything is allocated), with the reason in
  // `why` when given (readWholeFile); on success the read position is 0.
  bool Load(const std::string& path, unsigned long maxBytes = 0xFFFFFFFFul, host::door::Why* why = nullptr);
  // The same from bytes already in memory.
  void LoadFromMemory(const void* bytes, unsigned n);

  unsigned GetPos() const { return mPos; }
  unsigned GetSize() const { return (unsigned)mBytes.size(); }
  unsigned Remaining() const { return GetSize() - mPos; }
  const ReadBuffer& GetBytes() const { return mBytes; }

protected:
  unsigned mPos = 0;
  ReadBuffer mBytes;
};

template <class Saver, unsigned Align, unsigned Grow>
class DataWriter : public Saver {
  static_assert(Align == 4, "the layout is made of 4-byte slots");
  static_assert(Grow % Align == 0, "growth keeps whole slots");

public:
  // Makes room for n more bytes at the write position, growing in whole
  // Grow-byte steps; new bytes are zero.
  void UpdateBufferSize(unsigned n) {
    std::uint64_t need = (std::uint64_t)mPos + n;
    if (mBytes.size() >= need) return;
    mBytes.resize((std::size_t)((need + Grow - 1) / Grow * Grow), 0);
  }

  template <class T, class = std::enable_if_t<detail::isSlotScalar<T>>>
  DataWriter& operator<<(T v) {
    writeSlot(detail::toSlot(v));
    return *this;
  }

  DataWriter& operator<<(const std::string& s) {
    writeSlot((std::uint32_t)s.size());
    if (!s.empty()) {
      unsigned padded = ((unsigned)s.size() + Align - 1) / Align * Align;
      UpdateBufferSize(padded);
      std::memcpy(&mBytes[mPos], s.data(), s.size());  // the pad bytes are already zero
      mPos += padded;
    }
    return *this;
  }
  DataWriter& operator<<(const char* s) { return *this << std::string(s ? s : ""); }

  // Writes the bytes built so far (not the reserved tail) to path.
  bool Save(const std::string& path) const {
    return Saver::Save(path, mBytes.empty() ? nullptr : mBytes.data(), mPos);
  }

  unsigned GetPos() const { return mPos; }
  unsigned GetCapacity() const { return (unsigned)mBytes.size(); }
  const unsigned char* GetData() const { return mBytes.data(); }

private:
  void writeSlot(std::uint32_t v) {
    UpdateBufferSize(4);
    storeLE32(&mBytes[mPos], v);
    mPos += 4;
  }

  unsigned mPos = 0;
  std::vector<unsigned char> mBytes;
};

template <class Loader, unsigned Align>
class DataReader : public Loader {
  static_assert(Align == 4, "the layout is made of 4-byte slots");

public:
  // A scalar read takes a whole slot or nothing: with fewer than 4 bytes left
  // the target keeps its value and the position stays.
  template <class T, class = std::enable_if_t<detail::isSlotScalar<T>>>
  DataReader& operator>>(T& v) {
    Read(v);
    return *this;
  }
  DataReader& operator>>(std::string& s) {
    Read(s);
    return *this;
  }

  template <class T, class = std::enable_if_t<detail::isSlotScalar<T>>>
  bool Read(T& v) {
    std::uint32_t slot;
    if (!readSlot(slot)) return false;
    v = detail::fromSlot<T>(slot);
    return true;
  }

  // A string whose stored length runs past the end of the data is damage:
  // the target keeps its value and the position moves to the end, so nothing
  // after it is read from the wrong place either.
  bool Read(std::string& s) {
    std::uint32_t len;
    if (!readSlot(len)) return false;
    if (len > this->Remaining()) {
      this->mPos = this->GetSize();
      return false;
    }
    s.assign(reinterpret_cast<const char*>(this->mBytes.data()) + this->mPos, len);
    std::uint64_t padded = ((std::uint64_t)len + Align - 1) / Align * Align;
    this->mPos += (unsigned)(padded < this->Remaining() ? padded : this->Remaining());
    return true;
  }

private:
  bool readSlot(std::uint32_t& v) {
    if (this->Remaining() < 4) return false;
    v = loadLE32(&this->mBytes[this->mPos]);
    this->mPos += 4;
    return true;
  }
};

using Writer = DataWriter<SaveDiskFile, 4, 512>;
using Reader = DataReader<LoadDiskFile, 4>;

}  // namespace BinaryAccess
