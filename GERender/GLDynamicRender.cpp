/*
 * Collects vertices in CPU arrays and copies them to OpenGL ES buffers one chunk at a time for
 * drawing. Init has to succeed before Begin accepts a batch; Transmit then appends a vertex to the
 * flagged arrays and, once a chunk is full, draws it and seeds the next region with the vertices
 * the primitive still needs. End draws the remainder and resets the GL array state. Arrays,
 * cursors and GL buffers run in parallel, and mChunkStart with mPending locates the current chunk
 * in them, so these have to move together.
 */
#include "GERender/GLDynamicRender.h"

#include "GERender/RenderHeader.h"

#include <GLES/gl.h>

#include <cstring>

namespace {

// Indexes mArrays, mCursors and mBuffers as well as kEntryBytes, so a new order has to reach them
// all. A position entry reserves 16 bytes although positions are packed at 8 (2D) or 12 (3D), so
// either layout fits.
enum { kPos = 0, kNorm = 1, kColFixed = 2, kColBytes = 3, kTex = 4 };
// Bytes of one entry of each CPU array.
const unsigned kEntryBytes[5] = {16, 12, 16, 4, 8};

}  // namespace

GLDynamicRender::GLDynamicRender() = default;

GLDynamicRender::~GLDynamicRender() { ShutDown(); }

