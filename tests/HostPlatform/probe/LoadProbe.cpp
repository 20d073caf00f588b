// A library that says which build of it was loaded.
extern "C" __attribute__((visibility("default"))) int sbLoadProbe() { return SB_LOAD_PROBE; }
