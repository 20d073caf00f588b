#include "rendertest/GLTestSupport.h"

#include "GERender/RenderHeader.h"
#include "deviceplatform/DeviceFolders.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/TesselOpenGLConfig.h"

#include "pngwriter/PngWriter.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace sbtest {

namespace {

// The software driver starts threads of its own unless told not to: its
// rasterizers, and the writer of its shader cache on disk, which is still
// there when the process exits and the leak check stops the world to scan it
// (a thread ending beside that scan can crash the scan). The test binaries
// run with neither (CTest's environment says the same, for the processes the
// tests start); a value already set is kept.
Orvane::Tessel::TesselOpenGLConfig* makeContext() {
  ::setenv("LP_NUM_THREADS", "0", 0);
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  return new Orvane::Tessel::TesselOpenGLConfig(4, 12);
}

}  // namespace

Orvane::Tessel::TesselOpenGLConfig& glContext() {
  // Never destroyed: the driver's own exit handlers may run before static
  // destructors would.
  static Orvane::Tessel::TesselOpenGLConfig* context = makeContext();
  if (!context->IsValid()) {
    ADD_FAILURE() << "no headless GL context: " << context->Error();
  } else {
    context->MakeCurrent();
  }
  return *context;
}

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba pixelAt(int x, int y) {
  unsigned char p[4] = {0, 0, 0, 0};
  const int height = Orvane::Tessel::TesselOpenGLConfig::kHeight;
  glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return Rgba{p[0], p[1], p[2], p[3]};
}

std::vector<unsigned char> readFrame() {
  const int w = Orvane::Tessel::TesselOpenGLConfig::kWidth;
  const int h = Orvane::Tessel::TesselOpenGLConfig::kHeight;
  std::vector<unsigned char> bottomUp((size_t)w * h * 4), frame((size_t)w * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  for (int y = 0; y < h; ++y)
    std::copy_n(&bottomUp[(size_t)(h - 1 - y) * w * 4], (size_t)w * 4, &frame[(size_t)y * w * 4]);
  return frame;
}

bool writeRgbaPng(const std::string& path, const unsigned char* rgba, int width, int height) {
  pngwriter::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.channels = 4;
  picture.pixels = rgba;
  picture.rowBytes = (std::size_t)width * 4;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!pngwriter::encode(picture, bytes, error)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

bool writeFramePng(const std::string& path) {
  std::vector<unsigned char> frame = readFrame();
  return writeRgbaPng(path, frame.data(), Orvane::Tessel::TesselOpenGLConfig::kWidth,
                      Orvane::Tessel::TesselOpenGLConfig::kHeight);
}

void RenderTest::SetUp() {
  ASSERT_TRUE(glContext().IsValid());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::string renderFailureFolder() {
  const char* bin = std::getenv("SB_BINARY_DIR");
  return std::string(bin && *bin ? bin : SB_BUILD_FOLDER) + "/render-failures";
}

void RenderTest::TearDown() {
  if (!HasFailure()) return;
  std::string folder = renderFailureFolder();
  host::makeFolders(folder);
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  std::string path = folder + "/" + name + ".png";
  if (writeFramePng(path)) std::printf("frame of the failed test written to %s\n", path.c_str());
}

void TwoDRenderTest::SetUp() {
  RenderTest::SetUp();
  static bool started = (RH_InitRenderSystem(), true);
  (void)started;
  RH_Set2DMode(0, 0, GScreenWidth, GScreenHeight);
}

}  // namespace sbtest
