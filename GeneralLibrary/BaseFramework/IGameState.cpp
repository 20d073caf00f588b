/*
 * Plays a stack of scenes for one game state. PushScene only queues a request; Update finishes
 * exits at the top, moves the queue onto the stack, advances the top entry and then updates the
 * running ones, while Render draws from bottom to top. PopScene and a false result from OnUpdate
 * merely mark an entry, which a later Update takes away. Scene callbacks may change the stack or
 * leave the state, so scene pointers are kept in locals and compared with the top again after such
 * calls.
 */
#include "GeneralLibrary/BaseFramework/IGameState.h"

#include "GEBase/Trace.h"
#include "GeneralLibrary/BaseFramework/ScreenClear.h"

#include <algorithm>
#include <cstring>

namespace {
const char* const kSource = "BaseFramework/IGameState";

// Reports of misuse: category scope "all" for the one message.
#define STATE_REPORT(doBreak, useErrorFunc, ...)                     \
  do {                                                               \
    TraceCategoryGuard guard_(0xFFFFFFFFu);                          \
    trace(kSource, __LINE__, (doBreak), (useErrorFunc), false, __VA_ARGS__); \
  } while (0)
}  // namespace

// Static, so one stack serves every state; constructing, entering or destroying any state empties
// it.
std::vector<IGameState::StateEvent> IGameState::sEventStack;

// The copy constructor comes through here too. The parameter bytes are copied, so what the pusher
// wrote travels with the request from the queue to the stack.
SceneCue& SceneCue::operator=(const SceneCue& o) {
  scene = o.scene;
  action = o.action;
  state = o.state;
  owned = o.owned;
  std::memcpy(params, o.params, sizeof(params));
  reserved = 0;  // never carried over
  return *this;
}

IGameState::IGameState(unsigned int id) : mId(id) { sEventStack.clear(); }

IGameState::~IGameState() { sEventStack.clear(); }

// Scenes already freed through DeleteScene have left mOwned, so none is deleted twice here.
void IGameState::OnExitState() {
  for (IScene* scene : mOwned) delete scene;
  mOwned.clear();
}

bool IGameState::PushScene(int, ReservedAction, WDataStreamShell*, const StateEvent*) {
  return false;
}

// A scene that is not listed as owned is left alone. The entry is erased before the delete, so a
// second call for the same scene finds nothing to do.
void IGameState::DeleteScene(IScene* scene) {
  auto it = std::find(mOwned.begin(), mOwned.end(), scene);
  if (it == mOwned.end()) return;
  mOwned.erase(it);
  delete scene;
}

bool IGameState::PushScene(IScene* scene, ReservedAction action, bool deleteWhenRemoved,
                           WDataStreamShell* params, const StateEvent* event) {
  // Update walks the queue by index and clears it afterwards, so a request pushed by a callback
  // during that walk would be lost; it is refused instead.
  if (mQueueLocked) {
    STATE_REPORT(false, true, "IGameState::PushScene failed : new scene stack is locked!");
    return false;
  }
  if (!scene) {
    STATE_REPORT(false, true, "IGameState::PushScene failed : new scene is NULL!");
    return false;
  }
  SceneCue cue;
  cue.scene = scene;
  cue.action = action;
  cue.state = SCS_NotEntered;
  cue.owned = deleteWhenRemoved;
  mQueue.push_back(cue);
  // The shell points at the queued copy, not at the local cue, which dies on return. The caller
  // writes its 24 bytes after this call and before the next Update copies the request.
  if (params) {
    params->size = SceneCue::kParamSize;
    params->data = mQueue.back().params;
    params->position = 0;
  }
  if (deleteWhenRemoved) mOwned.push_back(scene);
  if (event) PushEvent(*event);
  return true;
}

bool IGameState::PopScene(IScene* scene, const StateEvent* event) {
  if (mStack.empty()) {
    STATE_REPORT(false, true, "IGameState::PopScene failed : scene stack is empty!");
    return false;
  }
  if (scene && mStack.back().scene != scene) {
    STATE_REPORT(false, true,
                 "IGameState::PopScene failed : caller is not equal to the top stack scene!");
    return false;
  }
  // Entries already leaving are skipped, so with A below B, both running, a first PopScene() marks
  // B and a second one in the same frame marks A.
  for (auto it = mStack.rbegin(); it != mStack.rend(); ++it) {
    if (it->state != SCS_NotEntered && it->state != SCS_TransitionOut) {
      it->state = SCS_TransitionOut;
      if (event) PushEvent(*event);
      return true;
    }
  }
  STATE_REPORT(false, true, "IGameState::PopScene failed : not found!");
  return false;
}

