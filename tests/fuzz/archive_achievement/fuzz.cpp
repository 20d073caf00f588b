// The achievement record read from any bytes (either entry layout, item and
// content lists, content kinds and texts), then its rules run on what it read.
#include <cstdio>

#include "FuzzSupport.h"
#include "UserArchive/ArchiveAchievement.h"
#include "tests/UserArchive/AchievementFixture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  // The spread-map rule prints unfinished blocks.
  if (!std::freopen("/dev/null", "w", stdout)) std::perror("archive_achievement: stdout");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ArchiveAchievement record;
  archtest::configureSampleAchievements(record);
  BinaryAccess::Reader reader;
  reader.LoadFromMemory(data, (unsigned)(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size));
  record.deserialize(reader);
  for (int id = 0; id <= 5; ++id) {
    record.checkAchievement(id, "3-25");
    record.checkAchievement(id, "1-2");
    int i;
    bool b;
    double d;
    const char* s;
    record.getAchievementContentIntValue(id, "stars", i);
    record.getAchievementContentBoolValue(id, "seen", b);
    record.getAchievementContentRealValue(id, "best", d);
    record.getAchievementContentStringValue(id, "who", s);
  }
  BinaryAccess::Writer writer;
  record.serialize(writer);
  return 0;
}
