#pragma once
// Where a path really leads. A folder's text says little once links are in
// it: a link inside a title's folder may lead anywhere on the device. What
// is opened is judged by its real path, links followed.
#include "deviceplatform/Export.h"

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

// The real path of what the open descriptor `fd` reads: where the kernel
// found it, links followed. Empty when it cannot be told. Checking a file
// once it is open costs one question and leaves no time between the check
// and the open in which a link could be changed.
DP_API std::string realPathOfDescriptor(int fd);

// Whether what `fd` reads really lies inside `folder` (as for realPath).
DP_API bool descriptorInside(int fd, const std::string& folder);

// realPathInside and descriptorInside for the working folder (the title's
// folder while a title runs), the check made on every file a title opens:
// the same answers, without a string built for an existing file.
DP_API bool insideWorkingFolder(const char* path);
DP_API bool descriptorInsideWorkingFolder(int fd);

}  // namespace host
