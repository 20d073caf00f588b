#pragma once
// The "SpriteSheetLayer" kind: frame-by-frame animation from a sprite sheet
// of the scene file. The layer names the sheet, each keyframe a frame of it,
// and the node draws the current frame, or a whole image chosen at run time
// in its place.
#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"

#include <string>

class GLTexture;
class SpriteFrame;
class SpriteSheet;

class SpriteSheetLayerDatas : public LayerInfos {
public:
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  FrameInfos* CreateFrame() override;
  void PerformNodeInitialization(FlashNode* node) override;
  // The page textures of the frames the keyframes between the times show.
  void GetUsedTextures(float from, float to, StringCollection& list) override;
  // The distinct frame names the keyframes between the times show; the list
  // grows as needed.
  void GetUsedFrameNames(float from, float to, StringCollection& names) const;

  // The layer's sheet in its scene file, or null.
  SpriteSheet* GetSpriteSheet() const;

  std::string sheetName;

private:
  // The keyframe range [start, end] between the times; false when empty.
  bool keyframeRange(float from, float to, int& start, int& end) const;
};

class SpriteSheetLayerFrameDatas : public FrameInfos {
public:
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) override;

  std::string Frame;
};

class SpriteSheetNode : public FlashNode {
public:
  SpriteSheetNode() { m_hitTest = true; }
  ~SpriteSheetNode() override;

  // Does not look the current frame up again.
  void SetSpriteSheet(SpriteSheet* sheet) { m_sheet = sheet; }
  SpriteSheet* GetSpriteSheet() const { return m_sheet; }
  // Remembers the name; with a sheet, the current frame becomes its frame of
  // that name (null when it has none).
  void SetCurrentFrame(std::string name);
  SpriteFrame* GetCurrentFramePtr() const { return m_currentFrame; }
  const std::string& GetCurrentFrameName() const { return m_frameName; }
  bool IsOnScreen();

  // Shows the image at path instead of the frame; the same path again keeps
  // the texture; null only releases.
  void SetDynamicImage(const char* path);
  bool LoadDynamicImage(std::string path);
  void ReleaseDynamicImage();
  GLTexture* GetDynamicImage() const { return m_dynamicImage; }

  void PerformDraw() override;

private:
  const FlashMatrix* cameraView() const;

  SpriteSheet* m_sheet = nullptr;
  std::string m_frameName;
  std::string m_dynamicImagePath;
  GLTexture* m_dynamicImage = nullptr;
  SpriteFrame* m_currentFrame = nullptr;
};
