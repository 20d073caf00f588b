#include "deviceplatform/AppManager.h"
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/DeviceFolders.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/Kernel.h"
#include "deviceplatform/Packages.h"
#include "deviceplatform/Qrm.h"
#include "deviceplatform/SystemData.h"
#include "support/TestSupport.h"
#include "support/SessionJournal.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

int countEntries(const std::string& folder) {
  int n = 0;
  DIR* d = ::opendir(folder.c_str());
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  return n;
}

TEST(AtomicFile, WriteReplacesAppendExtendsAndNoTemporaryIsLeft) {
  sbtest::TempDir dir;
  std::string path = dir.file("save");
  sbtest::writeFile(path, "old");
  FILE* f = fopenAtomic(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  EXPECT_EQ(sbtest::readFile(path), "old");  // nothing visible before the close
  EXPECT_EQ(fcloseAtomic(f), 0);
  EXPECT_EQ(sbtest::readFile(path), "new");

  f = fopenAtomic(path.c_str(), "a");
  std::fputs("+more", f);
  EXPECT_EQ(fcloseAtomic(f), 0);
  EXPECT_EQ(sbtest::readFile(path), "new+more");
  EXPECT_EQ(countEntries(dir.path()), 1);
}

TEST(AtomicFile, RefusesReadModesAndMissingFolders) {
  sbtest::TempDir dir;
  EXPECT_EQ(fopenAtomic(dir.file("x").c_str(), "r"), nullptr);
  EXPECT_EQ(fopenAtomic(dir.file("no/such/x").c_str(), "w"), nullptr);
  EXPECT_EQ(fopenAtomic(nullptr, "w"), nullptr);
  EXPECT_EQ(fcloseAtomic(nullptr), EOF);
}

TEST(AtomicFile, FailedCommitLeavesTheTargetUnchanged) {
  sbtest::TempDir dir;
  std::string path = dir.file("target");
  ::mkdir(path.c_str(), 0755);  // a folder in the way: the rename must fail
  sbtest::writeFile(path + "/inside", "keep");
  FILE* f = fopenAtomic(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("data", f);
  EXPECT_EQ(fcloseAtomic(f), EOF);
  EXPECT_EQ(sbtest::readFile(path + "/inside"), "keep");
  EXPECT_EQ(countEntries(dir.path()), 1);  // the temporary is gone
}

// A save killed between open and commit leaves its temporary; the next save of
// that file removes it, and nothing else: other files' temporaries, look-alike
// names and the temporary of a save still in progress stay.
TEST(AtomicFile, TheNextSaveRemovesTheTemporaryOfAKilledSave) {
  sbtest::TempDir dir;
  std::string path = dir.file("save.dat");
  sbtest::writeFile(path, "old");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FILE* f = fopenAtomic(path.c_str(), "w");
    if (f) std::fputs("half-written", f), std::fflush(f);
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(countEntries(dir.path()), 2);  // the target and the killed save's temporary
  EXPECT_EQ(sbtest::readFile(path), "old");

  for (const char* name : {"other.dat.tmpAb12Cd", "save.dat.tmpAb12", "save.dat.tmpAb12Cd.keep", "save.dat.tmp-b12Cd"})
    sbtest::writeFile(dir.file(name), "x");
  FILE* inProgress = fopenAtomic(path.c_str(), "w");
  ASSERT_NE(inProgress, nullptr);
  std::fputs("second", inProgress);
  FILE* f = fopenAtomic(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("first", f);
  EXPECT_EQ(fcloseAtomic(f), 0);
  EXPECT_EQ(fcloseAtomic(inProgress), 0);  // its temporary survived the other save
  EXPECT_EQ(sbtest::readFile(path), "second");
  EXPECT_EQ(countEntries(dir.path()), 5);  // the target and the four look-alikes
  for (const char* name : {"other.dat.tmpAb12Cd", "save.dat.tmpAb12", "save.dat.tmpAb12Cd.keep", "save.dat.tmp-b12Cd"})
    EXPECT_EQ(sbtest::readFile(dir.file(name)), "x") << name;
}

// The sweep of a whole folder at a title's start: every temporary a killed
// save left, in the folder or below it, goes; a save in progress keeps its
// temporary, look-alike names stay, and a link to another folder is not
// followed.
TEST(AtomicFile, TheSweepBelowAFolderRemovesOnlyTheTemporariesOfKilledSaves) {
  sbtest::TempDir dir, elsewhere;
  ASSERT_EQ(::mkdir(dir.file("Photos").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("Pkg").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("Pkg/Rec").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), dir.file("Link").c_str()), 0);
  const std::vector<std::string> stale = {"Photos/Meadow.png.tmpAb12Cd", "Pkg/Book.dat.tmpQw3Er5",
                                          "Pkg/Rec/a.wav.tmp000000", "top.dat.tmpZZZZZZ"};
  const std::vector<std::string> kept = {"Photos/Meadow.png", "Photos/Meadow.png.tmpAb12", ".tmpAb12Cd",
                                         "Pkg/Book.dat.tmp-b12Cd", "Pkg/Book.dat.tmpAb12Cd.keep"};
  for (const std::string& name : stale) ASSERT_TRUE(sbtest::writeFile(dir.file(name), "x"));
  for (const std::string& name : kept) ASSERT_TRUE(sbtest::writeFile(dir.file(name), "x"));
  ASSERT_TRUE(sbtest::writeFile(elsewhere.file("other.png.tmpAb12Cd"), "x"));
  FILE* inProgress = fopenAtomic(dir.file("Photos/River.png").c_str(), "w");
  ASSERT_NE(inProgress, nullptr);
  ASSERT_EQ(countEntries(dir.file("Photos")), 4);

  removeAtomicLeftoversBelow(dir.path().c_str());
  for (const std::string& name : stale) EXPECT_NE(::access(dir.file(name).c_str(), F_OK), 0) << name;
  for (const std::string& name : kept) EXPECT_EQ(sbtest::readFile(dir.file(name)), "x") << name;
  EXPECT_EQ(sbtest::readFile(elsewhere.file("other.png.tmpAb12Cd")), "x");
  EXPECT_EQ(countEntries(dir.file("Photos")), 3);  // the photo, its look-alike, the save in progress
  std::fputs("river", inProgress);
  EXPECT_EQ(fcloseAtomic(inProgress), 0);
  EXPECT_EQ(sbtest::readFile(dir.file("Photos/River.png")), "river");
}

TEST(HostSession, VirtualClockMovesOnlyWhenAdvancedAndNeverBackwards) {
  host::Session& s = host::Session::get();
  s.useVirtualClock(true);
  Orvane::Tessel::CKernelHub kernel;
  std::uint64_t t0 = kernel.GetElapsedTimeAsUSecs();
  EXPECT_EQ(kernel.GetElapsedTimeAsUSecs(), t0);
  s.advanceClock(1500);
  EXPECT_EQ(kernel.GetElapsedTimeAsUSecs(), t0 + 1500);
  kernel.TaskSleep(10);  // a sleep on the virtual clock advances it
  EXPECT_EQ(kernel.GetElapsedTimeAsUSecs(), t0 + 11500);
  s.useVirtualClock(false);
  EXPECT_GE(kernel.GetElapsedTimeAsUSecs(), t0 + 11500);
}

// A run given its data folder never looks up the default one; a process
// given none looks the default up when it is first asked for. Each in a
// process of its own, whose session is made as a run's is.
TEST(HostSession, TheDefaultDataFolderIsLookedUpOnlyWhenNoneIsGiven) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  sbtest::TempDir home, given;
  const std::string oldHome = sbtest::env("HOME"), oldRoot = sbtest::env("SB_DATA_ROOT");
  ::setenv("HOME", home.path().c_str(), 1);
  ::unsetenv("SB_DATA_ROOT");
  EXPECT_EXIT(
      {
        host::Session& s = host::Session::get();
        const bool lookedUp = !host::door::heldDataFolder().empty();
        s.setDataRoot(given.path());
        std::_Exit(!lookedUp && host::door::heldDataFolder() + "/" == given.path() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        const bool lookedUp = !host::door::heldDataFolder().empty();
        const std::string root = host::Session::get().dataRoot();
        const std::string tail = "/.storybook/players/";
        std::_Exit(!lookedUp && root.size() > tail.size() && root.compare(root.size() - tail.size(), tail.size(), tail) == 0 &&
                           host::door::heldDataFolder() + "/" == root
                       ? 0
                       : 1);
      },
      testing::ExitedWithCode(0), "");
  ::setenv("HOME", oldHome.c_str(), 1);
  if (!oldRoot.empty()) ::setenv("SB_DATA_ROOT", oldRoot.c_str(), 1);
}

TEST(HostSession, DataFoldersAreCreatedPerPlayerAndEndInASlash) {
  sbtest::HostSandbox box;
  CSystemData* sd = CSystemData::Instance();
  EXPECT_EQ(sd->GetCurrentPlayerID(), 7);
  EXPECT_EQ(sd->GetCurrentGamePackageID(), "TestPackage");
  EXPECT_EQ(sd->GetCurrentTitlePath(), box.title.path());
  std::string p = sd->GetLocalDataPath(7, "TestPackage/RecordAudios/").raw();
  EXPECT_EQ(p, box.data.path() + "7/TestPackage/RecordAudios/");
  struct stat st;
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(sd->FindWidget("MicrophoneWidget"), "");
}

TEST(HostSession, FindWidgetAnswersTheInstalledPackageThatNamesItselfWithItsLibrary) {
  sbtest::HostSandbox box;
  CSystemData* sd = CSystemData::Instance();
  const std::string programs = sd->GetProgramFilesPath().raw();
  const auto package = [&](const std::string& name, const std::string& json, bool library) {
    ASSERT_TRUE(host::makeFolders(programs + name));
    ASSERT_TRUE(sbtest::writeFile(programs + name + "/AppInfo.json", json));
    if (library) {
      ASSERT_TRUE(sbtest::writeFile(programs + name + "/w.so", ""));
    }
  };
  // Looked at in name order; each but the last is passed over.
  package("A-damaged", "{\"App\": ", true);
  package("B-other", R"({"App": "w.so", "Widget": "CameraWidget"})", true);
  package("C-no-library", R"({"App": "w.so", "Widget": "MicrophoneWidget"})", false);
  package("D-outside", R"({"App": "../B-other/w.so", "Widget": "MicrophoneWidget"})", true);
  package("E-no-widget", R"({"App": "w.so"})", true);
  EXPECT_EQ(sd->FindWidget("MicrophoneWidget"), "");
  package("F-widget", R"({"App": "w.so", "Widget": "MicrophoneWidget"})", true);
  EXPECT_EQ(sd->FindWidget("MicrophoneWidget"), programs + "F-widget/");
  EXPECT_EQ(sd->FindWidget("CameraWidget"), programs + "B-other/");
  EXPECT_EQ(sd->FindWidget(""), "");

  host::PackageInfo info;
  std::string why;
  EXPECT_FALSE(host::readPackageInfo(programs + "D-outside/", info, why));
  EXPECT_NE(why.find("not a file name of the package"), std::string::npos) << why;
  EXPECT_FALSE(host::readPackageInfo(programs + "C-no-library/", info, why));
  EXPECT_NE(why.find("no library w.so"), std::string::npos) << why;
}

// A package is read where it really lies: a library or an application file
// that is a link leading out of the package, or a package folder leading
// out of ProgramFiles, is passed over, named; a link within the package is
// the package's.
TEST(HostSession, FindWidgetPassesOverAPackageWhoseLinksLeadOutOfIt) {
  sbtest::HostSandbox box;
  sbtest::TempDir outside;  // a package that would answer
  const std::string json = R"({"App": "w.so", "Widget": "LinkedWidget"})";
  ASSERT_TRUE(sbtest::writeFile(outside.file("w.so"), ""));
  ASSERT_TRUE(sbtest::writeFile(outside.file("AppInfo.json"), json));
  CSystemData* sd = CSystemData::Instance();
  const std::string programs = sd->GetProgramFilesPath().raw();
  const auto file = [](const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(host::makeFolders(path.substr(0, path.rfind('/') + 1)));
    ASSERT_TRUE(sbtest::writeFile(path, bytes));
  };
  const auto link = [](const std::string& to, const std::string& at) {
    ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
  };
  file(programs + "A-library-out/AppInfo.json", json);
  link(outside.file("w.so"), programs + "A-library-out/w.so");
  file(programs + "B-json-out/w.so", "");
  link(outside.file("AppInfo.json"), programs + "B-json-out/AppInfo.json");
  link(outside.path(), programs + "C-folder-out");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(sd->FindWidget("LinkedWidget"), "");
  const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  const std::string leadsOut = ": where it really leads (links followed) is not inside ";
  for (const std::string& refused :
       {programs + "A-library-out/AppInfo.json: \"App\" w.so" + leadsOut + "the package",
        programs + "B-json-out/AppInfo.json" + leadsOut + "the package",
        programs + "C-folder-out/" + leadsOut + programs})
    EXPECT_NE(said.find("FindWidget: package skipped, " + refused), std::string::npos) << refused << "\n" << said;

  file(programs + "D-linked-inside/AppInfo.json", json);
  file(programs + "D-linked-inside/lib/w.so", "");
  link("lib/w.so", programs + "D-linked-inside/w.so");
  EXPECT_EQ(sd->FindWidget("LinkedWidget"), programs + "D-linked-inside/");
}

TEST(PlayerProfile, SurvivesASaveAndReload) {
  sbtest::HostSandbox box;
  {
    Qrm::CPlayerProfile p(7);
    p.SetBitz(12);
    EXPECT_TRUE(p.AddBadge(3));
    EXPECT_FALSE(p.AddBadge(3));
    p.SetGrade(2);
    EXPECT_TRUE(p.Save());
  }
  Qrm::CPlayerProfile again(7);
  EXPECT_EQ(again.GetBitz(), 12);
  EXPECT_EQ(again.GetBadges(), 1u);
  EXPECT_EQ(again.GetGrade(), 2);
  Qrm::CPlayerProfile other(8);
  EXPECT_EQ(other.GetBitz(), 0);
}

// A damaged profile keeps what it holds in range: numbers beyond their field
// are skipped, not wrapped into another bitz count or badge.
TEST(PlayerProfile, ValuesOutsideTheirFieldAreSkipped) {
  sbtest::HostSandbox box;
  sbtest::writeFile(CSystemData::Instance()->GetLocalDataPath(7, "").raw() + "profile.txt",
                    "bitz 99999999999\nbadge 4294967296\nbadge 5\ngrade -3\nbadge -1\nbadge 1e3\n"
                    "grade 2147483648\nbitz 0x10\nbadge 4294967295\n");
  Qrm::CPlayerProfile p(7);
  EXPECT_EQ(p.GetBitz(), 0);
  EXPECT_EQ(p.GetGrade(), -3);
  EXPECT_EQ(p.GetBadges(), 2u);
  EXPECT_TRUE(p.HasBadge(5));
  EXPECT_TRUE(p.HasBadge(4294967295u));
}

// What the session's debug channel says while it lives.
struct DebugLines {
  std::string said;
  DebugLines() {
    host::Session::get().setDebugSink([this](unsigned, int, const std::string& text) { said += text + "\n"; });
  }
  ~DebugLines() { host::Session::get().setDebugSink(nullptr); }
};

// The player's profile and its places aside, for a row of the table below:
// each row starts with none of them, and says what went wrong ("" when all
// held).
struct ProfileFiles {
  std::string folder = CSystemData::Instance()->GetLocalDataPath(7, "").raw();
  std::string path = folder + "profile.txt";
  std::string wrong;

  void expect(bool ok, const std::string& what) {
    if (!ok) wrong += what + "; ";
  }
  // The n-th place aside: "profile.txt.refused", then "profile.txt.refusedN".
  std::string aside(int n) const { return path + ".refused" + (n > 1 ? std::to_string(n) : std::string()); }
  static bool exists(const std::string& at) { return ::access(at.c_str(), F_OK) == 0; }
  // The profile holding `bytes`, nothing aside (files or folders).
  void fresh(const std::string& bytes) {
    for (int n = 1; n <= 20; ++n)
      if (::unlink(aside(n).c_str()) != 0) ::rmdir(aside(n).c_str());
    ::unlink(path.c_str());
    sbtest::writeFile(path, bytes);
  }
  // How many copies aside hold `bytes` (any, for "").
  int keptAs(const std::string& bytes) const {
    int found = 0;
    for (int n = 1; n <= 20; ++n)
      if (exists(aside(n)) && (bytes.empty() || sbtest::readFile(aside(n)) == bytes)) ++found;
    return found;
  }
  // Gives every copy aside holding "kept ..." a change time (and a
  // modification time) later than every other copy's, as a clock set back
  // between them would leave it: the system's coarse clock, which stamps a
  // change, is waited for until it is a tick past the latest of the others,
  // then they are changed. False when a copy's change time is not later.
  bool keptLaterByTheClock() const {
    const auto later = [](const timespec& a, const timespec& b) {
      return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
    };
    const auto isKept = [this](int n) { return sbtest::readFile(aside(n)).rfind("kept", 0) == 0; };
    timespec refused{};
    struct stat st;
    for (int n = 1; n <= 20; ++n)
      if (::stat(aside(n).c_str(), &st) == 0 && !isKept(n) && later(st.st_ctim, refused)) refused = st.st_ctim;
    timespec tick{};
    ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
    for (int n = 1; n <= 20; ++n) {
      if (!exists(aside(n)) || !isKept(n)) continue;
      // A tick past it at a time: the clock is past it within a few.
      bool isLater = false;
      for (int ticks = 1; ticks <= 100 && !isLater; ++ticks) {
        timespec until = refused;
        until.tv_nsec += (long)ticks * (tick.tv_nsec + 1);
        until.tv_sec += until.tv_nsec / 1000000000L;
        until.tv_nsec %= 1000000000L;
        while (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        const timespec times[2] = {{0, UTIME_OMIT}, {refused.tv_sec + 3600, 0}};
        isLater = ::utimensat(AT_FDCWD, aside(n).c_str(), times, 0) == 0 && ::stat(aside(n).c_str(), &st) == 0 &&
                  later(st.st_ctim, refused);
      }
      if (!isLater) return false;
    }
    return true;
  }
};

const std::string kProfileValues = "bitz 7\ngrade 2\nbadge 3\n";
const std::string kTooLarge = kProfileValues + std::string(70000, 'x');

// A damaged profile (too large, unreadable, holding what a profile does not)
// is named with its reason, what can be read of it is kept, and it is set
// aside before the next save writes at its name (past folders at every name
// above the copies); while it cannot be set aside (a folder the player may
// not write in), nothing is written there. One row a damage.
struct DamagedProfile {
  const char* name;
  std::function<void(ProfileFiles& f)> check;
};

const DamagedProfile kDamagedProfiles[] = {
    {"PastItsBoundTheLinesWithinItAreRead",
     [](ProfileFiles& f) {
       f.fresh(kTooLarge);
       DebugLines lines;
       Qrm::CPlayerProfile p(7);
       f.expect(p.GetBitz() == 7 && p.GetGrade() == 2 && p.HasBadge(3), "the values before the damage are lost");
       f.expect(sbtest::count(lines.said, "profile " + f.path +
                                              " refused: 70023 bytes, more than a profile holds (65536)") == 1,
                "not named: " + lines.said);
       p.AddBadge(5);
       f.expect(p.Save(), "not saved");
       f.expect(sbtest::readFile(f.aside(1)) == kTooLarge, "the damaged bytes are not kept aside");
       f.expect(sbtest::count(lines.said, "profile " + f.path + " damaged: kept as " + f.aside(1)) == 1,
                "the keeping is not said: " + lines.said);
       Qrm::CPlayerProfile back(7);
       f.expect(back.GetBitz() == 7 && back.GetGrade() == 2 && back.HasBadge(3) && back.HasBadge(5),
                "the save lost a value: " + sbtest::readFile(f.path));
     }},
    {"WordsThatAreNotAProfilesAreNamed",
     [](ProfileFiles& f) {
       f.fresh("bitz 4\nbadge many\n");
       DebugLines lines;
       Qrm::CPlayerProfile p(7);
       f.expect(p.GetBitz() == 4, "the readable value is lost");
       f.expect(sbtest::count(lines.said, "profile " + f.path + " is damaged") == 1, "not named: " + lines.said);
       f.expect(p.Save() && sbtest::readFile(f.aside(1)) == "bitz 4\nbadge many\n", "not kept aside");
     }},
    {"ANulInsideAWordIsNotReadAndNamed",
     [](ProfileFiles& f) {
       f.fresh(std::string("bitz 7\ngrade 2\0junk\nbadge 3\n", 28));
       DebugLines lines;
       Qrm::CPlayerProfile p(7);
       f.expect(p.GetBitz() == 7 && p.GetGrade() == 0 && p.HasBadge(3), "a word around the NUL read as another");
       f.expect(sbtest::count(lines.said, "profile " + f.path + " is damaged: byte 14 is a NUL") == 1,
                "the NUL is not named: " + lines.said);
       f.expect(p.Save() && sbtest::readFile(f.aside(1)).size() == 28, "not kept aside");
     }},
    {"OneThePlayerMayNotReadIsKeptBesideAnEarlierCopy",
     [](ProfileFiles& f) {
       f.fresh("bitz 9\n");
       sbtest::writeFile(f.aside(1), "earlier");
       ::chmod(f.path.c_str(), 0);
       DebugLines lines;
       Qrm::CPlayerProfile p(7);
       f.expect(sbtest::count(lines.said, "profile " + f.path + " refused: it may not be opened (permissions)") == 1,
                "not named: " + lines.said);
       f.expect(p.Save(), "not saved");
       ::chmod(f.aside(2).c_str(), 0644);
       f.expect(sbtest::readFile(f.aside(2)) == "bitz 9\n" && sbtest::readFile(f.aside(1)) == "earlier",
                "not kept aside, or an earlier one replaced");
     }},
    // Written last, the first copy kept is not the oldest by the clock.
    {"PastNineCopiesTheFirstKeptGivesWayNamed",
     [](ProfileFiles& f) {
       f.fresh(kTooLarge);
       for (int n = 9; n >= 1; --n) sbtest::writeFile(f.aside(n), "kept " + std::to_string(n));
       DebugLines lines;
       Qrm::CPlayerProfile p(7);
       f.expect(p.Save(), "not saved with nine copies kept");
       f.expect(sbtest::readFile(f.aside(10)) == kTooLarge && !f.exists(f.aside(1)) &&
                    sbtest::readFile(f.aside(2)) == "kept 2" && sbtest::readFile(f.aside(9)) == "kept 9",
                "the newest damaged bytes are not kept in place of the first copy kept");
       f.expect(sbtest::count(lines.said, "profile " + f.path +
                                              " damaged: nine copies are kept aside at most, the oldest kept copy " +
                                              f.aside(1) + " gives way to it") == 1 &&
                    sbtest::count(lines.said, "profile " + f.path + " damaged: kept as " + f.aside(10)) == 1,
                "the copy given way is not named: " + lines.said);
     }},
    // Copies kept earlier may carry later times; three refusals in a row
    // still keep all three newest.
    {"AClockSetBackStillKeepsTheNewest",
     [](ProfileFiles& f) {
       f.fresh("");
       for (int n = 1; n <= 9; ++n) sbtest::writeFile(f.aside(n), "kept " + std::to_string(n));
       const std::string newest[] = {"bitz 1\nfirst damage\n", "bitz 2\nsecond damage\n", "bitz 3\nthird damage\n"};
       for (const std::string& bytes : newest) {
         sbtest::writeFile(f.path, bytes);
         Qrm::CPlayerProfile p(7);
         f.expect(p.Save(), "not saved");
         f.expect(f.keptLaterByTheClock(), "the copies kept could not be given later times");
       }
       for (const std::string& bytes : newest)
         f.expect(f.keptAs(bytes) == 1, "a refusal's bytes are not kept once: " + bytes.substr(0, 6));
       f.expect(f.keptAs("") == 9, "not nine copies kept");
     }},
    {"FoldersAtEveryNameAboveTheCopiesArePassedOver",
     [](ProfileFiles& f) {
       f.fresh(kTooLarge);
       for (int n = 1; n <= 9; ++n) ::mkdir(f.aside(n).c_str(), 0755);
       Qrm::CPlayerProfile p(7);
       f.expect(p.Save() && sbtest::readFile(f.aside(10)) == kTooLarge, "not kept past the folders");
     }},
    {"AFolderThePlayerMayNotWriteInNothingIsSavedNamedOnce",
     [](ProfileFiles& f) {
       f.fresh(kTooLarge);
       ::chmod(f.folder.c_str(), 0555);
       DebugLines lines;
       Qrm::CPlayerProfile p(7);
       f.expect(!p.Save() && !p.Save(), "saved over a file that could not be kept");
       f.expect(sbtest::count(lines.said, "profile " + f.path +
                                              " is not saved this run: the damaged file cannot be kept "
                                              "aside: Permission denied") == 1,
                "not named once: " + lines.said);
       ::chmod(f.folder.c_str(), 0755);
       f.expect(sbtest::readFile(f.path) == kTooLarge, "a file was written");
     }},
};

void PrintTo(const DamagedProfile& row, std::ostream* os) { *os << row.name; }

class ADamagedProfile : public ::testing::TestWithParam<DamagedProfile> {};

// Each way of opening.
TEST_P(ADamagedProfile, IsNamedKeptAsideAndWhatItHoldsKept) {
  sbtest::HostSandbox box;
  EXPECT_EQ(sbtest::inEachWayOfOpening([](const std::string&) {
              ProfileFiles f;
              GetParam().check(f);
              return f.wrong;
            }),
            "");
}

INSTANTIATE_TEST_SUITE_P(PlayerProfile, ADamagedProfile, ::testing::ValuesIn(kDamagedProfiles),
                         [](const ::testing::TestParamInfo<DamagedProfile>& info) { return std::string(info.param.name); });

// A save of a damaged profile killed at any of its system calls loses
// nothing read from it: the damaged file stays at its name until the new one
// replaces it in one step, so the next start reads every value again (from
// the one or the other), saves, and keeps the damaged bytes aside once;
// also where links fail (a FAT card, a file system linking no further than
// its device), every run alike, so each keeps it by a copy.
TEST(PlayerProfile, ASaveOfADamagedProfileKilledAtAnyCallLosesNothingReadFromIt) {
  sbtest::HostSandbox box;
  const std::string folder = CSystemData::Instance()->GetLocalDataPath(7, "").raw();
  const std::string path = folder + "profile.txt";
  const std::string damaged = "bitz 9\ngrade 2\nbadge 3\nbadge 7\nwords no profile holds\n";
  std::unique_ptr<Qrm::CPlayerProfile> loaded;
  auto holdsAll = [](Qrm::CPlayerProfile& p) {
    return p.GetBitz() == 9 && p.GetGrade() == 2 && p.HasBadge(3) && p.HasBadge(7);
  };
  sbtest::expectEachKillHoldsHoweverLinksFail(
      [&] {
        for (const auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(e.path());
        sbtest::writeFile(path, damaged);
        loaded.reset(new Qrm::CPlayerProfile(7));
        loaded->AddBadge(5);
      },
      [&] { loaded->Save(); },
      [&](int) {
        std::string wrong;
        const std::string at = sbtest::readFile(path);
        if (at != damaged && at.find("badge 5\n") == std::string::npos) wrong += "at its name: \"" + at + "\"; ";
        Qrm::CPlayerProfile next(7);
        if (!holdsAll(next)) wrong += "the next start lost a value; ";
        if (!next.Save()) wrong += "the next start does not save; ";
        Qrm::CPlayerProfile then(7);
        if (!holdsAll(then)) wrong += "its save lost a value; ";
        wrong += sbtest::oneCopyKept(folder, "profile.txt", damaged);
        return wrong;
      });
}

struct RecordingHandler : CAppManager::Handler {
  std::string pushed;
  int pops = 0;
  bool onPush(const std::string& path, void*) override {
    pushed = path;
    return true;
  }
  bool onPop() override {
    ++pops;
    return true;
  }
};

TEST(AppManager, CallsAreJournalledAndHandedToTheRunner) {
  CAppManager* m = CAppManager::Instance();
  sbtest::startJournal();
  EXPECT_FALSE(m->PushApp("/titles/x", nullptr));  // nobody to start it
  RecordingHandler h;
  m->SetHandler(&h);
  EXPECT_TRUE(m->PushApp("/titles/y", nullptr));
  EXPECT_TRUE(m->PopApp());
  m->EnableInactivity(false);
  m->SetHandler(nullptr);
  EXPECT_EQ(h.pushed, "/titles/y");
  EXPECT_EQ(h.pops, 1);
  EXPECT_FALSE(m->IsInactivityEnabled());
  std::vector<std::string> expected{"PushApp /titles/x", "PushApp /titles/y", "PopApp", "EnableInactivity 0"};
  EXPECT_EQ(host::Session::get().journal(), expected);
}

}  // namespace
