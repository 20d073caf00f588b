#pragma once
// The files scripts read: "io.open", "io.lines", "loadfile" and "dofile".
// Each file is opened once, through the door (deviceplatform/Door.h),
// beneath the title folder, and what the door opened is what the script
// reads: a file handle is made from the door's descriptor, a loaded script
// is compiled from the bytes read from it. Nothing is looked at by name and
// then opened again by name.
//
// A name a script gives is relative to the title folder, or an absolute
// path below the title's root path (File::getRootPath); '\\' counts as '/'.
// A refusal gives the true reason (the door's: "no such file", "it is a
// pipe, not a regular file", "it leads out of the title folder", ..., or
// "too many files open by scripts"), and is traced once for each script and
// name, however often the script tries again.
#include <lua.h>

#include <cstddef>

namespace scriptbox {

// The io library a book's scripts get: "open" (reading modes only: "r",
// "rb", "rt"; every other mode is refused, named), "lines" (closing its file
// at the end, as the library's does) and "type". At most kOpenFileBound
// handles are open at once, over every state of the title; a handle closed,
// or collected, gives its place back.
void openScriptIo(lua_State* L);

// The handles scripts hold open now, over every state.
std::size_t openScriptFiles();

// The bytes left to read in the file handle at `index` (0 when it is not
// one of the scripts' handles, or is closed): from the size the file had
// when it was opened, which is all a handle reads.
long long scriptFileBytesLeft(lua_State* L, int index);

// loadfile's work for the file a script names at stack index 1: the
// function compiled from its source (a precompiled chunk is refused), or
// LUA_ERRFILE / LUA_ERRSYNTAX with the message pushed.
int loadScriptFile(lua_State* L);

}  // namespace scriptbox
