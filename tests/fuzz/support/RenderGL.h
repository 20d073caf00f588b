#pragma once
// The headless GL context of a render fuzz target (the one the render tests
// use), made current once; the process stops when it cannot be made.
#include "deviceplatform/TesselOpenGLConfig.h"

#include <cstdio>
#include <cstdlib>

namespace sbfuzz {

inline void ensureGL() {
  // Never destroyed: the driver's exit handlers may run before static destructors.
  static Orvane::Tessel::TesselOpenGLConfig* context = [] {
    auto* c = new Orvane::Tessel::TesselOpenGLConfig(4, 12);
    if (!c->IsValid()) {
      std::fprintf(stderr, "sbfuzz: no headless GL context: %s\n", c->Error().c_str());
      std::abort();
    }
    c->MakeCurrent();
    return c;
  }();
  (void)context;
}

}  // namespace sbfuzz
