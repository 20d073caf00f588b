#pragma once
// Immediate-mode style drawing of points, lines, loops, strips, triangles and
// fans over vertex buffer objects: Begin(primitive, attributes), any number
// of Transmit(vertex), End(). Vertices are drawn in chunks of at most 128
// (129 for triangle lists, a multiple of 3) that alternate between two
// regions of the buffers; strips, fans and loops that span chunks are
// continued by repeating the vertices the primitive needs.
#include "GEBase/Singleton.h"
#include "GEBase/Math/tMath.h"

#include <cstdint>

class GLDynamicRender : public Singleton<GLDynamicRender, Tag_Singleton_Manual> {
public:
  typedef std::int32_t Fixed16;  // GL's 16.16 fixed point

  // Attribute flags.
  enum : unsigned {
    kPosition2D = 0x01,
    kPosition3D = 0x02,  // only when kPosition2D is clear
    kNormal = 0x04,
    kColourBytes = 0x08,
    kColourFixed = 0x10,  // only when kColourBytes is clear
    kTexCoord = 0x20,
  };

  // The vertex handed to Transmit; only the flagged attributes are read.
  struct VertexRef {
    const Fixed16* position;
    const Fixed16* normal;
    const Fixed16* colourFixed;
    const Fixed16* texCoord;
    const void* reserved;
    const unsigned char* colourBytes;
  };

  static constexpr unsigned kCapacity = 258;
  static constexpr unsigned kChunkSize = 128;

  GLDynamicRender();
  ~GLDynamicRender();

  // Allocates the CPU arrays and creates the GL buffers.
  bool Init();
  // False, changing nothing, while a batch is begun or without a position flag.
  bool Begin(unsigned primitive, unsigned flags);
  void Transmit(const VertexRef* vertex);
  // Draws what is pending (when at least the primitive's minimum) and closes.
  void End();
  void ShutDown();

  static unsigned GetMinRequireNum(unsigned primitive);
  static unsigned GetPrimitiveNum(unsigned primitive, unsigned vertices);
  void FetchHardColorBuffer(float, float, float, float, unsigned char*) {}

  // One-colour shapes in screen coordinates, drawn with texturing off.
  void DrawLine(float x0, float y0, float x1, float y1, const tMath::tVector<float, 4>& colour);
  void DrawQuad(float left, float top, float right, float bottom, const tMath::tVector<float, 4>& colour);
  void DrawRectangle(float left, float top, float right, float bottom, const tMath::tVector<float, 4>& colour);

  bool IsBegun() const { return mBegun != 0; }
  unsigned ChunkSize() const { return mChunkSize; }
  unsigned WrapLimit() const { return mWrapLimit; }

private:
  struct SavedVertex {
    Fixed16 position[3];
    Fixed16 normal[3];
    Fixed16 colourFixed[4];
    Fixed16 texCoord[2];
    unsigned char colourBytes[4];
  };

  unsigned positionStride() const { return (mFlags & kPosition2D) ? 8 : 12; }
  SavedVertex lastWritten() const;
  void append(const SavedVertex& v);
  void drawPending(unsigned primitive);
  void resetCursors();
  void shape(unsigned primitive, const float* xy, int count, const tMath::tVector<float, 4>& colour);

  std::int32_t mBegun = 0;
  unsigned mFlags = 0;
  unsigned mChunkStart = 0;
  unsigned mCapacity = kCapacity;
  unsigned mWrapLimit = 0;
  unsigned mChunkSize = kChunkSize;
  unsigned mPending = 0;
  unsigned mPrimitive = 0;
  unsigned mMinimum = 1;
  SavedVertex mSaved = {};
  // A line loop that no longer fits one chunk is drawn as strips and closed
  // with its first vertex at End.
  bool mLoopSpansChunks = false;
  SavedVertex mLoopFirst = {};

  unsigned mBuffers[5] = {0, 0, 0, 0, 0};  // positions, normals, colours fixed, colours bytes, texcoords
  unsigned char* mArrays[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  unsigned char* mCursors[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};
