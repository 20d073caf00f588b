// Sprite sheets: the XML's reading rules, the binary atlas written from it
// and read back, which form is read, damaged atlases and XML refused, the
// tiled-name rule, path rules and the screen test of regions.
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "GEBase/Endian.h"
#include "GEBase/StringCollection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::string fixture() { return sbtest::readFile(sbtest::sourceDir() + "/tests/FlashRender/layers/fixtures/sheet.xml"); }

// Everything a sheet holds, as text, for comparing two sheets.
std::string describe(const SpriteSheet& s) {
  std::ostringstream out;
  out << "tiled " << s.UseTile() << "\n";
  for (int i = 0; i < s.GetPageCount(); ++i) {
    const SpriteSheetTexturePage* p = s.GetPageAt(i);
    out << "page " << p->Path << " " << p->GetFullPath() << " " << p->Width << "x" << p->Height << "\n";
  }
  for (int i = 0; i < s.GetFrameCount(); ++i) {
    const SpriteFrame* f = s.GetFrame(i);
    out << "frame '" << f->name << "'\n";
    for (const SpriteFrameRegion& r : f->regions)
      out << " " << r.PageIndex << " " << r.filter << " " << r.X << "," << r.Y << " " << r.Width << "x" << r.Height
          << " d " << r.DeltaX << "," << r.DeltaY << " uv " << r.u0 << "," << r.v0 << "," << r.u1 << "," << r.v1
          << " page " << (r.page ? r.page->Path : "-") << "\n";
  }
  return out.str();
}

Bytes atlasOf(const std::string& xml) {
  SpriteSheet s;
  EXPECT_TRUE(s.LoadXmlFromMemory(xml.data(), (unsigned)xml.size()));
  return s.SaveToMemory();
}

class SpriteSheetTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(std::system(("mkdir -p '" + dir.path() + "Forest'").c_str()), 0);
    xmlPath = dir.file("Forest/trees.xml");
    ssbPath = dir.file("Forest/trees.ssb");
    ASSERT_TRUE(sbtest::writeFile(xmlPath, fixture()));
  }
  static bool writeBytes(const std::string& path, const Bytes& b) {
    return sbtest::writeFile(path, std::string(b.begin(), b.end()));
  }
  sbtest::TempDir dir;
  std::string xmlPath, ssbPath;
};

TEST_F(SpriteSheetTest, XmlFollowsTheReadingRules) {
  SpriteSheet s;
  ASSERT_EQ(s.Load("trees", xmlPath), 1);
  EXPECT_EQ(s.GetFolder(), dir.path() + "Forest");
  ASSERT_EQ(s.GetPageCount(), 2);
  EXPECT_EQ(s.GetPageAt(1)->GetFullPath(), dir.path() + "Forest/page1.png");
  EXPECT_EQ(s.GetPageAt(2), nullptr);
  EXPECT_EQ(s.GetPageAt(-1), nullptr);
  ASSERT_EQ(s.GetFrameCount(), 3);

  const SpriteFrame* walk1 = s.GetFrame("walk1");
  ASSERT_NE(walk1, nullptr);
  const SpriteFrameRegion& a = walk1->regions[0];
  EXPECT_EQ(a.filter, 0x2600);  // exactly "NEAREST"
  EXPECT_EQ(a.DeltaX, 1);
  EXPECT_EQ(a.DeltaY, 2);
  // X 0, Y 32, 64 x 32 on a 128 x 64 page.
  EXPECT_FLOAT_EQ(a.u0, 0.0f);
  EXPECT_FLOAT_EQ(a.v0, 0.5f);
  EXPECT_FLOAT_EQ(a.u1, 0.5f);
  EXPECT_FLOAT_EQ(a.v1, 1.0f);
  EXPECT_EQ(a.page, s.GetPageAt(0));
  // DeltaX absent: the offset is (SrcX, SrcY) whatever DeltaY says.
  const SpriteFrameRegion& b = walk1->regions[1];
  EXPECT_EQ(b.filter, 0x2601);
  EXPECT_EQ(b.DeltaX, 5);
  EXPECT_EQ(b.DeltaY, 7);
  // "nearest" in lower case is linear; DeltaY absent stays absent.
  const SpriteFrameRegion& c = s.GetFrame("walk2")->regions[0];
  EXPECT_EQ(c.filter, 0x2601);
  EXPECT_EQ(c.DeltaX, 3);
  EXPECT_EQ(c.DeltaY, SpriteFrameRegion::kAbsentDelta);

  EXPECT_EQ(s.GetFrame(3), nullptr);
  EXPECT_EQ(s.GetFrame(-1), nullptr);
  EXPECT_EQ(s.GetFrame(""), s.GetFrame(2));  // the fixture has a frame with an empty name
  EXPECT_EQ(s.GetFrame("walk3"), nullptr);

  StringCollection paths;
  walk1->GetNeededTexturesPath(paths);
  s.GetFrame("walk2")->GetNeededTexturesPath(paths);
  ASSERT_EQ(paths.Count(), 2);
  EXPECT_EQ(paths.GetAt(0), dir.path() + "Forest/page0.png");
}

