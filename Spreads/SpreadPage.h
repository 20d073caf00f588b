#pragma once
// One page of a spread at run time: its scene, its interactive scene with the
// page script, and the state machine every shown page runs through (intro,
// story reading, landing, activity or mini-game, outro). The spread makes
// pages through the factory RegisterSpreadPages installs.
#include "Spreads/SpreadPageLinks.h"
#include "Vireo/StoryTextHighlighter.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class ActivityBase;
class FlashScene;
class IMiniGameBase;
class InteractibleSpreadPage;
struct lua_State;

class SpreadPage : public ISpreadPage {
public:
  SpreadPage() = default;
  ~SpreadPage() override;
  SpreadPage(const SpreadPage&) = delete;
  SpreadPage& operator=(const SpreadPage&) = delete;

  // Lifecycle (spread and book scene).
  void SetSpread(Spread* spread) override { m_spread = spread; }
  void Init(PageResource* res) override;
  void SetScene(PageResource* res);
  void InitInteractibles(const char* scriptFile, int unused);
  void CreateFlashScene() override;
  void Activate() override;
  void Desactivate() override;
  // Frees the page's activity, mini-game, interactive scene (its script's
  // OnTerminate runs) and scene. What the page and the engine keep of that
  // scene for its script is let go (LetGoOfScene) before the script hears
  // the page go and again after, before any node of it is deleted; while
  // the script runs, the page starts nothing new (RefusedAsTheSceneGoes).
  void Free();
  // The one place where everything kept of the scene goes: the engine's lit
  // and tapped words, the highlighter's word and node, the child's
  // recording, the lip sync, the sensors, a pause or reading asked for.
  void LetGoOfScene();
  void CreateInteractibles();
  void RefreshLevelContent();
  ISMediaText* GetMediaText(Vireo::ELevelId level) override;
  ISMediaText* GetCurrentMediaText() override;

  // State machine.
  void SetState(SpreadPageState state) override;
  void Update(float dt) override;
  void Render() override;
  bool ProcessInputs(const InputMessage& msg) override;
  void StartIntro();
  void OnIntro(float dt);
  void StartLanding();
  void OnLanding(float dt);
  void StartOutro();
  void OnOutro(float dt);

  // Pause.
  void EnterPause() override;
  void ExitPause() override;

  // Events.
  void SentEventToScript(const char* name, int value) override;
  void SetInputEnabled(bool enabled) override { m_inputEnabled = enabled; }
  FlashScene* GetFlashScene() const override { return m_root; }

  // Resume prompt.
  void resumePromptCheck();
  void popResumePrompt();
  bool IsResumePromptVisible();

  // Story reading.
  void StartReadStory();
  void OnReadStrory(float dt);
  void StopReadStory() override;
  void StopReadStoryAndChangeState() override;
  void ForceReadStory() override;
  void ReadStory() override;
  void manualReadStory() override;
  // The narration's lip-sync cue name; empty when the read level has no name.
  std::string LipSyncCueName() const;

  // Activities and mini-games.
  void StartActivity();
  void OnActivity(float dt);
  void ExitActivity() override;
  void RestartActivity() override;
  void StartMinigame();
  bool LaunchMiniGame(int id);
  std::vector<std::string> MiniGamePictures() override;
  void OnMinigame(float dt);
  void ExitMiniGame() override;
  void RestartMiniGame() override;

  // The resume prompt is offered once per run; tests start a new run.
  static void ResetResumePromptCheck();

  Spread* m_spread = nullptr;
  std::string m_flashSceneName;
  std::string m_introAnim;
  std::string m_landingAnim;
  std::string m_outroAnim;
  std::string m_scriptFile = "CommonScripts/LuaInteractibleScene.lua";
  InteractibleSpreadPage* m_scene = nullptr;  // owned, from Activate to Desactivate
  int m_kidVoiceSound = -1;
  FlashScene* m_root = nullptr;        // owned
  PageResource* m_resource = nullptr;  // owned by the book engine
  SpreadPageState m_state = eSPS_None;
  SpreadPageState m_savedState = eSPS_None;
  Vireo::StoryTextHighlighter m_highlighter;
  ActivityBase* m_activity = nullptr;
  IMiniGameBase* m_miniGame = nullptr;
  float m_idleTime = 0.0f;
  bool m_autoRead = true;
  bool m_paused = false;
  bool m_newLanding = true;
  bool m_readRequested = false;
  bool m_storyCanceled = false;
  bool m_skipUpdate = false;
  bool m_inputEnabled = false;
  bool m_storyEnabled = true;

private:
  // The wait rule (ISSnd_HoldsAWaitByType) asked of the managed cues of the
  // undefined, normal and speech types: the end of an activity or a mini-game
  // waits while one of them plays that ends by itself; music and ambience
  // hold no page.
  static bool SpokenOrSoundCueHoldsAWait();
  // True, and said in the trace once a going, while the page's scene goes:
  // `what` would start something on it. The trace names the script's own
  // call, where a script's call asked for it, and only what is not done.
  bool RefusedAsTheSceneGoes(const char* what);
  bool m_sceneGoing = false;
  bool m_goingSaid = false;
  void PlayRootAnimation(const std::string& label, int childMode);
};

// How pages make and end their activities and mini-games: the activity and
// mini-game factories unless a test puts its own makers here.
struct PageGameMakers {
  std::function<ActivityBase*(const std::string& key)> createActivity;
  std::function<void(ActivityBase*)> destroyActivity;
  std::function<IMiniGameBase*(const std::string& name, const std::map<std::string, std::string>& params,
                               void* scene)>
      createMiniGame;
  std::function<void(IMiniGameBase*)> destroyMiniGame;
  // The pictures a game of that name decodes as it starts (none when unset).
  std::function<std::vector<std::string>(const std::string& name)> miniGamePictures;
};
PageGameMakers& pageGameMakers();
// Back to the factories.
void ResetPageGameMakers();

// Makes spreads create SpreadPage objects and gives the pages' activities
// their host.
void RegisterSpreadPages();
// Registers the script classes a page needs, for a Lua state of its own
// (the book scene registers them with its other classes, each once: a class
// registered again would no longer be the parent its subclasses name).
void RegisterSpreadPageLua(lua_State* L);
