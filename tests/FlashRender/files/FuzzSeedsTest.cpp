// The seed corpora of the scene-file fuzz targets are made by the scene
// file's own writer from our fixtures. This test checks that they still match
// the writer; with SB_REGENERATE_FUZZ_SEEDS=1 it writes them again.
#include "FlashRender/FlashFile.h"
#include "FlashTestNodes.h"
#include "GEBase/Endian.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kSmallXml[] =
    R"(<F FrameRate="12"><Images Count="1"><I Name="a" Path="a.png"/></Images>)"
    R"(<Scenes Count="1"><S Name="s" Duration="1"><Layers LayerCount="1">)"
    R"(<PlainLayer Name="l" KeyFrameCount="1" Duration="1"><K StartTime="0" X="1"/></PlainLayer>)"
    R"(</Layers></S></Scenes></F>)";

std::vector<unsigned char> binaryOf(const std::string& xml) {
  FlashFile f;
  EXPECT_TRUE(f.LoadXmlFromMemory(xml.data(), (unsigned)xml.size(), "Data"));
  return f.SaveToMemory();
}

void checkSeed(const std::string& path, const std::string& content) {
  if (std::getenv("SB_REGENERATE_FUZZ_SEEDS")) {
    ASSERT_TRUE(sbtest::writeFile(path, content)) << path;
    return;
  }
  EXPECT_EQ(sbtest::readFile(path), content) << path << " is stale: run with SB_REGENERATE_FUZZ_SEEDS=1";
}

TEST(FuzzSeedsTest, SceneFileCorporaMatchTheWriter) {
  flashtest::registerPlainLayer();
  const std::string src = sbtest::sourceDir();
  const std::string scene = sbtest::readFile(src + "/tests/FlashRender/files/fixtures/scene.xml");
  ASSERT_FALSE(scene.empty());
  const std::string flb = src + "/tests/fuzz/flash_flb/corpus/";
  const std::string xml = src + "/tests/fuzz/flash_scene_xml/corpus/";

  const std::vector<unsigned char> full = binaryOf(scene);
  std::vector<unsigned char> small = binaryOf(kSmallXml);
  checkSeed(flb + "scene.flb", std::string(full.begin(), full.end()));
  checkSeed(flb + "small.flb", std::string(small.begin(), small.end()));
  // The tables-only version: no frame rate and no physics flag at the end.
  small.resize(small.size() - 8);
  storeLE32(&small[8], FlashFile::kVersionTables);
  checkSeed(flb + "small_v4096.flb", std::string(small.begin(), small.end()));
  checkSeed(xml + "scene.xml", scene);
  // Every layer kind of the engine, nested elements and sprites included.
  const std::string animated = sbtest::readFile(src + "/tests/FlashRender/animation/fixtures/animated.xml");
  ASSERT_FALSE(animated.empty());
  const std::vector<unsigned char> animatedFlb = binaryOf(animated);
  checkSeed(flb + "animated.flb", std::string(animatedFlb.begin(), animatedFlb.end()));
  checkSeed(xml + "animated.xml", animated);
  checkSeed(xml + "small.xml", kSmallXml);
  // Text and canvas layers: font sizes, spacings and canvas sizes to mutate.
  const std::string textCanvas = sbtest::readFile(src + "/tests/FlashRender/files/fixtures/text_canvas.xml");
  ASSERT_FALSE(textCanvas.empty());
  const std::vector<unsigned char> textCanvasFlb = binaryOf(textCanvas);
  checkSeed(flb + "text_canvas.flb", std::string(textCanvasFlb.begin(), textCanvasFlb.end()));
  checkSeed(xml + "text_canvas.xml", textCanvas);
}

}  // namespace
