/*
 * These tests load small configuration trees from XML or binary records and check the getters,
 * path search, inheritance and child counts that read them, then the editing of the node chains.
 * The fixture supplies a temporary folder and one ConfigFile, and its helpers write a file and
 * load it. Many tests share the one large XML text, so adding or moving a node or property there
 * shifts counts and indexes asserted far away. Binary input is built record by record with
 * partool::Bytes, or written from a loaded tree. A loaded ConfigFile refuses another load, so
 * tests unload it or take a new object. The last test checks the number parsers without the
 * fixture.
 */
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/NumberText.h"
#include "deviceplatform/DeviceFolders.h"
#include "deviceplatform/HostSession.h"
#include "tools/config2par/ParWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using namespace ConfigDefine;

namespace {

// Every type once, a nested child, a second top-level node and an inheriting one.
const char* const kFullXml = R"(<?xml version="1.0"?>
<Config>
  <Item name="Root" nodeType="childNode">
    <Props nodeType="nodeProperty">
      <P name="flag" type="bool" value="true"/>
      <P name="c" type="char" value="-5"/>
      <P name="uc" type="unsigned char" value="300"/>
      <P name="s" type="short" value="-70000"/>
      <P name="us" type="unsigned short" value="70000"/>
      <P name="i" type="int" value="-123456"/>
      <P name="ui" type="unsigned int" value="4000000000"/>
      <P name="l" type="long" value="-7"/>
      <P name="ul" type="unsigned long" value="7"/>
      <P name="f" type="float" value="2.5"/>
      <P name="v2" type="vector2" v0="1" v1="2"/>
      <P name="v3" type="vector3" v0="1" v1="2" v2="3"/>
      <P name="v4" type="vector4" v0="1" v1="2" v2="3" v3="4"/>
      <P name="m2" type="matrix2X2" v00="1" v01="2" v10="3" v11="4"/>
      <P name="m3" type="matrix3X3" v00="1" v01="2" v02="3" v10="4" v11="5" v12="6" v20="7" v21="8" v22="9"/>
      <P name="m4" type="matrix4X4" v00="1" v01="2" v02="3" v03="4" v10="5" v11="6" v12="7" v13="8"
         v20="9" v21="10" v22="11" v23="12" v30="13" v31="14" v32="15" v33="16.5"/>
      <P name="text" type="string" value="hello world"/>
      <P name="missingNumber" type="int"/>
    </Props>
    <Sub name="Sub" nodeType="childNode">
      <Props nodeType="nodeProperty"><P name="deep" type="int" value="42"/></Props>
      <Leaf name="Leaf" nodeType="childNode"/>
    </Sub>
    <Other name="Other" nodeType="somethingElse"/>
    <More nodeType="nodeProperty"><P name="late" type="float" value="-1.25e2"/></More>
    <Sub2 name="Sub2" nodeType="childNode"/>
  </Item>
  <Item name="Debug" nodeType="childNode">
    <Props nodeType="nodeProperty"><P name="ShowFPS" type="bool" value="false"/></Props>
  </Item>
  <Item name="Base" nodeType="childNode">
    <Props nodeType="nodeProperty">
      <P name="y" type="int" value="11"/>
      <P name="[inherit]" type="string" value="Far"/>
    </Props>
    <K1 name="K1" nodeType="childNode"/>
  </Item>
  <Item name="Far" nodeType="childNode">
    <Props nodeType="nodeProperty"><P name="z" type="string" value="from far"/></Props>
  </Item>
  <Item name="A" nodeType="childNode">
    <Props nodeType="nodeProperty">
      <P name="x" type="int" value="1"/>
      <P name="[inherit]" type="string" value="Base"/>
    </Props>
  </Item>
</Config>
)";

// GoogleTest builds a new fixture for each test, so no tree carries over between them. The folder
// is declared before the config and therefore outlives it on destruction.
struct ConfigTest : testing::Test {
  sbtest::TempDir dir;
  ConfigFile config;

  // Opens all trace levels and categories, because several tests look for messages in captured
  // standard output. These settings outlive a single test: one test leaves the category at 0, and
  // this call sets it again for the next.
  void SetUp() override {
    setTraceLevel(0xFFFFFFFFu);
    setTraceCategory(0xFFFFFFFFu);
  }
  // Returns the full path, so a call can be passed straight to a load. It uses EXPECT because
  // ASSERT cannot be used in a function that returns a value; a failed write is recorded and the
  // test goes on.
  std::string write(const std::string& name, const std::string& content) {
    std::string path = dir.file(name);
    EXPECT_TRUE(sbtest::writeFile(path, content));
    return path;
  }
  // ASSERT returns from this helper only. After a failed load the calling test is marked as failed
  // but still runs its remaining lines.
  void loadXml(const char* xml) { ASSERT_TRUE(config.load(write("config.xml", xml).c_str())); }
};

// ---- typed getters -------------------------------------------------------

