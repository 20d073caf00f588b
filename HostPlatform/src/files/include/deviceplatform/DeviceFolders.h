#pragma once
// A folder of the device's own (one its configuration or the runner's command
// line names: the data folder itself, the screenshots, the program folder),
// made with its parents by its path. Never a title's or a player's folder:
// those are made beneath the held data folder through the door
// (host::door::makePlayerFolder).
#include "deviceplatform/Export.h"

#include <string>

namespace host {

// Creates a folder and its parents; true when it exists afterwards.
DP_API bool makeFolders(const std::string& path);

}  // namespace host
