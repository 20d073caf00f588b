#pragma once
// Record 4 of the save file: the child's path through a book whose story can
// branch (pages visited, spreads completed, the spread chosen at each branch
// and its alternatives), the mini-game chosen in each choice slot, and the
// story clue of this child's book. The branch queries answer as for a book
// without branches until mBranchEnabled is set; that flag is not saved.
#include "UserArchive/PlayerProfile.h"

#include <array>
#include <cstdint>

class ArchiveReadingPath : public ISerializable, public ProfileData<4> {
public:
  static constexpr int kPageSpreads = 16;     // spreads with page data
  static constexpr int kBitSpreads = 32;      // spreads with a completed bit
  static constexpr int kPagesPerSpread = 32;
  static constexpr int kBranchEntries = 32;
  static constexpr int kAlternatives = 4;
  static constexpr int kClues = 8;
  static constexpr int kMinigameChoices = 8;
  // The record is always this long: three words, the spreads' pages, the
  // clue and branch count, the branches, the choices and the used clues.
  static constexpr std::uint32_t kMaxSavedBytes =
      4 * (3 + 2 * kPageSpreads + 2 + kBranchEntries * (3 + kAlternatives) + kMinigameChoices + 1);

  using MINIGAME_CHOICE_TYPE = int;  // choice slot 0..7

  struct SpreadPages {
    std::int32_t pageCount = 0;
    std::uint32_t visitedPages = 0;  // bit p: page p visited
  };
  struct Branch {
    std::int32_t spread = 0;
    std::int32_t chosenSpread = 0;
    std::array<std::int32_t, kAlternatives> alternatives{{-1, -1, -1, -1}};
    std::int32_t alternativeCount = 0;
  };

  ArchiveReadingPath();
  ~ArchiveReadingPath() override;

  void serialize(BinaryAccess::DataWriter<BinaryAccess::SaveDiskFile, 4, 512>& writer) override;
  bool deserialize(BinaryAccess::DataReader<BinaryAccess::LoadDiskFile, 4>& reader) override;

  // Picks a story clue not used before (clearing the used set when all were).
  void decideCurStoryClueIndex();
  void setPageVisited(int spread, int page);
  // Whether every page of the spread was visited; a spread that completes now
  // is marked and the other alternatives of its branches are forgotten.
  bool checkIfSpreadVisited(int spread);
  void pushBranchSelectionInfo(int spread, int chosenSpread, int count, const int* alternatives);
  int getBranchSelectSpreadId(int spread) const;
  bool hasBranchPopupOnSpread(int spread) const;
  int getNextSpreadId(int spread) const;
  int getPreviousSpreadId(int spread) const;
  void setMinigameChoiceId(MINIGAME_CHOICE_TYPE type, int id);
  void setMinigameChoiceIdForce(MINIGAME_CHOICE_TYPE type, int id);

  std::uint32_t mSpareWord = 0;
  std::uint32_t mVisitedSpreads = 0;
  std::uint32_t mMarkedSpreads = 0;
  std::array<SpreadPages, kPageSpreads> mSpreadPages{};
  std::int32_t mStoryClueIndex = 0;
  bool mBranchEnabled = false;
  std::int32_t mBranchCount = 0;
  std::array<Branch, kBranchEntries> mBranches{};
  std::array<std::int32_t, kMinigameChoices> mMinigameChoices{};
  std::uint32_t mUsedClues = 0;

private:
  int branchesInUse() const;
  // The entry for `spread` among those in use, or -1.
  int findBranch(int spread) const;
};
