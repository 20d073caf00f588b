#pragma once
// Reference-counted owner whose release is type-specific: the last reference
// calls the virtual destroy(), which a user may specialise for its T (for
// example to hand a texture back to its manager before freeing it).
#include "GEBase/Assert.h"

#include <cstdint>
#include <utility>

template <class T>
class SharedPtr {
public:
  SharedPtr() = default;
  explicit SharedPtr(T* p) : pRep(p), pRefCount(p ? new std::int32_t(1) : nullptr) {}
  SharedPtr(const SharedPtr& other) : pRep(other.pRep), pRefCount(other.pRefCount) {
    if (pRefCount) ++*pRefCount;
  }
  virtual ~SharedPtr() { release(); }

  SharedPtr& operator=(const SharedPtr& other) {
    if (pRep == other.pRep) return *this;
    SharedPtr tmp(other);
    swap(tmp);
    return *this;
  }

  virtual void swap(SharedPtr& other) {
    std::swap(pRep, other.pRep);
    std::swap(pRefCount, other.pRefCount);
  }

  T* operator->() const {
    GE_ASSERT_MSG(pRep, "pRep", "../GEBase/SharedPtr", 71);
    return pRep;
  }
  T& operator*() const { return *operator->(); }
  T* get() const { return pRep; }
  bool isNull() const { return pRep == nullptr; }
  std::int32_t useCount() const { return pRefCount ? *pRefCount : 0; }

protected:
  // Frees the object and the counter. A user with another way of releasing
  // its T specialises it: template <> void SharedPtr<Foo>::destroy() {...}
  virtual void destroy();

  T* pRep = nullptr;
  std::int32_t* pRefCount = nullptr;

private:
  // Two owners of one counter released in turn, inlined into one function:
  // the optimiser follows the first one's delete into the second one's
  // decrement, a path no count allows (it warns of a use after free).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
  void release() {
    if (!pRefCount) return;
    if (--*pRefCount == 0) {
      destroy();
    }
    pRep = nullptr;
    pRefCount = nullptr;
  }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
};

template <class T>
void SharedPtr<T>::destroy() {
  delete pRep;
  delete pRefCount;
}
