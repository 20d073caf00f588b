#pragma once
// The book engine steers the book scene, its spreads and pages and the HUD,
// which are built in folders above this one. It reaches them only through
// these interfaces: GameScene, Spread, SpreadPage and UIManager implement
// them, and tests implement them with small doubles. Nothing here is owned
// by the engine.
#include "DataBase/Curriculum/CurriculumTypes.h"
#include "DataBase/PageTurningPair.h"

#include <string>

class FlashScene;
class ISMediaText;
struct Word;

namespace Vireo {

// What the engine asks of the page that is on screen.
class IBookPage {
public:
  virtual ~IBookPage() = default;
  // Narration of the page's story (read aloud, stop, stop and move on,
  // asked for by the child, forced).
  virtual void ReadStory() = 0;
  virtual void StopReadStory() = 0;
  virtual void StopReadStoryAndChangeState() = 0;
  virtual void manualReadStory() = 0;
  virtual void ForceReadStory() = 0;
  virtual void EnterPause() = 0;
  virtual void ExitPause() = 0;
  virtual void ExitActivity() = 0;
  virtual void RestartActivity() = 0;
  virtual void ExitMiniGame() = 0;
  virtual void RestartMiniGame() = 0;
  // The page script's "OnEvent" (or the page's own handling of a few names).
  virtual void SentEventToScript(const char* name, int value) = 0;
  // Whether the page accepts input.
  virtual void SetInputEnabled(bool enabled) = 0;
  // Root node of the page's scene; null before the page has a scene.
  virtual FlashScene* GetFlashScene() const = 0;
  // The story-text node of one reading level, or null.
  virtual ISMediaText* GetMediaText(ELevelId level) = 0;
  // The story-text node of the engine's read level, or null.
  virtual ISMediaText* GetCurrentMediaText() = 0;
};

// What the engine asks of the current spread.
class IBookSpread {
public:
  virtual ~IBookSpread() = default;
  // The page on screen, null when none is current.
  virtual IBookPage* GetCurrentPage() = 0;
  // The current page starts its outro; the reading path turns afterwards.
  virtual void LaunchNextPage() = 0;
};

// What the engine asks of the book scene.
class IBookScene {
public:
  virtual ~IBookScene() = default;
  // Shows an accepted page: a page of the current spread at once, another
  // spread through a load.
  virtual void TurnToPage(const PageTurningPair& pair) = 0;
  // The spread on screen, null before the first turn.
  virtual IBookSpread* GetCurrentBookSpread() = 0;
  // The picture-dictionary popup for a word, and whether it is open.
  virtual void PopupVDScene(const Word& word) = 0;
  virtual bool IsVDPlaying() const = 0;
};

// What the engine asks of the HUD: the UI manager's current page and the
// spread HUD's tables of contents.
class IBookUI {
public:
  virtual ~IBookUI() = default;
  // The current UI page's script "OnEvent"; nothing without a current page.
  virtual void SendEventToCurrentUI(const char* name, int value) = 0;
  // Shows or hides the current UI page, if there is one.
  virtual void SetCurrentUIVisible(bool visible) = 0;
  // Whether the current UI page receives input.
  virtual void SetInputEnabled(bool enabled) = 0;
  // The page a table-of-contents button jumps to.
  virtual PageTurningPair GetSpreadTurningPair(const std::string& buttonName) const = 0;
  virtual PageTurningPair GetMiniGameTurningPair(const std::string& buttonName) const = 0;
  // Queues a reward popup (a badge earned, a level gained). The strings must
  // stay valid until it has shown; a HUD without popups shows nothing.
  virtual void ShowRewardPopup(const char* /*title*/, const char* /*text*/) {}
};

// The UI manager registers itself here when it is made (null unregisters).
void SetBookUI(IBookUI* ui);
IBookUI* BookUI();

}  // namespace Vireo
