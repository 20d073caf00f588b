#include "deviceplatform/TesselOpenGLConfig.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>

#include <cstdio>

namespace Orvane {
namespace Tessel {

TesselOpenGLConfig::TesselOpenGLConfig(int mode, int options) : mMode(mode), mOptions(options) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    fail("eglGetPlatformDisplayEXT is not available");
    return;
  }
  mDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (mDisplay == EGL_NO_DISPLAY) {
    fail("eglGetPlatformDisplayEXT(surfaceless)");
    return;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(mDisplay, &major, &minor)) {
    mDisplay = EGL_NO_DISPLAY;
    fail("eglInitialize");
    return;
  }
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                  EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                  EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 16,
                                  EGL_NONE};
  EGLint count = 0;
  if (!eglChooseConfig(mDisplay, configAttribs, &mConfig, 1, &count) || count < 1) {
    fail("eglChooseConfig(RGBA8888, depth)");
    return;
  }
  const EGLint surfaceAttribs[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
  mSurface = eglCreatePbufferSurface(mDisplay, mConfig, surfaceAttribs);
  if (mSurface == EGL_NO_SURFACE) {
    fail("eglCreatePbufferSurface");
    return;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    fail("eglBindAPI");
    return;
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  EGLContext context = eglCreateContext(mDisplay, mConfig, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    fail("eglCreateContext(OpenGL ES 1)");
    return;
  }
  mContext = context;
  if (!MakeCurrent()) {
    eglDestroyContext(mDisplay, mContext);
    mContext = EGL_NO_CONTEXT;
    fail("eglMakeCurrent");
  }
}

TesselOpenGLConfig::~TesselOpenGLConfig() {
  if (mDisplay == EGL_NO_DISPLAY) return;
  if (eglGetCurrentContext() == mContext) eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (mContext != EGL_NO_CONTEXT) eglDestroyContext(mDisplay, mContext);
  if (mSurface != EGL_NO_SURFACE) eglDestroySurface(mDisplay, mSurface);
  // The display stays initialised for the life of the process, as a
  // device's display does: every configuration gets the same display, so
  // terminating it here would pull it from under any other one, and it
  // would unload the driver with the memory it keeps.
}

bool TesselOpenGLConfig::fail(const char* step) {
  char text[160];
  std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04x)", step, (unsigned)eglGetError());
  mError = text;
  std::fprintf(stderr, "TesselOpenGLConfig: %s\n", text);
  return false;
}

bool TesselOpenGLConfig::MakeCurrent() {
  if (mContext == EGL_NO_CONTEXT) return false;
  return eglMakeCurrent(mDisplay, mSurface, mSurface, mContext) == EGL_TRUE;
}

bool TesselOpenGLConfig::SwapBuffers() {
  if (mContext == EGL_NO_CONTEXT) return false;
  // A pbuffer has no back buffer: the swap presents nothing and never waits,
  // so without this the rasterizer would queue frame after frame (and their
  // memory) faster than it draws them. A device's swap waits for the frame.
  glFinish();
  if (eglSwapBuffers(mDisplay, mSurface) != EGL_TRUE) return false;
  ++mSwaps;
  return true;
}

}  // namespace Tessel
}  // namespace Orvane
