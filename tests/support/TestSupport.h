#pragma once
// Shared helpers of the test binaries.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sbtest {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return mPath; }  // ends in '/'
  std::string file(const std::string& name) const { return mPath + name; }

private:
  std::string mPath;
};

std::string readFile(const std::string& path);

// How many times `part` occurs in `text`, the occurrences not overlapping:
// the search for the next one starts past the whole of the last, so "aa"
// occurs twice in "aaaaa" (a trace line counted once is one line). An empty
// `part` occurs no times. The one count of the tests' traces, logs and
// journals.
int count(const std::string& text, const std::string& part);
// An environment variable, empty when unset.
std::string env(const char* name);

// Runs `body` in a child process of its own and answers what it answered
// ("" when all held), with a word added when the child ended abnormally.
// What the child changes in the process is gone with it; its files stay.
std::string inChild(const std::function<std::string()>& body);

// Makes every link this process makes from now on (link, linkat) fail with
// `error`, as a file system answers that makes none (EPERM on FAT), one that
// links no further than its device (EXDEV) or knows no such call (ENOSYS):
// the kernel answers each call so (a seccomp filter), so the code under test
// takes its own path for it. It cannot be undone: for a child process
// (inChild). False where the system does not let a test filter its calls.
bool failLinks(int error);

// Runs `body` once in each of the door's three ways of opening, each in a
// child process of its own that, like the player, is refused what a mode
// refuses (the superuser's overrides of file modes dropped): the kernel's
// rule (where the kernel has it), the walk, and the walk with /proc hidden
// (where the system lets a test hide it). `body` gets the way's name and
// answers "" when all held, else what went wrong; the answer is each way's
// failures, named by way ("" when all held). What a child changes in the
// process (traces said once, holds) is gone with it; its files stay.
std::string inEachWayOfOpening(const std::function<std::string(const std::string& way)>& body);

// Runs `work` in a child process again and again, each child killed
// (SIGKILL) as it enters its n-th system call counted from the start of
// `work`, n = 1, 2, ... until a child ends `work` before its n-th call.
// `prepare` runs before each child (in this process: what the child is to
// start from), `after(n)` after each kill, answering "" when what the kill
// left holds, else what is wrong. The answer is every failure, each with its
// n ("" when all held); `kills` gets how many children were killed (0 where
// the system does not let a test trace its child, `work` never run).
std::string killAtEachSystemCall(const std::function<void()>& prepare, const std::function<void()>& work,
                                 const std::function<std::string(int n)>& after, int& kills);

// killAtEachSystemCall once where links work, once where they fail with
// EPERM (FAT, exFAT) and once with EXDEV (a file system linking no further
// than its device), as failLinks makes them fail: each round in a child of
// its own, so each child doing `work` and each `after` (the next start)
// meet the same file system. Each must kill more than ten times and hold;
// checked here (the kills recorded), skipped where the system lets a test
// neither make its links fail nor trace its child.
void expectEachKillHoldsHoweverLinksFail(const std::function<void()>& prepare, const std::function<void()>& work,
                                         const std::function<std::string(int n)>& after);

// "" when `folder` holds, beside the save `name`, only one copy of `kept`
// set aside ("NAME.refused..."), else how many copies and other files.
std::string oneCopyKept(const std::string& folder, const std::string& name, const std::string& kept);

// A picture read back from a PNG file, RGBA rows from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  const unsigned char* at(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};
bool readPng(const std::string& path, Image& out);

// Starts a program with its output sent to files; returns its pid (-1 when it
// could not start). The extra variables replace inherited ones of the same
// name; a name alone ("DISPLAY") leaves that variable out.
int spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err,
          const std::vector<std::string>& extraEnv = {});
// Waits for it: its exit code, or 128 + the signal that ended it.
int waitExit(int pid);
bool writeFile(const std::string& path, const std::string& content);
// Makes `ttf` the default font of the title folder `titleDir` (ending in '/'):
// text nodes look for "Data/Fonts/ZqAndaleSans.ttf" under the title folder.
bool installDefaultFont(const std::string& titleDir, const std::string& ttf);
// A copy of the title folder `from` at `to` (which must not exist): links
// kept as links, libraries ("*.so") the same files as the original's (hard
// links, or copies across file systems), as a title starts only a library in
// its folder; every other file copied, so a test may change it. False, with
// nothing left at `to`, when it cannot be made.
bool copyTitleFolder(const std::string& from, const std::string& to);
// The source tree (for checked-in fixtures and samples).
std::string sourceDir();

// Named seed files, each with its bytes.
using Seeds = std::vector<std::pair<std::string, std::string>>;
// Checks that the seed corpus of the fuzz target `target`
// (tests/fuzz/<target>/corpus/ in the source tree) holds `seeds` as our
// writers make them today, one failure per stale or missing file. Run with
// SB_WRITE_CORPUS=1, it first writes them there.
void checkCorpus(const std::string& target, const Seeds& seeds);

// A journal line without the clock time that sound calls begin with ("@S.US ").
std::string withoutTime(const std::string& line);
// The session's journal, each line without its clock time.
std::vector<std::string> journalWithoutTimes();

// Points the host session at a temporary title folder, player data root and
// device base folder (widgets, libraries), on the virtual clock; restores
// nothing (each test binary is its own process). A shared device folder would
// let one test's installed widget change what another finds.
struct HostSandbox {
  HostSandbox();
  TempDir title;
  TempDir data;
  TempDir device;
};

}  // namespace sbtest
