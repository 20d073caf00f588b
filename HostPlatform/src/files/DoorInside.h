#pragma once
// The door's parts, shared between its files and no one else: the holds
// (DoorHold.cpp), the reasons (DoorReasons.cpp), the walk and the kernel's
// rule (DoorWalk.cpp), the folders it opens for a caller, the player's among
// them, with the renames and removals made in them (DoorPlayer.cpp), and the
// helpers that open, make, read whole, list and look at a file by its name
// (DoorFiles.cpp).
#include "deviceplatform/Door.h"

#include <fcntl.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {
namespace door {

// A folder the door holds or opened: its descriptor, closed when the last
// hold on it ends, the path it was opened by, and what it knows of where it
// lies. The title and data folders' places are resolved at the hold; a
// folder opened by its path finds its place by that path only when a link
// asks (findsPlace).
struct HeldState {
  int fd = -1;
  std::string path;
  std::vector<std::string> place;
  bool findsPlace = false;
  bool players = false;  // the data folder, or a player's folder beneath it
  HeldState() = default;
  HeldState(const HeldState&) = delete;
  HeldState& operator=(const HeldState&) = delete;
  ~HeldState();
};

HeldFolder holdOf(std::shared_ptr<const HeldState> state);
Folder folderOf(std::shared_ptr<const HeldState> state);

namespace inside {

// --- The reasons (DoorReasons.cpp).
Reason reasonOf(int error, const char* name);
Reason kindOf(mode_t mode);
// Whether a reason is the system's own state (a full or read-only disk, no
// descriptor left, a failing disk): said as it is wherever it arises.
bool systems(Reason why);
// A refusal for leading out, said of the player's folder.
Reason asPlayers(Reason why);

// --- Names and places (DoorHold.cpp).
inline bool isSlash(char c) { return c == '/'; }
// Whether the name's text stays beneath the folder it is read from: not
// absolute, and no ".." climbing above where it starts.
bool textStaysInside(const char* name);
// The steps of a path: its names between slashes, empty ones dropped.
void stepsOf(const char* text, std::vector<std::string>& out);
// The place of the folder opened as `fd` by `path`: the path resolved, in
// steps, when it still names that folder; empty when it cannot be told.
std::vector<std::string> placeOf(int fd, const char* path);
// The working folder's place (in `store`), or null.
const std::vector<std::string>* workingPlace(std::vector<std::string>& store);
// The folder at `path` opened (O_PATH) as a folder whose place is found by
// its path when asked; null when it cannot be opened (errno set).
std::shared_ptr<const HeldState> openByPath(std::string path, bool players = false);

// The holds: the title folder's, and the data folder's (opened at its first
// use). Null when none.
std::shared_ptr<const HeldState> heldTitle();
std::shared_ptr<const HeldState> heldData();
// Where an absolute path lies below `held`'s path, what follows it (else
// null); `itself`: the folder's own path is below it too ("").
const char* below(const char* path, const std::shared_ptr<const HeldState>& held, bool itself);
// Whether the data folder's path is named but could not be held: a path
// below it is then refused, never opened as it stands.
bool dataNamedUnheld(const char* path);

// A path resolved to the folder it is opened beneath, and the name beneath
// it: the one choice between the title folder (a relative path, or an
// absolute one below its path), the data folder (an absolute path below its
// path: the player's) and, for any other absolute path, its own folder
// (opened by its path) or, for a folder asked for, the folder as it stands.
struct Resolved {
  enum Whose { Title, Player, Own, AsItStands, Refused };
  Whose whose = Refused;
  std::shared_ptr<const HeldState> folder;  // null for Title when none is held: the working folder
  std::string rest;                         // the name beneath it (the whole path, as it stands)
  Why why;                                  // Refused: why
  // What the rest is opened beneath, with its place.
  Beneath beneath() const;
};
// `asFolder`: the path names a folder to be opened itself, not a file in one.
Resolved resolve(const char* path, bool asFolder);

// --- The walk and the kernel's rule (DoorWalk.cpp).
bool kernelHasRule();
// Opens by the kernel's rule (`beneath` false: not confined, only no magic
// link followed). -2 when the kernel has no such call; -1 with errno else.
int kernelOpen(int folder, const char* name, int flags, unsigned mode, bool beneath);
// Opens `name` beneath `base`: by the kernel's rule in one call, or, where
// the kernel has none or refuses a link, by the walk. What is opened is then
// judged by its kind: a regular file only (a folder when one is asked for).
// -1 with `why` (never null) and `error` (EXDEV when it leads out).
int openJudged(const Beneath& base, const char* name, int flags, unsigned mode, Why* why,
               long long* size = nullptr, int* error = nullptr);

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

}  // namespace inside
}  // namespace door
}  // namespace host
