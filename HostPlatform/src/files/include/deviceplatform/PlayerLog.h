#pragma once
// The player's logs: plain text appended in place to files in a player's
// folder (the engine's named logs, the usage log), all kept by this one room.
// A log is opened through the door beneath the player's folder (made when
// missing, never blocking, a regular file only, no link leading out) and
// written only at its own name: a link at its name (a soft link, even to a
// file of the same folder) is refused, and a file with other links (a hard
// link) is not written in place. It is kept open from its first line to the
// end of the run (at most kKeptOpen at once; one cut, removed or replaced
// under the title is opened again), written with one write a line, so each
// line is with the system when the call returns. A log found with a last
// line that has no newline (an earlier run cut short) gets one before the
// first text written to it, so that text starts on a line of its own (a
// text that begins with a newline gets none: it starts its own line). A log
// never grows past kMaxBytes: before it would, it is cut, from the start of
// a line, to the lines within its newest kKeptBytes, or to its newest line
// alone where that one is longer (nothing where even that would not fit
// beside the text added), the shortened log replacing the old one whole; a
// text of kMaxBytes or more is cut to its first kMaxBytes - 2 bytes and a
// newline, written to the log emptied.
//
// A log is known by its path. One whose name holds what is no log of the
// player's (a pipe, a device, a link, a file with other links) is left alone
// for the rest of the run; one that cannot be opened otherwise (no player
// folder yet, permissions, a folder at its name) is tried again at its next
// line. The caller names a failure once, when told it is the first.
#include "deviceplatform/Export.h"

#include <cstddef>
#include <string>

namespace host {
namespace playerlog {

constexpr unsigned long kMaxBytes = 1ul << 20;
constexpr unsigned long kKeptBytes = kMaxBytes / 2;
constexpr std::size_t kKeptOpen = 8;

// What became of a line.
struct Outcome {
  bool written = false;
  // Not written: the reason in words (null when a write to the open log
  // failed), and whether the log is left alone for the rest of the run.
  const char* why = nullptr;
  bool forGood = false;
  // The first failure to open this log in the run: the caller names it.
  bool first = false;
};

// Appends `size` bytes of `text` to the log at `path` (an absolute path in a
// player's folder).
DP_API Outcome append(const std::string& path, const char* text, std::size_t size);

// The words a log's failure is named by, after its kind of log and path
// ("Log \"PATH\" ", "Usage log \"PATH\" "): "refused: WHY; its lines are
// dropped" for a log left alone for the run, else "cannot be written: WHY;
// tried again at its next line".
DP_API std::string said(const Outcome& out);

}  // namespace playerlog
}  // namespace host
