// Parses and formats one JSON-compatible document of about 1 MB with the data
// tree, nlohmann/json and RapidJSON, and reports the throughputs (bytes per
// second) and, at the end, how the data tree's times compare with each peer's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench/BenchRatio.h"
#include "data_tree/datatree.h"
#ifdef SB_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif
#ifdef SB_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

namespace {

// A word collection and stroke data shaped document: objects with string,
// integer, real, boolean and null members, nested arrays of points.
const std::string& document() {
  // Built on the first call and kept, so every benchmark reads the same bytes. The fixed seed
  // repeats the text in each run of one build, which lets times from separate runs be compared.
  static const std::string text = [] {
    std::mt19937 rng(2024);
    const char* syllables[] = {"ca", "to", "mi", "ra", "shu", "ple", "bo", "dan", "ke", "lo"};
    std::string s = "{\"words\": [";
    char buf[128];
    int i = 0;
    // The size is tested before a record is added, so the last record is always whole and the text
    // ends a little past 1,000,000 bytes.
    while (s.size() < 1000000) {
      if (i) s += ",";
      std::string word;
      // The syllable count is drawn once, in the loop's initialiser: 1 to 3, so a word has at most
      // 9 letters and the record head stays well inside buf.
      for (int k = 0, n = 1 + int(rng() % 3); k < n; ++k) word += syllables[rng() % 10];
      std::snprintf(buf, sizeof buf, "\n {\"id\": %d, \"word\": \"%s\", \"level\": %u, \"sight\": %s,",
                    i, word.c_str(), unsigned(rng() % 3), rng() % 2 ? "true" : "false");
      s += buf;
      s += " \"hint\": null, \"strokes\": [";
      // Two to five points. A draw of 50000 for x is written as 50.1505 (50000 / 997), so the
      // parsers meet real fractions and not round numbers.
      for (int p = 0, n = 2 + int(rng() % 4); p < n; ++p) {
        std::snprintf(buf, sizeof buf, "%s{\"x\": %.4f, \"y\": %.4f, \"r\": %u}", p ? ", " : "",
                      double(rng() % 100000) / 997.0, double(rng() % 100000) / 991.0,
                      unsigned(rng() % 40));
        s += buf;
      }
      s += "]}";
      ++i;
    }
    s += "\n]}";
    return s;
  }();
  return text;
}

void DataTreeParse(benchmark::State& state) {
  const std::string& text = document();
  dt_datatree_d* d = nullptr;
  // One handle serves all iterations. From the second load on, whatever the load does with the
  // earlier tree is part of the measured time.
  dt_create_datatree(&d, nullptr);
  for (auto _ : state) {
    if (dt_load_datatree_string(d, text.c_str()) != DT_OK) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(dt_root_value(d));
  }
  dt_unload_datatree(d);
  dt_destroy_datatree(d);
  // Widened to 64 bits before multiplying: 3000 iterations of 1 MB already exceed a 32-bit int.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(DataTreeParse)->Unit(benchmark::kMillisecond);

// Compact text of the parsed document; the throughput counts the input bytes
// so that every peer is measured against the same figure.
void DataTreeFormat(benchmark::State& state) {
  const std::string& text = document();
  dt_datatree_d* d = nullptr;
  dt_create_datatree(&d, nullptr);
  // Parsing stays outside the loop, so only formatting is timed. An error flagged here keeps the
  // loop from being entered.
  if (dt_load_datatree_string(d, text.c_str()) != DT_OK) state.SkipWithError("parse failed");
  for (auto _ : state) {
    char* out = nullptr;
    if (dt_save_datatree_string(d, &out, 1) != DT_OK) state.SkipWithError("format failed");
    benchmark::DoNotOptimize(out);
    // dt_free takes the address of a void*, hence the copy. Freeing inside the loop counts towards
    // the time, and keeps one output from piling up per iteration.
    void* p = out;
    dt_free(&p);
  }
  dt_unload_datatree(d);
  dt_destroy_datatree(d);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(DataTreeFormat)->Unit(benchmark::kMillisecond);

#ifdef SB_HAVE_NLOHMANN_JSON
void NlohmannParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    // j is destroyed at the end of each iteration, so tearing the tree down is timed too. Bad
    // input throws here instead of setting an error.
    nlohmann::json j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(NlohmannParse)->Unit(benchmark::kMillisecond);

void NlohmannFormat(benchmark::State& state) {
  const std::string& text = document();
  nlohmann::json j = nlohmann::json::parse(text);
  for (auto _ : state) {
    // dump() without an indent gives compact text, the counterpart of the data tree's compact
    // output.
    std::string out = j.dump();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(NlohmannFormat)->Unit(benchmark::kMillisecond);
#endif

#ifdef SB_HAVE_RAPIDJSON
void RapidJsonParse(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    // A new Document each time, so allocating and releasing its memory is in the measurement.
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    if (doc.HasParseError()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(RapidJsonParse)->Unit(benchmark::kMillisecond);

void RapidJsonFormat(benchmark::State& state) {
  const std::string& text = document();
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  for (auto _ : state) {
    // Buffer and writer start afresh in each iteration; a reused buffer would spare RapidJSON the
    // growth that the other formatters pay for.
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    doc.Accept(writer);
    benchmark::DoNotOptimize(out.GetString());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(RapidJsonFormat)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  // Pairs refer to benchmarks by their registered names, so renaming a function above means
  // changing its string here. A peer whose macro is undefined is not registered, though its pairs
  // stay listed.
  return sbbench::runWithRatios(argc, argv,
                                {{"DataTreeParse", "NlohmannParse", "parsing, data tree over nlohmann/json"},
                                 {"DataTreeParse", "RapidJsonParse", "parsing, data tree over RapidJSON"},
                                 {"DataTreeFormat", "NlohmannFormat", "formatting, data tree over nlohmann/json"},
                                 {"DataTreeFormat", "RapidJsonFormat", "formatting, data tree over RapidJSON"}});
}
