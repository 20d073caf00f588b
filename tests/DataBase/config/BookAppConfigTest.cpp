/*
 * Checks how BookAppConfig reads typed values out of config nodes, builds its dotted keys and vets
 * format texts. The fixture writes a small XML file to a temporary folder, loads it through
 * ConfigFile and hands out nodes by key, so those reads go through the real parser. The fixed
 * point test and part of the int test fill a ConfigDataNode by hand instead, which lets them pick
 * exact values. The key and format tests need no node at all.
 */
#include "DataBase/BookAppConfig.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

using ConfigDefine::ConfigDataNode;

namespace {

// Several values sit above the signed range of their width, such as 200, 65000 and 4000000000, so
// a read through the signed type would show a negative number. "42 pages" starts with digits so
// that the int conversion has something to find.
const char* const kXml = R"(<?xml version="1.0"?>
<Config>
  <Item name="Root" nodeType="childNode">
    <Props nodeType="nodeProperty">
      <P name="bool" type="bool" value="true"/>
      <P name="char" type="char" value="-5"/>
      <P name="uchar" type="unsigned char" value="200"/>
      <P name="short" type="short" value="-3"/>
      <P name="ushort" type="unsigned short" value="65000"/>
      <P name="int" type="int" value="-123456"/>
      <P name="uint" type="unsigned int" value="4000000000"/>
      <P name="long" type="long" value="-7"/>
      <P name="ulong" type="unsigned long" value="4000000001"/>
      <P name="float" type="float" value="0.5"/>
      <P name="vector2" type="vector2" v0="1.5" v1="-2"/>
      <P name="vector3" type="vector3" v0="1" v1="2" v2="3"/>
      <P name="matrix2X2" type="matrix2X2" v00="1" v01="2" v10="3" v11="4"/>
      <P name="string" type="string" value="42 pages"/>
    </Props>
  </Item>
</Config>
)";

// "missing" has no property in kXml, so every reader is also tried with a key that the file lacks.
const char* const kKeys[] = {"bool",   "char",  "uchar",   "short",   "ushort",
                             "int",    "uint",  "long",    "ulong",   "float",
                             "vector2", "vector3", "matrix2X2", "string", "missing"};

struct BookAppConfigTest : testing::Test {
  sbtest::TempDir dir;
  ConfigFile config;
  void SetUp() override {
    // A fatal failure in SetUp keeps gtest from running the test body, so no test reads from a
    // config that did not load.
    ASSERT_TRUE(sbtest::writeFile(dir.file("config.xml"), kXml));
    ASSERT_TRUE(config.load(dir.file("config.xml").c_str()));
  }
  ConfigDataNode* node(const std::string& key) {
    return config.findPropertyNodeFrom(("Root." + key).c_str(), nullptr, true);
  }
};

// One reader instance: reads with a preset sentinel and prints what it holds afterwards.
using Reader = std::function<bool(const ConfigDataNode*, std::string&)>;

// Wraps one GetValue overload behind a common signature, so outputs of different types fit one
// table and compare as text. The if constexpr branches let each type compile just its own way of
// printing. The character types go through int, since -5 would otherwise print as a raw character.
template <typename T>
Reader reader(T sentinel) {
  return [sentinel](const ConfigDataNode* n, std::string& shown) {
    T out = sentinel;
    bool ok = BookAppConfig::GetValue(n, out);
    std::ostringstream s;
    if constexpr (std::is_same_v<T, Fixed>) s << out.raw;
    else if constexpr (std::is_same_v<T, tMath::tVector<float, 2>>) s << out.x << "," << out.y;
    else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, unsigned char>) s << (int)out;
    else s << out;
    shown = s.str();
    return ok;
  };
}

TEST_F(BookAppConfigTest, EachInstanceReadsOnlyItsOwnTypeAndLeavesTheOutputOnAMiss) {
  struct Case {
    const char* name;
    Reader read;
    std::string sentinel;  // what the output shows when untouched
    const char* hitKey;
    std::string hitValue;
  };
  // Each sentinel differs from the hit value, so a hit that wrote nothing would show. Fixed reads
  // the float node: 0.5 times 4096 gives raw 2048. There is no int row, because int also converts
  // other nodes and has its own test.
  const Case cases[] = {
      {"bool", reader<bool>(false), "0", "bool", "1"},
      {"char", reader<char>(9), "9", "char", "-5"},
      {"unsigned char", reader<unsigned char>(9), "9", "uchar", "200"},
      {"unsigned short", reader<unsigned short>(9), "9", "ushort", "65000"},
      {"unsigned int", reader<unsigned int>(9), "9", "uint", "4000000000"},
      {"long", reader<long>(9), "9", "long", "-7"},
      {"unsigned long", reader<unsigned long>(9), "9", "ulong", "4000000001"},
      {"float", reader<float>(9.f), "9", "float", "0.5"},
      {"Fixed", reader<Fixed>(Fixed{9}), "9", "float", "2048"},
      {"const char*", reader<const char*>("unchanged"), "unchanged", "string", "42 pages"},
      {"std::string", reader<std::string>("unchanged"), "unchanged", "string", "42 pages"},
      {"vector2", reader<tMath::tVector<float, 2>>({9, 9}), "9,9", "vector2", "1.5,-2"},
  };
  for (const Case& c : cases) {
    for (const char* key : kKeys) {
      SCOPED_TRACE(std::string(c.name) + " from " + key);
      std::string shown;
      bool ok = c.read(node(key), shown);
      // The std::string makes this a comparison of text; two const char pointers would compare by
      // address.
      if (std::string(key) == c.hitKey) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(shown, c.hitValue);
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(shown, c.sentinel);
      }
    }
  }
}

