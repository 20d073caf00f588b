// The reading-path record read from any bytes: branch and alternative counts,
// spreads and page counts from the data drive every query.
#include <cstdio>

#include "FuzzSupport.h"
#include "UserArchive/ArchiveReadingPath.h"
#include "tests/UserArchive/RecordFuzz.h"

static void exercisePath(ArchiveReadingPath& path) {
  path.mBranchEnabled = true;
  for (int spread = -1; spread <= 33; ++spread) {
    path.getNextSpreadId(spread);
    path.getPreviousSpreadId(spread);
    path.getBranchSelectSpreadId(spread);
    path.checkIfSpreadVisited(spread);
    path.setPageVisited(spread, spread);
  }
  const int alternatives[] = {1, 2, 3, 4};
  path.pushBranchSelectionInfo(3, 2, 4, alternatives);
  path.decideCurStoryClueIndex();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  // Every record built prints its story clue.
  if (!std::freopen("/dev/null", "w", stdout)) std::perror("archive_reading_path: stdout");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  archfuzz::fuzzRecord<ArchiveReadingPath>(data, size, exercisePath);
  return 0;
}
