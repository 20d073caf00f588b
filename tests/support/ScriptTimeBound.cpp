// Every test process gives each call into a script a long time bound: the
// instruction budget, the same on every build and machine, is what the
// tests' scripts meet, and a sanitizer build on a loaded machine must not
// stop an honest call (the book's HUD starting, say) on the clock. A test of
// the time bound sets a short one, and puts back the one it found.
#include "deviceplatform/HostSession.h"

namespace {
const bool kLongScriptTimeBound = (host::Session::get().setScriptTimeBound(10000), true);
}  // namespace
