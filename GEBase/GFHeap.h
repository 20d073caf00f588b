#pragma once
// The engine's heap entries. A block is released by the pair of the entry
// that made it: gf_/gfh_ allocations by gf_/gfh_free, the call-site forms of
// new below by delete (they take their blocks from the process's operator
// new, which every library in the process shares: an object the engine makes
// may be deleted by another library).
#include <cstddef>

extern "C" {
void* gf_malloc(std::size_t size);
void* gfh_malloc(std::size_t size);
void* gf_malloc_d(std::size_t size, const char* file, const char* func, long line);
void* gfh_malloc_d(std::size_t size, const char* file, const char* func, long line);
void* gf_calloc(std::size_t count, std::size_t size);
void* gfh_calloc(std::size_t count, std::size_t size);
void* gf_calloc_d(std::size_t count, std::size_t size, const char* file, const char* func, long line);
void* gf_realloc(void* p, std::size_t size);
void* gfh_realloc(void* p, std::size_t size);
void* gf_realloc_d(void* p, std::size_t size, const char* file, const char* func, long line);
void* gfh_realloc_d(void* p, std::size_t size, const char* file, const char* func, long line);
void gf_free(void* p);
void gfh_free(void* p);
void gf_free_d(void* p, const char* file, const char* func, long line);
void gfh_free_d(void* p, const char* file, const char* func, long line);

std::size_t gf_getFreeSize();
void gf_getMemSize();
void gf_freeHeap();
void gf_checkMemory();
void gf_dumpMemoryLeak();
void gf_initDbgMemory();
void gf_setBreakAlloc(long n);
void gf_showMemoryReport();
}

// Placement-style forms that carry a call site or an extra number; both are
// ignored. A new-expression of one of these forms never yields null: exhaustion
// is reported through the trace and ends the program, since no caller could
// recover from it.
void* operator new(std::size_t size, unsigned extra);
void* operator new[](std::size_t size, unsigned extra);
void* operator new(std::size_t size, const char* file, const char* func, long line);
void* operator new[](std::size_t size, const char* file, const char* func, long line);
void* operator new(std::size_t size, unsigned extra, const char* file, const char* func, long line);
void* operator new[](std::size_t size, unsigned extra, const char* file, const char* func, long line);
void operator delete(void* p, unsigned extra) noexcept;
void operator delete[](void* p, unsigned extra) noexcept;
void operator delete(void* p, const char* file, const char* func, long line) noexcept;
void operator delete[](void* p, const char* file, const char* func, long line) noexcept;
void operator delete(void* p, unsigned extra, const char* file, const char* func, long line) noexcept;
void operator delete[](void* p, unsigned extra, const char* file, const char* func, long line) noexcept;
