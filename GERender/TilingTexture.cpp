/*
 * Serves images that are cut into tiles and packed into shared page textures. The map file turns
 * an image name into a bank file and an image index; Find loads that bank on first use and keeps
 * it cached by path. Tix_Load then has the bank load the pages the image needs and returns a
 * handle that shares ownership of the bank. Each page slot counts the loads using it, and
 * Tix_Release lowers those counts until the page texture goes back to the texture manager. The map
 * must be opened with Tix_LoadDataBase before names can be found.
 */
#include "GERender/TilingTexture.h"

#include "GEBase/Trace.h"
#include "GERender/ByteReader.h"
#include "GERender/GLTexture.h"
#include "GERender/RenderAlloc.h"
#include "GERender/TextureManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kBankMagic = 0x5354414C;  // "LATS"
constexpr int kFail = (int)0x80004005;
// Every string of the map file is read into a buffer of this many bytes.
constexpr int kMapStringBuffer = 260;

}  // namespace

// ---------------------------------------------------------------- shared owners

template <>
void SharedPtr<RawTextureObj>::destroy() {
  // The texture reference is given back first, while the record naming it still exists. The record
  // came from rhNew and must return through rhDelete; the counter is freed with plain delete.
  if (pRep && pRep->texture) gxGetTextureManager2()->ReleaseTexture(pRep->texture);
  rhDelete(pRep);
  delete pRefCount;
}

template <>
void SharedPtr<TilingTexture::TiTilingTextureBank>::destroy() {
  rhDelete(pRep);
  delete pRefCount;
}

