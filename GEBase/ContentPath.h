#pragma once
// Every path a title's file names is relative to the title folder (the
// working folder while the title runs) and must stay inside it. The check is
// lexical: '\\' counts as '/', empty and "." steps are dropped, ".." folds the
// step before it; a path that is absolute or whose ".." climbs above the
// title folder at any point is refused. Symbolic links are not looked at.
#include <string>
#include <string_view>

namespace contentpath {

// The path resolved as above ("Data/./a//../b.xml" -> "Data/b.xml"; the
// title folder itself is ""), or false when it leaves the title folder (out
// is then left empty).
bool resolve(std::string_view path, std::string& out);

// Whether the path stays inside the title folder.
bool insideTitle(std::string_view path);

// insideTitle, with a trace naming the path and, when given, the file that
// named it, when it is refused.
bool allow(std::string_view path, const char* namedBy = nullptr);

// `named`, a path read from a file, put after `folder` (the folder it is
// relative to, with or without a trailing '/'), into `out`, as the readers
// join their paths. False, with the trace of `allow`, when the result leaves
// the title folder. An absolute folder (a file opened from outside the title
// folder, as tools and tests do) is taken as the top: `named` may then not
// climb above it.
bool join(std::string_view folder, std::string_view named, std::string& out, const char* namedBy = nullptr);

// A path already joined to `folder`, the folder it is relative to (a path a
// binary cache holds whole, say, read from a cache in `folder`): as `allow`.
// When the folder is absolute (a file opened from outside the title folder,
// as tools and tests do), an absolute path below that folder is accepted if
// what follows the folder stays below it.
bool allowJoined(std::string_view folder, std::string_view path, const char* namedBy = nullptr);

}  // namespace contentpath
