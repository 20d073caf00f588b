// The "StoryTextLayer" records: the binary tail written and read back, a
// tail cut short, the XML attributes, and the kind's registration.
#include "FlashRender/Core/FlashFactoryManager.h"
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/SafeXml.h"
#include "IStage/ISMediaText.h"
#include "IStage/StoryTextLayer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Returns the frame's binary form as a vector, so that two records can be compared byte for byte.
// The writer's position after the save is the record's length; the bytes are copied out because
// the writer ends with the call.
std::vector<unsigned char> written(const StoryTextFrameInfos& f) {
  FlashBinaryWriter w;
  f.SaveToBin(w);
  return std::vector<unsigned char>(w.GetData(), w.GetData() + w.GetPos());
}

// A frame with a different value in each field, so that a reader taking fields in another order
// than the writer shows up. LineSpace is negative to check that its sign survives, and Format
// combines 1024 with a second bit, 5120 in all, which must come back whole.
StoryTextFrameInfos sample() {
  StoryTextFrameInfos f;
  f.startTime = 1.5f;
  f.position = {12, 34};
  f.Width = 240;
  f.Height = 96;
  f.Size = 18.5f;
  f.Font = "Sans5";  // five bytes: padded to eight
  f.Color = 0x123456;
  f.CharSpace = 1;
  f.LineSpace = -3;
  f.Format = 1024 | 0x1000;
  return f;
}

TEST(StoryTextLayerRecords, BinaryTailReadsBackAndACutTailFails) {
  const std::vector<unsigned char> bytes = written(sample());
  {
    FlashBinaryReader r;
    r.LoadFromMemory(bytes.data(), (unsigned)bytes.size());
    StoryTextFrameInfos back;
    ASSERT_TRUE(back.LoadFromBin(r));
    EXPECT_FLOAT_EQ(back.startTime, 1.5f);
    EXPECT_FLOAT_EQ(back.position.y, 34);
    EXPECT_FLOAT_EQ(back.Width, 240);
    EXPECT_FLOAT_EQ(back.Height, 96);
    EXPECT_FLOAT_EQ(back.Size, 18.5f);
    EXPECT_EQ(back.Font, "Sans5");
    EXPECT_EQ(back.Color, 0x123456u);
    EXPECT_FLOAT_EQ(back.CharSpace, 1);
    EXPECT_FLOAT_EQ(back.LineSpace, -3);
    EXPECT_EQ(back.Format, 1024 | 0x1000);
    // Saving the loaded frame again must give the same bytes. This also covers what the checks
    // above pass over, such as position.x, and is exact where the float checks allow a small
    // rounding difference.
    EXPECT_EQ(written(back), bytes);
  }
  // The tail: Width, Height, Size, the font (length and two padded slots),
  // Color, CharSpace, LineSpace, Format.
  StoryTextFrameInfos common;
  // Same start time and position as sample(), written through the base class alone, to find where
  // the common part of the record ends and the tail begins.
  common.startTime = 1.5f;
  common.position = {12, 34};
  FlashBinaryWriter w;
  // The qualified name calls the base class's SaveToBin even if the derived class overrides it, so
  // nothing of the tail is written.
  static_cast<const FrameInfos&>(common).FrameInfos::SaveToBin(w);
  // Ten slots of four bytes: three for the sizes, three for the font (its length, then "Sans5"
  // padded to eight bytes) and four for the rest, 40 bytes. A field added to the tail changes this
  // count.
  ASSERT_EQ(bytes.size(), w.GetPos() + 10 * 4);
  // Every field of a record cut short is read or the load fails.
  for (std::size_t cut = w.GetPos(); cut < bytes.size(); cut += 4) {
    FlashBinaryReader r;
    // The reader is told of only the first cut bytes, though the buffer holds the whole record.
    // The cuts leave 0, 4, 8 and so on up to 36 bytes of the tail, so each slot is once the first
    // one missing.
    r.LoadFromMemory(bytes.data(), (unsigned)cut);
    StoryTextFrameInfos back;
    EXPECT_FALSE(back.LoadFromBin(r)) << cut;
  }
}

