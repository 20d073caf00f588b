/*
 * Mirrors the world, view and projection matrices in globals and passes changes on to GL. Setting
 * world or view rebuilds GWorldViewMatrix, since GL keeps a single modelview matrix; the matrix
 * getters answer from the globals without asking GL. The viewport and scissor getters do the
 * opposite and read GL's own state. Matrix setters that act leave GL's matrix mode changed.
 */
#include "GERender/RHI_GL.h"

#include "GERender/GLPort.h"

#include <GLES/gl.h>

#include <cstring>

namespace RHI {

typedef tMath::tMatrix<float, 4, 4> Matrix;

Matrix GWorldMatrix = tMath::tMatrix4Const<float>::Identity;
Matrix GViewMatrix = tMath::tMatrix4Const<float>::Identity;
Matrix GWorldViewMatrix = tMath::tMatrix4Const<float>::Identity;
Matrix GProjectionMatrix = tMath::tMatrix4Const<float>::Identity;
Viewport GScissorRect = {0, 0, 0, 0};

namespace {

// World-view can be selected here for the getters; the setters test the mode themselves and do not
// write through it.
Matrix* select(MatrixMode mode) {
  switch (mode) {
    case MatrixMode_World: return &GWorldMatrix;
    case MatrixMode_View: return &GViewMatrix;
    case MatrixMode_Projection: return &GProjectionMatrix;
    case MatrixMode_WorldView: return &GWorldViewMatrix;
    default: return nullptr;
  }
}

void loadWorldView() {
  // The product is made from the globals, so a direct write to either input reaches GL only at the
  // next rebuild.
  tMath::tMatrixMultiply(GWorldViewMatrix, GWorldMatrix, GViewMatrix);
  glMatrixMode(GL_MODELVIEW);
  GLPort::tglLoadMatrix(GWorldViewMatrix.data());
}

void toFixed(const Matrix& m, Fixed* out) {
  for (int i = 0; i < 16; ++i) out[i] = Fixed::fromFloat(m.data()[i]);
}

}  // namespace

// GL's own matrices and GScissorRect stay as they were, so the two sides may differ until the
// setters have run.
bool Init() {
  GWorldMatrix = GViewMatrix = GWorldViewMatrix = GProjectionMatrix = tMath::tMatrix4Const<float>::Identity;
  return true;
}

void SetMatrix(MatrixMode mode, const float* m) {
  if (mode == MatrixMode_World || mode == MatrixMode_View) {
    std::memcpy(select(mode)->data(), m, sizeof(float) * 16);
    loadWorldView();
  } else if (mode == MatrixMode_Projection) {
    std::memcpy(GProjectionMatrix.data(), m, sizeof(float) * 16);
    glMatrixMode(GL_PROJECTION);
    GLPort::tglLoadMatrix(GProjectionMatrix.data());
  }
}

void SetMatrix(MatrixMode mode, const Fixed* m) {
  float f[16];
  // All 16 elements are read and converted even for a mode that the float version then ignores.
  for (int i = 0; i < 16; ++i) f[i] = m[i].toFloat();
  SetMatrix(mode, f);
}

void SetMatrixIdentity(MatrixMode mode) {
  switch (mode) {
    case MatrixMode_World:
      GWorldMatrix = tMath::tMatrix4Const<float>::Identity;
      // With an identity world the product is simply the view matrix, so no multiplication is
      // needed.
      GWorldViewMatrix = GViewMatrix;
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      GLPort::tglLoadMatrix(GWorldViewMatrix.data());
      break;
    case MatrixMode_View:
      GViewMatrix = tMath::tMatrix4Const<float>::Identity;
      GWorldViewMatrix = GWorldMatrix;
      glMatrixMode(GL_MODELVIEW);
      GLPort::tglLoadMatrix(GWorldViewMatrix.data());
      break;
    case MatrixMode_Projection:
      GProjectionMatrix = tMath::tMatrix4Const<float>::Identity;
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      break;
    default:
      break;
  }
}

void GetMatrix(MatrixMode mode, float* out) {
  if (const Matrix* m = select(mode)) std::memcpy(out, m->data(), sizeof(float) * 16);
}

void GetMatrix(MatrixMode mode, Fixed* out) {
  if (const Matrix* m = select(mode)) toFixed(*m, out);
}

void GetWorldViewMatrix(float* out) { GetMatrix(MatrixMode_WorldView, out); }
void GetWorldViewMatrix(Fixed* out) { GetMatrix(MatrixMode_WorldView, out); }

void SetViewport(const Viewport* v) { glViewport(v->x, v->y, v->width, v->height); }

void GetViewport(Viewport* v) {
  GLint box[4];
  // GL returns x, y, width, height, which is also the member order of Viewport.
  glGetIntegerv(GL_VIEWPORT, box);
  *v = Viewport{box[0], box[1], box[2], box[3]};
}

void SetScissorRect(const Viewport* r) {
  glScissor(r->x, r->y, r->width, r->height);
  GScissorRect = *r;
}

void GetScissorRect(Viewport* r) {
  GLint box[4];
  // Asking GL also picks up a glScissor call made elsewhere, which GScissorRect would miss.
  glGetIntegerv(GL_SCISSOR_BOX, box);
  *r = Viewport{box[0], box[1], box[2], box[3]};
}

}  // namespace RHI
