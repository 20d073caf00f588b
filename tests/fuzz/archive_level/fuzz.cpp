// The level record read from any bytes: blocks, levels and flags.
#include "FuzzSupport.h"
#include "UserArchive/ArchiveLevel.h"
#include "tests/UserArchive/RecordFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  archfuzz::fuzzRecord<ArchiveLevel>(data, size, [](ArchiveLevel& level) {
    level.IsAllActivityChecked();
    for (int i = -1; i <= ArchiveLevel::kBlockCount; ++i) level.SetActivityChecked((unsigned)i);
    level.ResetAll();
  });
  return 0;
}
