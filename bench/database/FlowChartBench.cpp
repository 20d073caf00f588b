// Reads a reading path whose file holds, beside a three-node path, N nodes
// that nothing links to and that link nowhere (all dropped while reading).
// The time per node should not grow with N.
#include "DataBase/FlowChart.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

std::string chartXml(int orphans) {
  std::string x = "<FlowChart>"
                  "<Node Type=\"PathingNodeStart\" Id=\"0\"><Link Node=\"1\"/></Node>"
                  "<Node Type=\"PathingNodeUnique\" Id=\"1\" SpreadName=\"S\" PageName=\"p0\"><Link Node=\"2\"/></Node>"
                  "<Node Type=\"PathingNodeUnique\" Id=\"2\" SpreadName=\"S\" PageName=\"p1\"/>";
  for (int i = 0; i < orphans; ++i)
    x += "<Node Type=\"PathingNodeUnique\" Id=\"" + std::to_string(100 + i) + "\" SpreadName=\"S\" PageName=\"p" +
         std::to_string(i) + "\"/>";
  return x + "</FlowChart>";
}

void BM_ReadPathWithOrphans(benchmark::State& state) {
  char folder[] = "/tmp/sbflowbenchXXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/path.xml";
  std::ofstream(path, std::ios::binary) << chartXml((int)state.range(0));
  for (auto _ : state) {
    FlowChart chart;
    if (!chart.Init(path) || chart.Nodes().size() != 3) state.SkipWithError("path not read");
    benchmark::DoNotOptimize(chart.FirstNode());
  }
  state.SetComplexityN(state.range(0));
  state.counters["us_per_node"] = benchmark::Counter((double)state.range(0) * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  std::remove(path.c_str());
  rmdir(folder);
}
BENCHMARK(BM_ReadPathWithOrphans)
    ->RangeMultiplier(10)
    ->Range(3000, 300000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
