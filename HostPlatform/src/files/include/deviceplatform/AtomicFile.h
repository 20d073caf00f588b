#pragma once
#include "deviceplatform/Export.h"
#include "deviceplatform/Temporary.h"

#include <cstddef>
#include <cstdio>
#include <string>

// Atomic writes: the stream writes a temporary file in the target's folder
// (deviceplatform/Temporary.h; "a" modes start from a copy of the old
// content); fcloseAtomic flushes, fsyncs, renames it over the target while
// still holding it, gives it the old file's mode (or a new file's) and fsyncs
// the folder. A process killed before that leaves the old file whole; its
// leftover temporary is removed by the next fopenAtomic of the same target,
// or by removeAtomicLeftovers.
// Returns 0 on success, EOF on failure (the target is then unchanged).
DP_API FILE* fopenAtomic(const char* path, const char* mode);
DP_API int fcloseAtomic(FILE* stream);
// Removes the temporaries that killed writes of `path` left behind (none that
// a running writer still holds); a reader calls it before it reads the file.
DP_API void removeAtomicLeftovers(const char* path);
// The same for every file in `folder` and its subfolders (links not
// followed): each file named as the writer names its temporaries, a name,
// ".tmp" and six letters or digits, that no running writer holds.
DP_API void removeAtomicLeftoversBelow(const char* folder);
