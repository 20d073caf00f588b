/*
 * Tests how text is read into typed values and how values are written back. The reading tests
 * cover the type given to each literal, error positions, escapes, files and the streaming mode
 * that reports events instead of building a tree. The writing tests cover layout and the choice
 * between bare, quoted and escaped strings. Both directions meet in expectRoundTrip, which formats
 * a value in both layouts, loads the text again and requires the same types and content.
 */
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "../DtTest.h"
#include "support/TestSupport.h"

using namespace dttest;

namespace {

// An integer takes the first type that holds it: 255 is a byte, 300 a short, 40000 an unsigned
// short and 70000 an int, while -1 starts at short because bytes are unsigned. Too large a number
// is clamped, so 99999999999 becomes 2147483647. A leading zero means octal, so 010 is 8, but 08
// is no octal number and is read as a real. Reals go by text length: -2.5e-3 has 7 characters and
// is a single, -2.5e-03 has 8 and is a double.
TEST(TextForm, LiteralsAreTypedByValueRange) {
  struct Case { const char* text; uint32_t type; double value; } cases[] = {
      {"0x10", DT_BYTE, 16},      {"255", DT_BYTE, 255},       {"300", DT_SHORT, 300},
      {"-1", DT_SHORT, -1},       {"40000", DT_USHORT, 40000}, {"70000", DT_INT, 70000},
      {"-70000", DT_INT, -70000}, {"010", DT_BYTE, 8},         {"08", DT_SINGLE, 8},
      {"0.5", DT_SINGLE, 0.5},    {"3.1415926", DT_DOUBLE, 3.1415926},
      {"99999999999", DT_INT, 2147483647}, {"\"42\"", DT_BYTE, 42},
      {"1e3", DT_SINGLE, 1000},   {"-2.5e-3", DT_SINGLE, -2.5e-3}, {"-2.5e-03", DT_DOUBLE, -2.5e-3},
  };
  for (const Case& c : cases) {
    Doc doc;
    ASSERT_EQ(DT_OK, doc.load(c.text)) << c.text;
    EXPECT_EQ(c.type, dt_value_type(doc.root())) << c.text;
    if (c.type == DT_SINGLE) {
      EXPECT_FLOAT_EQ(float(c.value), float(asDouble(doc.root()))) << c.text;
    } else {
      EXPECT_DOUBLE_EQ(c.value, asDouble(doc.root())) << c.text;
    }
  }
  // Text that is not a number as a whole stays a string. A trailing f marks a single only in
  // longer text such as 0.33333334f, so 1.5f is a string. Single quotes enclose comments, which
  // leaves only word in the last case.
  struct Word { const char* text; uint32_t type; const char* str; } words[] = {
      {"null", DT_NULL, nullptr}, {"true", DT_BOOL, nullptr}, {"false", DT_BOOL, nullptr},
      {"x", DT_STRING, "x"},      {"\"\"", DT_STRING, ""},     {"12ab", DT_STRING, "12ab"},
      {"1.5f", DT_STRING, "1.5f"}, {"\"a b\"", DT_STRING, "a b"}, {"'c' word 'c'", DT_STRING, "word"},
  };
  for (const Word& w : words) {
    Doc doc;
    ASSERT_EQ(DT_OK, doc.load(w.text)) << w.text;
    EXPECT_EQ(w.type, dt_value_type(doc.root())) << w.text;
    if (w.str) {
      EXPECT_EQ(w.str, asString(doc.root()));
    }
  }
}

// Quoted text without escapes is typed in place once the document has read a
// quoted token; it must type exactly as a copied token does (the first quoted
// token of a document is copied).
TEST(TextForm, QuotedLiteralsTypeAlikeFirstOrLater) {
  for (const char* t : {"\"42\"", "\" 7\"", "\"7 \"", "\"nan\"", "\"-inf\"", "\"1e3\"",
                        "\"0x1p3\"", "\"3.1415926\"", "\"1.50000000f\"", "\"true\"",
                        "\"null\"", "\"  \"", "\"\"", "\"a b\""}) {
    Doc alone, later;
    ASSERT_EQ(DT_OK, alone.load(t)) << t;
    // The "first" element uses up the copied token, so t is the one typed in place.
    ASSERT_EQ(DT_OK, later.load(std::string("[\"first\", ") + t + "]")) << t;
    dt_value_d* second = nullptr;
    ASSERT_EQ(DT_OK, dt_array_elem_at(later.d, asArray(later.root()), 1, &second));
    EXPECT_EQ(dt_value_type(alone.root()), dt_value_type(second)) << t;
    EXPECT_EQ(format(alone.root()), format(second)) << t;
  }
}

TEST(TextForm, NumbersDoNotDependOnTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because later setlocale calls may overwrite the string that old points to.
  std::string saved = old ? old : "C";
  // Both locales use a decimal comma, under which a locale-dependent reader would stop at the
  // point in 0.5.
  bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("[0.5, 2.25e1]"));
  EXPECT_EQ(0.5, asDouble(element(doc.root(), 0)));
  EXPECT_EQ("[0.5,22.5]", format(doc.root()));
  std::setlocale(LC_NUMERIC, saved.c_str());
  // The checks above have run either way; the skip only records that they ran without a comma
  // locale.
  if (!switched) GTEST_SKIP() << "no comma-decimal locale installed";
}

