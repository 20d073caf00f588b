#pragma once
// What the story-text nodes and the stage context need of the book engine and
// the player archive, which sit above the stage services: the reading
// position, the story texts, the actions of a tapped word, the badge checks
// and the saves of progress. The book engine installs its implementation at
// start-up and the player archive its own; until then the story-text nodes
// show nothing from the book and a save writes nothing.
#include <cstdint>
#include <string>

struct StoryText;
class PageResource;
class ISActiveWord;

namespace IStage {

class ISReadingServices {
public:
  virtual ~ISReadingServices() = default;
  // Counted from 0.
  virtual int GetCurrentSpreadIndex() const = 0;
  virtual int GetCurrentPageIndex() const = 0;
  // 0, 1 or 2; in mode 2 the story is not read aloud.
  virtual int GetReadMode() const = 0;
  virtual int GetReadLevel() const = 0;
  // The current page description; null before the first page.
  virtual const PageResource* GetCurrentPage() const = 0;
  // The story text of a page at a reading level, or null.
  virtual const StoryText* GetStoryText(int pageIndex, int level, int spreadIndex) = 0;
  // True when the manual story text has an entry named after the word
  // followed by "_Word".
  virtual bool GetPTAWord(const std::string& word) = 0;
  // Opens the visual-dictionary popup for the word.
  virtual void PlayVDWord(const std::string& word) = 0;
  virtual void CheckBadge(int badgeType, const char* argument) = 0;
  // The tapped-word player: plays the word's cue and colours its letters from
  // the cue's events.
  virtual void PlayTappedWord(ISActiveWord* word) = 0;
  // Writes the learned words into the archive's miscellaneous record.
  virtual void SavePlbDatabase() = 0;
  // Writes the title level and levelling state into the archive.
  virtual void UpdateLevelingToArchive() = 0;
};

// The player's save file as the stage context saves it.
class ISPlayerArchive {
public:
  virtual ~ISPlayerArchive() = default;
  // Stores the reading position in the miscellaneous record (created when
  // missing); `pageFlag` is null when no page description is current.
  virtual void StorePosition(int spreadIndex, int pageIndex, const bool* pageFlag) = 0;
  // Writes the whole save file.
  virtual void Save() = 0;
};

// Not owned; null uninstalls.
void ISSetReadingServices(ISReadingServices* services);
ISReadingServices* ISGetReadingServices();
void ISSetPlayerArchive(ISPlayerArchive* archive);
ISPlayerArchive* ISGetPlayerArchive();

}  // namespace IStage
