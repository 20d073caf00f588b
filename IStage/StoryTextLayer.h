#pragma once
// The "StoryTextLayer" layer kind: keyframes saying where a page's story box
// lies, how large it is and which font, size, colour, spacing and alignment
// its words take. The node is ISMediaText; the book's game scene registers
// the kind (RegisterStoryTextLayer) before it loads scene files using it.
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"

#include <cstdint>
#include <string>

class StoryTextLayerInfos : public LayerInfos {
public:
  FrameInfos* CreateFrame() override;
};

class StoryTextFrameInfos : public FrameInfos {
public:
  // The common keyframe, then Width, Height, Size, Font, Color, CharSpace,
  // LineSpace and Format; false when any of them is missing.
  bool LoadFromBin(FlashBinaryReader& r) override;
  void SaveToBin(FlashBinaryWriter& w) const override;
  bool LoadDatas(const TiXmlElement* e) override;
  // Hands the keyframe to the story-text node.
  void ApplyCustomDataToNode(AnimationController* controller, FlashNode* node) override;

  float Width = 0;   // story box, used when the book has no story text for the node
  float Height = 0;
  float Size = 0;    // font point size
  std::int32_t Format = 0;  // 256 left, 512 right, 1024 centre; further layout bits
  std::string Font;
  std::uint32_t Color = 0;  // 0xRRGGBB
  float CharSpace = 0;
  float LineSpace = 0;
};

namespace IStage {
// Registers "StoryTextLayer" with the layer-type registry (records and node).
void RegisterStoryTextLayer();
}  // namespace IStage
