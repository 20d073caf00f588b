#pragma once
// Process-wide managers reached through Singleton<T, Tag>::instance().
//  - Tag_Singleton_Manual: created by the first instance() call, ended by its
//    owner through destroy(); a destroyed singleton stays dead.
//  - Tag_Singleton_Auto: a function-local static, ended at program exit.
#include "GEBase/Assert.h"

#include <cstdint>

struct Tag_Singleton_Manual {};
struct Tag_Singleton_Auto {};

template <class T, class Tag = Tag_Singleton_Manual>
class Singleton;

template <class T>
class Singleton<T, Tag_Singleton_Manual> {
public:
  // Slot value of a singleton that was never created (distinct from null,
  // which marks one its owner has destroyed). Held as an integer so the slot
  // is constant-initialised before any static initialiser can call instance().
  static constexpr std::uintptr_t kNotCreated = 0xbadbeef;

  static T& instance() {
    if (instance_ == kNotCreated) instance_ = reinterpret_cast<std::uintptr_t>(new T());
    GE_ASSERT_MSG(instance_ != 0, "instance_", "GEBase/Singleton", 21);
    return *reinterpret_cast<T*>(instance_);
  }

  // Owner protocol: destroys a created object and marks the slot dead; does
  // nothing when it was never created or is already gone.
  static void destroy() {
    if (instance_ == kNotCreated || instance_ == 0) return;
    T* p = reinterpret_cast<T*>(instance_);
    instance_ = 0;
    delete p;
  }

  static bool isCreated() { return instance_ != kNotCreated && instance_ != 0; }
  static bool isDestroyed() { return instance_ == 0; }

  // Test support: destroys a created object and returns the slot to never
  // created, as a new process has it, so that one test binary can start a
  // subsystem more than once. The title never calls it.
  static void resetToNeverCreated() {
    destroy();
    instance_ = kNotCreated;
  }

protected:
  Singleton() = default;
  ~Singleton() = default;

private:
  static inline std::uintptr_t instance_ = kNotCreated;
};

template <class T>
class Singleton<T, Tag_Singleton_Auto> {
public:
  static T& instance() {
    static T object;
    return object;
  }

protected:
  Singleton() = default;
  ~Singleton() = default;
};
