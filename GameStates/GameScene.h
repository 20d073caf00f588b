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
#include "GameStates/BookMiniGameHost.h"
#include "GeneralLibrary/BaseFramework/IScene.h"
#include "Loading/LoadableSpread.h"
#include "Vireo/BookSceneLinks.h"

#include <vector>

class Spread;
namespace bookscene {
class IPictureDictionary;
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
  // (Vireo::WqEngine::applyPendingTurn), which comes back as TurnToPage;
  // a turn waits while a spread loads.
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
  int GetState() const { return m_state; }
  int GetCurrentSpreadIndex() const { return m_currentSpreadIndex; }
  // Whether the last OnRender drew the scene (false while a video covers it).
  bool DrewLastFrame() const { return m_drewLastFrame; }

  // Longest step a frame takes, in seconds, and the sequencer's in ms.
  static constexpr float kMaxStep = 0.1f;
  static constexpr int kMaxSequencerStepMs = 100;
  // The frames a video has been drawn in when a touch read at a frame's
  // start was made after its first picture was on the screen: the first
  // picture is shown at the end of the frame that started the video, and the
  // next frame reads the touches made while that frame ran.
  static constexpr int kVideoSeenFrames = 2;

private:
  int m_state = eIdle;
  int m_pendingPage = -1;
  std::vector<Spread*> m_spreads;
  int m_currentSpreadIndex = -1;
  Spread* m_currentSpread = nullptr;
  bookscene::IPictureDictionary* m_visualDirectory = nullptr;  // owned
  BookMiniGameHost m_miniGameHost;  // registered while the scene lives
  SpreadLoadParam m_loadParam;  // the running load's argument
  float m_startLoadTime = 0.0f;
  // While set, nothing is drawn; set once a video has covered the screen for
  // a few frames.
  bool m_pauseRender = false;
  // The frames the playing video has been drawn in.
  int m_playingVideoFrameCount = 0;
  bool m_drewLastFrame = false;
};

// The function behind the Lua global "ISSnd_PlaySequenceUI": a cue of the UI
// package without callbacks; the sequencer's result code.
int _ISSnd_PlaySequenceUI(const char* name);
