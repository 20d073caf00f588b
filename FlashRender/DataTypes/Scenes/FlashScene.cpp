#include "FlashRender/DataTypes/Scenes/FlashScene.h"

#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/FlashFile.h"

int FlashScene::GetFrameRate() const { return m_file ? m_file->GetFrameRate() : FlashFile::kDefaultFrameRate; }

int FlashScene::AddChild(FlashNode* node, bool setScene) {
  FlashGroupNode::SetScene(this);
  return FlashGroupNode::AddChild(node, setScene);
}

int FlashScene::InsertChild(int index, FlashNode* node, bool setScene) {
  const int at = FlashGroupNode::InsertChild(index, node, setScene);
  FlashGroupNode::SetScene(this);
  return at;
}

void FlashScene::PerformDraw() {
  FlashRenderer& renderer = FlashRenderer::instance();
  // A scene drawn inside another scene hands the renderer back to it.
  FlashScene* outer = renderer.GetCurrentScene();
  renderer.SetCurrentScene(this);
  FlashGroupNode::PerformDraw();
  renderer.SetCurrentScene(outer);
}