TEST_F(SpriteSheetTest, AtlasSavedFromTheXmlReadsBackEqualAndWinsOverTheXml) {
  SpriteSheet fromXml;
  ASSERT_EQ(fromXml.Load("trees", xmlPath), 1);
  ASSERT_TRUE(fromXml.SaveToBin(ssbPath));
  // The XML is unreadable now: only the atlas can give the sheet.
  ASSERT_TRUE(sbtest::writeFile(xmlPath, "<broken"));
  SpriteSheet fromAtlas;
  ASSERT_EQ(fromAtlas.Load("trees", xmlPath), 1);
  EXPECT_EQ(describe(fromAtlas), describe(fromXml));
  EXPECT_EQ(fromAtlas.GetName(), "trees");
  EXPECT_EQ(fromAtlas.GetPath(), xmlPath);
}

TEST_F(SpriteSheetTest, AtlasOfAnotherTagOrVersionFallsBackToTheXml) {
  // An atlas of one frame beside the three-frame XML shows which was read.
  const std::string oneFrame =
      R"(<S><Pages Count="1"><P Path="p.png" Width="4" Height="4"/></Pages>)"
      R"(<Frames Count="1"><F Name="only" RegionCount="0"/></Frames></S>)";
  const Bytes good = atlasOf(oneFrame);
  Bytes otherVersion = good;
  storeLE32(&otherVersion[8], 4097);
  // The tag "SSBX": four letters that begin with SSB.
  Bytes longerTag = {4, 0, 0, 0, 'S', 'S', 'B', 'X'};
  longerTag.insert(longerTag.end(), good.begin() + 8, good.end());
  struct Case {
    const char* what;
    Bytes atlas;
    int frames;
  } cases[] = {{"valid", good, 1}, {"version 4097", otherVersion, 3}, {"tag SSBX", longerTag, 3},
               {"version cut short", Bytes(good.begin(), good.begin() + 10), 3},
               {"random bytes", {0x9c, 0x31, 0xe7, 0x02, 0x5d, 0xaa, 0x10, 0xfe, 0x44}, 3}};
  for (const Case& c : cases) {
    ASSERT_TRUE(writeBytes(ssbPath, c.atlas));
    SpriteSheet s;
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.Load("trees", xmlPath), 1) << c.what;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.GetFrameCount(), c.frames) << c.what;
    // The fallback names the binary file; a good one reads quietly.
    EXPECT_EQ(said.find("Sprite sheet " + ssbPath + " refused: damaged or of another version") != std::string::npos,
              c.frames == 3)
        << c.what << ": " << said;
  }
}

