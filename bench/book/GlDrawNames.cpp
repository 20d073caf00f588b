// Preloaded into the runs of bookcallgrind: the GL library's draw entry
// points carry no names callgrind can see, so the title's draw calls go
// through these two named functions on their way to the real ones.
//
// Preloaded into any other run with SB_GL_DRAW_LOG naming a file, it also
// writes one line per presented frame there, without callgrind: the frame's
// number, its draw calls, and for each call the bound texture and the
// vertices or indices it drew ("7 4 t3:6 t12:132 t3:12 t0:4"), so the
// runs of texture in a frame show. Each texture image given to GL adds a
// line of its own ("tex t12 512x256 fmt 1908": name, size, format), so a
// run's texture names can be told apart (sheets are RGBA, glyph pages
// luminance-alpha); a name freed and made again shows up twice.
//
// With SB_FRAME_TIME_LOG naming a file, it writes one line per presented
// frame there: the frame's number and the processor time the presenting
// thread (the title's) spent since the last present, in milliseconds
// ("212 1.84"), so a frame that holds the title shows by its own time.
#include <EGL/egl.h>
#include <GLES/gl.h>
#include <dlfcn.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
template <class Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

struct DrawLog {
  std::FILE* file = nullptr;
  GLuint texture = 0;
  long frame = 0;
  unsigned draws = 0;
  std::string calls;

  DrawLog() {
    if (const char* path = std::getenv("SB_GL_DRAW_LOG")) file = std::fopen(path, "w");
  }
  void draw(GLsizei count) {
    if (!file) return;
    ++draws;
    calls += " t" + std::to_string(texture) + ":" + std::to_string(count);
  }
  void present() {
    if (!file) return;
    std::fprintf(file, "%ld %u%s\n", frame++, draws, calls.c_str());
    std::fflush(file);
    draws = 0;
    calls.clear();
  }
};

DrawLog& drawLog() {
  static DrawLog log;
  return log;
}

struct FrameTimeLog {
  std::FILE* file = nullptr;
  long frame = 0;
  double last = 0;

  FrameTimeLog() {
    if (const char* path = std::getenv("SB_FRAME_TIME_LOG")) file = std::fopen(path, "w");
  }
  static double threadMilliseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  }
  void present() {
    if (!file) return;
    const double now = threadMilliseconds();
    std::fprintf(file, "%ld %.2f\n", frame++, now - last);
    std::fflush(file);
    last = now;
  }
};

FrameTimeLog& frameTimeLog() {
  static FrameTimeLog log;
  return log;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto real = next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  drawLog().draw(count);
  if (real) real(mode, first, count);
}

__attribute__((visibility("default"))) void glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                                           const void* indices) {
  static const auto real = next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
  drawLog().draw(count);
  if (real) real(mode, count, type, indices);
}

__attribute__((visibility("default"))) void glBindTexture(GLenum target, GLuint texture) {
  static const auto real = next<void (*)(GLenum, GLuint)>("glBindTexture");
  if (target == GL_TEXTURE_2D) drawLog().texture = texture;
  if (real) real(target, texture);
}

__attribute__((visibility("default"))) void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                                         GLsizei height, GLint border, GLenum format, GLenum type,
                                                         const void* pixels) {
  static const auto real =
      next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>("glTexImage2D");
  if (drawLog().file && level == 0)
    std::fprintf(drawLog().file, "tex t%u %dx%d fmt %x\n", drawLog().texture, width, height, format);
  if (real) real(target, level, internalformat, width, height, border, format, type, pixels);
}

__attribute__((visibility("default"))) EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface) {
  static const auto real = next<EGLBoolean (*)(EGLDisplay, EGLSurface)>("eglSwapBuffers");
  drawLog().present();
  frameTimeLog().present();
  return real ? real(display, surface) : EGL_FALSE;
}

}  // extern "C"
