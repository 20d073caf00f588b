#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GEBase/Trace.h"

namespace sbfuzz {

namespace {
// The working folder, made once a process; kept for the whole run (the
// target's files are written and read in it), never freed.
const std::string* gFolder = nullptr;

void removeFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(*gFolder, ignored);
}
}  // namespace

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
    gFolder = new std::string(dir);
    std::atexit(removeFolder);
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
