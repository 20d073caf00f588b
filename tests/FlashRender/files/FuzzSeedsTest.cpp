// The seed corpora of the scene-file fuzz targets are made by the scene
// file's own writer from our fixtures. This test checks that they still match
// the writer; with SB_WRITE_CORPUS=1 it writes them again.
#include "FlashRender/FlashFile.h"
#include "FlashTestNodes.h"
#include "GEBase/Endian.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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

TEST(FuzzSeedsTest, SceneFileCorporaMatchTheWriter) {
  flashtest::registerPlainLayer();
  const std::string src = sbtest::sourceDir();
  const std::string scene = sbtest::readFile(src + "/tests/FlashRender/files/fixtures/scene.xml");
  ASSERT_FALSE(scene.empty());
  sbtest::Seeds flb, xml;

  const std::vector<unsigned char> full = binaryOf(scene);
  std::vector<unsigned char> small = binaryOf(kSmallXml);
  flb.push_back({"scene.flb", std::string(full.begin(), full.end())});
  flb.push_back({"small.flb", std::string(small.begin(), small.end())});
  // The tables-only version: no frame rate and no physics flag at the end.
  small.resize(small.size() - 8);
  storeLE32(&small[8], FlashFile::kVersionTables);
  flb.push_back({"small_v4096.flb", std::string(small.begin(), small.end())});
  xml.push_back({"scene.xml", scene});
  // Every layer kind of the engine, nested elements and sprites included.
  const std::string animated = sbtest::readFile(src + "/tests/FlashRender/animation/fixtures/animated.xml");
  ASSERT_FALSE(animated.empty());
  const std::vector<unsigned char> animatedFlb = binaryOf(animated);
  flb.push_back({"animated.flb", std::string(animatedFlb.begin(), animatedFlb.end())});
  xml.push_back({"animated.xml", animated});
  xml.push_back({"small.xml", kSmallXml});
  // Text and canvas layers: font sizes, spacings and canvas sizes to mutate.
  const std::string textCanvas = sbtest::readFile(src + "/tests/FlashRender/files/fixtures/text_canvas.xml");
  ASSERT_FALSE(textCanvas.empty());
  const std::vector<unsigned char> textCanvasFlb = binaryOf(textCanvas);
  flb.push_back({"text_canvas.flb", std::string(textCanvasFlb.begin(), textCanvasFlb.end())});
  xml.push_back({"text_canvas.xml", textCanvas});
  sbtest::checkCorpus("flash_flb", flb);
  sbtest::checkCorpus("flash_scene_xml", xml);
}

}  // namespace
