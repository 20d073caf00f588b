// Groups: ownership, limits, lookups, draw order, picking, scenes and graphs.
#include "FlashRender/Core/FlashChecks.h"
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/Core/SceneGraph/PainterSorter.h"
#include "FlashRender/Core/SceneGraph/SceneGraph.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashTestNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using flashtest::CountedNode;
using flashtest::QuadNode;
using Vector = FlashNode::Vector;

// The release behaviour of the checks: refusals with a trace.
class ReleaseChecks : public ::testing::Test {
protected:
  // The switch is shared by the whole process, so TearDown must set it back: the death tests in
  // this file rely on a violated check ending the process.
  void SetUp() override { FlashChecks::SetFatal(false); }
  void TearDown() override { FlashChecks::SetFatal(true); }
};

// Names in draw order, the farthest node first. The list is generated before it is read, so
// changes made since the last call are included.
std::vector<std::string> displayNames(FlashGroupNode& g) {
  g.GenerateDisplayList();
  std::vector<std::string> names;
  for (int i = 0; i < g.GetDisplayCount(); ++i) names.push_back(g.GetDisplayNode(i)->GetName());
  return names;
}

// The node is on the heap because the group it joins deletes it. A caller that never adds it to a
// group must delete it.
FlashNode* named(const char* name, int z = 0) {
  auto* n = new FlashNode();
  n->SetName(name);
  n->SetZOrder(z);
  return n;
}

// Lower z is drawn first. Within one z the child index decides, highest first, not the time of
// adding: S comes last but goes in at index 0, so it is drawn after P and ends up on top of the z
// 0 nodes.
TEST(FlashGroupTest, DrawOrderIsZThenLatestAddedFirst) {
  FlashGroupNode g;
  g.AddChild(named("P"), false);
  g.AddChild(named("Q"), false);
  g.AddChild(named("R"), false);
  g.AddChild(named("back", -5), false);
  g.AddChild(named("front", 5), false);
  g.InsertChild(0, named("S"), false);
  EXPECT_EQ(displayNames(g), (std::vector<std::string>{"back", "R", "Q", "P", "S", "front"}));
  // A depth change on the child must mark the parent's list dirty, or the old order would be kept.
  // At z 1 the node now falls between the z 0 nodes and front at 5.
  g.GetChild("back", false)->SetZOrder(1);
  EXPECT_TRUE(g.IsDisplayListDirty());
  EXPECT_EQ(displayNames(g), (std::vector<std::string>{"R", "Q", "P", "S", "back", "front"}));
}

// AddChild returns the new index and takes 64 children. InsertChild stops one earlier: 63 go in
// and the next is refused. The expected texts are matched against the check's own wording, which
// is why the spacing around the < differs between the two.
TEST(FlashGroupTest, ChildLimitsOfAddAndInsert) {
  FlashGroupNode added, inserted;
  for (int i = 0; i < 64; ++i) EXPECT_EQ(added.AddChild(new FlashNode(), false), i);
  EXPECT_EQ(added.GetChildCount(), 64);
  for (int i = 0; i < 63; ++i) EXPECT_EQ(inserted.InsertChild(0, new FlashNode(), false), 0);
  EXPECT_DEATH(added.AddChild(new FlashNode(), false), "m_childCount < 64");
  EXPECT_DEATH(inserted.InsertChild(0, new FlashNode(), false), "m_childCount<64");
  FlashGroupNode small;
  // Index 1 is out of range for an empty group. InsertChild accepts an index equal to the child
  // count, while GetChildAt needs one below it.
  EXPECT_DEATH(small.InsertChild(1, new FlashNode(), false), "a_index <= m_childCount");
  EXPECT_DEATH(small.GetChildAt(0), "a_index < m_childCount");
  EXPECT_DEATH(small.RemoveChild(-1, true), "a_index >= 0");
}

// With checks not fatal, a refused call returns -1 or null and changes nothing. The spare node
// lives on the stack, so a group that took it in after all would later delete memory it doesn't
// own.
TEST_F(ReleaseChecks, ViolatedChecksRefuseWithoutWriting) {
  FlashGroupNode g;
  for (int i = 0; i < 64; ++i) g.AddChild(new FlashNode(), false);
  FlashNode spare;
  EXPECT_EQ(g.AddChild(&spare, false), -1);
  EXPECT_EQ(spare.GetParent(), nullptr);
  FlashGroupNode h;
  EXPECT_EQ(h.InsertChild(-1, &spare, false), -1);
  EXPECT_EQ(h.InsertChild(1, &spare, false), -1);
  EXPECT_EQ(h.GetChildAt(0), nullptr);
  h.RemoveChild(0, true);
  h.RemoveChild(-3, true);
  EXPECT_EQ(h.GetChildCount(), 0);

  // A depth outside -5..5 leaves that node out of the draw order.
  h.AddChild(named("deep", -6), false);
  h.AddChild(named("ok"), false);
  h.AddChild(named("high", 6), false);
  EXPECT_EQ(displayNames(h), (std::vector<std::string>{"ok"}));
}

