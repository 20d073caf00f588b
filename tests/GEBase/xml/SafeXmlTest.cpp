/*
 * Sends sound and broken XML through the checked loader and judges the verdict, the reason text
 * and the document left behind. Encoding faults, excessive nesting and an unpaired quote in the
 * declaration each have a reason of their own, while a mismatched tag is reported with the row and
 * column where the parse stopped. Where a test looks at a refused document, it has no root
 * element. The last test swaps stdout for a stream of its own to see the trace category in force
 * when a refusal is written.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "GEBase/SafeXml.h"
#include "GEBase/Trace.h"
#include "GEBase/tinythread.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <vector>

namespace {

bool load(const std::string& text, std::string* why = nullptr) {
  TiXmlDocument doc;
  return sbxml::LoadBuffer(doc, text.data(), text.size(), why);
}

TEST(SafeXml, ParsesWellFormedDocuments) {
  TiXmlDocument doc;
  // Holds what a simple scan could take for tags: angle brackets inside both kinds of quotes, a
  // tag in a comment and one in CDATA, after a byte order mark and a DOCTYPE.
  const std::string text =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE r><Root a='x>y' b=\"<\">"
      "<!-- <Hidden> --><Item name=\"caf\xC3\xA9\"/><T><![CDATA[<b>]]></T></Root>";
  ASSERT_TRUE(sbxml::LoadBuffer(doc, text.data(), text.size()));
  const TiXmlElement* root = doc.RootElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Attribute("a"), "x>y");
  EXPECT_STREQ(root->FirstChildElement("Item")->Attribute("name"), "caf\xC3\xA9");
  EXPECT_EQ(root->FirstChildElement("Hidden"), nullptr);
}

TEST(SafeXml, RefusesMalformedUtf8) {
  // E2 82 are the first two bytes of a three-byte sequence; the length 10 is the 8 bytes of markup
  // plus these two. C0 AF and E0 80 AF both spell a slash (2F) in too many bytes, ED A0 80 is
  // U+D800, and F4 90 80 80 is U+110000, one past the last code point.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"cut at the end", std::string("<a>x</a>\xE2\x82", 10)},
      {"cut inside a value", "<a b=\"\xE2\x82\"/>"},
      {"stray continuation", "<a>\x80</a>"},
      {"overlong slash", "<a>\xC0\xAF</a>"},
      {"overlong three bytes", "<a>\xE0\x80\xAF</a>"},
      {"surrogate", "<a>\xED\xA0\x80</a>"},
      {"beyond U+10FFFF", "<a>\xF4\x90\x80\x80</a>"},
      {"surrogate after a long ASCII run", "<a>plain ASCII text first\xED\xA0\x80</a>"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(load(c.text, &why)) << c.what;
    EXPECT_EQ(why, "not well-formed UTF-8") << c.what;
  }
}

TEST(SafeXml, RefusesDeepNestingBeforeParsing) {
  // Deep enough to overflow the stack of a recursive parser.
  std::string deep;
  for (int i = 0; i < 40000; ++i) deep += "<a>";
  for (int i = 0; i < 40000; ++i) deep += "</a>";
  std::string why;
  EXPECT_FALSE(load(deep, &why));
  EXPECT_EQ(why, "elements nested too deep");

  std::string ok, tooDeep;
  for (int i = 0; i < sbxml::kMaxDepth; ++i) ok += "<a>";
  for (int i = 0; i < sbxml::kMaxDepth; ++i) ok += "</a>";
  EXPECT_TRUE(load(ok));
  // One element around kMaxDepth nested ones makes kMaxDepth + 1 levels, the first depth refused.
  tooDeep = "<r>" + ok + "</r>";
  EXPECT_FALSE(load(tooDeep));
  // Self-closing elements and comments do not nest.
  std::string flat = "<r>";
  // The x tag in the comment never closes, so counting it would add a level in each of the 1000
  // rounds.
  for (int i = 0; i < 1000; ++i) flat += "<e/><!--<x>-->";
  EXPECT_TRUE(load(flat + "</r>"));
}

TEST(SafeXml, RefusesBrokenMarkupAndEmptyInput) {
  // The length 8 keeps the zero byte and what follows it; without it the string would end after
  // the first tag.
  for (const std::string& text : {std::string(), std::string("just text"), std::string("<a><b></a>"),
                                  std::string("<a b=\"unclosed/>"), std::string("<!-- open"),
                                  std::string("<a>\0</a>", 8)}) {
    TiXmlDocument doc;
    EXPECT_FALSE(sbxml::LoadBuffer(doc, text.data(), text.size())) << text;
    EXPECT_EQ(doc.RootElement(), nullptr);
  }
}

// A quote of the declaration damaged makes the parser read the declaration
// on into the document, take a later element for the root and drop the real
// one: such a document is refused; whole declarations of either quote parse.
TEST(SafeXml, ADeclarationWithAnUnpairedQuoteIsRefusedNotReadOnIntoTheRoot) {
  const std::string body = "\n<Scene Rate=\"24\">\n  <Layers Count=\"1\"><L/></Layers>\n</Scene>";
  for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"utf-8#?>", "<?xml version=\"1.0\" encoding=\"utf-8?>",
                                  "<?xml version='1.0\" encoding=\"utf-8\"?>", "  <?xml version=\"1.0?>"}) {
    std::string why;
    EXPECT_FALSE(load(declaration + body, &why)) << declaration;
    EXPECT_EQ(why, "its XML declaration is damaged (a quote unpaired)") << declaration;
  }
  // An odd quote counts only in the XML declaration: the last entry has one in another instruction
  // and one in a comment, and still loads.
  for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version='1.0' encoding='UTF-8'?>",
                                  "\xEF\xBB\xBF<?xml version=\"1.0\"?>", "<?other \"?><!-- a quote \" here -->"}) {
    TiXmlDocument doc;
    const std::string text = declaration + body;
    ASSERT_TRUE(sbxml::LoadBuffer(doc, text.data(), text.size())) << declaration;
    EXPECT_STREQ(doc.RootElement()->Value(), "Scene") << declaration;
  }
}

TEST(SafeXml, ARefusalNamesTheRowAndColumnWhereTheParseStopped) {
  std::string why;
  EXPECT_FALSE(load("<a>\n  <b>\n    <c/>\n  </d>\n</a>", &why));
  EXPECT_NE(why.find(" at row 4, column "), std::string::npos) << why;
}

TEST(SafeXml, LoadsFilesAndNamesMissingOnes) {
  sbtest::TempDir dir;
  const std::string path = dir.file("doc.xml");
  ASSERT_TRUE(sbtest::writeFile(path, "<Book><Spread index=\"1\"/></Book>"));

  TiXmlDocument doc;
  ASSERT_TRUE(sbxml::LoadFile(doc, path.c_str()));
  EXPECT_STREQ(doc.RootElement()->Value(), "Book");

  std::string why;
  EXPECT_FALSE(sbxml::LoadFile(doc, dir.file("missing.xml").c_str(), &why));
  EXPECT_EQ(why, "cannot be opened");
  // doc held Book from the load before; a failed load must not leave that tree in place.
  EXPECT_EQ(doc.RootElement(), nullptr);
  // A name that content left empty is said to be missing, not shown empty.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(sbxml::LoadFile(doc, "", &why));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(why, "no file name given");
  EXPECT_NE(said.find("XML (no name) refused: no file name given"), std::string::npos) << said;
}

// The process-wide trace category each time a trace line reached the output.
std::vector<unsigned> gCategoryAtWrite;
ssize_t noteCategory(void*, const char*, size_t n) {
  gCategoryAtWrite.push_back(getTraceCategory());
  return (ssize_t)n;
}

TEST(SafeXml, ARefusalOnTheLoadingWorkerLeavesTheMainThreadsTraceCategoryAlone) {
  const unsigned level = getTraceLevel(), category = getTraceCategory();
  setTraceLevel(1);
  setTraceCategory(0);  // the main thread's own traces are off
  gCategoryAtWrite.clear();
  FILE* console = stdout;
  stdout = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, noteCategory, nullptr, nullptr});
  ASSERT_NE(stdout, nullptr);
  tthread::thread worker([](void*) { load("<Book>"); }, nullptr);
  // The worker must be done before the stream it writes to is closed.
  worker.join();
  // Closing writes out what is still buffered, so it must come before the category is restored, or
  // noteCategory could record the restored value.
  std::fclose(stdout);
  stdout = console;
  setTraceLevel(level);
  setTraceCategory(category);
  // The refusal is traced, and nothing the main thread reads was changed.
  EXPECT_EQ(gCategoryAtWrite, std::vector<unsigned>{0u});
}

}  // namespace