TEST_F(ConfigTest, ScalarGettersReadOnlyTheirOwnTypeAndZeroTheOutputOtherwise) {
  loadXml(kFullXml);
  // The getters differ in output type, so each is wrapped to report through a double. A double
  // holds the integers and floats in this table exactly, which lets the results be compared with
  // ==.
  struct Case {
    const char* key;
    std::function<bool(ConfigFile&, const char*, double&)> get;
    double expected;
  };
// The value starts at 99, which becomes true for bool, so a zero afterwards shows that the getter
// itself cleared its output on a miss.
#define GETTER(fn, T)                                               \
  [](ConfigFile& c, const char* key, double& out) {                 \
    T v = (T)99;                                                    \
    bool ok = c.fn(key, v);                                         \
    out = (double)v;                                                \
    return ok;                                                      \
  }
  // Integers too large for their type wrap instead of clamping: 300 - 256 = 44, -70000 + 65536 =
  // -4464 and 70000 - 65536 = 4464.
  const Case cases[] = {
      {"Root.flag", GETTER(getProperty_Bool, bool), 1},
      {"Root.c", GETTER(getProperty_Char, signed char), -5},
      {"Root.uc", GETTER(getProperty_UChar, unsigned char), 44},      // low 8 bits of 300
      {"Root.s", GETTER(getProperty_Short, short), -4464},            // low 16 bits of -70000
      {"Root.us", GETTER(getProperty_UShort, unsigned short), 4464},  // low 16 bits of 70000
      {"Root.i", GETTER(getProperty_Int, int), -123456},
      {"Root.ui", GETTER(getProperty_UInt, unsigned int), 4000000000.0},
      {"Root.l", GETTER(getProperty_Long, long), -7},
      {"Root.ul", GETTER(getProperty_ULong, unsigned long), 7},
      {"Root.f", GETTER(getProperty_Real, float), 2.5},
  };
#undef GETTER
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    double out = -1;
    EXPECT_TRUE(c.get(config, c.key, out));
    EXPECT_EQ(out, c.expected);
    // Another type under the key, and no key at all: false and zero.
    for (const char* miss : {"Root.text", "Root.nothing", "Nowhere.x", "Root.Sub.nothing"}) {
      out = -1;
      EXPECT_FALSE(c.get(config, miss, out)) << miss;
      EXPECT_EQ(out, 0.0) << miss;
    }
  }
  // Close types are not interchangeable.
  unsigned ui = 5;
  long l = 5;
  int i = 0;
  // An int and an unsigned int have the same width, yet the stored type must match exactly. A
  // refusal also overwrites the caller's value with 0, so a default placed there beforehand is
  // lost.
  EXPECT_FALSE(config.getProperty_UInt("Root.i", ui));
  EXPECT_EQ(ui, 0u);
  EXPECT_FALSE(config.getProperty_Long("Root.i", l));
  EXPECT_EQ(l, 0);
  EXPECT_TRUE(config.getProperty_Int("Root.i", i));
  EXPECT_EQ(i, -123456);
  // A property without a value attribute still exists, so the getter returns true with 0. A
  // missing property returns false with 0, and only the return value tells the two apart.
  EXPECT_TRUE(config.getProperty_Int("Root.missingNumber", i));  // absent attribute reads as 0
  EXPECT_EQ(i, 0);
}

TEST_F(ConfigTest, BlockGettersTakeTheirOwnOrALargerFloatBlockAndClearOtherwise) {
  loadXml(kFullXml);
  // Outputs start at 9 where a check depends on the getter having written them.
  tVector2 v2{{9, 9}};
  EXPECT_TRUE(config.getProperty_Vec2("Root.v4", v2));  // the first two components
  EXPECT_EQ(v2[0], 1.0f);
  EXPECT_EQ(v2[1], 2.0f);
  tVector3 v3{};
  EXPECT_TRUE(config.getProperty_Vec3("Root.v3", v3));
  EXPECT_EQ(v3[2], 3.0f);
  tVector4 v4{{9, 9, 9, 9}};
  // The block holds two floats and four are asked for. The getter does not fill the part it could:
  // it fails and clears all it was given.
  EXPECT_FALSE(config.getProperty_Vec4("Root.v2", v4));  // too small a block
  EXPECT_EQ(v4[0], 0.0f);
  EXPECT_EQ(v4[3], 0.0f);
  v4 = {{9, 9, 9, 9}};
  EXPECT_FALSE(config.getProperty_Vec4("Root.i", v4));  // a scalar is no block
  EXPECT_EQ(v4[1], 0.0f);

  tMatrix2X2 m2{};
  EXPECT_TRUE(config.getProperty_Matrix2X2("Root.m2", m2));
  // The first index is the row and the second the column, matching the digits of the attributes:
  // v10 is 3 here, v21 is 8 in the 3X3 matrix and v12 is 7 in the 4X4 one.
  EXPECT_EQ(m2.at(1, 0), 3.0f);
  tMatrix3X3 m3{};
  EXPECT_TRUE(config.getProperty_Matrix3X3("Root.m3", m3));
  EXPECT_EQ(m3.at(2, 1), 8.0f);
  tMatrix4X4 m4{};
  EXPECT_TRUE(config.getProperty_Matrix4X4("Root.m4", m4));
  EXPECT_EQ(m4.at(3, 3), 16.5f);
  EXPECT_EQ(m4.at(1, 2), 7.0f);
  // The matrix still holds the sixteen loaded values and none is zero, so the loop after the
  // failed call proves that each cell was cleared.
  m4.m[0] = 5;
  EXPECT_FALSE(config.getProperty_Matrix4X4("Root.none", m4));
  for (float f : m4.m) EXPECT_EQ(f, 0.0f);

  std::string s = "old";
  EXPECT_TRUE(config.getProperty_String("Root.text", s));
  EXPECT_EQ(s, "hello world");
  EXPECT_FALSE(config.getProperty_String("Root.v4", s));  // floats are not text
  EXPECT_EQ(s, "");
  s = "old";
  EXPECT_FALSE(config.getProperty_String("Root.none", s));
  EXPECT_EQ(s, "");

  // The untyped getter returns a pointer whose target depends on the stored type: the first float
  // of a vector, or the int itself. Nothing checks the cast, so the caller has to know the type. A
  // missing property gives null.
  float* block = static_cast<float*>(config.getProperty("Root.v3"));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[1], 2.0f);
  int* word = static_cast<int*>(config.getProperty("Root.i"));
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(*word, -123456);
  EXPECT_EQ(config.getProperty("Root.none"), nullptr);
}

