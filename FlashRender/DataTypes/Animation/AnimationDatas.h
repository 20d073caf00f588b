#pragma once
// One symbol of a scene file (an animated element, a scene or a sprite): a
// duration, labels (named frames) and timeline layers, and for physics pages
// a physics block.
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"
#include "FlashRender/DataTypes/Animation/PhysicsInfo.h"

#include <memory>
#include <vector>

class AnimationDatas : public FlashDataInfos {
public:
  AnimationDatas() = default;
  ~AnimationDatas() override = default;
  AnimationDatas(const AnimationDatas&) = delete;
  AnimationDatas& operator=(const AnimationDatas&) = delete;

  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;

  int GetLayerCount() const { return (int)m_layers.size(); }
  float GetDuration() const { return m_duration; }
  LayerInfos* GetLayerInfosAt(int i) const;
  int GetNamedFrameCount() const { return (int)m_labels.size(); }
  FrameInfos* GetNamedFrameInfos(int i);
  FrameInfos* GetNamedFrameInfos(const char* name);
  PhysicsInfo* GetPhysicsInfo() const { return m_physics.get(); }
  void SetPhysicsInfo(std::unique_ptr<PhysicsInfo> physics) { m_physics = std::move(physics); }

  void GetUsedTextures(float from, float to, StringCollection& list);
  void GetUsedTextures(StringCollection& list) { GetUsedTextures(0.0f, m_duration, list); }
  void GetUsedTextures(const char* label, StringCollection& list);

  void LoadNamedFrames(const TiXmlElement* namedFrames);
  void LoadLayers(const TiXmlElement* layers);
  // The layer of the element's tag, created through the registry; false
  // (with a trace) for a tag nobody registered.
  bool LoadLayer(const TiXmlElement* e);
  // Labels, layers and the physics block; name and duration stay.
  void Free();

private:
  std::vector<FrameInfos> m_labels;
  std::vector<std::unique_ptr<LayerInfos>> m_layers;
  float m_duration = 0.0f;
  std::unique_ptr<PhysicsInfo> m_physics;
};

// A symbol of the file's "Sprites" table: the same content, played by a
// sprite node.
class SpriteInfos : public AnimationDatas {};
