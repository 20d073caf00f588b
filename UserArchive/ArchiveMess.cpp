/*
 * Writes and reads one save record as a plain run of items with nothing to name them, so serialize
 * and deserialize must keep the same order. Three lists follow their counts; the readers in the
 * unnamed namespace cut each count to what the remaining data could hold. Reading stops at the
 * first item that fails, and what was read before it stays.
 */
#include "UserArchive/ArchiveMess.h"

#include "UserArchive/ArchiveSlots.h"

using namespace archive_slots;

// The header gives this array no initial value, so without the fill a new record would save
// indeterminate numbers.
ArchiveMess::ArchiveMess() { mValues.fill(-1); }

ArchiveMess::~ArchiveMess() = default;

bool ArchiveMess::IsCurrentMiniGamePlayed() const {
  // The index starts at -1 and is loaded unchecked, so it is tested before it picks a slot.
  if (mCurrentMiniGame < 0 || mCurrentMiniGame >= kMiniGameSlots) return false;
  return mMiniGamePlayed[(std::size_t)mCurrentMiniGame] != 0;
}

void ArchiveMess::serialize(Writer& w) {
  w << mLastSpread << mLastPage;
  for (std::uint8_t flag : mFlags) writeByte(w, flag);
  for (int i = 0; i < kMiniGameSlots; ++i) {
    writeByte(w, mMiniGamePlayed[i]);
    w << mMiniGameName[i];
  }
  w << mCurrentMiniGame;
  writeByte(w, mSpareFlag);
  writeArray(w, mValues);
  w << (std::uint32_t)mWords.size();
  for (const PLBWord& word : mWords) {
    w << word.m_name;
    writeFlag(w, word.m_locked);
  }
  w << (std::uint32_t)mStrings.size();
  for (const auto& entry : mStrings) w << entry.first << entry.second;
  writeByte(w, mLastPageFlag);
  w << mSpareValue;
  w << (std::uint32_t)mIndicators.size();
  for (const IndicatorMess& pair : mIndicators) w << pair.first << pair.second;
}

namespace {
bool readWords(Reader& r, std::vector<PLBWord>& words) {
  std::uint32_t count;
  if (!r.Read(count)) return false;
  // A word is a string and a flag, two slots at least.
  count = fittingCount(r, count, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    PLBWord word;
    if (!r.Read(word.m_name) || !readFlag(r, word.m_locked)) return false;
    // Added only once both parts are read, so a record cut short leaves no half-filled word.
    words.push_back(std::move(word));
  }
  return true;
}

bool readStrings(Reader& r, std::map<std::string, std::string>& strings) {
  std::uint32_t count;
  if (!r.Read(count)) return false;
  // With 40 bytes left and two 4-byte slots per entry, a count of 1000 becomes 40 / 8 = 5.
  count = fittingCount(r, count, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string key, value;
    if (!r.Read(key) || !r.Read(value)) return false;
    // A key read twice, or already in the map, keeps the later text.
    strings[key] = std::move(value);
  }
  return true;
}

bool readIndicators(Reader& r, std::list<IndicatorMess>& indicators) {
  std::uint32_t count;
  if (!r.Read(count)) return false;
  count = fittingCount(r, count, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    IndicatorMess pair;
    if (!r.Read(pair.first) || !r.Read(pair.second)) return false;
    indicators.push_back(pair);
  }
  return true;
}
}  // namespace

bool ArchiveMess::deserialize(Reader& r) {
  // Items are read in order until one cannot be: the rest keeps its values.
  auto readAll = [&]() {
    if (!r.Read(mLastSpread) || !r.Read(mLastPage)) return;
    for (std::uint8_t& flag : mFlags)
      if (!readByte(r, flag)) return;
    for (int i = 0; i < kMiniGameSlots; ++i)
      if (!readByte(r, mMiniGamePlayed[i]) || !r.Read(mMiniGameName[i])) return;
    if (!r.Read(mCurrentMiniGame) || !readByte(r, mSpareFlag)) return;
    if (!readArray(r, mValues)) return;
    if (!readWords(r, mWords) || !readStrings(r, mStrings)) return;
    if (!readByte(r, mLastPageFlag) || !r.Read(mSpareValue)) return;
    readIndicators(r, mIndicators);
  };
  readAll();
  return true;
}
