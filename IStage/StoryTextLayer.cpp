/*
 * Reads, writes and applies the text keyframes of a scene layer. A keyframe comes from binary or
 * XML, and is later handed to the layer's node when that node is an ISMediaText.
 */
#include "IStage/StoryTextLayer.h"

#include "FlashRender/Core/FlashFactoryManager.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "IStage/ISMediaText.h"

using XRT = XmlReaderToolkit;

FrameInfos* StoryTextLayerInfos::CreateFrame() { return new StoryTextFrameInfos(); }

bool StoryTextFrameInfos::LoadFromBin(FlashBinaryReader& r) {
  // The stream has no field names here: this order must equal SaveToBin's, and the first failed
  // read ends the chain.
  return FrameInfos::LoadFromBin(r) && r.Read(Width) && r.Read(Height) && r.Read(Size) && r.Read(Font) &&
         r.Read(Color) && r.Read(CharSpace) && r.Read(LineSpace) && r.Read(Format);
}

void StoryTextFrameInfos::SaveToBin(FlashBinaryWriter& w) const {
  FrameInfos::SaveToBin(w);
  w << Width << Height << Size << Font << Color << CharSpace << LineSpace << Format;
}

bool StoryTextFrameInfos::LoadDatas(const TiXmlElement* e) {
  if (!FrameInfos::LoadDatas(e)) return false;
  // Unlike the binary form, a missing attribute is no failure: it becomes 0 or an empty string.
  Width = XRT::GetAttributeFloatValue(e, "Width", 0);
  Height = XRT::GetAttributeFloatValue(e, "Height", 0);
  Size = XRT::GetAttributeFloatValue(e, "Size", 0);
  Font = XRT::GetAttributeStringValue(e, "Font", "");
  Color = 0;  // black when absent; text that is not hexadecimal keeps it
  ReadHexColorAttribute(e, "Color", Color);
  CharSpace = XRT::GetAttributeFloatValue(e, "CharSpace", 0);
  LineSpace = XRT::GetAttributeFloatValue(e, "LineSpace", 0);
  Format = ParseTextFormat(XRT::GetAttributeStringValue(e, "Format", ""));
  return true;
}

void StoryTextFrameInfos::ApplyCustomDataToNode(AnimationController*, FlashNode* node) {
  // The node receives this keyframe's own pointer; nodes of another class are left alone.
  if (auto* text = dynamic_cast<ISMediaText*>(node)) text->SetNodeInfos(this);
}

namespace IStage {
void RegisterStoryTextLayer() {
  // Pairs the keyframe records with their node class under the name used for the layer kind.
  FlashFactoryManager::instance().RegisterType<StoryTextLayerInfos, ISMediaText>("StoryTextLayer");
}
}  // namespace IStage
