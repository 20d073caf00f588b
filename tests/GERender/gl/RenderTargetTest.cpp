/*
 * Checks a render target that keeps its pixels in memory beside a GL texture, and the headless GL
 * context these tests draw in. Pixels are written through Pixels(), the caller sets dirty, and
 * bindTexture uploads them, clears the flag and leaves the texture bound. Only then does
 * drawFullScreen show them, as it draws whatever texture is bound.
 */
#include "GERender/KWRenderTarget.h"
#include "deviceplatform/TesselOpenGLConfig.h"
#include "rendertest/GLTestSupport.h"

#include <GLES/gl.h>

#include <cstring>
#include <string>

using sbtest::Rgba;

namespace {

// Draws the bound texture over the whole frame with plain GL.
void drawFullScreen() {
  // Corners in clip space, which is why both matrices are set to identity below.
  static const GLfloat pos[] = {-1, -1, 1, -1, 1, 1, -1, 1};
  static const GLfloat uv[] = {0, 1, 1, 1, 1, 0, 0, 0};  // t = 0 (first row) at the top
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  // White leaves the texels unchanged where the texture is multiplied by the current colour.
  glColor4f(1, 1, 1, 1);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, pos);
  glTexCoordPointer(2, GL_FLOAT, 0, uv);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Fills the upper half of the rows with one colour and the lower half with another: of 8 rows, 0
// to 3 and 4 to 7. It writes to memory only and leaves dirty alone, so the caller decides whether
// the change is uploaded.
void paint(KWRenderTarget& target, Rgba top, Rgba bottom) {
  unsigned char* p = target.Pixels();
  for (unsigned y = 0; y < target.height(); ++y) {
    const Rgba& c = y < target.height() / 2 ? top : bottom;
    for (unsigned x = 0; x < target.width(); ++x, p += 4) {
      p[0] = (unsigned char)c.r;
      p[1] = (unsigned char)c.g;
      p[2] = (unsigned char)c.b;
      p[3] = (unsigned char)c.a;
    }
  }
}

class RenderTarget : public sbtest::RenderTest {};

}  // namespace

TEST_F(RenderTarget, HeadlessDisplayIsAnEs11ContextOfScreenSize) {
  const char* version = (const char*)glGetString(GL_VERSION);
  ASSERT_NE(version, nullptr);
  // rfind from position 0 matches only at the start, so this is a prefix test and the rest of the
  // version text may vary.
  EXPECT_EQ(std::string(version).rfind("OpenGL ES-CM 1.1", 0), 0u) << version;
  GLint bits[5] = {0, 0, 0, 0, 0};
  glGetIntegerv(GL_RED_BITS, &bits[0]);
  glGetIntegerv(GL_GREEN_BITS, &bits[1]);
  glGetIntegerv(GL_BLUE_BITS, &bits[2]);
  glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
  glGetIntegerv(GL_DEPTH_BITS, &bits[4]);
  EXPECT_EQ(bits[0], 8);
  EXPECT_EQ(bits[3], 8);
  EXPECT_GT(bits[4], 0);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 480);
  EXPECT_EQ(viewport[3], 272);
  EXPECT_TRUE(sbtest::glContext().SwapBuffers());
}

TEST_F(RenderTarget, UploadsOnlyWhenDirtyAndOncePerChange) {
  KWRenderTarget target;
  ASSERT_TRUE(target.create(8, 8, false, false));
  // 8 x 8 pixels of four bytes each.
  EXPECT_EQ(target.byteSize(), 256u);
  EXPECT_NE(target.texture(), 0u);
  for (unsigned i = 0; i < target.byteSize(); ++i) ASSERT_EQ(target.Pixels()[i], 0) << i;

  const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  paint(target, red, green);
  target.dirty = true;
  EXPECT_EQ(target.bindTexture(), target.texture());
  EXPECT_FALSE(target.dirty);
  drawFullScreen();
  EXPECT_EQ(sbtest::pixelAt(240, 20), red) << "first row at the top";
  EXPECT_EQ(sbtest::pixelAt(240, 250), green);

  // Changes without the dirty flag are not uploaded, nor is Clear.
  paint(target, blue, blue);
  target.bindTexture();
  target.Clear();
  target.bindTexture();
  drawFullScreen();
  // Still red: neither the blue paint nor Clear reached the texture, because neither one set the
  // flag.
  EXPECT_EQ(sbtest::pixelAt(240, 20), red);

  paint(target, blue, blue);
  target.dirty = true;
  target.bindTexture();
  drawFullScreen();
  EXPECT_EQ(sbtest::pixelAt(240, 20), blue);

  EXPECT_TRUE(target.bind());
  EXPECT_TRUE(target.isBound());
  // The result is the bound state after the call, not success, so false is the expected answer
  // here.
  EXPECT_FALSE(target.unbind());
  EXPECT_FALSE(target.isBound());
}

TEST_F(RenderTarget, DestroyDeletesTheTextureAndCreateReportsGlErrors) {
  KWRenderTarget target;
  ASSERT_TRUE(target.create(4, 4, false, false));
  // Kept now, because GL must be asked about the old name after destroy.
  GLuint name = target.texture();
  EXPECT_TRUE(glIsTexture(name));
  target.destroy();
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(target.Pixels(), nullptr);

  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // Twice the largest side makes GL report an error. create must then free what it had made and
  // also consume that error, or the glGetError below would still return it.
  EXPECT_FALSE(target.create((unsigned)maxSize * 2, 1, false, false));
  EXPECT_EQ(target.Pixels(), nullptr);
  EXPECT_EQ(target.texture(), 0u);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(RenderTarget, ASecondDisplayConfigComesAndGoesWithoutDisturbingTheFirst) {
  {
    Orvane::Tessel::TesselOpenGLConfig other(4, 12);
    ASSERT_TRUE(other.IsValid()) << other.Error();
    // Both configurations share one display but have their own contexts, so taking the second down
    // at the end of this block must leave the display working for the first.
    EXPECT_EQ(other.GetDisplay(), sbtest::glContext().GetDisplay());
    EXPECT_NE(other.GetContext(), sbtest::glContext().GetContext());
  }
  // The second configuration may have changed which context is current, so the first is selected
  // again before any GL call.
  ASSERT_TRUE(sbtest::glContext().MakeCurrent());
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(sbtest::pixelAt(5, 5), (Rgba{0, 255, 0, 255}));
}
