#pragma once
// Streams the textures of the current spread page: queued when the page
// becomes current, released (marked unused, for the texture manager to evict)
// when it is left, loaded in a time-boxed burst before the page starts and
// then at most one per frame while free texture memory stays above a floor.
#include "GEBase/Singleton.h"
#include "GEBase/StringCollection.h"

#include <string>

class Spread;
class SpriteSheet;
namespace Vireo {
class IBookPage;
}

class SpreadLoader : public Singleton<SpreadLoader, Tag_Singleton_Manual> {
public:
  static constexpr int kDefaultFreeVramFloor = 0x100000;
  static constexpr unsigned kPrepareSliceMs = 199;

  SpreadLoader() = default;

  void OnEnterSpread(Spread* spread) { m_spread = spread; }
  void SetSpread(Spread* spread) { m_spread = spread; }
  void OnEnterPage();
  void OnExitCurrentPage();
  // Loads queued textures for up to about 200 ms, the floor not applied.
  void PreparePage();
  // One texture, floor applied; true when the list is complete.
  bool Update();
  bool IsComplete() const { return m_nextTexture == m_textures.Count(); }
  void Clear();
  void PrepareNextPage() { Clear(); }
  bool LoadNextTexture(bool force);
  void AddTexture(std::string name);
  void PopulateTextureList(StringCollection& names);
  // The texture of each page of the sheet; nothing for no sheet.
  void PopulateTextureList(SpriteSheet* sheet);
  void GetNeededTextures(Vireo::IBookPage* page, StringCollection& names);
  void MarkUnusedTextures(StringCollection& names);
  void Finish();

  Spread* GetSpread() const { return m_spread; }
  int GetQueuedCount() const { return m_textures.Count() - m_nextTexture; }
  void SetFreeVramFloor(int bytes) { m_freeVramFloor = bytes; }

private:
  Spread* m_spread = nullptr;
  StringCollection m_textures;
  int m_nextTexture = 0;
  int m_freeVramFloor = kDefaultFreeVramFloor;
};
