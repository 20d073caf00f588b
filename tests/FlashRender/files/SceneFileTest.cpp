// Scene files: the XML form with every section, the binary form written from
// it and read back, which form wins, and damaged binary files.
#include "FlashRender/DataTypes/AnimatedElements/AnimatedElementLayer.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/FlashFile.h"
#include "FlashTestNodes.h"
#include "GEBase/Endian.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::string fixture() { return sbtest::readFile(sbtest::sourceDir() + "/tests/FlashRender/files/fixtures/scene.xml"); }
std::string sheetFixture() {
  return sbtest::readFile(sbtest::sourceDir() + "/tests/FlashRender/layers/fixtures/sheet.xml");
}

class SceneFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    flashtest::registerPlainLayer();
    xmlPath = dir.file("scene.xml");
    ASSERT_TRUE(sbtest::writeFile(xmlPath, fixture()));
    // The sheet the fixture names: a binary form whose sheet path names no
    // file is refused.
    ASSERT_EQ(::mkdir(dir.file("sheets").c_str(), 0755), 0);
    ASSERT_TRUE(sbtest::writeFile(dir.file("sheets/birds.xml"), sheetFixture()));
  }
  bool writeBytes(const std::string& path, const Bytes& b) {
    return sbtest::writeFile(path, std::string(b.begin(), b.end()));
  }
  // Offset of the first occurrence of the text in the bytes.
  static size_t find(const Bytes& b, const std::string& text) {
    return (size_t)(std::search(b.begin(), b.end(), text.begin(), text.end()) - b.begin());
  }
  static bool empty(const FlashFile& f) {
    return f.GetAnimationCount() == 0 && f.GetSpriteCount() == 0 && f.GetSceneCount() == 0 &&
           f.GetSpriteSheetEntries().empty();
  }

  sbtest::TempDir dir;
  std::string xmlPath;
};

TEST_F(SceneFileTest, XmlFormReadsEverySection) {
  FlashFile f;
  ASSERT_TRUE(f.Load(xmlPath));
  const std::string base = xmlPath.substr(0, xmlPath.rfind('/'));
  EXPECT_EQ(f.GetBaseFolder(), base);
  EXPECT_EQ(f.GetFrameRate(), 30);
  ASSERT_NE(f.GetBitmapResource("tree"), nullptr);
  EXPECT_STREQ(f.GetBitmapResource("tree")->GetPath(), (base + "/images/tree.png").c_str());
  EXPECT_EQ(f.GetBitmapResource(nullptr), nullptr);
  EXPECT_EQ(f.GetBitmapResource("cloud"), nullptr);
  ASSERT_EQ(f.GetSpriteSheetEntries().size(), 1u);
  EXPECT_EQ(f.GetSpriteSheetEntries()[0].path, base + "/sheets/birds.xml");

  ASSERT_EQ(f.GetAnimationCount(), 2);
  AnimationDatas* bird = f.GetAnimationDatas("bird");
  ASSERT_EQ(bird, f.GetAnimationAt(0));  // the first of two with that name
  EXPECT_EQ(bird->GetDuration(), 2.0f);
  ASSERT_NE(bird->GetNamedFrameInfos("Loop"), nullptr);
  EXPECT_EQ(bird->GetNamedFrameInfos("Loop")->startTime, 1.0f);
  EXPECT_EQ(bird->GetNamedFrameInfos(2), nullptr);
  ASSERT_EQ(bird->GetLayerCount(), 2);
  LayerInfos* body = bird->GetLayerInfosAt(0);
  EXPECT_EQ(body->GetType(), "PlainLayer");
  EXPECT_EQ(body->GetFlashFile(), &f);
  ASSERT_EQ(body->GetFrameCount(), 3);
  EXPECT_EQ(body->GetFrameAt(1)->tweenType, TWEEN_CUSTOM);
  EXPECT_EQ(body->GetFrameAt(1)->position.x, 5.0f);
  EXPECT_EQ(bird->GetLayerInfosAt(1)->GetName(), "MASK_wing");
  EXPECT_EQ(bird->GetLayerInfosAt(2), nullptr);

  ASSERT_NE(f.GetspriteInfos("ball"), nullptr);
  EXPECT_EQ(f.GetspriteInfos("ball")->GetLayerInfosAt(0)->GetFrameAt(0)->position.x, -5.5f);
  AnimationDatas* page = f.GetSceneDatas("Page1");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetPhysicsInfo(), nullptr);
  EXPECT_EQ(page->GetPhysicsInfo()->ground.points.size(), 3u);
  EXPECT_EQ(page->GetPhysicsInfo()->objects[1].animation, "ball");
  EXPECT_EQ(f.GetSceneDatas(nullptr), nullptr);
  EXPECT_EQ(bird->GetPhysicsInfo(), nullptr);

  FlashScene scene;
  EXPECT_EQ(scene.GetFrameRate(), 24);
  scene.SetFlashFile(&f);
  EXPECT_EQ(scene.GetFrameRate(), 30);
}