TEST_F(SpriteSheetTest, DamagedAtlasesAreRefusedAndLeaveTheSheetEmpty) {
  const Bytes good = atlasOf(fixture());
  // Every cut after the version: a record or count runs past the data.
  for (size_t n = 12; n < good.size(); ++n) {
    SpriteSheet s;
    EXPECT_FALSE(s.LoadFromMemory(good.data(), (unsigned)n)) << n;
    EXPECT_EQ(s.GetPageCount() + s.GetFrameCount(), 0) << n;
  }
  // Counts no data could hold, a region of a page the sheet lacks, and a
  // page of no size.
  const unsigned regionOfFirstFrame = 12 + 4 + (4 + 12 + 8) * 2 + 4 + (4 + 8) + 4;  // walk1's first region
  struct Case {
    const char* what;
    size_t offset;
    std::uint32_t value;
  } cases[] = {{"page count", 12, 0x7FFFFFFF},
               {"page index 2", regionOfFirstFrame, 2},
               {"page index -1", regionOfFirstFrame, 0xFFFFFFFF},
               {"page width 0", 12 + 4 + 16, 0}};
  for (const Case& c : cases) {
    Bytes b = good;
    ASSERT_LT(c.offset + 4, b.size());
    storeLE32(&b[c.offset], c.value);
    SpriteSheet s;
    EXPECT_FALSE(s.LoadFromMemory(b.data(), (unsigned)b.size())) << c.what;
    EXPECT_EQ(s.GetFrame("walk1"), nullptr) << c.what;
  }
  // The offsets above are where the writer puts those fields.
  EXPECT_EQ(loadLE32(&good[regionOfFirstFrame]), 0u);
  EXPECT_EQ(loadLE32(&good[regionOfFirstFrame + 4]), 0x2600u);
  EXPECT_EQ(loadLE32(&good[12 + 4 + 16]), 128u);
}

TEST(SpriteSheetLookup, NamedFrameIsTheFirstOfItsNameInBothFormsAndAfterAReload) {
  const std::string twins =
      R"(<S><Pages Count="1"><P Path="p.png" Width="4" Height="4"/></Pages><Frames Count="3">)"
      R"(<F Name="a" RegionCount="0"/><F Name="b" RegionCount="0"/><F Name="a" RegionCount="0"/></Frames></S>)";
  const Bytes atlas = atlasOf(twins);
  SpriteSheet fromXml, fromAtlas;
  ASSERT_TRUE(fromXml.LoadXmlFromMemory(twins.data(), (unsigned)twins.size()));
  ASSERT_TRUE(fromAtlas.LoadFromMemory(atlas.data(), (unsigned)atlas.size()));
  for (SpriteSheet* s : {&fromXml, &fromAtlas}) {
    EXPECT_EQ(s->GetFrame("a"), s->GetFrame(0));
    EXPECT_EQ(s->GetFrame("b"), s->GetFrame(1));
    EXPECT_EQ(s->GetFrame("A"), nullptr);
    EXPECT_EQ(s->GetFrame(nullptr), nullptr);
  }
  // Another sheet read into the same object: its names only.
  const std::string other =
      R"(<S><Pages Count="1"><P Path="q.png" Width="4" Height="4"/></Pages><Frames Count="1">)"
      R"(<F Name="c" RegionCount="0"/></Frames></S>)";
  ASSERT_TRUE(fromXml.LoadXmlFromMemory(other.data(), (unsigned)other.size()));
  EXPECT_EQ(fromXml.GetFrame("a"), nullptr);
  EXPECT_EQ(fromXml.GetFrame("c"), fromXml.GetFrame(0));
  fromXml.Free();
  EXPECT_EQ(fromXml.GetFrame("c"), nullptr);
}

TEST_F(SpriteSheetTest, MalformedXmlLeavesAnEmptySheet) {
  const char* const cases[] = {
      R"(<S><Frames Count="0"/></S>)",
      R"(<S><Pages Count="0"/></S>)",
      R"(<S><Pages Count="2"><P Width="1" Height="1"/></Pages><Frames/></S>)",
      R"(<S><Pages Count="1"><P Width="1" Height="1"/></Pages><Frames Count="1"><F RegionCount="0"/></Frames></S>)",
      R"(<S><Pages Count="1"><P Width="1" Height="1"/></Pages><Frames Count="1"><F Name="a" RegionCount="2"><R/></F></Frames></S>)",
      R"(<S><Pages Count="1"><P Width="1" Height="1"/></Pages><Frames Count="1"><F Name="a" RegionCount="1"><R PageIndex="1"/></F></Frames></S>)",
      R"(<S><Pages Count="1"><P Width="0" Height="1"/></Pages><Frames Count="1"><F Name="a" RegionCount="1"><R/></F></Frames></S>)",
  };
  for (const char* xml : cases) {
    ASSERT_TRUE(sbtest::writeFile(xmlPath, xml));
    SpriteSheet s;
    EXPECT_EQ(s.Load("trees", xmlPath), 0) << xml;
    EXPECT_EQ(s.GetPageCount() + s.GetFrameCount(), 0) << xml;
  }
  SpriteSheet missing;
  EXPECT_EQ(missing.Load("none", dir.file("none.xml")), 0);
}

