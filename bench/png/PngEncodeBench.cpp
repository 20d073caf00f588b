// The PNG encoder's cost on a picture of the whole screen, in its two forms
// (rows deflated at the fastest level, rows stored), beside libpng's own
// defaults (every row filter tried, deflate at zlib's default level).
//   build/bench/png/PngEncodeBench
//     CPU time of each, and how they compare
//   valgrind --tool=callgrind --collect-atstart=no build/bench/png/PngEncodeBench --instructions
//     the instructions of one encode of each, and per byte of rows
// The picture is what a photo of a page holds: flat colour, a soft sky, a
// sun, a toy and a stroke of ink; 480 x 272 RGB, 391,680 bytes of rows.
#include "BenchRatio.h"
#include "CallgrindCount.h"
#include "pngwriter/PngWriter.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kWidth = 480, kHeight = 272;

const std::vector<std::uint8_t>& page() {
  static const std::vector<std::uint8_t> pixels = [] {
    std::vector<std::uint8_t> p((size_t)kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        std::uint8_t* px = &p[((size_t)y * kWidth + x) * 3];
        if (y < 170) {  // sky, lighter towards the meadow
          px[0] = (std::uint8_t)(90 + y / 2);
          px[1] = (std::uint8_t)(160 + y / 3);
          px[2] = 235;
        } else {  // meadow
          px[0] = 70;
          px[1] = 160;
          px[2] = 60;
        }
        const int sx = x - 400, sy = y - 50;  // sun
        if (sx * sx + sy * sy < 30 * 30) px[0] = 250, px[1] = 220, px[2] = 60;
        if (x >= 200 && x < 260 && y >= 150 && y < 200) px[0] = 200, px[1] = 40, px[2] = 40;  // toy
        const int ink = (int)(120 + 40 * std::sin(x / 30.0));                                  // a stroke
        if (x > 40 && x < 440 && y >= ink && y < ink + 4) px[0] = px[1] = px[2] = 20;
      }
    return p;
  }();
  return pixels;
}

bool encodeOurs(bool stored, std::vector<std::uint8_t>& out) {
  pngwriter::Picture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.channels = 3;
  picture.pixels = page().data();
  picture.rowBytes = (size_t)kWidth * 3;
  picture.stored = stored;
  std::string error;
  out.clear();
  return pngwriter::encode(picture, out, error);
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// libpng with its defaults: the peer the encoder's settings are weighed against.
bool encodeLibpngDefaults(std::vector<std::uint8_t>& out) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; ++y) png_write_row(png, const_cast<png_bytep>(&page()[(size_t)y * kWidth * 3]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void BM_Fastest(benchmark::State& state) {
  std::vector<std::uint8_t> out;
  for (auto _ : state) benchmark::DoNotOptimize(encodeOurs(false, out));
  state.counters["file bytes"] = (double)out.size();
}
void BM_Stored(benchmark::State& state) {
  std::vector<std::uint8_t> out;
  for (auto _ : state) benchmark::DoNotOptimize(encodeOurs(true, out));
  state.counters["file bytes"] = (double)out.size();
}
void BM_LibpngDefaults(benchmark::State& state) {
  std::vector<std::uint8_t> out;
  for (auto _ : state) benchmark::DoNotOptimize(encodeLibpngDefaults(out));
  state.counters["file bytes"] = (double)out.size();
}
BENCHMARK(BM_Fastest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDefaults)->Unit(benchmark::kMillisecond);

#ifdef SB_HAVE_CALLGRIND
std::string startFolder;

// One encode after one not counted (first-use set-up).
long long instructionsOf(bool (*encode)(std::vector<std::uint8_t>&), int& dump, size_t& fileBytes) {
  std::vector<std::uint8_t> out;
  if (!encode(out)) return -1;
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  const bool ok = encode(out);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS;
  fileBytes = out.size();
  const long long n = sbbench::dumpedInstructions(startFolder, ++dump);
  return ok ? n : -1;
}

int countEncodes() {
  char here[4096];
  if (!::getcwd(here, sizeof here)) return 1;
  startFolder = std::string(here) + "/";
  struct Form {
    const char* name;
    bool (*encode)(std::vector<std::uint8_t>&);
  } forms[] = {
      {"fastest deflate", [](std::vector<std::uint8_t>& out) { return encodeOurs(false, out); }},
      {"rows stored", [](std::vector<std::uint8_t>& out) { return encodeOurs(true, out); }},
      {"libpng's defaults", encodeLibpngDefaults},
  };
  const double rows = (double)page().size();
  std::printf("one encode of a %d x %d RGB page (%.0f bytes of rows)\n", kWidth, kHeight, rows);
  std::printf("%-20s %12s %10s %12s\n", "form", "Ir", "Ir/byte", "file bytes");
  long long counts[3] = {};
  int dump = 0;
  for (int i = 0; i < 3; ++i) {
    size_t fileBytes = 0;
    counts[i] = instructionsOf(forms[i].encode, dump, fileBytes);
    if (counts[i] <= 0) {
      std::fprintf(stderr, "%s: not encoded, or no callgrind dump (run in a writable folder)\n", forms[i].name);
      return 1;
    }
    std::printf("%-20s %12lld %10.1f %12zu\n", forms[i].name, counts[i], (double)counts[i] / rows, fileBytes);
  }
  std::printf("\nfastest deflate / libpng's defaults = %.2f\nrows stored / fastest deflate = %.2f\n",
              (double)counts[0] / (double)counts[2], (double)counts[1] / (double)counts[0]);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--instructions") == 0) {
#ifdef SB_HAVE_CALLGRIND
    return sbbench::countInstructions(countEncodes);
#else
    return sbbench::countInstructions(nullptr);
#endif
  }
  return sbbench::runWithRatios(argc, argv,
                                {{"BM_Fastest", "BM_LibpngDefaults", "fastest deflate over libpng's defaults"},
                                 {"BM_Stored", "BM_Fastest", "rows stored over fastest deflate"}});
}
