// Drawing of tiled images through the quad batcher, with their quads kept in
// a generational cache keyed by the draw's parameters, so that an image drawn
// the same way frame after frame is a memory copy per page run.
#include "GEBase/Profiler.h"
#include "GEBase/System.h"
#include "GERender/GLTexture.h"
#include "GERender/Render2D.h"
#include "GERender/RenderAlloc.h"
#include "GERender/TilingTexture.h"

#include <algorithm>
#include <cstring>

using namespace TilingTexture;

// Turns a loaded image, a box size and a size mode into textured quads for Render2D. Tix_Draw
// stores the request in the global key, a size mode function works out a Placement, and drawImage
// walks the image's page runs with it. The first draw of a key places the tiles, writes their
// quads and records them; a later draw that finds the key copies the records and skips placement.
// The key must be set before drawImage runs, because the cache lookup reads the global and takes
// no key argument. The records own plain number arrays, whose total size helps decide when a sweep
// is due.
TixDrawParams GTixDrawParams = {0, Fixed{0}, Fixed{0}, 0};
std::uint32_t TixBatchInfo::memUsed = 0;
unsigned int GcTixSweepingStrategy::past = 0;
bool GcTixSweepingStrategy::pastSet = false;

namespace {

constexpr int kFail = (int)0x80004005;
// Geometry held before a sweep is due whatever the frame count.
constexpr std::uint32_t kSweepBytes = 0x80000;
// The comparison with this is strict, so age alone makes a sweep due at a difference of 201
// frames.
constexpr unsigned kSweepFrames = 200;

}  // namespace

// ---------------------------------------------------------------- records and strategies

TixBatchInfo* TixBatchInfo::create(int tileCount) {
  TixBatchInfo* info = rhNew<TixBatchInfo>();
  if (!info) return nullptr;
  info->vertexCount = 0;
  // Four corners per tile, each with two 32-bit values in both arrays. A run of 10 tiles gets 40
  // vertices, 320 bytes per array, and adds 640 to memUsed.
  info->vertexCapacity = 4 * tileCount;
  const unsigned bytes = (unsigned)info->vertexCapacity * 2 * sizeof(std::int32_t);
  // A run without tiles still asks for one byte, so a null pointer below can be read as a failed
  // allocation.
  info->positions = (std::int32_t*)RH_ALLOC(bytes ? bytes : 1);
  info->texCoords = (std::int32_t*)RH_ALLOC(bytes ? bytes : 1);
  if (!info->positions || !info->texCoords) {
    RH_MemFree(info->positions);
    RH_MemFree(info->texCoords);
    rhDelete(info);
    return nullptr;
  }
  memUsed += (std::uint32_t)info->vertexCapacity * 16u;
  return info;
}

void TixBatchInfo::free(TixBatchInfo* info) {
  // Batches hold null entries for runs that got no record, and release passes those here too.
  if (!info) return;
  // Uses the capacity, which stays as create set it, and not the vertex count, so exactly the
  // amount added is taken off again.
  memUsed -= (std::uint32_t)info->vertexCapacity * 16u;
  RH_MemFree(info->positions);
  RH_MemFree(info->texCoords);
  rhDelete(info);
}

// Packs the size mode into bits 0 to 4, the whole-pixel area into bits 5 to 19 and the low 12 bits
// of the instance id above them. Id 3, 100 x 50 pixels, mode 4: area 5000 is 0x1388, masked to
// 0x1380, giving 0x301384. Boxes of similar area, or 100 x 50 and 50 x 100, share a hash, so the
// bytewise comparison has to tell them apart.
unsigned int GcTixComparisonStrategy::hash(const TixDrawParams& p) const {
  const std::int64_t area = (std::int64_t)(p.height.raw >> 12) * (std::int64_t)(p.width.raw >> 12);
  return p.sizeMode | (p.instanceId << 20) | ((std::uint32_t)area & 0xFFFE0u);
}

unsigned int GcTixGenerationStrategy::now() const { return sys::getFrameCount(); }

