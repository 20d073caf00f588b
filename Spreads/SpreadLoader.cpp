/*
 * Keeps one queue of texture names and an index to the next one to load. OnEnterPage rebuilds the
 * queue from the scene of the spread's current page, leaving out what the texture manager already
 * has; PreparePage, Update and Finish then move the index forward through LoadNextTexture. The
 * page is asked of the spread at each call, so a spread must be set first.
 */
#include "Spreads/SpreadLoader.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "GERender/TextureManager.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "Spreads/Spread.h"

void SpreadLoader::OnEnterPage() {
  ISpreadPage* page = m_spread ? m_spread->GetCurrentPage() : nullptr;
  if (!page) return;
  GE_TRACE("Spreads/SpreadLoader.cpp", "Start Load page textures");
  Clear();
  StringCollection names;
  GetNeededTextures(page, names);
  PopulateTextureList(names);
  GE_TRACE("Spreads/SpreadLoader.cpp", "end Load page textures");
}

// Has to run while the page still has its scene: once SpreadPage::Desactivate has deleted it, no
// names are found and nothing is marked.
void SpreadLoader::OnExitCurrentPage() {
  ISpreadPage* page = m_spread ? m_spread->GetCurrentPage() : nullptr;
  if (!page) return;
  StringCollection names;
  GetNeededTextures(page, names);
  MarkUnusedTextures(names);
}

void SpreadLoader::PreparePage() {
  const std::uint32_t t0 = sys::getTimeMS();
  // The clock is read between textures, so one slow load can overrun the slice.
  while (sys::getTimeMS() - t0 <= kPrepareSliceMs) {
    if (IsComplete()) {
      Clear();
      return;
    }
    LoadNextTexture(true);
  }
}

// False comes back only when textures remain and the floor holds the next one back.
bool SpreadLoader::Update() { return IsComplete() ? true : LoadNextTexture(false); }

void SpreadLoader::Clear() {
  m_nextTexture = 0;
  m_textures.Clear();
}

bool SpreadLoader::LoadNextTexture(bool force) {
  if (IsComplete()) return false;
  GLTextureManager2& textures = *gxGetTextureManager2();
  if (!force && textures.GetFreeVRamSize() <= m_freeVramFloor) return false;
  // An image the loading worker decoded is only uploaded (the manager holds it).
  textures.GetTexture(m_textures.GetAt(m_nextTexture).c_str());
  // Moves on whatever GetTexture gave, so a texture that fails is not tried again and Finish
  // cannot loop on it.
  ++m_nextTexture;
  return true;
}

void SpreadLoader::AddTexture(std::string name) {
  GLTextureManager2& textures = *gxGetTextureManager2();
  if (textures.FindTexture(name))
    textures.GetTexture(name.c_str());  // marks it used again
  else
    m_textures.Add(name);
}

void SpreadLoader::PopulateTextureList(StringCollection& names) {
  for (int i = 0; i < names.Count(); ++i) AddTexture(names.GetAt(i));
}

void SpreadLoader::PopulateTextureList(SpriteSheet* sheet) {
  if (!sheet) return;
  StringCollection names;
  sheet->GetTextureList(names);
  PopulateTextureList(names);
}

void SpreadLoader::GetNeededTextures(Vireo::IBookPage* page, StringCollection& names) {
  if (!page) return;
  if (FlashScene* scene = page->GetFlashScene()) scene->GetNeededTextures(names);
}

void SpreadLoader::MarkUnusedTextures(StringCollection& names) {
  GLTextureManager2& textures = *gxGetTextureManager2();
  for (int i = 0; i < names.Count(); ++i) textures.MarkTextureUnUsed(names.GetAt(i));
}

void SpreadLoader::Finish() {
  while (!IsComplete()) LoadNextTexture(true);
  Clear();
}
