// Preloaded into the runs of bookcallgrind: the GL library's draw entry
// points carry no names callgrind can see, so the title's draw calls go
// through these two named functions on their way to the real ones.
#include <GLES/gl.h>
#include <dlfcn.h>

namespace {
template <class Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto real = next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  if (real) real(mode, first, count);
}

__attribute__((visibility("default"))) void glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                                           const void* indices) {
  static const auto real = next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
  if (real) real(mode, count, type, indices);
}

}  // extern "C"
