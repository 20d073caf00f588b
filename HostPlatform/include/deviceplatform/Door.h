#pragma once
// The one door every file a title names is opened by, in the engine, the
// host and the launcher. A file is opened beneath a folder, given as a
// descriptor held open (the title folder, held from the title's start, or a
// device folder such as the player's data): read-only, non-blocking (a pipe
// under a file's name cannot hold the title up), close-on-exec, and taken
// only when it is a regular file (a pipe, a device or a folder is refused at
// once, never read).
//
// Where the kernel has the rule (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_MAGICLINKS), it keeps the open beneath the folder in the same
// call: one call on the common path, and nothing outside is ever opened.
// Where it has not (ENOSYS), and where it refuses a link (an absolute link,
// or one stepping out of the folder on its way), the name is walked beneath
// the folder one step at a time: each step opened without following a link
// (O_PATH, O_NOFOLLOW), each link read and judged before it is followed, a
// ".." taken back to a folder already held, never asked of the kernel; at
// most 40 links. A link may lead back inside by a way that passes out (an
// absolute link to a file inside, "../../title/x"): it is followed beneath
// the folder when the folder's place is known (the held title folder's, by
// the path it was held by, resolved at the hold; a folder opened by its
// path; the working folder), by its text, never by opening what lies
// outside; beneath a bare descriptor it is refused, saying why. No /proc is
// asked.
//
// Libraries that would take a path are given the descriptor or the bytes.
#include "deviceplatform/Export.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct stat;

namespace host {
namespace door {

struct HeldState;

// A hold on the title folder: its descriptor stays open while any copy of
// the hold lives, so a reader that took one uses the folder it took, however
// often the title folder is switched meanwhile (the number is never closed
// under it and handed to another file). Taking and letting go are cheap (a
// reference count).
class DP_API HeldFolder {
 public:
  HeldFolder() = default;  // none: the working folder
  // The descriptor (AT_FDCWD when none), good while this hold lives.
  int fd() const;
  // The path the folder was held by ("" when none).
  const std::string& path() const;
  bool held() const { return static_cast<bool>(m_state); }
  // A hold passed straight on as a descriptor (`openBeneath(titleFolder(),
  // ...)`) lives to the end of the call; a kept hold gives its number by
  // fd() only, so the number is not kept past the hold by mistake.
  operator int() const&& { return fd(); }
  operator int() const& = delete;