TEST_F(SceneFileTest, BinaryFormRoundTripsEveryRecordWithFrameRateAndPhysics) {
  FlashFile fromXml;
  ASSERT_TRUE(fromXml.Load(xmlPath));
  const std::string flb = FlashFile::BinaryName(xmlPath);
  ASSERT_TRUE(fromXml.SaveToBin(flb));
  ASSERT_EQ(std::remove(xmlPath.c_str()), 0);  // only the binary form is left

  FlashFile fromBin;
  ASSERT_TRUE(fromBin.Load(xmlPath));
  EXPECT_EQ(fromBin.GetFrameRate(), 30);
  EXPECT_EQ(fromBin.GetBaseFolder(), "");  // the binary form's paths are complete
  // Every record writes every field it holds, so equal bytes are equal trees.
  EXPECT_EQ(fromBin.SaveToMemory(), fromXml.SaveToMemory());
  AnimationDatas* page = fromBin.GetSceneDatas("Page1");
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetPhysicsInfo(), nullptr);
  EXPECT_EQ(page->GetPhysicsInfo()->objects.size(), 2u);
  EXPECT_EQ(fromBin.GetAnimationDatas("bird")->GetLayerInfosAt(0)->GetFrameAt(2)->visible, false);
}

TEST_F(SceneFileTest, TheFormerBinaryVersionKeepsTheFrameRateItFinds) {
  const std::string small =
      R"(<F FrameRate="29.97"><Scenes Count="1"><S Name="only" Duration="1"/></Scenes></F>)";
  ASSERT_TRUE(sbtest::writeFile(xmlPath, small));
  FlashFile f;
  ASSERT_TRUE(f.Load(xmlPath));
  EXPECT_EQ(f.GetFrameRate(), 29);
  // The tables-only version: the current form without its tail (frame rate
  // and one physics flag).
  Bytes v4096 = f.SaveToMemory();
  v4096.resize(v4096.size() - 8);
  storeLE32(&v4096[8], FlashFile::kVersionTables);
  ASSERT_TRUE(writeBytes(FlashFile::BinaryName(xmlPath), v4096));
  ASSERT_TRUE(f.Load(xmlPath));
  EXPECT_EQ(f.GetBaseFolder(), dir.path().substr(0, dir.path().size() - 1));
  EXPECT_EQ(f.GetFrameRate(), 29);  // as the earlier XML load left it
  FlashFile fresh;
  ASSERT_TRUE(fresh.Load(xmlPath));
  EXPECT_EQ(fresh.GetFrameRate(), 24);
  ASSERT_NE(fresh.GetSceneDatas("only"), nullptr);
}

