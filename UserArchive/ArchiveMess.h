#pragma once
// Record 2 of the save file: small pieces of state of several subsystems (the
// reading position for the resume prompt, unlocked collection words, touched
// indicators, mini-game flags) and values carried through unchanged.
#include "DataBase/PlimbWordBase.h"
#include "UserArchive/PlayerProfile.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

struct IndicatorMess {
  std::int32_t first = 0;
  std::int32_t second = 0;
};

class ArchiveMess : public ISerializable, public ProfileData<2> {
public:
  static constexpr int kMiniGameSlots = 3;
  // Most a saved record can hold: its fixed items and room for the word
  // collection, the kept texts and the indicator pairs far beyond what a
  // book stores (a few kilobytes).
  static constexpr std::uint32_t kMaxSavedBytes = 4u << 20;

  ArchiveMess();
  ~ArchiveMess() override;

  void serialize(BinaryAccess::DataWriter<BinaryAccess::SaveDiskFile, 4, 512>& writer) override;
  // Lists are appended to and map entries replaced; always true.
  bool deserialize(BinaryAccess::DataReader<BinaryAccess::LoadDiskFile, 4>& reader) override;

  // The played flag of the current mini-game slot; false outside 0..2.
  bool IsCurrentMiniGamePlayed() const;
  // The last saved reading position names a page to offer resuming at.
  bool HasResumePosition() const { return mLastSpread != 0 && mLastSpread != -1; }

  std::int32_t mLastSpread = -1;
  std::int32_t mLastPage = -1;
  std::uint8_t mLastPageFlag = 0;
  std::int32_t mSpareValue = -1;
  std::array<std::uint8_t, 4> mFlags{};
  std::array<std::uint8_t, kMiniGameSlots> mMiniGamePlayed{};
  std::array<std::string, kMiniGameSlots> mMiniGameName;
  std::int32_t mCurrentMiniGame = -1;
  std::uint8_t mSpareFlag = 0;
  std::array<std::int32_t, 6> mValues;
  std::vector<PLBWord> mWords;  // the word collection's saved lock states
  std::map<std::string, std::string> mStrings;
  std::list<IndicatorMess> mIndicators;
};
