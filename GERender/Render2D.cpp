/*
 * Collects textured quads in CPU arrays, one slot per texture, and draws each slot that holds
 * quads with one glDrawElements call. Between begin() and end(), swapTexture() makes a texture's
 * slot current and ensures room, then writeQuad() appends to that slot; end() uploads and draws
 * the slots in index order. The batch's flags choose which arrays take part. When slots or room
 * run out, swapTexture() itself ends the batch and begins another, so drawing can happen before
 * the caller's end().
 */
#include "GERender/Render2D.h"

#include "GEBase/Profiler.h"
#include "GEBase/Trace.h"
#include "GERender/GLTexture.h"
#include "GERender/RenderHeader.h"

#include <GLES/gl.h>

#include <cstring>

namespace {

constexpr unsigned kVerticesPerQuad = 4;
constexpr unsigned kIndicesPerQuad = 6;
constexpr unsigned kPositionBytes = Render2D::kMaxQuads * kVerticesPerQuad * 8;  // 0x20000
constexpr unsigned kTexCoordBytes = kPositionBytes;
constexpr unsigned kColourBytes = Render2D::kMaxQuads * kVerticesPerQuad * 4;     // 0x10000
constexpr unsigned kIndexBytes = Render2D::kMaxQuads * kIndicesPerQuad * 2;       // 0xC000
constexpr unsigned kGuardBytes = 8;
// Counts 8 guard bytes for each of the three arrays, 327704 bytes in all. The colour array gets
// only 4, which is why the constructor's trace subtracts half a guard.
constexpr unsigned kSlotBytes = kPositionBytes + kTexCoordBytes + kColourBytes + 3 * kGuardBytes;

unsigned char* allocArray(unsigned bytes, unsigned guard) {
  unsigned char* p = (unsigned char*)RH_ALLOC(bytes + guard);
  if (p) std::memset(p + bytes, 0xCD, guard);
  return p;
}

}  // namespace

Render2D::Render2D() {
  // The zeroes stay in place if GL hands out no names, and the destructor skips them.
  GLuint names[4] = {0, 0, 0, 0};
  glGenBuffers(4, names);
  mPositionVBO = names[0];
  mTexCoordVBO = names[1];
  mColourVBO = names[2];
  mIndexVBO = names[3];

  glBindBuffer(GL_ARRAY_BUFFER, mPositionVBO);
  glBufferData(GL_ARRAY_BUFFER, kPositionBytes, nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, mTexCoordVBO);
  glBufferData(GL_ARRAY_BUFFER, kTexCoordBytes, nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, mColourVBO);
  glBufferData(GL_ARRAY_BUFFER, kColourBytes, nullptr, GL_DYNAMIC_DRAW);

  std::uint16_t* indices = (std::uint16_t*)RH_ALLOC(kIndexBytes);
  if (indices) {
    // Quad q's six indices are 4q, 4q+1, 4q+2, 4q+2, 4q+3, 4q: the first
    // six quads (36 indices, nine 8-byte words) are written a value at a
    // time, every later word is the one nine words before with 24 added to
    // each of its four indices (none passes 0xFFFF, so none carries).
    const unsigned seed = kMaxQuads < 6 ? kMaxQuads : 6;
    for (unsigned q = 0; q < seed; ++q) {
      const std::uint16_t v = (std::uint16_t)(q * 4);
      std::uint16_t* i = indices + q * kIndicesPerQuad;
      i[0] = v;
      i[1] = (std::uint16_t)(v + 1);
      i[2] = (std::uint16_t)(v + 2);
      i[3] = (std::uint16_t)(v + 2);
      i[4] = (std::uint16_t)(v + 3);
      i[5] = v;
    }
    static_assert(kMaxQuads * 4 + 24 <= 0x10000, "an index must fit 16 bits");
    static_assert(kIndexBytes % 8 == 0, "the indices fill whole words");
    unsigned char* bytes = reinterpret_cast<unsigned char*>(indices);
    for (unsigned w = seed == 6 ? 9 : kIndexBytes / 8; w < kIndexBytes / 8; ++w) {
      std::uint64_t word;
      std::memcpy(&word, bytes + (w - 9) * 8, 8);
      // Nine words are 36 indices, or six quads of four vertices, hence 24 per index. Word 9 comes
      // from word 0: 0, 1, 2, 2 become 24, 25, 26, 26, the start of quad 6.
      word += 0x0018001800180018ull;
      std::memcpy(bytes + w * 8, &word, 8);
    }
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexVBO);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, kIndexBytes, indices, GL_STATIC_DRAW);
  RH_MemFree(indices);

  for (BatchBuffer& slot : mSlots) {
    slot.positionBase = (std::int32_t*)allocArray(kPositionBytes, kGuardBytes);
    slot.texCoordBase = (std::int32_t*)allocArray(kTexCoordBytes, kGuardBytes);
    slot.colourBase = allocArray(kColourBytes, kGuardBytes / 2);
  }
  reset();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  TraceCategoryGuard guard(1);
  trace(__FILE__, __LINE__, false, false, false, "Render2D memory usaged: %f, vram: %f",
        kSlots * (double)(kSlotBytes - kGuardBytes / 2) / 1048576.0,
        (kPositionBytes + kTexCoordBytes + kColourBytes + kIndexBytes) / 1048576.0);
}

