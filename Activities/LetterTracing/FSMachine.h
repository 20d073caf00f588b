#pragma once
// A small state machine of polymorphic states over a state enumeration. A
// state asks to move on by returning another id from checkTrans_impl; the
// switch happens at the start of the next tick (onExit of the old state,
// onEnter of the new one, then its first onUpdate, all in that tick). The
// machine is a state itself and owns the states it holds.
#include <map>

// An argument for the state being entered: released (when owned) and cleared
// at every state entry.
struct StateEnterParam {
  void* mArg = nullptr;
  bool mOwned = false;
  void (*mRelease)(void*) = nullptr;

  StateEnterParam() = default;
  StateEnterParam(const StateEnterParam&) = delete;
  StateEnterParam& operator=(const StateEnterParam&) = delete;
  ~StateEnterParam() { release(); }
  void clear() {
    release();
    mArg = nullptr;
    mOwned = false;
    mRelease = nullptr;
  }

private:
  void release() {
    if (mArg && mOwned && mRelease) mRelease(mArg);
  }
};

template <class StateEnum, class Arg, class Owner>
class tFSMachine;

template <class StateEnum, class Arg, class Owner>
class tFSMState {
public:
  using Machine = tFSMachine<StateEnum, Arg, Owner>;

  tFSMState(StateEnum id, Machine* machine) : mStateId(id), mMachine(machine) {}
  virtual ~tFSMState() = default;
  tFSMState(const tFSMState&) = delete;
  tFSMState& operator=(const tFSMState&) = delete;

  virtual void onEnter() {}
  virtual void onExit() {}
  virtual void onUpdate(const Arg& arg) {}
  virtual void onRender() {}
  virtual bool onInit() { return true; }
  virtual void onDestroy() {}
  // The id of the state to enter next; the own id stays.
  virtual StateEnum checkTrans_impl() const { return mStateId; }

  StateEnum GetStateId() const { return mStateId; }
  Machine* GetMachine() const { return mMachine; }

protected:
  StateEnum mStateId;
  Machine* mMachine;
};

template <class StateEnum, class Arg, class Owner>
class tFSMachine : public tFSMState<StateEnum, Arg, Owner> {
public:
  using State = tFSMState<StateEnum, Arg, Owner>;

  tFSMachine() : State(StateEnum(), nullptr) {}
  ~tFSMachine() override { Clear(); }

  // Takes the state; a second state of an id already held is deleted at once.
  bool AddState(State* state) {
    if (!state) return false;
    if (!mStates.emplace(state->GetStateId(), state).second) {
      delete state;
      return false;
    }
    return true;
  }
  void SetInitState(StateEnum id) {
    auto it = mStates.find(id);
    mInitState = it == mStates.end() ? nullptr : it->second;
  }
  void SetOwner(Owner* owner) { mOwner = owner; }
  Owner* GetOwner() const { return mOwner; }
  State* GetCurState() const { return mCurState; }
  State* GetPrevState() const { return mPrevState; }
  State* GetPendingState() const { return mPendingState; }
  State* GetState(StateEnum id) const {
    auto it = mStates.find(id);
    return it == mStates.end() ? nullptr : it->second;
  }
  // Forgets the current and pending states without calling them.
  void ResetStates() {
    mCurState = nullptr;
    mPendingState = nullptr;
  }
  // Deletes every state.
  void Clear() {
    ResetStates();
    mPrevState = nullptr;
    mInitState = nullptr;
    std::map<StateEnum, State*> states;
    states.swap(mStates);
    for (auto& entry : states) delete entry.second;
  }

  void onRender() override {
    if (mCurState) mCurState->onRender();
  }
  bool onInit() override {
    for (auto& entry : mStates)
      if (!entry.second->onInit()) return false;
    if (!mInitState && !mStates.empty()) mInitState = mStates.begin()->second;
    return true;
  }
  void onDestroy() override {
    for (auto& entry : mStates) entry.second->onDestroy();
  }

  // One tick: a pending switch (or, the first time, the initial state), the
  // current state's update, then its request for the next state.
  void Tick(const Arg& arg) {
    this->onUpdate(arg);
    if (mStates.empty()) return;
    if (mPendingState) {
      if (mCurState) mCurState->onExit();
      mPrevState = mCurState;
      mCurState = mPendingState;
      mPendingState = nullptr;
      mCurState->onEnter();
      mEnterParam.clear();
      if (mCurState) mCurState->onUpdate(arg);
    } else if (mCurState) {
      mCurState->onUpdate(arg);
    } else {
      mCurState = mInitState;
      if (!mCurState) return;
      mCurState->onEnter();
      mEnterParam.clear();
      if (mCurState) mCurState->onUpdate(arg);
    }
    // A state's entry may have reset the machine (its owner pushed down).
    if (!mCurState) return;
    const StateEnum next = mCurState->checkTrans_impl();
    if (next == mCurState->GetStateId()) return;
    auto it = mStates.find(next);
    if (it != mStates.end()) mPendingState = it->second;
  }

private:
  State* mPrevState = nullptr;
  State* mCurState = nullptr;
  State* mInitState = nullptr;
  State* mPendingState = nullptr;
  Owner* mOwner = nullptr;
  std::map<StateEnum, State*> mStates;
  StateEnterParam mEnterParam;
};
