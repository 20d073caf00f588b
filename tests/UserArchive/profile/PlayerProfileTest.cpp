#include "UserArchive/ArchiveAchievement.h"
#include "UserArchive/ArchiveLevel.h"
#include "UserArchive/ArchiveMess.h"
#include "UserArchive/ArchiveReadingPath.h"
#include "UserArchive/ArchiveTutorial.h"
#include "UserArchive/PlayerProfile.h"

#include "ArchiveTestSupport.h"
#include "GEBase/Trace.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// As a book configuring one achievement with goal 2 would make it.
void configureOneAchievement(ArchiveAchievement& a) {
  a.mConfigs.clear();
  a.mConfigs.push_back(AchievementConfig{1, "", "", 2, 5, {}, ""});
  a.mAchievementCount = 1;
  a.initAchievementData(1, 2);
}

// A profile as the title makes it, on a file in a temporary folder.
struct Profile : testing::Test {
  sbtest::TempDir dir;
  std::string path = dir.file("Book.dat");

  void SetUp() override {
    setTraceLevel(1);
    setTraceCategory(0);  // the profile's messages must come out anyway
  }
  static void addRecords(PlayerProfile& p) {
    CaptureStdout();  // the reading path prints its clue
    p.data_of<ArchiveLevel>();
    configureOneAchievement(*p.data_of<ArchiveAchievement>());
    p.data_of<ArchiveMess>();
    p.data_of<ArchiveTutorial>();
    p.data_of<ArchiveReadingPath>();
    GetCapturedStdout();
    p.setMagic(PlayerProfile::kTitleMagic);
    p.setVersion(PlayerProfile::kTitleVersion);
  }
  // Loads the file into `p` and returns the trace lines.
  std::string load(PlayerProfile& p) {
    CaptureStdout();
    p.load();
    return GetCapturedStdout();
  }
  std::string save(PlayerProfile& p) {
    CaptureStdout();
    p.save();
    return GetCapturedStdout();
  }
};

const size_t kRecordSizes[] = {4448, 40, 100, 4, 1080};  // keys 0 to 4

TEST_F(Profile, DefaultProfileIsTheHeaderAndEachRecordsDefaults) {
  PlayerProfile p(path);
  addRecords(p);
  EXPECT_EQ(save(p), "");
  std::string file = sbtest::readFile(path);
  EXPECT_EQ(file.substr(0, 8), std::string("\x42\x4F\x4F\x4B\x28\x00\x29\x18", 8));
  size_t want = 8;
  for (size_t s : kRecordSizes) want += s;
  EXPECT_EQ(file.size(), want);
  ArchiveTutorial* tutorial = p.data_of<ArchiveTutorial>();
  EXPECT_EQ(file.substr(8 + 4448 + 40 + 100, 4), archtest::bytesOf(*tutorial));
}

TEST_F(Profile, SavedStateComesBackInAFreshProfile) {
  PlayerProfile saved(path);
  addRecords(saved);
  saved.data_of<ArchiveLevel>()->mTitleLevel = 3;
  saved.data_of<ArchiveMess>()->mWords.push_back(PLBWord{"", "moon", false});
  saved.data_of<ArchiveTutorial>()->SetTutorialChecked(4);
  saved.data_of<ArchiveReadingPath>()->mStoryClueIndex = 5;
  save(saved);

  PlayerProfile loaded(path);
  addRecords(loaded);
  EXPECT_NE(load(loaded).find("Save data loaded."), std::string::npos);
  EXPECT_EQ(loaded.data_of<ArchiveLevel>()->mTitleLevel, 3);
  EXPECT_EQ(loaded.data_of<ArchiveMess>()->mWords.back().m_name, "moon");
  EXPECT_TRUE(loaded.data_of<ArchiveTutorial>()->IsTutorialChecked(4));
  EXPECT_EQ(loaded.data_of<ArchiveReadingPath>()->mStoryClueIndex, 5);
}