Render2D::~Render2D() {
  GLuint names[4] = {mPositionVBO, mTexCoordVBO, mColourVBO, mIndexVBO};
  for (GLuint name : names)
    if (name != 0) glDeleteBuffers(1, &name);
  for (int i = (int)kSlots - 1; i >= 0; --i) {
    // The bases are freed, not the cursors, which writing moves along.
    RH_MemFree(mSlots[i].colourBase);
    RH_MemFree(mSlots[i].texCoordBase);
    RH_MemFree(mSlots[i].positionBase);
  }
}

// Rewinds the cursors without clearing the arrays; mFlags and mOpen are left for begin() to set.
void Render2D::reset() {
  for (BatchBuffer& slot : mSlots) {
    slot.position = slot.positionBase;
    slot.texCoord = slot.texCoordBase;
    slot.colour = slot.colourBase;
    slot.texture = nullptr;
    slot.used = false;
    slot.flags = 0;
    slot.scroll = 0.0f;
  }
  mCurrent = 0;
}

bool Render2D::begin(unsigned flags) {
  if (mOpen) return false;
  reset();
  mFlags = flags;
  mOpen = true;
  return true;
}

// Leaves the cursors alone, so the slot must be freshly reset.
void Render2D::takeSlot(unsigned i, GLTexture* texture, unsigned slotFlags, float scroll) {
  BatchBuffer& slot = mSlots[i];
  slot.texture = texture;
  slot.used = true;
  slot.flags = (std::uint8_t)(slotFlags & 0xFF);
  slot.scroll = scroll;
}

bool Render2D::swapTexture(GLTexture* texture, unsigned slotFlags, const float& scrollOffset,
                           unsigned quads) {
  CProfileSample sample("bool Render2D::swapTexture(GLTexture*, unsigned int, const real&)");
  // The limit on quads guarantees that the request fits an empty slot, so one flush below is
  // enough.
  if (!texture || !mOpen || quads > kMaxQuads) return false;
  if (!mSlots[0].used) {
    takeSlot(0, texture, slotFlags, scrollOffset);
  } else if (mSlots[mCurrent].texture != texture) {
    unsigned found = kSlots;
    for (unsigned i = 0; i < kSlots; ++i)
      if (mSlots[i].used && mSlots[i].texture == texture) {
        found = i;
        break;
      }
    if (found < kSlots) {
      // A texture met again goes on in its old slot and keeps that slot's flags and scroll. Since
      // slots are drawn in index order, quads written for textures A, B, A are drawn A, A, B.
      mCurrent = found;
    } else {
      unsigned empty = kSlots;
      // Slot 0 is known to be taken here. Picking the lowest free index keeps the used slots
      // contiguous, which end() relies on when it stops at the first unused one.
      for (unsigned i = 1; i < kSlots; ++i)
        if (!mSlots[i].used) {
          empty = i;
          break;
        }
      if (empty < kSlots) {
        takeSlot(empty, texture, slotFlags, scrollOffset);
        mCurrent = empty;
      } else {
        // A fourth texture: draw what is there and go on in a fresh batch
        // with the caller's flags, so buffered colours stay.
        const unsigned flags = mFlags;
        end();
        begin(flags);
        takeSlot(0, texture, slotFlags, scrollOffset);
      }
    }
  }
  // Never write beyond the arrays: a slot without room is drawn first.
  if (mSlots[mCurrent].quadCount() + quads > kMaxQuads) {
    // This refers to a slot that begin() resets, so its flags and scroll must be copied out before
    // the flush.
    const BatchBuffer& full = mSlots[mCurrent];
    const unsigned keepFlags = full.flags;
    const float keepScroll = full.scroll;
    const unsigned flags = mFlags;
    end();
    begin(flags);
    takeSlot(0, texture, keepFlags, keepScroll);
  }
  return true;
}

