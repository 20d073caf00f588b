#pragma once
// One independently updated and drawn tree of nodes under an owned root
// group. Nodes added to a graph belong to its root and go with it.
#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"

class SceneGraph {
public:
  SceneGraph();
  ~SceneGraph();
  SceneGraph(const SceneGraph&) = delete;
  SceneGraph& operator=(const SceneGraph&) = delete;

  void Update(float dt);
  void Draw();
  // inFront: drawn above the graph's other nodes of the same z; else below them.
  void AddNode(FlashNode* node, bool inFront);
  // The topmost visible node that accepts the point, or null.
  FlashNode* PickNode(const tMath::tVector<float, 2>& point);
  FlashNode* GetNode(int index) { return m_root->GetChildAt(index); }
  FlashGroupNode* GetRoot() { return m_root; }

private:
  FlashGroupNode* m_root;
};
