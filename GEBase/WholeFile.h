#pragma once
// Reading a whole file into memory at once: open, size, one read, close, with
// no buffered stream in between. Every binary cache of the title is read so.
#include <cstddef>
#include <vector>

// The bytes of the file at path (its name checked and normalised as for any
// file the title opens), in a buffer of exactly its size. False, with `out`
// empty, when it is missing, not a regular file, larger than maxBytes, or
// cannot be read whole. The storage `out` already has is reused.
bool readWholeFile(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes = (std::size_t)-1);
