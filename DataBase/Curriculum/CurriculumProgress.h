#pragma once
// What the save file's level record and a curriculum exchange about progress.
// The curricula sit below the player archive, so the archive keeps its blocks
// in terms of this interface (CurriculaBase implements it) and a curriculum
// finds its saved block through a lookup the archive registers.
#include <array>
#include <cstdint>

// 1024 bits, one per question id: bit id % 32 of word id / 32.
using QuestionBits = std::array<std::uint32_t, 32>;

class CurriculumProgress {
public:
  virtual ~CurriculumProgress() = default;

  // The live progress the level record saves for an attached curriculum.
  virtual int GetCurrentLevel() const = 0;
  virtual int GetCurrentRound() const = 0;
  virtual QuestionBits GetCurrentRoundProgress() const = 0;   // questions done this round
  virtual QuestionBits GetCurrentStatusProgress() const = 0;  // of those, answered right
  // The level record gives the curriculum its block index when it attaches it.
  virtual void SetArchiveIndex(int index) = 0;
};

// One curriculum's saved progress.
struct _activityBlock {
  std::uint8_t checked = 0;  // run since the checked flags were last cleared
  std::int32_t level = 0;
  std::int32_t round = 0;
  QuestionBits doneBits{};
  QuestionBits correctBits{};
  CurriculumProgress* curricula = nullptr;  // attached curriculum, not owned, never saved
};

namespace curriculum_archive {
// The block at a curriculum's archive index (null for -1 or any index without
// a block), the level record of the current player's save file creating itself
// when missing. Set by the player archive; null until then.
using BlockLookup = _activityBlock* (*)(int archiveIndex);
inline BlockLookup gBlockLookup = nullptr;

inline _activityBlock* lookupBlock(int archiveIndex) {
  return gBlockLookup ? gBlockLookup(archiveIndex) : nullptr;
}
}  // namespace curriculum_archive