// Nothing after a comma or colon reads as an empty string, so [1,] has two elements. A repeated
// key is kept as a second member in its place, a key may itself be an object, and a comment before
// a key is dropped.
TEST(TextForm, ContainersAndTheirEdges) {
  struct Case { const char* text; const char* compact; } cases[] = {
      {"[1,]", "[1,\"\"]"}, {"{a:}", "{a:\"\"}"}, {"{}", "{}"}, {"[]", "[]"},
      {"{ {x:1} : [a, b] , 'c' k : v }", "{{x:1}:[a,b],k:v}"},
      {"{a: 1, a: 2}", "{a:1,a:2}"},
  };
  for (const Case& c : cases) {
    Doc doc;
    ASSERT_EQ(DT_OK, doc.load(c.text)) << c.text;
    EXPECT_EQ(c.compact, doc.save(true)) << c.text;
  }
}

// The column counts the characters already consumed in the current row, so "{a 1}" fails at column
// 3, just before the 1. The excerpt is the text leading up to that point: the last 10 characters
// in the long one-row case, and in the three-row case only the text from the line break before the
// current row.
TEST(TextForm, ErrorsReportStatusRowColumnAndExcerpt) {
  // A quoted token that can't be read, whether unclosed or holding a bad escape or a zero
  // character, is not consumed. The error then points at its start and names what the parser
  // wanted next: an unclosed string after "[" gives DT_RIGHT_SQUARE_EXPECTED at column 1.
  struct Case { const char* text; uint32_t status; uint32_t row; uint32_t col; const char* excerpt; } cases[] = {
      {"[,1]", DT_TOO_MANY_COMMAS, 1, 1, "["},
      {"{a:1,}", DT_COLON_EXPECTED, 1, 5, "{a:1,"},
      {"{a 1}", DT_COLON_EXPECTED, 1, 3, "{a "},
      {"{a:1", DT_RIGHT_BRACE_EXPECTED, 1, 4, "{a:1"},
      {"[1 2]", DT_RIGHT_SQUARE_EXPECTED, 1, 3, "[1 "},
      {"", DT_VALUE_EXPECTED, 1, 0, ""},
      {"{} x", DT_UNPARSED_LEFT, 1, 3, "{} "},
      {"[\n1,\n2, ] ]", DT_UNPARSED_LEFT, 3, 5, "\n2, ] "},
      {"0123456789abcd [", DT_UNPARSED_LEFT, 1, 15, "56789abcd "},
      {"[\"open", DT_RIGHT_SQUARE_EXPECTED, 1, 1, "["},
      {"{\"k\\q\": 1}", DT_COLON_EXPECTED, 1, 1, "{"},
      {"\"bad \\u12G4\"", DT_UNPARSED_LEFT, 1, 0, ""},
      {"[\"\\u0000\"]", DT_RIGHT_SQUARE_EXPECTED, 1, 1, "["},
  };
  for (const Case& c : cases) {
    Doc doc;
    EXPECT_EQ(DT_LOAD_FAILED, doc.load(c.text)) << c.text;
    ASSERT_EQ(1u, errors().size()) << c.text;
    const ParseError& e = errors()[0];
    EXPECT_EQ(c.status, e.status) << c.text;
    EXPECT_EQ(dt_status_message(c.status), e.message);
    EXPECT_EQ(c.row, e.row) << c.text;
    EXPECT_EQ(c.col, e.col) << c.text;
    EXPECT_EQ(c.excerpt, e.excerpt) << c.text;
  }
}