namespace TilingTexture {

TilingMapFile g_TilingMapFile;

namespace TiTexture {
std::uint32_t uInstanceIdGenerator = 0;
}

// ---------------------------------------------------------------- image records

TiTextureInfo::~TiTextureInfo() {
  RH_MemFree(tiles);
  RH_MemFree(pageRuns);
}

// Sorts the tiles by page and describes each page's stretch as one run. Tiles on pages 2, 0, 2
// become 0, 2, 2 with two runs: page 0 from tile 0 with one tile, page 2 from tile 1 with two.
void TiTextureInfo::computeCellRect() {
  if (tileCount == 0 || !tiles) return;
  unsigned pages = 0;
  // The run array is sized from the bits in pageSet, so addPage must have been called for every
  // tile before this; a page without its bit would make the loop below write past the array.
  for (std::uint32_t word : pageSet) pages += (unsigned)__builtin_popcount(word);
  pageCount = (std::uint16_t)pages;
  // Order within one page is free; a stable sort keeps the file's order.
  std::stable_sort(tiles, tiles + tileCount,
                   [](const TiTextureTileInfo& a, const TiTextureTileInfo& b) { return a.page < b.page; });
  RH_MemFree(pageRuns);
  pageRuns = (TiPageRun*)RH_ALLOC(sizeof(TiPageRun) * pages);
  // The loader recognises this failure by tiles present with null pageRuns and rejects the bank.
  if (!pageRuns) {
    pageCount = 0;
    return;
  }
  // The tile counts are only incremented below, so they have to start at zero.
  std::memset(pageRuns, 0, sizeof(TiPageRun) * pages);
  int run = -1;
  for (unsigned i = 0; i < tileCount; ++i) {
    // run < 0 is tested first because the first tile has no predecessor to compare with.
    if (run < 0 || tiles[i].page != tiles[i - 1].page) {
      ++run;
      pageRuns[run].page = (std::uint16_t)tiles[i].page;
      pageRuns[run].firstTile = (std::uint16_t)i;
    }
    ++pageRuns[run].tileCount;
  }
}

// ---------------------------------------------------------------- banks

TiTilingTextureBank::~TiTilingTextureBank() {
  // Each page slot still holding a texture gives it back.
  destroyPageSlots();
  // After a load that broke off, the tail of the array still holds the nulls it was filled with;
  // rhDelete skips them.
  if (images) {
    for (std::uint32_t i = 0; i < imageCount; ++i) rhDelete(images[i]);
    RH_MemFree(images);
  }
}

// The slots were constructed in place, so each is destroyed by hand before the block is freed. The
// count must match the one used for allocation in LoadTextureByIndex. The null pointer left behind
// lets a later load build the array anew.
void TiTilingTextureBank::destroyPageSlots() {
  if (!pageSlots) return;
  const std::uint32_t slots = pageCount ? pageCount : 1;
  for (std::uint32_t p = 0; p < slots; ++p) pageSlots[p].~SharedPtr<RawTextureObj>();
  RH_MemFree(pageSlots);
  pageSlots = nullptr;
}

// Directory "ui/", base name "menu" and page 3 give "ui/menu_page3". There is no extension,
// because LoadTextureNoExpand tries the known ones. False means the name did not fit.
bool TiTilingTextureBank::pageName(unsigned page, char (&out)[260]) const {
  int n = std::snprintf(out, sizeof out, "%s%s_page%d", directory.c_str(), baseName.c_str(), (int)page);
  return n >= 0 && n < (int)sizeof out;
}

namespace {

// The page texture again, now with its alpha mask: loaded as a texture of its
// own (the manager would hand back the listed one) and its content exchanged
// with the page texture's, so everyone holding the page sees the mask.
bool reloadWithMask(GLTexture* page) {
  // This temporary texture comes from plain new and never enters the manager's map, so it is
  // removed with delete here and not through ReleaseTexture. The contents are swapped only after a
  // successful load; otherwise the page keeps what it had.
  GLTexture* masked = new GLTexture(true, 10);
  const bool ok = masked->LoadFromfile(page->path().c_str()) == TEX_OK;
  if (ok) page->Swap(masked);
  masked->MarkDiscard();
  masked->Release();
  delete masked;
  return ok;
}

}  // namespace

bool TiTilingTextureBank::LoadTextureByIndex(unsigned image, bool withAlphaMask) {
  if (!images || image >= imageCount) return false;
  // The slot array is made on the first load and again after Tix_Release has dropped it. A bank
  // without pages still gets one slot, so the size is never zero.
  if (!pageSlots) {
    const std::uint32_t slots = pageCount ? pageCount : 1;
    pageSlots = (SharedPtr<RawTextureObj>*)RH_ALLOC(sizeof(SharedPtr<RawTextureObj>) * slots);
    if (!pageSlots) return false;
    for (std::uint32_t p = 0; p < slots; ++p) new (&pageSlots[p]) SharedPtr<RawTextureObj>();
  }
  const TiTextureInfo* info = images[image];
  for (unsigned p = 0; p < pageCount; ++p) {
    if (!info->usesPage(p)) continue;
    char name[260];
    if (!pageName(p, name)) return false;
    RawTextureObj* held = pageSlots[p].get();
    GLTexture* texture = gxGetTextureManager2()->LoadTextureNoExpand(name, nullptr, nullptr, withAlphaMask);
    if (!texture) return false;
    // The manager may return a page that was listed earlier without a mask. If the reload fails
    // too, the page is still used; Tix_IsOpaque then treats its tiles as opaque.
    if (withAlphaMask && !texture->alphaMask() && !reloadWithMask(texture)) {
      TraceCategoryGuard guard(0xFFFFFFFFu);
      trace("TilingTexture", 370, false, true, false, "Tix : LoadTextureByIndex width mask failed!");
    }
    if (!held) {
      RawTextureObj* obj = rhNew<RawTextureObj>();
      if (!obj) {
        gxGetTextureManager2()->ReleaseTexture(texture);
        return false;
      }
      // The first user hands its manager reference to the slot. A second image on the same page
      // raises uses to 2 and returns its own reference, so the slot holds one however many images
      // share the page.
      obj->texture = texture;
      obj->uses = 1;
      pageSlots[p] = SharedPtr<RawTextureObj>(obj);
    } else {
      // The slot keeps one manager reference for all its users: the one this
      // load took goes back.
      if (held->texture == texture) ++held->uses;
      gxGetTextureManager2()->ReleaseTexture(texture);
    }
  }
  return true;
}

int Tix_LoadBankFromMemory(const void* data, std::size_t size, const char* path,
                           SharedPtr<TiTilingTextureBank>& out) {
  // Emptied first and filled only at the end, so a failed load leaves the caller with no bank.
  out = SharedPtr<TiTilingTextureBank>();
  ByteReader in(data, size);
  std::uint32_t magic = 0, count = 0, word3 = 0, word4 = 0;
  if (!in.u32(magic) || magic != kBankMagic) return kFail;
  if (!in.u32(count) || !in.u32(word3) || !in.u32(word4) || word3 < 2) return kFail;
  // An image record takes at least 10 bytes: a larger count is a lie.
  if (count > in.remaining() / 10) return kFail;

  TiTilingTextureBank* bank = rhNew<TiTilingTextureBank>();
  if (!bank) return kFail;
  // From here the holder owns the bank, and every failing return below frees it with all the
  // records read so far.
  SharedPtr<TiTilingTextureBank> holder(bank);
  bank->magic = magic;
  bank->word3 = word3;
  bank->word4 = word4 ? word4 : 16;
  bank->images = (TiTextureInfo**)RH_ALLOC(sizeof(TiTextureInfo*) * (count ? count : 1));
  if (!bank->images) return kFail;
  bank->imageCount = count;
  // The bank's destructor walks all imageCount entries, so they must be null before the first
  // record can fail.
  for (std::uint32_t i = 0; i < count; ++i) bank->images[i] = nullptr;

  for (std::uint32_t i = 0; i < count; ++i) {
    TiTextureInfo* info = rhNew<TiTextureInfo>();
    if (!info) return kFail;
    bank->images[i] = info;
    if (!in.u16(info->paddedWidth) || !in.u16(info->paddedHeight) || !in.u16(info->width) ||
        !in.u16(info->height) || !in.u16(info->tileCount))
      return kFail;
    // A tile takes five bytes: with 23 bytes left, at most 23 / 5 = 4 tiles are accepted. This
    // also bounds the allocation that follows.
    if (info->tileCount > in.remaining() / 5) return kFail;
    if (info->tileCount) {
      info->tiles = (TiTextureTileInfo*)RH_ALLOC(sizeof(TiTextureTileInfo) * info->tileCount);
      if (!info->tiles) return kFail;
    }
    for (unsigned t = 0; t < info->tileCount; ++t) {
      std::uint8_t b[5] = {};
      // The result needs no test, since the count check above has made sure that five bytes remain
      // for each tile.
      in.bytes(b, 5);
      TiTextureTileInfo& tile = info->tiles[t];
      tile.page = b[0];
      // Only the low bits count: cells lie in 0 to 15 and tile positions in 0 to 127, so a byte
      // 0x13 gives cell column 3 and 0x85 gives tile column 5.
      tile.cellColumn = b[1] & 0x0F;
      tile.cellRow = b[2] & 0x0F;
      tile.tileColumn = b[3] & 0x7F;
      tile.tileRow = b[4] & 0x7F;
      info->addPage(tile.page);
      // The bank's page count is the highest page number plus one, not the number of pages used:
      // pages 0 and 4 give five slots, indexed directly by page.
      if (bank->pageCount < tile.page + 1u) bank->pageCount = tile.page + 1u;
    }
    // Runs only once all tiles are read and their page bits set.
    info->computeCellRect();
    if (info->tileCount && !info->pageRuns) return kFail;
  }

  std::string copy(path ? path : "");
  std::replace(copy.begin(), copy.end(), '\\', '/');
  const std::size_t slash = copy.rfind('/');
  bank->directory = slash == std::string::npos ? std::string() : copy.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? copy : copy.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  bank->baseName = dot == std::string::npos ? file : file.substr(0, dot);
  out = holder;
  return 0;
}

int Tix_LoadBank(const char* path, SharedPtr<TiTilingTextureBank>& out) {
  out = SharedPtr<TiTilingTextureBank>();
  if (!path) return kFail;
  std::string copy(path);
  std::replace(copy.begin(), copy.end(), '\\', '/');
  std::vector<unsigned char> bytes;
  if (!readFileBytes(copy.c_str(), bytes)) return kFail;
  return Tix_LoadBankFromMemory(bytes.data(), bytes.size(), copy.c_str(), out);
}

// ---------------------------------------------------------------- the map

namespace {

// A string is a signed 16-bit length followed by that many bytes, without a terminator. Lengths 0
// to 259 are accepted, and the length is checked against the remaining data before any byte is
// copied.
bool readMapString(ByteReader& in, std::string& out) {
  std::int16_t length = 0;
  if (!in.s16(length) || length < 0 || length >= kMapStringBuffer) return false;
  if ((std::size_t)length > in.remaining()) return false;
  out.assign((const char*)in.here(), (std::size_t)length);
  in.skip((std::size_t)length);
  return true;
}

}  // namespace

bool TilingMapFile::OpenFile(const char* path) {
  CloseFile();
  if (!path) return false;
  std::vector<unsigned char> bytes;
  if (!readFileBytes(path, bytes)) return false;
  return OpenFromMemory(bytes.data(), bytes.size());
}

bool TilingMapFile::OpenFromMemory(const void* data, std::size_t size) {
  CloseFile();
  ByteReader in(data, size);
  std::uint16_t count = 0;
  std::string prefix;
  bool ok = in.u16(count) && readMapString(in, prefix);
  for (unsigned i = 0; ok && i < count; ++i) {
    std::string bankFile, key;
    std::int16_t index = 0;
    ok = readMapString(in, bankFile) && readMapString(in, key) && in.s16(index);
    // Covers two cases: after a failed read the loop condition ends the loop, and for a repeated
    // key the entry is skipped although its fields have been consumed.
    if (!ok || mEntries.count(key)) continue;  // the first entry of a key wins
    TALInfo* info = new TALInfo();
    info->bankFile = bankFile;
    info->imageIndex = index;
    mEntries[key] = info;
  }
  // The map opens completely or not at all: entries made before the damage are deleted again, and
  // the prefix and mOpen are set only after this test.
  if (!ok) {
    GE_TRACE("TilingTexture", "Tix : the tile map is damaged and stays closed");
    CloseFile();
    return false;
  }
  mRootPrefix = prefix;
  mOpen = true;
  return true;
}

// Deletes the entries, so pointers returned by Find end here. A bank still held by a _TiTexture
// lives on through that handle's own SharedPtr.
bool TilingMapFile::CloseFile() {
  for (auto& entry : mEntries) delete entry.second;
  mEntries.clear();
  mBankCache.clear();
  mOpen = false;
  return true;
}

// The cache and the entries both own banks, so both must let go. The map stays open, and Find
// loads a bank again when it is next needed.
void TilingMapFile::dropBanks() {
  mBankCache.clear();
  for (auto& entry : mEntries) entry.second->bank = SharedPtr<TiTilingTextureBank>();
}

bool TilingMapFile::keyOf(const std::string& name, std::string& key) const {
  std::string folded(name);
  for (;;) {
    const std::size_t p = folded.find("../");
    if (p == std::string::npos || p <= 2) break;
    // Searching from p - 2 steps over the slash just before "../" and finds the one before the
    // parent folder. In "a/b/../c", p is 4 and s is 1; erasing 5 characters from 1 leaves "a/c". A
    // name without such an earlier slash, like "b/../c", stays as it is.
    const std::size_t s = folded.rfind('/', p - 2);
    if (s == std::string::npos) break;
    folded.erase(s, p + 2 - s);
  }
  // Only the prefix length is used and its text is not compared, so names must begin with the root
  // prefix and a separator: with prefix "data", "data/ui/a" gives the key "ui/a".
  const std::size_t cut = mRootPrefix.size() + 1;
  if (folded.size() < cut) return false;
  key = folded.substr(cut);
  return true;
}

TilingMapFile::TALInfo* TilingMapFile::Find(const std::string& name) {
  if (!mOpen) return nullptr;
  std::string key;
  if (!keyOf(name, key)) return nullptr;
  auto it = mEntries.find(key);
  if (it == mEntries.end()) return nullptr;
  TALInfo* info = it->second;
  if (!info->bank.isNull()) return info;
  const std::size_t slash = key.rfind('/');
  // The bank lies in the folder of the key: base "res/", key "ui/a" and bank file "menu.bin" give
  // "res/ui/menu.bin".
  std::string bankPath = mBasePath + (slash == std::string::npos ? std::string() : key.substr(0, slash + 1)) +
                         info->bankFile;
  // Entries naming the same bank file share one bank, and with it one set of page slots and use
  // counts.
  auto cached = mBankCache.find(bankPath);
  if (cached != mBankCache.end()) {
    info->bank = cached->second;
    return info;
  }
  SharedPtr<TiTilingTextureBank> bank;
  if (Tix_LoadBank(bankPath.c_str(), bank) < 0) return nullptr;  // retried on the next lookup
  mBankCache[bankPath] = bank;
  info->bank = bank;
  return info;
}

}  // namespace TilingTexture

