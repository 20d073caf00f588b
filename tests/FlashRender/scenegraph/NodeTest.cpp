// Scene nodes without drawing: names and mask marks, transforms, colours,
// updates and the activity flag.
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Vector = FlashNode::Vector;

// MASKED_ is cut from the stored name, while MASK_ stays in it. Both need the underscore and
// capitals, so "MASKED" and "mask_hand" are plain names.
TEST(FlashNodeTest, NamePrefixesMarkMasks) {
  struct Case {
    const char* name;
    const char* stored;
    bool mask, masked;
  };
  const Case cases[] = {
      {"MASKED_hand", "hand", false, true}, {"MASK_hand", "MASK_hand", true, false},
      {"MASKhand", "MASKhand", false, false}, {"MASKED", "MASKED", false, false},
      {"mask_hand", "mask_hand", false, false}, {"MASK_", "MASK_", true, false},
  };
  for (const Case& c : cases) {
    FlashNode n;
    n.SetName(c.name);
    EXPECT_EQ(n.GetName(), c.stored) << c.name;
    EXPECT_EQ(n.IsMask(), c.mask) << c.name;
    EXPECT_EQ(n.IsMasked(), c.masked) << c.name;
  }
  FlashNode renamed;
  renamed.SetName("MASKED_hand");
  // A new name replaces the old mark, so renaming a masked node to a plain name unmasks it.
  renamed.SetName("hand");
  EXPECT_FALSE(renamed.IsMasked());
  EXPECT_TRUE(renamed.StartWith("ha"));
  EXPECT_FALSE(renamed.StartWith("hands"));
}

// The anchor lands at position plus anchor, (110, 70), whatever the scale. A point one unit off it
// in both directions moves by the scale: 110 + 2 = 112 and 70 + 3 = 73.
TEST(FlashNodeTest, LocalTransformScalesAndSkewsAroundTheAnchor) {
  FlashNode n;
  n.SetPosition(100, 50);
  n.SetAnchorPoint(10, 20);
  n.SetScale(2, 3);
  n.Update(0, false);
  // The anchor stays where it is and everything else scales around it.
  Vector anchor = n.GetWorldMatrix().TransformPoint(10, 20);
  EXPECT_FLOAT_EQ(anchor.x, 110);
  EXPECT_FLOAT_EQ(anchor.y, 70);
  Vector corner = n.GetWorldMatrix().TransformPoint(11, 21);
  EXPECT_FLOAT_EQ(corner.x, 112);
  EXPECT_FLOAT_EQ(corner.y, 73);

  const float quarter = (float)M_PI / 2;
  n.SetScale(1, 1);
  n.SetSkew(quarter, quarter);
  // Equal skews amount to a rotation, and GetAngle returns that angle. When the two differ, as
  // with 0.1 and 0.2 below, it returns 0.
  EXPECT_FLOAT_EQ(n.GetAngle(), quarter);
  n.Update(0, false);
  Vector turned = n.GetWorldMatrix().TransformPoint(11, 20);  // one step right of the anchor turns down
  EXPECT_NEAR(turned.x, 110, 1e-4);
  EXPECT_NEAR(turned.y, 71, 1e-4);
  n.SetSkew(0.1f, 0.2f);
  EXPECT_EQ(n.GetAngle(), 0.0f);
}

// The child's origin is 100 + 2 * 5 = 110 and 50 + 2 * 5 = 60; its skew doesn't move it.
// PointToNode must undo the whole chain, so a second point away from the origin tests rotation and
// scale as well as the offset.
TEST(FlashNodeTest, NestedWorldMatricesAndPointMapping) {
  FlashGroupNode parent;
  auto* child = new FlashNode();
  parent.AddChild(child, false);
  parent.SetPosition(100, 50);
  parent.SetScale(2, 2);
  child->SetPosition(5, 5);
  child->SetSkew(0.5f, 0.5f);
  parent.Update(0, false);
  Vector origin = child->GetWorldPostion();
  EXPECT_FLOAT_EQ(origin.x, 110);
  EXPECT_FLOAT_EQ(origin.y, 60);
  Vector back = child->PointToNode(origin);
  EXPECT_NEAR(back.x, 0, 1e-4);
  EXPECT_NEAR(back.y, 0, 1e-4);
  Vector far = child->PointToNode(child->GetWorldMatrix().TransformPoint(3, -7));
  EXPECT_NEAR(far.x, 3, 1e-4);
  EXPECT_NEAR(far.y, -7, 1e-4);
  EXPECT_EQ(child->GetDirtyFlags(), FLASH_DIRTY_NONE);
}

