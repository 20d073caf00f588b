// The records of the sprite-sheet, text, physics-shape and drawing-canvas
// layers: their XML attributes, their binary tails written and read back
// through a whole scene file, and what their keyframes do to their nodes
// (the parts that need no GL context).
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/DataTypes/Drawing/DrawingLayer.h"
#include "FlashRender/DataTypes/PhysicsShapes/PhysicsShapeLayer.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "FlashRender/Core/FlashFactoryManager.h"
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/StringCollection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

// A scene file with one animated element "e" holding the given layers.
std::string sceneWith(const std::string& layers, int layerCount, const std::string& sheets = "") {
  // The layer count is written as given, not worked out from the layers, so callers must pass the
  // number of layer elements in the string. The sheets go in front of the elements.
  return "<F>" + sheets + "<AnimatedElements Count=\"1\"><E Name=\"e\" Duration=\"4\"><Layers LayerCount=\"" +
         std::to_string(layerCount) + "\">" + layers + "</Layers></E></AnimatedElements></F>";
}

// The file read from the XML, and again from the binary form written from it.
struct BothForms {
  FlashFile xml, bin;
  // The binary file is made from what the XML load kept, so a field lost by the XML reader, the
  // writer or the binary reader shows up as a difference when a test runs the same checks on both.
  explicit BothForms(const std::string& text, const std::string& base = "Data") {
    EXPECT_TRUE(xml.LoadXmlFromMemory(text.data(), (unsigned)text.size(), base));
    const std::vector<unsigned char> bytes = xml.SaveToMemory();
    // The default base "Data" is relative and goes through memory; a base that starts with '/'
    // takes the longer way through a file below.
    if (base.empty() || base[0] != '/') {
      EXPECT_TRUE(bin.LoadFromMemory(bytes.data(), (unsigned)bytes.size()));
      return;
    }
    // The binary form holds its paths whole: from a folder outside the title
    // folder it is read from a file there, so that it may name paths below it.
    EXPECT_TRUE(sbtest::writeFile(base + "/records.flb", std::string(bytes.begin(), bytes.end())));
    // Only records.flb was written, yet the .xml name is asked for: the load succeeds by taking
    // the binary file beside it.
    EXPECT_TRUE(bin.Load(base + "/records.xml"));
  }
  // The key is the keyframe's place in its layer, not its time. A missing element or layer, or a
  // keyframe of another type than T, comes back as null, so tests can assert on the result.
  template <class T>
  static T* frame(FlashFile& f, int layer, int key) {
    AnimationDatas* a = f.GetAnimationDatas("e");
    LayerInfos* l = a ? a->GetLayerInfosAt(layer) : nullptr;
    return l ? dynamic_cast<T*>(l->GetFrameAt(key)) : nullptr;
  }
};

// --- sprite-sheet layers

class SpriteSheetLayerTest : public ::testing::Test {
protected:
  // The sheet file is in place before the scene that names it is loaded. The scene is built anew
  // for each test, so a test may change its records without touching the next one.
  void SetUp() override {
    ASSERT_TRUE(sbtest::writeFile(dir.file("trees.xml"),
                                  sbtest::readFile(sbtest::sourceDir() + "/tests/FlashRender/layers/fixtures/sheet.xml")));
    // Keyframes at 0, 1, 2 and 3 naming walk2, walk1, walk2 and an unknown frame.
    const std::string text = sceneWith(
        R"(<SpriteSheetLayer Name="legs" KeyFrameCount="4" Duration="4" SpriteSheet="trees">)"
        R"(<K StartTime="0" Frame="walk2"/><K StartTime="1" Frame="walk1"/><K StartTime="2" Frame="walk2"/>)"
        R"(<K StartTime="3" Frame="nothing"/></SpriteSheetLayer>)"
        R"(<SpriteSheetLayer Name="none" KeyFrameCount="1" Duration="4"><K Frame="walk1"/></SpriteSheetLayer>)",
        2, R"(<SpriteSheets Count="1"><S Name="trees" Path="trees.xml"/></SpriteSheets>)");
    // The folder's path ends in a slash, as the page names built from it show. It is cut off here
    // because BothForms adds its own slash before the file name.
    file = std::make_unique<BothForms>(text, dir.path().substr(0, dir.path().size() - 1));
  }
  // Element "e" must exist, since its record is used unchecked; a layer of another kind gives
  // null.
  SpriteSheetLayerDatas* layer(FlashFile& f, int i) {
    return dynamic_cast<SpriteSheetLayerDatas*>(f.GetAnimationDatas("e")->GetLayerInfosAt(i));
  }
  // Declared before the scene files, so it is destroyed after them.
  sbtest::TempDir dir;
  std::unique_ptr<BothForms> file;
};

