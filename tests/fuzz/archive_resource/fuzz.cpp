// The system data store's text: any bytes read into a store whose written
// text reads back into the same store.
// Seeds: written by Vireo_archive_tests (SB_WRITE_CORPUS=1).
#include "FuzzSupport.h"
#include "Vireo/ArchiveResource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ArchiveResource store;
  store.LoadText(reinterpret_cast<const char*>(data), size);
  const std::string text = store.SaveText();
  ArchiveResource again;
  again.LoadText(text.data(), text.size());
  if (again.SaveText() != text) __builtin_trap();
  return 0;
}