// int alone converts "bool" and "string" nodes, but reports them as misses.
TEST_F(BookAppConfigTest, IntConvertsBoolAndTextButAnswersFalseForThem) {
  // Each pair holds the expected return value, then the expected output. A false answer therefore
  // does not prove that the output was left alone: "42 pages" answers false and still stores 42.
  std::map<std::string, std::pair<bool, int>> expected = {
      {"int", {true, -123456}}, {"bool", {false, 1}}, {"string", {false, 42}}};
  for (const char* key : kKeys) {
    SCOPED_TRACE(key);
    int out = 77;
    bool ok = BookAppConfig::GetValue(node(key), out);
    auto it = expected.find(key);
    if (it == expected.end()) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(out, 77);
    } else {
      EXPECT_EQ(ok, it->second.first);
      EXPECT_EQ(out, it->second.second);
    }
  }
  // A false flag gives 0, a text that does not start with a number 0, a huge one saturates.
  struct TextCase { int type; const char* text; bool flag; int expected; };
  const TextCase more[] = {{ConfigDefine::eDT_BOOL, nullptr, false, 0},
                           {ConfigDefine::eDT_STRING, "pages 42", false, 0},
                           {ConfigDefine::eDT_STRING, "  -17x", false, -17},
                           {ConfigDefine::eDT_STRING, "99999999999", false, 2147483647}};
  for (const TextCase& c : more) {
    ConfigDataNode n;
    n.eType = c.type;
    // Building a std::string from a null pointer is undefined, so the flag row gets an empty text.
    std::string text = c.text ? c.text : "";
    if (c.type == ConfigDefine::eDT_STRING) {
      n.value.pcValue = new char[text.size() + 1];
      std::copy(text.c_str(), text.c_str() + text.size() + 1, n.value.pcValue);
    } else {
      n.value.bValue = c.flag;
    }
    int out = 77;
    EXPECT_FALSE(BookAppConfig::GetValue(&n, out));
    EXPECT_EQ(out, c.expected) << text;
  }
}

// One is 4096 raw. 0.0003662109375 times 4096 is exactly 1.5, which must give 2 where truncation
// gives 1; the negative twin must give -2, where adding a half and rounding down gives -1.
TEST(BookAppConfigFixed, FloatToFixedRoundsHalfAwayFromZero) {
  struct Case { float in; int raw; };
  const Case cases[] = {{1.0f, 4096}, {-1.0f, -4096}, {0.5f, 2048}, {-0.5f, -2048},
                        {0.0001f, 0}, {0.0f, 0},       {0.0003662109375f, 2},
                        {-0.0003662109375f, -2}};
  for (const Case& c : cases) {
    ConfigDataNode n;
    n.eType = ConfigDefine::eDT_FLOAT;
    n.value.fValue = c.in;
    // Starting from 123 shows that the rows expecting 0 really were written.
    Fixed out{123};
    EXPECT_TRUE(BookAppConfig::GetValue(&n, out));
    EXPECT_EQ(out.raw, c.raw) << c.in;
  }
}

TEST(BookAppConfigKeys, BookKeysJoinBookNameAndKey) {
  // The old content must be replaced, not appended to. An empty book name keeps its place in the
  // key, hence the two dots in a row below.
  std::string out = "old";
  BookAppConfig::BuildBookConfigPath(out, "SISIType", "Tale");
  EXPECT_EQ(out, "Book.Tale.SISIType");
  BookAppConfig::BuildBookConfigPath(out, "SISIType", "");
  EXPECT_EQ(out, "Book..SISIType");
  BookAppConfig::BuildBookConfigPath(out, "SequencePkg.Pkg_3.CuesFileFullPath", "Tale");
  EXPECT_EQ(out, "Book.Tale.SequencePkg.Pkg_3.CuesFileFullPath");
  BookAppConfig::BuildBookEngineConfigPath(out, "Speed", "Tale");
  EXPECT_EQ(out, "Book.Tale.Engine.Speed");
}

TEST(BookAppConfigFormat, OnlyTheOfferedConversionsInOrderAreAccepted) {
  setTraceLevel(0xFFFFFFFFu);
  struct Case { const char* format; bool accepted; const char* result; };
  // Offered: a book name (%s) and a button number (%d).
  const Case cases[] = {
      {"Data/%s/Preview_%d.png", true, "Data/Tale/Preview_3.png"},
      {"Data/%s/Preview.png", true, "Data/Tale/Preview.png"},  // fewer is fine
      {"100%% %s", true, "100% Tale"},
      {"no conversion", true, "no conversion"},
      {"%d/%s", false, nullptr},             // wrong order
      {"%s/%d/%d", false, nullptr},          // more than offered
      {"%s%n", false, nullptr},              // writes memory
      {"%x%s", false, nullptr},
      {"%-20s", false, nullptr},             // flags and width
      {"%ld", false, nullptr},
      {"%*d", false, nullptr},
      {"trailing %", false, nullptr},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    testing::internal::CaptureStdout();
    // Arguments are matched by type and order, so "%d/%s" fails although both conversions are
    // offered. "%%" uses up no argument. A refused format must leave the output as it was and
    // print a trace.
    bool ok = BookAppConfig::FormatText(out, c.format, std::string("Tale"), 3);
    std::string traced = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, c.accepted) << c.format;
    if (c.accepted) {
      EXPECT_EQ(out, c.result);
      EXPECT_EQ(traced, "");
    } else {
      EXPECT_EQ(out, "untouched") << c.format;
      EXPECT_NE(traced.find("format text refused"), std::string::npos) << traced;
    }
  }
  EXPECT_FALSE(BookAppConfig::CheckFormat(nullptr, "s"));
}

}  // namespace
