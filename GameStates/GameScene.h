#pragma once
// The book's one scene: entering it starts the book engine, one Spread per
// spread description, the Flash render manager, the general Lua state and the
// HUD, then opens the first page. Each frame it either steps a spread load or
// plays the current spread, and it is where an accepted page turn becomes a
// page switch inside the spread or the load of another spread.
//
// Declared ahead of its implementation so the book's folders can be built
// side by side; the book engine below reaches it only as a Vireo::IBookScene.
#include "DataBase/PageTurningPair.h"
#include "GeneralLibrary/BaseFramework/IScene.h"
#include "Vireo/BookSceneLinks.h"

#include <vector>

class Spread;
namespace Vireo {
class VisualDirectory;
}

class GameScene : public IScene, public Vireo::IBookScene {
public:
  enum State { eIdle = 0, eLoading = 1, ePlaying = 2 };

  GameScene();
  ~GameScene() override;

  void EnterScene(RDataStreamShell& params) override;
  void ExitScene() override {}
  bool InputMsgHandler(const InputMessage& msg) override;
  // Starts by handing the engine's waiting page turn over
  // (Vireo::WqEngine::applyPendingTurn), which comes back as TurnToPage.
  bool OnUpdate(float dt) override;
  bool OnRender() override;

  // Vireo::IBookScene
  void TurnToPage(const PageTurningPair& pair) override;
  Vireo::IBookSpread* GetCurrentBookSpread() override;
  void PopupVDScene(const Word& word) override;
  bool IsVDPlaying() const override;

  void InitSpreads();
  void SetCurrentSpread(int index);
  void OnLoading(float dt);
  void OnPlaySpread(float dt);

  Spread* GetCurrentSpread() const { return m_currentSpread; }
  const std::vector<Spread*>& GetSpreads() const { return m_spreads; }

private:
  int m_state = eIdle;
  int m_pendingPage = -1;
  std::vector<Spread*> m_spreads;
  int m_currentSpreadIndex = -1;
  Spread* m_currentSpread = nullptr;
  Vireo::VisualDirectory* m_visualDirectory = nullptr;
};

// The function behind the Lua global "ISSnd_PlaySequenceUI": a cue of the UI
// package without callbacks; the sequencer's result code.
int _ISSnd_PlaySequenceUI(const char* name);
