#pragma once
// The headless GL context of a render test binary and pixel read-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvane { namespace Tessel { class TesselOpenGLConfig; } }

namespace sbtest {

// The one context of this test binary (480 x 272, RGBA8888, depth), created
// and made current on first use; the test fails at once when EGL is missing.
Orvane::Tessel::TesselOpenGLConfig& glContext();

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& out, const Rgba& c);

// The pixel at screen position (x, y), origin at the top-left corner.
Rgba pixelAt(int x, int y);
// The whole frame as RGBA rows, top row first.
std::vector<unsigned char> readFrame();
// Writes the current frame as a PNG; false when the file cannot be written.
bool writeFramePng(const std::string& path);
// Writes an RGBA buffer (rows top first) as a PNG.
bool writeRgbaPng(const std::string& path, const unsigned char* rgba, int width, int height);

// Where failed render tests leave their pictures: <build>/render-failures,
// the build folder of the CTest run or else the one the binary was built in.
std::string renderFailureFolder();

// Base of render tests: makes the context current and clears the frame
// before each test; when a test fails, leaves a picture of the frame in
// <build>/render-failures/<suite>.<test>.png.
class RenderTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};

// A render test in the 2D state over the started render system (started once
// per test binary and never stopped, as a stopped one stays stopped).
class TwoDRenderTest : public RenderTest {
protected:
  void SetUp() override;
};

}  // namespace sbtest