TEST_F(ConfigTest, StringIntoABufferNeverWritesPastItsSize) {
  loadXml(kFullXml);  // "hello world": 11 characters
  // The size counts the terminating zero. Size 12 just fits the 11 characters, size 11 keeps ten
  // of them and reports false, and size 1 leaves room for the zero alone.
  struct Case {
    std::size_t size;
    bool ok;
    const char* text;
  } cases[] = {{64, true, "hello world"}, {12, true, "hello world"}, {11, false, "hello worl"}, {1, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[80];
    // The buffer is larger than any size passed in, and the bytes from c.size onward must still be
    // '#' after the call. That is how a write past the stated size would show.
    std::memset(buffer, '#', sizeof(buffer));
    CaptureStdout();
    EXPECT_EQ(config.getProperty_String("Root.text", buffer, c.size), c.ok);
    GetCapturedStdout();
    EXPECT_STREQ(buffer, c.text);
    for (std::size_t i = c.size; i < sizeof(buffer); ++i) ASSERT_EQ(buffer[i], '#') << i;
  }
  // A missing property leaves an empty string, not the old text, so the buffer can be read even
  // after a false result.
  char buffer[8] = "xxxxxxx";
  EXPECT_FALSE(config.getProperty_String("Root.none", buffer, sizeof(buffer)));
  EXPECT_EQ(buffer[0], '\0');
}

// ---- keys, inheritance, child counts ------------------------------------

TEST_F(ConfigTest, RelativeKeysUseTheCurrentPath) {
  loadXml(kFullXml);
  bool b = true;
  // A key without a dot is looked up under the current path. With that path empty there is no node
  // to search, so the getter fails and clears b, which is why b is set to true again below.
  EXPECT_FALSE(config.getProperty_Bool("ShowFPS", b));  // empty current path
  config.setCurrentPath("Debug");
  EXPECT_EQ(config.getCurrentPath(), "Debug");
  b = true;
  EXPECT_TRUE(config.getProperty_Bool("ShowFPS", b));
  EXPECT_FALSE(b);
  int deep = 0;
  EXPECT_TRUE(config.getProperty_Int("Root.Sub.deep", deep));  // absolute keys ignore it
  EXPECT_EQ(deep, 42);
  // The current path may span several levels: "Root.Sub" and "deep" together reach the same
  // property as the absolute key above.
  config.setCurrentPath("Root.Sub");
  EXPECT_TRUE(config.getProperty_Int("deep", deep));

  // The address 0x1 is only a marker and is never dereferenced. Finding it unchanged shows that a
  // key refused for having too few parts leaves the out-node unwritten.
  ConfigTreeNode* out = reinterpret_cast<ConfigTreeNode*>(0x1);
  EXPECT_EQ(config.findPropertyNodeFrom("Root.", &out, true), nullptr);  // one component
  EXPECT_EQ(out, reinterpret_cast<ConfigTreeNode*>(0x1));
  // "Root.flag." splits into Root, flag and an empty last part, which is dropped, leaving a node
  // and a property. "Root." loses its last part the same way and keeps only one, too few for a
  // lookup.
  EXPECT_NE(config.findPropertyNodeFrom("Root.flag.", &out, true), nullptr);  // empty last dropped
  EXPECT_EQ(out, config.getRoot());
  // An empty part in the middle counts as a node name. Root has no child with an empty name, so
  // the search ends there instead of skipping on to "deep".
  EXPECT_EQ(config.findPropertyNodeFrom("Root..deep", nullptr, true), nullptr);  // empty inner stays

  // A key beyond the limit is refused rather than overrunning anything.
  std::string longKey = "Root." + std::string(300, 'x');
  CaptureStdout();
  EXPECT_EQ(config.findPropertyNodeFrom(longKey.c_str(), nullptr, true), nullptr);
  EXPECT_NE(GetCapturedStdout().find("too long"), std::string::npos);
}

TEST_F(ConfigTest, InheritRedirectsMissingPropertiesAlongAChain) {
  loadXml(kFullXml);
  int v = 0;
  EXPECT_TRUE(config.getProperty_Int("A.x", v));
  EXPECT_EQ(v, 1);
  // A has no y, so the search continues in the top-level node named by its "[inherit]" string. The
  // z lookup below takes two such steps, because Base names Far in turn.
  EXPECT_TRUE(config.getProperty_Int("A.y", v));  // A -> Base
  EXPECT_EQ(v, 11);
  std::string s;
  EXPECT_TRUE(config.getProperty_String("A.z", s));  // A -> Base -> Far
  EXPECT_EQ(s, "from far");
  // Only the last part of a key, the property name, can be inherited. A has no child Sub, so the
  // search stops there although Base does hold a y.
  EXPECT_FALSE(config.getProperty_Int("A.Sub.y", v));  // missing inner nodes never redirect
  EXPECT_FALSE(config.getProperty_Int("A.nothing", v));
  // The out-node follows the redirect to the top-level node it ends in.
  ConfigTreeNode* out = nullptr;
  EXPECT_NE(config.findPropertyNodeFrom("A.y", &out, true), nullptr);
  EXPECT_EQ(out->name, "Base");
  // With the last argument false the redirect is switched off, and the same key that just ended in
  // Base finds nothing.
  EXPECT_EQ(config.findPropertyNodeFrom("A.y", nullptr, false), nullptr);
}

TEST_F(ConfigTest, InheritCycleStopsWithATrace) {
  loadXml(R"(<C>
    <N name="P" nodeType="childNode"><G nodeType="nodeProperty">
      <P name="[inherit]" type="string" value="Q"/></G></N>
    <N name="Q" nodeType="childNode"><G nodeType="nodeProperty">
      <P name="q" type="int" value="3"/>
      <P name="[inherit]" type="string" value="P"/></G></N>
    <N name="Self" nodeType="childNode"><G nodeType="nodeProperty">
      <P name="[inherit]" type="string" value="Self"/></G></N>
    <N name="Bad" nodeType="childNode"><G nodeType="nodeProperty">
      <P name="[inherit]" type="int" value="1"/></G></N>
  </C>)");
  int v = 0;
  // A cycle does no harm while the property exists along the way: P lacks q, its redirect leads to
  // Q, and q is found before the chain closes.
  EXPECT_TRUE(config.getProperty_Int("P.q", v));
  EXPECT_EQ(v, 3);
  // "P.missing" goes from P to Q and back to P, and "Self.missing" returns to its own node at
  // once. Without a stop the search would never end, so it gives up and traces a message
  // containing "cycle".
  for (const char* key : {"P.missing", "Self.missing"}) {
    CaptureStdout();
    EXPECT_FALSE(config.getProperty_Int(key, v)) << key;
    EXPECT_NE(GetCapturedStdout().find("cycle"), std::string::npos) << key;
  }
  CaptureStdout();
  EXPECT_EQ(config.findPropertyNodeFrom("Bad.x", nullptr, true), nullptr);  // not a string
  GetCapturedStdout();
}

TEST_F(ConfigTest, ChildCountIsThatOfTheNodeTheWholeKeyReaches) {
  loadXml(kFullXml);
  // The last part of the key stands for a property and need not exist; the node before it is the
  // one counted. Only elements whose nodeType is childNode became children.
  EXPECT_EQ(config.getChildCount("Root.anything"), 2);  // Sub and Sub2; "Other" is skipped
  EXPECT_EQ(config.getChildCount("Root.Sub.anything"), 1);
  EXPECT_EQ(config.getChildCount("Root.Sub.Leaf.x"), 0);
  // Through redirects: y is found in Base (child K1); a missing name ends in Far.
  EXPECT_EQ(config.getChildCount("A.y"), 1);
  // The missing name is followed from A to Base to Far, where the chain ends. The count is
  // therefore that of Far, which has no children, and not the 1 of Base.
  EXPECT_EQ(config.getChildCount("A.anything"), 0);
  // A single part leaves no node in front of the property name, so the count is 0 although Root
  // has two children.
  EXPECT_EQ(config.getChildCount("Root"), 0);
  EXPECT_EQ(config.getChildCount("Root.Missing.x"), 0);
  EXPECT_EQ(config.getChildCount("Nowhere.x"), 0);
}

TEST_F(ConfigTest, PropertiesOfSeveralGroupsJoinInDocumentOrderAndIndexPathsReachThem) {
  loadXml(kFullXml);
  ConfigTreeNode* root = config.getRoot();
  // The first group of Root gives 18 properties and the second adds "late", making 19. The valid
  // property indexes are 0 to 18, which is why the path {0, 19} below must fail.
  ASSERT_EQ(root->properties.size(), 19u);
  EXPECT_EQ(root->properties.back()->name, "late");
  EXPECT_EQ(root->properties.back()->value.fValue, -125.0f);
  EXPECT_EQ(config.getTheLastChildItem(root)->name, "Sub2");
  EXPECT_EQ(config.getTheLastChildItem(config.getTheLastChildItem(root)), nullptr);

  // The last number of an index path picks a property and the ones before it pick nodes, one per
  // level. Debug does own a property 0, yet {1, 0} gives null because a node without children is
  // not passed through. A path of one number names no property.
  std::vector<int> path{0, 0};  // Root (it has children), property 0
  ASSERT_NE(config.findPropertyNodeFrom(&path), nullptr);
  EXPECT_EQ(config.findPropertyNodeFrom(&path)->name, "flag");
  path = {0, 0, 0};  // Root -> Sub, property 0
  EXPECT_EQ(config.findPropertyNodeFrom(&path)->name, "deep");
  path = {1, 0};  // Debug has no child
  EXPECT_EQ(config.findPropertyNodeFrom(&path), nullptr);
  path = {9, 0};
  EXPECT_EQ(config.findPropertyNodeFrom(&path), nullptr);
  path = {0, 19};
  EXPECT_EQ(config.findPropertyNodeFrom(&path), nullptr);
  path = {0};
  EXPECT_EQ(config.findPropertyNodeFrom(&path), nullptr);
}

TEST_F(ConfigTest, NumbersParseTheSameInAnyLocale) {
  // A locale with a decimal comma must not change "2.5".
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because a later setlocale call may overwrite the string the first one
  // returned.
  std::string saved = old ? old : "C";
  // The second locale is tried only if the first is not installed. A failed setlocale changes
  // nothing, so the skip has no locale to restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  loadXml(kFullXml);
  float f = 0;
  EXPECT_TRUE(config.getProperty_Real("Root.f", f));
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(config.getRoot()->properties.back()->value.fValue, -125.0f);
  // The locale belongs to the whole process, and later tests would run under the decimal comma if
  // it stayed. The checks above are EXPECTs, which do not return early, so this line is reached
  // even when one fails.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// ---- loading -------------------------------------------------------------

TEST_F(ConfigTest, LoadPrefersXmlThenBinaryAndCutsTheNameAtItsLastDot) {
  ASSERT_TRUE(host::makeFolders(dir.file("Data/My.App")));
  std::string base = dir.file("Data/My.App/config");
  // Builds a file with one node whose "from" string says which file was loaded. The two numbers
  // passed to node are its child count and its property count.
  auto par = [](const char* from) {
    partool::Bytes b;
    b.node("Root", 0, 1).property("from", eDT_STRING).text(from);
    return b.out;
  };
  // The only "." is a folder's: the forms tried are Data/My.xml and Data/My.par.
  write("Data/My.App/config.par", par("folder"));
  write("Data/My.par", par("par"));

  std::string s;
  // The last dot of the path lies in "My.App", so the cut leaves "Data/My" and the load reads
  // Data/My.par. This must run before Data/My.xml is written, since the XML form is preferred once
  // both exist.
  ASSERT_TRUE(config.load(base.c_str()));  // only the binary form exists
  EXPECT_TRUE(config.getProperty_String("Root.from", s));
  EXPECT_EQ(s, "par");
  EXPECT_FALSE(config.load(base.c_str()));  // refused while loaded
  EXPECT_TRUE(config.getProperty_String("Root.from", s));

  // A second load was just refused and kept the old tree, so the config has to be unloaded before
  // each further load.
  config.unload();
  EXPECT_EQ(config.getRoot(), nullptr);
  write("Data/My.xml", R"(<C><N name="Root" nodeType="childNode"><G nodeType="nodeProperty">
      <P name="from" type="string" value="xml"/></G></N></C>)");
  ASSERT_TRUE(config.load(base.c_str()));
  EXPECT_TRUE(config.getProperty_String("Root.from", s));
  EXPECT_EQ(s, "xml");

  config.unload();
  // The last dot is now the one before "whatever", so the name is cut to "Data/My.App/config". No
  // XML file lies there, and the binary one with "folder" is read.
  ASSERT_TRUE(config.load((base + ".whatever").c_str()));  // the extension given is dropped
  EXPECT_TRUE(config.getProperty_String("Root.from", s));
  EXPECT_EQ(s, "folder");
}

TEST_F(ConfigTest, NeitherFormTracesTheBaseNameAndLeavesAnEmptyTree) {
  std::string base = dir.file("none/config");
  setTraceCategory(0);  // the message sets its own category and restores it
  CaptureStdout();
  EXPECT_FALSE(config.load((base + ".xml").c_str()));
  // The whole output is compared, so the expected text includes the source position and both
  // newlines. The name appears without ".xml" because it is reported after the extension has been
  // cut.
  EXPECT_EQ(GetCapturedStdout(), "ConfigSystem/ConfigFile(86): Error: Invalid config file name, " + base + "\n\n");
  EXPECT_EQ(getTraceCategory(), 0u);
  EXPECT_EQ(config.getRoot(), nullptr);
  // Getters may be called on a config that failed to load: they report false and clear the output,
  // as for any missing key.
  bool b = true;
  EXPECT_FALSE(config.getProperty_Bool("Root.flag", b));
  EXPECT_FALSE(b);
}

TEST_F(ConfigTest, AFailingPropertyEndsItsNodeButKeepsWhatCameBefore) {
  // The child Bad fails at its bool; its earlier property stays, its later one
  // is never read, and its parent reads on.
  loadXml(R"(<C><N name="Root" nodeType="childNode">
      <G nodeType="nodeProperty"><P name="before" type="int" value="1"/></G>
      <N name="Bad" nodeType="childNode"><G nodeType="nodeProperty">
        <P name="kept" type="int" value="2"/>
        <P name="flag" type="bool" value="1"/>
        <P name="lost" type="int" value="3"/></G>
        <N name="LostChild" nodeType="childNode"/></N>
      <G nodeType="nodeProperty"><P name="after" type="int" value="4"/></G>
    </N></C>)");
  int v = 0;
  EXPECT_TRUE(config.getProperty_Int("Root.before", v));
  EXPECT_TRUE(config.getProperty_Int("Root.after", v));
  EXPECT_TRUE(config.getProperty_Int("Root.Bad.kept", v));
  EXPECT_FALSE(config.getProperty_Int("Root.Bad.lost", v));
  // LostChild comes after the failing property and is never read. Bad itself stays attached with
  // what it had, so Root still counts one child below.
  EXPECT_EQ(config.getChildCount("Root.Bad.x"), 0);
  EXPECT_EQ(config.getChildCount("Root.x"), 1);
}

TEST_F(ConfigTest, AFailingTopLevelNodeFailsTheXmlFormSoTheBinaryFormIsTried) {
  const char* goodThenBad = R"(<C>
      <N name="Good" nodeType="childNode"><G nodeType="nodeProperty"><P name="v" type="int" value="1"/></G></N>
      <N name="Bad" nodeType="childNode"><G nodeType="nodeProperty"><P name="t" type="no such type"/></G></N>
    </C>)";
  const char* badFirst = R"(<C>
      <N name="Bad" nodeType="leaf"/>
      <N name="Good" nodeType="childNode"><G nodeType="nodeProperty"><P name="v" type="int" value="1"/></G></N>
    </C>)";
  int v = 0;
  // Nodes before a failure stay in the tree, but the form reports failure.
  write("a.xml", goodThenBad);
  EXPECT_FALSE(config.loadFromXMLFile(dir.file("a.xml").c_str()));
  EXPECT_TRUE(config.getProperty_Int("Good.v", v));
  // Unloading removes Good, so the null root checked below can only be the result of loading
  // b.xml.
  config.unload();
  // A failing first node is a failure too, not an empty success.
  write("b.xml", badFirst);
  EXPECT_FALSE(config.loadFromXMLFile(dir.file("b.xml").c_str()));
  EXPECT_EQ(config.getRoot(), nullptr);

  // Through load: the binary form, when present, replaces the partial tree.
  for (const char* xml : {goodThenBad, badFirst, "<C><unclosed></C>"}) {
    SCOPED_TRACE(xml);
    ConfigFile c;
    write("c.xml", xml);
    // The binary form stores an int as a float, so the 5 is written with f32.
    write("c.par", partool::Bytes().node("Par", 0, 1).property("v", eDT_INT).f32(5).out);
    ASSERT_TRUE(c.load(dir.file("c").c_str()));
    EXPECT_TRUE(c.getProperty_Int("Par.v", v));
    EXPECT_EQ(v, 5);
    // Good was read from the XML before it failed. Its absence shows that the partial tree was
    // dropped before the binary form was read, so the two are never mixed.
    EXPECT_FALSE(c.getProperty_Int("Good.v", v));
    EXPECT_EQ(c.damage(), "");  // the binary form read whole stands in
    // Without it, the damaged XML form is what the load leaves said.
    ConfigFile alone;
    write("d.xml", xml);
    EXPECT_FALSE(alone.load(dir.file("d").c_str()));
    // Calling rfind with position 0 can match only at the start, so a result of 0 means the
    // message begins with the file's path.
    EXPECT_EQ(alone.damage().rfind(dir.file("d.xml") + ": ", 0), 0u) << alone.damage();
  }
}