TEST_F(SceneFileTest, DamagedBinaryFilesAreRefusedAndTheXmlFormIsRead) {
  FlashFile f;
  ASSERT_TRUE(f.Load(xmlPath));
  const Bytes good = f.SaveToMemory();
  ASSERT_TRUE(f.LoadFromMemory(good.data(), (unsigned)good.size()));

  for (size_t n = 0; n < good.size(); n += 4) {
    ASSERT_FALSE(f.LoadFromMemory(good.data(), (unsigned)n)) << "cut at " << n;
    ASSERT_TRUE(empty(f)) << "cut at " << n;
  }
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_FALSE(f.LoadFromMemory(longer.data(), (unsigned)longer.size()));

  struct Damage {
    const char* what;
    size_t at;
    std::uint32_t word;
  };
  const size_t birdName = find(good, "bird") - 4;
  const Damage damages[] = {
      {"version 4095", 8, 4095},
      {"tag length", 0, 4},
      {"huge name length", birdName, 0x7FFFFFF0u},
      {"huge bitmap count", 12, 0x10000000u},
  };
  for (const Damage& d : damages) {
    Bytes bad = good;
    storeLE32(&bad[d.at], d.word);
    EXPECT_FALSE(f.LoadFromMemory(bad.data(), (unsigned)bad.size())) << d.what;
  }
  Bytes wrongTag = good;
  wrongTag[6] = 'C';
  EXPECT_FALSE(f.LoadFromMemory(wrongTag.data(), (unsigned)wrongTag.size()));
  Bytes unknownType = good;
  unknownType[find(unknownType, "PlainLayer") + 9] = 'X';
  EXPECT_FALSE(f.LoadFromMemory(unknownType.data(), (unsigned)unknownType.size()));

  // Load passes a damaged binary form over, says so naming it, and reads the
  // XML one; with the XML gone as well the message names both files.
  const std::string flb = FlashFile::BinaryName(xmlPath);
  ASSERT_TRUE(writeBytes(flb, unknownType));
  FlashFile again;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(again.Load(xmlPath));
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Scene file " + flb + " refused: damaged"), std::string::npos) << said;
  EXPECT_EQ(again.GetAnimationCount(), 2);
  EXPECT_FALSE(again.GetBaseFolder().empty());
  std::remove(xmlPath.c_str());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(again.Load(xmlPath));
  said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Scene file " + flb + " refused: damaged"), std::string::npos) << said;
  EXPECT_NE(said.find("Scene " + xmlPath + " not loaded: neither " + flb + " nor its XML"), std::string::npos)
      << said;
}

TEST_F(SceneFileTest, MissingOrMalformedXmlLeavesTheFileEmpty) {
  FlashFile f;
  EXPECT_FALSE(f.Load(dir.file("absent.xml")));
  ASSERT_TRUE(sbtest::writeFile(xmlPath, "<F><Scenes Count=\"1\"><S"));
  EXPECT_FALSE(f.Load(xmlPath));
  EXPECT_TRUE(empty(f));
  ASSERT_TRUE(sbtest::writeFile(xmlPath, R"(<F><Scenes Count="5"><S Name="a"/><S Name="b"/></Scenes></F>)"));
  ASSERT_TRUE(f.Load(xmlPath));
  EXPECT_EQ(f.GetSceneCount(), 2);
  EXPECT_EQ(f.GetFrameRate(), 24);
  // A document whose root holds none of the sections (a damaged declaration
  // can leave a section for the root) gives no scene, and says so.
  ASSERT_TRUE(sbtest::writeFile(xmlPath, R"(<Scenes Count="1"><Scene Name="a"/></Scenes>)"));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(f.Load(xmlPath));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(f.GetSceneCount(), 0);
  EXPECT_NE(said.find("Scene file " + xmlPath + " holds no scene: its root element <Scenes> has none of the sections"),
            std::string::npos)
      << said;
}