bool GcTixSweepingStrategy::sweepable() {
  const unsigned int now = sys::getFrameCount();
  // The first call starts the frame count here; otherwise a late first draw would be measured from
  // frame zero.
  if (!pastSet) {
    past = now;
    pastSet = true;
  }
  // The unsigned difference stays right when the frame counter wraps. Either cause restarts the
  // frame count, but while memUsed stays at or over the limit each further call returns true as
  // well.
  if (TixBatchInfo::memUsed >= kSweepBytes || now - past > kSweepFrames) {
    past = now;
    return true;
  }
  return false;
}

// Frees the records before the vector that lists them, then clears the caller's pointer so that a
// repeated release returns at once.
void GcReleaseTixStrategy::release(TixBatchData*& data) const {
  if (!data) return;
  for (TixBatchInfo* info : *data) TixBatchInfo::free(info);
  rhDelete(data);
  data = nullptr;
}

// Looks up the batch for GTixDrawParams. Null means the cache is disabled or the allocation
// failed, and the caller then draws without recording. With isNew set the batch is empty but
// already in the cache, so the caller must fill it during this draw: the next lookup of the key
// takes it as complete.
TixBatchData* Tix_GetCurrentBatchData(bool* isNew) {
  TixGcCacheManager& cache = TixGcCacheManager::instance();
  if (isNew) *isNew = false;
  if (!cache.isEnabled()) return nullptr;
  if (TixGcCacheManager::GcBlock* hit = cache.find(GTixDrawParams)) return hit->value;
  TixBatchData* data = rhNew<TixBatchData>();
  if (!data) return nullptr;
  cache.insert(GTixDrawParams, data);  // sweeps the idle entries when one is due
  if (isNew) *isNew = true;
  return data;
}

// Loaded images hold their own reference to their bank, so those banks outlive the drop; their
// geometry is recorded anew at the next draw.
void Tix_SweepCache() {
  TixGcCacheManager::instance().clear();
  g_TilingMapFile.dropBanks();
}

// ---------------------------------------------------------------- placement

namespace {

// Destination and texture rectangle of one tile, in 20.12 pixels.
struct TileQuad {
  Fixed x0, y0, x1, y1;
  Fixed s0, t0, s1, t1;
};

Fixed fx(int v) { return Fixed::fromInt(v); }

// How a size mode places the tiles of one image in the box.
struct Placement {
  enum Kind { kNatural, kCentred, kScaled } kind = kNatural;
  const TiTextureInfo* info = nullptr;
  Fixed W{0}, H{0};
  int Wi = 0, Hi = 0;
  int visibleW = 0, visibleH = 0;  // natural
  int ox = 0, oy = 0;              // centred
  Fixed sx{0}, sy{0}, fox{0}, foy{0};  // scaled

