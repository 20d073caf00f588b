/*
 * Owns a CPU pixel buffer and a GL texture of equal size, made together by create() and released
 * together by destroy(). Painters fill the buffer and raise dirty; bindTexture() then copies it to
 * the texture and lowers the flag. bind() and unbind() only record a state and make no GL call.
 */
#include "GERender/KWRenderTarget.h"

#include "GEBase/Trace.h"

#include <GLES/gl.h>

#include <cstring>
#include <new>

KWRenderTarget::~KWRenderTarget() { destroy(); }

bool KWRenderTarget::create(unsigned width, unsigned height, bool, bool) {
  destroy();
  // Computed in 64 bits so that oversized requests are caught: 32768 x 32768 x 4 is 4294967296,
  // which 32 bits would wrap to 0.
  std::uint64_t bytes = (std::uint64_t)width * height * 4;
  if (width == 0 || height == 0 || bytes > 0xFFFFFFFFu) return false;
  unsigned char* pixels = new (std::nothrow) unsigned char[bytes];
  if (!pixels) {
    GE_TRACE("GERender/KWRenderTarget", "KWRenderTarget::create: no memory for %ux%u", width, height);
    return false;
  }
  std::memset(pixels, 0, bytes);

  // Earlier errors are not this call's: clear them before checking ours.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  GLuint texture = 0;
  glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)width, (GLsizei)height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLfloat)GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLfloat)GL_LINEAR);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLfloat)GL_CLAMP_TO_EDGE);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLfloat)GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  GLenum error = glGetError();
  if (error != GL_NO_ERROR || texture == 0) {
    GE_TRACE("GERender/KWRenderTarget", "KWRenderTarget::create: GL error 0x%04x for %ux%u", error, width, height);
    if (texture) glDeleteTextures(1, &texture);
    delete[] pixels;
    return false;
  }
  // Members are set only once everything has succeeded; the failure paths above leave the empty
  // state that destroy() made.
  mWidth = width;
  mHeight = height;
  mByteSize = (unsigned)bytes;
  mPixels = pixels;
  mTexture = texture;
  return true;
}

void KWRenderTarget::destroy() {
  delete[] mPixels;
  mPixels = nullptr;
  if (mTexture) {
    GLuint texture = mTexture;
    glDeleteTextures(1, &texture);
    mTexture = 0;
  }
  mWidth = mHeight = mByteSize = 0;
  dirty = false;
}

void KWRenderTarget::Clear() {
  if (mPixels) std::memset(mPixels, 0, mByteSize);
}

bool KWRenderTarget::bind() {
  mBound = true;
  return true;
}

bool KWRenderTarget::unbind() {
  mBound = false;
  return false;
}

void KWRenderTarget::SetupDirtyRect(int, int, int, int) {}

unsigned KWRenderTarget::bindTexture() {
  glBindTexture(GL_TEXTURE_2D, mTexture);
  // The upload goes to whichever texture is bound, so it must follow the bind. While dirty stays
  // false, a call costs only the bind.
  if (dirty && mPixels) {
    dirty = false;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)mWidth, (GLsizei)mHeight, GL_RGBA, GL_UNSIGNED_BYTE, mPixels);
  }
  return mTexture;
}
