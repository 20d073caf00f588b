/*
 * Passes each update, draw and pick to a root group that is created with the graph, points back to
 * it and is deleted with it.
 */
#include "FlashRender/Core/SceneGraph/SceneGraph.h"

#include "GEBase/Profiler.h"

SceneGraph::SceneGraph() : m_root(new FlashGroupNode()) { m_root->SetSceneGraph(this); }

SceneGraph::~SceneGraph() { delete m_root; }

void SceneGraph::Update(float dt) { m_root->Update(dt, false); }

void SceneGraph::Draw() {
  CProfileSample sample("void SceneGraph::Draw()");
  m_root->Draw(false);
}

void SceneGraph::AddNode(FlashNode* node, bool inFront) {
  // Within one z, draw order is the reverse of child order, so index 0 is drawn last.
  if (inFront)
    m_root->InsertChild(0, node, false);
  else
    m_root->AddChild(node, false);
}

FlashNode* SceneGraph::PickNode(const tMath::tVector<float, 2>& point) { return m_root->PickNode(point); }