  // Computes the quad of one tile. False means the tile lies outside the visible area and gets no
  // quad, which also keeps it out of the record.
  bool place(const TiTextureTileInfo& tile, TileQuad& q) const {
    const int ix = kTileSize * (int)tile.tileColumn, iy = kTileSize * (int)tile.tileRow;
    // The added 1 steps over the cell's frame: cell column 2 starts at 36, so its tile covers
    // texels 37 to 53.
    const int s = kCellSize * (int)tile.cellColumn + 1, t = kCellSize * (int)tile.cellRow + 1;
    switch (kind) {
      case kNatural: {
        if (ix >= visibleW || iy >= visibleH) return false;
        // Clips the right and bottom edges at one texel per pixel. With visibleW 20, the tile in
        // column 1 runs from 16 to 20 and its texture span shrinks to 4 texels.
        const int x1 = std::min(ix + kTileSize, visibleW), y1 = std::min(iy + kTileSize, visibleH);
        q = {fx(ix), fx(iy), fx(x1), fx(y1), fx(s), fx(t), fx(s + x1 - ix), fx(t + y1 - iy)};
        return true;
      }
      case kCentred: {
        const int left = ox + ix, top = oy + iy;
        // The offset can be negative when the image is larger than the box, so tiles are tested
        // against all four sides.
        if (left >= Wi || top >= Hi || left + kTileSize <= 0 || top + kTileSize <= 0) return false;
        q = {fx(left), fx(top), fx(left + kTileSize), fx(top + kTileSize),
             fx(s), fx(t), fx(s + kTileSize), fx(t + kTileSize)};
        // Each cut moves the texture edge by the same distance as the box edge, so the texels that
        // remain keep their place. A tile at x0 = -4 starts at 0 and reads from 4 texels further
        // in.
        if (q.x0 < Fixed{0}) {
          q.s0 -= q.x0;
          q.x0 = Fixed{0};
        }
        if (q.y0 < Fixed{0}) {
          q.t0 -= q.y0;
          q.y0 = Fixed{0};
        }
        if (q.x1 > W) {
          q.s1 -= q.x1 - W;
          q.x1 = W;
        }
        if (q.y1 > H) {
          q.t1 -= q.y1 - H;
          q.y1 = H;
        }
        return true;
      }
      case kScaled: {
        int x1 = ix + kTileSize, y1 = iy + kTileSize;
        int s1 = s + kTileSize, t1 = t + kTileSize;
        // Cuts the padding off the last column. An image 20 wide is padded to 32, so the tile at
        // 16 ends at 20 and its span becomes 16 - 12 = 4 texels.
        if (x1 > info->width) {
          x1 = info->width;
          s1 = s + kTileSize - (info->paddedWidth - info->width);
        }
        if (y1 > info->height) {
          y1 = info->height;
          t1 = t + kTileSize - (info->paddedHeight - info->height);
        }
        // Both edges are scaled from image coordinates, not from a scaled tile width, so a tile's
        // right edge and its neighbour's left edge come out equal and no seam opens.
        q = {fx(ix) * sx + fox, fx(iy) * sy + foy, fx(x1) * sx + fox, fx(y1) * sy + foy,
             fx(s), fx(t), fx(s1), fx(t1)};
        return true;
      }
    }
    return false;
  }
};

Placement basePlacement(const TiTextureInfo* info, TixFloat width, TixFloat height, Placement::Kind kind) {
  Placement p;
  p.kind = kind;
  p.info = info;
  p.W = width;
  p.H = height;
  // The whole-pixel part of the 20.12 size; W and H keep the fraction for clipping.
  p.Wi = width.raw >> 12;
  p.Hi = height.raw >> 12;
  return p;
}

// One uniform scale for both axes: the box's height decides when the image
// is relatively taller than the box, else its width.
Placement aspectPlacement(const TiTextureInfo* info, TixFloat width, TixFloat height, bool* byHeight) {
  Placement p = basePlacement(info, width, height, Placement::kScaled);
  const Fixed w = fx(info->width), h = fx(info->height);
  *byHeight = w / h < width / height;
  // This picks the smaller of the two possible scales. An image of 100 x 200 in a 100 x 100 box
  // has ratio 0.5 against 1, so the height decides: scale 0.5, drawn 50 x 100.
  p.sx = p.sy = *byHeight ? height / h : width / w;
  return p;
}

std::int32_t toGL(Fixed v) { return v.toGLFixed(); }

// The texture coordinate of one texel as 20.12, rounded half away from zero.
Fixed texelStep(float texel) { return Fixed::fromFloat(texel); }

// The skeleton of every size mode: replay the recorded quads of each page
// run, or place the tiles, write their quads and record them.
int drawImage(TiTilingTextureBank* bank, const TiTextureInfo* info, const Placement& placement) {
  bool isNew = false;
  TixBatchData* data = Tix_GetCurrentBatchData(&isNew);
  // One entry per page run, null until recorded, so index r means the same run on replay even if
  // some runs are skipped.
  if (data && isNew) data->assign(info->pageCount, nullptr);
  const bool replay = data && !isNew;

  Render2D& r2d = Render2D::instance();
  r2d.begin(Render2D::kPositions | Render2D::kTexCoords);
  Fixed stepS = Fixed::fromInt(1), stepT = Fixed::fromInt(1);
  for (unsigned r = 0; r < info->pageCount; ++r) {
    const TiPageRun& run = info->pageRuns[r];
    if (run.page >= bank->pageCount) continue;
    SharedPtr<RawTextureObj> slot = bank->pageSlots[run.page];  // held for the run
    GLTexture* texture = slot.isNull() ? nullptr : slot->texture;
    TixBatchInfo* record = data && r < data->size() ? (*data)[r] : nullptr;
    if (data && isNew) {
      record = TixBatchInfo::create(run.tileCount);
      (*data)[r] = record;
    }
    // A replay asks for just the quads recorded; a first draw asks for one per tile, the upper
    // limit, since place may reject some.
    const unsigned quads = replay ? (record ? (unsigned)record->vertexCount / 4 : 0) : run.tileCount;
    // Quads are only written into a slot selected for their own page.
    if (!texture || quads == 0 || !r2d.swapTexture(texture, 1, 0.0f, quads)) continue;
    // Done ahead of the replay branch, because copied quads need the page texture as much as new
    // ones do.
    if (!texture->glName()) texture->Prefetch();
    // Scales texel positions to texture coordinates. A texel width of 1/512 gives raw 8, so texel
    // 37 becomes raw 296, which is 37/512.
    stepS = texelStep(texture->texelWidth());
    stepT = texelStep(texture->texelHeight());

    Render2D::BatchBuffer& out = r2d.currentBuffer();
    if (replay) {
      const std::size_t values = (std::size_t)record->vertexCount * 2;
      std::memcpy(out.position, record->positions, values * sizeof(std::int32_t));
      std::memcpy(out.texCoord, record->texCoords, values * sizeof(std::int32_t));
      // The copy goes around writeQuad, so the write pointers must be moved by hand or the next
      // quads would overwrite these.
      out.position += values;
      out.texCoord += values;
      continue;
    }
    if (record) record->vertexCount = 0;
    for (unsigned i = run.firstTile; i < (unsigned)run.firstTile + run.tileCount; ++i) {
      TileQuad q;
      if (!placement.place(info->tiles[i], q)) continue;
      const std::int32_t s0 = toGL(q.s0 * stepS), s1 = toGL(q.s1 * stepS);
      const std::int32_t t0 = toGL(q.t0 * stepT), t1 = toGL(q.t1 * stepT);
      // Corners run top left, bottom left, bottom right, top right; the texture coordinates below
      // must keep the same order.
      const std::int32_t xy[8] = {toGL(q.x0), toGL(q.y0), toGL(q.x0), toGL(q.y1),
                                  toGL(q.x1), toGL(q.y1), toGL(q.x1), toGL(q.y0)};
      const std::int32_t st[8] = {s0, t0, s0, t1, s1, t1, s1, t0};
      const std::uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
      r2d.writeQuad(xy, st, white);
      if (record && record->vertexCount + 4 <= record->vertexCapacity) {
        std::memcpy(record->positions + record->vertexCount * 2, xy, sizeof xy);
        std::memcpy(record->texCoords + record->vertexCount * 2, st, sizeof st);
        record->vertexCount += 4;
      }
    }
  }
  r2d.end();
  return 0;
}

}  // namespace

