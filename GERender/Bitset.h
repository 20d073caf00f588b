#pragma once
// A fixed row of bits in 32-bit words (a texture's hit-test mask: bit
// x + y x width belongs to pixel (x, y)).
#include <cstdint>

class Bitset {
public:
  // bits / 32 words, plus one for a remainder, all clear.
  explicit Bitset(unsigned bits = 0);
  Bitset(const Bitset& other);
  Bitset& operator=(const Bitset& other);
  ~Bitset();

  // Makes the count (bits - 1) / 32 + 1 words (1 for 0 bits); only when that
  // differs from the current count are the words replaced by cleared ones.
  void setBitFlagNum(unsigned bits);

  bool test(unsigned bit) const { return (bit >> 5) < (unsigned)mCount && (mWords[bit >> 5] >> (bit & 31)) & 1u; }
  void set(unsigned bit, bool on = true);

  std::int32_t wordCount() const { return mCount; }
  const std::uint32_t* words() const { return mWords; }

private:
  std::int32_t mCount = 0;
  std::uint32_t* mWords = nullptr;
};