bool IGameState::PopAll(const StateEvent* event) {
  if (mStack.empty()) return false;
  for (SceneCue& cue : mStack) {
    if (cue.state != SCS_NotEntered && cue.state != SCS_TransitionOut) cue.state = SCS_TransitionOut;
  }
  if (event) PushEvent(*event);
  return true;
}

IScene* IGameState::GetCurrentScene() const { return mStack.empty() ? nullptr : mStack.back().scene; }

bool IGameState::PushEvent(const StateEvent& event) {
  if (sEventStack.size() >= kMaxEvents) return false;
  sEventStack.push_back(event);
  return true;
}

bool IGameState::PopEvent(StateEvent* out) {
  if (sEventStack.empty()) return false;
  if (out) *out = sEventStack.back();
  sEventStack.pop_back();
  return true;
}

bool IGameState::PopEvent(StateEvent& out, bool remove) {
  if (sEventStack.empty()) return false;
  out = sEventStack.back();
  if (remove) sEventStack.pop_back();
  return true;
}

void IGameState::ClearEvent() { sEventStack.clear(); }
unsigned IGameState::EventCount() { return static_cast<unsigned>(sEventStack.size()); }

// The events are cleared before the hook, so those pushed by OnEnterState survive.
void IGameState::EnterState() {
  mExiting = false;
  sEventStack.clear();
  OnEnterState();
}

// Removes the top entry after its exit; the scene's callbacks may have changed
// the stack meanwhile (ExitState), so the entry is found again afterwards.
void IGameState::finishTop() {
  IScene* scene = mStack.back().scene;
  bool owned = mStack.back().owned;
  scene->ExitScene();
  if (mStack.empty() || mStack.back().scene != scene) return;
  mStack.pop_back();
  if (owned) DeleteScene(scene);
}

void IGameState::Update(float dt) {
  mStackInUse = true;

  // 1. Finish the exit transitions at the top.
  while (!mStack.empty() && mStack.back().state == SCS_TransitionOut) {
    IScene* scene = mStack.back().scene;
    bool done = scene->OnProcessTransitionOut(dt);
    if (mStack.empty() || mStack.back().scene != scene) continue;
    // An exit still playing ends the frame here: the queue waits and no scene is updated until it
    // is done.
    if (!done) {
      mStackInUse = false;
      return;
    }
    finishTop();
  }

  // 2. Apply the queued requests, newest first, so the first request ends on top.
  mQueueLocked = true;
  for (std::size_t n = mQueue.size(); n > 0; --n) {
    if (n > mQueue.size()) break;  // the state was exited by a callback
    // Taken by value, because a callback that exits the state swaps the queue away.
    SceneCue request = mQueue[n - 1];
    if (!mStack.empty()) {
      SceneCue& top = mStack.back();
      if (request.action == RA_Replace) {
        IScene* scene = top.scene;
        bool owned = top.owned;
        if (top.state != SCS_NotEntered) scene->ExitScene();
        // The entry leaves the stack before its scene is deleted, and only if ExitScene left it on
        // top.
        if (!mStack.empty() && mStack.back().scene == scene) mStack.pop_back();
        if (owned) DeleteScene(scene);
      } else if (top.state == SCS_Running) {
        // The covered entry remembers how it was covered; step 4 and Render filter on this value.
        top.action = request.action;
        if (request.action == RA_Suspend || request.action == RA_SuspendDraw) {
          top.state = SCS_Suspended;
          top.scene->SuspendScene();
        }
      }
    }
    if (n > mQueue.size()) break;
    mStack.push_back(request);
  }
  mQueue.clear();
  mQueueLocked = false;

  // 3. Advance the top entry one step.
  if (!mStack.empty()) {
    SceneCue& top = mStack.back();
    IScene* scene = top.scene;
    // On top again, an entry is updated and drawn whatever it was covered with: 0 (RA_Suspend)
    // becomes 3.
    top.action = RA_UpdateDraw;
    switch (top.state) {
      case SCS_NotEntered: {
        RDataStreamShell shell;
        shell.size = SceneCue::kParamSize;
        shell.data = top.params;
        shell.position = 0;
        // Set before the callback, so that a PopScene made inside EnterScene finds an entered
        // scene it can mark.
        top.state = SCS_TransitionIn;
        scene->EnterScene(shell);
        mStackInUse = false;
        return;
      }
      case SCS_TransitionIn:
        if (scene->OnProcessTransitionIn(dt) && !mStack.empty() && mStack.back().scene == scene)
          mStack.back().state = SCS_Running;
        break;
      case SCS_Suspended:
        // Running from here on, so the resumed scene already gets its OnUpdate in step 4 of this
        // frame.
        top.state = SCS_Running;
        scene->ResumeScene();
        break;
      case SCS_TransitionOut:
        if (scene->OnProcessTransitionOut(dt) && !mStack.empty() && mStack.back().scene == scene)
          finishTop();
        break;
      default:
        break;
    }
  }

  // 4. Update the running entries, bottom to top.
  for (std::size_t i = 0; i < mStack.size(); ++i) {
    SceneCue& cue = mStack[i];
    if ((cue.action != RA_Update && cue.action != RA_UpdateDraw) || cue.state != SCS_Running) continue;
    IScene* scene = cue.scene;
    bool keep = scene->OnUpdate(dt);
    if (!keep && i < mStack.size() && mStack[i].scene == scene) mStack[i].state = SCS_TransitionOut;
  }
  mStackInUse = false;
}

