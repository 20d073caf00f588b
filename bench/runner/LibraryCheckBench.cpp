// The runner's loading of a library up to the loader, on the library
// SB_BENCH_LIBRARY names (the sanitizer build's title, say): its bytes read
// into a sealed memory file (runner::sealedCopyOf), and the check of those
// bytes (runner::checkLibraryImage), timed:
//   SB_BENCH_LIBRARY=build-test/Src/libstorybook.so build-rel/bench/runner/LibraryCheckBench
// and counted in instructions (the check, then the copy: the kernel's own
// copying is not counted):
//   SB_BENCH_LIBRARY=build-test/Src/libstorybook.so valgrind --tool=callgrind
//     --collect-atstart=no build-rel/bench/runner/LibraryCheckBench --instructions
// (one command line)
#include "CallgrindCount.h"
#include "LibraryImage.h"
#include "LoadLibrary.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* library() {
  const char* path = std::getenv("SB_BENCH_LIBRARY");
  return path && *path ? path : nullptr;
}

// The library's size, as the runner's open finds it.
long long librarySize() {
  struct stat info;
  return library() && ::stat(library(), &info) == 0 ? (long long)info.st_size : -1;
}

// The library's sealed copy, mapped as the runner maps it for its check.
struct Mapped {
  int fd = -1;
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  std::string error;
  Mapped() {
    const int from = library() ? ::open(library(), O_RDONLY | O_CLOEXEC) : -1;
    if (from < 0) {
      error = "SB_BENCH_LIBRARY names no library that can be opened";
      return;
    }
    fd = runner::sealedCopyOf(from, librarySize(), error);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) return;
    size = (std::size_t)info.st_size;
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) error = "its copy cannot be mapped";
    else bytes = static_cast<const unsigned char*>(at);
  }
  ~Mapped() {
    if (bytes) ::munmap(const_cast<unsigned char*>(bytes), size);
    if (fd >= 0) ::close(fd);
  }
};

void BM_SealedCopy(benchmark::State& state) {
  if (!library()) return state.SkipWithError("SB_BENCH_LIBRARY is not set");
  const long long size = librarySize();
  for (auto _ : state) {
    std::string error;
    const int fd = runner::sealedCopyOf(::open(library(), O_RDONLY | O_CLOEXEC), size, error);
    if (fd < 0) return state.SkipWithError(error.c_str());
    ::close(fd);
  }
}
BENCHMARK(BM_SealedCopy)->Unit(benchmark::kMillisecond);

void BM_Check(benchmark::State& state) {
  Mapped m;
  if (!m.bytes) return state.SkipWithError(m.error.c_str());
  for (auto _ : state) {
    std::string why;
    if (!runner::checkLibraryImage(m.bytes, m.size, why)) return state.SkipWithError(why.c_str());
  }
  state.counters["bytes"] = (double)m.size;
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

#ifdef SB_HAVE_CALLGRIND
int countCheck() {
  if (!library()) {
    std::fprintf(stderr, "SB_BENCH_LIBRARY is not set\n");
    return 1;
  }
  std::string error;
  const long long size = librarySize();
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  const int fd = runner::sealedCopyOf(::open(library(), O_RDONLY | O_CLOEXEC), size, error);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("sealed copy");
  if (fd < 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  ::close(fd);
  Mapped m;
  if (!m.bytes) {
    std::fprintf(stderr, "%s\n", m.error.c_str());
    return 1;
  }
  std::string why;
  CALLGRIND_TOGGLE_COLLECT;
  const bool taken = runner::checkLibraryImage(m.bytes, m.size, why);
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("check");
  const long long copy = sbbench::dumpedInstructions("", 1), check = sbbench::dumpedInstructions("", 2);
  if (copy < 0 || check < 0) {
    std::fprintf(stderr, "callgrind dumps not found (run in a writable folder without --callgrind-out-file)\n");
    return 1;
  }
  std::printf("library: %s (%zu bytes), %s\n", library(), m.size, taken ? "taken" : why.c_str());
  std::printf("check: %lld instructions\nsealed copy: %lld instructions (the kernel's copying not counted)\n", check,
              copy);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--instructions") == 0) {
#ifdef SB_HAVE_CALLGRIND
    return sbbench::countInstructions(countCheck);
#else
    return sbbench::countInstructions(nullptr);
#endif
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
