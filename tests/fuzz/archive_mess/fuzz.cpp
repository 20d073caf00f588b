// The miscellaneous record read from any bytes: word, text and indicator
// lists whose counts come from the data.
#include "FuzzSupport.h"
#include "UserArchive/ArchiveMess.h"
#include "tests/UserArchive/RecordFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  archfuzz::fuzzRecord<ArchiveMess>(data, size, [](ArchiveMess& mess) {
    mess.IsCurrentMiniGamePlayed();
    mess.HasResumePosition();
  });
  return 0;
}