void IGameState::Render() {
  mStackInUse = true;
  OnBeginRender();
  if (mStack.empty()) {
    frameClearScreen();
  } else {
    bool clearNeeded = true;
    for (std::size_t i = 0; i < mStack.size(); ++i) {
      const SceneCue& cue = mStack[i];
      if (cue.action != RA_SuspendDraw && cue.action != RA_UpdateDraw) continue;
      IScene* scene = cue.scene;
      switch (cue.state) {
        case SCS_TransitionIn:
          if (scene->OnRenderTransitionIn()) clearNeeded = false;
          break;
        case SCS_Running:
        case SCS_Suspended:
          // A running or suspended scene decides anew, overriding the entries below it, while a
          // transition can only lift the need to clear.
          clearNeeded = !scene->OnRender();
          break;
        case SCS_TransitionOut:
          if (scene->OnRenderTransitionOut()) clearNeeded = false;
          break;
        default:
          break;
      }
    }
    if (clearNeeded) frameClearScreen();
  }
  OnEndRender();
  mStackInUse = false;
}

bool IGameState::InputMsgHandler(const InputMessage& msg) {
  if (!mQueue.empty()) return true;  // a scene change is pending: swallow
  if (mStack.empty() || mStack.back().state != SCS_Running) return false;
  mStackInUse = true;
  bool handled = mStack.back().scene->InputMsgHandler(msg);
  mStackInUse = false;
  return handled;
}

// A request that was never entered gets CleanScene without ExitScene.
void IGameState::leaveEntry(SceneCue& cue) {
  IScene* scene = cue.scene;
  if (cue.state != SCS_NotEntered) scene->ExitScene();
  scene->CleanScene();
  if (cue.owned) DeleteScene(scene);
}

void IGameState::ExitState() {
  mExiting = true;
  if (mStack.empty()) return;
  if (mStackInUse || mQueueLocked)
    STATE_REPORT(true, false, "IGameState::ExitState failed : stack is locked!");
  // Take the entries out first: scene callbacks must not see half-exited ones.
  std::vector<SceneCue> stack;
  std::deque<SceneCue> queue;
  // Callbacks now find an empty stack and queue, which is what the size checks in Update detect.
  stack.swap(mStack);
  queue.swap(mQueue);
  for (SceneCue& cue : stack) leaveEntry(cue);
  for (SceneCue& cue : queue) leaveEntry(cue);
  // Drops what the callbacks pushed meanwhile; owned scenes among it are still in mOwned and are
  // freed by OnExitState.
  mStack.clear();
  mQueue.clear();
  OnExitState();
  sEventStack.clear();
}