TEST_F(Profile, DamagedHeadersAreRefusedBeforeAnyRecordIsRead) {
  PlayerProfile good(path);
  addRecords(good);
  save(good);
  std::string file = sbtest::readFile(path);
  struct Case {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"", "Invalid file header. Abort loading."},
      {"BOO", "Invalid file header. Abort loading."},
      {"XOOK" + file.substr(4), "Invalid file header. Abort loading."},
      {"BOOK", "Different profile schema. Abort loading."},
      {file.substr(0, 7), "Different profile schema. Abort loading."},
      {file.substr(0, 4) + std::string("\x29\x00\x29\x18", 4) + file.substr(8),
       "Different profile schema. Abort loading."},
      // Larger than any profile: never read into memory.
      {file.substr(0, 8) + std::string(PlayerProfile::kMaxFileBytes - 7, '\0'), "Saved data not available."},
  };
  for (const Case& c : cases) {
    sbtest::writeFile(path, c.bytes);
    PlayerProfile p(path);
    addRecords(p);
    p.data_of<ArchiveTutorial>()->mChecked = 0x55;
    EXPECT_NE(load(p).find(c.message), std::string::npos) << c.bytes.size();
    EXPECT_EQ(p.data_of<ArchiveTutorial>()->mChecked, 0x55u);
    // The next save keeps the refused file beside the new one.
    save(p);
    EXPECT_TRUE(sbtest::readFile(path + ".refused") == c.bytes) << c.bytes.size();
    EXPECT_EQ(sbtest::readFile(path).size(), file.size());
    std::filesystem::remove(path + ".refused");
  }

  PlayerProfile missing(dir.file("none/Book.dat"));
  addRecords(missing);
  EXPECT_NE(load(missing).find("Saved data not available."), std::string::npos);
}