TEST_F(SceneFileTest, SpriteSheetsByIndexAndOneEntryLoadedFromItsElement) {
  const std::string sheet =
      sbtest::readFile(sbtest::sourceDir() + "/tests/FlashRender/layers/fixtures/sheet.xml");
  ASSERT_TRUE(sbtest::writeFile(dir.file("trees.xml"), sheet));
  ASSERT_TRUE(sbtest::writeFile(dir.file("rocks.xml"), sheet));
  ASSERT_TRUE(sbtest::writeFile(
      xmlPath, R"(<F><SpriteSheets Count="2"><E Name="trees" Path="trees.xml"/><E Name="none" Path="no.xml"/>)"
               R"(</SpriteSheets></F>)"));
  FlashFile f;
  ASSERT_TRUE(f.Load(xmlPath));
  ASSERT_EQ(f.GetSpriteSheetCount(), 2);
  ASSERT_NE(f.GetSpriteSheetAt(0), nullptr);
  EXPECT_EQ(f.GetSpriteSheetAt(0), f.GetSpriteSheet("trees"));
  EXPECT_EQ(f.GetSpriteSheetAt(0)->GetPageCount(), 2);
  ASSERT_NE(f.GetSpriteSheetAt(1), nullptr);  // unreadable: an empty sheet
  EXPECT_EQ(f.GetSpriteSheetAt(1)->GetPageCount(), 0);
  EXPECT_EQ(f.GetSpriteSheetAt(-1), nullptr);
  EXPECT_EQ(f.GetSpriteSheetAt(2), nullptr);

  TiXmlElement rocks("E");
  rocks.SetAttribute("Name", "rocks");
  rocks.SetAttribute("Path", "rocks.xml");
  EXPECT_TRUE(f.LoadSpriteSheet(1, &rocks));
  EXPECT_EQ(f.GetSpriteSheetAt(1), f.GetSpriteSheet("rocks"));
  EXPECT_EQ(f.GetSpriteSheetAt(1)->GetPageCount(), 2);
  EXPECT_EQ(f.GetSpriteSheetEntries()[1].path, dir.path() + "rocks.xml");
  EXPECT_FALSE(f.LoadSpriteSheet(2, &rocks));
  EXPECT_FALSE(f.LoadSpriteSheet(-1, &rocks));
  EXPECT_EQ(f.GetSpriteSheetCount(), 2);
}

TEST(SceneFileNameTest, BinaryNameReplacesTheFileNamesExtensionOnly) {
  EXPECT_EQ(FlashFile::BinaryName("Data/S1/scene.xml"), "Data/S1/scene.flb");
  EXPECT_EQ(FlashFile::BinaryName("Data/v1.2/scene"), "Data/v1.2/scene.flb");
  EXPECT_EQ(FlashFile::BinaryName("scene.v2.xml"), "scene.v2.flb");
  EXPECT_EQ(FlashFile::BinaryName("scene"), "scene.flb");
}

}  // namespace

