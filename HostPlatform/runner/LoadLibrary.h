#pragma once
// Loading an application's library from what the door opened: the bytes
// checked are the bytes loaded, whatever is put at its name or written into
// its file meanwhile, and no kill of the runner leaves a copy of them on disk.
#include <cstdint>
#include <string>

namespace runner {

// Loads the library open as `fd` (a regular file opened through the door;
// the call takes it over and closes it), of `size` bytes, the size its open
// found (asked of the system once, by the open). A file larger than a
// library can be (kMostLibraryBytes, 2 GiB) is refused by that size, before
// a byte is copied. Otherwise what the loader reads of it (its ELF header,
// its program headers and the ranges they give, in whole pages, as the
// check's reader of headers finds them) is read once, into a memory file
// of ours at the same offsets, the rest of the file's length left a hole
// that holds no memory; sealed there (no one can write, grow or shrink it
// after), and checked there (checkLibraryImage, LibraryImage.h): a library
// cut short or damaged in its headers is refused, named, rather than handed
// to the loader, which would fault on it. The check and the loader read the
// same sealed bytes, so a hole is zeros to both. The loader is given that
// sealed memory file: through /proc/self/fd where the system shows it
// (loadFromMemory); where /proc is hidden, through a copy of the sealed
// bytes on disk (loadByCopy). `name` is how messages call the library. The
// same bytes loaded again are the library loaded before (its handle;
// neither checked nor mapped again), as the loader takes the same file. The
// handle, or null with `error` set ("cannot load NAME: ..."). With
// `throughFile`, the whole file is copied (its symbols and debugging
// sections too) and the copy on disk is taken even where /proc shows the
// memory file: for a tool that reads a library's symbols from the file it
// is mapped from (a profiler), the same sealed bytes either way.
void* loadOpenedLibrary(int fd, long long size, const std::string& name, std::string& error, bool throughFile = false);

// The two ways, apart so each is tried on any system.
// loadFromMemory: the sealed memory file through /proc/self/fd (refused,
// named, where /proc does not show it).
// loadByCopy: a fresh private folder (readable by us alone) is made in
// `tempRoot` ("" : $TMPDIR, else /tmp), the sealed bytes written into a copy
// in it through the door, loaded by its path, and removed again. The folder
// is made, and the copy and folder removed, by a watcher process the runner
// starts first, which removes them as soon as the runner is done with them or
// ends, killed or not: only a kill of that watcher itself (or of the
// machine) can leave them. The watcher may be forked while another thread
// of the runner runs: it calls only what is safe then (its folder's name is
// drawn before the fork).
void* loadFromMemory(int fd, long long size, const std::string& name, std::string& error);
void* loadByCopy(int fd, long long size, const std::string& name, const std::string& tempRoot, std::string& error);

// Whether /proc/self/fd/<fd> shows the very file open as `fd`.
bool descriptorShownAsFile(int fd);

// The sealed memory file a library's bytes are loaded from, made from
// `from` (taken over and closed; `size` bytes, as its open found) as
// loadOpenedLibrary makes it: what the loader reads, or with `whole` the
// whole file. Its descriptor, or -1 with `error` set (the reason, to follow
// "cannot load NAME: "). Apart for tests.
int sealedCopyOf(int from, long long size, std::string& error, bool whole = false);

// The name the memory files of libraries are made with, as /proc shows
// their mappings ("/memfd:sbrunner library").
constexpr const char* kLibraryCopyName = "sbrunner library";

// The bytes of memory the sealed copies of the libraries loaded hold, mapped
// or not (the memory file's pages, shared memory no process figure counts
// until it is touched through a mapping).
std::uint64_t libraryCopiesHeld();

}  // namespace runner
