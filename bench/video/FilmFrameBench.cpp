// A film like the demo book's (a sun rising over a meadow, the screen's size
// at 15 pictures a second, written by our video writer) shown by the host as
// the runner shows it after a frame of the title: each call of
// host::drawVideo here brings a new picture, so it decodes it, converts it to
// the texture's pixels, uploads and draws them.
//
//   FilmFrameBench [benchmark options]
//     the time of one new picture.
//   valgrind --tool=callgrind --collect-atstart=no --compress-strings=no
//       --compress-pos=no FilmFrameBench --instructions [--keep]
//     the instructions of each new picture (one callgrind dump each), their
//     mean and the largest, and of those the picture decoder's, the
//     conversion's and the GL's (the upload, the draw and the switches of
//     context: all that is not the decoding, inclusive); --keep leaves the dumps
//     (callgrind.out.<pid>.<n>) for callgrind_annotate. Build it without the
//     sanitizers, in RelWithDebInfo for figures close to the device's.
#include "CallgrindCount.h"
#include "book/CallgrindDump.h"

#include "deviceplatform/HostSession.h"
#include "deviceplatform/TesselOpenGLConfig.h"
#include "deviceplatform/VideoPlayback.h"
#include "VideoWriters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr int kFps = 15;
constexpr std::uint64_t kPictureUs = 1000000 / kFps;

// Three seconds: a sky brightening over a green meadow, a yellow sun rising.
const std::string& film() {
  static const std::string path = [] {
    videogen::Clip clip;
    clip.width = 480;
    clip.height = 272;
    clip.fps = kFps;
    clip.frames = 3 * kFps;
    clip.paint = [](int index, std::uint8_t* rgb) {
      const int sunY = 200 - index * 3;
      for (int y = 0; y < 272; ++y)
        for (int x = 0; x < 480; ++x) {
          std::uint8_t* p = rgb + 3 * (y * 480 + x);
          const int dx = x - 240, dy = y - sunY;
          if (y >= 200) {
            p[0] = 90, p[1] = 160, p[2] = 60;
          } else if (dx * dx + dy * dy < 36 * 36) {
            p[0] = 255, p[1] = 210, p[2] = 50;
          } else {
            p[0] = (std::uint8_t)(255 - index * 2), p[1] = (std::uint8_t)(154 + index), p[2] = (std::uint8_t)(90 + index * 3 + y / 4);
          }
        }
    };
    const std::string file = "/tmp/sbfilmbench." + std::to_string(getpid()) + ".ogv";
    return soundgen::writeFile(file, videogen::oggVideoBytes(clip)) ? file : std::string();
  }();
  return path;
}

// The film started on the virtual clock over a headless surface.
struct Showing {
  Orvane::Tessel::TesselOpenGLConfig gl;
  std::unique_ptr<CVideoPlayback> video;
  bool ok = false;
  Showing() {
    host::Session::get().useVirtualClock(true);
    if (!gl.IsValid()) return;
    restart();
    ok = video->IsVideoPlaying();
  }
  void restart() {
    video = std::make_unique<CVideoPlayback>();
    video->Start(film(), "");
  }
  // The next picture, from the film's start again once it is over.
  void next() {
    host::Session::get().advanceClock(kPictureUs);
    if (!video->IsVideoPlaying()) restart();
  }
};

void BM_FilmPicture(benchmark::State& state) {
  Showing s;
  if (!s.ok) {
    state.SkipWithError("cannot play the film");
    return;
  }
  for (auto _ : state) {
    s.next();
    benchmark::DoNotOptimize(host::drawVideo());
  }
}
BENCHMARK(BM_FilmPicture)->Unit(benchmark::kMicrosecond);

#ifdef SB_HAVE_CALLGRIND
std::uint64_t inclusive(const std::string& dump, const char* function) {
  bookbench::DumpQuery q;
  q.object = "libdeviceplatform";
  q.frameFunctions = {function};
  return bookbench::readDump(dump, q).frame;
}

bool gKeep = false;

int countPictures() {
  char here[4096];
  if (!::getcwd(here, sizeof here)) return 1;
  const std::string folder = std::string(here) + "/";
  Showing s;
  if (!s.ok) {
    std::fprintf(stderr, "cannot play the film\n");
    return 1;
  }
  host::drawVideo();  // the first picture, with the texture's and the context's making
  struct Sum {
    std::uint64_t total = 0, most = 0, decode = 0, convert = 0, gl = 0;
  } sum;
  int pictures = 0;
  for (int dump = 1; s.video->IsVideoPlaying(); ++dump) {
    host::Session::get().advanceClock(kPictureUs);
    if (!s.video->IsVideoPlaying()) break;
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    host::drawVideo();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS;
    const std::string file = folder + "callgrind.out." + std::to_string(getpid()) + "." + std::to_string(dump);
    bookbench::DumpQuery q;
    q.object = "libdeviceplatform";
    const bookbench::DumpFigures f = bookbench::readDump(file, q);
    if (!f.read || f.total == 0) {
      std::fprintf(stderr, "no callgrind dump %s (run with --compress-strings=no --compress-pos=no)\n", file.c_str());
      return 1;
    }
    sum.total += f.total;
    sum.most = std::max<std::uint64_t>(sum.most, f.total);
    sum.decode += inclusive(file, "th_decode_packetin");
    sum.convert += inclusive(file, "host::VideoFile::convert()");
    sum.gl += f.total - std::min(f.total, inclusive(file, "host::VideoFile::decodeTo(unsigned long)"));
    if (!gKeep) std::remove(file.c_str());
    ++pictures;
  }
  if (pictures == 0) return 1;
  const auto mean = [&](std::uint64_t v) { return (double)v / pictures / 1e6; };
  std::printf("%d pictures of a 480 x 272 film\n", pictures);
  std::printf("instructions a picture (M): mean %.2f, largest %.2f\n", mean(sum.total), (double)sum.most / 1e6);
  std::printf("  decoding %.2f, converting %.2f, GL (upload, draw) %.2f\n", mean(sum.decode), mean(sum.convert),
              mean(sum.gl));
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--instructions") == 0) {
#ifdef SB_HAVE_CALLGRIND
    gKeep = argc == 3 && std::strcmp(argv[2], "--keep") == 0;
    const int r = sbbench::countInstructions(countPictures);
    if (!film().empty()) std::remove(film().c_str());
    return r;
#else
    return sbbench::countInstructions(nullptr);
#endif
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!film().empty()) std::remove(film().c_str());
  return 0;
}