// ---------------------------------------------------------------- flat interface

using namespace TilingTexture;

int Tix_LoadDataBase(const char* basePath, const char* mapFile) {
  if (g_TilingMapFile.isOpen()) return kFail;
  std::string path = std::string(basePath ? basePath : "") + (mapFile ? mapFile : "");
  // Joined to file names without a separator, here and in Find, so a base path that names a folder
  // has to end with a slash.
  g_TilingMapFile.mBasePath = basePath ? basePath : "";
  g_TilingMapFile.OpenFile(path.c_str());
  return 0;
}

int Tix_UnloadDataBase() {
  g_TilingMapFile.CloseFile();
  return 0;
}

namespace {

// The entry of name when its bank holds the entry's image.
TilingMapFile::TALInfo* findLoadable(const char* name) {
  if (!name) return nullptr;
  TilingMapFile::TALInfo* info = g_TilingMapFile.Find(name);
  if (!info || info->bank.isNull() || !info->bank->images) return nullptr;
  // The cast also refuses negative indices: -1 becomes 4294967295, beyond any real count.
  if ((unsigned)info->imageIndex >= info->bank->imageCount) return nullptr;
  return info;
}

}  // namespace

bool Tix_IsFileExist(const char* name) { return findLoadable(name) != nullptr; }

