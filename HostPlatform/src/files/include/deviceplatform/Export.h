#pragma once
#define DP_API __attribute__((visibility("default")))

#include <cstddef>

// A platform class whose deleting destructor the platform emits (it has an
// out-of-line virtual destructor) takes its storage from the platform too:
// whoever writes new and delete, allocation and release happen on the same
// side of the library edge, whatever allocator the title brings.
#define DP_PLATFORM_ALLOCATED                                \
  static void* operator new(std::size_t size);               \
  static void operator delete(void* p) noexcept;
// Defines those two for a class, in a platform source file.
#define DP_DEFINE_PLATFORM_ALLOCATED(Class)                              \
  void* Class::operator new(std::size_t size) { return ::operator new(size); } \
  void Class::operator delete(void* p) noexcept { ::operator delete(p); }
