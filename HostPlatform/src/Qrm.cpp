#include "deviceplatform/Qrm.h"
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/SystemData.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
}  // namespace

// File layout, one "key value" pair a line: "bitz N", "grade N", "badge ID"
// (repeated). Words are read at most 31 bytes at a time; a value that is not
// a number of its field's range is skipped, the rest of the file still read.
CPlayerProfile::CPlayerProfile(int playerId) {
  mPath = CSystemData::Instance()->GetLocalDataPath(playerId, "").raw() + "profile.txt";
  // Through the door (not blocking, a regular file only), then read from
  // memory.
  std::vector<unsigned char> bytes;
  if (!host::door::readContent(mPath.c_str(), bytes, kMaxProfileBytes, nullptr) || bytes.empty()) return;
  FILE* f = ::fmemopen(bytes.data(), bytes.size(), "r");
  if (!f) return;
  char key[32], word[32];
  while (std::fscanf(f, "%31s %31s", key, word) == 2) {
    long long value = 0;
    if (std::strcmp(key, "bitz") == 0) {
      if (readWhole(word, INT_MIN, INT_MAX, value)) mBitz = (int)value;
    } else if (std::strcmp(key, "grade") == 0) {
      if (readWhole(word, INT_MIN, INT_MAX, value)) mGrade = (int)value;
    } else if (std::strcmp(key, "badge") == 0) {
      if (readWhole(word, 0, UINT_MAX, value)) mBadges.insert((unsigned)value);
    }
  }
  std::fclose(f);
}

CPlayerProfile::~CPlayerProfile() = default;

bool CPlayerProfile::AddBadge(unsigned id) { return mBadges.insert(id).second; }

bool CPlayerProfile::Save() {
  FILE* f = fopenAtomic(mPath.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "bitz %d\ngrade %d\n", mBitz, mGrade);
  for (unsigned id : mBadges) std::fprintf(f, "badge %u\n", id);
  return fcloseAtomic(f) == 0;
}

}  // namespace Qrm
