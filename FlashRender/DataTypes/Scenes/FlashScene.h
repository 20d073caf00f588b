#pragma once
// The top node of one scene of a scene file. It tells the renderer which
// scene is drawing (for the camera matrices), and gives itself as the scene
// of the nodes put into it.
// A scene plays the scene record of its file as any animated element does.
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"

class FlashFile;
class SpriteNode;
class StringCollection;

class FlashScene : public FlashAnimatedElement {
public:
  FlashScene() = default;
  // The children go while the scene is whole: a camera inside hands the
  // scene's camera matrices back as it goes.
  ~FlashScene() override;

  FlashFile* GetFlashFile() const { return m_file; }
  void SetFlashFile(FlashFile* file) { m_file = file; }
  // The file's frame rate; 24 without a file.
  int GetFrameRate() const;

  // Set by the scene's camera: its parent's inverse world matrix (the view,
  // applied after every node's world matrix) and its world matrix (through
  // which game code maps touch points into the scene). Null without camera.
  const FlashMatrix* GetCameraViewMatrix() const { return m_cameraViewMatrix; }
  const FlashMatrix* GetCameraWorldMatrix() const { return m_cameraWorldMatrix; }
  void SetCameraViewMatrix(const FlashMatrix* m) { m_cameraViewMatrix = m; }
  void SetCameraWorldMatrix(const FlashMatrix* m) { m_cameraWorldMatrix = m; }

  // The scene's own scene is itself; the node is then added as to any group.
  int AddChild(FlashNode* node, bool setScene) override;
  // Inserted as into any group; then the scene and all its children,
  // the new one included, get this scene.
  int InsertChild(int index, FlashNode* node, bool setScene) override;
  // Every texture path the scene's whole animation uses.
  void GetNeededTextures(StringCollection& list);
  // A new, unattached animated element of the file's record, named `name`;
  // null without a file.
  FlashAnimatedElement* CreateFlashAnimNode(const char* name, const char* animationName);
  // A new sprite of the file's sprite record, named `name`, inserted at
  // `index` and played whole once, nested elements left to themselves. Null
  // (traced, nothing inserted) without a file or for an unknown sprite.
  SpriteNode* InsertSprite(int index, const char* name, const char* spriteName);

  // The children drawn with this scene as the renderer's current scene.
  void PerformDraw() override;

private:
  FlashFile* m_file = nullptr;
  const FlashMatrix* m_cameraViewMatrix = nullptr;
  const FlashMatrix* m_cameraWorldMatrix = nullptr;
};
