// The sanitizers' defaults of every test process (ASAN_OPTIONS adds to them
// and overrides them). The leak checker does not follow __tls_get_addr: it
// guesses each dynamic TLS block's bounds from the header older C libraries
// put before one, so a block of a loaded library (the GL driver's, its
// compiler's) that happens to start 16 bytes into a page gets a range from
// near address 0, and the scan at exit faults ("Tracer caught signal 11"),
// failing a test binary whose tests all passed. Without the interception the
// checker scans no dynamic TLS, which can only report more; the runners the
// tests start are run with the same option.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
