#pragma once
// Naming what stands at a content file's name but is no file: a folder, a
// pipe, a device, or a file the player may not read. A reader that finds no
// bytes at a name usually goes on without them (a cache is optional, its XML
// too once a cache has been read), so without this such a thing would be
// passed over unsaid.

namespace passedover {

// Why what is at `path` is no file the title can read, in the door's words
// ("it is a folder, not a regular file", "it is a pipe, not a regular file",
// ..., "it may not be opened (permissions)"), or null when it is a regular file the player may read, or when
// nothing is there. Only the path's kind is asked, of the door (beneath the
// title folder, as the reader's open would be): nothing is opened.
const char* notAFile(const char* path);

// When notAFile(path) gives a reason: the trace "<what> <path> refused:
// <reason>[; <then>]", once per path for the life of the process (a file
// passed over at each page is named at the first), and true.
bool name(const char* what, const char* path, const char* then = nullptr);

// Marks `path` as named (by the file door, say, which names what it refuses
// to open) and answers whether this was the first time; a path so marked is
// not named again by `name`, so a cache refused at the door is said once.
bool firstNaming(const char* path);

// Every path is unnamed again (a test, before it counts what is said).
void forgetNamed();

}  // namespace passedover
