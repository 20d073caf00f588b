#pragma once
// A benchmark main that prints, after the usual table, how the times of named
// pairs of benchmarks compare ("A / B = x"), so that a peer and our own code
// are compared in one run. The ratios use CPU time (the machines these run on
// are shared), or the measured time of benchmarks that time themselves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace sbbench {

struct Ratio {
  const char* numerator;    // benchmark names as the table shows them
  const char* denominator;
  const char* meaning;      // what the figure says, printed beside it
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // One figure a benchmark: its run, or with repetitions their median.
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations <= 0) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      mSeconds[r.run_name.str()] =
          (r.run_name.time_type == "manual_time" ? r.real_accumulated_time : r.cpu_accumulated_time) /
          (double)r.iterations;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios(const std::vector<Ratio>& ratios) const {
    std::printf("\n");
    for (const Ratio& q : ratios) {
      auto a = mSeconds.find(q.numerator), b = mSeconds.find(q.denominator);
      if (a == mSeconds.end() || b == mSeconds.end() || b->second <= 0) {
        std::printf("%s / %s: not both run\n", q.numerator, q.denominator);
        continue;
      }
      std::printf("%s / %s = %.2f  (%s)\n", q.numerator, q.denominator, a->second / b->second,
                  q.meaning);
    }
  }

private:
  std::map<std::string, double> mSeconds;
};

inline int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(ratios);
  benchmark::Shutdown();
  return 0;
}

}  // namespace sbbench
