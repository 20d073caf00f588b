#pragma once
// "GlobalBook.dat", the cross level all titles of a player share: 24 bytes,
// little-endian, the magic "BOOK" then five 32-bit words of which only the
// last (offset 20) is read back.
#include <array>
#include <cstddef>

namespace Vireo {

constexpr std::size_t kCrossLevelFileSize = 24;

// The file after the title level went to cross level k, raised or lowered.
std::array<unsigned char, kCrossLevelFileSize> EncodeCrossLevelFile(int k, bool raised);
// The stored cross level (one outside 0..9, or missing in a short file, reads
// as 0); -1 when the bytes are not such a file.
int DecodeCrossLevelFile(const unsigned char* bytes, std::size_t size);

}  // namespace Vireo