 private:
  friend HeldFolder holdOf(std::shared_ptr<const HeldState>);
  std::shared_ptr<const HeldState> m_state;
};

// What a refusal is, beside its words (the `why` the door's calls give):
// code branches on the kind, never on the wording, which may change.
enum class Refusal {
  None,            // no refusal (a null `why`)
  Missing,         // no such file
  MissingStep,     // a step of its path is not a folder
  LeadsOut,        // it leads out of its folder, by its name or a link
  Loop,            // its links loop, or lead through the kernel's own
  NotRegular,      // a pipe, a device, a socket
  Folder,          // a folder where a file was asked for
  Permissions,     // it may not be opened
  TooLong,         // its name, or its path, is too long
  Exists,          // it is there already (a file made only when new)
  TooLarge,        // larger than its reader takes
  Unreadable,      // opened, but its bytes cannot be read
  FolderUnopened,  // the folder it is beneath cannot be opened or is not held
  Other,           // any other reason, or words not the door's
};
DP_API Refusal refusalOf(const char* why);

// The folder a relative name is opened beneath when no other is given: the
// title folder while one is held, else the working folder.
DP_API HeldFolder titleFolder();

// Holds `folder` (a path) as the title folder from now on; null or "" lets
// the held one go (its descriptor is closed once the last reader's hold on
// it ends). False when `folder` cannot be opened as a folder: the hold in
// place is then kept, and the caller stops (a title is never run beneath a
// folder other than the one it asked for).
DP_API bool holdTitleFolder(const char* folder);

// The path the title folder was held by ("" when none is held).
DP_API std::string heldTitleFolder();

// The player's data folder (the folder every player's folders are made in),
// held as the title folder is: every file and folder made for a player by
// an absolute path below it is made, opened and written beneath it by the
// door's rule, so a player's folder, or a file in it, that is a link leading
// out is refused ("... the player's folder"), and a link swapped in on the
// way changes nothing. Setting the session's data folder names it; it is
// opened at its first use, or at once here. False when it cannot be opened
// as a folder (it is then opened again at its next use).
DP_API bool holdDataFolder(const char* folder);
DP_API std::string heldDataFolder();

// Makes the folder at `path` (absolute, below the held data folder) and each
// missing folder on its way, each made in the folder before it as the door
// opened it. False with `why` when a step is refused (a link leading out of
// the player's folder, a file where a folder goes) or cannot be made.
DP_API bool makePlayerFolder(const char* path, const char** why);

// Whether the kernel's rule is used. Tests turn it off to run the walk a
// kernel without it gets; it is off by itself where the kernel answers ENOSYS.
DP_API void useKernelRule(bool use);
DP_API bool kernelRule();

// Opens `name` (relative to `folder`, a descriptor or AT_FDCWD) for reading,
// as above. The descriptor, or -1 with `why` set to the reason in words
// ("no such file", "it is a pipe, not a regular file", ...). `size`, when
// given, gets the file's size as the open found it.
DP_API int openBeneath(int folder, const char* name, const char** why, long long* size = nullptr);

// Opens `name` beneath `folder` for writing (O_WRONLY or O_RDWR with
// O_CREAT, O_EXCL, O_TRUNC as `flags` says), by the same rule: a file to be
// written is made where the kernel (or the walk) says it is inside, in one
// call beneath a folder already judged, with no time between the judging
// and the making. An existing file that is not regular is refused.
DP_API int createBeneath(int folder, const char* name, int flags, unsigned mode, const char** why);

// The folder that holds the file at `path` (named as for openContent),
// opened for making files in it: a relative path's folder beneath the title
// folder, by the same rule as a file; an absolute path below the held data
// folder's path beneath the data folder (the player's folder: a link there
// leading out is refused, and a file made in the folder given is judged as
// the player's); any other absolute path's folder as it stands (below the
// held title folder's path: beneath the title folder).
// The descriptor (the caller closes it) with the file's own name in `name`,
// or -1 with `why`.
DP_API int openFolderOf(const char* path, std::string& name, const char** why);
// The folder at `folder` itself (a path named as for openFolderOf's), opened
// by the same rule: for sweeping or listing it. The caller closes it.
DP_API int openFolder(const char* folder, const char** why);

// Renames the file at `from` to `to` (paths named as for openFolderOf), each
// name in its folder as the door opened it (renameat): a player's file is
// renamed only within the player's folders. Removes the file at `path` the
// same way (unlinkat). False with `why` (the folder's refusal, or the
// system's reason).
DP_API bool renameFile(const char* from, const char* to, const char** why);
DP_API bool removeFile(const char* path, const char** why);

// Whether `name` (relative to `folder`) lies beneath it, judged as an open
// is without opening the file (an O_PATH lookup): 1 beneath, 0 leading out
// (by its name or a link), -1 when it cannot be told (no such file yet, a
// step that may not be searched).
DP_API int lookBeneath(int folder, const char* name);

// The whole of `name` beneath `folder` in `out` (its storage reused): one
// open, one fstat, reads to the end, one close. False with `why` when
// refused, when it cannot be read, or when it is larger than maxBytes.
DP_API bool readBeneath(int folder, const char* name, std::vector<unsigned char>& out, std::size_t maxBytes,
                        const char** why);

// A path as a title's content or the engine names it. A relative path is
// opened beneath the title folder (titleFolder). An absolute path below the
// held title folder's path is opened beneath the title folder too; any
// other absolute path (a device folder's file the engine made the path of,
// a title's file named by its folder's path, a file a tool or test names)
// is opened beneath the folder that holds it: its name may not be a link
// leading out of that folder.
DP_API int openContent(const char* path, const char** why, long long* size = nullptr);
DP_API bool readContent(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes, const char** why);

// `name` beneath the folder at the path `folder` (a device folder, or a
// title folder by its path): the folder opened for the call, or the held
// title folder when it is that folder, held for the read (the title folder
// may be switched meanwhile: the read goes on in the one it began in).
DP_API bool readInFolder(const std::string& folder, const char* name, std::vector<unsigned char>& out,
                         std::size_t maxBytes, const char** why);

// A file of the device's own, at the path the device's configuration gives
// (its firmware information, its sounds): not title content, so not confined
// to a folder; its links are followed as the device has them. Still opened
// read-only, non-blocking and taken only when it is a regular file, with the
// reason in `why` as for openBeneath.
DP_API int openDevice(const char* path, const char** why, long long* size = nullptr);
DP_API bool readDevice(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes, const char** why);

// For the application manager, which loads a library from what the
// door opened: `name` beneath the folder at the path `folder` (a title's or
// a package's folder; the folder itself as it stands), by openBeneath's
// rule. The descriptor (the caller closes it), or -1 with `why`.
DP_API int openInFolder(const std::string& folder, const char* name, const char** why, long long* size = nullptr);

// What is at `path` (named as for openContent), asked by the same rule as
// openContent without opening the file's bytes (a pipe or a device is not
// opened, only looked at: an O_PATH descriptor): its kind, size and times in
// `info` when given (one fstat), and, when `readable` is given and it is a
// regular file, whether the player may read it. False with `why` ("no such
// file", "it leads out of the title folder", ...) when nothing is there or it
// may not be asked of. Asking whether something is there costs one open and
// one close.
DP_API bool statContent(const char* path, struct ::stat* info, bool* readable, const char** why);

}  // namespace door
}  // namespace host
