#pragma once
#include "deviceplatform/Export.h"

#include <glibmm/ustring.h>

// Paths and player identity, as the host session knows them.
class DP_API CSystemData {
public:
  static CSystemData* Instance();

  // The title's folder, ending in '/'.
  Glib::ustring GetCurrentTitlePath();
  // <data root>/<player>/<sub>, ending in '/', created on demand. `sub` may
  // itself name nested folders ("pkg/RecordAudios/").
  Glib::ustring GetLocalDataPath(int playerId, const Glib::ustring& sub);
  int GetCurrentPlayerID();
  Glib::ustring GetCurrentGamePackageID();
  // The folder of the installed package (in the program folder) whose
  // "AppInfo.json" names it as the widget `name` and names a library that is
  // there, ending in '/'; empty when no such package is installed.
  Glib::ustring FindWidget(const Glib::ustring& name);
  // The device's base folder, ending in '/'.
  Glib::ustring GetBasePath();
  // Where installed packages and widgets live: <base>/ProgramFiles/.
  Glib::ustring GetProgramFilesPath();
  // The device's own copy of a shared sound: <base>/audio/<name>.
  Glib::ustring FindAudio(const Glib::ustring& name);
};