int Tix_Load(const char* name, _TiTexture** out, bool withAlphaMask) {
  if (!out) return kFail;
  TilingMapFile::TALInfo* info = findLoadable(name);
  if (!info) return kFail;
  if (!info->bank->LoadTextureByIndex((unsigned)info->imageIndex, withAlphaMask)) return kFail;
  _TiTexture* handle = rhNew<_TiTexture>();
  if (!handle) return kFail;
  // Sharing the bank keeps its image records and page slots alive until Tix_Release, even if the
  // map is closed in between.
  handle->bank = info->bank;
  handle->imageIndex = info->imageIndex;
  handle->instanceId = TiTexture::uInstanceIdGenerator++;
  *out = handle;
  return 0;
}

// Undoes one Tix_Load. With two images on a page, the first release lowers uses from 2 to 1; the
// second empties the slot, which returns the page texture to the manager.
int Tix_Release(_TiTexture* texture) {
  if (!texture) return 0;
  TiTilingTextureBank* bank = texture->bank.get();
  if (bank && bank->images && bank->pageSlots) {
    const TiTextureInfo* info = bank->images[texture->imageIndex];
    for (unsigned p = 0; p < bank->pageCount; ++p) {
      if (!info->usesPage(p) || bank->pageSlots[p].isNull()) continue;
      RawTextureObj* obj = bank->pageSlots[p].get();
      if (obj->uses > 1) {
        --obj->uses;
      } else {
        obj->uses = 0;
        bank->pageSlots[p] = SharedPtr<RawTextureObj>();
      }
    }
    // Once no slot holds a page, the array goes too, and the next load builds it again.
    bool allEmpty = true;
    for (unsigned p = 0; p < bank->pageCount; ++p)
      if (!bank->pageSlots[p].isNull()) allEmpty = false;
    if (bank->pageCount == 0 || allEmpty) bank->destroyPageSlots();
  }
  // Must come last: the handle may be the bank's last owner, and the raw bank pointer used above
  // would then be dangling.
  rhDelete(texture);
  return 0;
}

