#pragma once
// Reading a whole file into memory at once: open, size, one read, close, with
// no buffered stream in between. Every binary cache of the title is read so.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace host {
namespace door {
class Why;
}
}  // namespace host

// An allocator whose growth leaves new elements uninitialised: for bytes a
// read fills at once, not written twice.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
// Bytes read from a file: resizing it does not zero what the read fills.
using ReadBuffer = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

// The bytes of the file at path (its name normalised as for any file the
// title opens, then opened through the door: contentpath::openFile), in a
// buffer of exactly its size. False, with `out` empty, when it is missing,
// refused, not a regular file, larger than maxBytes, or cannot be read whole. The storage `out` already has is reused.
// `why`, when given, gets the reason of a false: the door's (a missing file
// is told by the one open), too large, or unreadable.
bool readWholeFile(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes = (std::size_t)-1,
                   host::door::Why* why = nullptr);
bool readWholeFile(const char* path, ReadBuffer& out, std::size_t maxBytes = (std::size_t)-1,
                   host::door::Why* why = nullptr);

// The same for files that are mostly small: a file shorter than `cap` bytes
// is read into `small` (the caller's, e.g. on its stack) with one read; a
// larger one into `large`, sized exactly (the size is the one the door
// found as it opened the file). `data` and `size`
// then give the bytes, wherever they are. False as for readWholeFile.
bool readWholeFile(const char* path, unsigned char* small, std::size_t cap, std::vector<unsigned char>& large,
                   const unsigned char*& data, std::size_t& size, std::size_t maxBytes = (std::size_t)-1);
bool readWholeFile(const char* path, unsigned char* small, std::size_t cap, ReadBuffer& large,
                   const unsigned char*& data, std::size_t& size, std::size_t maxBytes = (std::size_t)-1);
