#pragma once
#include "deviceplatform/Export.h"

#include <glibmm/ustring.h>

#include <cstddef>
#include <map>
#include <string>

namespace Qrm {

// A title's metadata, read from "MetaInfo.txt" in its folder, one entry a line:
//   ProductId 1234
//   PartNumber 31-00001-000
//   PackageVersion 1.0.0.0
//   Tag Locale en-us
// Lines starting with '#' and blank lines are skipped. Valid when the file
// was read and holds a numeric product id (32 bits), a part number and a
// version. A file larger than kMaxBytes or not UTF-8 is not read.
class DP_API CMetaInfo {
public:
  explicit CMetaInfo(const Glib::ustring& titlePath);
  // The device's own metadata (its firmware's, in a folder its configuration
  // names): not title content, so its links are followed as the device has
  // them (still a regular file only, opened without waiting).
  struct DeviceOwn {};
  CMetaInfo(const Glib::ustring& deviceFolder, DeviceOwn);
  // Out of line: the members were filled by the platform, so the platform
  // releases them too (a title may have an allocator of its own).
  ~CMetaInfo();
  CMetaInfo(const CMetaInfo&) = delete;
  CMetaInfo& operator=(const CMetaInfo&) = delete;
  bool IsValid() const { return mValid; }
  unsigned long GetProductId() const { return mProductId; }
  Glib::ustring GetPartNumber() const { return mPartNumber; }
  Glib::ustring GetPackageVersion() const { return mPackageVersion; }
  // Empty when the title has no such tag.
  Glib::ustring GetTag(const Glib::ustring& name) const;
  Glib::ustring GetTagString(const Glib::ustring& name) const { return GetTag(name); }
  // Why a file that is there is not valid metadata ("it has no PartNumber",
  // say); empty when it is valid or there is no such file.
  const std::string& GetProblem() const { return mProblem; }

  static const char* FileName() { return "MetaInfo.txt"; }
  static constexpr std::size_t kMaxBytes = 64 * 1024;

private:
  // Reads the file in `folder`, by the door's rule for the title's files or
  // for the device's own.
  void load(const Glib::ustring& folder, bool deviceOwn);
  // Takes the entries of the file's text.
  void read(const std::string& text);

  bool mValid = false;
  std::string mProblem;
  unsigned long mProductId = 0;
  std::string mPartNumber;
  std::string mPackageVersion;
  std::map<std::string, std::string> mTags;
};

}  // namespace Qrm
