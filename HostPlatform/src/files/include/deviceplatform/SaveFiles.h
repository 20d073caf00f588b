#pragma once
// What a save of the player's needs beside the atomic writer: a save that
// cannot be read set aside before anything new is written at its name, and
// a failed write named with its reason.
#include "deviceplatform/Export.h"

#include <string>

namespace host {

// Sets the file at `path` (a player's save this title cannot read) aside in
// its folder, through the door, under the first of "NAME.refused",
// "NAME.refused2" ... "NAME.refused9" that nothing holds. Where every one is
// taken, the oldest kept copy (the regular file there whose change time,
// set when it was renamed there, is oldest) gives way: the file is renamed
// over it in one step, its path in `gaveWay`, so that a refused save never
// stops every later one; a folder or a link at those names is never
// replaced. True with the new path in `keptAs` ("" when nothing is at
// `path` any more); false with the reason in `why` (its folder refused,
// every name taken by what is no kept copy, the system's refusal): the
// caller then writes nothing at `path`.
DP_API bool keepAside(const char* path, std::string& keptAs, std::string& gaveWay, std::string& why);

// Why a write of the file at `path` failed, asked of the door after the
// failure: its folder's refusal, what stands at the name (a folder, a pipe,
// a link leading out), or the system's reason `error` (an errno value, 0
// when none was kept).
DP_API std::string whyNotWritten(const char* path, int error);

}  // namespace host
