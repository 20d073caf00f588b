#pragma once
// A node with up to 64 owned children in insertion order and a display list
// of the same children in draw order (lowest z first; within one z the child
// added first is drawn last, on top). Drawing handles mask runs ("MASK_" and
// "MASKED_" children); picking walks the display list topmost first.
#include "FlashRender/Core/SceneGraph/FlashNode.h"

#include <string>

class FlashGroupNode : public FlashNode {
public:
  static constexpr int kMaxChildren = 64;

  FlashGroupNode() = default;
  // Detaches and deletes every child.
  ~FlashGroupNode() override;

  FlashNode* PickNode(const Vector& point) override;
  // Stores the scene and gives it to every child, last child first.
  void SetScene(FlashScene* scene) override;
  void OnPostUpdate(float dt) override;
  void PerformDraw() override;
  void SetSceneGraph(SceneGraph* graph) override;
  void OnBlendColorChanged() override;

  // Appends the node and makes this group its parent (leaving any earlier
  // parent first); gives it this group's graph and, when asked, its scene.
  // Returns the child's index, or -1 when the group is full or the node
  // cannot be taken.
  virtual int AddChild(FlashNode* node, bool setScene);
  // As AddChild at 0..count; the last slot stays free, so an insertion can
  // fill a group up to 63 children.
  virtual int InsertChild(int index, FlashNode* node, bool setScene);

  void RemoveChild(int index, bool deleteChild);
  // The child, or the first direct child with exactly that name; nothing
  // when there is none.
  void RemoveChild(FlashNode* node, bool deleteChild);
  void RemoveChild(const std::string& name, bool deleteChild);
  void RemoveAllChilds(bool deleteChildren);

  int GetChildCount() const { return m_childCount; }
  // Null (after a failed check) for an index outside 0..count-1. The node
  // handed out is marked so (FlashNode::WasHandedOut).
  FlashNode* GetChildAt(int index) const;
  // The same, unmarked and without the check's trace (null outside): for a
  // reader that is done with the node before its call returns.
  FlashNode* FindChildAt(int index) const { return index >= 0 && index < m_childCount ? m_children[index] : nullptr; }
  int GetChildIndex(const FlashNode* node) const;
  // The first direct child of that name; when recursive and none matches,
  // the first match inside each child group in turn. Marked handed out.
  FlashNode* GetChild(const std::string& name, bool recursive) const;
  // The same, unmarked: for an owner that lets go of what it finds before
  // the node leaves (an interactive scene's elements, checked by the scene
  // before it frees a node it took out).
  FlashNode* FindChild(const std::string& name, bool recursive) const;
  // Whether the node, or any node inside it, was handed out.
  static bool AnyHandedOut(const FlashNode* node);

  void InvalidateChildList() { m_displayListDirty = true; }
  bool IsDisplayListDirty() const { return m_displayListDirty; }
  // Sorts the display list now.
  void GenerateDisplayList();
  int GetDisplayCount() const { return m_displayCount; }
  FlashNode* GetDisplayNode(int i) const { return i >= 0 && i < m_displayCount ? m_displayList[i] : nullptr; }
  // Updates every child as an update of the group does, without re-sorting.
  void UpdateChilds(float dt);
  void DrawChilds() { PerformDraw(); }

protected:
  // Takes a node that is now in the child array at `index`.
  int AttachChild(int index, FlashNode* node, bool setScene);

  int m_childCount = 0;
  FlashNode* m_children[kMaxChildren] = {};
  FlashNode* m_displayList[kMaxChildren] = {};
  int m_displayCount = 0;
  bool m_displayListDirty = true;
};
