#pragma once
// What can be told of a library's file cheaply before the system's loader
// maps it: a library cut short or damaged in its headers makes the loader
// fault (a mapping past the file's end faults when touched), take memory it
// cannot have, or stop on an assertion, never answer. Checked here, on the
// very bytes that will be loaded (the runner's sealed copy in memory), by
// one reader of its headers (readLibraryHeaders), the one the copy is made
// by too: the ELF header is this machine's (class, byte order, machine, a
// shared object, at most kMostProgramHeaders program headers); every
// program header lies within the file; and every header the system's loader
// acts on (or the unwinder, through the loader's list of headers) is inside
// the ranges loaded, its size bounded. The loaded ranges: each within the
// file, in address order, no larger in the file than in memory, aligned as
// the loader requires, spanning at most kMostLibraryBytes. The header table
// as loaded (PT_PHDR): mapped from the very bytes of the program headers.
// The thread-local template (PT_TLS, one at most): its first bytes inside a
// loaded range's file bytes, no more of them than its size, its size at most
// kMostThreadLocalBytes, its alignment a power of two at most
// kMostThreadLocalAlignment. Properties and notes (PT_GNU_PROPERTY, PT_NOTE)
// and the unwinder's table (PT_GNU_EH_FRAME): inside a loaded range's file
// bytes, a note at most kMostNoteBytes. The part made read-only after
// relocation (PT_GNU_RELRO): its pages inside one loaded range's. The stack
// (PT_GNU_STACK): not executable. The dynamic table (PT_DYNAMIC, one): at
// most kMostDynamicBytes, inside a loaded range's file bytes, ended, and
// each table it points to (strings, symbols, hashes, relocations, versions,
// init and fini arrays) inside a loaded range; each relocation's place
// within a loaded range. A table is read where the loader reads it: at its
// address, in the loaded range holding the whole table. Damage within a
// loaded range that keeps these true (code bytes, a relocation's kind,
// symbol or addend, a symbol's or a hash's content) is not seen: only a
// checksum would see it.
#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace runner {

// No library has more program headers than this; a count past it is damage.
constexpr unsigned kMostProgramHeaders = 256;
// Libraries larger than this, in their file or in memory, are taken for
// damaged.
constexpr std::uint64_t kMostLibraryBytes = 1ull << 31;
// A library's thread-local data, each thread's: a few hundred bytes for a
// title; past this a damaged size (each thread given that much).
constexpr std::uint64_t kMostThreadLocalBytes = 1ull << 20;
constexpr std::uint64_t kMostThreadLocalAlignment = 4096;
// A note (a build's id, its properties): a few dozen bytes.
constexpr std::uint64_t kMostNoteBytes = 64 * 1024;
// The dynamic table of a library: a few dozen entries.
constexpr std::uint64_t kMostDynamicBytes = 64 * 1024;

// A library's ELF header and program headers as read from its file.
struct LibraryHeaders {
  ElfW(Ehdr) elf{};
  std::vector<ElfW(Phdr)> program;  // as the file gives them
  std::vector<ElfW(Phdr)> loads;    // its loaded ranges, in address order
};

// Reads `n` bytes at `offset` of a library's file into `to`: false when they
// cannot all be read.
using ReadAt = std::function<bool(std::uint64_t offset, void* to, std::size_t n)>;

// Reads the headers of the library whose file is `size` bytes through
// `read`, and judges them as said above (the dynamic table's entries aside:
// only its place and size). False with `why` (words naming what is wrong,
// and where) when they are refused; `out.program` holds the program headers
// once they were read, also when one is then refused. Nothing past `size` is
// asked of `read`, and nothing is sized from a count before it is bounded.
bool readLibraryHeaders(const ReadAt& read, std::uint64_t size, LibraryHeaders& out, std::string& why);

// Whether the library whose file is the `size` bytes at `bytes` is one this
// machine's loader can map without faulting, as far as is said above. False
// with `why` (words naming what is wrong, and where) otherwise. Nothing
// outside [bytes, bytes + size) is read.
bool checkLibraryImage(const unsigned char* bytes, std::uint64_t size, std::string& why);

}  // namespace runner