TEST(TextForm, NestingDeeperThanTheBoundIsAnError) {
  Doc doc;
  // The limit is inclusive: exactly DT_MAX_DEPTH nested arrays still load.
  std::string ok = std::string(DT_MAX_DEPTH, '[') + std::string(DT_MAX_DEPTH, ']');
  EXPECT_EQ(DT_OK, doc.load(ok));
  // These brackets are never closed either, but the depth error has to be the one and only report.
  std::string deep = std::string(100000, '[');
  EXPECT_EQ(DT_LOAD_FAILED, doc.load(deep));
  ASSERT_EQ(1u, errors().size());
  EXPECT_EQ(uint32_t(DT_TOO_DEEP), errors()[0].status);
}

// Two escapes that form a surrogate pair become one character: D83D and DE00 give 0x10000 + (0x3D
// << 10) + 0x200 = 0x1F600, which takes four bytes in UTF-8.
TEST(TextForm, UnicodeEscapesBecomeUtf8) {
  struct Case { const char* text; const char* bytes; } cases[] = {
      {"\"\\u00e9\"", "\xC3\xA9"},
      {"\"\\u00E9x\"", "\xC3\xA9x"},
      {"\"\\uD83D\"", "\xED\xA0\xBD"},  // a lone surrogate keeps its three bytes
      {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
      {"\"\\u20AC\\t\\\"\\/\\\\\\b\\f\\n\\r\"", "\xE2\x82\xAC\t\"/\\\b\f\n\r"},
  };
  for (const Case& c : cases) {
    Doc doc;
    ASSERT_EQ(DT_OK, doc.load(c.text)) << c.text;
    EXPECT_EQ(c.bytes, asString(doc.root())) << c.text;
  }
}

TEST(TextForm, PrettyAndCompactLayout) {
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{a: 1, b: [1, 2]}"));
  EXPECT_EQ("{\n\ta : 1,\n\tb : [\n\t\t1,\n\t\t2\n\t]\n}", doc.save(false));
  EXPECT_EQ("{a:1,b:[1,2]}", doc.save(true));
  ASSERT_EQ(DT_OK, doc.load("{}"));
  // In the pretty layout even an empty container puts its closing bracket on a new line.
  EXPECT_EQ("{\n}", doc.save(false));
  EXPECT_EQ("{}", doc.save(true));
  ASSERT_EQ(DT_OK, doc.load("[]"));
  EXPECT_EQ("[\n]", doc.save(false));
  EXPECT_EQ("[]", doc.save(true));
}

TEST(TextForm, StringsAreWrittenBareOnlyWhenTheyReadBackAsThemselves) {
  struct Case { std::string value; std::string text; } cases[] = {
      {std::string(64, 'a'), std::string(64, 'a')},
      {std::string(65, 'a'), "\"" + std::string(65, 'a') + "\""},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a/b", "\"a\\/b\""},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"true", "\"\\u0074rue\""},
      {"42", "\"\\u00342\""},
      {" 12", "\"\\u002012\""},
      {"1.5", "\"\\u0031.5\""},
  };
  for (const Case& c : cases) {
    dt_value_d* v = nullptr;
    // Created by type rather than from text, so that 42 and true go in as strings.
    dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, uint32_t(DT_STRING), c.value.c_str());
    EXPECT_EQ(c.text, format(v)) << c.value;
    dt_destroy_value(DT_NO_DATATREE, v);
  }
}

