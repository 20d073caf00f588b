#pragma once
// Tiled texture banks: many images cut into 16 x 16 tiles whose non-empty
// tiles are packed into shared texture pages. A page is a grid of 18 x 18
// cells, each holding one tile inside a one-pixel frame. A map file names, for
// each image path, the bank file and the image's index in it; banks load on
// first use and stay in a cache, page textures load with the images that use
// them and are shared by them.
//
// The flat interface (Tix_ functions) is the whole service: open the map,
// load images into handles, draw them (with a cache of their geometry), hit
// test them, release them. Everything runs on the main thread.
#include "GEBase/Math/BaseDataType.h"
#include "GEBase/Math/GcCache.h"
#include "GEBase/SharedPtr.h"
#include "GEBase/Singleton.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GLTexture;

// Holder of one page texture, shared by the bank's page slot. `uses` counts
// the loaded images that need the page; the holder's last owner releases the
// texture to the texture manager.
struct RawTextureObj {
  GLTexture* texture;
  std::uint32_t uses;
};

namespace TilingTexture {
struct TiTilingTextureBank;
}

// The last owner of a page holder gives the texture back to the texture
// manager; the last owner of a bank frees it with its images and pages.
// Declared before any use, so no translation unit makes the generic ones.
template <>
void SharedPtr<RawTextureObj>::destroy();
template <>
void SharedPtr<TilingTexture::TiTilingTextureBank>::destroy();

namespace TilingTexture {

// One tile of an image: which page cell holds it and where it lies in the
// image. Also the tile layout of the sprite layer files.
struct TiTextureTileInfo {
  std::uint32_t page : 10;
  std::uint32_t cellColumn : 4;
  std::uint32_t cellRow : 4;
  std::uint32_t tileColumn : 7;
  std::uint32_t tileRow : 7;
};
static_assert(sizeof(TiTextureTileInfo) == 4, "a tile entry is one 32-bit word");

// Pixel geometry of page cells and tiles.
constexpr int kTileSize = 16;
constexpr int kCellSize = 18;
constexpr unsigned kMaxPages = 1024;

struct TiPageRun {
  std::uint16_t page;
  std::uint16_t firstTile;  // index into the image's sorted tile array
  std::uint16_t tileCount;
};

// One image of a bank. Owns its tile and run arrays.
struct TiTextureInfo {
  std::uint16_t paddedWidth = 0;  // rounded up to whole tiles
  std::uint16_t paddedHeight = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t tileCount = 0;
  std::uint16_t pageCount = 0;  // distinct pages used
  std::uint32_t pageSet[kMaxPages / 32] = {};
  TiTextureTileInfo* tiles = nullptr;  // sorted by page after loading
  TiPageRun* pageRuns = nullptr;       // ascending page order

  TiTextureInfo() = default;
  ~TiTextureInfo();
  TiTextureInfo(const TiTextureInfo&) = delete;
  TiTextureInfo& operator=(const TiTextureInfo&) = delete;

  bool usesPage(unsigned page) const { return page < kMaxPages && (pageSet[page / 32] >> (page % 32)) & 1u; }
  void addPage(unsigned page) { pageSet[page / 32] |= 1u << (page % 32); }
  // Builds the page count and the page runs of a freshly read record.
  void computeCellRect();
};

struct TiTilingTextureBank {
  std::uint32_t magic = 0;
  std::uint32_t imageCount = 0;
  std::uint32_t word3 = 0;
  std::uint32_t word4 = 0;
  std::string directory;  // up to and including the last "/"
  std::string baseName;   // file name without its last extension
  TiTextureInfo** images = nullptr;
  SharedPtr<RawTextureObj>* pageSlots = nullptr;  // made by the first image load
  std::uint32_t pageCount = 0;  // one more than the largest page index

  TiTilingTextureBank() = default;
  ~TiTilingTextureBank();
  TiTilingTextureBank(const TiTilingTextureBank&) = delete;
  TiTilingTextureBank& operator=(const TiTilingTextureBank&) = delete;

  // Loads (or shares) every page texture of image `image`.
  bool LoadTextureByIndex(unsigned image, bool withAlphaMask);
  // The page name "<directory><base name>_page<p>" (no extension); false
  // when it does not fit the 260-byte name buffer.
  bool pageName(unsigned page, char (&out)[260]) const;
  void destroyPageSlots();
};

// Reads a bank file into a new bank held by out (emptied first). 0, or
// 0x80004005 for a file that does not open or is damaged.
int Tix_LoadBank(const char* path, SharedPtr<TiTilingTextureBank>& out);
// The same from bytes in memory; path gives the directory and base name.
int Tix_LoadBankFromMemory(const void* data, std::size_t size, const char* path,
                           SharedPtr<TiTilingTextureBank>& out);

class TilingMapFile {
public:
  struct TALInfo {
    std::string bankFile;  // relative to the directory of the image key
    int imageIndex = 0;
    SharedPtr<TiTilingTextureBank> bank;  // empty until first looked up
  };

