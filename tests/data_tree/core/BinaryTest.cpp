/*
 * Pins down the binary image of a tree byte by byte, then checks that images load back to an equal
 * tree and that damaged ones are refused. Images come from a document through save(), or by hand
 * from header() and appendU32(), which lets a test state counts and lengths that do not match the
 * data. Two readers are driven: one builds a tree in a document, the other reports values to a
 * handler's callbacks, here a Recorder that turns them into one line of text.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../DtTest.h"

using namespace dttest;

namespace {

// Copies the image and frees the library's buffer, so callers have nothing to release. The check
// is an EXPECT because gtest's ASSERT macros need a function returning void.
std::vector<unsigned char> save(Doc& doc) {
  void* buf = nullptr;
  size_t size = 0;
  EXPECT_EQ(DT_OK, dt_save_datatree_bin(doc.d, &buf, &size));
  std::vector<unsigned char> bytes(static_cast<unsigned char*>(buf), static_cast<unsigned char*>(buf) + size);
  dt_free(&buf);
  return bytes;
}

std::vector<unsigned char> header() { return {10, 0, 0, 0, 1, 0, 0, 1, 'L', 'E'}; }

// Least significant byte first whatever the host's order: 0x7fffffff becomes ff ff ff 7f.
void appendU32(std::vector<unsigned char>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}

TEST(BinaryForm, ImagesAreByteExact) {
  Doc doc;
  std::vector<unsigned char> expect = header();
  appendU32(expect, 0);
  EXPECT_EQ(expect, save(doc));  // a null root: 14 bytes

  doc.load("ab");
  expect = header();
  // Type 12, length 2, then the characters and a closing zero the length does not count: 10 + 4 +
  // 4 + 3 = 21 bytes.
  appendU32(expect, 12);
  appendU32(expect, 2);
  for (unsigned char c : {'a', 'b', '\0'}) expect.push_back(c);
  EXPECT_EQ(21u, expect.size());
  EXPECT_EQ(expect, save(doc));

  doc.load("{k: 1}");
  expect = header();
  // An object is type 13 and its member count, then each key followed by its value. The value 1
  // takes a four-byte type and a single byte, so the image has 10 + 8 + 10 + 5 = 33 bytes.
  appendU32(expect, 13);
  appendU32(expect, 1);
  appendU32(expect, 12);
  appendU32(expect, 1);
  expect.push_back('k');
  expect.push_back(0);
  appendU32(expect, 2);
  expect.push_back(1);
  EXPECT_EQ(expect, save(doc));
}

TEST(BinaryForm, SaveLoadReproducesTypesOrderAndReadOnlyKeys) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{z: null, y: true, x: 200, w: -300, v: 40000, u: 70000, t: 0.5,"
                            " s: 3.14159265358979, r: \"two words\", {q: 1}: [1, [], {}], [p]: 1}"));
  // Types the text form never makes.
  dt_value_d* extra[4];
  dt_create_value(doc.d, &extra[0], nullptr, nullptr, uint32_t(DT_UINT), 4000000000u);
  dt_create_value(doc.d, &extra[1], nullptr, nullptr, uint32_t(DT_ULONG), 7u);
  dt_create_value(doc.d, &extra[2], nullptr, nullptr, uint32_t(DT_UBYTE), 250);
  dt_create_value(doc.d, &extra[3], nullptr, nullptr, uint32_t(DT_LONG), -9);
  for (int i = 0; i < 4; ++i) {
    dt_value_d* key = nullptr;
    dt_create_value(doc.d, &key, nullptr, "extra%d", i);
    ASSERT_EQ(DT_OK, dt_add_object_member(doc.d, dt_root_as_object(doc.d), key, extra[i], nullptr));
    dt_destroy_value(doc.d, key);
    dt_destroy_value(doc.d, extra[i]);
  }
  std::vector<unsigned char> image = save(doc);
  Doc back;
  ASSERT_EQ(DT_OK, dt_load_datatree_bin(back.d, image.data(), image.size()));
  EXPECT_EQ(0, dt_value_compare(doc.root(), back.root(), 1));
  EXPECT_EQ(format(doc.root()), format(back.root()));
  dt_value_d* key = nullptr;
  // Counting from zero, member 9 is the one keyed by {q: 1}. A container used as a key must come
  // back read-only, so the add below is refused.
  dt_object_member_at(back.d, dt_root_as_object(back.d), 9, &key, nullptr);
  dt_value_d *k = nullptr, *v = nullptr;
  dt_create_value(back.d, &k, nullptr, "n");
  dt_create_value(back.d, &v, nullptr, "1");
  EXPECT_EQ(DT_READONLY, dt_add_object_member(back.d, asObject(key), k, v, nullptr));
  dt_destroy_value(back.d, k);
  dt_destroy_value(back.d, v);
}

TEST(BinaryForm, RefusesAWrongEndianHeader) {
  std::vector<unsigned char> image = header();
  appendU32(image, 6);
  appendU32(image, 5);
  image[8] = 'B';
  Doc doc;
  EXPECT_NE(DT_OK, dt_load_datatree_bin(doc.d, image.data(), image.size()));
  EXPECT_EQ(DT_NULL, dt_value_type(doc.root()));
}

TEST(BinaryForm, EveryTruncationFailsWithoutReadingPastTheEnd) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{lines: [{radii: [1.5, 2], segments: [{x: \"abc\"}]}], n: 3.25, b: true}"));
  std::vector<unsigned char> image = save(doc);
  for (size_t n = 0; n < image.size(); ++n) {
    // A heap copy of exactly n bytes: the sanitizer catches any over-read.
    std::vector<unsigned char> cut(image.begin(), image.begin() + long(n));
    Doc back;
    EXPECT_NE(DT_OK, dt_load_datatree_bin(back.d, cut.data(), cut.size())) << n;
    // No partly read tree may remain: the root is null even when just the last byte is missing.
    EXPECT_EQ(DT_NULL, dt_value_type(back.root())) << n;
  }
}

TEST(BinaryForm, DamagedCountsLengthsAndTypesAreErrors) {
  struct Case { const char* what; std::vector<uint32_t> words; } cases[] = {
      {"unknown type", {99}},
      {"huge array count", {14, 0x7fffffff}},
      {"huge object count", {13, 0xffffffff}},
      {"string longer than the data", {12, 1000}},
  };
  // The status must be DT_LOAD_FAILED itself: a count the remaining bytes cannot hold is bad data
  // and must not surface as out of memory.
  for (const Case& c : cases) {
    std::vector<unsigned char> image = header();
    for (uint32_t w : c.words) appendU32(image, w);
    Doc doc;
    EXPECT_EQ(DT_LOAD_FAILED, dt_load_datatree_bin(doc.d, image.data(), image.size())) << c.what;
  }
  // A string whose stated length hides a zero byte.
  std::vector<unsigned char> image = header();
  // The byte after the two stated ones is the expected zero, but the text already ends after 'a',
  // so length and content disagree.
  appendU32(image, 12);
  appendU32(image, 2);
  for (unsigned char ch : {'a', '\0', '\0'}) image.push_back(ch);
  Doc doc;
  EXPECT_EQ(DT_LOAD_FAILED, dt_load_datatree_bin(doc.d, image.data(), image.size()));
  // Nesting deeper than the bound.
  image = header();
  // Each level is an array of one element, with a null innermost, so depth is the one reason to
  // refuse this image.
  for (int i = 0; i < DT_MAX_DEPTH + 10; ++i) {
    appendU32(image, 14);
    appendU32(image, 1);
  }
  appendU32(image, 0);
  EXPECT_EQ(DT_TOO_DEEP, dt_load_datatree_bin(doc.d, image.data(), image.size()));
}

TEST(BinaryForm, RandomDamageNeverCrashes) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{a: [1, 2, {b: [\"x\", 1.5, 300]}], c: {d: null, e: [[], {}]}}"));
  std::vector<unsigned char> image = save(doc);
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    std::vector<unsigned char> bad = image;
    int flips = 1 + int(rng() % 4);
    // Damage starts at offset 10, past the header, so that it falls on the records rather than on
    // the header check.
    for (int i = 0; i < flips; ++i) bad[10 + rng() % (bad.size() - 10)] = (unsigned char)rng();
    // Keeps from 10 bytes up to the whole image: with 100 bytes, 10 + rng() % 91 gives 10 to 100.
    bad.resize(10 + rng() % (bad.size() - 9));
    Doc back;
    // Statuses are ignored, since a changed byte can still leave a valid image. The second reader
    // gets a handler with no callback set and must cope with that too.
    dt_load_datatree_bin(back.d, bad.data(), bad.size());
    dt_sad_handler_t h{};
    dt_load_datatree_bin_sad(back.d, &h, bad.data(), bad.size());
  }
}

// Derives from the handler so that a callback, which is given just the handler pointer, can reach
// the log through rec().
struct Recorder : dt_sad_handler_t {
  std::string log;
};

Recorder* rec(dt_sad_handler_t* h) { return static_cast<Recorder*>(h); }

void fillRecorder(Recorder& r) {
  r.on_value = [](uint32_t type, const void* data, dt_sad_handler_t* h) {
    std::string& log = rec(h)->log;
    // The type decides what data points to. Types not listed log their number, so an unexpected
    // one shows in the compared text.
    switch (type) {
      case DT_NULL: log += "null "; break;
      case DT_STRING: log += std::string("s:") + static_cast<const char*>(data) + " "; break;
      case DT_BYTE: log += "b:" + std::to_string(*static_cast<const uint8_t*>(data)) + " "; break;
      case DT_LONG: log += "l:" + std::to_string(*static_cast<const int32_t*>(data)) + " "; break;
      case DT_SINGLE: log += "f:" + std::to_string(*static_cast<const float*>(data)) + " "; break;
      default: log += "t" + std::to_string(type) + " "; break;
    }
  };
  r.on_object_begin = [](dt_sad_handler_t* h) { rec(h)->log += "{ "; };
  r.on_object_end = [](dt_sad_handler_t* h) { rec(h)->log += "} "; };
  r.on_array_begin = [](dt_sad_handler_t* h) { rec(h)->log += "[ "; };
  r.on_array_end = [](dt_sad_handler_t* h) { rec(h)->log += "] "; };
}

TEST(BinaryForm, StreamingReadReportsEveryValue) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{k: [1, null, x], m: 0.5}"));
  std::vector<unsigned char> image = save(doc);
  Recorder r;
  fillRecorder(r);
  ASSERT_EQ(DT_OK, dt_load_datatree_bin_sad(doc.d, &r, image.data(), image.size()));
  EXPECT_EQ("{ s:k [ b:1 null s:x ] s:m f:0.500000 } ", r.log);
  // The text load had filled doc, so a null root here means the streaming read dropped the old
  // tree and built no new one.
  EXPECT_EQ(DT_NULL, dt_value_type(doc.root()));
}

}  // namespace
