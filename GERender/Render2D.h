#pragma once
// Batches screen-aligned textured quads by texture. A caller opens a batch,
// names the texture of its next quads with swapTexture, writes their vertices
// at the current slot's cursors and closes the batch; closing uploads each
// texture's vertices into buffer objects and draws them with one indexed
// triangle call per texture. A batch holds three textures; a fourth one, or a
// slot without room for the quads asked for, draws the batch and reopens it.
#include "GEBase/Singleton.h"

#include <cstdint>

class GLTexture;

class Render2D : public Singleton<Render2D, Tag_Singleton_Manual> {
public:
  // Batch flags.
  enum : unsigned { kPositions = 0x1, kTexCoords = 0x2, kColours = 0x8 };
  // Slot flags: scroll the texture coordinates along s (bit 1) or t (bit 2).
  enum : unsigned { kScrollS = 0x2, kScrollT = 0x4 };
  static constexpr unsigned kSlots = 3;
  static constexpr unsigned kMaxQuads = 4096;

  // One texture's quads: 4 vertices a quad, written in order around it.
  struct BatchBuffer {
    std::int32_t* positionBase;   // x, y as 16.16 fixed point
    std::int32_t* texCoordBase;   // s, t as 16.16 fixed point
    unsigned char* colourBase;    // red, green, blue, alpha bytes
    std::int32_t* position;       // cursors: where the next vertex goes
    std::int32_t* texCoord;
    unsigned char* colour;
    GLTexture* texture;
    bool used;
    std::uint8_t flags;
    float scroll;

    unsigned quadCount() const { return (unsigned)((position - positionBase) / 8); }
  };

  Render2D();
  ~Render2D();
  Render2D(const Render2D&) = delete;
  Render2D& operator=(const Render2D&) = delete;

  // False, changing nothing, while a batch is open.
  bool begin(unsigned flags);
  // Selects the slot of `texture` for the next `quads` quads, drawing and
  // reopening the batch (with the same batch flags) when a fourth texture
  // comes or the slot has no room for them. False, with nothing changed,
  // when no batch is open, the texture is null or more quads are asked for
  // than a slot holds.
  bool swapTexture(GLTexture* texture, unsigned slotFlags, const float& scrollOffset,
                   unsigned quads = 1);
  // Draws the batch and closes it.
  void end();

  // Writes one quad at the current slot's cursors: positions always, texture
  // coordinates and colours when the batch has them (each array 4 entries
  // of the vertex's values). Call swapTexture first for the room; false,
  // writing nothing, when no batch is open, no slot was selected or the slot is full.
  bool writeQuad(const std::int32_t* xy8, const std::int32_t* st8, const std::uint32_t* rgba4);

  // True when the open batch's current slot holds `texture` and has room
  // for `quads` more: the writer may go on without swapTexture.
  bool hasRoom(const GLTexture* texture, unsigned quads) const {
    const BatchBuffer& slot = mSlots[mCurrent];
    return mOpen && slot.used && slot.texture == texture && slot.quadCount() + quads <= kMaxQuads;
  }
  // Makes the slot of `texture` current for a run of `items` items of
  // `quadsPerItem` quads each, as hasRoom and swapTexture would item by item,
  // and answers how many of them fit in it now (1 to items; 0 when the
  // texture cannot be selected). The caller writes that many at the slot's
  // cursors and asks again for the rest.
  unsigned reserveRun(GLTexture* texture, unsigned quadsPerItem, unsigned items) {
    if (!hasRoom(texture, quadsPerItem) && !swapTexture(texture, 1, kNoScroll, quadsPerItem)) return 0;
    const unsigned room = (kMaxQuads - mSlots[mCurrent].quadCount()) / quadsPerItem;
    return room < items ? room : items;
  }
  bool isOpen() const { return mOpen; }
  unsigned flags() const { return mFlags; }
  BatchBuffer& currentBuffer() { return mSlots[mCurrent]; }
  const BatchBuffer& slot(unsigned i) const { return mSlots[i]; }

  // Draw calls issued since construction (one per used slot per end()).
  std::uint64_t drawCallCount() const { return mDrawCalls; }

  unsigned mCurrent = 0;

private:
  static constexpr float kNoScroll = 0.0f;
  void reset();
  void takeSlot(unsigned i, GLTexture* texture, unsigned slotFlags, float scroll);
  void drawSlot(const BatchBuffer& slot);

  std::uint32_t mPositionVBO = 0;
  std::uint32_t mTexCoordVBO = 0;
  std::uint32_t mColourVBO = 0;
  std::uint32_t mIndexVBO = 0;
  bool mOpen = false;
  BatchBuffer mSlots[kSlots];
  unsigned mFlags = 0;
  std::uint64_t mDrawCalls = 0;
};