// A refused file is never written over: kept aside under a name nothing
// holds (an earlier kept file, or a folder at its name, stays as it is,
// folders at every name above the copies passed over); past nine copies the
// oldest kept copy gives way, named, so the run saves and the next one loads
// its save; only where the system refuses the copy (a folder the player may
// not write in) is nothing saved, said once. Each way of opening.
TEST_F(Profile, ARefusedFileIsKeptAsideAndNeverStopsEveryLaterSave) {
  const std::string damaged = "\x13\x37 random bytes, not a profile";
  const std::string failed = sbtest::inEachWayOfOpening([&](const std::string&) {
    std::string wrong;
    auto expect = [&wrong](bool ok, const std::string& what) {
      if (!ok) wrong += what + "; ";
    };
    std::filesystem::remove_all(dir.file("p"));
    std::filesystem::create_directories(dir.file("p/Book.dat.refused"));
    const std::string at = dir.file("p/Book.dat");
    auto aside = [&at](int n) { return at + ".refused" + (n > 1 ? std::to_string(n) : std::string()); };
    sbtest::writeFile(at + ".refused/inside", "a folder's file");
    sbtest::writeFile(aside(2), "kept earlier");
    sbtest::writeFile(at, damaged);
    PlayerProfile p(at);
    addRecords(p);
    const std::string loaded = load(p);
    expect(loaded.find("Invalid file header. Abort loading.\n") != std::string::npos &&
               loaded.find("PlayerProfile: " + at + " refused: its data is not this title's save") != std::string::npos,
           "the refused file is not named: " + loaded);
    const std::string saved = save(p);
    expect(sbtest::readFile(aside(3)) == damaged, "not kept aside: " + saved);
    expect(saved.find("PlayerProfile: the refused " + at + " is kept as " + aside(3)) != std::string::npos,
           "the keeping is not said: " + saved);
    expect(sbtest::readFile(at + ".refused/inside") == "a folder's file" && sbtest::readFile(aside(2)) == "kept earlier",
           "an earlier kept file was replaced");
    expect(sbtest::readFile(at).substr(0, 4) == "BOOK", "not saved after keeping");

    // Nine copies kept: the first kept (the lowest number) gives way to the
    // newest refused bytes, whatever the clock says (its change time made
    // the latest); the run saves, the next loads its save.
    for (int n = 4; n <= 10; ++n) sbtest::writeFile(aside(n), "kept later " + std::to_string(n));
    ::chmod(aside(2).c_str(), 0644);
    const std::string newer = "\x13\x38 newer damage";
    sbtest::writeFile(at, newer);
    PlayerProfile q(at);
    addRecords(q);
    load(q);
    q.data_of<ArchiveLevel>()->mTitleLevel = 4;
    const std::string full = save(q);
    expect(sbtest::readFile(aside(11)) == newer && !std::filesystem::exists(aside(2)),
           "the newest refused bytes are not kept in place of the first: " + full);
    expect(sbtest::count(full, "PlayerProfile: nine copies of the refused " + at + " are kept aside at most: the "
                               "oldest kept copy " + aside(2) + " gives way to it") == 1,
           "the copy given way is not named: " + full);
    expect(sbtest::readFile(aside(3)) == damaged && sbtest::readFile(aside(9)) == "kept later 9" &&
               sbtest::readFile(at + ".refused/inside") == "a folder's file",
           "a copy other than the oldest was replaced");
    PlayerProfile next(at);
    addRecords(next);
    const std::string again = load(next);
    expect(again.find("Save data loaded.") != std::string::npos && again.find("refused") == std::string::npos &&
               next.data_of<ArchiveLevel>()->mTitleLevel == 4,
           "the next run does not load the save: " + again);

    // Folders at every name above the copies: passed over, and the run
    // saves. A folder the player may not write in: nothing is written, once
    // said.
    for (int n = 2; n <= 11; ++n) {
      std::filesystem::remove(aside(n));
      std::filesystem::create_directory(aside(n));
    }
    sbtest::writeFile(at, damaged);
    PlayerProfile r(at);
    addRecords(r);
    load(r);
    const std::string past = save(r);
    expect(sbtest::readFile(aside(12)) == damaged && sbtest::readFile(at).substr(0, 4) == "BOOK",
           "not kept past the folders: " + past);
    sbtest::writeFile(at, damaged + " again");
    ::chmod(dir.file("p").c_str(), 0555);
    PlayerProfile s(at);
    addRecords(s);
    load(s);
    const std::string twice = save(s) + save(s);
    ::chmod(dir.file("p").c_str(), 0755);
    expect(sbtest::count(twice, "PlayerProfile: " + at + " is not saved this run: the refused file cannot be kept "
                                "aside: Permission denied") == 1,
           "not said once: " + twice);
    expect(sbtest::readFile(at) == damaged + " again", "written over a file that could not be kept");
    return wrong;
  });
  EXPECT_EQ(failed, "");
}

// A save of a refused Book.dat killed at any of its system calls: the
// refused file stays at its name until the whole new one replaces it, so the
// next start finds the one or the other, saves, and the refused bytes are
// kept aside once; also where links fail (a FAT card, a file system linking
// no further than its device), every run alike.
TEST_F(Profile, ASaveOfARefusedFileKilledAtAnyCallLeavesItOrTheNewOneAtItsName) {
  const std::string damaged = "\x13\x37 bytes no profile holds";
  const std::string folder = dir.file("k");
  const std::string at = folder + "/Book.dat";
  // Whether the file at its name is the new save, whole.
  auto holdsTheSave = [&] {
    PlayerProfile p(at);
    addRecords(p);
    return load(p).find("Save data loaded.") != std::string::npos && p.data_of<ArchiveLevel>()->mTitleLevel == 4;
  };
  std::unique_ptr<PlayerProfile> loaded;
  sbtest::expectEachKillHoldsHoweverLinksFail(
      [&] {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        sbtest::writeFile(at, damaged);
        loaded.reset(new PlayerProfile(at));
        addRecords(*loaded);
        load(*loaded);
        loaded->data_of<ArchiveLevel>()->mTitleLevel = 4;
      },
      [&] {
        setTraceLevel(0);
        loaded->save();
      },
      [&](int) {
        std::string wrong;
        if (sbtest::readFile(at) != damaged && !holdsTheSave())
          wrong += "neither the refused file nor the new one at its name; ";
        PlayerProfile next(at);
        addRecords(next);
        load(next);
        next.data_of<ArchiveLevel>()->mTitleLevel = 4;
        const std::string said = save(next);
        if (!holdsTheSave()) wrong += "the next start does not save: " + said + "; ";
        wrong += sbtest::oneCopyKept(folder, "Book.dat", damaged);
        return wrong;
      });
}

