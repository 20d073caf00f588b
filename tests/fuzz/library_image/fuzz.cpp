// The runner's check of a library's file before the loader maps it
// (runner::checkLibraryImage, through the one reader of its headers): the
// input is the file's bytes. A file it takes has every loaded range within
// its bytes and thread-local data within its bound, as the loader needs.
// Seeds: written by HostPlatform_tests (RunnerLoadLibrary; SB_WRITE_CORPUS=1).
#include <elf.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "LibraryImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes in a buffer of their own size: a read past them is caught by
  // the address sanitizer.
  std::string why;
  if (!runner::checkLibraryImage(data, size, why)) {
    if (why.empty()) std::abort();  // a refusal says why
    return 0;
  }
  ElfW(Ehdr) h;
  std::memcpy(&h, data, sizeof h);
  for (unsigned i = 0; i < h.e_phnum; ++i) {
    ElfW(Phdr) p;
    std::memcpy(&p, data + h.e_phoff + i * sizeof p, sizeof p);
    if (p.p_type == PT_LOAD && (p.p_offset > size || p.p_filesz > size - p.p_offset)) std::abort();
    if (p.p_type == PT_TLS && p.p_memsz > runner::kMostThreadLocalBytes) std::abort();
  }
  return 0;
}
