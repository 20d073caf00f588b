/*
 * The scene holds the spread, which holds the page, and the three are built on one log reference,
 * so a test that hands the same log to the HUD double can check the order of calls across them.
 * Actions append a line to the log; the getters and IsVDPlaying answer from fields or constants
 * and leave no entry. Tests steer the answers by setting the public fields before the engine asks.
 */
#pragma once
// Doubles of the book scene, its current spread and page and the HUD, that
// write every call the engine makes into one log ("page ReadStory",
// "scene TurnToPage 1-0", "ui event ShowHUD 0").
#include "Vireo/BookSceneLinks.h"

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

struct CallLog {
  std::vector<std::string> calls;
  void add(const std::string& s) { calls.push_back(s); }
  void clear() { calls.clear(); }
};

struct Page : Vireo::IBookPage {
  explicit Page(CallLog& l) : log(l) {}
  // Held by reference, so the log must outlive the page.
  CallLog& log;
  FlashScene* scene = nullptr;
  // Indexed directly by reading level 1 to 3; GetMediaText never hands out slot 0.
  ISMediaText* media[4] = {nullptr, nullptr, nullptr, nullptr};
  void ReadStory() override { log.add("page ReadStory"); }
  void StopReadStory() override { log.add("page StopReadStory"); }
  void StopReadStoryAndChangeState() override { log.add("page StopReadStoryAndChangeState"); }
  void manualReadStory() override { log.add("page manualReadStory"); }
  void ForceReadStory() override { log.add("page ForceReadStory"); }
  // What the page's script does as it is paused or resumed (its Pause handler).
  std::function<void(bool paused)> pauseHandler;
  void EnterPause() override {
    // Logged before the handler runs, so whatever the handler causes to be logged follows this
    // entry.
    log.add("page EnterPause");
    if (pauseHandler) pauseHandler(true);
  }
  void ExitPause() override {
    log.add("page ExitPause");
    if (pauseHandler) pauseHandler(false);
  }
  void ExitActivity() override { log.add("page ExitActivity"); }
  void RestartActivity() override { log.add("page RestartActivity"); }
  void ExitMiniGame() override { log.add("page ExitMiniGame"); }
  void RestartMiniGame() override { log.add("page RestartMiniGame"); }
  void SentEventToScript(const char* name, int value) override {
    log.add("page event " + std::string(name) + " " + std::to_string(value));
  }
  // The std::string wrapper is needed because two character pointers cannot be joined with +.
  void SetInputEnabled(bool on) override { log.add(std::string("page input ") + (on ? "on" : "off")); }
  FlashScene* GetFlashScene() const override { return scene; }
  ISMediaText* GetMediaText(Vireo::ELevelId level) override {
    // The range check keeps a level outside 1 to 3 from indexing past the array: level 4 gives
    // null.
    return level >= 1 && level <= 3 ? media[level] : nullptr;
  }
  // Stays with level 1's text, whichever level was asked for before.
  ISMediaText* GetCurrentMediaText() override { return media[1]; }
};

struct Spread : Vireo::IBookSpread {
  explicit Spread(CallLog& l) : log(l), page(l) {}
  CallLog& log;
  Page page;
  bool hasPage = true;
  // A real page the engine is to see as current in place of the double.
  Vireo::IBookPage* current = nullptr;
  // A set `current` wins even when hasPage is false; null comes back only when current is null and
  // hasPage is false.
  Vireo::IBookPage* GetCurrentPage() override { return current ? current : hasPage ? &page : nullptr; }
  void LaunchNextPage() override { log.add("spread LaunchNextPage"); }
};

struct Scene : Vireo::IBookScene {
  explicit Scene(CallLog& l) : log(l), spread(l) {}
  CallLog& log;
  Spread spread;
  bool hasSpread = true;
  void TurnToPage(const PageTurningPair& p) override {
    log.add("scene TurnToPage " + std::to_string(p.spreadIndex) + "-" + std::to_string(p.pageIndex));
  }
  // Clearing hasSpread makes this null, the case of a scene with no spread open.
  Vireo::IBookSpread* GetCurrentBookSpread() override { return hasSpread ? &spread : nullptr; }
  void PopupVDScene(const Word&) override { log.add("scene PopupVDScene"); }
  bool IsVDPlaying() const override { return false; }
};

struct UI : Vireo::IBookUI {
  explicit UI(CallLog& l) : log(l) {}
  CallLog& log;
  PageTurningPair spreadToc{3, 0};
  PageTurningPair miniGameToc{1, 1};
  void SendEventToCurrentUI(const char* name, int value) override {
    log.add("ui event " + std::string(name) + " " + std::to_string(value));
  }
  void SetCurrentUIVisible(bool on) override { log.add(std::string("ui visible ") + (on ? "on" : "off")); }
  void SetInputEnabled(bool on) override { log.add(std::string("ui input ") + (on ? "on" : "off")); }
  // The name is ignored, so every lookup gives the same pair until a test changes the field.
  PageTurningPair GetSpreadTurningPair(const std::string&) const override { return spreadToc; }
  PageTurningPair GetMiniGameTurningPair(const std::string&) const override { return miniGameToc; }
};

}  // namespace enginetest
