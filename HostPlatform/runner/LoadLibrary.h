#pragma once
// Loading an application's library from what the door opened: the bytes
// checked are the bytes loaded, whatever is put at its name or written into
// its file meanwhile, and no kill of the runner leaves a copy of them on disk.
#include <string>

namespace runner {

// Loads the library open as `fd` (a regular file opened through the door;
// the call takes it over and closes it). Its bytes are read once, into a
// memory file of ours, sealed there (no one can write, grow or shrink it
// after), and checked there (checkLibraryImage, LibraryImage.h): a library
// cut short or damaged in its headers is refused, named, rather than handed
// to the loader, which would fault on it. The whole file is copied (the
// sanitizers' symbolizer reads its debugging sections through the name the
// loader knows it by). The loader is given that sealed memory file: through
// /proc/self/fd where the system shows it (loadFromMemory); where /proc is
// hidden, through a copy of the sealed bytes on disk (loadByCopy). `name` is how messages call the
// library. The same bytes loaded again are the library loaded before (its
// handle; neither checked nor mapped again), as the loader takes the same
// file. The handle, or null with `error` set ("cannot load NAME: ...").
// With `throughFile`, the copy on disk is taken even where /proc shows the
// memory file: for a tool that reads a library's symbols from the file it is
// mapped from (a profiler), the same sealed bytes either way.
void* loadOpenedLibrary(int fd, const std::string& name, std::string& error, bool throughFile = false);

// The two ways, apart so each is tried on any system.
// loadFromMemory: the sealed memory file through /proc/self/fd (refused,
// named, where /proc does not show it).
// loadByCopy: a fresh private folder (readable by us alone) is made in
// `tempRoot` ("" : $TMPDIR, else /tmp), the sealed bytes written into a copy
// in it through the door, loaded by its path, and removed again. The folder
// is made, and the copy and folder removed, by a watcher process the runner
// starts first, which removes them as soon as the runner is done with them or
// ends, killed or not: only a kill of that watcher itself (or of the
// machine) can leave them.
void* loadFromMemory(int fd, const std::string& name, std::string& error);
void* loadByCopy(int fd, const std::string& name, const std::string& tempRoot, std::string& error);

// Whether /proc/self/fd/<fd> shows the very file open as `fd`.
bool descriptorShownAsFile(int fd);

// The sealed memory file a library's bytes are loaded from: the bytes of
// `from` (taken over and closed) up to its end, at most 2 GiB. Its
// descriptor, or -1 with `error` set (the reason, to follow "cannot load
// NAME: "). Apart for tests.
int sealedCopyOf(int from, std::string& error);

}  // namespace runner
