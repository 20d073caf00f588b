/*
 * Keeps a group's children in an owned array and draws and picks them through a second,
 * depth-sorted array of the same pointers. Adding, inserting and removing edit only the first
 * array and mark the second as stale; the next update, draw or pick has PainterSorter rebuild it.
 * Scene, scene graph and colour changes are handed down to the children at once, while transform
 * changes reach them during the update. Drawing also tracks mask runs, where a mask child limits
 * what later children show.
 */
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"

#include "FlashRender/Core/FlashChecks.h"
#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/Core/SceneGraph/PainterSorter.h"
#include "FlashRender/Core/FlashTrace.h"
#include "GERender/RenderHeader.h"

namespace {
const char* const kSource = "Core/SceneGraph/FlashGroupNode.cpp";

// Mask runs end by flushing what the run drew and switching the depth test off.
void closeMaskRun(FlashRenderer& renderer) {
  renderer.End();
  renderer.Begin();
  // With the depth test off, the depth comparison that FlashNode::Draw set up for masking no
  // longer rejects pixels.
  RH_EnableDepthTest(false);
}
}  // namespace

FlashGroupNode::~FlashGroupNode() { RemoveAllChilds(true); }

// The caller has already stored the node in the array and detached it from its old parent. Without
// `setScene` the node keeps whatever scene pointer it had.
int FlashGroupNode::AttachChild(int index, FlashNode* node, bool setScene) {
  node->m_parent = this;
  node->SetSceneGraph(m_sceneGraph);
  if (setScene) node->SetScene(m_scene);
  // A node that changes parent takes the new parent's transform and colour.
  node->m_dirtyFlags |= FLASH_DIRTY_FORCED;
  // Needs m_parent set above, because the node's world colour is multiplied by the new parent's.
  node->OnBlendColorChanged();
  m_displayListDirty = true;
  return index;
}

namespace {
// A node can join a group unless it is null, the group itself or one of its
// ancestors (which would make the tree a loop).
bool canAdopt(const FlashGroupNode* group, const FlashNode* node) {
  if (!node) return false;
  // The walk starts at the group itself, so adding a group to itself is refused by the same test
  // as adding an ancestor.
  for (const FlashNode* n = group; n; n = n->GetParent())
    if (n == node) return false;
  return true;
}
}  // namespace

// Every check runs before the node leaves its old parent, so a refused node stays where it was.
int FlashGroupNode::AddChild(FlashNode* node, bool setScene) {
  if (!FLASH_CHECK(m_childCount < kMaxChildren, "m_childCount < 64", kSource)) return -1;
  if (!canAdopt(this, node)) {
    FLASH_TRACE(kSource, "AddChild: a group cannot take a null node, itself or an ancestor");
    return -1;
  }
  // The old parent may be this very group, so m_childCount is read again afterwards. Re-adding
  // child 0 of three drops the count to 2, moves the others to slots 0 and 1, and puts the node in
  // slot 2.
  node->RemoveFromParent();
  m_children[m_childCount] = node;
  return AttachChild(m_childCount++, node, setScene);
}

int FlashGroupNode::InsertChild(int index, FlashNode* node, bool setScene) {
  if (!FLASH_CHECK((index >= 0) && (index <= m_childCount), "( a_index >= 0 ) && ( a_index <= m_childCount )",
                   kSource))
    return -1;
  if (!FLASH_CHECK(m_childCount + 1 < kMaxChildren, "m_childCount<64", kSource)) return -1;
  if (!canAdopt(this, node)) {
    FLASH_TRACE(kSource, "InsertChild: a group cannot take a null node, itself or an ancestor");
    return -1;
  }
  node->RemoveFromParent();
  // Taking the node out of this same group shortens the array, so an index that passed the check
  // can now lie past the end: with three children and index 3, the count falls to 2 and the index
  // becomes 2.
  if (index > m_childCount) index = m_childCount;
  // Runs from the back so that each pointer is copied before its slot is overwritten.
  for (int i = m_childCount; i > index; --i) m_children[i] = m_children[i - 1];
  m_children[index] = node;
  ++m_childCount;
  return AttachChild(index, node, setScene);
}

void FlashGroupNode::RemoveChild(int index, bool deleteChild) {
  if (!FLASH_CHECK(index >= 0, "a_index >= 0", kSource)) return;
  if (!FLASH_CHECK(index < m_childCount, "a_index < m_childCount", kSource)) return;
  FlashNode* child = m_children[index];
  for (int i = index; i + 1 < m_childCount; ++i) m_children[i] = m_children[i + 1];
  m_children[--m_childCount] = nullptr;
  m_displayListDirty = true;
  // Cleared before the delete; otherwise the child's destructor would call back into this group to
  // remove itself. A child that is not deleted belongs to the caller from here on.
  child->m_parent = nullptr;
  if (deleteChild) delete child;
}

void FlashGroupNode::RemoveChild(FlashNode* node, bool deleteChild) {
  const int index = GetChildIndex(node);
  if (index >= 0) RemoveChild(index, deleteChild);
}

void FlashGroupNode::RemoveChild(const std::string& name, bool deleteChild) {
  for (int i = 0; i < m_childCount; ++i) {
    // Compares stored names, from which SetName has cut "MASKED_": a child named "MASKED_door" is
    // found as "door", but "MASK_door" only by its full name.
    if (m_children[i]->GetName() == name) {
      RemoveChild(i, deleteChild);
      return;
    }
  }
}