// Reports the width and height fields, not the padded ones. Either output may be null; without an
// image both are set to 0 and the call fails.
int Tix_GetSize(_TiTexture* texture, unsigned* width, unsigned* height) {
  const TiTextureInfo* info = nullptr;
  if (texture && !texture->bank.isNull() && texture->bank->images) info = texture->bank->images[texture->imageIndex];
  if (width) *width = info ? info->width : 0;
  if (height) *height = info ? info->height : 0;
  return info ? 0 : kFail;
}

bool Tix_IsOpaque(_TiTexture* texture, unsigned x, unsigned y, bool exact) {
  if (!texture || texture->bank.isNull() || !texture->bank->images) return false;
  TiTilingTextureBank* bank = texture->bank.get();
  const TiTextureInfo* info = bank->images[texture->imageIndex];
  if (x >= info->width || y >= info->height) return false;
  // Without exact, a point inside the image rectangle is enough.
  if (!exact) return true;
  if (info->tileCount == 0 || !info->tiles) return false;
  const unsigned column = x / kTileSize, row = y / kTileSize;
  const TiTextureTileInfo* tile = nullptr;
  for (unsigned t = 0; t < info->tileCount && !tile; ++t)
    if (info->tiles[t].tileColumn == column && info->tiles[t].tileRow == row) tile = &info->tiles[t];
  if (!tile) return false;  // missing tiles are fully transparent
  if (!bank->pageSlots || tile->page >= bank->pageCount || bank->pageSlots[tile->page].isNull()) return false;
  GLTexture* page = bank->pageSlots[tile->page]->texture;
  if (!page) return false;
  // A page without a mask cannot be tested by pixel, so the whole tile counts as opaque.
  if (!page->alphaMask()) return true;
  // Turns the image position into a page position; the + 1 steps over the first pixel column and
  // row of the cell. For x = kTileSize + 5 the tile column is 1 and the offset 5; if that tile
  // sits in cell column 2, the page x is 2 * kCellSize + 6.
  return page->GetAlphaMaskValue(kCellSize * tile->cellColumn + 1 + x % kTileSize,
                                 kCellSize * tile->cellRow + 1 + y % kTileSize);
}
