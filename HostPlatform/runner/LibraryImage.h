#pragma once
// What can be told of a library's file cheaply before the system's loader
// maps it: a library cut short or damaged in its headers makes the loader
// fault (a mapping past the file's end faults when touched) or stop on an
// assertion, never answer. Checked here, on the very bytes that will be
// loaded (the runner's sealed copy in memory): the ELF header is this
// machine's (class, byte order, machine, a shared object); the program
// headers lie within the file, each loaded range (offset + size in the file)
// within the file, in address order, no larger in the file than in memory,
// aligned as the loader requires; the dynamic table within a loaded range,
// ended, and each table it points to (strings, symbols, hashes, relocations,
// versions, init and fini arrays) within a loaded range; each relocation's
// place within a loaded range. A table is read where the loader reads it: at
// its address, in the loaded range holding the whole table. Damage within a
// loaded range that keeps these true (code bytes, a relocation's kind,
// symbol or addend, a symbol's or a hash's content) is not seen: only a
// checksum would see it.
#include <cstdint>
#include <string>

namespace runner {

// Whether the library whose file is the `size` bytes at `bytes` is one this
// machine's loader can map without faulting, as far as is said above. False
// with `why` (words naming what is wrong, and where) otherwise. Nothing
// outside [bytes, bytes + size) is read.
bool checkLibraryImage(const unsigned char* bytes, std::uint64_t size, std::string& why);

}  // namespace runner
