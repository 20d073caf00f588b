#pragma once
// The Vorbis decoder library builds its codebook tables from the setup header
// without bounding them: a book of a few million entries described in a few
// bytes makes it take a stack array of eight bytes an entry (a crash) and
// gigabytes of tables. Every Vorbis setup header is walked here first, and a
// file whose books are larger than the decoder can take without harm, or than
// the file's own size can justify, is refused with the reason.
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// The codebook cells (entries, plus entries x dimensions for books with
// vector values) a file's setup headers may make the decoder build: a fixed
// allowance and more in proportion to the file's bytes, summed over every
// setup header of the file (a chained file keeps each link's books).
class VorbisBooks {
public:
  static constexpr std::uint32_t kMaxEntries = 1u << 16;  // of one book
  explicit VorbisBooks(std::size_t fileBytes);

  // Checks one header packet of a Vorbis stream; anything but a setup header
  // passes. False with the reason for a setup header the decoder must not see.
  bool check(const std::uint8_t* packet, std::size_t size, std::string& why);

  std::uint64_t cells() const { return mCells; }
  std::uint32_t largestBook() const { return mLargest; }

private:
  std::uint64_t mLimit, mCells = 0;
  std::uint32_t mLargest = 0;
};

// Every Vorbis setup header of an Ogg file (each logical stream, each link of
// a chain) checked as above, before the file reaches the decoder; and every
// link of the chain with a Vorbis stream whose three headers the decoder
// reads, whole, before the link or the file ends.
bool checkOggVorbis(const std::uint8_t* bytes, std::size_t size, std::string& why);

}  // namespace host
