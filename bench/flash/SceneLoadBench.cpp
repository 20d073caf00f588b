// Loads one scene file from its XML form and from its binary form (".flb")
// and prints both times and their ratio. The scene is generated: 40 symbols
// of 8 layers with 24 tweened keyframes each.
#include "FlashRender/FlashFile.h"
#include "FlashTestNodes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

// The Count, LayerCount and KeyFrameCount attributes repeat the loop bounds below; change them
// together. In all 40 * 8 * 24 = 7680 keyframes.
std::string sceneXml() {
  std::ostringstream x;
  x << "<FlashFile FrameRate=\"24\"><Images Count=\"1\"><I Name=\"sky\" Path=\"sky.png\"/></Images>";
  x << "<AnimatedElements Count=\"40\">";
  for (int s = 0; s < 40; ++s) {
    x << "<E Name=\"symbol" << s << "\" Duration=\"4\"><NamedFrames KeyFrameCount=\"1\">"
      << "<F Name=\"Intro\" StartTime=\"0\" Duration=\"4\"/></NamedFrames><Layers LayerCount=\"8\">";
    for (int l = 0; l < 8; ++l) {
      x << "<PlainLayer Name=\"layer" << l << "\" KeyFrameCount=\"24\" Duration=\"4\">";
      // Keyframes start a sixth of a second apart and fill the 4 seconds: k = 3 starts at 0.5 with
      // X 10.5, and k = 23 starts at 3.83333 and ends just short of 4.
      for (int k = 0; k < 24; ++k)
        x << "<K StartTime=\"" << k / 6.0 << "\" Duration=\"0.1666\" X=\"" << k * 3.5 << "\" Y=\"" << l * 2.25
          << "\" ScaleX=\"1.25\" SkewX=\"" << k << "\" SkewY=\"" << k << "\" TransformX=\"12.5\" TransformY=\"8\""
          << " PercentA=\"0.75\"><Tween TweenType=\"Custom\" P1X=\"0.2\" P1Y=\"0.1\" P2X=\"0.8\" P2Y=\"0.9\"/></K>";
      x << "</PlainLayer>";
    }
    x << "</Layers></E>";
  }
  x << "</AnimatedElements></FlashFile>";
  return x.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before a load
// follows.
void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void BM_LoadSceneXmlAndFlb(benchmark::State& state) {
  flashtest::registerPlainLayer();
  char folder[] = "/tmp/sbscenebenchXXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string base = folder;
  // Two copies of one text. Only the second gets a binary file beside it, which is the sole
  // difference between the two timed loads.
  const std::string xmlOnly = base + "/xml.xml", withBin = base + "/bin.xml";
  const std::string text = sceneXml();
  write(xmlOnly, text);
  write(withBin, text);
  FlashFile file;
  if (!file.Load(withBin) || !file.SaveToBin(FlashFile::BinaryName(withBin))) {
    state.SkipWithError("scene not written");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double xmlSeconds = 0, flbSeconds = 0;
  for (auto _ : state) {
    FlashFile fromXml, fromFlb;
    // The files are constructed before t0 and destroyed after t2, so the counters cover the loads
    // alone, while the library's own time includes both loads and that extra work.
    const Clock::time_point t0 = Clock::now();
    fromXml.Load(xmlOnly);
    const Clock::time_point t1 = Clock::now();
    fromFlb.Load(withBin);
    const Clock::time_point t2 = Clock::now();
    xmlSeconds += std::chrono::duration<double>(t1 - t0).count();
    flbSeconds += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(fromFlb.GetAnimationCount());
  }
  // Sums become means: 0.3 s and 0.06 s over 10 iterations give 30 ms, 6 ms and a ratio of 5.
  const double n = (double)state.iterations();
  state.counters["xml_ms"] = xmlSeconds / n * 1000;
  state.counters["flb_ms"] = flbSeconds / n * 1000;
  state.counters["xml_over_flb"] = flbSeconds > 0 ? xmlSeconds / flbSeconds : 0;
  state.counters["flb_bytes"] = (double)file.SaveToMemory().size();
  state.counters["xml_bytes"] = (double)text.size();
  // The files go first, because rmdir removes only an empty folder.
  for (const std::string& p : {xmlOnly, withBin, FlashFile::BinaryName(withBin)}) std::remove(p.c_str());
  rmdir(folder);
}
BENCHMARK(BM_LoadSceneXmlAndFlb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