// A save that fails names its file and the reason.
TEST_F(Profile, AFailedSaveNamesItsFileAndTheReason) {
  const std::string failed = sbtest::inEachWayOfOpening([&](const std::string&) {
    std::filesystem::remove_all(dir.file("q"));
    std::filesystem::create_directories(dir.file("q/Book.dat/inside"));
    const std::string at = dir.file("q/Book.dat");
    PlayerProfile p(at);
    addRecords(p);
    load(p);
    const std::string saved = save(p);
    if (saved.find("An error has occurred when saving player profile data. Incorrect size saved.\n") ==
            std::string::npos ||
        saved.find("PlayerProfile: " + at + " not written: it is a folder, not a regular file\n") == std::string::npos)
      return saved;
    return std::string();
  });
  EXPECT_EQ(failed, "");
}

TEST_F(Profile, FileCutAtOrInsideARecordLoadsWhatItReaches) {
  PlayerProfile full(path);
  addRecords(full);
  full.data_of<ArchiveLevel>()->mTitleLevel = 2;
  full.data_of<ArchiveAchievement>()->checkAchievement(1, "seen");
  ArchiveMess* mess = full.data_of<ArchiveMess>();
  mess->mLastSpread = 4;
  mess->mValues[5] = 1;
  mess->mSpareValue = 9;
  full.data_of<ArchiveTutorial>()->mChecked = 0x3;
  full.data_of<ArchiveReadingPath>()->mUsedClues = 0xFF;
  save(full);
  std::string file = sbtest::readFile(path);

  // Where each record ends in this file.
  ISerializable* records[] = {full.data_of<ArchiveLevel>(), full.data_of<ArchiveAchievement>(), mess,
                              full.data_of<ArchiveTutorial>(), full.data_of<ArchiveReadingPath>()};
  size_t end[5];
  for (size_t key = 0, at = 8; key < 5; ++key) end[key] = at += archtest::bytesOf(*records[key]).size();
  ASSERT_EQ(end[4], file.size());
  // How far each cut reaches: level, achievement, mess positions, mess values,
  // mess spare value, tutorial, reading path.
  struct Cut {
    size_t length;
    bool level, achievement, messStart, messValues, messSpare, tutorial, path;
  } cuts[] = {
      {8, false, false, false, false, false, false, false},
      {end[0], true, false, false, false, false, false, false},
      {end[1] - 4, true, false, false, false, false, false, false},  // inside record 1
      {end[1], true, true, false, false, false, false, false},
      {end[1] + 8, true, true, true, false, false, false, false},   // inside record 2
      {end[1] + 80, true, true, true, true, false, false, false},   // past its values
      {end[2], true, true, true, true, true, false, false},
      {end[3], true, true, true, true, true, true, false},
      {end[4] - 1, true, true, true, true, true, true, false},      // the last slot cut short
      {file.size(), true, true, true, true, true, true, true},
  };
  for (const Cut& c : cuts) {
    sbtest::writeFile(path, file.substr(0, c.length));
    PlayerProfile p(path);
    addRecords(p);
    EXPECT_NE(load(p).find("Save data loaded."), std::string::npos) << c.length;
    EXPECT_EQ(p.data_of<ArchiveLevel>()->mTitleLevel, c.level ? 2 : -1) << c.length;
    EXPECT_EQ(p.data_of<ArchiveAchievement>()->getCompleteCount(1), c.achievement ? 1u : 0u) << c.length;
    EXPECT_EQ(p.data_of<ArchiveMess>()->mLastSpread, c.messStart ? 4 : -1) << c.length;
    EXPECT_EQ(p.data_of<ArchiveMess>()->mValues[5], c.messValues ? 1 : -1) << c.length;
    EXPECT_EQ(p.data_of<ArchiveMess>()->mSpareValue, c.messSpare ? 9 : -1) << c.length;
    EXPECT_EQ(p.data_of<ArchiveTutorial>()->mChecked, c.tutorial ? 3u : 0u) << c.length;
    EXPECT_EQ(p.data_of<ArchiveReadingPath>()->mUsedClues == 0xFFu, c.path) << c.length;
  }
}