// A sheet of one 64 x 32 page: "keep" with one region, "bad" with two, the
// second holding `damaged` in place of its rectangle.
std::string sheetWith(const std::string& damaged, const std::string& page = R"(Width="64" Height="32")") {
  return R"(<S><Pages Count="1"><P Path="p.png" )" + page + R"(/></Pages><Frames Count="2">)"
         R"(<F Name="keep" RegionCount="1"><R X="0" Y="0" Width="8" Height="8"/></F>)"
         R"(<F Name="bad" RegionCount="2"><R X="8" Y="0" Width="8" Height="8"/><R )" + damaged + R"(/></F>)"
         R"(</Frames></S>)";
}

// A region that does not lie in its page draws from outside it: the XML's
// is left out of its frame (the rest of the sheet kept), named with the
// value as written; an atlas holding one is refused, naming it, and the XML
// is read. A page of no size refuses the sheet, named.
TEST_F(SpriteSheetTest, ARegionOutsideItsPageIsLeftOutOfTheXmlAndRefusesAnAtlasNamed) {
  const std::string fits = R"(X="7" Y="9" Width="5" Height="6")";
  const Bytes atlas = atlasOf(sheetWith(fits));
  // The fitting region's four values, where the writer put them.
  const std::uint32_t fitting[] = {7, 9, 5, 6};
  const auto at = std::search(atlas.begin(), atlas.end(), (const unsigned char*)fitting,
                              (const unsigned char*)fitting + sizeof fitting) - atlas.begin();
  ASSERT_LT((size_t)at, atlas.size());
  struct Case {
    const char* region;  // as the XML holds it
    int field;           // 0 X .. 3 Height, in the atlas
    std::uint32_t value;
    const char* xmlWords;
    const char* atlasWords;
  } cases[] = {
      {R"(X="7" Y="99999999999999999999" Width="5" Height="6")", 1, 0x7FFFFFFF,
       R"(Y="99999999999999999999" does not fit)", "Y 2147483647 does not fit"},
      {R"(X="7" Y="9" Widht="5" Height="6")", 2, 0, "Width absent", "Width 0 does not fit"},
      {R"(X="-4" Y="9" Width="5" Height="6")", 0, 0xFFFFFFFC, R"(X="-4" does not fit)", "X -4 does not fit"},
      {R"(X="7" Y="9" Width="5" Height="40")", 3, 40, R"(Height="40" does not fit)", "Height 40 does not fit"},
  };
  const std::string where = "frame \"bad\", region 1 on page 0 (64 x 32): ";
  for (const Case& c : cases) {
    ASSERT_TRUE(sbtest::writeFile(xmlPath, sheetWith(c.region)));
    std::remove(ssbPath.c_str());
    SpriteSheet s;
    testing::internal::CaptureStdout();
    ASSERT_EQ(s.Load("trees", xmlPath), 1) << c.region;
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Sprite sheet " + xmlPath + ": " + where + c.xmlWords + "; the region is left out"),
              std::string::npos)
        << said;
    ASSERT_NE(s.GetFrame("bad"), nullptr);
    EXPECT_EQ(s.GetFrame("bad")->GetRegionCount(), 1) << c.region;
    EXPECT_EQ(s.GetFrame("bad")->regions[0].X, 8) << c.region;
    EXPECT_EQ(s.GetFrame("keep")->GetRegionCount(), 1) << c.region;

    Bytes damaged = atlas;
    storeLE32(&damaged[(size_t)at + 4 * (size_t)c.field], c.value);
    SpriteSheet fromMemory;
    EXPECT_FALSE(fromMemory.LoadFromMemory(damaged.data(), (unsigned)damaged.size())) << c.region;
    ASSERT_TRUE(writeBytes(ssbPath, damaged));
    SpriteSheet viaXml;
    testing::internal::CaptureStdout();
    ASSERT_EQ(viaXml.Load("trees", xmlPath), 1) << c.region;
    said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Sprite sheet " + ssbPath + " refused: damaged (" + where + c.atlasWords +
                        "); its XML is read instead"),
              std::string::npos)
        << said;
    EXPECT_FALSE(viaXml.FromBinary());
  }
  std::remove(ssbPath.c_str());
  ASSERT_TRUE(sbtest::writeFile(xmlPath, sheetWith(fits, R"(Widht="64" Height="32")")));
  SpriteSheet noSize;
  testing::internal::CaptureStdout();
  EXPECT_EQ(noSize.Load("trees", xmlPath), 0);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("SpriteSheet::Load: cannot read " + xmlPath +
                      ": frame \"keep\" is cut from page 0 (\"p.png\"), whose size is 0 x 32"),
            std::string::npos)
      << said;
}

