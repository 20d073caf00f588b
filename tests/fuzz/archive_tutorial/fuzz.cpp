// The tutorial record read from any bytes.
#include "FuzzSupport.h"
#include "UserArchive/ArchiveTutorial.h"
#include "tests/UserArchive/RecordFuzz.h"

// Hands the input to the shared record fuzzer with a callback that queries the tutorial record.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  archfuzz::fuzzRecord<ArchiveTutorial>(data, size, [](ArchiveTutorial& tutorial) {
    // Asks for 34 ids, -1 to 32, one of them negative.
    for (int t = -1; t <= 32; ++t) tutorial.IsTutorialChecked(t);
  });
  return 0;
}