// The depth is checked when the list is generated, not when it is set, so adding the node at -6
// passes. The death runs in a child process, which leaves this group intact for the upper bound.
TEST(FlashGroupTest, DepthOutsideTheRangeIsFatal) {
  FlashGroupNode g;
  g.AddChild(named("deep", -6), false);
  EXPECT_DEATH(g.GenerateDisplayList(), "t_depth >= -5");
  g.GetChildAt(0)->SetZOrder(6);
  EXPECT_DEATH(g.GenerateDisplayList(), "t_depth <= 5");
}

// Follows four nodes through each way of leaving a group. The counter tells a deletion from a mere
// detachment, and the steps build on one another, so their order matters.
TEST(FlashGroupTest, RemovalDeletesOnlyWhenAsked) {
  int deleted = 0;
  FlashGroupNode g;
  auto* a = new CountedNode(&deleted, "a");
  auto* b = new CountedNode(&deleted, "b");
  auto* c = new CountedNode(&deleted, "c");
  auto* d = new CountedNode(&deleted, "d");
  for (FlashNode* n : {(FlashNode*)a, (FlashNode*)b, (FlashNode*)c, (FlashNode*)d}) g.AddChild(n, false);

  g.RemoveChild(1, false);  // b
  // A detached node has no parent and now belongs to the test, which deletes it further down. The
  // later children move up, so c goes from index 2 to 1.
  EXPECT_EQ(b->GetParent(), nullptr);
  EXPECT_EQ(g.GetChildIndex(c), 1);
  g.RemoveChild(c, true);
  EXPECT_EQ(deleted, 1);
  g.RemoveChild(std::string("a"), true);
  EXPECT_EQ(deleted, 2);
  g.RemoveChild(std::string("nobody"), true);
  g.RemoveChild(b, true);  // not a child: nothing
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(g.GetChildCount(), 1);
  EXPECT_EQ(g.GetChildAt(0), d);

  d->RemoveFromParent();
  EXPECT_EQ(g.GetChildCount(), 0);
  // Only d is left to add back. Deleting b by hand brings the count to 3, and the end of the inner
  // block adds the unnamed node and d, giving 5.
  g.AddChild(d, false);
  delete b;
  EXPECT_EQ(deleted, 3);
  {
    FlashGroupNode owner;
    owner.AddChild(new CountedNode(&deleted), false);
    owner.AddChild(d, false);  // moves from g to owner
    EXPECT_EQ(g.GetChildCount(), 0);
  }
  EXPECT_EQ(deleted, 5);
}

TEST(FlashGroupTest, DeletingAChildDetachesItAndAGroupCannotHoldItsAncestor) {
  FlashGroupNode root;
  auto* group = new FlashGroupNode();
  auto* leaf = new FlashNode();
  root.AddChild(group, false);
  group->AddChild(leaf, false);
  delete leaf;
  EXPECT_EQ(group->GetChildCount(), 0);
  // The group is still a child of root here, so taking root in would close a loop in the tree.
  // These refusals return -1 even while checks are fatal, unlike the limits above.
  EXPECT_EQ(group->AddChild(&root, false), -1);
  EXPECT_EQ(group->AddChild(group, false), -1);
  EXPECT_EQ(group->AddChild(nullptr, false), -1);
  // Detaches without deleting, so the group has to be deleted by hand afterwards.
  root.RemoveAllChilds(false);
  EXPECT_EQ(group->GetParent(), nullptr);
  delete group;
}

// The same names are placed at several depths to fix the search order. The direct "hand" wins over
// the one inside first, although first comes earlier in the list.
TEST(FlashGroupTest, GetChildPrefersDirectChildren) {
  FlashGroupNode root;
  auto* first = new FlashGroupNode();
  first->SetName("first");
  auto* deepHand = named("hand");
  first->AddChild(deepHand, false);
  auto* deeper = new FlashGroupNode();
  deeper->AddChild(named("eye"), false);
  first->AddChild(deeper, false);
  root.AddChild(first, false);
  auto* second = new FlashGroupNode();
  // Nearer to the root than the eye in deeper, yet not the one found, because the group first is
  // searched completely before second.
  auto* secondEye = named("eye");
  second->AddChild(secondEye, false);
  root.AddChild(second, false);
  auto* directHand = named("MASKED_hand");
  root.AddChild(directHand, false);

  EXPECT_EQ(root.GetChild("hand", true), directHand);
  EXPECT_EQ(root.GetChild("eye", false), nullptr);
  // Each child group is searched whole (its children, then its groups) in turn.
  EXPECT_EQ(root.GetChild("eye", true), deeper->GetChildAt(0));
  // SetName strips the MASKED_ prefix, so the node is found as "hand" and not by the name it was
  // given.
  EXPECT_EQ(root.GetChild("MASKED_hand", true), nullptr);
  EXPECT_EQ(root.GetChild("first", false), first);
}

