#pragma once
// What can be told of a library's file cheaply before the system's loader
// maps it: a library cut short or damaged in its headers makes the loader
// fault (a mapping past the file's end faults when touched) or stop on an
// assertion, never answer. Checked here, on the bytes of the file that will
// be loaded: the ELF header is this machine's (class, byte order, machine,
// a shared object); the program headers lie within the file, each loaded
// range (offset + size in the file) within the file, in address order, no
// larger in the file than in memory, aligned as the loader requires; the
// dynamic table within a loaded range, ended, and each table it points to
// (strings, symbols, hashes, relocations, versions, init and fini arrays)
// within a loaded range; each relocation's place within a loaded range.
// Damage within a loaded range that keeps these true (code bytes, a
// relocation's kind, symbol or addend, a symbol's or a hash's content) is
// not seen: only a checksum would see it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace runner {

// Reads `n` bytes at `offset` of the image into `to`: false when it cannot
// (the caller's checks keep every read within the image's size).
using ReadAt = std::function<bool(std::uint64_t offset, void* to, std::size_t n)>;

// Whether the image of `size` bytes read by `read` is a library this
// machine's loader can map without faulting, as far as is said above. False
// with `why` (words naming what is wrong, and where) otherwise.
bool checkLibraryImage(std::uint64_t size, const ReadAt& read, std::string& why);

// The same for the file open as `fd` (read with pread; the descriptor's
// offset is left alone).
bool checkLibraryFile(int fd, std::string& why);

}  // namespace runner