// The formatter's text loads back to the same tree: same types, same values.
void expectRoundTrip(dt_value_d* v) {
  for (int compact = 0; compact < 2; ++compact) {
    char* text = nullptr;
    Doc doc;
    ASSERT_EQ(DT_OK, dt_format_value(doc.d, v, &text, compact));
    ASSERT_EQ(DT_OK, doc.load(text)) << text;
    // The strict comparison also fails when a value comes back equal but with another type.
    EXPECT_EQ(0, dt_value_compare(v, doc.root(), 1)) << text;
    EXPECT_EQ(format(v), format(doc.root())) << text;
    // The formatted text belongs to the caller. dt_free is given the address of a void*, hence the
    // separate pointer.
    void* p = text;
    dt_free(&p);
  }
}

TEST(TextForm, RoundTripsTrickyStrings) {
  const char* strings[] = {"null", "true", "false", "0", "-1", "0x1F", "1e5", "inf", "nan",
                           "  7", "\t8", "08", "3.1415926", "1.5f", "12345678.5f", "",
                           "a:b", "{x}", "it's", "say \"hi\"", "back\\slash", "tab\there",
                           "line\nfeed", "\x01\x02 ctrl", "caf\xC3\xA9 \xF0\x9F\x98\x80",
                           "/", "'quoted comment'", "a,b", "[1]", "plain"};
  dt_value_d* arr = nullptr;
  dt_create_value(DT_NO_DATATREE, &arr, nullptr, "[]");
  dt_value_d* obj = nullptr;
  dt_create_value(DT_NO_DATATREE, &obj, nullptr, "{}");
  for (const char* s : strings) {
    dt_value_d *a = nullptr, *k = nullptr, *v = nullptr;
    dt_create_value(DT_NO_DATATREE, &a, nullptr, nullptr, uint32_t(DT_STRING), s);
    dt_create_value(DT_NO_DATATREE, &k, nullptr, nullptr, uint32_t(DT_STRING), s);
    dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, uint32_t(DT_STRING), s);
    dt_add_array_elem(DT_NO_DATATREE, asArray(arr), a, nullptr);
    dt_add_object_member(DT_NO_DATATREE, asObject(obj), k, v, nullptr);  // strings as keys too
    // Both containers are used after this, so adding a value must not leave them dependent on the
    // caller's handles.
    for (dt_value_d* p : {a, k, v}) dt_destroy_value(DT_NO_DATATREE, p);
  }
  expectRoundTrip(arr);
  expectRoundTrip(obj);
  dt_destroy_value(DT_NO_DATATREE, arr);
  dt_destroy_value(DT_NO_DATATREE, obj);
}

