#pragma once
// A game state: owns a stack of scenes and plays them. Scene requests made at
// any time are queued and applied at the start of the state's next update, so
// a change never happens inside a scene's own callback.
#include "GeneralLibrary/BaseFramework/IScene.h"

#include <cstdint>
#include <deque>
#include <vector>

// What a covered scene does while another scene is on top of it.
enum ReservedAction : std::int32_t {
  RA_Suspend = 0,        // suspended and not drawn
  RA_Update = 1,         // keeps running, not drawn
  RA_SuspendDraw = 2,    // suspended but still drawn
  RA_UpdateDraw = 3,     // keeps running and drawn
  RA_Replace = 4,        // the top entry is removed and the new one takes its place
};

// Progress of a stack entry.
enum SceneCueState : std::int32_t {
  SCS_NotEntered = 0,
  SCS_TransitionIn = 1,
  SCS_Running = 2,
  SCS_Suspended = 3,
  SCS_TransitionOut = 4,
  SCS_Exited = 5,
};

struct SceneCue {
  static constexpr unsigned kParamSize = 24;

  IScene* scene = nullptr;
  ReservedAction action = RA_Suspend;
  std::int32_t state = SCS_NotEntered;
  bool owned = false;
  std::uint8_t params[kParamSize] = {};
  std::int32_t reserved = 0;

  SceneCue() = default;
  SceneCue(const SceneCue& o) { *this = o; }
  SceneCue& operator=(const SceneCue& o);
};

class IGameState {
public:
  struct StateEvent {
    std::uint32_t words[3];
  };
  static constexpr unsigned kMaxEvents = 20;

  explicit IGameState(unsigned int id);
  virtual ~IGameState();
  IGameState(const IGameState&) = delete;
  IGameState& operator=(const IGameState&) = delete;

  virtual bool OnProcessTransition() { return true; }
  virtual void OnEnterState() {}
  virtual void OnExitState();
  virtual void OnBeginRender() {}
  virtual void OnEndRender() {}
  // Hook for states that build scenes from an id.
  virtual bool PushScene(int sceneId, ReservedAction action, WDataStreamShell* params,
                         const StateEvent* event);
  virtual void DeleteScene(IScene* scene);

  bool PushScene(IScene* scene, ReservedAction action, bool deleteWhenRemoved,
                 WDataStreamShell* params = nullptr, const StateEvent* event = nullptr);
  bool PopScene(IScene* scene = nullptr, const StateEvent* event = nullptr);
  bool PopAll(const StateEvent* event = nullptr);
  IScene* GetCurrentScene() const;

  static bool PushEvent(const StateEvent& event);
  static bool PopEvent(StateEvent* out);
  static bool PopEvent(StateEvent& out, bool remove);
  static void ClearEvent();
  static unsigned EventCount();

  void EnterState();
  void ExitState();
  void Update(float dt);
  void Render();
  bool InputMsgHandler(const InputMessage& msg);

  unsigned int GetId() const { return mId; }
  bool IsExiting() const { return mExiting; }
  // Read-only views for callers that inspect the stack (tools, tests).
  const std::vector<SceneCue>& SceneStack() const { return mStack; }
  std::size_t QueuedRequests() const { return mQueue.size(); }

private:
  void finishTop();  // exit, delete when owned, remove the top entry
  void leaveEntry(SceneCue& cue);

  std::vector<SceneCue> mStack;
  // A deque keeps every queued request in place while more are queued, so a
  // caller's parameter shell stays valid until the request is applied.
  std::deque<SceneCue> mQueue;
  bool mStackInUse = false;
  bool mQueueLocked = false;
  std::vector<IScene*> mOwned;
  bool mExiting = false;
  unsigned int mId;

  static std::vector<StateEvent> sEventStack;
};