TEST(StoryTextLayerRecords, XmlAttributes) {
  struct Case {
    const char* attributes;
    // The value expected from the Format word. The match is case-sensitive: "center" gives 1024
    // but "Center" gives 0, the same as no Format at all.
    int format;
    std::uint32_t colour;
  } cases[] = {
      {R"(Format="center" Color="FF8800")", 1024, 0xFF8800},
      {R"(Format="left" Color="0x00ff00")", 256, 0x00FF00},
      {R"(Format="right")", 512, 0},  // no colour: black
      {R"(Format="Center" Color="zz")", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    // Attributes shared by every case; the case's own are appended before the tag is closed.
    const std::string text = std::string("<K X=\"5\" Width=\"100\" Height=\"40.5\" Size=\"17\" Font=\"Round\" "
                                         "CharSpace=\"2\" LineSpace=\"4\" ") +
                             c.attributes + "/>";
    TiXmlDocument doc;
    ASSERT_TRUE(sbxml::LoadBuffer(doc, text.data(), text.size()));
    ASSERT_NE(doc.RootElement(), nullptr);
    StoryTextFrameInfos f;
    // A colour that no case expects, set before the load: a missing or unreadable Color must
    // overwrite it with 0 and not leave the old value standing.
    f.Color = 0xABCDEF;
    ASSERT_TRUE(f.LoadDatas(doc.RootElement()));
    EXPECT_EQ(f.Format, c.format) << c.attributes;
    EXPECT_EQ(f.Color, c.colour) << c.attributes;
    EXPECT_FLOAT_EQ(f.position.x, 5);
    EXPECT_FLOAT_EQ(f.Height, 40.5f);
    EXPECT_FLOAT_EQ(f.Size, 17);
    EXPECT_EQ(f.Font, "Round");
    EXPECT_FLOAT_EQ(f.CharSpace, 2);
    EXPECT_FLOAT_EQ(f.LineSpace, 4);
  }
}

TEST(StoryTextLayerRecords, SceneFilesNeedTheKindRegistered) {
  const std::string scene =
      R"(<F><AnimatedElements Count="1"><E Name="page" Duration="1"><Layers LayerCount="1">)"
      R"(<StoryTextLayer Name="P1L0" KeyFrameCount="1" Duration="1"><K Width="200" Height="50" Size="16"/>)"
      R"(</StoryTextLayer></Layers></E></AnimatedElements></F>)";
  // The kinds are process-wide: another test may have registered this one.
  FlashFactoryManager::instance().UnregisterType("StoryTextLayer");
  {
    // The load's own result is not checked, since either outcome will do: no element at all, or an
    // element without the layer. The null test comes first so that a missing element is not
    // dereferenced.
    FlashFile before;
    before.LoadXmlFromMemory(scene.data(), (unsigned)scene.size(), "Data");
    AnimationDatas* a = before.GetAnimationDatas("page");
    EXPECT_TRUE(a == nullptr || a->GetLayerInfosAt(0) == nullptr);
  }
  // From here on the same XML must give a layer. The registration outlasts this test.
  IStage::RegisterStoryTextLayer();
  FlashFile file;
  ASSERT_TRUE(file.LoadXmlFromMemory(scene.data(), (unsigned)scene.size(), "Data"));
  AnimationDatas* a = file.GetAnimationDatas("page");
  ASSERT_NE(a, nullptr);
  LayerInfos* layer = a->GetLayerInfosAt(0);
  // The accessors return base class pointers, so the cast is what proves that the registered kind
  // made the layer, and below it the keyframe.
  ASSERT_NE(dynamic_cast<StoryTextLayerInfos*>(layer), nullptr);
  auto* key = dynamic_cast<StoryTextFrameInfos*>(layer->GetFrameAt(0));
  ASSERT_NE(key, nullptr);
  EXPECT_FLOAT_EQ(key->Width, 200);
  // The binary form carries the kind too.
  const std::vector<unsigned char> bytes = file.SaveToMemory();
  FlashFile bin;
  ASSERT_TRUE(bin.LoadFromMemory(bytes.data(), (unsigned)bytes.size()));
  auto* binKey = dynamic_cast<StoryTextFrameInfos*>(bin.GetAnimationDatas("page")->GetLayerInfosAt(0)->GetFrameAt(0));
  ASSERT_NE(binKey, nullptr);
  EXPECT_FLOAT_EQ(binKey->Size, 16);
  // Registration also covers the scene node: the same name makes an ISMediaText. The caller owns
  // the created node, hence the unique_ptr.
  std::unique_ptr<FlashNode> node(FlashFactoryManager::instance().CreateNode("StoryTextLayer"));
  EXPECT_NE(dynamic_cast<ISMediaText*>(node.get()), nullptr);
}

// The story-text fuzz target's seeds: a scene and an element with story-text
// layers, in both forms, made by the scene file's writer.
TEST(StoryTextLayerRecords, FuzzSeedsMatchTheWriter) {
  // Registered here as well, because this test may run alone, without the one above.
  IStage::RegisterStoryTextLayer();
  // Between them the keyframes use all three Format words and none, and leave out Font, Color and
  // the spacings in places. The first layer's two keyframes, at 0 and 1, fill its duration of 2.
  const std::string xml =
      R"(<F FrameRate="12"><Scenes Count="1"><S Name="page" Duration="2"><Layers LayerCount="2">)"
      R"(<StoryTextLayer Name="P1L0" KeyFrameCount="2" Duration="2">)"
      R"(<K StartTime="0" Duration="1" X="20" Y="30" Width="200" Height="60" Size="16" Font="Round" Color="FF8800")"
      R"( CharSpace="1" LineSpace="2" Format="center"/>)"
      R"(<K StartTime="1" Duration="1" X="20" Y="40" Width="180" Height="80" Size="18" Format="right"/>)"
      R"(</StoryTextLayer>)"
      R"(<StoryTextLayer Name="Dictionary" KeyFrameCount="1" Duration="2"><K Width="100" Height="30" Size="20"/>)"
      R"(</StoryTextLayer></Layers></S></Scenes>)"
      R"(<AnimatedElements Count="1"><E Name="popup" Duration="1"><Layers LayerCount="1">)"
      R"(<StoryTextLayer Name="P2L1" KeyFrameCount="1" Duration="1"><K Width="120" Height="40" Size="14" Format="left"/>)"
      R"(</StoryTextLayer></Layers></E></AnimatedElements></F>)";
  FlashFile file;
  ASSERT_TRUE(file.LoadXmlFromMemory(xml.data(), (unsigned)xml.size(), "Data"));
  // Saved from the XML just loaded, so both seeds describe the same scene. The string below is
  // built from a range because binary data may hold zero bytes, where a plain C string would end.
  const std::vector<unsigned char> flb = file.SaveToMemory();
  sbtest::checkCorpus("story_text_layer", {{"story.xml", xml}, {"story.flb", std::string(flb.begin(), flb.end())}});
}

}  // namespace