namespace {

// Replaces the one occurrence of `from` in the bytes by `to`, of its length.
void patch(Bytes& b, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
  ASSERT_NE(at, b.end()) << from;
  std::copy(to.begin(), to.end(), at);
}

// The scene read inside a title folder "S/scene.xml": pictures, sheets and the
// pages of a sheet whose paths climb out of the title folder are refused with
// a trace naming them and the scene, in the XML and in the binary form; the
// rest of the scene loads.
TEST_F(SceneFileTest, PicturesAndSheetsOutOfTheTitleFolderAreRefused) {
  char back[4096];
  ASSERT_NE(::getcwd(back, sizeof back), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  std::filesystem::create_directories("S/sheets");
  std::string xml = fixture();
  xml.replace(xml.find("images/tree.png"), 15, "../../outside-title/tree.png");
  xml.replace(xml.find("sheets/birds.xml"), 16, "..\\..\\outside-title\\birds.xml");
  ASSERT_TRUE(sbtest::writeFile("S/scene.xml", xml));
  ASSERT_TRUE(sbtest::writeFile("S/sheets/birds.xml", "<SpriteSheet><Pages Count=\"2\"><Page Path=\"../../../p.png\" "
                                                      "Width=\"4\" Height=\"4\"/><Page Path=\"p.png\" Width=\"4\" "
                                                      "Height=\"4\"/></Pages><Frames Count=\"1\"><Frame Name=\"f\" "
                                                      "RegionCount=\"0\"/></Frames></SpriteSheet>"));
  const auto refusal = [](const std::string& path, const std::string& by) {
    return "Path \"" + path + "\" named by " + by + " refused: it leads out of the title folder";
  };
  FlashFile f;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(f.Load("S/scene.xml"));
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find(refusal("S/../../outside-title/tree.png", "S/scene.xml")), std::string::npos) << said;
  EXPECT_NE(said.find(refusal("S/..\\..\\outside-title\\birds.xml", "S/scene.xml")), std::string::npos) << said;
  EXPECT_STREQ(f.GetBitmapResource("tree")->GetPath(), "");
  EXPECT_STREQ(f.GetBitmapResource("sky")->GetPath(), "S/images/sky.png");
  ASSERT_EQ(f.GetSpriteSheetEntries().size(), 1u);
  EXPECT_EQ(f.GetSpriteSheetEntries()[0].path, "");
  EXPECT_EQ(f.GetAnimationCount(), 2);

  // The good scene: its sheet's first page climbs out, the second is kept.
  ASSERT_TRUE(sbtest::writeFile("S/scene.xml", fixture()));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(f.Load("S/scene.xml"));
  said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find(refusal("S/sheets/../../../p.png", "S/sheets/birds.xml")), std::string::npos) << said;
  SpriteSheet* sheet = f.GetSpriteSheet("birds");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->GetPageCount(), 2);
  EXPECT_EQ(sheet->GetPageAt(0)->GetFullPath(), "");
  EXPECT_EQ(sheet->GetPageAt(1)->GetFullPath(), "S/sheets/p.png");

  // The binary form holds the paths whole: one made absolute, one climbing.
  Bytes flb = f.SaveToMemory();
  patch(flb, "S/images/tree.png", "/etc/images/t.png");
  patch(flb, "S/sheets/birds.xml", "../../sheets/b.xml");
  ASSERT_TRUE(writeBytes("S/scene.flb", flb));
  FlashFile fromBin;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(fromBin.Load("S/scene.xml"));
  said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find(refusal("/etc/images/t.png", "S/scene.flb")), std::string::npos) << said;
  EXPECT_NE(said.find(refusal("../../sheets/b.xml", "S/scene.flb")), std::string::npos) << said;
  EXPECT_EQ(said.find("Scene file S/scene.flb refused"), std::string::npos) << said;  // read, not refused whole
  EXPECT_STREQ(fromBin.GetBitmapResource("tree")->GetPath(), "");
  EXPECT_STREQ(fromBin.GetBitmapResource("sky")->GetPath(), "S/images/sky.png");
  EXPECT_EQ(fromBin.GetSpriteSheetEntries()[0].path, "");
  EXPECT_EQ(fromBin.GetSpriteSheet("birds"), nullptr);  // never read
  ASSERT_EQ(::chdir(back), 0);
}

