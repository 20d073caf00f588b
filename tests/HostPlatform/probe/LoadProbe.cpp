// A library that says which build of it was loaded. Asked to
// (SB_LOAD_PROBE_KILL in the environment), it kills the process loading it,
// from within the loader: a kill while the library's file is being loaded.
#include <csignal>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int sbLoadProbe() { return SB_LOAD_PROBE; }

__attribute__((constructor)) static void killWhileLoadedWhenAsked() {
  if (std::getenv("SB_LOAD_PROBE_KILL")) std::raise(SIGKILL);
}
