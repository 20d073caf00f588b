/*
 * Connects keyframed layers to drawing: the layer and its keys store only names, read from XML or
 * binary, and the node turns them into pointers. The layer looks its sheet up in the scene file
 * and hands it to the node at initialization; applying a key then makes the node find that frame
 * in the sheet. The sheet has to reach the node before the first key is applied, because setting
 * it later does not resolve a name already stored. Range queries walk the same keys to report the
 * frame names and page textures a time span needs.
 */
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheetLayer.h"

#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/StringCollection.h"
#include "GERender/GLTexture.h"
#include "GERender/TextureManager.h"

#include <GLES/gl.h>

using XRT = XmlReaderToolkit;

// --- SpriteSheetLayerDatas

bool SpriteSheetLayerDatas::LoadFromBin(FlashBinaryReader& r) { return LayerInfos::LoadFromBin(r) && r.Read(sheetName); }

// The base fields go first and the name last, the order LoadFromBin reads them in; changing one
// side alone misaligns everything read after it.
void SpriteSheetLayerDatas::SaveToBin(FlashBinaryWriter& w) const {
  LayerInfos::SaveToBin(w);
  w << sheetName;
}

bool SpriteSheetLayerDatas::LoadDatas(const TiXmlElement* e) {
  if (!LayerInfos::LoadDatas(e)) return false;
  // A layer without a sheet shows nothing rather than failing the file.
  sheetName = XRT::GetAttributeStringValue(e, "SpriteSheet", "");
  return true;
}

FrameInfos* SpriteSheetLayerDatas::CreateFrame() { return new SpriteSheetLayerFrameDatas(); }

SpriteSheet* SpriteSheetLayerDatas::GetSpriteSheet() const {
  return m_file ? m_file->GetSpriteSheet(sheetName) : nullptr;
}

void SpriteSheetLayerDatas::PerformNodeInitialization(FlashNode* node) {
  if (auto* sheetNode = dynamic_cast<SpriteSheetNode*>(node)) sheetNode->SetSpriteSheet(GetSpriteSheet());
}

// A negative index for `from` means an empty range, while one for `to` extends the range to the
// last key: with 5 keys, start 2 and end -1 become 2 to 4.
bool SpriteSheetLayerDatas::keyframeRange(float from, float to, int& start, int& end) const {
  start = GetActiveFrameIndexAt(from);
  end = GetActiveFrameIndexAt(to);
  if (start < 0) return false;
  if (end < 0) end = GetFrameCount() - 1;
  return start <= end;
}

void SpriteSheetLayerDatas::GetUsedFrameNames(float from, float to, StringCollection& names) const {
  int start = 0, end = 0;
  if (!keyframeRange(from, to, start, end)) return;
  for (int i = start; i <= end; ++i) {
    // The cast is unchecked and relies on the layer's keys being of the type CreateFrame makes.
    const auto* frame = static_cast<const SpriteSheetLayerFrameDatas*>(GetFrameAt(i));
    if (frame && !frame->Frame.empty()) names.Add(frame->Frame);
  }
}

void SpriteSheetLayerDatas::GetUsedTextures(float from, float to, StringCollection& list) {
  const SpriteSheet* sheet = GetSpriteSheet();
  int start = 0, end = 0;
  if (!sheet || !keyframeRange(from, to, start, end)) return;
  // A frame shown by several keys adds nothing the second time: the list
  // keeps each page once.
  for (int i = start; i <= end; ++i) {
    const auto* key = static_cast<const SpriteSheetLayerFrameDatas*>(GetFrameAt(i));
    if (!key || key->Frame.empty()) continue;
    // A key naming a frame the sheet lacks is skipped, so the other keys still report their pages.
    if (const SpriteFrame* frame = sheet->GetFrame(key->Frame.c_str())) frame->GetNeededTexturesPath(list);
  }
}

// --- SpriteSheetLayerFrameDatas

bool SpriteSheetLayerFrameDatas::LoadFromBin(FlashBinaryReader& r) { return FrameInfos::LoadFromBin(r) && r.Read(Frame); }

void SpriteSheetLayerFrameDatas::SaveToBin(FlashBinaryWriter& w) const {
  FrameInfos::SaveToBin(w);
  w << Frame;
}

bool SpriteSheetLayerFrameDatas::LoadDatas(const TiXmlElement* e) {
  if (!FrameInfos::LoadDatas(e)) return false;
  Frame = XRT::GetAttributeStringValue(e, "Frame", "");
  return true;
}

void SpriteSheetLayerFrameDatas::ApplyCustomDataToNode(AnimationController*, FlashNode* node) {
  auto* sheetNode = dynamic_cast<SpriteSheetNode*>(node);
  // With the ignore flag set, the node keeps its present frame as keys go by.
  if (sheetNode && !(node->GetAnimationIgnoreFlag() & FLASH_IGNORE_SPRITE_FRAME)) sheetNode->SetCurrentFrame(Frame);
}

// --- SpriteSheetNode

SpriteSheetNode::~SpriteSheetNode() { ReleaseDynamicImage(); }

void SpriteSheetNode::SetCurrentFrame(std::string name) {
  m_frameName = std::move(name);
  // The pointer is borrowed from the sheet, which owns its frames, so it is good only while the
  // sheet keeps that frame. Without a sheet only the name changes.
  if (m_sheet) m_currentFrame = m_sheet->GetFrame(m_frameName.c_str());
}

const FlashMatrix* SpriteSheetNode::cameraView() const {
  return m_scene ? m_scene->GetCameraViewMatrix() : nullptr;
}

bool SpriteSheetNode::IsOnScreen() {
  return m_currentFrame && m_currentFrame->IsOnScreen(m_worldMatrix, cameraView());
}

void SpriteSheetNode::SetDynamicImage(const char* path) {
  // The texture is tested along with the path, so a path whose load failed, or whose image was
  // released, is loaded again.
  if (path && m_dynamicImagePath == path && m_dynamicImage) return;
  ReleaseDynamicImage();
  if (path) LoadDynamicImage(path);
}

bool SpriteSheetNode::LoadDynamicImage(std::string path) {
  m_dynamicImagePath = std::move(path);
  // The node holds a reference of its own, so releasing it later never takes
  // one another holder of the same image counts on.
  GLTexture* texture = gxGetTextureManager2()->LoadTexture(m_dynamicImagePath.c_str(), false);
  if (texture) m_dynamicImage = texture;
  return texture != nullptr;
}

// Clearing the pointer makes a repeated call harmless and lets PerformDraw go back to the sheet
// frame.
void SpriteSheetNode::ReleaseDynamicImage() {
  if (m_dynamicImage) gxGetTextureManager2()->ReleaseTexture(m_dynamicImage);
  m_dynamicImage = nullptr;
}

void SpriteSheetNode::PerformDraw() {
  // A dynamic image also needs a sheet and a current frame, and its visibility is judged by that
  // frame's regions.
  if (!m_sheet || !m_currentFrame || !IsOnScreen()) return;
  if (!m_dynamicImage) {
    m_currentFrame->Draw(m_worldMatrix);
    return;
  }
  if (!m_dynamicImage->InVRAM()) m_dynamicImage->Prefetch();
  // The quad starts at the origin with the image's own size and full texture range: a 256 by 128
  // image covers 256 by 128 units, whatever offsets the frame's regions have.
  FlashRenderer::instance().AddTexturedQuad(m_dynamicImage, 0, 0, (float)m_dynamicImage->width(),
                                            (float)m_dynamicImage->height(), 0, 0, 1, 1, GL_LINEAR, false);
}