// The working folder moved to a title folder while it lives, as the title
// reads its files from there.
struct InFolder {
  explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
  ~InFolder() { std::filesystem::current_path(back); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  std::string back = std::filesystem::current_path().string();
};

// A scene whose layers refer to each other by name: a sprite and an element
// shown from a sprite sheet, placed by the scene's layers.
const char kLinkedScene[] = R"(<FlashFile FrameRate="24">
  <SpriteSheets Count="1"><SpriteSheet Name="art" Path="art.xml"/></SpriteSheets>
  <AnimatedElements Count="1">
    <Element Name="wave" Duration="1"><NamedFrames KeyFrameCount="1"><Frame Name="Go" StartTime="0" Duration="1"/></NamedFrames>
      <Layers LayerCount="1"><SpriteSheetLayer Name="face" SpriteSheet="art" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Frame="walk1"/></SpriteSheetLayer></Layers>
    </Element>
  </AnimatedElements>
  <Sprites Count="1">
    <Sprite Name="next" Duration="1"><Layers LayerCount="2">
      <BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" BoxWidth="32" BoxHeight="32"/></BoundingBoxLayer>
      <SpriteSheetLayer Name="face" SpriteSheet="art" KeyFrameCount="1" Duration="1"><Key StartTime="0" Duration="1" Frame="walk2"/></SpriteSheetLayer>
    </Layers></Sprite>
  </Sprites>
  <Scenes Count="1">
    <Scene Name="Page1" Duration="2"><Layers LayerCount="2">
      <SpriteLayer Name="next" Sprite="next" KeyFrameCount="1" Duration="2"><Key StartTime="0" Duration="2" X="440" Y="230" Animation="next"/></SpriteLayer>
      <AnimatedElementLayer Name="waver" AnimatedElement="wave" KeyFrameCount="1" Duration="2"><Key StartTime="0" Duration="2" AnimatedElement="wave" NamedFrame="Go"><Tween TweenType="SimpleEase"/></Key></AnimatedElementLayer>
    </Layers></Scene>
  </Scenes>
</FlashFile>)";

// What a scene would play from a loaded file that cannot be played: a layer
// or keyframe whose symbol or sheet its player does not find (a sheet frame
// name the sheet lacks shows nothing, as in the XML form), or
// a time, number or tween that no keyframe can hold. Empty when there is none.
std::string unplayable(FlashFile& f) {
  std::vector<AnimationDatas*> symbols;
  for (int i = 0; i < f.GetAnimationCount(); ++i) symbols.push_back(f.GetAnimationAt(i));
  for (int i = 0; i < f.GetSpriteCount(); ++i) symbols.push_back(f.GetSpriteAt(i));
  for (int i = 0; i < f.GetSceneCount(); ++i) symbols.push_back(f.GetSceneAt(i));
  for (AnimationDatas* symbol : symbols)
    for (int l = 0; l < symbol->GetLayerCount(); ++l) {
      LayerInfos* layer = symbol->GetLayerInfosAt(l);
      const std::string where = symbol->GetName() + "/" + layer->GetName() + ": ";
      if (auto* sprites = dynamic_cast<SpriteLayerDatas*>(layer); sprites && !sprites->GetSpriteDescriptor())
        return where + "no sprite";
      if (auto* elements = dynamic_cast<AnimatedElementLayerDatas*>(layer); elements && !elements->GetAnimationDatas())
        return where + "no element";
      auto* sheets = dynamic_cast<SpriteSheetLayerDatas*>(layer);
      SpriteSheet* sheet = sheets ? f.GetSpriteSheet(sheets->sheetName) : nullptr;
      if (sheets && !sheet) return where + "no sheet";
      for (int k = 0; k < layer->GetFrameCount(); ++k) {
        FrameInfos* key = layer->GetFrameAt(k);
        if (auto* play = dynamic_cast<AnimatedElementLayerFrameDatas*>(key); play && !play->GetAnimationDatas())
          return where + "a keyframe plays nothing";
        if (!(key->startTime >= 0 && key->duration >= 0 && std::isfinite(key->startTime + key->duration)) ||
            !std::isfinite(key->position.x + key->position.y + key->scale.x + key->scale.y + key->anchor.x +
                           key->anchor.y + key->skew.x + key->skew.y + key->color.a + key->color.r + key->color.g +
                           key->color.b + key->p1x + key->p1y + key->p2x + key->p2y) ||
            key->tweenType < TWEEN_NONE || key->tweenType > TWEEN_CUSTOM)
          return where + "a keyframe value out of range";
      }
    }
  return std::string();
}

