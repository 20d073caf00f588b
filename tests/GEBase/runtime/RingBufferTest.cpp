/*
 * Checks a ring of fixed capacity that drops its oldest value when full, and a stack of fixed
 * depth whose push duplicates the top. The ring is read through its iterators, oldest to newest,
 * also where the values run across the end of the slots. Misuse of either ends the program, which
 * the death tests confirm in a child process, so the objects in the test itself stay unchanged.
 */
#include "GEBase/RingBuffer.h"
#include "GEBase/VectorStack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <class Ring>
std::vector<int> items(const Ring& r) {
  std::vector<int> v;
  for (auto it = r.begin(); it != r.end(); ++it) v.push_back(*it);
  return v;
}

TEST(RingBuffer, KeepsTheLastValuesOldestFirstAcrossWraps) {
  RingBuffer<int, 8> r;
  EXPECT_EQ(items(r), std::vector<int>{});
  // The ninth push overwrites 1, the oldest of the eight held.
  for (int i = 1; i <= 9; ++i) r.push(i);
  EXPECT_EQ(r.size(), 8u);
  EXPECT_EQ(items(r), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));

  r.pop();  // the newest
  EXPECT_EQ(items(r), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
  r.resize(0);
  EXPECT_TRUE(r.empty());
  for (int i = 10; i <= 17; ++i) r.push(i);
  EXPECT_EQ(items(r), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17}));
}

TEST(RingBuffer, RefilledRingIteratesAcrossTheEndOfItsSlots) {
  RingBuffer<int, 8> r;
  for (int i = 0; i < 14; ++i) r.push(i);  // full, write position 6
  r.resize(0);                             // emptied where it stands
  r.push(20);
  r.push(21);
  r.push(22);  // slots 6, 7, 0
  EXPECT_EQ(items(r), (std::vector<int>{20, 21, 22}));
  EXPECT_EQ(r.newest(), 22);
  // Shrinking cuts at the newest end: 22 goes, 20 and 21 stay.
  r.resize(2);
  EXPECT_EQ(items(r), (std::vector<int>{20, 21}));
  r.resize(4);  // grows with default values
  EXPECT_EQ(items(r), (std::vector<int>{20, 21, 0, 0}));
}

TEST(RingBufferDeathTest, MisuseIsFatal) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  RingBuffer<int, 8> r;
  EXPECT_DEATH(r.pop(), "RingBuffer is empty!");
  EXPECT_DEATH(r.resize(9), "RingBuffer: resize failed!");
  r.push(1);
  auto it = r.begin();
  ++it;
  EXPECT_TRUE(it == r.end());
  EXPECT_DEATH(++it, "RingBuffer::iterator: out of range!");
}

struct Colour {
  float c[4];
  bool operator==(const Colour& o) const {
    return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2] && c[3] == o.c[3];
  }
};

TEST(VectorStack, PushCopiesTheTopAndPopRestoresIt) {
  tMath::tVectorStack<Colour, 16> s;
  const Colour white{{1, 1, 1, 1}};
  s.pushLoad(white);
  s.push();
  // Alters only the copy made by push; the last pop must show white unchanged beneath it.
  s.top().c[3] = 0.5f;
  s.pushLoad(Colour{{1, 0, 0, 1}});
  EXPECT_EQ(s.depth(), 3);
  s.pop();
  EXPECT_EQ(s.top(), (Colour{{1, 1, 1, 0.5f}}));
  s.pop();
  EXPECT_EQ(s.top(), white);
}

TEST(VectorStackDeathTest, DepthLimitsAreFatal) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  tMath::tVectorStack<Colour, 16> s;
  s.pushLoad(Colour{{1, 1, 1, 1}});
  EXPECT_DEATH(s.pop(), "topIndex > 0");
  // One entry is there already, so 15 pushes reach the limit of 16.
  for (int i = 0; i < 15; ++i) s.push();
  EXPECT_EQ(s.depth(), 16);
  EXPECT_DEATH(s.push(), "nextIndex < MaxDepth");
  EXPECT_DEATH(s.pushLoad(Colour{}), "nextIndex < MaxDepth");
}

}  // namespace