  TilingMapFile() = default;
  ~TilingMapFile() { CloseFile(); }
  TilingMapFile(const TilingMapFile&) = delete;
  TilingMapFile& operator=(const TilingMapFile&) = delete;

  bool OpenFile(const char* path);
  // The same from the bytes of a map file.
  bool OpenFromMemory(const void* data, std::size_t size);
  bool CloseFile();
  // The entry of an image path with its bank loaded, or null.
  TALInfo* Find(const std::string& name);
  // The image key of a name: "../" folded, the root prefix and one separator
  // cut. False when the name is too short to have one.
  bool keyOf(const std::string& name, std::string& key) const;

  bool isOpen() const { return mOpen; }
  const std::string& rootPrefix() const { return mRootPrefix; }
  std::size_t entryCount() const { return mEntries.size(); }
  std::size_t bankCacheSize() const { return mBankCache.size(); }
  // Empties the bank cache and every entry's bank.
  void dropBanks();

  std::string mBasePath;

private:
  std::map<std::string, TALInfo*> mEntries;
  std::map<std::string, SharedPtr<TiTilingTextureBank>> mBankCache;
  std::string mRootPrefix;
  bool mOpen = false;
};

extern TilingMapFile g_TilingMapFile;

namespace TiTexture {
extern std::uint32_t uInstanceIdGenerator;
}

}  // namespace TilingTexture

// A loaded image: keeps its bank alive.
struct _TiTexture {
  SharedPtr<TilingTexture::TiTilingTextureBank> bank;
  int imageIndex = 0;
  std::uint32_t instanceId = 0;
};

typedef Fixed TixFloat;

int Tix_LoadDataBase(const char* basePath, const char* mapFile);
int Tix_UnloadDataBase();
bool Tix_IsFileExist(const char* name);
int Tix_Load(const char* name, _TiTexture** out, bool withAlphaMask);
int Tix_Release(_TiTexture* texture);
int Tix_GetSize(_TiTexture* texture, unsigned* width, unsigned* height);
bool Tix_IsOpaque(_TiTexture* texture, unsigned x, unsigned y, bool exact);

// ---- drawing and the geometry cache

// Size modes of Tix_Draw.
enum : unsigned {
  TIX_SIZE_NORMAL = 0,
  TIX_SIZE_NORMAL_1 = 1,
  TIX_SIZE_CENTER = 2,
  TIX_SIZE_STRETCH = 4,
  TIX_SIZE_STRETCH_MAINTAIN_ASPECT = 8,
  TIX_SIZE_STRETCH_CENTER_MAINTAIN_ASPECT = 16,
};

// The parameters a draw's geometry depends on; compared as raw bytes.
struct TixDrawParams {
  std::uint32_t instanceId;
  TixFloat width;
  TixFloat height;
  std::uint32_t sizeMode;
};
static_assert(sizeof(TixDrawParams) == 16, "draw parameters have no gaps");
extern TixDrawParams GTixDrawParams;

// Recorded quads of one page run: positions and texture coordinates, 16.16.
struct TixBatchInfo {
  int vertexCount;
  int vertexCapacity;
  std::int32_t* positions;
  std::int32_t* texCoords;
  static std::uint32_t memUsed;
  static TixBatchInfo* create(int tileCount);
  static void free(TixBatchInfo* info);
};

typedef std::vector<TixBatchInfo*> TixBatchData;

struct GcTixComparisonStrategy : GcBytewiseEqual<TixDrawParams> {
  unsigned int hash(const TixDrawParams& p) const;
};
struct GcTixGenerationStrategy : GcLinearGeneration<unsigned int, unsigned int, 30> {
  unsigned int now() const;
};
struct GcTixSweepingStrategy {
  // A sweep is due when 512 KiB of geometry is held or 200 frames passed.
  bool sweepable();
  static unsigned int past;
  static bool pastSet;
};
struct GcReleaseTixStrategy {
  void release(TixBatchData*& data) const;
};

class TixGcCacheManager
    : public GcCache<TixDrawParams, TixBatchData*, unsigned int, GcTixComparisonStrategy, unsigned int,
                     GcTixGenerationStrategy, true, GcTixSweepingStrategy, GcReleaseTixStrategy>,
      public Singleton<TixGcCacheManager, Tag_Singleton_Auto> {
public:
  TixGcCacheManager() { setEnabled(true); }
};

int Tix_Draw(_TiTexture* texture, TixFloat width, TixFloat height, unsigned int sizeMode);
TixBatchData* Tix_GetCurrentBatchData(bool* isNew);
void Tix_SweepCache();
