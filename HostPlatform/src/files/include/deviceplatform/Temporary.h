#pragma once
// Temporaries: what a writer makes beside the thing it will become (a file
// being saved, a folder being installed) and puts in place whole by one
// rename. A temporary's name is a stem (the target's name and a mark, such
// as "Book.dat.tmp") and six letters or digits no one can guess beforehand.
// It is made in a folder held open, ours alone (made only where nothing is),
// and held locked by its writer from its making until it is put in place or
// given up; a writer killed meanwhile lets go of its lock with its life, and
// the next sweep removes what it left. A sweep removes only temporaries no
// writer holds, looking at each without opening it first: a pipe or a device
// found at a temporary's name is never opened (one swapped in between the
// look and the open is opened without blocking, found not to be the file
// looked at, and closed unread), and a link is never followed.
#include "deviceplatform/Door.h"
#include "deviceplatform/Export.h"

#include <cstddef>
#include <string>

namespace host {
namespace temporary {

// `count` letters or digits from the system's random source (or, where it
// has none, from the process and the time): the part of a temporary's name
// that no one can guess beforehand.
DP_API std::string randomLetters(std::size_t count);

// The letters or digits after a temporary's stem.
constexpr std::size_t kRandomLetters = 6;

enum class Kind { File, Folder };

// Whether `name` is `base`, `mark` and six letters or digits; a null `base`
// stands for any name of at least one character.
DP_API bool isNamed(const char* name, const char* base, const char* mark);

// Makes a fresh temporary named `stem` and six letters or digits in the
// folder `folder` (a descriptor): a file (read and written, writes blocking
// as any file's) or a folder (opened for listing and for making in). The
// descriptor, held locked until it is closed, and the name in `name`; -1
// when none could be made. A file stays readable and writable by its owner
// while it is held: its lasting mode is given once it is in place.
DP_API int make(const host::door::Beneath& folder, const std::string& stem, Kind kind, std::string& name);

// Removes the temporary `name` in `folder` when it is of `kind` and no
// writer holds it. It is looked at without being opened (its kind, by an
// O_PATH look that does not follow a link); only a regular file or a folder
// is then opened to ask its lock: a folder through that look, a file by its
// name beneath `folder`, not following a link and not blocking, taken only
// when it is the very file looked at (no /proc needed, the same with or
// without it). A file its owner may not read is no writer's (a writer keeps
// its own readable): it is removed without its lock asked. Anything else at
// the name (a pipe, a device, a link) is left as it is, never opened.
DP_API void removeIfStale(const host::door::Beneath& folder, const char* name, Kind kind);

// Removes, in the folder `folder`, every temporary of `kind` named `base`,
// `mark` and six letters or digits (any base when `base` is null) that no
// writer holds; with `depth` above 0, in its subfolders too, that many
// levels down (links not followed). The folder is listed by the door, at
// most a few thousand names at a time.
DP_API void sweep(const host::door::Beneath& folder, const char* base, const char* mark, Kind kind, int depth = 0);

// Removes `name` in `folder` and, when it is a folder, all it holds: each
// name removed in the folder opened above it, a link removed, never
// followed. False when something is left.
DP_API bool removeBeneath(const host::door::Beneath& folder, const char* name);

}  // namespace temporary
}  // namespace host