// ---- the binary form -----------------------------------------------------

bool sameValue(const ConfigDataNode& a, const ConfigDataNode& b) {
  // Type and name come first because the type decides which member of the value may be read below.
  if (a.eType != b.eType || a.name != b.name) return false;
  // Each tree has its own copy of the text, so the characters are compared and not the pointers.
  if (a.eType == eDT_STRING) return std::strcmp(a.value.pcValue, b.value.pcValue) == 0;
  // A nonzero float count marks a vector or matrix, whose floats are compared bit for bit.
  if (int n = floatCount(a.eType)) return std::memcmp(a.value.pfValue, b.value.pfValue, sizeof(float) * n) == 0;
  if (a.eType == eDT_BOOL) return a.value.bValue == b.value.bValue;
  // These two range checks rely on the order of the type codes: one-byte types up to eDT_UCHAR,
  // then two-byte types up to eDT_USHORT. A type inserted out of that order would be compared at
  // the wrong width.
  if (a.eType <= eDT_UCHAR) return a.value.ucValue == b.value.ucValue;
  if (a.eType <= eDT_USHORT) return a.value.usValue == b.value.usValue;
  return a.value.uiValue == b.value.uiValue;
}

// Walks two sibling chains in step and recurses into the children. The loop runs while either
// chain has a node, so a longer chain on one side reaches the ASSERT, which returns before the
// missing node is dereferenced.
void expectSameTree(const ConfigTreeNode* a, const ConfigTreeNode* b) {
  for (; a || b; a = a->nextSibling, b = b->nextSibling) {
    ASSERT_TRUE(a && b);
    SCOPED_TRACE(a->name);
    EXPECT_EQ(a->name, b->name);
    EXPECT_EQ(a->childCount, b->childCount);
    ASSERT_EQ(a->properties.size(), b->properties.size());
    for (std::size_t i = 0; i < a->properties.size(); ++i)
      EXPECT_TRUE(sameValue(*a->properties[i], *b->properties[i])) << a->properties[i]->name;
    expectSameTree(a->firstChild, b->firstChild);
  }
}

