/*
 * Wraps OpenGL ES fixed-point calls and keeps process-wide render state in GGLState. Colour pushes
 * and pops change the stack first and then send its top to GL, so the two agree as long as colours
 * go through these functions. Matrix and transform calls convert their arguments to 16.16 and keep
 * nothing, while the bind and client-state helpers compare against a cached value to leave out
 * redundant calls. Swapping goes through two registered hooks, with a counter that can hold back
 * the present.
 */
#include "GERender/GLPort.h"

#include "GERender/RenderHeader.h"

#include <GLES/gl.h>

namespace GLPort {

namespace {

SwapHook gSwapHook = nullptr;
SwapHook gPresentHook = nullptr;

typedef tMath::tVector<float, 4> Colour;

// Turns 20.12 into 16.16: 1.0 is 4096 and becomes 65536. Shifting as unsigned avoids a signed left
// shift of negative values. Only 32 bits are kept, so inputs have to lie from -32768.0 up to but
// not including 32768.0, or they wrap.
std::int32_t fixedToGL(long v) { return (std::int32_t)((std::uint32_t)v << 4); }

void applyTop() {
  const Colour& c = GGLState.colourStack.top();
  glColor4x(RH_FloatToGLfixed(c[0]), RH_FloatToGLfixed(c[1]), RH_FloatToGLfixed(c[2]), RH_FloatToGLfixed(c[3]));
}

// Takes the components by value, so callers may pass references or pointers into the current top;
// they are read before the stack changes.
void pushValue(float r, float g, float b, float a) {
  GGLState.colourStack.pushLoad(Colour{r, g, b, a});
  applyTop();
}

// Alpha of the top as Fixed times a, in Fixed arithmetic.
float mulAlphaFixed(const Fixed& a) { return (Fixed::fromFloat(GGLState.colourStack.top()[3]) * a).toFloat(); }

// Relies on push() leaving a copy of the current colour on top, because only the alpha is written
// afterwards. A single pop then restores the previous colour and alpha together.
void pushWithAlpha(float alpha) {
  GGLState.colourStack.push();
  GGLState.colourStack.top()[3] = alpha;
  applyTop();
}

// Shared by load and multiply: the caller passes the GL function that receives the converted
// matrix. Element order is kept, and the result goes to whichever matrix mode is current.
void loadConverted(const float* m16, void (*load)(const GLfixed*)) {
  GLfixed m[16];
  for (int i = 0; i < 16; ++i) m[i] = RH_FloatToGLfixed(m16[i]);
  load(m);
}

void loadConverted(const long* m16, void (*load)(const GLfixed*)) {
  GLfixed m[16];
  for (int i = 0; i < 16; ++i) m[i] = fixedToGL(m16[i]);
  load(m);
}

// Updates the caller's cache entry together with GL. The return value says whether a GL call was
// made, not whether the array is on.
bool switchArray(bool& cached, bool on, GLenum array) {
  if (cached == on) return false;
  cached = on;
  if (on) glEnableClientState(array);
  else glDisableClientState(array);
  return true;
}

}  // namespace

GLStateBlock::GLStateBlock()
    : vertexArray(false),
      normalArray(false),
      texCoordArray(false),
      colourArray(false),
      vertexBuffer(0),
      indexBuffer(0),
      texture(0) {
  // Gives top() a valid entry before the first push. No GL call is made here, as GGLState is a
  // global built during static initialisation; the white entry, disabled arrays and zero bindings
  // match the initial state of a new GL context.
  colourStack.pushLoad(Colour{1.0f, 1.0f, 1.0f, 1.0f});
}

GLStateBlock GGLState;
std::int32_t _SkipOneFrame = 0;

void tglPushColor4(const float& r, const float& g, const float& b, const float& a) { pushValue(r, g, b, a); }
void tglPushColor4(const float* c) { pushValue(c[0], c[1], c[2], c[3]); }
void tglPushColor4(const Fixed& r, const Fixed& g, const Fixed& b, const Fixed& a) {
  pushValue(r.toFloat(), g.toFloat(), b.toFloat(), a.toFloat());
}
void tglPushColor4(const Fixed* c) { tglPushColor4(c[0], c[1], c[2], c[3]); }

void tglPushColor4MA(const float& r, const float& g, const float& b, const float& a) {
  // The product is computed before pushValue runs, so it uses the alpha of the old top: pushing
  // 0.5 over a current alpha of 0.5 stores 0.25.
  pushValue(r, g, b, a * GGLState.colourStack.top()[3]);
}
void tglPushColor4MA(const float* c) { tglPushColor4MA(c[0], c[1], c[2], c[3]); }
void tglPushColor4MA(const Fixed& r, const Fixed& g, const Fixed& b, const Fixed& a) {
  // Here the alpha product is formed in Fixed, in steps of 1/4096, so it can differ slightly from
  // the float form.
  pushValue(r.toFloat(), g.toFloat(), b.toFloat(), mulAlphaFixed(a));
}
void tglPushColor4MA(const Fixed* c) { tglPushColor4MA(c[0], c[1], c[2], c[3]); }

void tglPushAlpha(const float& a) { pushWithAlpha(a); }
void tglPushAlpha(const Fixed& a) { pushWithAlpha(a.toFloat()); }
void tglPushMulAlpha(const float& a) { pushWithAlpha(GGLState.colourStack.top()[3] * a); }
void tglPushMulAlpha(const Fixed& a) { pushWithAlpha(mulAlphaFixed(a)); }

// Sending the new top to GL is what restores the earlier colour; popping the stack alone would
// leave the old one current.
void tglPopColor4() {
  GGLState.colourStack.pop();
  applyTop();
}
// Alpha has no stack of its own: alpha pushes store a whole colour, so either pop function undoes
// either kind of push.
void tglPopAlpha() { tglPopColor4(); }

// Points at the stack entry itself rather than a copy, so read or copy the values before the next
// push or pop.
const float* tglGetColor4() { return GGLState.colourStack.top().data(); }
const float* tglGetColor4f() { return tglGetColor4(); }
float tglGetAlpha() { return GGLState.colourStack.top()[3]; }
float tglGetAlphaf() { return tglGetAlpha(); }
const Fixed* tglGetColor4x() {
  static Fixed record[4];
  const Colour& c = GGLState.colourStack.top();
  for (int i = 0; i < 4; ++i) record[i] = Fixed::fromFloat(c[i]);
  return record;
}
Fixed tglGetAlphax() { return Fixed::fromFloat(tglGetAlpha()); }

void tglLoadMatrix(const float* m16) { loadConverted(m16, glLoadMatrixx); }
void tglLoadMatrixx(const long* m16) { loadConverted(m16, glLoadMatrixx); }
void tglMultMatrix(const float* m16) { loadConverted(m16, glMultMatrixx); }
void tglMultMatrixx(const long* m16) { loadConverted(m16, glMultMatrixx); }

void tglGetModelViewMatrix(float* out16) { glGetFloatv(GL_MODELVIEW_MATRIX, out16); }
// GL is read as float and then converted to raw 20.12, so 1.0 comes out as 4096. That is the
// format tglLoadMatrixx takes, so a matrix saved here can be loaded back, with precision limited
// to 1/4096.
void tglGetModelViewMatrix(long* out16) {
  float m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  for (int i = 0; i < 16; ++i) out16[i] = Fixed::fromFloat(m[i]).raw;
}

void tglTranslate(float x, float y, float z) {
  glTranslatex(RH_FloatToGLfixed(x), RH_FloatToGLfixed(y), RH_FloatToGLfixed(z));
}
void tglTranslatex(long x, long y, long z) { glTranslatex(fixedToGL(x), fixedToGL(y), fixedToGL(z)); }
void tglScale(float x, float y, float z) { glScalex(RH_FloatToGLfixed(x), RH_FloatToGLfixed(y), RH_FloatToGLfixed(z)); }
void tglScalex(long x, long y, long z) { glScalex(fixedToGL(x), fixedToGL(y), fixedToGL(z)); }
// The angle is in degrees, converted to 16.16 like the axis: 90 becomes 5898240.
void tglRotate(float angle, float x, float y, float z) {
  glRotatex(RH_FloatToGLfixed(angle), RH_FloatToGLfixed(x), RH_FloatToGLfixed(y), RH_FloatToGLfixed(z));
}
void tglRotatex(long angle, long x, long y, long z) {
  glRotatex(fixedToGL(angle), fixedToGL(x), fixedToGL(y), fixedToGL(z));
}
// glOrthox multiplies the current matrix instead of replacing it, so load an identity first if a
// plain projection is wanted.
void tglOrtho2D(float left, float right, float bottom, float top, float zNear, float zFar) {
  glOrthox(RH_FloatToGLfixed(left), RH_FloatToGLfixed(right), RH_FloatToGLfixed(bottom), RH_FloatToGLfixed(top),
           RH_FloatToGLfixed(zNear), RH_FloatToGLfixed(zFar));
}
void tglClearDepth(float d) { glClearDepthx(RH_FloatToGLfixed(d)); }
// The parameter is passed on unscaled. Enum values such as GL_MODULATE work as they are, while
// numeric ones such as GL_RGB_SCALE must already be 16.16.
void tglTexEnv(unsigned target, unsigned pname, int param) { glTexEnvx(target, pname, param); }
void tglGetTexEnv(unsigned target, unsigned pname, int* out) { glGetTexEnvxv(target, pname, out); }

void SetSwapHook(SwapHook onSwapBuffer) { gSwapHook = onSwapBuffer; }
void SetPresentHook(SwapHook present) { gPresentHook = present; }

// The swap hook runs on skipped frames too; only the present is held back. Either hook may be null
// and is then left out.
void tglSwapBuffers() {
  if (gSwapHook) gSwapHook();
  if (_SkipOneFrame > 0) {
    --_SkipOneFrame;
    return;
  }
  if (gPresentHook) gPresentHook();
}

// Requests add up: two calls with true suppress the next two presents. Passing false cancels all
// that are still pending.
void tglSwapBuffersSkipOneFrame(bool skip) {
  if (skip) ++_SkipOneFrame;
  else _SkipOneFrame = 0;
}

// The cache starts at 0, GL's own default, so binding 0 before anything else makes no GL call and
// returns false.
bool tglBindVertexBuffer(std::uint32_t name) {
  if (GGLState.vertexBuffer == name) return false;
  GGLState.vertexBuffer = name;
  glBindBuffer(GL_ARRAY_BUFFER, name);
  return true;
}
bool tglBindIndexBuffer(std::uint32_t name) {
  if (GGLState.indexBuffer == name) return false;
  GGLState.indexBuffer = name;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
  return true;
}
// Only the name is compared, so binding the cached texture again returns false without reaching
// GL.
bool tglBindTexture(std::uint32_t name, unsigned target) {
  if (GGLState.texture == name) return false;
  GGLState.texture = name;
  glBindTexture(target, name);
  return true;
}
bool tglEnableClientState_VertexArray() { return switchArray(GGLState.vertexArray, true, GL_VERTEX_ARRAY); }
bool tglEnableClientState_NormalArray() { return switchArray(GGLState.normalArray, true, GL_NORMAL_ARRAY); }
bool tglEnableClientState_TextureCoordArray() {
  return switchArray(GGLState.texCoordArray, true, GL_TEXTURE_COORD_ARRAY);
}
bool tglEnableClientState_ColorArray() { return switchArray(GGLState.colourArray, true, GL_COLOR_ARRAY); }
bool tglDisableClientState_VertexArray() { return switchArray(GGLState.vertexArray, false, GL_VERTEX_ARRAY); }
bool tglDisableClientState_NormalArray() { return switchArray(GGLState.normalArray, false, GL_NORMAL_ARRAY); }
bool tglDisableClientState_TextureCoordArray() {
  return switchArray(GGLState.texCoordArray, false, GL_TEXTURE_COORD_ARRAY);
}
bool tglDisableClientState_ColorArray() { return switchArray(GGLState.colourArray, false, GL_COLOR_ARRAY); }

}  // namespace GLPort
