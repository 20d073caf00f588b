#include "GERender/RenderHeader.h"
#include "GEBase/GFHeap.h"
void* RH_MemAllocFunc(unsigned size) { return gf_malloc(size); }
void* RH_MemAllocTagFunc(unsigned size, const char* file, const char* function, int line) {
  return gf_malloc_d(size, file, function, line);
}
void RH_MemFree(void* p) { gf_free(p); }
