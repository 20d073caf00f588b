/*
 * Keeps bits in an owned heap array that is null at zero words; copies are deep.
 */
#include "GERender/Bitset.h"

#include <algorithm>

Bitset::Bitset(unsigned bits) : mCount((std::int32_t)(bits / 32 + (bits % 32 ? 1 : 0))) {
  mWords = mCount ? new std::uint32_t[mCount]() : nullptr;
}

Bitset::Bitset(const Bitset& other) : mCount(other.mCount) {
  mWords = mCount ? new std::uint32_t[mCount] : nullptr;
  if (mCount) std::copy(other.mWords, other.mWords + mCount, mWords);
}

Bitset& Bitset::operator=(const Bitset& other) {
  if (this != &other) {
    // Allocating before the swap leaves this object unchanged if it throws; the old words die with
    // copy.
    Bitset copy(other);
    std::swap(mCount, copy.mCount);
    std::swap(mWords, copy.mWords);
  }
  return *this;
}

Bitset::~Bitset() { delete[] mWords; }

void Bitset::setBitFlagNum(unsigned bits) {
  std::int32_t count = bits == 0 ? 1 : (std::int32_t)((bits - 1) / 32 + 1);
  if (count == mCount) return;
  delete[] mWords;
  mCount = count;
  mWords = new std::uint32_t[count]();
}

void Bitset::set(unsigned bit, bool on) {
  // Bits past the last word are ignored; bit 37 is bit 5 of word 1.
  if ((bit >> 5) >= (unsigned)mCount) return;
  if (on) mWords[bit >> 5] |= 1u << (bit & 31);
  else mWords[bit >> 5] &= ~(1u << (bit & 31));
}