// Needs a current GL context. Buffer names are generated only after all five allocations succeed,
// so a false return leaves neither arrays nor buffers behind.
bool GLDynamicRender::Init() {
  ShutDown();
  for (int i = 0; i < 5; ++i) {
    mArrays[i] = (unsigned char*)RH_ALLOC(mCapacity * kEntryBytes[i]);
    if (!mArrays[i]) {
      ShutDown();
      return false;
    }
    std::memset(mArrays[i], 0, mCapacity * kEntryBytes[i]);
    mCursors[i] = mArrays[i];
  }
  GLuint names[5] = {0, 0, 0, 0, 0};
  glGenBuffers(5, names);
  for (int i = 0; i < 5; ++i) {
    mBuffers[i] = names[i];
    glBindBuffer(GL_ARRAY_BUFFER, names[i]);
    // Reserves the store without contents; glBufferSubData in drawPending can only write inside a
    // size fixed here, e.g. 258 * 16 = 4128 bytes for positions.
    glBufferData(GL_ARRAY_BUFFER, mCapacity * kEntryBytes[i], nullptr, GL_DYNAMIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

// Clearing each pointer and name after release makes repeated calls harmless, which Init and the
// destructor rely on.
void GLDynamicRender::ShutDown() {
  for (int i = 0; i < 5; ++i) {
    if (mArrays[i]) RH_MemFree(mArrays[i]);
    mArrays[i] = nullptr;
    mCursors[i] = nullptr;
    if (mBuffers[i]) {
      GLuint name = mBuffers[i];
      glDeleteBuffers(1, &name);
      mBuffers[i] = 0;
    }
  }
  mBegun = 0;
}

unsigned GLDynamicRender::GetMinRequireNum(unsigned primitive) {
  switch (primitive) {
    case GL_POINTS: return 1;
    case GL_LINES: return 2;
    case GL_LINE_STRIP: return 2;
    case GL_TRIANGLES: return 3;
    case GL_TRIANGLE_STRIP: return 3;
    case GL_TRIANGLE_FAN: return 3;
    // With 0, End's minimum test passes for a loop of any length, and its separate mPending > 0
    // test keeps an empty batch from being drawn.
    default: return 0;  // line loops and unknown primitives
  }
}

// Incomplete primitives are dropped: 7 vertices give 2 triangles as a list but 5 as a strip or
// fan. The guards keep the unsigned subtraction from wrapping on 0 or 1 vertices.
unsigned GLDynamicRender::GetPrimitiveNum(unsigned primitive, unsigned vertices) {
  switch (primitive) {
    case GL_POINTS: return vertices;
    case GL_LINES: return vertices / 2;
    case GL_LINE_STRIP: return vertices ? vertices - 1 : 0;
    case GL_TRIANGLES: return vertices / 3;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN: return vertices >= 2 ? vertices - 2 : 0;
    default: return 0;
  }
}

// Positions are handled apart because their stride depends on mFlags: chunk start 128 lies at byte
// 1024 in 2D and 1536 in 3D. Begin therefore sets mFlags before calling this.
void GLDynamicRender::resetCursors() {
  mCursors[kPos] = mArrays[kPos] + mChunkStart * positionStride();
  for (int i = 1; i < 5; ++i) mCursors[i] = mArrays[i] + mChunkStart * kEntryBytes[i];
}

bool GLDynamicRender::Begin(unsigned primitive, unsigned flags) {
  if (mBegun || !(flags & (kPosition2D | kPosition3D)) || !mArrays[kPos]) return false;
  mFlags = flags;
  mPrimitive = primitive;
  // Triangle lists need chunks of whole triangles; every other primitive
  // goes back to the normal chunk size.
  mChunkSize = primitive == GL_TRIANGLES ? (kChunkSize + 2) / 3 * 3 : kChunkSize;
  mMinimum = GetMinRequireNum(primitive);
  mChunkStart = 0;
  mPending = 0;
  mLoopSpansChunks = false;
  resetCursors();
  // Chunk starts run below this limit: 258 - 258 % 128 = 256 allows 0 and 128, while triangle
  // lists with 129 get 258 and use 0 and 129.
  mWrapLimit = mCapacity - mCapacity % mChunkSize;
  mBegun = 1;
  glEnableClientState(GL_VERTEX_ARRAY);
  return true;
}

namespace {

template <class T>
void put(unsigned char*& cursor, const T* src, unsigned count) {
  std::memcpy(cursor, src, sizeof(T) * count);
  cursor += sizeof(T) * count;
}

}  // namespace

void GLDynamicRender::Transmit(const VertexRef* ref) {
  if (!mBegun || !ref) return;
  // Zeroed first, so attributes without a flag stay 0 and their pointers in ref may be null, as
  // shape passes them.
  SavedVertex v = {};
  std::memcpy(v.position, ref->position, positionStride());
  if (mFlags & kNormal) std::memcpy(v.normal, ref->normal, sizeof(v.normal));
  // Byte colours win when both colour flags are set; append, lastWritten and drawPending make the
  // same choice and have to stay in step.
  if (mFlags & kColourBytes) std::memcpy(v.colourBytes, ref->colourBytes, sizeof(v.colourBytes));
  else if (mFlags & kColourFixed) std::memcpy(v.colourFixed, ref->colourFixed, sizeof(v.colourFixed));
  if (mFlags & kTexCoord) std::memcpy(v.texCoord, ref->texCoord, sizeof(v.texCoord));
  append(v);

  if (mPending < mChunkSize) {
    // append has already counted this vertex. A strip saves its 127th, the one before the chunk's
    // last; a fan saves its first, the hub. Later fan chunks start with two seeded vertices, so
    // mPending is never 1 here again and the hub survives.
    if ((mPrimitive == GL_TRIANGLE_STRIP && mPending == mChunkSize - 1) ||
        (mPrimitive == GL_TRIANGLE_FAN && mPending == 1))
      mSaved = lastWritten();
    if (mPrimitive == GL_LINE_LOOP && mPending == 1 && !mLoopSpansChunks) mLoopFirst = lastWritten();
    return;
  }

  // The chunk is full. A loop drawn in pieces is a strip until End closes it.
  const SavedVertex last = lastWritten();
  if (mPrimitive == GL_LINE_LOOP) mLoopSpansChunks = true;
  drawPending(mPrimitive == GL_LINE_LOOP ? GL_LINE_STRIP : mPrimitive);
  mChunkStart += mChunkSize;
  // For 128-vertex chunks the start goes 0, 128, then 256 reaches the limit and returns to 0.
  if (mChunkStart >= mWrapLimit) mChunkStart = 0;
  // Moves the cursors off the finished chunk, so the last vertex had to be read before this point.
  resetCursors();
  mPending = 0;
  // Seeds the new chunk so that no segment or triangle is lost at the border. A full strip chunk
  // holds 128 - 2 = 126 triangles; that even number keeps the winding of the next chunk's first
  // triangle unchanged, so an odd chunk size would flip it.
  switch (mPrimitive) {
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      append(last);
      break;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
      append(mSaved);
      append(last);
      break;
    // Points, lines and triangle lists carry nothing over, since 128 holds 64 whole lines and 129
    // holds 43 whole triangles.
    default:
      break;
  }
}

// Reads back the entry just behind each cursor, so the current chunk must already hold at least
// one vertex.
GLDynamicRender::SavedVertex GLDynamicRender::lastWritten() const {
  SavedVertex v = {};
  const unsigned stride = positionStride();
  std::memcpy(v.position, mCursors[kPos] - stride, stride);
  if (mFlags & kNormal) std::memcpy(v.normal, mCursors[kNorm] - 12, 12);
  if (mFlags & kColourBytes) std::memcpy(v.colourBytes, mCursors[kColBytes] - 4, 4);
  else if (mFlags & kColourFixed) std::memcpy(v.colourFixed, mCursors[kColFixed] - 16, 16);
  if (mFlags & kTexCoord) std::memcpy(v.texCoord, mCursors[kTex] - 8, 8);
  return v;
}

// Does not check for a full chunk; callers keep mPending below mChunkSize beforehand.
void GLDynamicRender::append(const SavedVertex& v) {
  if (mFlags & kPosition2D) put(mCursors[kPos], v.position, 2);
  else put(mCursors[kPos], v.position, 3);
  if (mFlags & kNormal) put(mCursors[kNorm], v.normal, 3);
  if (mFlags & kColourBytes) put(mCursors[kColBytes], v.colourBytes, 4);
  else if (mFlags & kColourFixed) put(mCursors[kColFixed], v.colourFixed, 4);
  if (mFlags & kTexCoord) put(mCursors[kTex], v.texCoord, 2);
  ++mPending;
}

// Uploads and draws the current chunk but leaves cursors and counters alone; Transmit or End
// advances them. Each pointer call records the buffer bound at that moment, so the bind has to
// come before it.
void GLDynamicRender::drawPending(unsigned primitive) {
  const unsigned stride = positionStride();
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, mBuffers[kPos]);
  // Stepping back mPending entries from the cursor reaches the chunk's start in the CPU array, the
  // same offset that is written in the GL buffer.
  glBufferSubData(GL_ARRAY_BUFFER, mChunkStart * stride, mPending * stride, mCursors[kPos] - mPending * stride);
  glVertexPointer((mFlags & kPosition2D) ? 2 : 3, GL_FIXED, 0, nullptr);
  if (mFlags & kNormal) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, mBuffers[kNorm]);
    glBufferSubData(GL_ARRAY_BUFFER, mChunkStart * 12, mPending * 12, mCursors[kNorm] - mPending * 12);
    glNormalPointer(GL_FIXED, 0, nullptr);
  }
  if (mFlags & kColourBytes) {
    glEnableClientState(GL_COLOR_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, mBuffers[kColBytes]);
    glBufferSubData(GL_ARRAY_BUFFER, mChunkStart * 4, mPending * 4, mCursors[kColBytes] - mPending * 4);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  } else if (mFlags & kColourFixed) {
    glEnableClientState(GL_COLOR_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, mBuffers[kColFixed]);
    glBufferSubData(GL_ARRAY_BUFFER, mChunkStart * 16, mPending * 16, mCursors[kColFixed] - mPending * 16);
    glColorPointer(4, GL_FIXED, 0, nullptr);
  }
  if (mFlags & kTexCoord) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, mBuffers[kTex]);
    glBufferSubData(GL_ARRAY_BUFFER, mChunkStart * 8, mPending * 8, mCursors[kTex] - mPending * 8);
    glTexCoordPointer(2, GL_FIXED, 0, nullptr);
  }
  // The pointers above start at offset 0 of their buffers, so the first-vertex argument is what
  // selects the chunk.
  glDrawArrays(primitive, (GLint)mChunkStart, (GLsizei)mPending);
}

