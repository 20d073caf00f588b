#pragma once
// Where a path really leads. A folder's text says little once links are in
// it: a link inside a title's folder may lead anywhere on the device. What
// is opened is judged by its real path, links followed.
#include "deviceplatform/Export.h"

#include <limits.h>

#include <cstddef>
#include <string>

namespace host {

// The real path of `path` (relative to the working folder, or absolute):
// absolute, every link followed, "." and ".." resolved. A path that does not
// exist (a file about to be written) gives the real path of its nearest
// existing folder followed by the steps after it, folded as text (as the
// engine folds a path before it opens it), and resolved again where that
// names what exists. Empty when that cannot be told: a ".." among those
// steps climbing back into the folder, a dangling link as the first of them,
// a loop of links, a folder that cannot be searched.
DP_API std::string realPath(const std::string& path);

// Whether the real path `real` is `top` (a real path too) or lies below it.
DP_API bool realPathBelow(const std::string& real, const std::string& top);

// Whether what `path` names really lies inside `folder` (both as for
// realPath): the two real paths as realPathBelow.
DP_API bool realPathInside(const std::string& path, const std::string& folder);

// Whether what `path` names really lies inside the working folder (the
// title's folder while a title runs): realPathInside(path, "."), without a
// string built for an existing file.
DP_API bool insideWorkingFolder(const char* path);

// The same for a file already open as `fd`, opened by `path`: the kernel is
// asked where the descriptor's file really is (one question, and no time
// between the check and the open in which a link could change); `path` is
// looked at only where that cannot be asked.
DP_API bool openedInsideWorkingFolder(int fd, const char* path);

// The real path of an open descriptor as the kernel keeps it (/proc), put in
// `target`; its length, or 0 when it cannot be asked.
std::size_t descriptorLink(int fd, char (&target)[PATH_MAX]);

}  // namespace host
