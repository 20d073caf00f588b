#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "GEBase/Trace.h"

namespace sbfuzz {

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  setTraceLevel(0);
  // Under TMPDIR when it is set: a target that writes its input to a file
  // for every run goes faster on a folder in memory (TMPDIR=/dev/shm).
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/sbfuzz.XXXXXX";
  if (char* dir = ::mkdtemp(tmpl.data())) {
    if (::chdir(dir) != 0) std::perror("sbfuzz: chdir");
  } else {
    std::perror("sbfuzz: mkdtemp");
  }
}

std::string writeFile(const std::uint8_t* data, std::size_t size, const char* name) {
  init();
  std::string path(name);
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace sbfuzz
