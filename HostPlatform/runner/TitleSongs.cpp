/*
 * Walks the folders from an explicit stack, last found first, and stops at the first song name; a
 * folder that does not open is skipped.
 */
#include "TitleSongs.h"

#include "deviceplatform/Door.h"

#include <sys/stat.h>

#include <cctype>
#include <utility>
#include <vector>

namespace runner {
namespace {

bool namedAsSong(const std::string& name) {
  for (const char* tail : {".mid", ".midi"}) {
    const std::size_t n = std::char_traits<char>::length(tail);
    // A name that is only the tail, such as ".mid", does not count.
    if (name.size() <= n) continue;
    bool same = true;
    for (std::size_t i = 0; i < n && same; ++i)
      same = std::tolower((unsigned char)name[name.size() - n + i]) == tail[i];
    if (same) return true;
  }
  return false;
}

}  // namespace

bool titleHoldsSongs(const std::string& folder) {
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::vector<std::pair<std::string, int>> toList{{root, 0}};
  std::vector<host::door::Entry> names;
  std::size_t looked = 0;
  while (!toList.empty()) {
    // Copied, not referenced: the pop destroys the entry.
    const auto [path, depth] = toList.back();
    toList.pop_back();
    const host::door::Folder opened = host::door::openFolder(path.c_str(), nullptr);
    if (!opened.opened()) continue;
    names.clear();
    const bool whole = host::door::listFolder(host::door::Beneath(opened), names, kMostSongNames - looked, nullptr);
    looked += names.size();
    for (const host::door::Entry& e : names) {
      if (S_ISREG(e.mode) && namedAsSong(e.name)) return true;
      if (S_ISDIR(e.mode)) {
        // The root is depth 0, so a folder at depth 12 is still listed and one inside it ends the
        // search.
        if (depth + 1 > kMostSongDepth) return true;
        toList.emplace_back(path + "/" + e.name, depth + 1);
      }
    }
    // A listing cut short below the name limit does not end the search.
    if (!whole && looked >= kMostSongNames) return true;
  }
  return false;
}

}  // namespace runner
