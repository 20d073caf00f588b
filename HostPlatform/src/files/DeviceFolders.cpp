/*
 * Makes a path's missing folders from the top down: "/a/b" tries "/a", then "/a/b".
 */
#include "deviceplatform/DeviceFolders.h"

#include <sys/stat.h>

#include <cerrno>

namespace host {

bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!partial.empty() && partial != "." && partial != "..") {
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
      }
    }
    if (i < path.size()) partial += path[i];
  }
  struct stat st;
  // A plain file of that name also gives EEXIST above, so only this check proves a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace host