// Position and scale changes each add their own flag. UpdatePosition and UpdateScale take
// differences, so (1, 0) on the initial scale of 1 gives 2 by 1, the matrix expected below.
TEST(FlashNodeTest, DirtyFlagsNameWhatIsRebuilt) {
  FlashNode n;
  EXPECT_EQ(n.GetDirtyFlags(), FLASH_DIRTY_ALL);
  n.Update(0, false);
  EXPECT_FALSE(n.UpdateLocalTransform());
  n.UpdatePosition(3, 4);
  EXPECT_EQ(n.GetDirtyFlags(), FLASH_DIRTY_TRANSLATION);
  n.UpdateScale(1, 0);
  EXPECT_EQ(n.GetDirtyFlags(), FLASH_DIRTY_TRANSLATION | FLASH_DIRTY_ROTATION_SCALE);
  EXPECT_TRUE(n.UpdateLocalTransform());
  EXPECT_EQ(n.GetLocalMatrix(), FlashMatrix(2, 0, 0, 1, 3, 4));
  // UpdateLocalTransform leaves world and flags to the update.
  EXPECT_EQ(n.GetWorldMatrix(), FlashMatrix());
  // Passing NONE replaces the pending flags instead of adding to them, so the next update sees
  // nothing to do and the world matrix stays at identity. FORCED then rebuilds it although nothing
  // in the local transform has changed.
  n.InvalidateTransform(FLASH_DIRTY_NONE);
  n.Update(0, false);
  EXPECT_EQ(n.GetWorldMatrix(), FlashMatrix());
  n.InvalidateTransform(FLASH_DIRTY_FORCED);
  n.Update(0, false);
  EXPECT_EQ(n.GetWorldMatrix(), FlashMatrix(2, 0, 0, 1, 3, 4));
}

// While the sleeper is inactive, neither it nor its child is updated, and the child keeps its
// dirty flags.
TEST(FlashNodeTest, InactiveNodeKeepsItsWorldMatrixAndSkipsItsChildren) {
  FlashGroupNode root;
  auto* sleeper = new FlashGroupNode();
  auto* inner = new FlashNode();
  root.AddChild(sleeper, false);
  sleeper->AddChild(inner, false);
  root.Update(0, false);
  sleeper->SetActive(false);
  root.SetPosition(40, 0);
  inner->SetPosition(1, 1);
  root.Update(0, false);
  EXPECT_EQ(sleeper->GetWorldPostion().x, 0.0f);
  EXPECT_EQ(inner->GetWorldPostion().x, 0.0f);
  EXPECT_NE(inner->GetDirtyFlags(), FLASH_DIRTY_NONE);
  sleeper->SetActive(true);
  // The root has already been updated since its move, so the sleeper must still pick up the 40 by
  // itself once active. The child adds its own 1 and lands at 41.
  root.Update(0, false);
  EXPECT_EQ(sleeper->GetWorldPostion().x, 40.0f);
  EXPECT_EQ(inner->GetWorldPostion().x, 41.0f);
}

// World colours are products down the tree, and they are right without any Update. The values are
// exact binary fractions, so they can be compared for equality.
TEST(FlashNodeTest, ColourChangesReachEveryDescendantAtOnce) {
  FlashGroupNode root;
  auto* group = new FlashGroupNode();
  auto* leaf = new FlashNode();
  root.AddChild(group, false);
  group->AddChild(leaf, false);
  leaf->SetBlendColor(1, 0.5f, 0.25f, 1);
  root.SetBlendColor(0.5f, 1, 1, 0.5f);
  EXPECT_EQ(leaf->GetWorldBlendColor(), FlashColor(0.5f, 0.5f, 0.25f, 0.5f));
  group->SetOpacity(0.5f);
  // Alpha is now 0.5 from the root times 0.5 from the group, or 0.25; the other channels stay.
  EXPECT_EQ(leaf->GetWorldBlendColor(), FlashColor(0.5f, 0.5f, 0.25f, 0.25f));
  // Adds to the node's own colour: 0.5 + 0.5 and 0.25 + 0.75 both give 1. Its world colour then
  // equals that of the group.
  leaf->UpdateBlendColor(FlashColor(0, 0.5f, 0.75f, 0));
  EXPECT_EQ(leaf->GetBlendColor(), FlashColor(1, 1, 1, 1));
  EXPECT_EQ(leaf->GetWorldBlendColor(), FlashColor(0.5f, 1, 1, 0.25f));

  // A node joining a coloured group takes its colour.
  auto* late = new FlashNode();
  group->AddChild(late, false);
  EXPECT_EQ(late->GetWorldBlendColor(), FlashColor(0.5f, 1, 1, 0.25f));
}

// The second argument picks the flag: true for the animation's, false for the node's own. Setting
// one must not touch the other, so showing the node through the animation doesn't reveal one
// hidden directly.
TEST(FlashNodeTest, VisibilityFlagsAreSeparate) {
  FlashNode n;
  n.SetVisible(false, true);
  EXPECT_TRUE(n.IsVisible());
  EXPECT_FALSE(n.IsAnimationVisible());
  n.SetVisible(false, false);
  n.SetVisible(true, true);
  EXPECT_FALSE(n.IsVisible());
  EXPECT_TRUE(n.IsAnimationVisible());
}

}  // namespace
