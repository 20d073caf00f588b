#include "deviceplatform/MetaInfo.h"

#include "deviceplatform/Door.h"

#include <glib.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

namespace Qrm {

namespace {
std::string trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  std::size_t a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return std::string();
  return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}
// The first word and the trimmed rest of the line.
std::pair<std::string, std::string> split(const std::string& line) {
  std::string t = trim(line);
  std::size_t space = t.find_first_of(" \t");
  if (space == std::string::npos) return {t, std::string()};
  return {t.substr(0, space), trim(t.substr(space))};
}
}  // namespace

CMetaInfo::CMetaInfo(const Glib::ustring& titlePath) { load(titlePath, false); }

CMetaInfo::CMetaInfo(const Glib::ustring& deviceFolder, DeviceOwn) { load(deviceFolder, true); }

void CMetaInfo::load(const Glib::ustring& from, bool deviceOwn) {
  std::string folder = from.raw();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // Through the door: beneath the title folder, not blocking, a regular file
  // only. Metadata is a few short lines: a larger file is not metadata and is
  // not read. A title without the file has no metadata; one that is there and
  // does not read is named by the problem kept here.
  std::vector<unsigned char> bytes;
  host::door::Why why;
  const bool ok = deviceOwn ? host::door::readDevice((folder + FileName()).c_str(), bytes, kMaxBytes, &why)
                            : host::door::readInFolder(folder, FileName(), bytes, kMaxBytes, &why);
  if (!ok) {
    if (why && why.kind() != host::door::Refusal::Missing)
      mProblem = why.kind() == host::door::Refusal::TooLarge
                     ? "it is larger than " + std::to_string(kMaxBytes / 1024) + " KiB"
                     : why.words();
    return;
  }
  read(std::string(bytes.begin(), bytes.end()));
}

void CMetaInfo::read(const std::string& text) {
  // Values become UTF-8 strings for the title: text that is not UTF-8 is damage.
  const gchar* end = nullptr;
  if (!g_utf8_validate(text.data(), (gssize)text.size(), &end)) {
    mProblem = "it is not UTF-8 text (at byte " + std::to_string(end - text.data()) + ")";
    return;
  }
  std::istringstream lines(text);
  std::string badId;  // the last product id given, when it is no number
  bool haveId = false, sawId = false;
  std::string line;
  while (std::getline(lines, line)) {
    auto [key, value] = split(line);
    if (key.empty() || key[0] == '#') continue;
    if (key == "ProductId") {
      sawId = true;
      // A 32-bit number in decimal digits only.
      std::uint32_t id = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), id);
      haveId = !value.empty() && value[0] != '-' && r.ec == std::errc() && r.ptr == value.data() + value.size();
      mProductId = haveId ? id : 0;
      badId = haveId ? std::string() : value.substr(0, 32);
    } else if (key == "PartNumber") {
      mPartNumber = value;
    } else if (key == "PackageVersion") {
      mPackageVersion = value;
    } else if (key == "Tag") {
      auto [name, tagValue] = split(value);
      if (!name.empty()) mTags[name] = tagValue;
    }
  }
  mValid = haveId && !mPartNumber.empty() && !mPackageVersion.empty();
  if (sawId && !haveId)
    mProblem = "its ProductId \"" + badId + "\" is not a number of 32 bits";
  else if (!haveId)
    mProblem = "it has no ProductId";
  else if (mPartNumber.empty())
    mProblem = "it has no PartNumber";
  else if (mPackageVersion.empty())
    mProblem = "it has no PackageVersion";
}

CMetaInfo::~CMetaInfo() = default;

Glib::ustring CMetaInfo::GetTag(const Glib::ustring& name) const {
  auto it = mTags.find(name.raw());
  return it == mTags.end() ? Glib::ustring() : Glib::ustring(it->second);
}

}  // namespace Qrm
