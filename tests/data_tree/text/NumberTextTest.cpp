// Numbers in their most common forms are read and written without the C
// library: the results must be the library's, bit for bit and letter for letter.
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "../DtTest.h"

using namespace dttest;

namespace {

// Plain decimal reals are read without the C library: the value must be the
// one strtod gives, bit for bit, and the type the one the length gives.
TEST(NumberText, PlainRealsReadExactlyAsTheLibraryReadsThem) {
  const char* texts[] = {"0.1",         "-0.0",        "12.3456",          "100.2893",
                         "3.14159265",  "0.5",         "-1234567.891",     "0.000000000000000000001",
                         "9007199254740.991",          "900719925474099.3",  // 2^53 and above: the library
                         "0.30000000000000004",        "1.0000000000000002", "123456789.0000000001",
                         "5.",          ".5",          "-.5e1",            "1.5e300"};
  std::setlocale(LC_NUMERIC, "C");
  for (const char* t : texts) {
    Doc doc;
    ASSERT_EQ(DT_OK, doc.load(std::string("[") + t + "]")) << t;
    dt_value_d* v = element(doc.root(), 0);
    const double want = std::strtod(t, nullptr);
    if (std::strlen(t) > 7) {
      ASSERT_EQ(DT_DOUBLE, dt_value_type(v)) << t;
      const double got = asDouble(v);
      EXPECT_EQ(0, std::memcmp(&got, &want, 8)) << t;
    } else {
      ASSERT_EQ(DT_SINGLE, dt_value_type(v)) << t;
      float got = 0;
      dt_value_data_as(&got, v, DT_SINGLE);
      const float wantSingle = float(want);
      EXPECT_EQ(0, std::memcmp(&got, &wantSingle, 4)) << t;
    }
  }
}

// A single's text is its shortest text as the library writes it (with ".0"
// after a whole number, and "f" after more than 7 characters).
TEST(NumberText, SinglesAreWrittenAsTheLibraryWritesThem) {
  std::mt19937 rng(16);
  std::uniform_real_distribution<double> exponent(-2.0, 8.0);
  for (int i = 0; i < 20000; ++i) {
    float f = float(std::pow(10.0, exponent(rng)));
    if (i % 2) f = -f;
    if (i % 7 == 0) f = float(int(f)) + 0.5f;  // halves: ties at one decimal
    char want[64];
    char* end = std::to_chars(want, want + 60, f).ptr;
    *end = 0;
    if (std::strspn(want, "-0123456789") == size_t(end - want)) {
      *end++ = '.';
      *end++ = '0';
    }
    if (end - want > 7) *end++ = 'f';
    dt_value_d* v = nullptr;
    dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, uint32_t(DT_SINGLE), double(f));
    ASSERT_EQ(std::string(want, end), format(v)) << f;
    dt_destroy_value(DT_NO_DATATREE, v);
  }
}

}  // namespace
