// Animation records from XML snippets: keyframe values, tweens, active
// keyframes, applying keyframes to nodes, physics blocks and the registry.
#include "FlashRender/Core/FlashFactoryManager.h"
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/DataTypes/Animation/AnimationDatas.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "GEBase/SafeXml.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <string>

namespace {

// A document parsed through the safe entry; root() is its first element.
struct Xml {
  explicit Xml(const std::string& text) { ok = sbxml::LoadBuffer(doc, text.data(), text.size()); }
  // The element belongs to doc, so the pointer is valid only while this Xml lives; it is null when
  // the text held no element.
  const TiXmlElement* root() const { return doc.RootElement(); }
  TiXmlDocument doc;
  bool ok = false;
};

// Loads one keyframe with no owning layer. The parsed document dies on return, so the record
// handed back must hold values of its own. A snippet that fails to parse is reported with its
// text, but the test goes on.
FrameInfos keyframe(const std::string& element) {
  Xml xml(element);
  EXPECT_TRUE(xml.ok) << element;
  FrameInfos f;
  f.Load(nullptr, xml.root());
  return f;
}

TEST(FrameRecordTest, PositionAndAnchorAreCorrectedForScaleAndSkew) {
  // With no scale or skew the position stays as written and the anchor is the transform point
  // measured from it: 10 - 3 = 7 and 20 - 4 = 16.
  FrameInfos plain = keyframe(R"(<K X="3" Y="4" TransformX="10" TransformY="20"/>)");
  EXPECT_FLOAT_EQ(plain.position.x, 3);
  EXPECT_FLOAT_EQ(plain.position.y, 4);
  EXPECT_FLOAT_EQ(plain.anchor.x, 7);
  EXPECT_FLOAT_EQ(plain.anchor.y, 16);

  // The scale divides the distance to the transform point: 10 / 2 = 5 for the anchor, and the
  // position moves to 10 - 5 = 5. Scaling by 2 about that anchor brings the origin back to 5 + 5 -
  // 2 * 5 = 0, the X of the file.
  FrameInfos scaled = keyframe(R"(<K X="0" Y="0" ScaleX="2" TransformX="10" TransformY="0"/>)");
  EXPECT_FLOAT_EQ(scaled.position.x, 5);
  EXPECT_FLOAT_EQ(scaled.position.y, 0);
  EXPECT_FLOAT_EQ(scaled.anchor.x, 5);
  EXPECT_FLOAT_EQ(scaled.anchor.y, 0);

  // The corrected values put the node's origin back where the file had it.
  FrameInfos turned = keyframe(R"(<K X="12" Y="-3" SkewX="30" SkewY="30" ScaleY="1.5" TransformX="8" TransformY="6"/>)");
  // The file gives skew in degrees, the record holds radians.
  EXPECT_NEAR(turned.skew.x, 30 * M_PI / 180, 1e-6);
  FlashNode n;
  turned.ApplyDataToNode(nullptr, &n);
  n.Update(0, false);
  EXPECT_NEAR(n.GetWorldPostion().x, 12, 1e-4);
  EXPECT_NEAR(n.GetWorldPostion().y, -3, 1e-4);
}

// No Tween element means no tween, and one without a type is linear. Names match by exact case and
// an unknown one becomes custom, so "linear" is not TWEEN_LINEAR. Control points count for custom
// tweens only: P2Y="5" on a linear tween leaves p2y at 0.
TEST(FrameRecordTest, TweensFlagsAndDefaults) {
  struct Case {
    const char* xml;
    TweenType tween;
    float p2y;
  };
  const Case cases[] = {
      {R"(<K/>)", TWEEN_NONE, 0},
      {R"(<K><Tween/></K>)", TWEEN_LINEAR, 0},
      {R"(<K><Tween TweenType="Linear" P2Y="5"/></K>)", TWEEN_LINEAR, 0},
      {R"(<K><Tween TweenType="SimpleEase"/></K>)", TWEEN_SIMPLE_EASE, 0},
      {R"(<K><Tween TweenType="Bounce" P1X="0.5" P2Y="0.75"/></K>)", TWEEN_CUSTOM, 0.75f},
      {R"(<K><Tween TweenType="linear"/></K>)", TWEEN_CUSTOM, 0},
  };
  for (const Case& c : cases) {
    FrameInfos f = keyframe(c.xml);
    EXPECT_EQ(f.tweenType, c.tween) << c.xml;
    EXPECT_EQ(f.p2y, c.p2y) << c.xml;
  }
  FrameInfos defaults = keyframe(R"(<K StartTime="2.5"/>)");
  EXPECT_EQ(defaults.startTime, 2.5f);
  EXPECT_EQ(defaults.duration, 0.0f);  // only a keyframe nobody loaded lasts 1
  EXPECT_EQ(FrameInfos().duration, 1.0f);
  EXPECT_TRUE(defaults.visible);
  EXPECT_FALSE(defaults.onFrame);
  EXPECT_EQ(defaults.color, FlashColor());
  // Flags match by exact case as well: "True" is not "true", so this keyframe is hidden although a
  // missing attribute would leave it visible.
  EXPECT_FALSE(keyframe(R"(<K Visible="True"/>)").visible);
  EXPECT_TRUE(keyframe(R"(<K OnFrame="true"/>)").onFrame);
}

// A number is read from the start of the text as far as it goes, so "12abc" gives 12. Text with no
// leading number, an empty value and a missing attribute give the caller's default. An integer too
// large for int is held at the largest one.
TEST(XmlReaderToolkitTest, NumbersAndDefaults) {
  Xml xml(R"(<E a="12abc" b="abc" c=" 7" d="+3.5" e="-0.25e1" f="" g="99999999999" h="1,5"/>)");
  ASSERT_TRUE(xml.ok);
  const TiXmlElement* e = xml.root();
  EXPECT_EQ(XmlReaderToolkit::GetAttributeIntValue(e, "a", -1), 12);
  EXPECT_EQ(XmlReaderToolkit::GetAttributeIntValue(e, "b", -1), -1);
  EXPECT_EQ(XmlReaderToolkit::GetAttributeIntValue(e, "c", -1), 7);
  EXPECT_EQ(XmlReaderToolkit::GetAttributeIntValue(e, "missing", -1), -1);
  EXPECT_EQ(XmlReaderToolkit::GetAttributeIntValue(e, "g", 0), 2147483647);
  EXPECT_EQ(XmlReaderToolkit::GetAttributeFloatValue(e, "d", 0), 3.5f);
  EXPECT_EQ(XmlReaderToolkit::GetAttributeFloatValue(e, "e", 0), -2.5f);
  EXPECT_EQ(XmlReaderToolkit::GetAttributeFloatValue(e, "f", 9), 9.0f);
  EXPECT_EQ(XmlReaderToolkit::GetAttributeFloatValue(e, "h", 0), 1.0f);  // a comma is no decimal point
  EXPECT_STREQ(XmlReaderToolkit::GetAttributeStringValue(e, "b", "x"), "abc");
  EXPECT_STREQ(XmlReaderToolkit::GetAttributeStringValue(e, "z", "x"), "x");
}

class CountingFrame : public FrameInfos {
public:
  // Counts the calls, so the test can tell whether ApplyDataToNode reached the fields of the
  // derived kind.
  void ApplyCustomDataToNode(AnimationController*, FlashNode*) override { ++applied; }
  int applied = 0;
};

TEST(FrameRecordTest, ApplyingHonoursIgnoreBitsAndVisibility) {
  CountingFrame f;
  f.position = {1, 2};
  f.scale = {3, 4};
  f.color = FlashColor(0.5f, 0.5f, 0.5f, 1);
  FlashNode n;
  // Only the flagged properties are held back: position stays at the new node's 0 while scale and
  // colour are still written.
  n.SetAnimationIgnoreFlag(FLASH_IGNORE_POSITION | FLASH_IGNORE_VISIBILITY);
  f.visible = true;
  f.ApplyDataToNode(nullptr, &n);
  EXPECT_EQ(n.GetPosition().x, 0.0f);
  EXPECT_EQ(n.GetScale().x, 3.0f);
  EXPECT_EQ(n.GetBlendColor(), f.color);
  EXPECT_EQ(f.applied, 1);

  f.visible = false;
  f.ApplyDataToNode(nullptr, &n);
  EXPECT_TRUE(n.IsAnimationVisible());  // visibility ignored
  EXPECT_TRUE(n.IsActive());
  EXPECT_EQ(f.applied, 1);  // a hidden keyframe applies no kind fields
  // With the bits cleared the same hidden keyframe turns the node off, yet it still writes the
  // common fields: position.x goes from 0 to 1.
  n.SetAnimationIgnoreFlag(0);
  f.ApplyDataToNode(nullptr, &n);
  EXPECT_FALSE(n.IsAnimationVisible());
  EXPECT_FALSE(n.IsActive());
  EXPECT_EQ(n.GetPosition().x, 1.0f);
}

// A time just short of a keyframe's start already selects it (0.9999995 gives index 1), and one
// just past the layer's end keeps the last keyframe. Times further outside the layer give -1.
TEST(LayerRecordTest, ActiveKeyframeTolerances) {
  Xml xml(R"(<PlainLayer KeyFrameCount="3" Duration="3"><K StartTime="0"/><K StartTime="1"/><K StartTime="2"/></PlainLayer>)");
  ASSERT_TRUE(xml.ok);
  LayerInfos layer;
  layer.Load(nullptr, xml.root());
  ASSERT_EQ(layer.GetFrameCount(), 3);
  struct Case {
    float t;
    int index;
  };
  const Case cases[] = {{0.0f, 0}, {0.9999995f, 1}, {1.5f, 1}, {3.0000005f, 2}, {3.1f, -1}, {-0.0001f, -1}};
  for (const Case& c : cases) EXPECT_EQ(layer.GetActiveFrameIndexAt(c.t), c.index) << c.t;
  EXPECT_EQ(layer.GetFrameStartTime(2), 2.0f);
  // An index past the end gives -1 as the start time, so callers must not take the result for a
  // real time.
  EXPECT_EQ(layer.GetFrameStartTime(3), -1.0f);
  EXPECT_EQ(layer.GetFrameAt(-1), nullptr);
  EXPECT_EQ(layer.GetFrameAt(1)->GetLayer(), &layer);
  EXPECT_EQ(layer.GetFrameAt(1)->GetIndex(), 1);

  Xml empty(R"(<PlainLayer KeyFrameCount="9" Duration="2"/>)");
  LayerInfos none;
  none.Load(nullptr, empty.root());
  EXPECT_EQ(none.GetFrameCount(), 0);  // the count is bounded by the elements present
  // Index 0 comes back although the layer has no keyframe, so a result of 0 or more does not prove
  // that one exists; GetFrameCount has to be checked too.
  EXPECT_EQ(none.GetActiveFrameIndexAt(1.0f), 0);
}

// Each edge takes two points, so EdgeCount="2" reads the first four P elements and leaves (0, 0)
// out. Sorting by x and dropping the second (5, 0) leaves three points. ObjectCount="3" yields two
// objects, as only two elements are present.
TEST(PhysicsBlockTest, GroundIsSortedWithoutRepeatsAndObjectsKeepTheirOrder) {
  Xml xml(R"(<Physics><Ground EdgeCount="2"><P X="5" Y="0"/><P X="1" Y="1"/><P X="5" Y="0"/><P X="3" Y="2"/>
               <P X="0" Y="0"/></Ground><Objects ObjectCount="3"><O X="1"/><O Y="2"/></Objects></Physics>)");
  ASSERT_TRUE(xml.ok);
  PhysicsInfo p;
  p.Load(xml.root());
  ASSERT_EQ(p.ground.points.size(), 3u);
  EXPECT_TRUE(EqualPoint(p.ground.points[0], {1, 1}));
  EXPECT_TRUE(EqualPoint(p.ground.points[1], {3, 2}));
  EXPECT_TRUE(EqualPoint(p.ground.points[2], {5, 0}));
  ASSERT_EQ(p.objects.size(), 2u);
  EXPECT_EQ(p.objects[0].animation, "");
  EXPECT_EQ(p.objects[0].x, 1.0f);
  EXPECT_EQ(p.objects[1].y, 2.0f);

  // An edge count of 0 reads no point, even though a P element is there.
  Xml none(R"(<Physics><Ground EdgeCount="0"><P X="5"/></Ground></Physics>)");
  PhysicsInfo q;
  q.Load(none.root());
  EXPECT_TRUE(q.ground.points.empty());
}

// Differs from LayerInfos in type alone, so that a dynamic_cast shows which registration made the
// object.
class OtherLayer : public LayerInfos {};

TEST(LayerRegistryTest, CreatesRegisteredKindsByExactName) {
  // The registry is shared through instance(), so a name registered here can stay visible to later
  // tests in the same process; the name used is therefore one of this test's own.
  FlashFactoryManager& registry = FlashFactoryManager::instance();
  EXPECT_EQ(registry.CreateLayerInfo("StoryTextLayer"), nullptr);
  EXPECT_EQ(registry.CreateNode("StoryTextLayer"), nullptr);
  registry.RegisterType<LayerInfos, FlashNode>("RegistryTestLayer");
  registry.RegisterType<OtherLayer, FlashGroupNode>("RegistryTestLayer");
  // The caller owns what CreateLayerInfo and CreateNode return and must delete it. An unregistered
  // name gives null.
  LayerInfos* layer = registry.CreateLayerInfo("RegistryTestLayer");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetType(), "RegistryTestLayer");
  EXPECT_EQ(dynamic_cast<OtherLayer*>(layer), nullptr);  // the first registration stays
  delete layer;
  FlashNode* node = registry.CreateNode("RegistryTestLayer");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(dynamic_cast<FlashGroupNode*>(node), nullptr);
  delete node;
  EXPECT_EQ(registry.CreateLayerInfo("registrytestlayer"), nullptr);
}

}  // namespace
