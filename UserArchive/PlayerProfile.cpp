#include "UserArchive/PlayerProfile.h"

#include "GEBase/Trace.h"
#include "UserArchive/ArchiveAchievement.h"
#include "UserArchive/ArchiveLevel.h"
#include "UserArchive/ArchiveMess.h"
#include "UserArchive/ArchiveReadingPath.h"
#include "UserArchive/ArchiveTutorial.h"
#include "deviceplatform/Door.h"
#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/SaveFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Never written: the title archive stamps its own magic and version first.
constexpr std::uint32_t kUnsetMagic = 0;
constexpr std::uint32_t kUnsetVersion = 0;
}  // namespace

const std::uint32_t PlayerProfile::kMaxFileBytes = 8 + ArchiveLevel::kMaxSavedBytes +
                                                   ArchiveAchievement::kMaxSavedBytes + ArchiveMess::kMaxSavedBytes +
                                                   ArchiveTutorial::kMaxSavedBytes + ArchiveReadingPath::kMaxSavedBytes;

PlayerProfile::PlayerProfile(const std::string& path)
    : mPath(path), mVersion(kUnsetVersion), mMagic(kUnsetMagic) {}

PlayerProfile::~PlayerProfile() { releaseRecords(); }

void PlayerProfile::releaseRecords() {
  for (auto& entry : mRecords) delete entry.second;
  mRecords.clear();
}

void PlayerProfile::save() {
  BinaryAccess::Writer writer;
  writer << mMagic << mVersion;
  for (auto& entry : mRecords) entry.second->serialize(writer);
  if (mRefused) {
    // The refused file may hold a child's progress in a form this title
    // cannot read: it is kept aside under a name nothing holds, numbered
    // after the copies kept before it, the lowest numbered giving way past
    // nine (the newest refused bytes kept, and the save not stopped for
    // good), and stays at its name until the new file replaces it in one
    // step; while it cannot be kept aside, nothing is written at its name.
    std::string kept, gaveWay, why;
    if (!host::keepAside(mPath.c_str(), kept, gaveWay, why)) {
      if (!mNotSaved)
        GE_TRACE("PlayerProfile", "PlayerProfile: %s is not saved this run: the refused file cannot be kept aside: %s\n",
                 mPath.c_str(), why.c_str());
      mNotSaved = true;
      return;
    }
    mRefused = false;
    if (!gaveWay.empty())
      GE_TRACE("PlayerProfile", "PlayerProfile: nine copies of the refused %s are kept aside at most: the oldest "
               "kept copy %s gives way to it\n", mPath.c_str(), gaveWay.c_str());
    if (!kept.empty())
      GE_TRACE("PlayerProfile", "PlayerProfile: the refused %s is kept as %s\n", mPath.c_str(), kept.c_str());
  }
  // One write of the whole file through the atomic replacement: the old file
  // stays whole unless the new one was written, synced and renamed over it.
  if (!writer.Save(mPath)) {
    const int error = errno;
    GE_TRACE("PlayerProfile", "An error has occurred when saving player profile data. Incorrect size saved.\n");
    GE_TRACE("PlayerProfile", "PlayerProfile: %s not written: %s\n", mPath.c_str(),
             host::whyNotWritten(mPath.c_str(), error).c_str());
  }
}

void PlayerProfile::load() {
  removeAtomicLeftovers(mPath.c_str());
  BinaryAccess::Reader reader;
  host::door::Why why;
  if (!reader.Load(mPath, kMaxFileBytes, &why)) {
    GE_TRACE("PlayerProfile", "Saved data not available.\n");
    // Nothing at its name: a new player (the read's open told it).
    if (why.kind() == host::door::Refusal::Missing) return;
    // What is at its name, asked of the door as the read was.
    struct stat info;
    why = host::door::Why();
    const bool there = host::door::statContent(mPath.c_str(), &info, nullptr, &why);
    if (!there && why.kind() == host::door::Refusal::Missing) return;  // missing: a new player
    // Something other than a file at its name (a folder) holds no save to
    // keep: the save names it when it cannot be written there.
    if (there && !S_ISREG(info.st_mode)) return;
    mRefused = true;
    if (!why && S_ISREG(info.st_mode) && (std::uintmax_t)info.st_size > kMaxFileBytes) {
      GE_TRACE("PlayerProfile", "PlayerProfile: %s refused: %ju bytes, more than a profile holds (%u)\n",
               mPath.c_str(), (std::uintmax_t)info.st_size, (unsigned)kMaxFileBytes);
    } else {
      if (!why) {
        const int fd = host::door::openContent(mPath.c_str(), &why);
        if (fd >= 0) ::close(fd);
      }
      GE_TRACE("PlayerProfile", "PlayerProfile: %s refused: %s; it is kept aside before the next save\n", mPath.c_str(),
               why ? why.words() : host::door::Why(host::door::Reason::Unreadable).words());
    }
    return;
  }
  mRefused = !parse(reader);
  if (mRefused)
    GE_TRACE("PlayerProfile", "PlayerProfile: %s refused: its data is not this title's save; it is kept aside before "
             "the next save\n", mPath.c_str());
}

void PlayerProfile::loadFromMemory(const void* bytes, std::size_t size) {
  BinaryAccess::Reader reader;
  reader.LoadFromMemory(bytes, (unsigned)std::min<std::size_t>(size, 0xFFFFFFFFu));
  parse(reader);
}

bool PlayerProfile::parse(BinaryAccess::Reader& reader) {
  std::uint32_t magic = 0;
  if (!reader.Read(magic) || magic != mMagic) {
    GE_TRACE("PlayerProfile", "Invalid file header. Abort loading.\n");
    return false;
  }
  std::uint32_t version = 0;
  if (!reader.Read(version) || version != mVersion) {
    GE_TRACE("PlayerProfile", "Different profile schema. Abort loading.\n");
    return false;
  }
  for (auto& entry : mRecords) {
    if (!entry.second->deserialize(reader)) {
      GE_TRACE("PlayerProfile", "Deserialize player profile data [%d] failed.\n", entry.first);
      return false;
    }
  }
  GE_TRACE("PlayerProfile", "Save data loaded.\n");
  return true;
}
