#pragma once
// The page a spread makes while no interactive page is registered: it shows
// the page's scene from the spread's scene file and plays its animation, with
// no script, narration, activity or input. It lets a book's spreads be loaded,
// streamed and drawn before the page state machine is part of the title.
#include "Spreads/SpreadPageLinks.h"

#include <string>

class PlainSpreadPage : public ISpreadPage {
public:
  PlainSpreadPage() = default;
  ~PlainSpreadPage() override;

  void SetSpread(Spread* spread) override { m_spread = spread; }
  void Init(PageResource* res) override;
  void CreateFlashScene() override;
  void Activate() override { m_state = eSPS_Intro; }
  void Desactivate() override;
  void SetState(SpreadPageState state) override { m_state = state; }
  void Update(float dt) override;
  void Render() override;
  bool ProcessInputs(const InputMessage&) override { return false; }

  void ReadStory() override {}
  void StopReadStory() override {}
  void StopReadStoryAndChangeState() override {}
  void manualReadStory() override {}
  void ForceReadStory() override {}
  void EnterPause() override {}
  void ExitPause() override {}
  void ExitActivity() override {}
  void RestartActivity() override {}
  void ExitMiniGame() override {}
  void RestartMiniGame() override {}
  void SentEventToScript(const char*, int) override {}
  void SetInputEnabled(bool) override {}
  FlashScene* GetFlashScene() const override { return m_root; }
  ISMediaText* GetMediaText(Vireo::ELevelId) override { return nullptr; }
  ISMediaText* GetCurrentMediaText() override { return nullptr; }

  SpreadPageState GetState() const { return m_state; }

private:
  Spread* m_spread = nullptr;
  std::string m_sceneName;
  FlashScene* m_root = nullptr;  // owned
  SpreadPageState m_state = eSPS_None;
};