TEST_F(Profile, AMissingRecordIsCreatedByItsLookupAndSaved) {
  PlayerProfile p(path);
  addRecords(p);
  p.releaseRecords();
  EXPECT_FALSE(p.hasRecord(3));
  p.data_of<ArchiveTutorial>()->SetTutorialChecked(1);
  EXPECT_EQ(p.recordCount(), 1u);
  save(p);
  EXPECT_EQ(sbtest::readFile(path).substr(8), std::string("\x02\0\0\0", 4));
}

TEST_F(Profile, FailedSaveIsTracedAndLeavesTheOldFile) {
  PlayerProfile p(dir.file("no-such-folder/Book.dat"));
  addRecords(p);
  EXPECT_NE(save(p).find("An error has occurred when saving player profile data. Incorrect size saved."),
            std::string::npos);

  // A save that cannot be written whole (the file size limit stands in for a
  // full disk) keeps the previous file.
  PlayerProfile q(path);
  addRecords(q);
  save(q);
  std::string before = sbtest::readFile(path);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    q.data_of<ArchiveTutorial>()->mChecked = 0xFFF;
    q.save();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(sbtest::readFile(path), before);
}

// A save killed at any moment leaves the old or the new file, never a mix.
TEST_F(Profile, SaveKilledAtRandomPointsLeavesOldOrNewProfile) {
  // A large profile, so kills land inside the write.
  auto contentFor = [&](int round) {
    PlayerProfile p(dir.file("expected.dat"));
    addRecords(p);
    p.data_of<ArchiveMess>()->mStrings["big"] = std::string(256 * 1024, (char)('a' + round % 26));
    p.data_of<ArchiveMess>()->mLastSpread = round;
    p.save();
    return sbtest::readFile(dir.file("expected.dat"));
  };
  sbtest::writeFile(path, contentFor(0));
  auto t0 = std::chrono::steady_clock::now();
  contentFor(0);
  int saveUs =
      (int)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  std::uniform_int_distribution<int> killAfter(0, 3 * saveUs + 1000);
  std::mt19937 rng(4321);
  int sawNew = 0;
  for (int round = 1; round <= 30; ++round) {
    std::string before = sbtest::readFile(path);
    std::string next = contentFor(round);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setTraceLevel(0);
      PlayerProfile p(path);
      addRecords(p);
      p.loadFromMemory(next.data(), next.size());
      for (;;) p.save();  // keep saving until killed
    }
    if (round % 10 == 0) {
      // Every tenth child is killed only once its save has landed, however
      // slowly a loaded machine starts it: a whole save must replace the file.
      for (int waited = 0; waited < 10000 && sbtest::readFile(path) != next; ++waited) ::usleep(1000);
    } else {
      ::usleep(killAfter(rng));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string after = sbtest::readFile(path);
    ASSERT_TRUE(after == before || after == next) << "mixed profile in round " << round;
    if (after == next) ++sawNew;

    PlayerProfile check(path);
    addRecords(check);
    EXPECT_NE(load(check).find("Save data loaded."), std::string::npos);
    // Loading removes what a killed save left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_NE(e.path().filename().string().rfind("Book.dat.tmp", 0), 0u) << "round " << round;
  }
  EXPECT_GT(sawNew, 0);
}

}  // namespace