// Each byte of a scene cache made by our writer, one bit of it flipped (the
// bits in turn along the file), is either
// refused (Load then reads the XML, naming the cache) or gives a file whose
// scenes can be played: nothing a layer refers to is missing and no keyframe
// holds a value out of range. The flips the format cannot tell from content
// (a coordinate, a colour) load.
TEST_F(SceneFileTest, AFlipInAnyByteOfACacheIsRefusedOrLoadsAPlayableFile) {
  // Read inside its title folder, as the title reads it: the cache holds the
  // sheet's path from the title folder, which a form read from memory takes.
  InFolder cwd(dir.path());
  xmlPath = "scene.xml";
  ASSERT_TRUE(sbtest::writeFile("art.xml", sheetFixture()));
  ASSERT_TRUE(sbtest::writeFile(xmlPath, kLinkedScene));
  FlashFile f;
  ASSERT_TRUE(f.Load(xmlPath));
  ASSERT_EQ(unplayable(f), "");
  const Bytes good = f.SaveToMemory();
  ASSERT_TRUE(f.LoadFromMemory(good.data(), (unsigned)good.size()));
  ASSERT_EQ(unplayable(f), "");

  int loaded = 0, refused = 0;
  for (size_t at = 0; at < good.size(); ++at) {
    const int bit = (int)(at % 8);
    Bytes flipped = good;
    flipped[at] ^= (unsigned char)(1u << bit);
    if (!f.LoadFromMemory(flipped.data(), (unsigned)flipped.size())) {
      ++refused;
      continue;
    }
    ++loaded;
    const std::string why = unplayable(f);
    ASSERT_EQ(why, "") << "byte " << at << ", bit " << bit;
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(loaded, 0);
  // The map quotes this line.
  std::cout << "scene cache of " << good.size() << " bytes, one bit flipped in each byte: " << refused
            << " refused, " << loaded << " load a playable scene\n";

  // Load names the cache it refuses for a name that refers to nothing (the
  // sprite renamed, the layer's reference left), and plays the scene from
  // its XML.
  Bytes renamed = good;
  renamed[find(renamed, "next") + 3] = 'x';
  const std::string flb = FlashFile::BinaryName(xmlPath);
  ASSERT_TRUE(writeBytes(flb, renamed));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(f.Load(xmlPath));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Scene file " + flb + " refused: damaged (symbol \"Page1\", layer \"next\": sprite \"next\" is not in the file)"),
            std::string::npos)
      << said;
  EXPECT_EQ(unplayable(f), "");
  EXPECT_FALSE(f.GetBaseFolder().empty());
}

// A sheet's atlas damaged in a frame's name loads, and shows nothing where
// that frame should be: checked against the frames the scene file shows, it
// gives way to the sheet's XML, named, whichever form the scene was read
// from. A frame no form of the sheet has is named with the keyframe that
// shows it.
TEST_F(SceneFileTest, ASheetAtlasLackingAFrameTheSceneShowsGivesWayToItsXml) {
  InFolder cwd(dir.path());
  ASSERT_TRUE(sbtest::writeFile("art.xml", sheetFixture()));
  ASSERT_TRUE(sbtest::writeFile("scene.xml", kLinkedScene));
  SpriteSheet sheet;
  const std::string sheetXml = sheetFixture();
  ASSERT_TRUE(sheet.LoadXmlFromMemory(sheetXml.data(), (unsigned)sheetXml.size()));
  Bytes atlas = sheet.SaveToMemory();
  atlas[find(atlas, "walk1") + 4] ^= 0x02;  // "walk3"
  ASSERT_TRUE(writeBytes("art.ssb", atlas));

  for (const char* read : {"scene.xml", "scene.flb"}) {
    if (std::string(read) == "scene.flb") {
      FlashFile xml;
      ASSERT_TRUE(xml.Load("scene.xml"));
      ASSERT_TRUE(xml.SaveToBin("scene.flb"));
    }
    FlashFile f;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(f.Load("scene.xml"));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(std::string("Sprite sheet ./art.ssb refused: it has no frame \"walk1\" (symbol \"wave\", "
                                    "layer \"face\" of ") + read + "); its XML is read instead"),
              std::string::npos)
        << said;
    ASSERT_NE(f.GetSpriteSheet("art"), nullptr);
    EXPECT_NE(f.GetSpriteSheet("art")->GetFrame("walk1"), nullptr) << read;
    EXPECT_EQ(said.find("shows nothing"), std::string::npos) << said;
  }

  std::remove("scene.flb");
  std::string shown = kLinkedScene;
  shown.replace(shown.find("Frame=\"walk2\""), 13, "Frame=\"walk9\"");
  ASSERT_TRUE(sbtest::writeFile("scene.xml", shown));
  FlashFile f;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(f.Load("scene.xml"));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Scene file scene.xml: symbol \"next\", layer \"face\": frame \"walk9\" is not in sprite "
                      "sheet \"art\" (./art.xml); it shows nothing there"),
            std::string::npos)
      << said;
}

