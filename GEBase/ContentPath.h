#pragma once
// Every path a title's file names is relative to the title folder (the
// working folder while the title runs) and must stay inside it. The check is
// first on the text: '\\' counts as '/', empty and "." steps are dropped, ".."
// folds the step before it; a path that is absolute or whose ".." climbs
// above the title folder at any point is refused. Then on what the path
// leads to: its real path, links followed (for a file not there yet, that of
// its nearest existing folder), must be the title folder's real path or lie
// below it, so a link inside the folder leads nowhere outside it. Links that
// stay inside work as any folder or file. A path a reader names is judged by
// its text before it is joined; what its links lead to is judged by the door
// (deviceplatform/Door.h) as the file is opened beneath the title folder, in
// the same call, with no look-up ahead of it.
#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace door {
class Why;
}
}  // namespace host

struct stat;

namespace contentpath {

// The path resolved as above ("Data/./a//../b.xml" -> "Data/b.xml"; the
// title folder itself is ""), or false when it leaves the title folder (out
// is then left empty).
bool resolve(std::string_view path, std::string& out);

// Whether the path stays inside the title folder, by its text and by its
// real path.
bool insideTitle(std::string_view path);

// Whether what `path` names (as it is opened: relative to the working
// folder, or absolute) really lies inside `folder`, by default the title
// folder (the working folder): its real path, as host::realPath gives it, is
// the folder's real path or below it. The text is not looked at otherwise.
bool realInside(std::string_view path, std::string_view folder = {});

// Whether the engine may open the file at `path`, for reading or writing:
// a relative path (relative to the title folder) must pass realInside, so a
// file reached through a link that leads out of the folder is refused,
// whoever named it. An absolute path is the engine's own (the device's
// folders, the player's data, a file a tool or test opens) and passes. A
// refusal is traced once per path, naming it.
bool openable(const char* path);
// Every refused path is traced again at its next refusal, by openable,
// openFile and the readers that pass files over (a test, before it counts
// what is said).
void forgetRefusals();

// Opens the file at `path` for reading through the one door every file the
// title names goes through (deviceplatform/Door.h): a relative path beneath
// the title folder, confined by the kernel where it can be; non-blocking; a
// regular file only. The descriptor (its size in `size` when given), or -1.
// A refusal is traced once per path, naming the file and the reason; a file
// that is simply not there is not (readers ask for files that may be
// missing). `why`, when given, gets the door's reason (its kind and words:
// "no such file", ...).
int openFile(const char* path, long long* size = nullptr, host::door::Why* why = nullptr);

// The whole file at `path` through the same door, at most maxBytes, traced
// as openFile (and when it is too large or cannot be read).
bool readFile(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes);

// What is at `path` (as openFile names it), asked of the same door without
// opening the file: its kind, size and times in `info` when given, and,
// when `readable` is given and it is a regular file, whether the player may
// read it. False when nothing is there or the door refuses it (traced as
// openFile).
bool statFile(const char* path, struct ::stat* info, bool* readable = nullptr);

// Whether the path's text stays inside the title folder, with a trace naming
// the path, when given the file that named it, and the reason, when it is
// refused. Links are left to the door, which judges them as it opens.
bool allow(std::string_view path, const char* namedBy = nullptr);

// `named`, a path read from a file, put after `folder` (the folder it is
// relative to, with or without a trailing '/'), into `out`, as the readers
// join their paths. False, with the trace of `allow`, when the result leaves
// the title folder by its text (links are judged by the door as the file is
// opened). An absolute folder (a file opened from outside the title folder,
// as tools and tests do) is taken as the top: `named` may then not climb
// above it, nor lead out of it through a link, judged here as no door holds
// that folder.
bool join(std::string_view folder, std::string_view named, std::string& out, const char* namedBy = nullptr);

// A path already joined to `folder`, the folder it is relative to (a path a
// binary cache holds whole, say, read from a cache in `folder`): as `allow`
// (by its text, links left to the door).
// When the folder is absolute (a file opened from outside the title folder,
// as tools and tests do), an absolute path below that folder is accepted if
// what follows the folder stays below it, by its text and its real path.
bool allowJoined(std::string_view folder, std::string_view path, const char* namedBy = nullptr);

}  // namespace contentpath
