#pragma once
// Entry of the render layer: start and stop of the render system, the 2D
// state every frame draws in, the screen clear, and the layer's allocation
// functions. Everything runs on the thread that drives the application.
#include <cstdint>

// The screen size. The application object sets it (480 x 272 on the device);
// every part of the engine that lays out, clips or sets the 2D mode reads it.
extern int GScreenWidth;
extern int GScreenHeight;

// A coarse grid over the screen in 16-pixel cells with a margin of three,
// built zeroed at start and freed at stop.
struct DepthGrid {
  std::int32_t columns;
  std::int32_t rows;
  std::int32_t** cells;
};
extern DepthGrid TDepthBuf;

// Starts the render system: matrices, the render singletons and the text
// engine. Returns the text engine's start result (0 when there is none).
int RH_InitRenderSystem();
// Stops it again, in the reverse order.
void RH_UninitRenderSystem();
// Puts GL into the 2D state: texturing and alpha blending on, flat shading,
// an orthographic projection with (left, top) at the top-left corner and an
// identity modelview.
void RH_Set2DMode(int left, int top, int right, int bottom);
// Clears the colour buffer only (never depth or stencil).
void RH_ClearScreen();
void RH_EnableDepthTest(bool on);

void* RH_MemAllocFunc(unsigned size);
void* RH_MemAllocTagFunc(unsigned size, const char* file, const char* function, int line);
void* RH_MemReallocFunc(const void* p, unsigned size);
void* RH_MemReallocTagFunc(const void* p, unsigned size, const char* file, const char* function, int line);
void RH_MemFree(void* p);
void RH_MemDumpLeaks();
void RH_MemReport();

#define RH_ALLOC(size) RH_MemAllocTagFunc((size), __FILE__, __func__, __LINE__)

// Float to GL's 16.16 fixed point: x 65536, rounded half away from zero.
inline std::int32_t RH_FloatToGLfixed(float v) {
  float s = v * 65536.0f;
  return (std::int32_t)(s > 0.0f ? s + 0.5f : s - 0.5f);
}