TEST_F(SpriteSheetLayerTest, RecordsInBothFormsAndTheFilesSheet) {
  for (FlashFile* f : {&file->xml, &file->bin}) {
    SpriteSheetLayerDatas* l = layer(*f, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->sheetName, "trees");
    EXPECT_EQ(BothForms::frame<SpriteSheetLayerFrameDatas>(*f, 0, 1)->Frame, "walk1");
    ASSERT_NE(l->GetSpriteSheet(), nullptr);
    // The count is the sheet's own: the fixture holds three frames, though the keyframes name just
    // two that exist.
    EXPECT_EQ(l->GetSpriteSheet()->GetFrameCount(), 3);
    // A layer without "SpriteSheet" has no sheet.
    EXPECT_EQ(layer(*f, 1)->sheetName, "");
    EXPECT_EQ(layer(*f, 1)->GetSpriteSheet(), nullptr);
  }
}

TEST_F(SpriteSheetLayerTest, TexturesAndFrameNamesOfATimeRange) {
  SpriteSheetLayerDatas* l = layer(file->xml, 0);
  const std::string page0 = dir.path() + "page0.png", page1 = dir.path() + "page1.png";
  // Pages and names are listed in order of first use, without repeats. From 2 to 9 the keyframes
  // at 2 and 3 count, and "nothing" is listed as a name although it brings no page. A range that
  // starts below 0, starts after the last keyframe or runs backwards gives nothing, so -1 to 2 is
  // empty even though keyframes lie inside it.
  struct Case {
    float from, to;
    std::vector<std::string> pages;
    std::vector<std::string> names;
  } cases[] = {
      {0, 0.5f, {page0}, {"walk2"}},
      {0, 2.5f, {page0, page1}, {"walk2", "walk1"}},  // walk2, walk1, walk2: page 0 once
      {2, 9, {page0}, {"walk2", "nothing"}},          // past the end: up to the last keyframe
      {-1, 2, {}, {}},
      {5, 6, {}, {}},
      {3, 1, {}, {}},
  };
  for (const Case& c : cases) {
    StringCollection pages;
    l->GetUsedTextures(c.from, c.to, pages);
    // This stops the test on a wrong count, so the loop below never reads past the expected pages.
    ASSERT_EQ(pages.Count(), (int)c.pages.size()) << c.from << ".." << c.to;
    for (int i = 0; i < pages.Count(); ++i) EXPECT_EQ(pages.GetAt(i), c.pages[(size_t)i]);
    StringCollection names;
    l->GetUsedFrameNames(c.from, c.to, names);
    ASSERT_EQ(names.Count(), (int)c.names.size()) << c.from << ".." << c.to;
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(names.GetAt((int)i), c.names[i]);
  }
}

TEST_F(SpriteSheetLayerTest, KeyframesSetTheNodesFrameUnlessIgnored) {
  SpriteSheetLayerDatas* l = layer(file->xml, 0);
  SpriteSheetNode node;
  EXPECT_TRUE(node.GetHitTestFlag());
  // Without a sheet only the name is remembered.
  l->GetFrameAt(0)->ApplyDataToNode(nullptr, &node);
  EXPECT_EQ(node.GetCurrentFrameName(), "walk2");
  EXPECT_EQ(node.GetCurrentFramePtr(), nullptr);
  EXPECT_FALSE(node.IsOnScreen());

  // This hands the layer's sheet to the node. The name "walk2" was remembered earlier, but the
  // picture stays unset until the next keyframe or call names a frame.
  l->PerformNodeInitialization(&node);
  SpriteSheet* sheet = l->GetSpriteSheet();
  ASSERT_EQ(node.GetSpriteSheet(), sheet);
  EXPECT_EQ(node.GetCurrentFramePtr(), nullptr);  // setting the sheet looks nothing up
  l->GetFrameAt(1)->ApplyDataToNode(nullptr, &node);
  EXPECT_EQ(node.GetCurrentFramePtr(), sheet->GetFrame("walk1"));
  // An unknown name hides the picture until a known one comes.
  l->GetFrameAt(3)->ApplyDataToNode(nullptr, &node);
  EXPECT_EQ(node.GetCurrentFramePtr(), nullptr);
  l->GetFrameAt(2)->ApplyDataToNode(nullptr, &node);
  EXPECT_EQ(node.GetCurrentFramePtr(), sheet->GetFrame("walk2"));

  // The flag holds back keyframes only: walk1 from keyframe 1 is dropped and walk2 stays, while
  // the direct SetCurrentFrame call below still takes effect.
  node.SetAnimationIgnoreFlag(FLASH_IGNORE_SPRITE_FRAME);
  l->GetFrameAt(1)->ApplyDataToNode(nullptr, &node);
  EXPECT_EQ(node.GetCurrentFramePtr(), sheet->GetFrame("walk2"));
  node.SetCurrentFrame("walk1");
  EXPECT_EQ(node.GetCurrentFramePtr(), sheet->GetFrame("walk1"));
  // An invisible keyframe does not touch the frame.
  node.SetAnimationIgnoreFlag(0);
  // Keyframe 2 would bring back walk2 if it were applied, so walk1 staying in place shows that it
  // was skipped.
  l->GetFrameAt(2)->visible = false;
  l->GetFrameAt(2)->ApplyDataToNode(nullptr, &node);
  EXPECT_EQ(node.GetCurrentFramePtr(), sheet->GetFrame("walk1"));
}

