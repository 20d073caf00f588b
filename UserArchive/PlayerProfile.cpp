#include "UserArchive/PlayerProfile.h"

#include "GEBase/Trace.h"

#include <algorithm>

namespace {
// Never written: the title archive stamps its own magic and version first.
constexpr std::uint32_t kUnsetMagic = 0;
constexpr std::uint32_t kUnsetVersion = 0;
}  // namespace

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
  // One write of the whole file through the atomic replacement: the old file
  // stays whole unless the new one was written, synced and renamed over it.
  if (!writer.Save(mPath))
    GE_TRACE("PlayerProfile", "An error has occurred when saving player profile data. Incorrect size saved.\n");
}

void PlayerProfile::load() {
  BinaryAccess::Reader reader;
  if (!reader.Load(mPath)) {
    GE_TRACE("PlayerProfile", "Saved data not available.\n");
    return;
  }
  parse(reader);
}

void PlayerProfile::loadFromMemory(const void* bytes, std::size_t size) {
  BinaryAccess::Reader reader;
  reader.LoadFromMemory(bytes, (unsigned)std::min<std::size_t>(size, 0xFFFFFFFFu));
  parse(reader);
}

void PlayerProfile::parse(BinaryAccess::Reader& reader) {
  std::uint32_t magic = 0;
  if (!reader.Read(magic) || magic != mMagic) {
    GE_TRACE("PlayerProfile", "Invalid file header. Abort loading.\n");
    return;
  }
  std::uint32_t version = 0;
  if (!reader.Read(version) || version != mVersion) {
    GE_TRACE("PlayerProfile", "Different profile schema. Abort loading.\n");
    return;
  }
  for (auto& entry : mRecords) {
    if (!entry.second->deserialize(reader)) {
      GE_TRACE("PlayerProfile", "Deserialize player profile data [%d] failed.\n", entry.first);
      return;
    }
  }
  GE_TRACE("PlayerProfile", "Save data loaded.\n");
}
