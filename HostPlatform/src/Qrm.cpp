#include "deviceplatform/Qrm.h"
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/SystemData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Qrm {

int CSystem::GetCurrentPlayerID() { return host::Session::get().playerId(); }
bool CSystem::AreCheatsEnabled() { return host::Session::get().cheatsEnabled(); }

// File layout, one "key value" pair a line: "bitz N", "grade N", "badge ID" (repeated).
CPlayerProfile::CPlayerProfile(int playerId) {
  mPath = CSystemData::Instance()->GetLocalDataPath(playerId, "").raw() + "profile.txt";
  FILE* f = std::fopen(mPath.c_str(), "r");
  if (!f) return;
  char key[32];
  long long value;
  while (std::fscanf(f, "%31s %lld", key, &value) == 2) {
    if (std::strcmp(key, "bitz") == 0) mBitz = (int)value;
    else if (std::strcmp(key, "grade") == 0) mGrade = (int)value;
    else if (std::strcmp(key, "badge") == 0 && value >= 0) mBadges.insert((unsigned)value);
  }
  std::fclose(f);
}

bool CPlayerProfile::AddBadge(unsigned id) { return mBadges.insert(id).second; }

bool CPlayerProfile::Save() {
  FILE* f = fopenAtomic(mPath.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "bitz %d\ngrade %d\n", mBitz, mGrade);
  for (unsigned id : mBadges) std::fprintf(f, "badge %u\n", id);
  return fcloseAtomic(f) == 0;
}

}  // namespace Qrm
