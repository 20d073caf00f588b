// A damaged save kept aside (host::keepAside) on a file system whose links
// work and on ones whose links fail, as each answers (the kernel made to
// answer so for the test's child): kept once, in the order the copies were
// kept in, and no name in its folder stops it.
#include "deviceplatform/SaveFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// How a link fails, as file systems answer: not at all (0), none made (FAT,
// exFAT: EPERM; some: EOPNOTSUPP), not across devices (EXDEV), no such call
// (ENOSYS), too many links (EMLINK).
const int kLinkFailures[] = {0, EPERM, EXDEV, ENOSYS, EOPNOTSUPP, EMLINK};

// The copies kept aside for `name` in `folder`, by number, with their bytes.
std::map<long, std::string> copiesOf(const std::string& folder, const std::string& name) {
  std::map<long, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string at = e.path().filename().string();
    const std::string stem = name + ".refused";
    if (at.rfind(stem, 0) != 0 || !e.is_regular_file()) continue;
    out[at.size() == stem.size() ? 1 : std::stol(at.substr(stem.size()))] = sbtest::readFile(e.path().string());
  }
  return out;
}

// The number of the copy holding `bytes` (0: none; -1: more than one).
long numberOf(const std::map<long, std::string>& copies, const std::string& bytes) {
  long found = 0;
  for (const auto& [n, held] : copies)
    if (held == bytes) found = found ? -1 : n;
  return found;
}

std::string aside(const std::string& path, long n) {
  return path + ".refused" + (n > 1 ? std::to_string(n) : std::string());
}

// Every case in a fresh folder, links failing as `failure` says; what went
// wrong ("" when all held).
std::string keepingWithLinksFailing(int failure) {
  std::string wrong;
  auto expect = [&wrong](bool ok, const std::string& what) {
    if (!ok) wrong += what + "; ";
  };
  sbtest::TempDir dir;
  const std::string folder = dir.path();
  const std::string path = dir.file("profile.txt");
  if (failure) {
    sbtest::writeFile(dir.file("probe"), "x");
    const bool failing = ::link(dir.file("probe").c_str(), dir.file("probe2").c_str()) != 0 && errno == failure;
    ::unlink(dir.file("probe").c_str());
    if (!failing) return "links do not fail as asked";
  }
  auto fresh = [&] {
    for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
  };
  std::string keptAs, gaveWay, why;
  auto keep = [&] { return host::keepAside(path.c_str(), keptAs, gaveWay, why); };

  {  // three runs ended before their saves, nine older copies kept: the
     // damaged file is kept once, and only the oldest copy gives way
    fresh();
    for (int n = 1; n <= 9; ++n) sbtest::writeFile(aside(path, n), "older " + std::to_string(n));
    const std::string damaged = "bitz 9\nbadge 3\nwords no profile holds\n";
    sbtest::writeFile(path, damaged);
    for (int run = 1; run <= 3; ++run) {
      expect(keep() && keptAs == aside(path, 10), "run " + std::to_string(run) + " kept it as " + keptAs + ": " + why);
      expect(gaveWay == (run == 1 ? aside(path, 1) : ""), "run " + std::to_string(run) + " gave way " + gaveWay);
    }
    const auto copies = copiesOf(folder, "profile.txt");
    expect(copies.size() == 9 && numberOf(copies, damaged) == 10 && !copies.count(1) && copies.count(2) &&
               copies.at(2) == "older 2",
           "not the damaged file once and the eight newest older copies: " + std::to_string(copies.size()));
    struct stat st;
    // The way it was kept: a second link where links work, else a copy.
    expect(::stat(aside(path, 10).c_str(), &st) == 0 && st.st_nlink == (failure ? 1u : 2u),
           "kept by the wrong way: " + std::to_string(st.st_nlink) + " links");
    expect(sbtest::readFile(path) == damaged, "the damaged file left its name");
  }
  {  // a stray file at the highest number: the copies are renumbered below
     // it, in their order, and the damaged file is kept above them
    fresh();
    sbtest::writeFile(aside(path, 1), "older");
    sbtest::writeFile(aside(path, 999999999), "stray");
    sbtest::writeFile(path, "damaged");
    expect(keep(), "not kept beside a stray file at the highest number: " + why);
    const auto copies = copiesOf(folder, "profile.txt");
    const long older = numberOf(copies, "older"), stray = numberOf(copies, "stray"), kept = numberOf(copies, "damaged");
    expect(older > 0 && stray > older && kept > stray && keptAs == aside(path, kept),
           "not renumbered in order: " + std::to_string(older) + ", " + std::to_string(stray) + ", " +
               std::to_string(kept) + " " + keptAs);
  }
  {  // five refusals in a row from a stray file at 999999995: each kept
     // once, numbered in the order they were kept
    fresh();
    sbtest::writeFile(aside(path, 999999995), "stray");
    for (int refusal = 1; refusal <= 5; ++refusal) {
      const std::string bytes = "damage " + std::to_string(refusal);
      fs::remove(path);  // a new file at its name, as a save leaves it
      sbtest::writeFile(path, bytes);
      expect(keep(), "refusal " + std::to_string(refusal) + " not kept: " + why);
      const auto copies = copiesOf(folder, "profile.txt");
      long last = 0;
      for (int earlier = 0; earlier <= refusal; ++earlier) {
        const long n = numberOf(copies, earlier ? "damage " + std::to_string(earlier) : "stray");
        expect(n > last, "refusal " + std::to_string(refusal) + ": " + (earlier ? "damage " + std::to_string(earlier) : "the stray") +
                             " not kept once after those before it");
        last = n;
      }
    }
  }
  {  // folders at the nine names above the highest copy: passed over
    fresh();
    sbtest::writeFile(aside(path, 1), "older");
    for (int n = 2; n <= 10; ++n) fs::create_directory(aside(path, n));
    sbtest::writeFile(path, "damaged");
    expect(keep() && keptAs == aside(path, 11) && sbtest::readFile(aside(path, 11)) == "damaged",
           "not kept past the folders: " + keptAs + " " + why);
  }
  {  // a folder at the save's name (nothing of it read): moved aside
    fresh();
    fs::create_directory(path);
    sbtest::writeFile(path + "/inside", "kept");
    expect(keep() && keptAs == aside(path, 1) && sbtest::readFile(aside(path, 1) + "/inside") == "kept" &&
               !fs::exists(path),
           "a folder at its name is not kept aside: " + keptAs + " " + why);
  }
  return wrong;
}

TEST(SaveFiles, ADamagedSaveIsKeptOnceAndNoNameInItsFolderStopsItHoweverLinksFail) {
  for (const int failure : kLinkFailures) {
    SCOPED_TRACE(failure ? std::strerror(failure) : "links work");
    const std::string wrong = sbtest::inChild([failure]() -> std::string {
      if (failure && !sbtest::failLinks(failure)) return "\x01";
      return keepingWithLinksFailing(failure);
    });
    if (wrong == "\x01") GTEST_SKIP() << "this system does not let a test make its links fail";
    EXPECT_EQ(wrong, "");
  }
}

}  // namespace
