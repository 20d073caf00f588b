// The door's reasons: each named once, with its words and its kind.
#include "DoorInside.h"

#include <sys/stat.h>

#include <cerrno>

namespace host {
namespace door {

namespace {

// Several reasons may share one kind: the six that lead out all give LeadsOut, so a caller can
// branch on the kind while its message still says which case it was.
struct Said {
  Reason reason;
  // A string literal, so the pointer stays good for the whole run; the player log keeps it in its
  // map of refused paths without copying the text.
  const char* words;
  Refusal kind;
};

// In the order of Reason, each where its value says (checked below).
constexpr Said kSaid[] = {
    {Reason::None, "", Refusal::None},
    {Reason::Missing, "no such file", Refusal::Missing},
    {Reason::MissingStep, "no such file (a step of its path is not a folder)", Refusal::MissingStep},
    {Reason::Permissions, "it may not be opened (permissions)", Refusal::Permissions},
    {Reason::OutByName, "it leads out of the title folder", Refusal::LeadsOut},
    {Reason::OutByLink, "where it really leads (links followed) is not inside the title folder", Refusal::LeadsOut},
    {Reason::PlayersOutByName, "it leads out of the player's folder", Refusal::LeadsOut},
    {Reason::PlayersOutByLink, "where it really leads (links followed) is not inside the player's folder",
     Refusal::LeadsOut},
    {Reason::AbsoluteUnplaced, "it is an absolute link, and where its folder lies is not known to judge where it leads",
     Refusal::LeadsOut},
    {Reason::StepOutUnplaced,
     "it is a link stepping out of its folder, and where that folder lies is not known to judge where it leads",
     Refusal::LeadsOut},
    {Reason::Loop, "its links loop, or lead through the kernel's own links", Refusal::Loop},
    {Reason::NameTooLong, "its name is too long", Refusal::TooLong},
    {Reason::TooDeep, "its path is too deep to be walked", Refusal::TooLong},
    {Reason::IsFolder, "it is a folder, not a regular file", Refusal::Folder},
    {Reason::IsPipe, "it is a pipe, not a regular file", Refusal::NotRegular},
    {Reason::IsDevice, "it is a device, not a regular file", Refusal::NotRegular},
    {Reason::IsSocket, "it is a socket, not a regular file", Refusal::NotRegular},
    {Reason::NotRegular, "it is not a regular file", Refusal::NotRegular},
    {Reason::PipeOrDevice, "it is a pipe or a device, not a regular file", Refusal::NotRegular},
    {Reason::NamesFolder, "it names a folder, not a file", Refusal::Folder},
    {Reason::Exists, "it is there already", Refusal::Exists},
    {Reason::CannotOpen, "it cannot be opened", Refusal::Other},
    {Reason::TooLarge, "it is larger than its reader takes", Refusal::TooLarge},
    {Reason::Unreadable, "it cannot be read", Refusal::Unreadable},
    {Reason::FolderUnopened, "its folder cannot be opened", Refusal::FolderUnopened},
    {Reason::NotAskable, "it cannot be asked of", Refusal::Other},
    {Reason::NoPlayerFolder, "the player's data folder is not held", Refusal::FolderUnopened},
    {Reason::NoSpace, "the disk is full", Refusal::Other},
    {Reason::ReadOnly, "the disk is read-only", Refusal::Other},
    {Reason::TooManyOpen, "too many files are open", Refusal::Other},
    {Reason::DiskError, "the disk failed (an input or output error)", Refusal::Other},
};

// Runs at compile time. If the rows for Missing and MissingStep were swapped, it would stop at i =
// 1 and the build would fail.
constexpr bool inOrder() {
  for (std::size_t i = 0; i < sizeof kSaid / sizeof kSaid[0]; ++i)
    if ((std::size_t)kSaid[i].reason != i) return false;
  return true;
}
static_assert(inOrder(), "each reason's words stand where its value says");
// The order check sees only the rows that are there, so rows left off the end would pass it; this
// one ties the length to DiskError, which must stay the last reason.
static_assert(sizeof kSaid / sizeof kSaid[0] == (std::size_t)Reason::DiskError + 1, "every reason is said");

const Said& said(Reason r) {
  const std::size_t i = (std::size_t)r;
  // A value past the table gets the row of CannotOpen, so nothing is read beyond the end.
  return i < sizeof kSaid / sizeof kSaid[0] ? kSaid[i] : kSaid[(std::size_t)Reason::CannotOpen];
}

}  // namespace

Refusal Why::kind() const { return said(m_reason).kind; }

// Takes the whole st_mode, since the file type is in its upper bits; the permission bits play no
// part.
Why notRegular(unsigned mode) { return S_ISREG(mode) ? Reason::None : inside::kindOf(mode); }
const char* Why::words() const { return said(m_reason).words; }

namespace inside {

// Meant for a mode already found not to be a regular file: a regular one would fall through to
// NotRegular, as a symbolic link does.
Reason kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return Reason::IsFolder;
  if (S_ISFIFO(mode)) return Reason::IsPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Reason::IsDevice;
  if (S_ISSOCK(mode)) return Reason::IsSocket;
  return Reason::NotRegular;
}

// Pass errno as the failed call left it, before another call can change it. The name is looked at
// only for EXDEV.
Reason reasonOf(int error, const char* name) {
  switch (error) {
    case ENOENT:
      return Reason::Missing;
    case ENOTDIR:
      return Reason::MissingStep;
    case EACCES:
    case EPERM:
      return Reason::Permissions;
    case EXDEV:
      // EXDEV alone does not say how the name got out: one whose own text stays inside is put down
      // to a link.
      return textStaysInside(name) ? Reason::OutByLink : Reason::OutByName;
    case ELOOP:
      return Reason::Loop;
    case ENAMETOOLONG:
      return Reason::NameTooLong;
    case EISDIR:
      return Reason::IsFolder;
    // The open failed, so there is no descriptor to ask for the mode, and the two cannot be told
    // apart.
    case ENXIO:
      return Reason::PipeOrDevice;
    case EEXIST:
      return Reason::Exists;
    case ENOSPC:
    case EDQUOT:
      // A user's quota used up is told as a full disk.
      return Reason::NoSpace;
    case EROFS:
      return Reason::ReadOnly;
    case EMFILE:
    // EMFILE is the process's own limit, ENFILE the whole system's.
    case ENFILE:
      return Reason::TooManyOpen;
    case EIO:
      return Reason::DiskError;
    default:
      return Reason::CannotOpen;
  }
}

// Compares reasons, not kinds: these four are of kind Other, as CannotOpen is, so kind() could not
// pick them out.
bool systems(Reason why) {
  return why == Reason::NoSpace || why == Reason::ReadOnly || why == Reason::TooManyOpen || why == Reason::DiskError;
}

// Only the two reasons whose words name the title folder are changed, and their kind stays
// LeadsOut; a reason already the player's passes through, so applying it twice does no harm.
Reason asPlayers(Reason why) {
  if (why == Reason::OutByName) return Reason::PlayersOutByName;
  if (why == Reason::OutByLink) return Reason::PlayersOutByLink;
  return why;
}

}  // namespace inside
}  // namespace door
}  // namespace host