int TiDrawTexture_SizeMode_Normal(TiTilingTextureBank* bank, const TiTextureInfo* info, TixFloat width,
                                  TixFloat height) {
  CProfileSample sample(
      "int TiDrawTexture_SizeMode_Normal(TilingTexture::TiTilingTextureBank*, const "
      "TilingTexture::TiTextureInfo*, TixFloat, TixFloat)");
  Placement p = basePlacement(info, width, height, Placement::kNatural);
  p.visibleW = std::min((int)info->width, p.Wi);
  p.visibleH = std::min((int)info->height, p.Hi);
  return drawImage(bank, info, p);
}

int TiDrawTexture_SizeMode_Center(TiTilingTextureBank* bank, const TiTextureInfo* info, TixFloat width,
                                  TixFloat height) {
  CProfileSample sample(
      "int TiDrawTexture_SizeMode_Center(TilingTexture::TiTilingTextureBank*, const "
      "TilingTexture::TiTextureInfo*, TixFloat, TixFloat)");
  Placement p = basePlacement(info, width, height, Placement::kCentred);
  // The shift rounds down for negative differences too: an image 100 wide in a box of 61 gives -39
  // and an offset of -20.
  p.ox = (p.Wi - (int)info->width) >> 1;
  p.oy = (p.Hi - (int)info->height) >> 1;
  return drawImage(bank, info, p);
}

