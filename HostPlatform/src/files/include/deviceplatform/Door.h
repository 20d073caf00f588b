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
// path; any folder the door opened for a caller, by the path it carries with
// its descriptor; the working folder), by its text, never by opening what lies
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
class Beneath;

// A hold on the title folder: its descriptor stays open while any copy of
// the hold lives, so a reader that took one uses the folder it took, however
// often the title folder is switched meanwhile (the number is never closed
// under it and handed to another file). Taking and letting go are cheap (a
// reference count). Where the folder lies travels with the hold, so a name
// opened beneath it (`openBeneath(titleFolder(), ...)`) is judged by it.
class DP_API HeldFolder {
 public:
  HeldFolder() = default;  // none: the working folder
  // The descriptor (AT_FDCWD when none), good while this hold lives.
  int fd() const;
  // The path the folder was held by ("" when none).
  const std::string& path() const;
  bool held() const { return static_cast<bool>(m_state); }
  // A hold passed straight on as a descriptor lives to the end of the call;
  // a kept hold gives its number by fd() only, so the number is not kept
  // past the hold by mistake.
  operator int() const&& { return fd(); }
  operator int() const& = delete;

 private:
  friend HeldFolder holdOf(std::shared_ptr<const HeldState>);
  friend class Beneath;
  std::shared_ptr<const HeldState> m_state;
};

// A folder the door opened for a caller (openFolder, openFolderOf): its
// descriptor, closed when the last copy goes (or by close()), with what the
// door knows of it: whether it is a player's folder, and where it lies. A
// file made or opened beneath it (createBeneath(folder, ...)) is judged by
// that, never by looking the descriptor up: pass the Folder, not its fd().
class DP_API Folder {
 public:
  Folder() = default;  // none
  // The descriptor, -1 when none; good while this Folder (or a copy) lives.
  int fd() const;
  bool opened() const { return fd() >= 0; }
  // Lets the descriptor go now (a copy still holding it keeps it open).
  void close() { m_state.reset(); }
  // A descriptor of the folder of the caller's own (the caller closes it,
  // or hands it on, to fdopendir say), this Folder let go: for a folder
  // only listed, swept or synced, since what the door knew of it stays
  // behind. -1 when none (or none can be had: errno set).
  int release();

 private:
  friend Folder folderOf(std::shared_ptr<const HeldState>);
  friend class Beneath;
  std::shared_ptr<const HeldState> m_state;
};

// What a name is opened beneath: a hold or a folder the door opened, each
// with its place and whose it is; or a bare descriptor, AT_FDCWD for the
// working folder (its place asked of the system when a link leaves it), any
// other placeless (a link leaving it is refused).
class DP_API Beneath {
 public:
  // A bare descriptor is placeless: said so by name (Beneath(fd)), never
  // by passing a Folder's or a hold's fd() where the Folder or hold goes.
  explicit Beneath(int fd) : m_fd(fd) {}
  Beneath(const HeldFolder& held);
  Beneath(const Folder& folder);
  int fd() const { return m_fd; }
  const std::shared_ptr<const HeldState>& state() const { return m_state; }

 private:
  int m_fd;
  std::shared_ptr<const HeldState> m_state;
};

// What a refusal is: code branches on the kind, never on the wording, which
// may change.
enum class Refusal {
  None,            // no refusal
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
  Other,           // any other reason
};

