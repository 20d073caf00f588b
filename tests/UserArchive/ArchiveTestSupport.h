#pragma once
// Helpers of the player-archive tests: a record's bytes as the writer lays
// them out, loading bytes into a record, and a curriculum stand-in.
#include "DataBase/Curriculum/CurriculumProgress.h"
#include "UserArchive/PlayerProfile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace archtest {

inline std::string bytesOf(ISerializable& record) {
  BinaryAccess::Writer w;
  record.serialize(w);
  return std::string(reinterpret_cast<const char*>(w.GetData()), w.GetPos());
}

inline std::vector<std::int32_t> slotsOf(ISerializable& record) {
  std::string b = bytesOf(record);
  std::vector<std::int32_t> slots(b.size() / 4);
  std::memcpy(slots.data(), b.data(), slots.size() * 4);  // the host is little-endian
  return slots;
}

inline std::string bytesFromSlots(const std::vector<std::int32_t>& slots) {
  return std::string(reinterpret_cast<const char*>(slots.data()), slots.size() * 4);
}

// Deserializes the bytes; returns the reader's position afterwards.
inline unsigned loadInto(ISerializable& record, const std::string& bytes, bool* ok = nullptr) {
  BinaryAccess::Reader r;
  r.LoadFromMemory(bytes.data(), (unsigned)bytes.size());
  bool result = record.deserialize(r);
  if (ok) *ok = result;
  return r.GetPos();
}

struct FakeCurriculum : CurriculumProgress {
  int level = 2, round = 1;
  QuestionBits done{}, correct{};
  int archiveIndex = -1;
  int indexCalls = 0;

  int GetCurrentLevel() const override { return level; }
  int GetCurrentRound() const override { return round; }
  QuestionBits GetCurrentRoundProgress() const override { return done; }
  QuestionBits GetCurrentStatusProgress() const override { return correct; }
  void SetArchiveIndex(int index) override {
    archiveIndex = index;
    ++indexCalls;
  }
};

}  // namespace archtest
