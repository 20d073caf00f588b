// The host's player profile file: read (a damaged one in part, past its
// bound too), saved by its own writer after the damaged file is kept aside,
// read back to the same bitz, grade and badges.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/Qrm.h"
#include "deviceplatform/SystemData.h"

namespace {
std::string gProfile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  char cwd[4096];
  host::Session::get().setDataRoot(::getcwd(cwd, sizeof cwd) ? cwd : ".");
  gProfile = CSystemData::Instance()->GetLocalDataPath(1, "").raw() + "profile.txt";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each input starts with no file kept aside by the one before.
  ::unlink((gProfile + ".refused").c_str());
  sbfuzz::writeFile(data, size, gProfile.c_str());
  Qrm::CPlayerProfile read(1);
  if (!read.Save()) return 0;
  Qrm::CPlayerProfile back(1);
  if (back.GetBitz() != read.GetBitz() || back.GetGrade() != read.GetGrade() ||
      back.GetBadges() != read.GetBadges())
    std::abort();  // what the writer saved must read back whole
  return 0;
}
