#pragma once
// A small set of achievements as a book's configuration would give them,
// made in place of reading a configuration (tests, seeds and fuzz targets).
#include "UserArchive/ArchiveAchievement.h"

namespace archtest {

inline void addAchievement(ArchiveAchievement& a, EAchievementType type, int goal,
                           std::map<std::string, std::string> params = {}, std::string script = "") {
  int id = (int)a.mConfigs.size() + 1;
  a.mConfigs.push_back(AchievementConfig{id, "", "", goal, type, std::move(params), std::move(script)});
  a.mAchievementCount = id;
  a.initAchievementData(id, (std::uint32_t)goal);
}

// Ids 1..4: a plain count, a ranked mini-game, a spread map, a script.
inline void configureSampleAchievements(ArchiveAchievement& a) {
  addAchievement(a, 5, 2);
  addAchievement(a, 10, 1, {{"minigame", "3"}, {"rank1", "10"}, {"rank2", "20"}, {"rank3", ""}});
  addAchievement(a, 18, 1, {{"spread_map", "(1)(2, 3)"}, {"init", "false"}});
  addAchievement(a, 101, 0, {}, "function main(id, round) if round > 2 then CompleteBadge(id) end end");
}

// The record as files saved before entries had the unlocked flag hold it
// (content values left out). Read back in that layout only when the first
// entry's goal is neither 0 nor 1.
inline std::string olderLayoutOf(const ArchiveAchievement& a) {
  BinaryAccess::Writer w;
  w << (std::uint32_t)a.mData.size();
  for (const auto& [id, d] : a.mData) {
    w << (std::uint32_t)id << (std::uint32_t)d.mNotified << d.mRank << (std::uint32_t)d.mCompleted << d.mGoal
      << d.mCompleteCount << (std::uint32_t)d.mItems.size();
    for (const std::string& item : d.mItems) w << item;
    w << (std::uint32_t)0;
  }
  return std::string(reinterpret_cast<const char*>(w.GetData()), w.GetPos());
}

}  // namespace archtest
