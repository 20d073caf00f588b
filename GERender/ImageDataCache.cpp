/*
 * Keeps copies of image bytes and hit-test masks by path, counts what they hold, and decides when
 * a sweep may drop unused ones. Imgc_Cache finds or creates the item for a path and leaves it in
 * GImgCurCacheItem, with GImgcCached telling whether it is new; Imgc_GetCurrent hands it on while
 * an ImgCacheGuard lives. Copies gained or dropped by an item are reported to Imgc_UpdateMemSize,
 * and that total governs both whether new items are admitted and when a sweep may run.
 */
#include "GERender/ImageDataCache.h"

#include "GEBase/System.h"
#include "GERender/Bitset.h"
#include "GERender/RenderHeader.h"

#include <cstring>
#include <new>

std::int32_t GImgMemoryUsed = 0;
unsigned GImgMaxMemory = 8u << 20;
ImgCacheItem* GImgCurCacheItem = nullptr;
bool GImgcCached = false;
bool GImgcForceSweep = false;
bool ImgCacheGuard::s_bCaching = false;

namespace {

// Bytes a mask copy counts for in the memory use.
int maskBytes(const Bitset& mask) { return 4 * mask.wordCount(); }

}  // namespace

ImgCacheItem::~ImgCacheItem() {
  dropMask();
  dropData();
}

void ImgCacheItem::dropData() {
  if (!data) return;
  Imgc_UpdateMemSize(-(int)dataBytes);
  RH_MemFree(data);
  data = nullptr;
}

void ImgCacheItem::dropMask() {
  if (!mask) return;
  Imgc_UpdateMemSize(-maskBytes(*mask));
  delete mask;
  mask = nullptr;
}

bool ImgCacheItem::SetData(const void* bytes, unsigned count) {
  // The copy is made before AdoptData drops the old bytes, so a failed allocation leaves the item
  // as it was. A count of 0 still asks for one byte, so null here means failure only.
  unsigned char* copy = (unsigned char*)RH_ALLOC(count ? count : 1);
  if (!copy) return false;
  std::memcpy(copy, bytes, count);
  AdoptData(copy, count);
  return true;
}

void ImgCacheItem::AdoptData(void* bytes, unsigned count) {
  // Must run first: it subtracts the old dataBytes, which is overwritten below.
  dropData();
  data = (unsigned char*)bytes;
  dataBytes = count;
  Imgc_UpdateMemSize((int)count);
}

void ImgCacheItem::SetMask(const Bitset& source) {
  dropMask();
  mask = new Bitset(source);
  Imgc_UpdateMemSize(maskBytes(*mask));
}

unsigned GcCompareStrategy::hash(const std::string& path) const {
  std::uint32_t h = 0;
  for (unsigned char b : path) h = h * 399283u + b * 131925805u;
  return h;
}

int GcImgcGenerationStrategy::now() const { return (int)sys::getFrameCount(); }

bool GcImgcSweepingStrategy::sweepable() {
  if (GImgcForceSweep) {
    GImgcForceSweep = false;
    return true;
  }
  // With the default limit of 8388608 bytes this gate opens at 6291456.
  if ((std::uint32_t)GImgMemoryUsed < ((GImgMaxMemory * 3) >> 2)) return false;
  // Starts at the first call that gets this far, so the first unforced sweep comes more than 1000
  // frames later.
  static std::uint32_t past = sys::getFrameCount();
  std::uint32_t now = sys::getFrameCount();
  if (now - past > 1000) {
    past = now;
    return true;
  }
  return false;
}

void GcReleaseImgcStrategy::release(ImgCacheItem*& item) const {
  // The current item may be the one going: never leave it dangling.
  if (item == GImgCurCacheItem) {
    GImgCurCacheItem = nullptr;
    GImgcCached = false;
  }
  delete item;
  item = nullptr;
}

ImgcGcCacheManager& Imgc_Manager() { return Singleton<ImgcGcCacheManager, Tag_Singleton_Auto>::instance(); }

void Imgc_SetEnable(bool enable) { Imgc_Manager().setEnabled(enable); }

void Imgc_SetMaxMemory(unsigned bytes) {
  if (GImgMemoryUsed == 0) GImgMaxMemory = bytes;
}

int Imgc_UpdateMemSize(int delta) {
  GImgMemoryUsed += delta;
  return GImgMemoryUsed;
}

int Imgc_Cache(const std::string& path) {
  // Cleared up front, so that a disabled cache or one without room leaves no earlier path's item
  // current.
  GImgCurCacheItem = nullptr;
  GImgcCached = false;
  ImgcGcCacheManager& cache = Imgc_Manager();
  if (!cache.isEnabled()) return 0;
  if (ImgcGcCacheManager::GcBlock* block = cache.find(path)) {
    GImgCurCacheItem = block->value;
    return 1;
  }
  if ((std::uint32_t)GImgMemoryUsed < GImgMaxMemory) {
    // The insert runs the triggered sweep; the new block is not idle and stays.
    ImgCacheItem* item = new ImgCacheItem();
    GImgCurCacheItem = item;
    GImgcCached = true;
    cache.insert(path, item);
  } else {
    // No room: the path gets no item although the result is still 1, so callers must test
    // Imgc_GetCurrent for null. The flag makes sweepable() agree without the frame wait.
    GImgcForceSweep = true;
    cache.sweep();
  }
  return 1;
}

ImgCacheItem* Imgc_GetCurrent(bool* isNew) {
  if (Imgc_Manager().isEnabled() && ImgCacheGuard::s_bCaching) {
    if (isNew) *isNew = GImgcCached;
    return GImgCurCacheItem;
  }
  GImgCurCacheItem = nullptr;
  GImgcCached = false;
  if (isNew) *isNew = false;
  return nullptr;
}

void Imgc_Clear() {
  ImgcGcCacheManager& cache = Imgc_Manager();
  if (!cache.isEnabled()) return;
  cache.clear();
  GImgCurCacheItem = nullptr;
  GImgcCached = false;
}

void Imgc_Sweep() {
  ImgcGcCacheManager& cache = Imgc_Manager();
  if (cache.isEnabled()) cache.sweep();
}
