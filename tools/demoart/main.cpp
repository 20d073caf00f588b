// demoart: draws the pictures our titles ship, so no image is committed as an
// opaque file. Usage: demoart NAME OUT.png
//   quadrants  64 x 64: red, green, blue and yellow quarters, opaque
//   badge      48 x 48: a white disc with a dark ring on transparency
//   sky        240 x 130: the demo scene's backdrop, pale blue over green
//   star       24 x 24: opaque yellow
//   dot        8 x 8: opaque white
//   knob       40 x 40: opaque orange with a dark border
//   legs       32 x 16: the demo's sprite-sheet page, two 16 x 16 frames:
//              red with a dark foot on the left, purple on the right
//   alert-us, alert-fr   480 x 272: the launcher's "cannot run here" screen,
//              a white card on orange with a blue (US) or red (French) bar
//   alert-firmware       480 x 272: the launcher's firmware screen, a yellow
//              bar on dark blue
#include "PngFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Pixel = std::uint32_t;  // 0xAABBGGRR: bytes R, G, B, A in memory order
Pixel rgba(int r, int g, int b, int a = 255) { return (Pixel)(r | g << 8 | b << 16 | (std::uint32_t)a << 24); }

bool writePng(const char* path, int w, int h, const std::function<Pixel(int, int)>& draw) {
  std::vector<std::uint8_t> rows((size_t)w * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Pixel p = draw(x, y);
      std::memcpy(&rows[((size_t)y * w + x) * 4], &p, 4);
    }
  return runner::writePngRgba(path, w, h, rows.data());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: demoart quadrants|badge|alert-us|alert-fr|alert-firmware|sky|star|dot|knob|legs OUT.png\n");
    return 2;
  }
  bool ok = false;
  if (std::strcmp(argv[1], "quadrants") == 0) {
    ok = writePng(argv[2], 64, 64, [](int x, int y) {
      if (y < 32) return x < 32 ? rgba(255, 0, 0) : rgba(0, 255, 0);
      return x < 32 ? rgba(0, 0, 255) : rgba(255, 255, 0);
    });
  } else if (std::strcmp(argv[1], "badge") == 0) {
    ok = writePng(argv[2], 48, 48, [](int x, int y) {
      double d = std::hypot(x - 23.5, y - 23.5);
      if (d > 23) return rgba(0, 0, 0, 0);
      if (d > 19) return rgba(40, 40, 90);
      return rgba(255, 255, 255);
    });
  } else if (std::strcmp(argv[1], "alert-us") == 0 || std::strcmp(argv[1], "alert-fr") == 0) {
    const Pixel bar = argv[1][6] == 'u' ? rgba(30, 60, 200) : rgba(200, 30, 40);
    ok = writePng(argv[2], 480, 272, [bar](int x, int y) {
      if (x >= 120 && x < 360 && y >= 60 && y < 212) return (y >= 180 && y < 200) ? bar : rgba(255, 255, 255);
      return rgba(240, 140, 20);
    });
  } else if (std::strcmp(argv[1], "alert-firmware") == 0) {
    ok = writePng(argv[2], 480, 272, [](int x, int y) {
      if (y >= 120 && y < 152 && x >= 40 && x < 440) return rgba(250, 220, 40);
      return rgba(10, 20, 70);
    });
  } else if (std::strcmp(argv[1], "sky") == 0) {
    ok = writePng(argv[2], 240, 130, [](int, int y) { return y < 100 ? rgba(120, 170, 230) : rgba(40, 140, 40); });
  } else if (std::strcmp(argv[1], "star") == 0) {
    ok = writePng(argv[2], 24, 24, [](int, int) { return rgba(255, 220, 0); });
  } else if (std::strcmp(argv[1], "dot") == 0) {
    ok = writePng(argv[2], 8, 8, [](int, int) { return rgba(255, 255, 255); });
  } else if (std::strcmp(argv[1], "knob") == 0) {
    ok = writePng(argv[2], 40, 40, [](int x, int y) {
      const bool border = x < 3 || y < 3 || x > 36 || y > 36;
      return border ? rgba(90, 40, 0) : rgba(255, 140, 0);
    });
  } else if (std::strcmp(argv[1], "legs") == 0) {
    ok = writePng(argv[2], 32, 16, [](int x, int y) {
      if (x >= 16) return rgba(150, 40, 200);
      return y >= 12 && x < 8 ? rgba(60, 20, 20) : rgba(220, 30, 30);
    });
  } else {
    std::fprintf(stderr, "demoart: unknown picture %s\n", argv[1]);
    return 2;
  }
  if (!ok) {
    std::fprintf(stderr, "demoart: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
