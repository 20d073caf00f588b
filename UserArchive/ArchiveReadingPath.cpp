/*
 * Tracks which pages and spreads of a branching book were visited and answers which spread comes
 * next or before. Page visits collect in a bit mask per spread; when the mask covers the page
 * count, the spread gets its completed bit and the other alternatives of its branches lose theirs.
 * Branch entries supply the detours for the next and previous queries. The branch and alternative
 * counts are clamped on loading and again on use, since the fields are public.
 */
#include "UserArchive/ArchiveReadingPath.h"

#include "UserArchive/ArchiveSlots.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

using namespace archive_slots;

namespace {
// Spread and page bits live in 32-bit words: indexes outside 0..31 have none.
bool testBit(std::uint32_t word, int index) {
  // Shifting a 32-bit word by a negative amount, or by 32 or more, is undefined, so the range is
  // tested first.
  return index >= 0 && index < 32 && ((word >> index) & 1u);
}
void setBit(std::uint32_t& word, int index) {
  if (index >= 0 && index < 32) word |= 1u << index;
}
void clearBit(std::uint32_t& word, int index) {
  if (index >= 0 && index < 32) word &= ~(1u << index);
}
int alternativesInUse(const ArchiveReadingPath::Branch& b) {
  return std::clamp<int>(b.alternativeCount, 0, ArchiveReadingPath::kAlternatives);
}
// The spread after or before another; spreads read from a damaged file can be
// anything, so the step saturates instead of overflowing.
int spreadAfter(int spread) { return spread == INT_MAX ? spread : spread + 1; }
int spreadBefore(int spread) { return spread == INT_MIN ? spread : spread - 1; }
bool hasAlternative(const ArchiveReadingPath::Branch& b, int spread) {
  // Slots past the count are skipped: they can hold values from a longer list stored earlier.
  for (int i = 0; i < alternativesInUse(b); ++i)
    if (b.alternatives[i] == spread) return true;
  return false;
}
}  // namespace

ArchiveReadingPath::ArchiveReadingPath() { decideCurStoryClueIndex(); }

ArchiveReadingPath::~ArchiveReadingPath() = default;

int ArchiveReadingPath::branchesInUse() const {
  return std::clamp<int>(mBranchCount, 0, kBranchEntries);
}

int ArchiveReadingPath::findBranch(int spread) const {
  for (int i = 0; i < branchesInUse(); ++i)
    if (mBranches[i].spread == spread) return i;
  return -1;
}

void ArchiveReadingPath::decideCurStoryClueIndex() {
  int unused[kClues];
  int n = 0;
  // With clues 0 and 2 used the list is 1, 3, 4, 5, 6, 7, so n is 6; r = 0.5 then gives (int)2.5 =
  // 2, which is clue 4.
  for (int c = 0; c < kClues; ++c)
    if (!testBit(mUsedClues, c)) unused[n++] = c;
  // The standard library's generator, not the engine's own.
  float r = (float)std::rand() * (1.0f / 2147483648.0f);
  int clue;
  if (n == 0) {
    // The used set starts over, and setBit below leaves just the new clue in it.
    mUsedClues = 0;
    clue = (int)(r * 7.0f);
  } else {
    // r rounds up to 1.0 for the very top draws: stay inside the list.
    clue = unused[std::min((int)(r * (float)(n - 1)), n - 1)];
  }
  mStoryClueIndex = clue;
  setBit(mUsedClues, clue);
  std::printf("Clue Index: %i", clue);
}

void ArchiveReadingPath::setPageVisited(int spread, int page) {
  if (spread < 0 || spread >= kPageSpreads || page < 0 || page >= kPagesPerSpread) return;
  mSpreadPages[spread].visitedPages |= 1u << page;
  checkIfSpreadVisited(spread);
}

bool ArchiveReadingPath::checkIfSpreadVisited(int spread) {
  if (spread < 0 || spread >= kPageSpreads) return false;
  const SpreadPages& pages = mSpreadPages[spread];
  int n = pages.pageCount;
  // A count of 0 is never complete, while a negative one passes without a look at the pages.
  if (n == 0) return false;
  bool complete = true;
  if (n > 0) {
    int counted = std::min(n, kPagesPerSpread);
    // Three pages need mask 7, so visited pages 0 and 2 (mask 5) are not enough. Thirty-two pages
    // get their own case because 1u << 32 is undefined.
    std::uint32_t need = counted == 32 ? 0xFFFFFFFFu : ((1u << counted) - 1u);
    complete = (pages.visitedPages & need) == need;
  }
  // This return keeps an already marked spread from wiping the other alternatives again.
  if (testBit(mVisitedSpreads, spread) || !complete) return complete;

  setBit(mVisitedSpreads, spread);
  // The path went through this spread: the other alternatives of its branches
  // are no longer part of it.
  for (int i = 0; i < branchesInUse(); ++i) {
    const Branch& b = mBranches[i];
    if (!hasAlternative(b, spread)) continue;
    for (int a = 0; a < alternativesInUse(b); ++a) {
      int other = b.alternatives[a];
      if (other == -1 || other == spread) continue;
      // If a branch offers 4 and 5, completing 5 makes 4 start again from no pages.
      clearBit(mVisitedSpreads, other);
      clearBit(mMarkedSpreads, other);
      // Spreads 16 to 31 have bits but no page data.
      if (other >= 0 && other < kPageSpreads) mSpreadPages[other].visitedPages = 0;
    }
  }
  return true;
}

