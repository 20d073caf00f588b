#include "deviceplatform/Qrm.h"
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/SaveFiles.h"
#include "deviceplatform/SystemData.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace Qrm {

int CSystem::GetCurrentPlayerID() { return host::Session::get().playerId(); }
bool CSystem::AreCheatsEnabled() { return host::Session::get().cheatsEnabled(); }

namespace {

// A profile is a few short lines: a larger file is not one.
constexpr std::size_t kMaxProfileBytes = 64 * 1024;
// A whole decimal number within [min, max], read without the process locale;
// false for anything else, so no value is narrowed into a field it does not fit.
bool readWhole(const char* word, long long min, long long max, long long& out) {
  const char* end = word + std::strlen(word);
  long long v = 0;
  auto r = std::from_chars(word, end, v);
  if (r.ec != std::errc() || r.ptr != end || v < min || v > max) return false;
  out = v;
  return true;
}

// Says `text` about the profile at `path` once a run (what cannot be kept,
// said again at every save, would flood the trace).
void sayOnce(const std::string& path, const std::string& text) {
  static std::mutex lock;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> hold(lock);
  if (said.size() < 64 && said.insert(path + '\n' + text).second) host::Session::get().debugOut(0, 1, text);
}

// At most the first `most` bytes of the profile at `path` through the door
// (not blocking, a regular file only); its whole size in `size`. False with
// the door's reason in `why`.
bool readProfile(const char* path, std::vector<unsigned char>& bytes, long long& size, host::door::Why& why) {
  const int fd = host::door::openContent(path, &why, &size);
  if (fd < 0) return false;
  bytes.resize((std::size_t)std::min<long long>(std::max<long long>(size, 0), (long long)kMaxProfileBytes));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += (std::size_t)n;
  }
  ::close(fd);
  bytes.resize(got);
  return true;
}
}  // namespace

// File layout, one "key value" pair a line: "bitz N", "grade N", "badge ID"
// (repeated). Words are read at most 31 bytes at a time; a value that is not
// a number of its field's range, or a word holding a NUL, is skipped, the
// rest of the file still read.
// A file that cannot be read, or holds what this layout does not (a pair
// skipped, more than a profile's bound), is damaged: it is named with its
// reason, what can be read of it is kept, and the file is kept aside before
// the next save writes a new one at its name.
CPlayerProfile::CPlayerProfile(int playerId) {
  mPath = CSystemData::Instance()->GetLocalDataPath(playerId, "").raw() + "profile.txt";
  std::vector<unsigned char> bytes;
  long long size = 0;
  host::door::Why why;
  if (!readProfile(mPath.c_str(), bytes, size, why)) {
    if (why.kind() == host::door::Refusal::Missing) return;  // a new player
    mDamaged = true;
    sayOnce(mPath, "profile " + mPath + " refused: " +
                       (why ? why.words() : host::door::Why(host::door::Reason::CannotOpen).words()) +
                       "; it is kept aside before the next save");
    return;
  }
  if ((long long)bytes.size() < size) {
    mDamaged = true;
    sayOnce(mPath, "profile " + mPath + " refused: " + std::to_string(size) + " bytes, more than a profile holds (" +
                       std::to_string(kMaxProfileBytes) + "); what its first " + std::to_string(bytes.size()) +
                       " bytes hold is read, and the file is kept aside before the next save");
    // A line cut at the bound is not read: its value may be cut short.
    while (!bytes.empty() && bytes.back() != '\n') bytes.pop_back();
  }
  if (bytes.empty()) return;
  // A NUL is no profile's byte: the words are read as text, where it would
  // end its word there and drop the rest unseen. Each is read as a byte no
  // word of the layout holds, so its word is skipped, and the file is named.
  const auto nul = std::find(bytes.begin(), bytes.end(), (unsigned char)'\0');
  if (nul != bytes.end()) {
    mDamaged = true;
    sayOnce(mPath, "profile " + mPath + " is damaged: byte " + std::to_string(nul - bytes.begin()) +
                       " is a NUL; the word holding it is not read, the rest is kept, and the file is kept aside "
                       "before the next save");
    std::replace(nul, bytes.end(), (unsigned char)'\0', (unsigned char)'\x01');
  }
  bytes.push_back('\0');  // the words below are read from text
  FILE* f = ::fmemopen(bytes.data(), bytes.size() - 1, "r");
  if (!f) return;
  char key[32], word[32];
  bool skipped = false;
  int read = 0;
  while ((read = std::fscanf(f, "%31s %31s", key, word)) == 2) {
    long long value = 0;
    bool taken = false;
    if (std::strcmp(key, "bitz") == 0) {
      if ((taken = readWhole(word, INT_MIN, INT_MAX, value))) mBitz = (int)value;
    } else if (std::strcmp(key, "grade") == 0) {
      if ((taken = readWhole(word, INT_MIN, INT_MAX, value))) mGrade = (int)value;
    } else if (std::strcmp(key, "badge") == 0) {
      if ((taken = readWhole(word, 0, UINT_MAX, value))) mBadges.insert((unsigned)value);
    }
    skipped = skipped || !taken;
  }
  std::fclose(f);
  if ((skipped || read == 1) && !mDamaged) {
    mDamaged = true;
    sayOnce(mPath, "profile " + mPath + " is damaged: it holds words that are not a profile's; what can be read is "
                   "kept, and the file is kept aside before the next save");
  }
}

CPlayerProfile::~CPlayerProfile() = default;

bool CPlayerProfile::AddBadge(unsigned id) { return mBadges.insert(id).second; }

bool CPlayerProfile::Save() {
  if (mDamaged) {
    // The damaged file is kept aside first, staying at its name until the
    // new file replaces it in one step: nothing is written at its name while
    // it cannot be kept.
    std::string kept, gaveWay, why;
    if (!host::keepAside(mPath.c_str(), kept, gaveWay, why)) {
      sayOnce(mPath, "profile " + mPath + " is not saved this run: the damaged file cannot be kept aside: " + why);
      return false;
    }
    mDamaged = false;
    if (!gaveWay.empty())
      host::Session::get().debugOut(0, 1, "profile " + mPath + " damaged: nine copies are kept aside at most, the "
                                          "oldest kept copy " + gaveWay + " gives way to it");
    if (!kept.empty()) host::Session::get().debugOut(0, 1, "profile " + mPath + " damaged: kept as " + kept);
  }
  FILE* f = fopenAtomic(mPath.c_str(), "w");
  if (f) {
    std::fprintf(f, "bitz %d\ngrade %d\n", mBitz, mGrade);
    for (unsigned id : mBadges) std::fprintf(f, "badge %u\n", id);
    if (fcloseAtomic(f) == 0) return true;
  }
  const int error = errno;
  host::Session::get().debugOut(0, 1, "profile " + mPath + " not written: " + host::whyNotWritten(mPath.c_str(), error));
  return false;
}

}  // namespace Qrm