// Each reason the door gives. Its words and its kind come from it, both
// named once, in the door.
enum class Reason : unsigned char {
  None,
  Missing,            // "no such file"
  MissingStep,        // "no such file (a step of its path is not a folder)"
  Permissions,        // "it may not be opened (permissions)"
  OutByName,          // "it leads out of the title folder"
  OutByLink,          // "where it really leads (links followed) is not inside the title folder"
  PlayersOutByName,   // the same two, said of the player's folder
  PlayersOutByLink,
  AbsoluteUnplaced,   // an absolute link beneath a folder whose place is not known
  StepOutUnplaced,    // a link stepping out of a folder whose place is not known
  Loop,               // "its links loop, or lead through the kernel's own links"
  NameTooLong,        // "its name is too long"
  TooDeep,            // "its path is too deep to be walked"
  IsFolder,           // "it is a folder, not a regular file"
  IsPipe,             // "it is a pipe, not a regular file"
  IsDevice,           // "it is a device, not a regular file"
  IsSocket,           // "it is a socket, not a regular file"
  NotRegular,         // "it is not a regular file"
  PipeOrDevice,       // "it is a pipe or a device, not a regular file"
  NamesFolder,        // "it names a folder, not a file"
  Exists,             // "it is there already"
  CannotOpen,         // "it cannot be opened"
  TooLarge,           // "it is larger than its reader takes"
  Unreadable,         // "it cannot be read"
  FolderUnopened,     // "its folder cannot be opened"
  NotAskable,         // "it cannot be asked of"
  NoPlayerFolder,     // "the player's data folder is not held"
  NoSpace,            // "the disk is full"
  ReadOnly,           // "the disk is read-only"
  TooManyOpen,        // "too many files are open"
  DiskError,          // "the disk failed (an input or output error)"
};

// Why the door refused, as its calls give it (in `why`, when asked): the
// reason, its kind and its words, carried together by value (a copy is the
// same refusal). None (false) when nothing was refused; every refusal of
// the door's calls (a -1, a false, a Folder not opened) comes with one.
class DP_API Why {
 public:
  constexpr Why() = default;
  constexpr Why(Reason reason) : m_reason(reason) {}
  Reason reason() const { return m_reason; }
  Refusal kind() const;
  // The words said to a person ("" when nothing was refused).
  const char* words() const;
  explicit operator bool() const { return m_reason != Reason::None; }
  friend bool operator==(Why a, Why b) { return a.m_reason == b.m_reason; }
  friend bool operator!=(Why a, Why b) { return a.m_reason != b.m_reason; }

 private:
  Reason m_reason = Reason::None;
};

// Why what is at a name with `mode` (a stat's st_mode) is no file to read:
// a folder, a pipe, a device, a socket; None for a regular file. The door's
// own words for it, as its opens give them.
DP_API Why notRegular(unsigned mode);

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
DP_API bool makePlayerFolder(const char* path, Why* why);

// Whether the kernel's rule is used. Tests turn it off to run the walk a
// kernel without it gets; it is off by itself where the kernel answers ENOSYS.
DP_API void useKernelRule(bool use);
DP_API bool kernelRule();

// Opens `name` (relative to `folder`: a descriptor, AT_FDCWD, a hold or a
// Folder the door opened) for reading, as above. The descriptor, or -1 with
// `why` set to the reason (its words: "no such file", "it is a pipe, not a
// regular file", ...). `size`, when given, gets the file's size as the open
// found it.
DP_API int openBeneath(const Beneath& folder, const char* name, Why* why, long long* size = nullptr);

// Opens `name` beneath `folder` for writing (O_WRONLY or O_RDWR with
// O_CREAT, O_EXCL, O_TRUNC as `flags` says), by the same rule: a file to be
// written is made where the kernel (or the walk) says it is inside, in one
// call beneath a folder already judged, with no time between the judging
// and the making. An existing file that is not regular is refused.
DP_API int createBeneath(const Beneath& folder, const char* name, int flags, unsigned mode, Why* why);

// The folder that holds the file at `path` (named as for openContent),
// opened for making files in it: a relative path's folder beneath the title
// folder, by the same rule as a file; an absolute path below the held data
// folder's path beneath the data folder (the player's folder: a link there
// leading out is refused, and a file made in the folder given is judged as
// the player's); any other absolute path's folder as it stands (below the
// held title folder's path: beneath the title folder).
// The folder (its descriptor closed when the last copy of it goes) with the
// file's own name in `name`, or none with `why`.
DP_API Folder openFolderOf(const char* path, std::string& name, Why* why);
// The folder at `folder` itself (a path named as for openFolderOf's), opened
// by the same rule: for sweeping or listing it.
DP_API Folder openFolder(const char* folder, Why* why);