int TiDrawTexture_SizeMode_Stretch(TiTilingTextureBank* bank, const TiTextureInfo* info, TixFloat width,
                                   TixFloat height) {
  CProfileSample sample(
      "int TiDrawTexture_SizeMode_Stretch(TilingTexture::TiTilingTextureBank*, const "
      "TilingTexture::TiTextureInfo*, TixFloat, TixFloat)");
  Placement p = basePlacement(info, width, height, Placement::kScaled);
  // Each axis gets its own scale, so the image fills the box and its proportions may change.
  p.sx = width / fx(info->width);
  p.sy = height / fx(info->height);
  return drawImage(bank, info, p);
}

int TiDrawTexture_SizeMode_Stretch_Maintain_Aspect(TiTilingTextureBank* bank, const TiTextureInfo* info,
                                                   TixFloat width, TixFloat height) {
  CProfileSample sample(
      "int TiDrawTexture_SizeMode_Stretch_Maintain_Aspect(TilingTexture::TiTilingTextureBank*, const "
      "TilingTexture::TiTextureInfo*, TixFloat, TixFloat)");
  bool byHeight = false;
  return drawImage(bank, info, aspectPlacement(info, width, height, &byHeight));
}

int TiDrawTexture_SizeMode_Stretch_Center_Maintain_Aspect(TiTilingTextureBank* bank, const TiTextureInfo* info,
                                                          TixFloat width, TixFloat height) {
  CProfileSample sample(
      "int TiDrawTexture_SizeMode_Stretch_Center_Maintain_Aspect(TilingTexture::TiTilingTextureBank*, const "
      "TilingTexture::TiTextureInfo*, TixFloat, TixFloat)");
  bool byHeight = false;
  Placement p = aspectPlacement(info, width, height, &byHeight);
  // The scaled image is centred along the axis the box leaves room on.
  const Fixed half = Fixed::fromRaw(2048);
  // Only the axis with room gets an offset. For the 100 x 200 image in a 100 x 100 box it is (100
  // - 50) / 2 = 25 pixels on the left.
  if (byHeight)
    p.fox = (width - fx(info->width) * p.sx) * half;
  else
    p.foy = (height - fx(info->height) * p.sy) * half;
  return drawImage(bank, info, p);
}

int Tix_Draw(_TiTexture* texture, TixFloat width, TixFloat height, unsigned int sizeMode) {
  CProfileSample sample("int Tix_Draw(_TiTexture*, TixFloat, TixFloat, unsigned int)");
  if (!texture) return kFail;
  GTixDrawParams = {texture->instanceId, width, height, sizeMode};
  TiTilingTextureBank* bank = texture->bank.get();
  // The page slots appear with the first image load, so a bank that was merely read is refused
  // here.
  if (!bank || !bank->pageSlots || !bank->images) return kFail;
  const TiTextureInfo* info = bank->images[texture->imageIndex];
  // Modes are compared as whole values and not as flags: 4 | 8 matches no case, draws nothing and
  // returns 0.
  switch (sizeMode) {
    case TIX_SIZE_NORMAL:
    case TIX_SIZE_NORMAL_1:
      return TiDrawTexture_SizeMode_Normal(bank, info, width, height);
    case TIX_SIZE_CENTER:
      return TiDrawTexture_SizeMode_Center(bank, info, width, height);
    case TIX_SIZE_STRETCH:
      return TiDrawTexture_SizeMode_Stretch(bank, info, width, height);
    case TIX_SIZE_STRETCH_MAINTAIN_ASPECT:
      return TiDrawTexture_SizeMode_Stretch_Maintain_Aspect(bank, info, width, height);
    case TIX_SIZE_STRETCH_CENTER_MAINTAIN_ASPECT:
      return TiDrawTexture_SizeMode_Stretch_Center_Maintain_Aspect(bank, info, width, height);
    default:
      return 0;
  }
}
