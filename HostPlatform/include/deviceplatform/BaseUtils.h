#pragma once
// Small services of the device's base system used by launchers.
#include "deviceplatform/Export.h"

#include <glibmm/ustring.h>

#include <string>

class DP_API BaseUtils {
public:
  // The version held by the meta-info file in `folder` ("MetaInfo.txt", its
  // "PackageVersion" line); empty when there is none.
  static Glib::ustring ReadVersionFromMeta(const Glib::ustring& folder);
  // The same, with why a file that is there gives no version in `problem`
  // (empty when it gives one, or is missing).
  static Glib::ustring ReadVersionFromMeta(const Glib::ustring& folder, std::string& problem);
  // Compares dotted versions part by part as numbers (missing parts are 0):
  // negative when a is older than b, 0 when equal, positive when newer. A part
  // that is not a number counts as 0.
  static int CompareVersion(const Glib::ustring& a, const Glib::ustring& b);
  // Asks the device to fetch and install a package; the request is recorded.
  static void RequestPackageZqC(const Glib::ustring& packageId, const Glib::ustring& version);
  static bool FileExists(const Glib::ustring& path);
  // Reports `message` with its source when `condition` is false.
  static void Assert(bool condition, const char* file, int line, const char* message);
};
