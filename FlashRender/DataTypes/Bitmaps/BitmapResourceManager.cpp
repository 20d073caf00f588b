/*
 * Holds a table of named image paths and draws an entry by looking its texture up by path. Init
 * sizes the table before XML entries are loaded by index, while LoadBin calls Init itself. On both
 * routes the path passes a contentpath check before it is stored. Pointers from GetAt and
 * GetBitmapResource point into the vector, so they must not be kept across Init, LoadBin or Free.
 */
#include "FlashRender/DataTypes/Bitmaps/BitmapResourceManager.h"

#include "FlashRender/Core/Renderer/FlashRenderer.h"
#include "FlashRender/DataTypes/XmlReaderToolkit.h"
#include "GEBase/ContentPath.h"
#include "GERender/TextureManager.h"

#include <GLES/gl.h>
#include <tinyxml.h>

#include <cstring>

void BitmapResource::Load(const char* name, const char* path) {
  m_name = name ? name : "";
  m_path = path ? path : "";
}

void BitmapResource::Free() {
  m_name.clear();
  m_path.clear();
}

void BitmapResource::Draw(FlashMatrix&) {
  GLTexture* texture = gxGetTextureManager2()->GetTexture(m_path.c_str());
  if (!texture) return;
  texture->Prefetch();
  FlashRenderer::instance().AddTexturedQuad(texture, 0, 0, (float)texture->width(), (float)texture->height(), 0, 0,
                                            1, 1, GL_LINEAR, false);
}

void BitmapResourceManager::Init(int count) { m_resources.assign(count > 0 ? (size_t)count : 0, BitmapResource()); }

void BitmapResourceManager::LoadBitmapResource(int index, const TiXmlElement* element, const char* baseFolder,
                                               const char* source) {
  // An index outside the size given to Init is ignored.
  BitmapResource* resource = GetAt(index);
  if (!resource) return;
  // A picture outside the title folder is left without a path: it draws nothing.
  std::string path;
  contentpath::join(baseFolder ? baseFolder : "", XmlReaderToolkit::GetAttributeStringValue(element, "Path", ""), path,
                    source);
  resource->Load(XmlReaderToolkit::GetAttributeStringValue(element, "Name", ""), path.c_str());
}

BitmapResource* BitmapResourceManager::GetBitmapResource(const char* name) {
  if (!name) return nullptr;
  for (BitmapResource& r : m_resources)
    if (std::strcmp(r.GetName(), name) == 0) return &r;
  return nullptr;
}

bool BitmapResourceManager::SaveBin(FlashBinaryWriter& w) const {
  w << (std::uint32_t)m_resources.size();
  // The path is written already joined to its folder, which is why LoadBin checks it with
  // allowJoined and does not join it again.
  for (const BitmapResource& r : m_resources) w << r.GetName() << r.GetPath();
  return true;
}

bool BitmapResourceManager::LoadBin(FlashBinaryReader& r, const std::string& folder, const char* source) {
  int count = 0;
  if (!FlashBinary::ReadCount(r, count, FlashBinary::kMinEntryBytes)) return false;
  Init(count);
  for (BitmapResource& resource : m_resources) {
    std::string name, path;
    // On a false return the table keeps its full count, with the entries not yet reached left
    // empty.
    if (!r.Read(name) || !r.Read(path)) return false;
    // A refused path does not fail the load: the entry keeps its name and its index.
    if (!contentpath::allowJoined(folder, path, source)) path.clear();
    resource.Load(name.c_str(), path.c_str());
  }
  return true;
}
