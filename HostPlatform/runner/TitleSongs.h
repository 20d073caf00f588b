#pragma once
// Whether a title plays songs, told from its folder before it runs, so that
// only a title that does has the synthesiser's sound font loaded for it.
#include <cstddef>
#include <string>

namespace runner {

// Whether the folder at `folder`, or a folder beneath it, holds a file named
// as a MIDI song (".mid" or ".midi", in any case). Only listings are read,
// through the door, no file is opened and no link followed; at most
// kMostSongNames names are looked at, over at most kMostSongDepth levels of
// folders (a title larger than that is taken to hold one). A song in a file
// named otherwise is not seen: its synthesiser is loaded when it first
// plays.
constexpr std::size_t kMostSongNames = 20000;
constexpr int kMostSongDepth = 12;
bool titleHoldsSongs(const std::string& folder);

}  // namespace runner
