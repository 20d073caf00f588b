#pragma once
// The world, view and projection matrices kept on the CPU side. Whenever the
// world or the view matrix is set, their product (world first, then view) is
// loaded as the GL modelview matrix; the projection goes to GL's projection.
// The 16 elements are handed to GL in stored order.
#include "GEBase/Math/BaseDataType.h"
#include "GEBase/Math/tMath.h"

#include <cstdint>

namespace RHI {

enum MatrixMode {
  MatrixMode_World = 0,
  MatrixMode_View = 1,
  MatrixMode_Projection = 2,
  MatrixMode_WorldView = 3,  // readable only
};

// x, y, width, height, in the order glViewport and glScissor take them.
struct Viewport {
  std::int32_t x, y, width, height;
};

extern tMath::tMatrix<float, 4, 4> GWorldMatrix;
extern tMath::tMatrix<float, 4, 4> GViewMatrix;
extern tMath::tMatrix<float, 4, 4> GWorldViewMatrix;
extern tMath::tMatrix<float, 4, 4> GProjectionMatrix;
extern Viewport GScissorRect;

// All four matrices to identity; no GL call.
bool Init();
// Modes 0 and 1 recompute and load the world-view product, 2 loads the
// projection; any other mode does nothing.
void SetMatrix(MatrixMode mode, const float* m);
void SetMatrix(MatrixMode mode, const Fixed* m);
void SetMatrixIdentity(MatrixMode mode);
// Modes 0 to 3; any other mode leaves `out` untouched.
void GetMatrix(MatrixMode mode, float* out);
void GetMatrix(MatrixMode mode, Fixed* out);
void GetWorldViewMatrix(float* out);
void GetWorldViewMatrix(Fixed* out);

void SetViewport(const Viewport* viewport);
void GetViewport(Viewport* viewport);
void SetScissorRect(const Viewport* rect);
void GetScissorRect(Viewport* rect);

}  // namespace RHI