TEST(TextForm, RoundTripsRealsExactly) {
  const float singles[] = {0.5f, 0.1f, 1.0f, -0.0f, 3.1415927f, 16777216.0f, 1e-10f, -1.5e-10f,
                           3.4028235e38f, 1.4e-45f, 123456.79f, std::numeric_limits<float>::infinity(),
                           0.33333334f,
                           // Shortest texts that, read as a double and narrowed, give a neighbour.
                           7.038531e-26f, -7.038531e-26f};
  const double doubles[] = {0.5, 2.0, 0.1, 1e300, -1e-300, 3.141592653589793, 4.9e-324,
                            123456789012345678.0, 1.0 / 3.0, -std::numeric_limits<double>::infinity()};
  dt_value_d* arr = nullptr;
  dt_create_value(DT_NO_DATATREE, &arr, nullptr, "[]");
  for (float f : singles) {
    dt_value_d* v = nullptr;
    // A float widens to double without loss, so the stored single is exactly f.
    dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, uint32_t(DT_SINGLE), double(f));
    dt_add_array_elem(DT_NO_DATATREE, asArray(arr), v, nullptr);
    dt_destroy_value(DT_NO_DATATREE, v);
  }
  for (double d : doubles) {
    dt_value_d* v = nullptr;
    dt_create_value(DT_NO_DATATREE, &v, nullptr, nullptr, uint32_t(DT_DOUBLE), d);
    dt_add_array_elem(DT_NO_DATATREE, asArray(arr), v, nullptr);
    dt_destroy_value(DT_NO_DATATREE, v);
  }
  expectRoundTrip(arr);
  // Bit-exact, not just equal (the sign of zero counts).
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load(format(arr)));
  // The singles were added before the doubles, so index i in the array matches singles[i].
  for (uint32_t i = 0; i < sizeof singles / sizeof singles[0]; ++i) {
    float got;
    ASSERT_EQ(DT_OK, dt_value_data_as(&got, element(doc.root(), i), DT_SINGLE)) << i;
    EXPECT_EQ(0, std::memcmp(&got, &singles[i], 4)) << i;
  }
  // NaN loads back as a NaN of its own type.
  dt_value_d* nan = nullptr;
  dt_create_value(DT_NO_DATATREE, &nan, nullptr, nullptr, uint32_t(DT_DOUBLE), std::nan(""));
  ASSERT_EQ(DT_OK, doc.load(format(nan)));
  EXPECT_EQ(DT_DOUBLE, dt_value_type(doc.root()));
  // A NaN is not equal even to itself, so it can't be checked with an equality test.
  EXPECT_TRUE(std::isnan(asDouble(doc.root())));
  dt_destroy_value(DT_NO_DATATREE, nan);
  dt_destroy_value(DT_NO_DATATREE, arr);
}

TEST(TextForm, RoundTripsAParsedDocumentWithEveryTextType) {
  Doc doc;
  // The numbers load as byte, short, unsigned short, int, single and double, in that order; 65535
  // and -2147483648 are the limits of their types.
  ASSERT_EQ(DT_OK, doc.load("{n: null, b: false, y: 7, s: -300, u: 65535, i: -2147483648,"
                            " f: 0.25, d: 0.123456789, str: \"x y\", {o: [1]}: [[], {}, {e: {}}]}"));
  expectRoundTrip(doc.root());
}

TEST(TextForm, FilesEndWithAZeroByteAndLoadBack) {
  sbtest::TempDir dir;
  Doc doc;
  ASSERT_EQ(DT_OK, doc.load("{word: \"caf\\u00e9\", n: [1, 2.5]}"));
  std::string path = dir.file("words.dt");
  ASSERT_EQ(DT_OK, dt_save_datatree_file(doc.d, path.c_str(), 0));
  std::string bytes = sbtest::readFile(path);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ('\0', bytes.back());
  Doc back;
  ASSERT_EQ(DT_OK, dt_load_datatree_file(back.d, path.c_str()));
  EXPECT_EQ(0, dt_value_compare(doc.root(), back.root(), 1));
  // The directory missing/dir does not exist, so the file can't be created. Any status but DT_OK
  // will do.
  EXPECT_NE(DT_OK, dt_save_datatree_file(doc.d, dir.file("missing/dir/x.dt").c_str(), 0));
  EXPECT_EQ(DT_LOAD_FAILED, dt_load_datatree_file(back.d, dir.file("absent.dt").c_str()));
  EXPECT_TRUE(errors().empty());  // an unopenable file is not a parse error
}

// Callbacks receive only a dt_sad_handler_t*. Deriving from it lets them cast that pointer back to
// Events and reach the log without any global state.
struct Events : dt_sad_handler_t {
  std::string log;
};

