// Dotted-key lookups in a tree of a few hundred keys, four node levels deep:
// the readers do this on every page turn and some every frame.
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// 5 top-level nodes, 4 children each, 3 below those, 2 below those; two
// properties per node: 205 nodes, 410 keys.
std::string makeTree() {
  std::string xml = "<Config>";
  auto props = [](std::string& x) {
    x += "<G nodeType=\"nodeProperty\">"
         "<P name=\"p0\" type=\"int\" value=\"1\"/><P name=\"p1\" type=\"float\" value=\"2.5\"/></G>";
  };
  for (int a = 0; a < 5; ++a) {
    xml += "<N name=\"T" + std::to_string(a) + "\" nodeType=\"childNode\">";
    props(xml);
    for (int b = 0; b < 4; ++b) {
      xml += "<N name=\"C" + std::to_string(b) + "\" nodeType=\"childNode\">";
      props(xml);
      for (int c = 0; c < 3; ++c) {
        xml += "<N name=\"D" + std::to_string(c) + "\" nodeType=\"childNode\">";
        props(xml);
        for (int d = 0; d < 2; ++d) {
          xml += "<N name=\"E" + std::to_string(d) + "\" nodeType=\"childNode\">";
          props(xml);
          xml += "</N>";
        }
        xml += "</N>";
      }
      xml += "</N>";
    }
    xml += "</N>";
  }
  return xml + "</Config>";
}

ConfigFile& tree() {
  static ConfigFile config;
  static bool loaded = [] {
    char path[] = "/tmp/configbench-XXXXXX";
    int fd = mkstemp(path);
    std::string xml = makeTree();
    bool ok = fd >= 0 && write(fd, xml.data(), xml.size()) == (ssize_t)xml.size();
    if (fd >= 0) close(fd);
    ok = ok && config.loadFromXMLFile(path);
    unlink(path);
    return ok;
  }();
  if (!loaded) std::fprintf(stderr, "tree not loaded\n");
  return config;
}

// The last node of every chain: the longest walk there is.
void BM_LookupFourLevelsDeep(benchmark::State& state) {
  ConfigFile& config = tree();
  float value = 0;
  for (auto _ : state) {
    bool ok = config.getProperty_Real("T4.C3.D2.E1.p1", value);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_LookupFourLevelsDeep);

void BM_RelativeKey(benchmark::State& state) {
  ConfigFile& config = tree();
  config.setCurrentPath("T4.C3.D2.E1");
  int value = 0;
  for (auto _ : state) {
    bool ok = config.getProperty_Int("p0", value);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_RelativeKey);

}  // namespace

BENCHMARK_MAIN();
