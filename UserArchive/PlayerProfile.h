#pragma once
// The player's save file, "Book.dat": a magic word, a schema version and the
// records in ascending key order, each laid out by its own serialize, with no
// tag, length or checksum between them. Loading never clears a record first:
// whatever a record reads replaces its in-memory value, the rest stays.
#include "GEBase/BinaryAccess.h"

#include <cstdint>
#include <map>
#include <string>

class ISerializable {
public:
  virtual ~ISerializable() = default;
  virtual void serialize(BinaryAccess::DataWriter<BinaryAccess::SaveDiskFile, 4, 512>& writer) = 0;
  // False when the record could not be read; data running out early is not a
  // failure (the fields not reached keep their values).
  virtual bool deserialize(BinaryAccess::DataReader<BinaryAccess::LoadDiskFile, 4>& reader) = 0;
};

// Tags a record class with its key in the profile.
template <int N>
class ProfileData {
public:
  static constexpr int kProfileKey = N;
  virtual ~ProfileData() = default;
};

class PlayerProfile {
public:
  static constexpr std::uint32_t kTitleMagic = 0x4B4F4F42;    // "BOOK"
  static constexpr std::uint32_t kTitleVersion = 0x18290028;
  // The header and the most each of the title's five records can hold.
  static const std::uint32_t kMaxFileBytes;

  explicit PlayerProfile(const std::string& path);
  virtual ~PlayerProfile();
  PlayerProfile(const PlayerProfile&) = delete;
  PlayerProfile& operator=(const PlayerProfile&) = delete;

  // Writes the whole file atomically; failures are traced only, with the
  // file's name and the reason. The first save after a refused load keeps
  // the refused file aside (host::keepAside: a second link, or a copy where
  // links fail, as path() + ".refused", or ".refusedN" numbered after the
  // copies kept before it, kept once, the lowest numbered giving way past
  // nine, named, so a refusal never stops every later save), the file
  // staying at its name until the new one replaces it; while it cannot be
  // kept aside, nothing is saved (said once).
  void save();
  // Reads the file into the records; failures are traced only. A file
  // larger than any profile (kMaxFileBytes) is not read. Temporaries left by
  // killed saves are removed first.
  void load();
  // The same from the bytes of a file already in memory.
  void loadFromMemory(const void* bytes, std::size_t size);

  // The record of class T, created with its defaults when missing; never null.
  template <class T>
  T* data_of() {
    constexpr int key = T::kProfileKey;
    auto it = mRecords.find(key);
    if (it == mRecords.end()) it = mRecords.emplace(key, new T()).first;
    // Only data_of inserts, and a key belongs to one class.
    return static_cast<T*>(it->second);
  }
  bool hasRecord(int key) const { return mRecords.count(key) != 0; }
  std::size_t recordCount() const { return mRecords.size(); }
  // Deletes every record (the next data_of creates a default one again).
  void releaseRecords();

  const std::string& path() const { return mPath; }
  void setMagic(std::uint32_t magic) { mMagic = magic; }
  void setVersion(std::uint32_t version) { mVersion = version; }

private:
  // False when the data was refused (header, schema or a record).
  bool parse(BinaryAccess::Reader& reader);

  std::string mPath;
  std::map<int, ISerializable*> mRecords;
  std::uint32_t mVersion;
  std::uint32_t mMagic;
  bool mRefused = false;  // the file on disk was refused and not yet kept aside
  bool mNotSaved = false;  // a save was given up: the refused file could not be kept
};

// The title's profile on the current player's data path, with its records
// created; the same object on every call.
PlayerProfile* GetTitleArchiver();
