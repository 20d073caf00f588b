/*
 * Turns a sprite name into an animation set and up to ten image layers, and owns what it loaded.
 * Load reads the set first, because the layer names inside it form the paths of the layer files.
 * readLayer then decodes a layer file into SpriteInfo records and derives from their tiles how
 * many texture pages the layer uses, and Load asks the texture manager for that many pages. A
 * missing or damaged layer file does not fail the load; an unreadable animation set does.
 */
#include "GEBase/Trace.h"
#include "GERender/AnimatedSpriteManager.h"
#include "GERender/ByteReader.h"
#include "GERender/RenderHeader.h"
#include "GERender/TextureManager.h"

#include <cstdio>
#include <memory>

namespace anim2d {

namespace {

constexpr std::uint32_t kLayerMagic = 0x5354414C;  // "LATS"
constexpr std::size_t kPathBuffer = 256;

// Smallest record of each form, to refuse sprite counts the file cannot hold.
std::size_t minimumRecord(std::uint32_t form) {
  // The sizes are the fixed fields of a sprite without tiles: four 32-bit values for form 0, three
  // 16-bit values for form 1, five for form 2. An unknown form yields 1, so readLayer can still
  // divide by it.
  switch (form) {
    case 0: return 16;
    case 1: return 6;
    case 2: return 10;
    default: return 1;
  }
}

// A form-0 sprite: a grid of tiles row by row, tile i at column i mod
// (width / 16), row i div (width / 16).
bool readGridSprite(ByteReader& in, SpriteInfo& sprite) {
  std::uint32_t width, height, ignored, count;
  if (!in.u32(width) || !in.u32(height) || !in.u32(ignored) || !in.u32(count)) return false;
  sprite.width = (std::uint16_t)width;
  sprite.height = (std::uint16_t)height;
  sprite.tileCount = (std::uint16_t)count;
  const unsigned columns = sprite.width / TilingTexture::kTileSize;
  // Each tile takes three 32-bit values, 12 bytes. Testing this before the allocation means the
  // unchecked reads in the loop cannot run out of data.
  if (sprite.tileCount > in.remaining() / 12) return false;
  if (sprite.tileCount && columns == 0) return false;  // narrower than one tile
  if (sprite.tileCount) sprite.tiles = new TilingTexture::TiTextureTileInfo[sprite.tileCount];
  for (unsigned i = 0; i < sprite.tileCount; ++i) {
    std::uint32_t page = 0, column = 0, row = 0;
    in.u32(page);
    in.u32(column);
    in.u32(row);
    TilingTexture::TiTextureTileInfo& tile = sprite.tiles[i];
    tile.page = page & 0x3FF;
    tile.cellColumn = column & 0x0F;
    tile.cellRow = row & 0x0F;
    tile.tileColumn = (i % columns) & 0x7F;
    tile.tileRow = (i / columns) & 0x7F;
  }
  return true;
}

// Forms 1 and 2: every tile names its own place; form 2 has two more values.
bool readPlacedSprite(ByteReader& in, SpriteInfo& sprite, std::uint32_t form) {
  if (!in.u16(sprite.width) || !in.u16(sprite.height)) return false;
  if (form == 2 && (!in.u16(sprite.further1) || !in.u16(sprite.further2))) return false;
  if (!in.u16(sprite.tileCount) || sprite.tileCount > in.remaining() / 5) return false;
  // The mask limits the page number to 0 to 7 in form 1 and 0 to 63 in form 2, which also bounds
  // the page count readLayer derives.
  const unsigned pageMask = form == 1 ? 0x07 : 0x3F;
  if (sprite.tileCount) sprite.tiles = new TilingTexture::TiTextureTileInfo[sprite.tileCount];
  for (unsigned i = 0; i < sprite.tileCount; ++i) {
    std::uint8_t b[5] = {};
    in.bytes(b, 5);
    TilingTexture::TiTextureTileInfo& tile = sprite.tiles[i];
    tile.page = b[0] & pageMask;
    tile.cellColumn = b[1] & 0x0F;
    tile.cellRow = b[2] & 0x0F;
    tile.tileColumn = b[3] & 0x7F;
    tile.tileRow = b[4] & 0x7F;
  }
  return true;
}

// snprintf into a path buffer; false when the path does not fit.
template <class... Args>
bool formatPath(char (&out)[kPathBuffer], const char* format, Args... args) {
  const int n = std::snprintf(out, sizeof out, format, args...);
  return n >= 0 && n < (int)sizeof out;
}

}  // namespace

SpriteInfo::~SpriteInfo() { delete[] tiles; }

void SpriteInfo::computeCellRect() {
  // The limits start inverted so that the first tile sets them. Tiles at (2,1) and (5,3) give
  // columns 2 to 5 and rows 1 to 3; a sprite without tiles keeps its minimum above its maximum.
  minColumn = 255;
  minRow = 255;
  maxColumn = 0;
  maxRow = 0;
  for (unsigned i = 0; i < tileCount; ++i) {
    const TilingTexture::TiTextureTileInfo& tile = tiles[i];
    if (tile.tileColumn < minColumn) minColumn = (std::uint8_t)tile.tileColumn;
    if (tile.tileRow < minRow) minRow = (std::uint8_t)tile.tileRow;
    if (tile.tileColumn > maxColumn) maxColumn = (std::uint8_t)tile.tileColumn;
    if (tile.tileRow > maxRow) maxRow = (std::uint8_t)tile.tileRow;
  }
}

AnimatedSpriteData::AnimatedSpriteData(const char* name) : TManagedItem<std::string>(name ? name : "") {}

AnimatedSpriteData::~AnimatedSpriteData() {
  for (unsigned d = 0; d < kLayerCount; ++d) {
    releaseLayerTextures(d);
    freeLayerSprites(d);
  }
  delete mAnimationSet;
}

void* AnimatedSpriteData::operator new(std::size_t size) {
  void* p = RH_ALLOC((unsigned)size);
  if (!p) throw std::bad_alloc();
  return p;
}

void AnimatedSpriteData::operator delete(void* p) { RH_MemFree(p); }

void AnimatedSpriteData::releaseLayerTextures(unsigned d) {
  for (GLTexture* texture : mTextures[d])
    if (texture) gxGetTextureManager2()->ReleaseTexture(texture);
  mTextures[d].clear();
}

void AnimatedSpriteData::freeLayerSprites(unsigned d) {
  for (SpriteInfo* sprite : mSprites[d]) delete sprite;
  mSprites[d].clear();
}

bool AnimatedSpriteData::loadAnimationSet(const char* name) {
  // The old set goes first and an empty one takes its place, so mAnimationSet is usable even when
  // the file cannot be read.
  delete mAnimationSet;
  mAnimationSet = new AnimationSet();
  char path[kPathBuffer];
  if (!name || !formatPath(path, "%s/%s/%s.anim", AnimatedSpriteDataManager::sPath, name, name)) return false;
  return mAnimationSet->Load(path);
}

bool AnimatedSpriteData::readLayer(unsigned layer, const void* data, std::size_t size) {
  if (layer >= kLayerCount) return false;
  ByteReader in(data, size);
  LayerHeader header{};
  if (!in.u32(header.magic) || header.magic != kLayerMagic) return false;
  if (!in.u32(header.spriteCount) || !in.u32(header.recordForm) || !in.u32(header.fourth)) return false;
  if (header.spriteCount > in.remaining() / minimumRecord(header.recordForm)) return false;

  // Sprites are decoded into locals, and the layer changes only after the last one has been read;
  // an early return frees what was built so far.
  std::vector<std::unique_ptr<SpriteInfo>> sprites(header.spriteCount);
  unsigned pageCount = 0;
  // Another form leaves the slots null and the page count 0, so GetSpriteInfo can return null for
  // an index in range.
  if (header.recordForm <= 2) {
    for (std::unique_ptr<SpriteInfo>& slot : sprites) {
      slot.reset(new SpriteInfo());
      const bool ok = header.recordForm == 0 ? readGridSprite(in, *slot)
                                             : readPlacedSprite(in, *slot, header.recordForm);
      if (!ok) return false;
      slot->computeCellRect();
      // Pages count from 0: tiles on pages 0, 3 and 1 make 4 pages.
      for (unsigned t = 0; t < slot->tileCount; ++t)
        if (slot->tiles[t].page + 1u > pageCount) pageCount = slot->tiles[t].page + 1u;
    }
  }
  freeLayerSprites(layer);
  mHeaders[layer] = header;
  // With the room reserved, push_back cannot throw between release and storage and lose the
  // sprite.
  mSprites[layer].reserve(sprites.size());
  for (std::unique_ptr<SpriteInfo>& slot : sprites) mSprites[layer].push_back(slot.release());
  mPageCount[layer] = pageCount;
  return true;
}

bool AnimatedSpriteData::Load(const char* name) {
  if (!loadAnimationSet(name)) return false;
  for (unsigned d = 0; d < kLayerCount; ++d) {
    const char* layerName = mAnimationSet->layerName(d);
    if (d > 0 && !layerName[0]) continue;
    // readLayer sets the count only on success; without this reset a failed read would request
    // pages by the count of an earlier load.
    mPageCount[d] = 0;
    char path[kPathBuffer];
    std::vector<unsigned char> bytes;
    if (formatPath(path, "%s/%s/%s_%s.tal", AnimatedSpriteDataManager::sPath, name, name, layerName) &&
        readFileBytes(path, bytes) && !readLayer(d, bytes.data(), bytes.size())) {
      GE_TRACE("AnimatedSpriteManager", "anim2d : %s is not a readable layer file", path);
    }
    releaseLayerTextures(d);
    mTextures[d].assign(mPageCount[d], nullptr);
    for (unsigned p = 0; p < mPageCount[d]; ++p) {
      char page[kPathBuffer];
      // A page whose path is too long keeps its null entry, so the other textures stay at the
      // index of their page.
      if (!formatPath(page, "%s/%s/%s_%s_page%d", AnimatedSpriteDataManager::sPath, name, name, layerName, (int)p))
        continue;
      mTextures[d][p] = gxGetTextureManager2()->LoadTextureNoExpand(page, nullptr, nullptr, false);
    }
  }
  return true;
}

GLTexture* AnimatedSpriteData::GetLayerTexture(eImageLayerDefine layer, int page) const {
  // The cast turns a negative layer into a large number, so one comparison rejects both ends.
  if ((unsigned)layer >= kLayerCount || page < 0 || (std::size_t)page >= mTextures[layer].size()) return nullptr;
  return mTextures[layer][page];
}

SpriteInfo* AnimatedSpriteData::GetSpriteInfo(eImageLayerDefine layer, int index) const {
  if ((unsigned)layer >= kLayerCount || index < 0 || (std::size_t)index >= mSprites[layer].size()) return nullptr;
  return mSprites[layer][index];
}

}  // namespace anim2d
