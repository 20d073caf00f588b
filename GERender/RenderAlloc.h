#pragma once
// Objects of the render layer that live in its heap (RH_MemAllocTagFunc /
// RH_MemFree): construction in place and the matching destruction.
#include "GERender/RenderHeader.h"

#include <new>
#include <utility>

template <class T, class... Args>
T* rhNew(Args&&... args) {
  void* memory = RH_ALLOC(sizeof(T));
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void rhDelete(T* p) {
  if (!p) return;
  p->~T();
  RH_MemFree(p);
}
