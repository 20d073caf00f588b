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

void* allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) outOfMemory(size);
  return p;
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
  std::size_t a = (std::size_t)align;
  if (a < sizeof(void*)) a = sizeof(void*);
  void* p = nullptr;
  if (::posix_memalign(&p, a, size ? size : 1) != 0 || !p) outOfMemory(size);
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  void* p = nullptr;
  std::size_t al = (std::size_t)a < sizeof(void*) ? sizeof(void*) : (std::size_t)a;
  return ::posix_memalign(&p, al, size ? size : 1) == 0 ? p : nullptr;
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t& nt) noexcept {
  return operator new(size, a, nt);
}
void* operator new(std::size_t size, unsigned) { return allocate(size); }
void* operator new[](std::size_t size, unsigned) { return allocate(size); }
void* operator new(std::size_t size, const char*, const char*, long) { return allocate(size); }
void* operator new[](std::size_t size, const char*, const char*, long) { return allocate(size); }
void* operator new(std::size_t size, unsigned, const char*, const char*, long) { return allocate(size); }
void* operator new[](std::size_t size, unsigned, const char*, const char*, long) { return allocate(size); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, unsigned) noexcept { std::free(p); }
void operator delete[](void* p, unsigned) noexcept { std::free(p); }
void operator delete(void* p, const char*, const char*, long) noexcept { std::free(p); }
void operator delete[](void* p, const char*, const char*, long) noexcept { std::free(p); }
void operator delete(void* p, unsigned, const char*, const char*, long) noexcept { std::free(p); }
void operator delete[](void* p, unsigned, const char*, const char*, long) noexcept { std::free(p); }
