#pragma once
// The frame loop's entry to the animation engine: a fixed set of scene
// graphs, updated every frame and drawn in layers. Graph 0 is the UI graph,
// drawn last; graphs 1..count-1 are game graphs, the highest index drawn
// first (underneath).
#include "FlashRender/Core/SceneGraph/SceneGraph.h"
#include "GEBase/Singleton.h"

class FlashRenderManager : public Singleton<FlashRenderManager, Tag_Singleton_Manual> {
public:
  FlashRenderManager() = default;
  ~FlashRenderManager();
  FlashRenderManager(const FlashRenderManager&) = delete;
  FlashRenderManager& operator=(const FlashRenderManager&) = delete;

  // Creates `count` empty graphs (releasing those of an earlier call with
  // their nodes) and initialises the renderer.
  void Init(int count);
  // Null (after a failed check) for an index outside 0..count-1.
  SceneGraph* GetSceneGraph(int index);
  int GetSceneGraphCount() const { return m_sceneGraphCount; }
  void Update(float dt);
  // 2D mode over the screen, colour buffer cleared, renderer pass begun.
  void BeginDraw();
  void DrawGameScene();
  void DrawUIScene();
  // Flushes the last batch; returns the quad draw calls since the renderer's
  // last Begin.
  int EndDraw();

private:
  SceneGraph* m_sceneGraphs = nullptr;
  int m_sceneGraphCount = 0;
};
