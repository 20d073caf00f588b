#include "deviceplatform/SystemData.h"
#include "deviceplatform/HostSession.h"

#include <sys/stat.h>

CSystemData* CSystemData::Instance() {
  static CSystemData instance;
  return &instance;
}

Glib::ustring CSystemData::GetCurrentTitlePath() { return host::Session::get().titlePath(); }

Glib::ustring CSystemData::GetLocalDataPath(int playerId, const Glib::ustring& sub) {
  std::string path = host::Session::get().dataRoot() + std::to_string(playerId) + "/" + sub.raw();
  if (path.back() != '/') path += '/';
  host::makeFolders(path);
  return path;
}

int CSystemData::GetCurrentPlayerID() { return host::Session::get().playerId(); }

Glib::ustring CSystemData::GetCurrentGamePackageID() { return host::Session::get().packageId(); }

Glib::ustring CSystemData::FindWidget(const Glib::ustring& name) {
  std::string path = host::Session::get().basePath() + "widgets/" + name.raw();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "";
  return path + "/";
}

Glib::ustring CSystemData::GetBasePath() { return host::Session::get().basePath(); }

Glib::ustring CSystemData::GetProgramFilesPath() { return host::Session::get().basePath() + "ProgramFiles/"; }

Glib::ustring CSystemData::FindAudio(const Glib::ustring& name) {
  return host::Session::get().basePath() + "audio/" + name.raw();
}
