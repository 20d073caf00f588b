#pragma once
// Small helpers shared by the fuzz targets.
#include <cstddef>
#include <cstdint>
#include <string>

namespace sbfuzz {

// Silences the engine's trace output (a trace per damaged input slows fuzzing
// to a crawl) and makes a private working folder, under TMPDIR when it is
// set, else /tmp, the current directory. The folder and all in it are
// removed when the process exits; a process that dies (a crash found, a
// timeout, the memory bound) leaves it, so scripts/fuzz.sh points TMPDIR at
// a folder of its own run and removes that when the run ends.
void init();

// Writes the bytes to a file of the given name inside the working folder and
// returns its path (relative to the working folder, which is current).
std::string writeFile(const std::uint8_t* data, std::size_t size, const char* name);

}  // namespace sbfuzz