bool Render2D::writeQuad(const std::int32_t* xy8, const std::int32_t* st8, const std::uint32_t* rgba4) {
  BatchBuffer& slot = mSlots[mCurrent];
  // Refuses when full rather than drawing; making room is the job of swapTexture().
  if (!mOpen || !slot.used || slot.quadCount() >= kMaxQuads) return false;
  std::memcpy(slot.position, xy8, 8 * sizeof(std::int32_t));
  slot.position += 8;
  if (mFlags & kTexCoords) {
    std::memcpy(slot.texCoord, st8, 8 * sizeof(std::int32_t));
    slot.texCoord += 8;
  }
  if (mFlags & kColours) {
    std::memcpy(slot.colour, rgba4, 4 * sizeof(std::uint32_t));
    // Four colours of four bytes, counted in bytes; the other two cursors count 32-bit values.
    slot.colour += 16;
  }
  return true;
}

void Render2D::drawSlot(const BatchBuffer& slot) {
  glBindTexture(GL_TEXTURE_2D, slot.texture->GetID());
  const bool scrolls = (slot.flags & (kScrollS | kScrollT)) != 0;
  GLint wrapS = GL_REPEAT, wrapT = GL_REPEAT;
  // Wrap modes belong to the texture object, so they are saved and put back after the draw. Repeat
  // is needed because scrolling can push coordinates past 1: 0.9 shifted by 0.25 becomes 1.15 and
  // samples at 0.15.
  if (scrolls) {
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    const GLfixed offset = RH_FloatToGLfixed(slot.scroll);
    // With both scroll flags set, only S moves.
    if (slot.flags & kScrollS)
      glTranslatex(offset, 0, 0);
    else
      glTranslatex(0, offset, 0);
  }

  const unsigned quads = slot.quadCount();
  const unsigned vertices = quads * kVerticesPerQuad;
  const unsigned indices = quads * kIndicesPerQuad;
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  if (mFlags & kPositions) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, mPositionVBO);
    // Only the written part is sent: 10 quads make 40 vertices, or 320 bytes.
    glBufferSubData(GL_ARRAY_BUFFER, 0, vertices * 8, slot.positionBase);
    // With a buffer bound, the null pointer means offset 0 in it, so the bind must come first.
    glVertexPointer(2, GL_FIXED, 0, nullptr);
  }
  if (mFlags & kTexCoords) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, mTexCoordVBO);
    glBufferSubData(GL_ARRAY_BUFFER, 0, vertices * 8, slot.texCoordBase);
    glTexCoordPointer(2, GL_FIXED, 0, nullptr);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  if (mFlags & kColours) {
    glEnableClientState(GL_COLOR_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, mColourVBO);
    glBufferSubData(GL_ARRAY_BUFFER, 0, vertices * 4, slot.colourBase);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
  }
  glDrawElements(GL_TRIANGLES, (GLsizei)indices, GL_UNSIGNED_SHORT, nullptr);
  ++mDrawCalls;
  if (indices > kMaxQuads * kIndicesPerQuad) {
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace(__FILE__, __LINE__, true, false, false, "Indices overflow!");
  }

  if (scrolls) {
    glPopMatrix();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
  }
}

void Render2D::end() {
  CProfileSample sample("void Render2D::end()");
  // Closed before the early return, so even an empty batch can be followed by begin().
  mOpen = false;
  if (!mSlots[0].used) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexVBO);
  for (const BatchBuffer& slot : mSlots) {
    if (!slot.used) break;
    // A slot can be taken without a quad having been written to it.
    if (slot.quadCount() > 0) drawSlot(slot);
  }
  // Unbound so that later pointer calls elsewhere can pass client memory addresses instead of
  // buffer offsets.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}