void ArchiveReadingPath::pushBranchSelectionInfo(int spread, int chosenSpread, int count,
                                                 const int* alternatives) {
  if (!mBranchEnabled) return;
  int entry = findBranch(spread);
  if (entry < 0) {
    // A full table drops the new branch, but a spread that already has an entry can still change
    // its choice.
    if (branchesInUse() >= kBranchEntries) return;
    entry = branchesInUse();
    mBranchCount = entry + 1;
    mBranches[entry].spread = spread;
  }
  Branch& b = mBranches[entry];
  int kept = alternatives ? std::clamp(count, 0, kAlternatives) : 0;
  b.chosenSpread = chosenSpread;
  b.alternativeCount = kept;
  for (int i = 0; i < kept; ++i) b.alternatives[i] = alternatives[i];
}

int ArchiveReadingPath::getBranchSelectSpreadId(int spread) const {
  if (!mBranchEnabled) return -1;
  int entry = findBranch(spread);
  return entry < 0 ? -1 : mBranches[entry].chosenSpread;
}

bool ArchiveReadingPath::hasBranchPopupOnSpread(int spread) const {
  return mBranchEnabled && findBranch(spread) >= 0;
}

int ArchiveReadingPath::getNextSpreadId(int spread) const {
  if (!mBranchEnabled || mBranchCount <= 0) return spreadAfter(spread);
  const Branch* within = nullptr;
  for (int i = 0; i < branchesInUse(); ++i) {
    const Branch& b = mBranches[i];
    if (b.spread == spread) return b.chosenSpread;
    // The search goes on after a match: a later entry for the spread itself takes precedence, and
    // among several containing branches the last one counts.
    if (hasAlternative(b, spread)) within = &b;
  }
  if (!within) return spreadAfter(spread);
  // Past the last alternative of the branch the spread belongs to.
  int next = spreadAfter(spread);
  // With alternatives 4 and 5, spread 4 leads to max(5, 5, 6) = 6, passing over 5.
  for (int a = 0; a < alternativesInUse(*within); ++a)
    next = std::max(next, spreadAfter(within->alternatives[a]));
  return next;
}

int ArchiveReadingPath::getPreviousSpreadId(int spread) const {
  if (!mBranchEnabled) return spreadBefore(spread);
  // Spread 5, an alternative of branch spread 3, goes back to 3 and not to 4. Completed branch
  // spreads are tried before marked ones, the latest entries first.
  for (std::uint32_t bits : {mVisitedSpreads, mMarkedSpreads}) {
    for (int i = branchesInUse() - 1; i >= 0; --i) {
      const Branch& b = mBranches[i];
      if (hasAlternative(b, spread) && testBit(bits, b.spread)) return b.spread;
    }
  }
  if (spread <= 0) return -1;
  for (int n = std::min(spread - 1, kBitSpreads - 1); n >= 0; --n)
    if (testBit(mVisitedSpreads, n) || testBit(mMarkedSpreads, n)) return n;
  return -1;
}

void ArchiveReadingPath::setMinigameChoiceId(MINIGAME_CHOICE_TYPE type, int id) {
  if ((unsigned)type < (unsigned)kMinigameChoices) mMinigameChoices[type] = id;
}

void ArchiveReadingPath::setMinigameChoiceIdForce(MINIGAME_CHOICE_TYPE type, int id) {
  // Callers pass 0..7 only; the slot is still checked so a wrong one writes nothing.
  setMinigameChoiceId(type, id);
}

void ArchiveReadingPath::serialize(Writer& w) {
  w << mSpareWord << mVisitedSpreads << mMarkedSpreads;
  for (const SpreadPages& p : mSpreadPages) w << p.pageCount << p.visitedPages;
  w << mStoryClueIndex << mBranchCount;
  // Unused entries are written too, which keeps the record at 270 slots, 1080 bytes.
  for (const Branch& b : mBranches) {
    w << b.spread << b.chosenSpread << b.alternativeCount;
    writeArray(w, b.alternatives);
  }
  writeArray(w, mMinigameChoices);
  w << mUsedClues;
}

bool ArchiveReadingPath::deserialize(Reader& r) {
  r >> mSpareWord >> mVisitedSpreads >> mMarkedSpreads;
  for (SpreadPages& p : mSpreadPages) {
    if (r.Remaining() < 8) break;  // a spread's two words together or not at all
    r >> p.pageCount >> p.visitedPages;
  }
  // Read into a local so that an index outside 0..7 leaves the present clue alone.
  std::int32_t clue = mStoryClueIndex;
  if (r.Read(clue) && clue >= 0 && clue < kClues) mStoryClueIndex = clue;
  if (r.Read(mBranchCount)) mBranchCount = std::clamp<std::int32_t>(mBranchCount, 0, kBranchEntries);
  for (Branch& b : mBranches) {
    r >> b.spread >> b.chosenSpread;
    if (r.Read(b.alternativeCount))
      b.alternativeCount = std::clamp<std::int32_t>(b.alternativeCount, 0, kAlternatives);
    readArray(r, b.alternatives);
  }
  readArray(r, mMinigameChoices);
  r >> mUsedClues;
  return true;
}
