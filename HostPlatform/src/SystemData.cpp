#include "deviceplatform/SystemData.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/Packages.h"
#include "deviceplatform/RealPath.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

CSystemData* CSystemData::Instance() {
  static CSystemData instance;
  return &instance;
}

Glib::ustring CSystemData::GetCurrentTitlePath() { return host::Session::get().titlePath(); }

Glib::ustring CSystemData::GetLocalDataPath(int playerId, const Glib::ustring& sub) {
  std::string path = host::Session::get().dataRoot() + std::to_string(playerId) + "/" + sub.raw();
  if (path.back() != '/') path += '/';
  // Made beneath the held data folder: a player's folder that is a link
  // leading out is refused, named once, and nothing is written there.
  host::door::Why why;
  if (!host::door::makePlayerFolder(path.c_str(), &why)) {
    static std::mutex lock;
    static std::set<std::string> named;
    std::lock_guard<std::mutex> hold(lock);
    if (named.size() < 64 && named.insert(path).second)
      host::Session::get().debugOut(0, 1, "GetLocalDataPath: the player's folder " + path + " refused: " +
                                              why.words());
  }
  return path;
}

int CSystemData::GetCurrentPlayerID() { return host::Session::get().playerId(); }

Glib::ustring CSystemData::GetCurrentGamePackageID() { return host::Session::get().packageId(); }

Glib::ustring CSystemData::FindWidget(const Glib::ustring& name) {
  // The installed packages, in name order so the answer does not depend on
  // the folder's listing order; a package that cannot be read is skipped.
  const std::string programs = GetProgramFilesPath().raw();
  std::vector<std::string> packages;
  if (DIR* dir = ::opendir(programs.c_str())) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_name[0] != '.') packages.emplace_back(e->d_name);
    ::closedir(dir);
  }
  std::sort(packages.begin(), packages.end());
  for (const std::string& package : packages) {
    host::PackageInfo info;
    std::string why;
    const std::string folder = programs + package + "/";
    // A package is the device's own: one whose folder is a link leading out
    // of ProgramFiles is not.
    if (!host::realPathInside(folder, programs)) {
      host::Session::get().debugOut(0, 1, "FindWidget: package skipped, " + folder +
                                              ": where it really leads (links followed) is not inside " + programs);
      continue;
    }
    if (host::readPackageInfo(folder, info, why)) {
      if (!name.empty() && info.widget == name.raw()) return folder;
    } else if (::access((folder + "AppInfo.json").c_str(), F_OK) == 0) {
      host::Session::get().debugOut(0, 1, "FindWidget: package skipped, " + why);
    }
  }
  return "";
}

Glib::ustring CSystemData::GetBasePath() { return host::Session::get().basePath(); }

Glib::ustring CSystemData::GetProgramFilesPath() { return host::Session::get().basePath() + "ProgramFiles/"; }

Glib::ustring CSystemData::FindAudio(const Glib::ustring& name) {
  return host::Session::get().basePath() + "audio/" + name.raw();
}
