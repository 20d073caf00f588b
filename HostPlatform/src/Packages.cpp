#include "deviceplatform/Packages.h"

#include "deviceplatform/JsonFile.h"
#include "deviceplatform/RealPath.h"

#include <sys/stat.h>

namespace host {

bool readPackageInfo(const std::string& folder, PackageInfo& out, std::string& why, struct ::stat* library) {
  const std::string path = folder + "AppInfo.json";
  // What the package holds is read only where it really lies in it: a link
  // in it may lead anywhere on the device.
  const char* leadsOut = "where it really leads (links followed) is not inside the package";
  if (!realPathInside(path, folder)) {
    why = path + ": " + leadsOut;
    return false;
  }
  Qrm::CJSonFile json(path, 0);
  if (!json.Load()) {
    why = path + ": " + json.GetError();
    return false;
  }
  const Qrm::Value root = json.GetRoot();
  const Qrm::Value app = root["App"], widget = root["Widget"];
  if (!app.isString() || app.asString().empty()) {
    why = path + ": no \"App\" names the library";
    return false;
  }
  if (!widget.isNull() && !widget.isString()) {
    why = path + ": \"Widget\" is not a name";
    return false;
  }
  const std::string name = app.asString().raw();
  // The library is the package's own: a plain name, never a path out of it.
  if (name.find('/') != std::string::npos || name == "." || name == "..") {
    why = path + ": \"App\" is not a file name of the package: " + name;
    return false;
  }
  struct stat st;
  if (::stat((folder + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = path + ": no library " + name + " in the package";
    return false;
  }
  if (!realPathInside(folder + name, folder)) {
    why = path + ": \"App\" " + name + ": " + leadsOut;
    return false;
  }
  if (library) *library = st;
  out.app = name;
  out.widget = widget.asString().raw();
  return true;
}

}  // namespace host