TEST_F(SceneFileTest, SceneFilesNamingOneSheetShareItWhileHeldAndOneThatMustChangeItGetsItsOwn) {
  InFolder cwd(dir.path());
  ASSERT_TRUE(sbtest::writeFile("art.xml", sheetFixture()));
  ASSERT_TRUE(sbtest::writeFile("scene.xml", kLinkedScene));
  std::string calm = kLinkedScene;  // shows no "walk1"
  calm.replace(calm.find("Frame=\"walk1\""), 13, "Frame=\"walk2\"");
  ASSERT_TRUE(sbtest::writeFile("calm.xml", calm));
  SpriteSheet sheet;
  const std::string sheetXml = sheetFixture();
  ASSERT_TRUE(sheet.LoadXmlFromMemory(sheetXml.data(), (unsigned)sheetXml.size()));
  const Bytes whole = sheet.SaveToMemory();
  ASSERT_TRUE(writeBytes("art.ssb", whole));
  {
    FlashFile a, b;
    ASSERT_TRUE(a.Load("scene.xml"));
    // The atlas changes on the disk: the second file shares what the first read.
    Bytes lacking = whole;
    lacking[find(lacking, "walk1") + 4] ^= 0x02;  // "walk3"
    ASSERT_TRUE(writeBytes("art.ssb", lacking));
    ASSERT_TRUE(b.Load("calm.xml"));
    ASSERT_NE(a.GetSpriteSheet("art"), nullptr);
    EXPECT_EQ(a.GetSpriteSheet("art"), b.GetSpriteSheet("art"));
    EXPECT_NE(b.GetSpriteSheet("art")->GetFrame("walk1"), nullptr);
  }
  // Let go by every file, the sheet is read again: the atlas now lacks
  // "walk1", which the calm scene does not show.
  FlashFile calmFile;
  ASSERT_TRUE(calmFile.Load("calm.xml"));
  SpriteSheet* shared = calmFile.GetSpriteSheet("art");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetFrame("walk1"), nullptr);
  // A file that shows "walk1" reads the sheet's XML instead, for itself
  // alone: the calm file's sheet stays as it was read.
  FlashFile showing;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(showing.Load("scene.xml"));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Sprite sheet ./art.ssb refused: it has no frame \"walk1\""), std::string::npos) << said;
  ASSERT_NE(showing.GetSpriteSheet("art"), nullptr);
  EXPECT_NE(showing.GetSpriteSheet("art"), shared);
  EXPECT_NE(showing.GetSpriteSheet("art")->GetFrame("walk1"), nullptr);
  EXPECT_EQ(calmFile.GetSpriteSheet("art"), shared);
  EXPECT_EQ(shared->GetFrame("walk1"), nullptr);
}

}  // namespace
