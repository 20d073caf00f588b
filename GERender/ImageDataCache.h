#pragma once
// The decoded-image cache: per image file, a copy of exactly what was
// uploaded to GL (parameters, pixel bytes, hit-test mask), so that a texture
// evicted by the memory budget can be uploaded again without opening and
// decoding its file. Off unless configuration switches it on; holds at most a
// configured number of bytes; forgets entries unused for 30 frames per
// generation. Main thread only.
//
// A texture reload: ImgCacheGuard for its whole duration; Imgc_Cache(path);
// upload from Imgc_GetCurrent when it offers an item that is not new;
// otherwise decode, upload and fill the item when it is new.
#include "GEBase/Math/GcCache.h"
#include "GEBase/Singleton.h"

#include <cstdint>
#include <string>

class Bitset;

struct ImgCacheItem {
  std::int32_t level = 0;
  unsigned internalFormat = 0;
  unsigned width = 0;
  unsigned height = 0;
  std::int32_t border = 0;
  unsigned format = 0;
  unsigned type = 0;
  unsigned char* data = nullptr;  // copy of the uploaded bytes, owned
  unsigned dataBytes = 0;
  bool compressed = false;
  Bitset* mask = nullptr;  // copy of the texture's hit-test mask, owned
  std::int32_t formatCode = -1;
  std::int32_t paletteKind = 0;

  ImgCacheItem() = default;
  // Frees both copies and takes them off the memory count.
  ~ImgCacheItem();
  ImgCacheItem(const ImgCacheItem&) = delete;
  ImgCacheItem& operator=(const ImgCacheItem&) = delete;

  // Keep a copy of the uploaded bytes / of the mask, counted in the memory
  // use. False when the copy cannot be allocated.
  bool SetData(const void* bytes, unsigned count);
  // Keeps `bytes` itself (allocated with RH_ALLOC, now the item's), counted
  // as `count` bytes: the upload's buffer when nothing else needs it.
  void AdoptData(void* bytes, unsigned count);
  void SetMask(const Bitset& source);

private:
  // Free one copy and take it off the memory count.
  void dropData();
  void dropMask();
};

// Bytes held by all items; changed only through Imgc_UpdateMemSize.
extern std::int32_t GImgMemoryUsed;
extern unsigned GImgMaxMemory;
extern ImgCacheItem* GImgCurCacheItem;
extern bool GImgcCached;
extern bool GImgcForceSweep;

// Set by a texture reload for its whole duration.
struct ImgCacheGuard {
  static bool s_bCaching;
  ImgCacheGuard() { s_bCaching = true; }
  ~ImgCacheGuard() { s_bCaching = false; }
};

// Blocks are found by a hash of the path and told apart by its text.
struct GcCompareStrategy {
  unsigned hash(const std::string& path) const;
  bool equal(const std::string& a, const std::string& b) const { return a == b; }
};

// Time in frames; a generation lives 30 frames of disuse, up to generation 32.
struct GcImgcGenerationStrategy {
  typedef std::int32_t Generation;
  static const Generation kMaxGeneration = 32;
  int now() const;
  int lifetime(Generation g) const { return 30 * g; }
};

// Sweep when forced, or at most once per 1000 frames once three quarters of
// the memory limit are used.
struct GcImgcSweepingStrategy {
  bool sweepable();
};

struct GcReleaseImgcStrategy {
  void release(ImgCacheItem*& item) const;
};

typedef GcCache<std::string, ImgCacheItem*, unsigned int, GcCompareStrategy, int, GcImgcGenerationStrategy, true,
                GcImgcSweepingStrategy, GcReleaseImgcStrategy>
    ImgcGcCacheManager;

// The cache object, built on first use.
ImgcGcCacheManager& Imgc_Manager();

void Imgc_SetEnable(bool enable);
// Only while nothing is held.
void Imgc_SetMaxMemory(unsigned bytes);
int Imgc_UpdateMemSize(int delta);
// Makes the path's item current, creating it when there is room; 0 when the
// cache is disabled, else 1.
int Imgc_Cache(const std::string& path);
ImgCacheItem* Imgc_GetCurrent(bool* isNew);
void Imgc_Clear();
void Imgc_Sweep();
