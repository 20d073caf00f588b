#include "GeneralLibrary/BaseFramework/SharedString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Pool = shared_string<char, 8, 3>;

TEST(SharedString, EqualTextsShareOneEntryAndShutdownFreesOnlyUnsharedOnes) {
  Pool::Entry* a = Pool::acquire("apple");
  Pool::Entry* b = Pool::acquire("apple");
  Pool::Entry* c = Pool::acquire("a text longer than eight");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->ref, 3);  // the table's reference and two holders
  EXPECT_EQ(c->text, "a text l");
  EXPECT_EQ(Pool::size(), 2u);
  Pool::release(c);  // only the table holds it now
  Pool::release(a);
  Pool::releaseUnshared();
  EXPECT_EQ(Pool::size(), 1u);
  EXPECT_EQ(Pool::acquire("apple"), a);
  Pool::release(a);
  Pool::release(a);  // back to the table's own reference: freed at exit
  EXPECT_DEATH(Pool::release(a), "data->ref > 1");  // a release the holders never took
}

}  // namespace