// Renames the file at `from` to `to` (paths named as for openFolderOf), each
// name in its folder as the door opened it (renameat): a player's file is
// renamed only within the player's folders. Removes the file at `path` the
// same way (unlinkat). False with `why` (the folder's refusal, or the
// system's reason).
DP_API bool renameFile(const char* from, const char* to, Why* why);
DP_API bool removeFile(const char* path, Why* why);

// Whether `name` (relative to `folder`) lies beneath it, judged as an open
// is without opening the file (an O_PATH lookup): 1 beneath, 0 leading out
// (by its name or a link), -1 when it cannot be told (no such file yet, a
// step that may not be searched).
DP_API int lookBeneath(const Beneath& folder, const char* name);

// The whole of `name` beneath `folder` in `out` (its storage reused): one
// open, one fstat, reads to the end, one close. False with `why` when
// refused, when it cannot be read, or when it is larger than maxBytes.
DP_API bool readBeneath(const Beneath& folder, const char* name, std::vector<unsigned char>& out, std::size_t maxBytes,
                        Why* why);

// One name of a folder's listing, looked at without following a link: its
// mode (0 when it could not be looked at, gone meanwhile say) and, for a
// regular file, its size.
struct Entry {
  std::string name;
  unsigned mode = 0;
  long long size = 0;
};

// The names `folder` holds (but "." and ".."), each looked at as above, in
// `out`: the folder's own listing, asked of the folder itself, no name in it
// opened. At most `most` names: false with `why` ("it is larger than its
// reader takes") beyond them, the first `most` in `out`; false with the
// system's reason when it cannot be listed.
DP_API bool listFolder(const Beneath& folder, std::vector<Entry>& out, std::size_t most, Why* why);

// A path as a title's content or the engine names it. A relative path is
// opened beneath the title folder (titleFolder). An absolute path below the
// held title folder's path is opened beneath the title folder too; any
// other absolute path (a device folder's file the engine made the path of,
// a title's file named by its folder's path, a file a tool or test names)
// is opened beneath the folder that holds it: its name may not be a link
// leading out of that folder.
DP_API int openContent(const char* path, Why* why, long long* size = nullptr);
DP_API bool readContent(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes, Why* why);

// `name` beneath the folder at the path `folder` (a device folder, or a
// title folder by its path): the folder opened for the call, or the held
// title folder when it is that folder, held for the read (the title folder
// may be switched meanwhile: the read goes on in the one it began in). A
// folder that is not there gives Missing, one that cannot be opened
// otherwise FolderUnopened, as openInFolder's do.
DP_API bool readInFolder(const std::string& folder, const char* name, std::vector<unsigned char>& out,
                         std::size_t maxBytes, Why* why);

// A file of the device's own, at the path the device's configuration gives
// (its firmware information, its sounds): not title content, so not confined
// to a folder; its links are followed as the device has them. Still opened
// read-only, non-blocking and taken only when it is a regular file, with the
// reason in `why` as for openBeneath.
DP_API int openDevice(const char* path, Why* why, long long* size = nullptr);
DP_API bool readDevice(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes, Why* why);

// For the application manager, which loads a library from what the
// door opened: `name` beneath the folder at the path `folder` (a title's or
// a package's folder; the folder itself as it stands), by openBeneath's
// rule. The descriptor (the caller closes it), or -1 with `why`.
DP_API int openInFolder(const std::string& folder, const char* name, Why* why, long long* size = nullptr);

// What is at `path` (named as for openContent), asked by the same rule as
// openContent without opening the file's bytes (a pipe or a device is not
// opened, only looked at: an O_PATH descriptor): its kind, size and times in
// `info` when given (one fstat), and, when `readable` is given and it is a
// regular file, whether the player may read it. False with `why` ("no such
// file", "it leads out of the title folder", ...) when nothing is there or it
// may not be asked of. Asking whether something is there costs one open and
// one close.
DP_API bool statContent(const char* path, struct ::stat* info, bool* readable, Why* why);

}  // namespace door
}  // namespace host