void GLDynamicRender::End() {
  if (mBegun) {
    // There is room for the extra vertex because Transmit draws a chunk as soon as it fills,
    // leaving at most 127 pending. A loop of exactly 128 has one carried vertex here, and adding
    // the first yields the closing segment.
    if (mPrimitive == GL_LINE_LOOP && mLoopSpansChunks) {
      // Close the loop: the pending piece runs on to the loop's first vertex.
      append(mLoopFirst);
      drawPending(GL_LINE_STRIP);
    } else if (mPending >= mMinimum && mPending > 0) {
      // A strip that ended exactly on a chunk border has only its 2 seeded vertices pending, below
      // its minimum of 3, so nothing is drawn twice.
      drawPending(mPrimitive);
    }
  }
  // Runs even when no batch is open. Unbinding matters because GL reads array pointers as buffer
  // offsets while a buffer is bound, and drawPending only enables arrays, so attributes of this
  // batch would otherwise leak into the next.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  mChunkStart = 0;
  mPending = 0;
  mLoopSpansChunks = false;
  mBegun = 0;
}

// Expects 2 * count floats in xy and gives each vertex the same colour. GL_TEXTURE_2D is enabled
// on return, whatever its state was before.
void GLDynamicRender::shape(unsigned primitive, const float* xy, int count, const tMath::tVector<float, 4>& colour) {
  glDisable(GL_TEXTURE_2D);
  Fixed16 rgba[4];
  for (int i = 0; i < 4; ++i) rgba[i] = RH_FloatToGLfixed(colour[i]);
  Begin(primitive, kPosition2D | kColourFixed);
  for (int i = 0; i < count; ++i) {
    Fixed16 pos[2] = {RH_FloatToGLfixed(xy[2 * i]), RH_FloatToGLfixed(xy[2 * i + 1])};
    VertexRef v = {pos, nullptr, rgba, nullptr, nullptr, nullptr};
    Transmit(&v);
  }
  End();
  glEnable(GL_TEXTURE_2D);
}

void GLDynamicRender::DrawLine(float x0, float y0, float x1, float y1, const tMath::tVector<float, 4>& colour) {
  const float xy[4] = {x0, y0, x1, y1};
  shape(GL_LINES, xy, 2, colour);
}

void GLDynamicRender::DrawQuad(float left, float top, float right, float bottom,
                               const tMath::tVector<float, 4>& colour) {
  // Corners go round the outline, so the fan from the top left corner gives two triangles that
  // share the diagonal to the bottom right.
  const float xy[8] = {left, top, right, top, right, bottom, left, bottom};
  shape(GL_TRIANGLE_FAN, xy, 4, colour);
}

void GLDynamicRender::DrawRectangle(float left, float top, float right, float bottom,
                                    const tMath::tVector<float, 4>& colour) {
  // The loop supplies the fourth edge, from bottom left back to top left, so the first corner is
  // not repeated.
  const float xy[8] = {left, top, right, top, right, bottom, left, bottom};
  shape(GL_LINE_LOOP, xy, 4, colour);
}
