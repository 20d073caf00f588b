#pragma once
// Node kinds of the scene tests and benchmarks.
#include "FlashRender/Core/FlashFactoryManager.h"
#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/DataTypes/Animation/FlashDataInfos.h"
#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/FlashFile.h"
#include "GEBase/File.h"

#include <GLES/gl.h>

namespace flashtest {

// The whole texture over (0, 0)-(width, height) in the node's space;
// accepts the points inside that box.
class QuadNode : public FlashNode {
public:
  QuadNode(GLTexture* texture, float width, float height, int filter = GL_NEAREST)
      : m_texture(texture), m_width(width), m_height(height), m_filter(filter) {}

  void PerformDraw() override {
    FlashRenderer::instance().AddTexturedQuad(m_texture, 0, 0, m_width, m_height, 0, 0, 1, 1, m_filter, false);
  }
  bool HitTest(const Vector& point) override {
    const Vector p = PointToNode(point);
    return p.x >= 0 && p.y >= 0 && p.x < m_width && p.y < m_height;
  }

private:
  GLTexture* m_texture;
  float m_width, m_height;
  int m_filter;
};

// Counts its destructions into a caller's counter.
class CountedNode : public FlashNode {
public:
  explicit CountedNode(int* deleted, const char* name = "") : m_deleted(deleted) { SetName(name); }
  ~CountedNode() override { ++*m_deleted; }

private:
  int* m_deleted;
};

// The layer kind of the scene-file fixtures, fuzz targets and benchmarks:
// the base layer and keyframe records, shown by a plain node.
inline void registerPlainLayer() { FlashFactoryManager::instance().RegisterType<LayerInfos, FlashNode>("PlainLayer"); }

// Builds every scene and animated element of a loaded file and plays each a
// little (the fuzz targets' check that whatever loads also plays).
inline void playEverything(FlashFile& file) {
  for (int i = 0; i < file.GetSceneCount(); ++i) {
    FlashScene* scene = file.CreateScene(file.GetSceneAt(i)->GetName().c_str());
    scene->PlayAnimation(FLASH_LOOP, FLASH_CHILD_STOP_AT_END);
    for (int step = 0; step < 8; ++step) scene->Update(0.3f, false);
    scene->PickNode(FlashNode::Vector{10.0f, 10.0f});
    delete scene;
  }
  for (int i = 0; i < file.GetAnimationCount(); ++i) {
    FlashAnimatedElement* element = file.CreateAnimatedNode(file.GetAnimationAt(i)->GetName());
    element->PlayAnimation(0, FLASH_LOOP);
    for (int step = 0; step < 4; ++step) element->Update(0.5f, false);
    delete element;
  }
}

// Whether the binary form of `file` may be refused on reading: a sheet it
// names has no file (one left out for leading out of the title folder among
// them) or it holds a value no scene could play, as a damaged cache; the XML
// form plays what it can. Any other refusal is a fault of the writer or the
// reader.
inline bool binaryFormMayBeRefused(FlashFile& file) {
  for (const FlashFile::SpriteSheetEntry& e : file.GetSpriteSheetEntries())
    if (!File::isFileExist(e.path.c_str()) && !File::isFileExist(SpriteSheet::BinaryName(e.path).c_str())) return true;
  return !file.UnplayableValue().empty();
}

}  // namespace flashtest