// An atlas found wanting once loaded (by its scene file) gives way to its
// XML, named; without a readable XML, or not read from an atlas, the sheet
// stays as it is.
TEST_F(SpriteSheetTest, AnAtlasFoundWantingGivesWayToItsXmlNamed) {
  ASSERT_TRUE(writeBytes(ssbPath, atlasOf(sheetWith(R"(X="7" Y="9" Width="5" Height="6")"))));
  SpriteSheet s;
  ASSERT_EQ(s.Load("trees", xmlPath), 1);
  ASSERT_TRUE(s.FromBinary());
  EXPECT_EQ(s.GetFrame("walk1"), nullptr);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(s.ReadXmlInstead("it has no frame \"walk1\""));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Sprite sheet " + ssbPath + " refused: it has no frame \"walk1\"; its XML is read instead"),
            std::string::npos)
      << said;
  ASSERT_NE(s.GetFrame("walk1"), nullptr);
  EXPECT_EQ(s.GetFrame("walk1")->regions[0].GetTexturePage(), s.GetPageAt(0));
  EXPECT_EQ(s.GetFrame("keep"), nullptr);
  EXPECT_FALSE(s.FromBinary());
  EXPECT_FALSE(s.ReadXmlInstead("again"));

  SpriteSheet kept;
  ASSERT_EQ(kept.Load("trees", xmlPath), 1);
  ASSERT_TRUE(sbtest::writeFile(xmlPath, "<broken"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(kept.ReadXmlInstead("it has no frame \"walk1\""));
  testing::internal::GetCapturedStdout();
  EXPECT_NE(kept.GetFrame("keep"), nullptr);
  EXPECT_TRUE(kept.FromBinary());
}

TEST(SpriteSheetNames, TiledNameRule) {
  const std::string xml = R"(<S><Pages Count="0"/><Frames Count="0"/></S>)";
  struct Case {
    const char* name;
    bool tiled;
  } cases[] = {{"Forest_Tile", true}, {"Forest_Tiles", true}, {"A_B_Tile3", true}, {"Forest_Til", false},
               {"ForestTile", false}, {"Tile_Forest", false}, {"_Tile", true}, {"", false}};
  for (const Case& c : cases) {
    sbtest::TempDir dir;
    ASSERT_TRUE(sbtest::writeFile(dir.file("s.xml"), xml));
    SpriteSheet s;
    ASSERT_EQ(s.Load(c.name, dir.file("s.xml")), 1);
    EXPECT_EQ(s.UseTile(), c.tiled) << c.name;
  }
}

TEST(SpriteSheetNames, AtlasNameAndFoldedPaths) {
  EXPECT_EQ(SpriteSheet::BinaryName("Forest/trees.xml"), "Forest/trees.ssb");
  // Only the file name's extension is replaced.
  EXPECT_EQ(SpriteSheet::BinaryName("Art/v1.2/sheet"), "Art/v1.2/sheet.ssb");
  EXPECT_EQ(SpriteSheet::BinaryName("a.b.xml"), "a.b.ssb");
  const std::pair<const char*, const char*> folds[] = {
      {"Data/S1/../Common/a.xml", "Data/Common/a.xml"},
      {"a/../b.xml", "b.xml"},
      {"x/y/z/../../w.xml", "x/w.xml"},
      {"../a.xml", "../a.xml"},
      {"Data/a.xml", "Data/a.xml"},
  };
  for (const auto& f : folds) EXPECT_EQ(SpriteSheet::FoldParentSteps(f.first), f.second) << f.first;

  // The scene file's entry carries the folded path.
  sbtest::TempDir dir;
  SpriteSheet s;
  s.Load("n", dir.file("S1/../s.xml"));
  FlashBinaryWriter w;
  s.SaveBin(w);
  FlashBinaryReader r;
  r.LoadFromMemory(w.GetData(), w.GetPos());
  std::string name, path;
  ASSERT_TRUE(r.Read(name) && r.Read(path));
  EXPECT_EQ(name, "n");
  EXPECT_EQ(path, dir.path() + "s.xml");
}

TEST(SpriteSheetScreenTest, RegionBoxAgainstTheScreenEdges) {
  SpriteFrameRegion r;
  r.DeltaX = 0;
  r.DeltaY = 0;
  r.Width = 10;
  r.Height = 10;
  struct Case {
    float tx, ty;
    bool on;
  } cases[] = {
      {-10.5f, 0, true},   // box ends at x = -0.5, which truncates to 0
      {-11.0f, 0, false},  // ends at -1
      {480, 0, true},      // starts on the right edge
      {481, 0, false},
      {0, 272, true},
      {0, 273, false},
      {0, -10.5f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.IsOnScreen(FlashMatrix(1, 0, 0, 1, c.tx, c.ty)), c.on) << c.tx << "," << c.ty;
  }
  // Sizes at the ends of the integer range: no overflow, and far-off boxes
  // are off screen.
  SpriteFrameRegion huge;
  huge.DeltaX = 0x7FFFFFF0;
  huge.Width = 0x7FFFFFF0;
  huge.DeltaY = 0;
  huge.Height = 1;
  EXPECT_FALSE(huge.IsOnScreen(FlashMatrix(1e30f, 0, 0, 1, 0, 0)));
  SpriteSheetTexturePage page;
  page.Width = page.Height = 4;
  huge.X = 0x7FFFFFF0;
  huge.SetTexturePage(&page);
  EXPECT_GT(huge.u1, huge.u0);

  // The corners as mapped, top-left first, clockwise.
  r.IsOnScreen(FlashMatrix(2, 0, 0, 1, 5, 6));
  EXPECT_EQ(r.corners[1].x, 25.0f);
  EXPECT_EQ(r.corners[1].y, 6.0f);
  EXPECT_EQ(r.corners[3].x, 5.0f);
  EXPECT_EQ(r.corners[3].y, 16.0f);

  // A frame: any region; the camera view follows the node's matrix.
  SpriteFrame f;
  EXPECT_FALSE(f.IsOnScreen(FlashMatrix(), nullptr));
  f.regions.push_back(r);
  const FlashMatrix view(1, 0, 0, 1, -500, 0);
  EXPECT_TRUE(f.IsOnScreen(FlashMatrix(1, 0, 0, 1, 500, 0), &view));
  EXPECT_FALSE(f.IsOnScreen(FlashMatrix(1, 0, 0, 1, 500, 0), nullptr));
}

// The seed corpora of the two sprite-sheet fuzz targets come from the
// fixture and the sheet's own writer; SB_WRITE_CORPUS=1 rewrites them.
TEST(SpriteSheetSeeds, FuzzCorporaMatchTheWriter) {
  const Bytes atlas = atlasOf(fixture());
  sbtest::checkCorpus("flash_ssb", {{"sheet.ssb", std::string(atlas.begin(), atlas.end())}});
  sbtest::checkCorpus("flash_sheet_xml", {{"sheet.xml", fixture()}});
}

}  // namespace
