#include "GEBase/GFHeap.h"

#include "GEBase/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <new>

extern "C" {
void* gf_malloc(std::size_t size) { return std::malloc(size); }
void* gfh_malloc(std::size_t size) { return std::malloc(size); }
void* gf_malloc_d(std::size_t size, const char*, const char*, long) { return std::malloc(size); }
void* gfh_malloc_d(std::size_t size, const char*, const char*, long) { return std::malloc(size); }
void* gf_calloc(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void* gfh_calloc(std::size_t count, std::size_t size) { return std::calloc(count, size); }
void* gf_calloc_d(std::size_t count, std::size_t size, const char*, const char*, long) {
  return std::calloc(count, size);
}
void* gf_realloc(void* p, std::size_t size) { return std::realloc(p, size); }
void* gfh_realloc(void* p, std::size_t size) { return std::realloc(p, size); }
void* gf_realloc_d(void* p, std::size_t size, const char*, const char*, long) { return std::realloc(p, size); }
void* gfh_realloc_d(void* p, std::size_t size, const char*, const char*, long) { return std::realloc(p, size); }
void gf_free(void* p) { std::free(p); }
void gfh_free(void* p) { std::free(p); }
void gf_free_d(void* p, const char*, const char*, long) { std::free(p); }
void gfh_free_d(void* p, const char*, const char*, long) { std::free(p); }

std::size_t gf_getFreeSize() { return 0; }
void gf_getMemSize() {}
void gf_freeHeap() {}
void gf_checkMemory() {}
void gf_dumpMemoryLeak() {}
void gf_initDbgMemory() {}
void gf_setBreakAlloc(long) {}
void gf_showMemoryReport() {}
}

namespace {
[[noreturn]] void outOfMemory(std::size_t size) {
  {
    TraceCategoryGuard guard(0xFFFFFFFFu);
    trace("GEBase/GFHeap", __LINE__, false, false, false, "out of memory: %zu bytes requested", size);
  }
  // The trace may be silenced: say it on stderr as well before stopping.
  std::fprintf(stderr, "GEBase/GFHeap: out of memory (%zu bytes)\n", size);
  std::abort();
}

// The engine's call-site forms take their blocks from the process's one
// operator new, so that whichever module releases a block (with a plain
// delete, possibly from another library) pairs it with the allocation that
// made it.
void* allocate(std::size_t size) {
  void* p = ::operator new(size, std::nothrow);
  if (!p) outOfMemory(size);
  return p;
}

void* allocateArray(std::size_t size) {
  void* p = ::operator new[](size, std::nothrow);
  if (!p) outOfMemory(size);
  return p;
}
}  // namespace

// Only the engine's own forms are defined here: the standard allocation
// operators stay the process's, shared by every library in it.
void* operator new(std::size_t size, unsigned) { return allocate(size); }
void* operator new[](std::size_t size, unsigned) { return allocateArray(size); }
void* operator new(std::size_t size, const char*, const char*, long) { return allocate(size); }
void* operator new[](std::size_t size, const char*, const char*, long) { return allocateArray(size); }
void* operator new(std::size_t size, unsigned, const char*, const char*, long) { return allocate(size); }
void* operator new[](std::size_t size, unsigned, const char*, const char*, long) { return allocateArray(size); }

void operator delete(void* p, unsigned) noexcept { ::operator delete(p); }
void operator delete[](void* p, unsigned) noexcept { ::operator delete[](p); }
void operator delete(void* p, const char*, const char*, long) noexcept { ::operator delete(p); }
void operator delete[](void* p, const char*, const char*, long) noexcept { ::operator delete[](p); }
void operator delete(void* p, unsigned, const char*, const char*, long) noexcept { ::operator delete(p); }
void operator delete[](void* p, unsigned, const char*, const char*, long) noexcept { ::operator delete[](p); }
