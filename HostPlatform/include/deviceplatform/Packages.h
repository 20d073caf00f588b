#pragma once
// Package folders: a title, or an application such as a widget, is a folder
// whose "AppInfo.json" names the library the application manager starts
// ("App", a file in the folder) and, for a widget, the name the device finds
// it by ("Widget").
#include "deviceplatform/Export.h"

#include <string>

struct stat;

namespace host {

struct PackageInfo {
  std::string app;     // the library's file name
  std::string widget;  // empty for a package that is no widget
};

// Reads `folder`/AppInfo.json (`folder` ends in '/'). False with the reason
// when it is missing or damaged, names no "App", or names one that is not a
// plain file name of a file in the folder. `library`, when given, gets the
// status of that file as it was looked up (so a caller need not look again).
DP_API bool readPackageInfo(const std::string& folder, PackageInfo& out, std::string& why,
                            struct ::stat* library = nullptr);

}  // namespace host
