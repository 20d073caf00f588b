#pragma once
// Thin helpers over the OpenGL ES 1.1 fixed-point entry points: float and
// Fixed forms of the matrix, transform and texture-environment calls, the
// process-wide colour stack (every push and pop sets the GL current colour to
// the new top) and the buffer swap that ends every frame.
//
// Forms ending in x take Fixed 20.12 values as long and shift them left by 4
// into GL's 16.16; float forms multiply by 65536 and round half away from zero.
#include "GEBase/Math/BaseDataType.h"
#include "GEBase/Math/tMath.h"
#include "GEBase/VectorStack.h"

#include <cstdint>

namespace GLPort {

struct GLStateBlock {
  bool vertexArray;
  bool normalArray;
  bool texCoordArray;
  bool colourArray;
  std::uint32_t vertexBuffer;
  std::uint32_t indexBuffer;
  std::uint32_t texture;
  tMath::tVectorStack<tMath::tVector<float, 4>, 16> colourStack;

  // Everything clear; the colour stack holds opaque white.
  GLStateBlock();
};

extern GLStateBlock GGLState;
// Frames whose presentation is skipped.
extern std::int32_t _SkipOneFrame;

void tglPushColor4(const float& r, const float& g, const float& b, const float& a);
void tglPushColor4(const float* rgba);
void tglPushColor4(const Fixed& r, const Fixed& g, const Fixed& b, const Fixed& a);
void tglPushColor4(const Fixed* rgba);
// Multiplies the new alpha by the current one.
void tglPushColor4MA(const float& r, const float& g, const float& b, const float& a);
void tglPushColor4MA(const float* rgba);
void tglPushColor4MA(const Fixed& r, const Fixed& g, const Fixed& b, const Fixed& a);
void tglPushColor4MA(const Fixed* rgba);
// The current colour with its alpha replaced.
void tglPushAlpha(const float& a);
void tglPushAlpha(const Fixed& a);
// The current colour with its alpha multiplied.
void tglPushMulAlpha(const float& a);
void tglPushMulAlpha(const Fixed& a);
void tglPopColor4();
void tglPopAlpha();

const float* tglGetColor4();
const float* tglGetColor4f();
float tglGetAlpha();
float tglGetAlphaf();
// The top as four Fixed values in one shared record that every call overwrites.
const Fixed* tglGetColor4x();
Fixed tglGetAlphax();

void tglLoadMatrix(const float* m16);
void tglLoadMatrixx(const long* m16);
void tglMultMatrix(const float* m16);
void tglMultMatrixx(const long* m16);
void tglGetModelViewMatrix(float* out16);
void tglGetModelViewMatrix(long* out16);
void tglTranslate(float x, float y, float z);
void tglTranslatex(long x, long y, long z);
void tglScale(float x, float y, float z);
void tglScalex(long x, long y, long z);
void tglRotate(float angle, float x, float y, float z);
void tglRotatex(long angle, long x, long y, long z);
void tglOrtho2D(float left, float right, float bottom, float top, float zNear, float zFar);
void tglClearDepth(float d);
void tglTexEnv(unsigned target, unsigned pname, int param);
void tglGetTexEnv(unsigned target, unsigned pname, int* out);

// Ends a frame: runs the title's swap hook, then presents through the
// application object unless a skipped frame is pending.
void tglSwapBuffers();
void tglSwapBuffersSkipOneFrame(bool skip);

// The render layer sits below the title and the application object, which
// register what a swap calls: the title's per-swap hook and the present.
using SwapHook = void (*)();
void SetSwapHook(SwapHook onSwapBuffer);
void SetPresentHook(SwapHook present);

// Bound-state cache: the GL call is made only when the cached state differs;
// true when it was made. Note the argument order of tglBindTexture.
bool tglBindVertexBuffer(std::uint32_t name);
bool tglBindIndexBuffer(std::uint32_t name);
bool tglBindTexture(std::uint32_t name, unsigned target);
bool tglEnableClientState_VertexArray();
bool tglEnableClientState_NormalArray();
bool tglEnableClientState_TextureCoordArray();
bool tglEnableClientState_ColorArray();
bool tglDisableClientState_VertexArray();
bool tglDisableClientState_NormalArray();
bool tglDisableClientState_TextureCoordArray();
bool tglDisableClientState_ColorArray();

}  // namespace GLPort
