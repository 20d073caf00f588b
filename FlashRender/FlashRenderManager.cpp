/*
 * Owns the array of scene graphs and passes each frame's steps on to them and to the shared
 * renderer. Both scene draws belong between BeginDraw and EndDraw, the game scene first so that
 * the UI lands on top.
 */
#include "FlashRender/FlashRenderManager.h"

#include "FlashRender/Core/FlashChecks.h"
#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "GEBase/Profiler.h"
#include "GERender/RenderHeader.h"

FlashRenderManager::~FlashRenderManager() { delete[] m_sceneGraphs; }

void FlashRenderManager::Init(int count) {
  delete[] m_sceneGraphs;
  // Reset before the allocation below: if new throws, the destructor then finds null and not the
  // array already freed.
  m_sceneGraphs = nullptr;
  m_sceneGraphCount = 0;
  if (count > 0) {
    m_sceneGraphs = new SceneGraph[count];
    m_sceneGraphCount = count;
  }
  FlashRenderer::instance().Init();
}

SceneGraph* FlashRenderManager::GetSceneGraph(int index) {
  if (!FLASH_CHECK((index >= 0) && (index < m_sceneGraphCount), "( a_index >= 0 ) && ( a_index < m_sceneGraphCount )",
                   "FlashRenderManager.cpp"))
    return nullptr;
  return &m_sceneGraphs[index];
}

void FlashRenderManager::Update(float dt) {
  CProfileSample sample("void FlashRenderManager::Update(float)");
  for (int i = 0; i < m_sceneGraphCount; ++i) m_sceneGraphs[i].Update(dt);
}

void FlashRenderManager::BeginDraw() {
  CProfileSample sample("void FlashRenderManager::BeginDraw()");
  RH_Set2DMode(0, 0, GScreenWidth, GScreenHeight);
  RH_ClearScreen();
  FlashRenderer::instance().Begin();
}

void FlashRenderManager::DrawGameScene() {
  // With 3 graphs this draws 2, then 1; with 0 or 1 the loop body never runs.
  for (int i = m_sceneGraphCount - 1; i >= 1; --i) m_sceneGraphs[i].Draw();
}

void FlashRenderManager::DrawUIScene() {
  if (m_sceneGraphCount > 0) m_sceneGraphs[0].Draw();
}

int FlashRenderManager::EndDraw() { return FlashRenderer::instance().End(); }