TEST_F(SpriteSheetLayerTest, TimelineGathersThePagesOfTheFramesItShows) {
  // The caller owns the created element, while the timelines and nodes fetched from it below are
  // borrowed and must not be used after it is gone.
  std::unique_ptr<FlashAnimatedElement> e(file->xml.CreateAnimatedNode("e"));
  ASSERT_NE(e, nullptr);
  const std::string page0 = dir.path() + "page0.png", page1 = dir.path() + "page1.png";
  LayerTimeline* legs = e->GetController().GetTimelineAt(0);
  ASSERT_NE(legs, nullptr);
  // From 1 to 1.5 only walk1 shows, and it needs page 0 as well as page 1, so one frame can bring
  // in several pages.
  struct Case {
    float from, to;
    std::vector<std::string> pages;
  } cases[] = {{0, 0.5f, {page0}}, {0, 2.5f, {page0, page1}}, {1, 1.5f, {page0, page1}}, {-1, 2, {}}, {3, 1, {}}};
  for (const Case& c : cases) {
    StringCollection pages;
    // The list is added to, not replaced. A second copy of page1 would turn up in the comparison
    // below, which starts at index 1 to pass over this entry.
    pages.Add(page1);  // what the caller already holds stays once
    legs->GetNeededTextures(c.from, c.to, pages);
    std::vector<std::string> got;
    for (int i = 1; i < pages.Count(); ++i) got.push_back(pages.GetAt(i));
    std::vector<std::string> want;
    // Page1 is held already, so it is not expected again: for 0 to 2.5 only page0 remains.
    for (const std::string& p : c.pages)
      if (p != page1) want.push_back(p);
    EXPECT_EQ(got, want) << c.from << ".." << c.to;
  }
  // The node's own sheet is the one asked: a sheet layer whose node has none
  // needs nothing, and neither does a node of another kind.
  StringCollection none;
  e->GetController().GetTimelineAt(1)->GetNeededTextures(0, 4, none);
  EXPECT_EQ(none.Count(), 0);
  auto* legsNode = dynamic_cast<SpriteSheetNode*>(legs->GetNode());
  ASSERT_NE(legsNode, nullptr);
  // The layer's record still names "trees", but once the node has lost its sheet the timeline asks
  // for no pages.
  legsNode->SetSpriteSheet(nullptr);
  legs->GetNeededTextures(0, 4, none);
  EXPECT_EQ(none.Count(), 0);
  LayerTimeline plain;
  FlashNode node;
  // The record is that of the sheet layer "legs", but the node is a plain FlashNode. The empty
  // result shows that the node's kind decides, not the record's.
  plain.Init(nullptr, &node, layer(file->xml, 0));
  plain.GetNeededTextures(0, 4, none);
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(SpriteSheetLayerTest, ElementListsEachSheetOnceThroughNestedElements) {
  // A copy under another name: the two sheets have the same content, so only their pointers tell
  // them apart in the lists below.
  ASSERT_TRUE(sbtest::writeFile(dir.file("bushes.xml"), sbtest::readFile(dir.file("trees.xml"))));
  // The tail of a sheet layer's tag. Each use writes the opening, the name and, where wanted, the
  // SpriteSheet attribute in front of it.
  const std::string sheetLayer = R"(KeyFrameCount="1" Duration="1"><K Frame="walk1"/></SpriteSheetLayer>)";
  const std::string text =
      R"(<F><SpriteSheets Count="2"><S Name="trees" Path="trees.xml"/><S Name="bushes" Path="bushes.xml"/></SpriteSheets>)"
      R"(<AnimatedElements Count="2"><E Name="outer" Duration="1"><Layers LayerCount="4">)"
      R"(<SpriteSheetLayer Name="a" )" + sheetLayer +
      R"(<AnimatedElementLayer Name="in" AnimatedElement="inner" KeyFrameCount="1" Duration="1">)"
      R"(<K Duration="1" NamedFrame="" Loop="loop"/></AnimatedElementLayer>)"
      R"(<SpriteSheetLayer Name="b" SpriteSheet="trees" )" + sheetLayer +
      R"(<SpriteSheetLayer Name="c" SpriteSheet="nowhere" )" + sheetLayer +
      R"(</Layers></E><E Name="inner" Duration="1"><Layers LayerCount="2">)"
      R"(<SpriteSheetLayer Name="d" SpriteSheet="bushes" )" + sheetLayer +
      R"(<SpriteSheetLayer Name="e" SpriteSheet="trees" )" + sheetLayer +
      R"(</Layers></E></AnimatedElements></F>)";
  FlashFile f;
  ASSERT_TRUE(f.LoadXmlFromMemory(text.data(), (unsigned)text.size(), dir.path().substr(0, dir.path().size() - 1)));
  SpriteSheet* trees = f.GetSpriteSheet("trees");
  SpriteSheet* bushes = f.GetSpriteSheet("bushes");
  ASSERT_TRUE(trees && bushes && trees != bushes);
  std::unique_ptr<FlashAnimatedElement> outer(f.CreateAnimatedNode("outer"));
  ASSERT_NE(outer, nullptr);

  // Children in order, the nested element's sheets where it stands; sheet
  // nodes without a sheet ("a" names none, "c" an unknown one) add nothing.
  std::vector<SpriteSheet*> list;
  // The walk meets "a" (no sheet), then "inner" with bushes and trees, then "b" with trees again,
  // then "c" (unknown sheet), which leaves bushes and trees in that order.
  EXPECT_EQ(outer->GetNeededSpriteSheets(list), 2);
  EXPECT_EQ(list, (std::vector<SpriteSheet*>{bushes, trees}));
  // The result is the length of the whole list, not the number added: this call adds nothing and
  // still returns 2.
  EXPECT_EQ(outer->GetNeededSpriteSheets(list), 2);  // nothing twice
  // Sheets already held keep their place and new ones go behind them, so trees comes first here
  // although the walk meets bushes first.
  std::vector<SpriteSheet*> held{trees};
  EXPECT_EQ(outer->GetNeededSpriteSheets(held), 2);
  EXPECT_EQ(held, (std::vector<SpriteSheet*>{trees, bushes}));

  // The answer depends on the given list alone, so a sheet that the element does use counts as
  // unreferenced when the list leaves it out.
  EXPECT_TRUE(FlashAnimatedElement::IsReferenced(bushes, list));
  EXPECT_FALSE(FlashAnimatedElement::IsReferenced(bushes, {trees}));
  EXPECT_FALSE(FlashAnimatedElement::IsReferenced(trees, {}));
  FlashAnimatedElement empty;
  std::vector<SpriteSheet*> nothing;
  EXPECT_EQ(empty.GetNeededSpriteSheets(nothing), 0);
}

// --- sprites' physics shapes

TEST(SpritePhysicsShape, FirstKeyframeOfTheFirstShapeLayer) {
  // The same keyframe is used in several layers, so its values cannot tell which layer was picked;
  // the test compares pointers for that.
  const std::string oval = R"(<K><Shape isOval="true" Width="10" Height="10"/></K>)";
  const std::string text =
      R"(<F><Sprites Count="4">)"
      R"(<S Name="ball" Duration="1"><Layers LayerCount="3">)"
      R"(<BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="1"><K BoxWidth="5" BoxHeight="5"/></BoundingBoxLayer>)"
      R"(<PhysicsShapeLayer Name="shape" KeyFrameCount="1" Duration="1">)" + oval + R"(</PhysicsShapeLayer>)"
      R"(<PhysicsShapeLayer Name="later" KeyFrameCount="1" Duration="1">)" + oval + R"(</PhysicsShapeLayer>)"
      R"(</Layers></S>)"
      R"(<S Name="hollow" Duration="1"><Layers LayerCount="2">)"
      R"(<PhysicsShapeLayer Name="shape" KeyFrameCount="0" Duration="1"></PhysicsShapeLayer>)"
      R"(<PhysicsShapeLayer Name="later" KeyFrameCount="1" Duration="1">)" + oval + R"(</PhysicsShapeLayer>)"
      R"(</Layers></S>)"
      R"(<S Name="plain" Duration="1"><Layers LayerCount="1">)"
      R"(<BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="1"><K BoxWidth="5" BoxHeight="5"/></BoundingBoxLayer>)"
      R"(</Layers></S>)"
      R"(</Sprites></F>)";
  FlashFile f;
  ASSERT_TRUE(f.LoadXmlFromMemory(text.data(), (unsigned)text.size(), "Data"));

  std::unique_ptr<SpriteNode> ball(f.CreateSprite("ball"));
  ASSERT_NE(ball, nullptr);
  PhysicsShapeFrameInfos* shape = ball->GetPhysicsShape();
  ASSERT_NE(shape, nullptr);
  // The bounding box is layer 0, so the first shape layer is number 1. Getting the very same
  // pointer shows that the sprite hands out the file's record and not a copy.
  EXPECT_EQ(shape, f.GetspriteInfos("ball")->GetLayerInfosAt(1)->GetFrameAt(0));
  EXPECT_EQ(shape->shapeType, PHYSICS_SHAPE_OVAL);
  auto* shapeNode = dynamic_cast<PhysicsShapeNode*>(ball->GetPhysicsShapeNode());
  ASSERT_NE(shapeNode, nullptr);
  // The test has neither played nor updated the sprite, so the node already holds the first
  // keyframe when CreateSprite returns.
  EXPECT_EQ(shapeNode->GetNodeInfos(), shape);

  // Only the first shape layer counts, even when it has no keyframe.
  std::unique_ptr<SpriteNode> hollow(f.CreateSprite("hollow"));
  ASSERT_NE(hollow, nullptr);
  // The second shape layer has a keyframe, but the search does not go on to it. The node of the
  // empty first layer still exists, so a node without a shape is a normal state.
  EXPECT_EQ(hollow->GetPhysicsShape(), nullptr);
  EXPECT_NE(hollow->GetPhysicsShapeNode(), nullptr);
  std::unique_ptr<SpriteNode> plain(f.CreateSprite("plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetPhysicsShape(), nullptr);
  EXPECT_EQ(SpriteNode().GetPhysicsShape(), nullptr);
}

// --- text layers

TEST(TextLayerRecords, AttributesAndBinaryTail) {
  const std::string text = sceneWith(
      R"(<TextLayer Name="t" KeyFrameCount="6" Duration="1">)"
      R"(<K Width="120.5" Height="30" Size="11.9" Text="Hé" Font="Story" Format="left" Color="FF0000" CharSpace="1.5" LineSpace="-2"/>)"
      R"(<K Format="right" Color="80"/><K Format="center" Color="zz"/><K Format="Center"/><K Format="justify"/>)"
      R"(<K Color="0x00ff00"/></TextLayer>)",
      1);
  BothForms f(text);
  // Format names are matched by exact case, so "Center" gives none, as does the unknown "justify".
  // Colours are read as hexadecimal with or without 0x: "80" is 0x80, or 128. A missing colour or
  // one that is no number, such as "zz", gives 0.
  struct Case {
    int key;
    int format;
    std::uint32_t color;
  } cases[] = {{0, TEXT_FORMAT_LEFT, 0xFF0000}, {1, TEXT_FORMAT_RIGHT, 0x80}, {2, TEXT_FORMAT_CENTER, 0},
               {3, TEXT_FORMAT_NONE, 0},        {4, TEXT_FORMAT_NONE, 0},    {5, TEXT_FORMAT_NONE, 0x00FF00}};
  for (FlashFile* file : {&f.xml, &f.bin}) {
    for (const Case& c : cases) {
      TextFrameInfos* k = BothForms::frame<TextFrameInfos>(*file, 0, c.key);
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(k->Format, c.format) << c.key;
      EXPECT_EQ(k->Color, c.color) << c.key;
    }
    TextFrameInfos* k = BothForms::frame<TextFrameInfos>(*file, 0, 0);
    EXPECT_FLOAT_EQ(k->Width, 120.5f);
    EXPECT_FLOAT_EQ(k->Height, 30.0f);
    EXPECT_FLOAT_EQ(k->Size, 11.9f);
    EXPECT_EQ(k->Text, "Hé");
    EXPECT_EQ(k->Font, "Story");
    EXPECT_FLOAT_EQ(k->CharSpace, 1.5f);
    EXPECT_FLOAT_EQ(k->LineSpace, -2.0f);
    EXPECT_EQ(BothForms::frame<TextFrameInfos>(*file, 0, 1)->Text, "");
  }
}

TEST(TextLayerRecords, NodeWithoutFontStoresTextButIsNeverHit) {
  TextNode node;
  EXPECT_TRUE(node.GetHitTestFlag());
  // Opaque black until a keyframe gives a colour.
  EXPECT_EQ(node.GetColor(1).x.raw, 0);
  EXPECT_EQ(node.GetColor(1).w.raw, 4096);
  node.SetText("abc");
  EXPECT_EQ(node.GetText(), "abc");
  // Without a font there is nothing to measure the text with, so the width is 0 even though the
  // text is stored. The hit test then fails although the node's hit-test flag is on.
  EXPECT_EQ(node.GetMeasuredWidth(), 0.0f);
  node.Update(0, true);
  EXPECT_FALSE(node.HitTest(FlashNode::Vector{0, 0}));
}

// --- physics-shape layers

TEST(PhysicsShapeRecords, ShapesInBothForms) {
  const std::string text = sceneWith(
      R"(<PhysicsShapeLayer Name="p" KeyFrameCount="7" Duration="1">)"
      R"(<K><Shape isOval="true" isRectangle="true" Width="10" Height="20" X="1" Y="2"/></K>)"
      R"(<K><Shape isOval="True" isRectangle="true" EdgeCount="3"/></K>)"
      R"(<K><Shape EdgeCount="0"/></K>)"
      R"(<K><Shape EdgeCount="3"><Point X="1" Y="2"/><Other/><Point X="3.5"/><Point Y="-4"/></Shape></K>)"
      R"(<K><Shape EdgeCount="5"><Point X="1" Y="1"/></Shape></K>)"
      R"(<K/>)"
      R"(<K><Shape EdgeCount="1"><Point X="9" Y="9"/><Point X="8" Y="8"/></Shape></K>)"
      R"(</PhysicsShapeLayer>)",
      1);
  BothForms f(text);
  using P = PhysicsShapeFrameInfos::Point;
  // The flags are tried in order: oval wins over rectangle when both are "true", and "True" does
  // not count, so keyframe 1 is a rectangle. With neither flag set the shape is a polygon, even
  // with no points. EdgeCount is an upper limit, which drops the second point of keyframe 6. A
  // missing coordinate is 0, and elements other than Point are passed over.
  struct Case {
    int key;
    int type;
    std::vector<P> points;
  } cases[] = {
      {0, PHYSICS_SHAPE_OVAL, {}},
      {1, PHYSICS_SHAPE_RECTANGLE, {}},
      {2, PHYSICS_SHAPE_POLYGON, {}},
      {3, PHYSICS_SHAPE_POLYGON, {{1, 2}, {3.5f, 0}, {0, -4}}},
      {4, PHYSICS_SHAPE_POLYGON, {{1, 1}}},  // fewer "Point" elements than EdgeCount
      {5, PHYSICS_SHAPE_NONE, {}},           // no shape element
      {6, PHYSICS_SHAPE_POLYGON, {{9, 9}}},
  };
  for (FlashFile* file : {&f.xml, &f.bin}) {
    for (const Case& c : cases) {
      PhysicsShapeFrameInfos* k = BothForms::frame<PhysicsShapeFrameInfos>(*file, 0, c.key);
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(k->shapeType, c.type) << c.key;
      EXPECT_EQ(k->points, c.points) << c.key;
    }
    PhysicsShapeFrameInfos* oval = BothForms::frame<PhysicsShapeFrameInfos>(*file, 0, 0);
    EXPECT_EQ(oval->Width, 10.0f);
    EXPECT_EQ(oval->Height, 20.0f);
    EXPECT_EQ(oval->X, 1.0f);
    EXPECT_EQ(oval->Y, 2.0f);
  }
}

TEST(PhysicsShapeRecords, OnlyAPolygonWritesItsPoints) {
  PhysicsShapeFrameInfos rect, polygon;
  rect.shapeType = PHYSICS_SHAPE_RECTANGLE;
  // The rectangle is given points on purpose: they sit in memory but must not reach the file.
  rect.points = {{1, 1}, {2, 2}};
  polygon.shapeType = PHYSICS_SHAPE_POLYGON;
  polygon.points = rect.points;
  FlashBinaryWriter common, r, p;
  // The part shared by all keyframes is measured rather than written as a number, so the sizes
  // below hold if that part grows.
  FrameInfos().SaveToBin(common);
  rect.SaveToBin(r);
  polygon.SaveToBin(p);
  EXPECT_EQ(r.GetPos(), common.GetPos() + 20);
  // The polygon adds a four-byte count and two points of two four-byte floats: 4 + 2 * 8 = 20
  // bytes more than the rectangle.
  EXPECT_EQ(p.GetPos(), common.GetPos() + 20 + 4 + 16);

  // A cut tail fails the record.
  FlashBinaryReader cut;
  // Four bytes short means that the last coordinate of the last point is gone, while the count
  // still promises two points.
  cut.LoadFromMemory(p.GetData(), p.GetPos() - 4);
  PhysicsShapeFrameInfos back;
  EXPECT_FALSE(back.LoadFromBin(cut));
}

TEST(PhysicsShapeRecords, RearrangePointsSortsByXAndDropsRepeats) {
  PhysicsShapeFrameInfos k;
  // The two points that share an X are equal, so this does not settle the order of different
  // points with the same X.
  k.points = {{3, 1}, {1, 2}, {1, 2}, {2, 0}};
  k.RearrangePoints();
  EXPECT_EQ(k.points, (std::vector<PhysicsShapeFrameInfos::Point>{{1, 2}, {2, 0}, {3, 1}}));
}

TEST(PhysicsShapeRecords, NodeTellsItsShapeAndMovesItsParent) {
  // It reads the infos inside the callback, which shows that the node has stored the new keyframe
  // before it tells its listener.
  struct Listener : PhysicsShapeListener {
    int updates = 0;
    PhysicsShapeFrameInfos* seen = nullptr;
    void OnUpdate(PhysicsShapeNode* node) override {
      ++updates;
      seen = node->GetNodeInfos();
    }
  } listener;
  PhysicsShapeFrameInfos k;
  // Made on the heap because it is handed to the group further down; nothing in this test deletes
  // it.
  auto* node = new PhysicsShapeNode();
  // Off from the start, unlike on sprite-sheet and text nodes.
  EXPECT_FALSE(node->GetHitTestFlag());
  // No parent: nothing moves, nothing breaks.
  node->UpdateTransformsByPhysics(1, 2, 0.5f);
  k.ApplyDataToNode(nullptr, node);
  EXPECT_EQ(node->GetNodeInfos(), &k);
  EXPECT_EQ(listener.updates, 0);
  // Setting a listener does not call it, even though the node already holds a keyframe. Clearing
  // the infos is silent too, so the first update comes with the next real keyframe.
  node->SetPhysicsShape(&listener);
  node->SetNodeInfos(nullptr);
  EXPECT_EQ(listener.updates, 0);
  k.ApplyDataToNode(nullptr, node);
  EXPECT_EQ(listener.updates, 1);
  EXPECT_EQ(listener.seen, &k);

  // Declared after the listener and the keyframe, so it is destroyed before them, while the
  // pointers its child holds are still good.
  FlashGroupNode sprite;
  sprite.AddChild(node, true);
  node->UpdateTransformsByPhysics(30, 40, 0.25f);
  EXPECT_EQ(sprite.GetPosition().x, 30.0f);
  EXPECT_EQ(sprite.GetPosition().y, 40.0f);
  EXPECT_EQ(sprite.GetAngle(), 0.25f);
}

// --- drawing canvas layers

TEST(DrawingLayerRecords, CanvasSizeInBothForms) {
  BothForms f(sceneWith(R"(<DrawingCanvasLayer Name="c" KeyFrameCount="2" Duration="1">)"
                        R"(<K Width="100.7" Height="50"/><K/></DrawingCanvasLayer>)",
                        1));
  for (FlashFile* file : {&f.xml, &f.bin}) {
    DrawingFrameInfos* k = BothForms::frame<DrawingFrameInfos>(*file, 0, 0);
    ASSERT_NE(k, nullptr);
    EXPECT_FLOAT_EQ(k->Width, 100.7f);
    EXPECT_FLOAT_EQ(k->Height, 50.0f);
    EXPECT_EQ(BothForms::frame<DrawingFrameInfos>(*file, 0, 1)->Width, 0.0f);
  }
}

// --- damaged numbers of text and canvas keyframes

// The binary form the writer makes of the XML, with the one float equal to
// `marker` replaced by `value`: a damaged .flb no XML could give any more.
std::vector<unsigned char> binaryWith(const std::string& text, float marker, float value) {
  // The marker must pass the XML load and the writer unchanged, so it has to lie within the limits
  // of the field it is put in.
  FlashFile f;
  EXPECT_TRUE(f.LoadXmlFromMemory(text.data(), (unsigned)text.size(), "Data"));
  std::vector<unsigned char> bytes = f.SaveToMemory();
  unsigned char from[4], to[4];
  std::memcpy(from, &marker, 4);
  std::memcpy(to, &value, 4);
  int found = 0;
  // Only offsets that are multiples of four are compared, so this relies on the writer placing its
  // floats there. Comparing and copying bytes, not floats, lets NaN through unchanged.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    if (std::memcmp(&bytes[i], from, 4) == 0) {
      std::memcpy(&bytes[i], to, 4);
      ++found;
    }
  // None found would mean that the field was changed or not aligned; more than one, that another
  // value in the scene equals the marker and was damaged as well.
  EXPECT_EQ(found, 1) << "marker " << marker;
  return bytes;
}

TEST(DamagedLayerNumbers, TextAndCanvasKeyframesAreKeptToWhatTheDeviceHolds) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The value goes into the field named, either as XML text (every value a
  // float can print) or into the binary form.
  struct Case {
    const char* field;  // Size, LineSpace, CharSpace, Width (text box), CanvasWidth, CanvasHeight
    float value;
    float kept;
  } cases[] = {
      {"Size", 5000.0f, 256.0f},       {"Size", 4096.0f, 256.0f},     {"Size", 1e10f, 256.0f},
      {"Size", nan, 0.0f},             {"Size", -3.0f, 0.0f},         {"LineSpace", 1e12f, 4096.0f},
      {"CharSpace", -inf, -4096.0f},   {"Width", 3e9f, 16384.0f},     {"CanvasWidth", 100000.0f, 1024.0f},
      {"CanvasWidth", 46341.0f, 1024.0f}, {"CanvasHeight", 12000.0f, 1024.0f}, {"CanvasHeight", nan, 0.0f},
  };
  // A binary float holds 77.25 exactly, so it comes back from the XML text bit for bit, and it
  // differs from the 12, 100 and 40 used for the other fields.
  const float kMarker = 77.25f;  // inside every field's range, so the writer keeps it
  for (const Case& c : cases) {
    for (bool binary : {false, true}) {
      SCOPED_TRACE(std::string(c.field) + (binary ? " in the binary form" : " in the XML form"));
      const bool canvas = std::strncmp(c.field, "Canvas", 6) == 0;
      // Skipping the six letters of "Canvas" leaves the real attribute name. The prefix exists
      // only in this table, to tell the canvas width from the text box width.
      const std::string attribute = canvas ? c.field + 6 : c.field;
      // One entry is replaced or added and the others keep harmless defaults, so a bad canvas
      // width comes with a height of 40. The stream prints 3e9 as 3e+09 and NaN as a word, so the
      // XML reader meets those spellings too.
      auto keyframe = [&](float v) {
        std::map<std::string, float> values = {{"Size", 12.0f}, {"Width", 100.0f}, {"Height", 40.0f}};
        values[attribute] = v;
        std::ostringstream k;
        k << "<K";
        for (const auto& [name, number] : values) k << " " << name << "=\"" << number << "\"";
        k << "/>";
        return k.str();
      };
      const std::string layer = canvas ? "DrawingCanvasLayer" : "TextLayer";
      auto scene = [&](float v) {
        return sceneWith("<" + layer + " Name=\"damaged\" KeyFrameCount=\"1\" Duration=\"1\">" + keyframe(v) +
                             "</" + layer + ">",
                         1);
      };
      FlashFile file;
      // The capture covers just the loading, where the messages about corrected values are
      // printed.
      testing::internal::CaptureStdout();
      if (binary) {
        const std::vector<unsigned char> bytes = binaryWith(scene(kMarker), kMarker, c.value);
        ASSERT_TRUE(file.LoadFromMemory(bytes.data(), (unsigned)bytes.size()));
      } else {
        const std::string text = scene(c.value);
        ASSERT_TRUE(file.LoadXmlFromMemory(text.data(), (unsigned)text.size(), "Data"));
      }
      const std::string traced = testing::internal::GetCapturedStdout();
      // The message must name the source, the layer and the attribute, so that the damaged
      // keyframe can be found. For the binary case this has to be the memory scene, not the XML
      // that binaryWith loads within the same capture.
      EXPECT_NE(traced.find(binary ? "(binary scene in memory)" : "Data/(scene XML in memory)"), std::string::npos)
          << traced;
      EXPECT_NE(traced.find("layer damaged"), std::string::npos) << traced;
      EXPECT_NE(traced.find(attribute), std::string::npos) << traced;

      // Played, the keyframe makes a font the engine can make and a canvas
      // the device can hold; nothing stops the program.
      std::unique_ptr<FlashAnimatedElement> e(file.CreateAnimatedNode("e"));
      e->PlayAnimation(0, FLASH_LOOP);
      // Playing and updating once puts the keyframe into the node, which must happen before its
      // pixel buffer is looked at.
      e->Update(0.1f, false);
      FlashNode* node = e->GetChildAt(0);
      if (canvas) {
        DrawingFrameInfos* k = BothForms::frame<DrawingFrameInfos>(file, 0, 0);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(attribute == "Width" ? k->Width : k->Height, c.kept);
        const PixelBuffer* pixels = dynamic_cast<DrawingNode*>(node)->GetPixelBuffer();
        // A height of 0 leaves a canvas without pixels, so no buffer is made and the pointer stays
        // null.
        if (c.kept > 0) {
          ASSERT_NE(pixels, nullptr);
          EXPECT_EQ(attribute == "Width" ? pixels->GetWidth() : pixels->GetHeight(), (int)c.kept);
        } else {
          EXPECT_EQ(pixels, nullptr);
        }
      } else {
        TextFrameInfos* k = BothForms::frame<TextFrameInfos>(file, 0, 0);
        ASSERT_NE(k, nullptr);
        const float kept = attribute == "Size"        ? k->Size
                           : attribute == "LineSpace" ? k->LineSpace
                           : attribute == "CharSpace" ? k->CharSpace
                                                      : k->Width;
        EXPECT_EQ(kept, c.kept);
        ASSERT_NE(dynamic_cast<TextNode*>(node), nullptr);
      }
    }
  }
  // Keyframes filled in by code, past the loaders, meet the same limits
  // when applied.
  TextFrameInfos text;
  text.Size = 5000.0f;
  text.LineSpace = nan;
  TextNode textNode;
  // There is no value to compare here: the check is that applying a size of 5000 and a NaN spacing
  // returns normally.
  text.ApplyCustomDataToNode(nullptr, &textNode);
  DrawingFrameInfos sized;
  sized.Width = 12000.0f;
  sized.Height = 12000.0f;
  DrawingNode canvasNode;
  sized.ApplyCustomDataToNode(nullptr, &canvasNode);
  // The loaders cut 12000 down to 1024, but a node given that size directly makes no buffer at
  // all.
  EXPECT_EQ(canvasNode.GetPixelBuffer(), nullptr);
  // One side over the limit is enough to be refused, however few pixels there are in total. The
  // limit itself is allowed, and a refused size does not stop a later good one, as the next call
  // shows.
  canvasNode.SetSize(100000, 2);
  EXPECT_EQ(canvasNode.GetPixelBuffer(), nullptr);
  canvasNode.SetSize(1024, 2);
  ASSERT_NE(canvasNode.GetPixelBuffer(), nullptr);
  EXPECT_EQ(canvasNode.GetPixelBuffer()->GetWidth(), 1024);
}

TEST(LayerKinds, RegisteredUnderTheirNames) {
  FlashFactoryManager& m = FlashFactoryManager::instance();
  // Each name is paired with a check of the node's class, so a name registered for the wrong kind
  // of node fails and not just a missing one.
  const std::pair<const char*, bool (*)(FlashNode*)> kinds[] = {
      {"TextLayer", [](FlashNode* n) { return dynamic_cast<TextNode*>(n) != nullptr; }},
      {"SpriteSheetLayer", [](FlashNode* n) { return dynamic_cast<SpriteSheetNode*>(n) != nullptr; }},
      {"PhysicsShapeLayer", [](FlashNode* n) { return dynamic_cast<PhysicsShapeNode*>(n) != nullptr; }},
      {"DrawingCanvasLayer", [](FlashNode* n) { return dynamic_cast<DrawingNode*>(n) != nullptr; }},
  };
  for (const auto& k : kinds) {
    std::unique_ptr<FlashNode> node(m.CreateNode(k.first));
    EXPECT_TRUE(node && k.second(node.get())) << k.first;
    std::unique_ptr<LayerInfos> layer(m.CreateLayerInfo(k.first));
    ASSERT_NE(layer, nullptr) << k.first;
    // The record gives back the name it was made under, so that name can be used again to create
    // the matching node.
    EXPECT_EQ(layer->GetType(), k.first);
  }
}

}  // namespace