void FlashGroupNode::RemoveAllChilds(bool deleteChildren) {
  // Taken from the array first, so a child's destructor finds no parent.
  while (m_childCount > 0) {
    FlashNode* child = m_children[--m_childCount];
    m_children[m_childCount] = nullptr;
    child->m_parent = nullptr;
    if (deleteChildren) delete child;
  }
  // Emptied at once, so GetDisplayNode cannot return a removed child before the next sort.
  m_displayCount = 0;
  m_displayListDirty = true;
}

FlashNode* FlashGroupNode::GetChildAt(int index) const {
  if (!FLASH_CHECK((index >= 0) && (index < m_childCount), "( a_index >= 0 ) && ( a_index < m_childCount )",
                   kSource))
    return nullptr;
  m_children[index]->m_handedOut = true;
  return m_children[index];
}

int FlashGroupNode::GetChildIndex(const FlashNode* node) const {
  for (int i = 0; i < m_childCount; ++i)
    if (m_children[i] == node) return i;
  return -1;
}

FlashNode* FlashGroupNode::GetChild(const std::string& name, bool recursive) const {
  FlashNode* found = FindChild(name, recursive);
  if (found) found->m_handedOut = true;
  return found;
}

FlashNode* FlashGroupNode::FindChild(const std::string& name, bool recursive) const {
  // All direct children are compared before any group is entered, so a match at index 5 wins over
  // one nested inside the group at index 0.
  for (int i = 0; i < m_childCount; ++i)
    if (m_children[i]->GetName() == name) return m_children[i];
  if (!recursive) return nullptr;
  for (int i = 0; i < m_childCount; ++i) {
    if (auto* group = dynamic_cast<FlashGroupNode*>(m_children[i]))
      if (FlashNode* found = group->FindChild(name, true)) return found;
  }
  return nullptr;
}

bool FlashGroupNode::AnyHandedOut(const FlashNode* node) {
  if (!node) return false;
  if (node->m_handedOut) return true;
  if (const auto* group = dynamic_cast<const FlashGroupNode*>(node))
    for (int i = 0; i < group->m_childCount; ++i)
      if (AnyHandedOut(group->m_children[i])) return true;
  return false;
}

void FlashGroupNode::GenerateDisplayList() {
  // The count can be lower than m_childCount, because the sorter leaves out nodes whose z lies
  // outside -5..5. Such children stay owned and updated but are neither drawn nor picked.
  m_displayCount = PainterSorter::instance().Sort(m_displayList, m_children, m_childCount);
  m_displayListDirty = false;
}

void FlashGroupNode::UpdateChilds(float dt) {
  // Works because Update clears the group's flags only after OnPostUpdate: if the group changed in
  // any way, each active child must recompute its world matrix.
  const bool force = m_dirtyFlags != FLASH_DIRTY_NONE;
  for (int i = 0; i < m_childCount; ++i) m_children[i]->Update(dt, force);
}

void FlashGroupNode::OnPostUpdate(float dt) {
  UpdateChilds(dt);
  // Sorted after the children's updates, so a z order changed during them is already in the list.
  if (m_displayListDirty) GenerateDisplayList();
}

void FlashGroupNode::PerformDraw() {
  // Children changed since the last update are sorted now, so the list
  // never holds a removed node.
  if (m_displayListDirty) GenerateDisplayList();
  FlashRenderer& renderer = FlashRenderer::instance();
  bool runOpen = false;
  int maskedCount = 0;
  for (int i = 0; i < m_displayCount; ++i) {
    FlashNode* node = m_displayList[i];
    if (node->IsMask()) {
      runOpen = true;
      node->Draw(true);
      continue;
    }
    // Decides where a run ends. For mask, A masked, B masked, C plain, the count reaches 2 and C
    // closes the run, so C is drawn unclipped. For mask, C plain, D plain, C finds a count of 0
    // and sets -1, which keeps the run open to the end of the list, so both are drawn inside the
    // mask.
    if (runOpen && maskedCount >= 0) {
      if (node->IsMasked()) {
        ++maskedCount;
      } else if (maskedCount == 0) {
        maskedCount = -1;
      } else {
        closeMaskRun(renderer);
        runOpen = false;
      }
    }
    node->Draw(false);
  }
  // A run that reaches the end of the list is closed here, or the depth test would also clip
  // whatever is drawn after this group.
  if (runOpen) closeMaskRun(renderer);
}

FlashNode* FlashGroupNode::PickNode(const Vector& point) {
  if (m_displayListDirty) GenerateDisplayList();
  // Goes backwards because the last node drawn lies on top. A child group returns the node hit
  // inside it, not itself, and a hidden child hides its whole subtree from picking.
  for (int i = m_displayCount - 1; i >= 0; --i) {
    FlashNode* child = m_displayList[i];
    if (!child->IsVisible() || !child->IsAnimationVisible()) continue;
    if (FlashNode* hit = child->PickNode(point)) return hit;
  }
  return nullptr;
}

void FlashGroupNode::SetScene(FlashScene* scene) {
  m_scene = scene;
  for (int i = m_childCount - 1; i >= 0; --i) m_children[i]->SetScene(scene);
}

void FlashGroupNode::SetSceneGraph(SceneGraph* graph) {
  m_sceneGraph = graph;
  for (int i = 0; i < m_childCount; ++i) m_children[i]->SetSceneGraph(graph);
}

void FlashGroupNode::OnBlendColorChanged() {
  // The group's own world colour comes first, since each child multiplies by it.
  FlashNode::OnBlendColorChanged();
  for (int i = 0; i < m_childCount; ++i) m_children[i]->OnBlendColorChanged();
}
