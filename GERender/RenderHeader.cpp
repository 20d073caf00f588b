/*
 * Brings the render layer up and down and holds the state the rest of it shares: the screen size
 * and the depth grid. RH_InitRenderSystem makes the singletons, builds the grid from the current
 * screen size and then starts the text engine, so the size must be set before it.
 * RH_UninitRenderSystem frees the grid and destroys those singletons. The remaining functions set
 * GL state directly or pass allocations on to the gf heap.
 */
#include "GERender/RenderHeader.h"

#include "GEBase/GFHeap.h"
#include "GERender/AnimatedSpriteManager.h"
#include "GERender/FTFont.h"
#include "GERender/GLDynamicRender.h"
#include "GERender/GLTextureManager.h"
#include "GERender/RHI_GL.h"
#include "GERender/Render2D.h"
#include "GERender/TilingTexture.h"

#include <GLES/gl.h>

int GScreenWidth = 480;
int GScreenHeight = 272;

DepthGrid TDepthBuf = {0, 0, nullptr};

namespace {

// At 480 x 272 this gives 480 / 16 + 3 = 33 columns and 272 / 16 + 3 = 20 rows. Rows are allocated
// one by one; when one fails, the earlier ones are freed and TDepthBuf stays untouched, so its
// cells are either null or complete.
void buildDepthGrid() {
  std::int32_t columns = GScreenWidth / 16 + 3;
  std::int32_t rows = GScreenHeight / 16 + 3;
  if (columns <= 0) columns = 1;
  if (rows <= 0) rows = 1;
  std::int32_t** cells = (std::int32_t**)RH_ALLOC(sizeof(std::int32_t*) * rows);
  if (!cells) return;
  for (std::int32_t r = 0; r < rows; ++r) {
    cells[r] = (std::int32_t*)RH_ALLOC(sizeof(std::int32_t) * columns);
    if (!cells[r]) {
      while (r-- > 0) RH_MemFree(cells[r]);
      RH_MemFree(cells);
      return;
    }
    for (std::int32_t c = 0; c < columns; ++c) cells[r][c] = 0;
  }
  TDepthBuf.columns = columns;
  TDepthBuf.rows = rows;
  TDepthBuf.cells = cells;
}

// Needs the row count the grid was built with, so the fields are zeroed only after the rows are
// freed. A second call finds null cells and frees nothing.
void freeDepthGrid() {
  if (TDepthBuf.cells) {
    for (std::int32_t r = 0; r < TDepthBuf.rows; ++r) RH_MemFree(TDepthBuf.cells[r]);
    RH_MemFree(TDepthBuf.cells);
  }
  TDepthBuf.columns = 0;
  TDepthBuf.rows = 0;
  TDepthBuf.cells = nullptr;
}

}  // namespace

int RH_InitRenderSystem() {
  RHI::Init();
  // A singleton is made only while it was never made: one destroyed by a
  // stop stays destroyed.
  if (!Singleton<GLTextureManager, Tag_Singleton_Manual>::isDestroyed()) gxGetTextureManager();
  if (!Singleton<Render2D, Tag_Singleton_Manual>::isDestroyed()) Render2D::instance();
  if (!Singleton<anim2d::AnimatedSpriteDataManager, Tag_Singleton_Manual>::isDestroyed())
    anim2d::AnimatedSpriteDataManager::instance();  // reads the sprite name list
  // A repeated start keeps the existing grid, even if the screen size has changed since.
  if (!TDepthBuf.cells) buildDepthGrid();
  // Init runs only together with the first creation, never again on a repeated start.
  if (!Singleton<GLDynamicRender, Tag_Singleton_Manual>::isDestroyed() &&
      !Singleton<GLDynamicRender, Tag_Singleton_Manual>::isCreated())
    GLDynamicRender::instance().Init();
  return FTF_Initialize(nullptr);
}

void RH_UninitRenderSystem() {
  Tix_SweepCache();
  freeDepthGrid();
  Singleton<Render2D, Tag_Singleton_Manual>::destroy();
  Singleton<anim2d::AnimatedSpriteDataManager, Tag_Singleton_Manual>::destroy();
  FTF_Uninitialize();
  Singleton<GLDynamicRender, Tag_Singleton_Manual>::destroy();
  Singleton<GLTextureManager, Tag_Singleton_Manual>::destroy();
}

void RH_Set2DMode(int left, int top, int right, int bottom) {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glShadeModel(GL_FLAT);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // glOrthox takes left, right, bottom, top and multiplies the current matrix, hence the identity
  // loaded before. Passing 272 as bottom and 0 as top makes y grow downwards.
  glOrthox(RH_FloatToGLfixed((float)left), RH_FloatToGLfixed((float)right), RH_FloatToGLfixed((float)bottom),
           RH_FloatToGLfixed((float)top), RH_FloatToGLfixed(-1.0f), RH_FloatToGLfixed(1.0f));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void RH_ClearScreen() { glClear(GL_COLOR_BUFFER_BIT); }

void RH_EnableDepthTest(bool on) {
  if (on) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
}

// The plain and the tagged functions draw on the same heap, so RH_MemFree takes blocks from
// either.
void* RH_MemAllocFunc(unsigned size) { return gf_malloc(size); }
void* RH_MemAllocTagFunc(unsigned size, const char* file, const char* function, int line) {
  return gf_malloc_d(size, file, function, line);
}
void* RH_MemReallocFunc(const void* p, unsigned size) { return gf_realloc(const_cast<void*>(p), size); }
void* RH_MemReallocTagFunc(const void* p, unsigned size, const char* file, const char* function, int line) {
  return gf_realloc_d(const_cast<void*>(p), size, file, function, line);
}
void RH_MemFree(void* p) { gf_free(p); }
void RH_MemDumpLeaks() {}
void RH_MemReport() {}
