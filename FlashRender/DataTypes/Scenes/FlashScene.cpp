/*
 * Makes nodes from the records of the scene's file, puts them into the scene and draws them.
 * Without a file no element or sprite is made. Nodes added or inserted bring the scene to set
 * itself on its group, and while the children draw it is the renderer's current scene.
 */
#include "FlashRender/DataTypes/Scenes/FlashScene.h"

#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/Core/FlashTrace.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/FlashFile.h"

FlashScene::~FlashScene() {
  m_controller.Clear();
  // Done here and not left to the base destructor, because a CameraNode calls the scene's matrix
  // setters as it is destroyed.
  RemoveAllChilds(true);
  m_cameraViewMatrix = m_cameraWorldMatrix = nullptr;
}

void FlashScene::GetNeededTextures(StringCollection& list) {
  if (m_animation) m_animation->GetUsedTextures(list);
}

FlashAnimatedElement* FlashScene::CreateFlashAnimNode(const char* name, const char* animationName) {
  if (!m_file) return nullptr;
  FlashAnimatedElement* element = m_file->CreateAnimatedNode(animationName ? animationName : "");
  element->SetName(name ? name : "");
  return element;
}

SpriteNode* FlashScene::InsertSprite(int index, const char* name, const char* spriteName) {
  if (!m_file) return nullptr;
  SpriteNode* sprite = m_file->CreateSprite(spriteName ? spriteName : "");
  // CreateSprite returns a node even for an unknown name; missing animation data is what shows
  // that no record was found.
  if (!sprite->GetAnimationDatas()) {
    FLASH_TRACE("DataTypes/Scenes/FlashScene.cpp", "InsertSprite: no sprite \"%s\" in the scene file",
                spriteName ? spriteName : "");
    delete sprite;
    return nullptr;
  }
  sprite->SetName(name ? name : "");
  // A negative position means the sprite was not inserted, so it still belongs to this method and
  // is deleted here.
  if (InsertChild(index, sprite, true) < 0) {
    delete sprite;
    return nullptr;
  }
  sprite->PlayAnimation(FLASH_PLAY_ONCE, FLASH_CHILD_IGNORE);
  return sprite;
}

int FlashScene::GetFrameRate() const { return m_file ? m_file->GetFrameRate() : FlashFile::kDefaultFrameRate; }

int FlashScene::AddChild(FlashNode* node, bool setScene) {
  FlashGroupNode::SetScene(this);
  return FlashGroupNode::AddChild(node, setScene);
}

int FlashScene::InsertChild(int index, FlashNode* node, bool setScene) {
  const int at = FlashGroupNode::InsertChild(index, node, setScene);
  // Comes after the insertion so that the new child is reached too.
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