// Picking walks the draw order from the top down. At (30, 10) the two quads overlap, above
// spanning x 20..60 and below 0..40, and the child with the lower index wins.
TEST(FlashGroupTest, PickingIsTopmostFirstAndSkipsHiddenNodes) {
  FlashGroupNode root;
  auto* below = new QuadNode(nullptr, 40, 40);
  below->SetName("below");
  auto* above = new QuadNode(nullptr, 40, 40);
  above->SetName("above");
  above->SetPosition(20, 0);
  auto* group = new FlashGroupNode();
  group->SetPosition(200, 100);
  group->SetScale(2, 2);
  auto* inner = new QuadNode(nullptr, 10, 10);
  group->AddChild(inner, false);
  root.AddChild(above, false);  // added first: on top within z 0
  root.AddChild(below, false);
  root.AddChild(group, false);
  // HitTest maps the point through world matrices, so they must be built first. Later steps change
  // only visibility and depth and need no second update.
  root.Update(0, false);

  EXPECT_EQ(root.PickNode(Vector{30, 10}), above);
  EXPECT_EQ(root.PickNode(Vector{10, 10}), below);
  // Scaled by 2 and moved to (200, 100), the 10 x 10 quad covers 200..220 by 100..120, so 219 hits
  // and 221 misses.
  EXPECT_EQ(root.PickNode(Vector{219, 119}), inner);
  EXPECT_EQ(root.PickNode(Vector{221, 100}), nullptr);  // inside the group, outside its child
  above->SetVisible(false, true);
  EXPECT_EQ(root.PickNode(Vector{30, 10}), below);
  below->SetZOrder(-1);
  above->SetVisible(true, true);
  // Hiding the group hides its children from picking too. This uses the other visibility flag than
  // the step with above, and either one is enough.
  group->SetVisible(false, false);
  EXPECT_EQ(root.PickNode(Vector{30, 10}), above);
  EXPECT_EQ(root.PickNode(Vector{205, 105}), nullptr);
}

// Adding to the front puts the node at index 0, where it is drawn last within its depth; otherwise
// it is appended and lies behind its equals.
TEST(SceneGraphTest, AddNodeFrontAndBackAndPicking) {
  SceneGraph graph;
  EXPECT_EQ(graph.PickNode(Vector{1, 1}), nullptr);
  graph.AddNode(named("P"), false);
  graph.AddNode(named("Q"), false);
  graph.AddNode(named("R"), false);
  graph.AddNode(named("S"), true);
  EXPECT_EQ(displayNames(*graph.GetRoot()), (std::vector<std::string>{"R", "Q", "P", "S"}));
  EXPECT_EQ(graph.GetNode(0)->GetName(), "S");
  EXPECT_EQ(graph.GetNode(3)->GetSceneGraph(), &graph);
}

// AddChild with false leaves the new child without its scene. InsertChild passes the scene on even
// with false, and also to the child added before it. AddChild with true reaches the nested node.
TEST(FlashSceneTest, SceneReachesNodesAsTheirWayInDecides) {
  FlashScene scene;
  EXPECT_EQ(scene.GetScene(), nullptr);
  auto* added = new FlashGroupNode();
  scene.AddChild(added, false);
  EXPECT_EQ(scene.GetScene(), &scene);
  EXPECT_EQ(added->GetScene(), nullptr);
  auto* inserted = new FlashNode();
  scene.InsertChild(0, inserted, false);
  EXPECT_EQ(inserted->GetScene(), &scene);
  EXPECT_EQ(added->GetScene(), &scene);
  auto* nested = new FlashNode();
  added->AddChild(nested, true);
  EXPECT_EQ(nested->GetScene(), &scene);

  SceneGraph graph;
  graph.AddNode(&scene, false);
  EXPECT_EQ(nested->GetSceneGraph(), &graph);
  EXPECT_EQ(scene.GetScene(), &scene);
  // The graph is destroyed before the scene and deletes the nodes it holds. The scene is a local,
  // so it must leave the graph first.
  scene.RemoveFromParent();
}

}  // namespace