TEST_F(ConfigTest, BinaryFormOfTheSameTreeReadsTheSame) {
  loadXml(kFullXml);
  // Integers pass through a float on the way, so this round trip holds only for values a float can
  // represent exactly. 4000000000 is one of them, being 1953125 times 2048.
  write("same.par", partool::writeTree(config));
  ConfigFile binary;
  ASSERT_TRUE(binary.load(dir.file("same.par").c_str()));
  expectSameTree(config.getRoot(), binary.getRoot());
  // And through the getters, inheritance and child counts included.
  std::string s;
  EXPECT_TRUE(binary.getProperty_String("A.z", s));
  EXPECT_EQ(s, "from far");
  EXPECT_EQ(binary.getChildCount("Root.anything"), 2);
  unsigned short us = 0;
  EXPECT_TRUE(binary.getProperty_UShort("Root.us", us));
  EXPECT_EQ(us, 4464);
}

TEST_F(ConfigTest, BinaryIntegersAreFloatsConvertedTowardZeroKeepingTheirLowBits) {
  // The property count given to the node must match the records that follow. The bool and the char
  // are single bytes, not floats: any nonzero byte such as 7 reads as true, and 0xFB is 251 - 256
  // = -5.
  partool::Bytes b;
  b.node("N", 0, 7)
      .property("i", eDT_INT).f32(-3.9f)
      .property("us", eDT_USHORT).f32(70000.0f)
      .property("s", eDT_SHORT).f32(-70000.0f)
      .property("ui", eDT_UINT).f32(-2.0f)  // below range: saturates at 0
      .property("l", eDT_LONG).f32(1e10f)   // above range: saturates
      .property("flag", eDT_BOOL).u8(7)
      .property("c", eDT_CHAR).u8(0xFB);
  write("n.par", b.out);
  ASSERT_TRUE(config.loadFromBinaryFile(dir.file("n.par").c_str()));
  int i = 0;
  unsigned short us = 0;
  short s = 0;
  unsigned ui = 9;
  long l = 0;
  bool flag = false;
  signed char c = 0;
  EXPECT_TRUE(config.getProperty_Int("N.i", i));
  EXPECT_EQ(i, -3);
  EXPECT_TRUE(config.getProperty_UShort("N.us", us));
  EXPECT_EQ(us, 4464);
  EXPECT_TRUE(config.getProperty_Short("N.s", s));
  EXPECT_EQ(s, -4464);
  EXPECT_TRUE(config.getProperty_UInt("N.ui", ui));
  EXPECT_EQ(ui, 0u);
  EXPECT_TRUE(config.getProperty_Long("N.l", l));
  // The stored long is limited to 32 bits, so 1e10 stops at 2147483647 even where the long of the
  // platform is wider.
  EXPECT_EQ(l, 2147483647L);
  EXPECT_TRUE(config.getProperty_Bool("N.flag", flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(config.getProperty_Char("N.c", c));
  EXPECT_EQ(c, -5);
}

TEST_F(ConfigTest, DamagedBinaryFilesKeepWhatWasReadAndNeverCrash) {
  int v = 0;
  {  // An empty file loads as one unnamed, empty node.
    write("empty.par", "");
    ConfigFile c;
    ASSERT_TRUE(c.loadFromBinaryFile(dir.file("empty.par").c_str()));
    ASSERT_NE(c.getRoot(), nullptr);
    EXPECT_EQ(c.getRoot()->name, "");
    EXPECT_FALSE(c.getProperty_Int("anything", v));
  }
  {  // A zero name length ends the top-level records.
    partool::Bytes b;
    // The zero stands where the name length of the next node would be. It ends the reading, so the
    // complete record of Hidden behind it never becomes a sibling of A.
    b.node("A", 0, 1).property("v", eDT_INT).f32(1).i32(0).node("Hidden", 0, 0);
    write("end.par", b.out);
    ConfigFile c;
    ASSERT_TRUE(c.loadFromBinaryFile(dir.file("end.par").c_str()));
    EXPECT_TRUE(c.getProperty_Int("A.v", v));
    EXPECT_EQ(c.getRoot()->nextSibling, nullptr);
  }
  // Each damaged file starts with this sound node, so reading A.v afterwards shows that damage in
  // a later node does not cost the earlier ones.
  partool::Bytes good;
  good.node("A", 0, 1).property("v", eDT_INT).f32(1);
  // Each tail is appended to the sound node and breaks in a different place. The second row is
  // used again after the loop as cases[1], so new rows belong after it.
  struct Case {
    const char* what;
    std::string tail;
    const char* damage;  // as ConfigFile::damage says it, after the file's name
  } cases[] = {
      {"cut inside a property", partool::Bytes().node("B", 0, 2).property("w", eDT_INT).f32(2).property("x", eDT_VECTOR4).f32(1).out,
       "the file ends inside a property"},
      {"a child count far past the end", partool::Bytes().node("B", 1000000000, 1).property("w", eDT_INT).f32(2).node("Kid", 0, 0).out,
       "node \"B\" lacks its child 2 of 1000000000"},
      {"a string longer than the file", partool::Bytes().node("B", 0, 2).property("w", eDT_INT).f32(2).property("s", eDT_STRING).i32(0x7FFFFFF0).raw("abc").out,
       "property \"s\" has a text length of 2147483632"},
      {"a type code out of range", partool::Bytes().node("B", 0, 2).property("w", eDT_INT).f32(2).property("x", 99).f32(1).out,
       "property \"x\" has type code 99"},
      {"a property name over the limit", partool::Bytes().node("B", 0, 2).property("w", eDT_INT).f32(2).property(std::string(300, 'n'), eDT_INT).f32(1).out,
       "a property name length of 300"},
      {"a node name longer than the file", partool::Bytes().node("B", 0, 1).property("w", eDT_INT).f32(2).i32(0x40000000).raw("xy").out,
       "a node name length of 1073741824"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    write("bad.par", good.out + k.tail);
    ConfigFile c;
    testing::internal::CaptureStdout();
    // A damaged binary file still loads with true. The return value alone does not reveal the
    // damage; a caller has to ask damage().
    ASSERT_TRUE(c.loadFromBinaryFile(dir.file("bad.par").c_str()));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(c.getProperty_Int("A.v", v));  // the nodes before it stay
    // The damage is named with the file, kept for the title's start to see.
    EXPECT_EQ(c.damage().rfind(dir.file("bad.par") + ": at byte ", 0), 0u) << c.damage();
    EXPECT_NE(c.damage().find(k.damage), std::string::npos) << c.damage();
    EXPECT_NE(said.find("config " + dir.file("bad.par") + " is damaged: at byte "), std::string::npos) << said;
  }
  {  // A file read whole, or ended by a zero name length, holds no damage.
    write("whole.par", good.out);
    ConfigFile c;
    ASSERT_TRUE(c.load(dir.file("whole.par").c_str()));
    EXPECT_EQ(c.damage(), "");
    write("whole.par", good.out + partool::Bytes().i32(0).out);
    ConfigFile ended;
    ASSERT_TRUE(ended.load(dir.file("whole.par").c_str()));
    EXPECT_EQ(ended.damage(), "");
  }
  // The huge child count: the one real child is read, then the end stops it.
  write("kids.par", good.out + cases[1].tail);
  // B is kept although most of its promised children are missing, because it is a top-level node.
  // Failing child nodes are treated differently, as the next test shows.
  ConfigFile c;
  ASSERT_TRUE(c.loadFromBinaryFile(dir.file("kids.par").c_str()));
  EXPECT_EQ(c.getChildCount("B.x"), 1);
  EXPECT_TRUE(c.getProperty_Int("B.w", v));
}

// Follows the sibling links and ignores childCount, so a test can check the chain and the stored
// count against each other.
std::vector<std::string> childNames(const ConfigTreeNode* node) {
  std::vector<std::string> names;
  for (const ConfigTreeNode* c = node->firstChild; c; c = c->nextSibling) names.push_back(c->name);
  return names;
}

TEST_F(ConfigTest, BinaryChildrenThatFailToReadAreDroppedAndTheRestKeepTheirOrder) {
  // P has four children: "A" reads, "B" has a property of type 99 (its read
  // stops after the type code, so the record that follows is read as the next
  // child), "C" reads, and "D" is cut by the end of the file.
  partool::Bytes b;
  b.node("P", 4, 0)
      .node("A", 0, 1).property("v", eDT_INT).f32(1)
      .node("B", 0, 1).property("bad", 99)
      .node("C", 0, 1).property("v", eDT_INT).f32(3)
      .node("D", 0, 2).property("v", eDT_INT).f32(4).property("w", eDT_VECTOR2).f32(1);
  write("fail.par", b.out);
  ASSERT_TRUE(config.loadFromBinaryFile(dir.file("fail.par").c_str()));
  const ConfigTreeNode* p = config.getRoot();
  EXPECT_EQ(childNames(p), (std::vector<std::string>{"A", "C"}));
  // The file announces four children, but the count is that of the nodes really attached. The
  // last-child lookup must likewise give C and not the dropped D.
  EXPECT_EQ(p->childCount, 2);
  EXPECT_EQ(config.getTheLastChildItem(config.getRoot())->name, "C");
  int v = 0;
  EXPECT_TRUE(config.getProperty_Int("P.C.v", v));
  EXPECT_EQ(v, 3);
  // D had already read its v of 4 when the file ended. A binary child that fails is dropped whole,
  // unlike in the XML form, where it keeps its earlier properties.
  EXPECT_FALSE(config.getProperty_Int("P.D.v", v));
}

TEST_F(ConfigTest, ManyBinaryChildrenLoadWholeAndInOrderAndStayEditable) {
  const int kChildren = 20000;
  partool::Bytes b;
  b.node("P", kChildren, 0);
  for (int i = 0; i < kChildren; ++i) b.node("c" + std::to_string(i), 0, 1).property("v", eDT_INT).f32((float)i);
  write("many.par", b.out);
  ASSERT_TRUE(config.loadFromBinaryFile(dir.file("many.par").c_str()));
  ConfigTreeNode* p = config.getRoot();
  std::vector<std::string> names = childNames(p);
  ASSERT_EQ(names.size(), (size_t)kChildren);
  // Steps of 997 sample the order, the last at 19940, so the final name is checked separately.
  for (int i = 0; i < kChildren; i += 997) EXPECT_EQ(names[i], "c" + std::to_string(i));
  EXPECT_EQ(names.back(), "c19999");
  int v = 0;
  EXPECT_TRUE(config.getProperty_Int("P.c12345.v", v));
  EXPECT_EQ(v, 12345);

  // Removing the last child and appending again keeps the chain whole.
  ConfigTreeNode* last = config.getTheLastChildItem(p);
  ASSERT_NE(last, nullptr);
  // Removing the last child must also move the end of the chain back to c19998. Otherwise the
  // append below would attach the new node behind one that is no longer in the tree.
  EXPECT_TRUE(config.remove(last));
  EXPECT_EQ(config.getTheLastChildItem(p)->name, "c19998");
  auto* extra = new ConfigTreeNode;
  extra->name = "extra";
  // The node is handed over to the tree here, and the test does not delete it.
  p->appendChild(extra);
  names = childNames(p);
  ASSERT_EQ(names.size(), (size_t)kChildren);
  EXPECT_EQ(names[kChildren - 2], "c19998");
  EXPECT_EQ(names.back(), "extra");
  // One child was removed and one appended, so the count is back at 20000.
  EXPECT_EQ(p->childCount, kChildren);
}

// ---- editing -------------------------------------------------------------

TEST_F(ConfigTest, RemoveUnlinksANodeFromItsChainAndReleaseDropsTheFirst) {
  loadXml(kFullXml);
  ConfigTreeNode* root = config.getRoot();
  ConfigTreeNode* sub = root->findChild("Sub");
  ASSERT_NE(sub, nullptr);
  // Sub is the first child, so its removal has to move firstChild on to Sub2 as well as lower the
  // count. The sub pointer is not used again after this.
  EXPECT_TRUE(config.remove(sub));
  EXPECT_EQ(root->firstChild->name, "Sub2");
  EXPECT_EQ(config.getChildCount("Root.x"), 1);
  int v = 0;
  EXPECT_FALSE(config.getProperty_Int("Root.Sub.deep", v));

  ConfigTreeNode* debug = root->nextSibling;
  EXPECT_TRUE(config.remove(debug));  // a top-level node
  EXPECT_EQ(root->nextSibling->name, "Base");
  // With Debug gone the top level runs Root, Base, Far, A, and release takes off only the first.
  // The root pointer is stale from here on, so the config is asked for its root again.
  config.release();
  EXPECT_EQ(config.getRoot()->name, "Base");
}

TEST_F(ConfigTest, MisuseIsFatal) {
  loadXml(kFullXml);
  // EXPECT_DEATH runs the call in a child process and matches its error output, so the tree in
  // this process stays intact for the next check.
  EXPECT_DEATH(config.setCurrentPath(nullptr), "currentPath is null!");
  ConfigTreeNode stray;
  // The stray node belongs to no chain, and removing it ends the process instead of returning
  // false. The expected text contains __null, which is how GCC and Clang spell NULL, so the match
  // depends on the compiler.
  EXPECT_DEATH(config.remove(&stray), "__null != node");
}

}  // namespace

namespace {

TEST(NumberText, ReadsWhatTheCLocaleConversionsRead) {
  // Leading blanks and a sign are accepted and reading stops at the first character that is not a
  // digit, so "  -17xyz" gives -17. Text without digits and a null pointer give 0, and values out
  // of range stop at the 64-bit limits.
  struct IntCase {
    const char* text;
    std::int64_t value;
  } ints[] = {{"42", 42},        {"  -17xyz", -17}, {"+8", 8}, {"abc", 0}, {"", 0}, {nullptr, 0},
              {"4000000000", 4000000000LL},         {"-99999999999999999999", INT64_MIN},
              {"99999999999999999999", INT64_MAX}};
  for (const IntCase& c : ints) EXPECT_EQ(parseDecimalInteger(c.text), c.value) << (c.text ? c.text : "null");
  // Only a point separates decimals, so "3,5" ends at the comma and gives 3. A second sign makes
  // the text no number at all, and 1e-999 is too small for a double and becomes 0.
  struct RealCase {
    const char* text;
    double value;
  } reals[] = {{"2.5", 2.5},    {" -1.25e2", -125.0}, {"+.5", 0.5}, {"3,5", 3.0}, {"x", 0.0},
               {"--1", 0.0},    {"1e-999", 0.0},      {nullptr, 0.0}};
  for (const RealCase& c : reals) EXPECT_EQ(parseDecimalReal(c.text), c.value) << (c.text ? c.text : "null");
  // A value too large for a double becomes infinity and keeps its sign, so the sign is checked as
  // well.
  EXPECT_TRUE(std::isinf(parseDecimalReal("-1e999")) && parseDecimalReal("-1e999") < 0);
}

}  // namespace
