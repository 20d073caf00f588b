#pragma once
// Loading an application's library from what the door opened: the file
// checked is the file loaded, whatever is put at its name meanwhile.
#include <string>

namespace runner {

// Loads the library open as `fd` (a regular file opened through the door;
// the call takes it over). Where the system shows a descriptor as a file
// (/proc/self/fd), that is loaded; where it does not, a copy of the bytes
// read from `fd` is made in a fresh private folder (made by us alone,
// readable by us alone), loaded, and removed again. Either way its bytes are
// checked first (checkLibraryFile, LibraryImage.h): a library cut short or
// damaged in its headers is refused, named, rather than handed to the
// loader, which would fault on it. `name` is how messages call the library.
// The handle, or null with `error` set.
void* loadOpenedLibrary(int fd, const std::string& name, std::string& error);

// The two ways, apart so each is tried on any system. loadByCopy makes its
// folder in `tempRoot` ("" : $TMPDIR, else /tmp).
void* loadByDescriptor(int fd, const std::string& name, std::string& error);
void* loadByCopy(int fd, const std::string& name, const std::string& tempRoot, std::string& error);

// Whether /proc/self/fd/<fd> shows the very file open as `fd`.
bool descriptorShownAsFile(int fd);

}  // namespace runner