TEST(TextForm, StreamingLoadReportsEventsAndIgnoresTrailingText) {
  Doc doc;
  Events ev;
  ev.on_value = [](uint32_t type, const void* data, dt_sad_handler_t* h) {
    std::string& log = static_cast<Events*>(h)->log;
    switch (type) {
      case DT_NULL: log += "null "; break;
      case DT_BOOL: log += std::string(*static_cast<const uint32_t*>(data) ? "T " : "F "); break;
      // Integers are not narrowed in this mode: the 1 in "[,1]" arrives as a DT_LONG with 32 bits
      // of data, where a loaded document would hold a DT_BYTE.
      case DT_LONG: log += "l" + std::to_string(*static_cast<const int32_t*>(data)) + " "; break;
      case DT_SINGLE: log += "f" + std::to_string(*static_cast<const float*>(data)) + " "; break;
      case DT_DOUBLE: log += "d" + std::to_string(*static_cast<const double*>(data)) + " "; break;
      case DT_STRING: log += std::string("s") + static_cast<const char*>(data) + " "; break;
    }
  };
  ev.on_object_begin = [](dt_sad_handler_t* h) { static_cast<Events*>(h)->log += "{ "; };
  ev.on_object_end = [](dt_sad_handler_t* h) { static_cast<Events*>(h)->log += "} "; };
  ev.on_array_begin = [](dt_sad_handler_t* h) { static_cast<Events*>(h)->log += "[ "; };
  ev.on_array_end = [](dt_sad_handler_t* h) { static_cast<Events*>(h)->log += "] "; };
  // Keys arrive through on_value like other strings, which is why k and w show up as sk and sw.
  // std::to_string prints six decimals, so 0.123456789 is logged as 0.123457.
  ASSERT_EQ(DT_OK, dt_load_datatree_string_sad(doc.d, &ev, "{k: [70000, null, true, 0.5, 0.123456789], w: x} trailing"));
  EXPECT_EQ("{ sk [ l70000 null T f0.500000 d0.123457 ] sw sx } ", ev.log);
  // Streaming builds no tree, so the document's root is still null after a successful load.
  EXPECT_EQ(DT_NULL, dt_value_type(doc.root()));
  ev.log.clear();
  // The streaming mode passes over the stray comma that a normal load refuses with
  // DT_TOO_MANY_COMMAS.
  EXPECT_EQ(DT_OK, dt_load_datatree_string_sad(doc.d, &ev, "[,1]"));
  EXPECT_EQ("[ l1 ] ", ev.log);
  ev.log.clear();
  EXPECT_EQ(DT_LOAD_FAILED, dt_load_datatree_string_sad(doc.d, &ev, "{a: [1 2]}"));
  EXPECT_EQ("{ sa [ l1 ] } ", ev.log);  // ends are reported after an error too
}

TEST(TextForm, RandomAndTruncatedTextNeverCrashes) {
  const std::string valid =
      "{lines: [{radii: [1.5, 2], segments: [{control_points_x: [0.5, 1.5], "
      "'comment' s: \"esc \\u00e9 \\uD83D\\uDE00 \\n\"}]}], {k: 1}: [true, null, -0x10]}";
  // Loads every prefix, from empty text to the whole, so that the text ends once at each point
  // inside strings, escapes and containers. The results are ignored, since the calls only have to
  // return.
  for (size_t n = 0; n <= valid.size(); ++n) {
    Doc doc;
    doc.load(valid.substr(0, n));
    // No callbacks are set here, so the streaming load has to manage without them.
    Events ev{};
    dt_load_datatree_string_sad(doc.d, &ev, valid.substr(0, n).c_str());
  }
  const char alphabet[] = "{}[]:,'\"\\u0aZ9.-eE \n\tx";
  // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
  std::mt19937 rng(99);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    size_t len = rng() % 40;
    // The - 1 leaves out the array's terminating zero, which would otherwise end the text early.
    for (size_t i = 0; i < len; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    Doc doc;
    if (doc.load(text) == DT_OK) {
      // Whatever loads also formats and loads back the same.
      std::string again = doc.save(true);
      Doc back;
      ASSERT_EQ(DT_OK, back.load(again)) << text << " -> " << again;
      EXPECT_EQ(0, dt_value_compare(doc.root(), back.root(), 1)) << text;
    }
  }
}

}  // namespace
