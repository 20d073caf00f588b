// The configuration tree: dotted-key lookups in a tree of a few hundred keys,
// four node levels deep (the readers do this on every page turn and some every
// frame), and loading one tree from its XML and its binary (".par") forms.
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "bench/BenchRatio.h"
#include "tools/config2par/ParWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// `top` top-level nodes, 4 children each, 3 below those, 2 below those; two
// properties per node: 41 nodes and 82 keys a top-level node.
std::string makeTree(int top = 5) {
  std::string xml = "<Config>";
  auto props = [](std::string& x) {
    x += "<G nodeType=\"nodeProperty\">"
         "<P name=\"p0\" type=\"int\" value=\"1\"/><P name=\"p1\" type=\"float\" value=\"2.5\"/></G>";
  };
  for (int a = 0; a < top; ++a) {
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

// A temporary file holding `bytes`, removed at the end of the run.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/configbench-XXXXXX";
    int fd = mkstemp(name);
    bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    if (fd >= 0) close(fd);
    if (ok) path = name;
  }
  ~TempFile() {
    if (!path.empty()) unlink(path.c_str());
  }
};

ConfigFile& tree() {
  static ConfigFile config;
  static bool loaded = [] {
    TempFile xml(makeTree());
    return config.loadFromXMLFile(xml.path.c_str());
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

// One tree of 4100 nodes and 8200 properties (about 600 KB of XML), in both
// forms; the binary one is written from the tree the XML gave.
struct SameTree {
  TempFile xml{makeTree(100)};
  TempFile par{[this] {
    ConfigFile c;
    return c.loadFromXMLFile(xml.path.c_str()) ? partool::writeTree(c) : std::string();
  }()};
};
const SameTree& sameTree() {
  static SameTree files;
  return files;
}

void BM_LoadXml(benchmark::State& state) {
  const SameTree& files = sameTree();
  for (auto _ : state) {
    ConfigFile c;
    if (!c.loadFromXMLFile(files.xml.path.c_str())) state.SkipWithError("XML not loaded");
    benchmark::DoNotOptimize(c.getRoot());
  }
}
BENCHMARK(BM_LoadXml)->Unit(benchmark::kMillisecond);

void BM_LoadPar(benchmark::State& state) {
  const SameTree& files = sameTree();
  for (auto _ : state) {
    ConfigFile c;
    if (!c.loadFromBinaryFile(files.par.path.c_str()) || !c.getRoot() || c.getRoot()->name != "T0")
      state.SkipWithError(".par not loaded");
    benchmark::DoNotOptimize(c.getRoot());
  }
}
BENCHMARK(BM_LoadPar)->Unit(benchmark::kMillisecond);

// 160000 children under one node: whole ones, and four-byte records that fail
// to read (a damaged file of 640 KB).
void BM_LoadParWideNode(benchmark::State& state) {
  const bool damaged = state.range(0) != 0;
  const int kChildren = 160000;
  static std::string bytes[2];
  std::string& b = bytes[damaged];
  if (b.empty()) {
    partool::Bytes w;
    w.node("Wide", kChildren, 0);
    for (int i = 0; i < kChildren; ++i) {
      if (damaged) w.i32(0);
      else w.node("c" + std::to_string(i), 0, 0);
    }
    b = w.out;
  }
  TempFile par(b);
  for (auto _ : state) {
    ConfigFile c;
    c.loadFromBinaryFile(par.path.c_str());
    benchmark::DoNotOptimize(c.getRoot());
  }
  state.SetLabel(damaged ? "failing children" : "whole children");
}
BENCHMARK(BM_LoadParWideNode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return sbbench::runWithRatios(argc, argv, {{"BM_LoadXml", "BM_LoadPar", "the same tree: XML time over .par time"}});
}
