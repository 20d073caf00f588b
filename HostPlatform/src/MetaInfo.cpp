#include "deviceplatform/MetaInfo.h"

#include <fstream>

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

CMetaInfo::CMetaInfo(const Glib::ustring& titlePath) {
  std::string folder = titlePath.raw();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::ifstream in(folder + FileName());
  if (!in) return;
  bool haveId = false;
  std::string line;
  while (std::getline(in, line)) {
    auto [key, value] = split(line);
    if (key.empty() || key[0] == '#') continue;
    if (key == "ProductId") {
      haveId = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 10;
      mProductId = haveId ? std::stoul(value) : 0;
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
}

Glib::ustring CMetaInfo::GetTag(const Glib::ustring& name) const {
  auto it = mTags.find(name.raw());
  return it == mTags.end() ? Glib::ustring() : Glib::ustring(it->second);
}

}  // namespace Qrm
