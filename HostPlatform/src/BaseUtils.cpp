/*
 * Helpers for versions, files and assertions: dotted version texts are read from a folder's meta
 * information or compared part by part, while package requests and failed assertions go into the
 * session's record.
 */
#include "deviceplatform/BaseUtils.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/MetaInfo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// An empty part, or one holding anything but digits, counts as 0: "1.x.3" gives 1, 0, 3. A dot at
// the very end adds no part.
std::vector<unsigned long> parts(const std::string& v) {
  std::vector<unsigned long> out;
  std::stringstream in(v);
  std::string item;
  while (std::getline(in, item, '.')) {
    unsigned long n = 0;
    if (!item.empty() && item.find_first_not_of("0123456789") == std::string::npos) {
      // Very long numbers saturate instead of wrapping.
      const std::size_t digits = item.size() - std::min(item.find_first_not_of('0'), item.size());
      // Leading zeros are not counted, so a long zero-padded 7 still reads as 7; two numbers of
      // over 18 digits compare equal.
      n = digits > 18 ? ~0UL : std::strtoul(item.c_str(), nullptr, 10);
    }
    out.push_back(n);
  }
  return out;
}

}  // namespace

Glib::ustring BaseUtils::ReadVersionFromMeta(const Glib::ustring& folder) {
  std::string problem;
  return ReadVersionFromMeta(folder, problem);
}

Glib::ustring BaseUtils::ReadVersionFromMeta(const Glib::ustring& folder, std::string& problem) {
  // The firmware's own file, in the device's folder: its links are the device's.
  const Qrm::CMetaInfo meta(folder, Qrm::CMetaInfo::DeviceOwn{});
  problem = meta.GetProblem();
  return meta.GetPackageVersion();
}

int BaseUtils::CompareVersion(const Glib::ustring& a, const Glib::ustring& b) {
  std::vector<unsigned long> pa = parts(a.raw()), pb = parts(b.raw());
  const std::size_t n = pa.size() > pb.size() ? pa.size() : pb.size();
  // Missing parts count as 0, so "1.2" equals "1.2.0"; "1.10" is above "1.9".
  pa.resize(n, 0);
  pb.resize(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  return 0;
}

void BaseUtils::RequestPackageZqC(const Glib::ustring& packageId, const Glib::ustring& version) {
  host::Session::get().record("RequestPackageZqC " + packageId.raw() + " " + version.raw());
}

bool BaseUtils::FileExists(const Glib::ustring& path) {
  struct stat st;
  // Links are followed; a folder gives false.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A failed condition is only reported, and null texts are tolerated.
void BaseUtils::Assert(bool condition, const char* file, int line, const char* message) {
  if (condition) return;
  std::string text = std::string("assertion: ") + (file ? file : "?") + "(" + std::to_string(line) + "): " +
                     (message ? message : "") + "\n";
  host::Session::get().debugOut(0, 0, text);
  host::Session::get().record("Assert " + std::string(message ? message : ""));
}
