#pragma once
// What a save of the player's needs beside the atomic writer: a save that
// cannot be read kept aside before anything new is written at its name, and
// a failed write named with its reason.
#include "deviceplatform/Export.h"

#include <string>

namespace host {

// Keeps the file at `path` (a player's save this title cannot read) aside
// in its folder, through the door, while it stays at its name: a second link
// to it, or, however a link fails (no links on this file system, another
// device, too many links, no such call), a copy made whole and synced under
// a temporary name first (a folder or anything else not a regular file, of
// which nothing was read, is moved), named "NAME.refused", then
// "NAME.refusedN" numbered above the highest copy kept, so that the order of
// the numbers is the order the copies were kept in. A name something else
// holds is passed over, never replaced; where something holds the highest
// number a copy can carry (999999999), the copies are first renumbered down,
// lowest first, their order kept, so no name in the folder stops a save.
// Past nine copies the lowest numbered give way (removed, the last one's
// path in `gaveWay`), so that a refused save never stops every later one
// and the newest refused bytes are always kept. A file kept already (a run
// ended before its save replaced it) is not kept twice: one of the nine
// newest copies is the same file or holds the same bytes (compared only
// where the sizes are equal, read through the door), whatever the file
// system does with links. Renaming over a free name asks the system to
// refuse a taken one; where the file system can neither refuse nor link,
// the name is looked at just before the rename. True with the copy's path
// in `keptAs` ("" when nothing is at `path`); false with the reason in `why`
// (its folder refused, the file unreadable where a copy is needed, the
// system's refusal of the copy, the names tried all taken, only where the
// folder holds more names than are looked at):
// the caller then writes nothing at `path`. The new save then replaces the
// file at `path` in one step (the atomic writer).
DP_API bool keepAside(const char* path, std::string& keptAs, std::string& gaveWay, std::string& why);

// Why a write of the file at `path` failed, asked of the door after the
// failure: its folder's refusal, what stands at the name (a folder, a pipe,
// a link leading out), or the system's reason `error` (an errno value, 0
// when none was kept).
DP_API std::string whyNotWritten(const char* path, int error);

}  // namespace host
