#pragma once
// General finite-state machine. States are objects with enter, exit and
// per-frame hooks, known by an integer id; the machine owns them, runs the
// current one each step and changes state when the current state asks for
// another id or when the owner forces a switch. A machine is itself a state,
// so machines nest.
#include <map>

class FSMState {
public:
  explicit FSMState(int id = 0) : mStateID(id) {}
  virtual ~FSMState() = default;

  virtual void enter() {}
  virtual void exit() {}
  virtual void update(float dt) { (void)dt; }
  virtual void init() {}
  // The id of the state wanted next; 0 by default.
  virtual int checkTransitions(float dt) {
    (void)dt;
    return 0;
  }

  int getStateID() const { return mStateID; }

  int mStateID;
};

class FSMMachine : public FSMState {
public:
  explicit FSMMachine(int id = 0) : FSMState(id) {}
  ~FSMMachine() override;
  FSMMachine(const FSMMachine&) = delete;
  FSMMachine& operator=(const FSMMachine&) = delete;

  // One step: enters the default state when none is current, follows the
  // current state's wish (not on the step that entered the default), then
  // updates the current state.
  void update(float dt) override;

  // Takes ownership of s unless its id is already taken (then the caller keeps
  // it and false is returned). Null is ignored.
  virtual bool addState(FSMState* s);
  virtual void setDefaultState(FSMState* s) { mDefaultState = s; }
  // No current state: the next update enters the default state again.
  virtual void reset() {
    mCurrentState = nullptr;
    mNextState = nullptr;
  }
  virtual bool transitionState(int id);

  // Forced change. Exits the current state and enters the target when both
  // exist and differ; with no current state (or the target current already)
  // the target just becomes current, without enter or exit.
  bool switchState(int id);

  FSMState* getState(int id) const;
  FSMState* getCurrentState() const { return mCurrentState; }
  FSMState* getPreviousState() const { return mPreviousState; }
  FSMState* getDefaultState() const { return mDefaultState; }
  int stateCount() const { return (int)mStates.size(); }

protected:
  // Leaves the current state (which must exist) for target.
  void changeTo(FSMState* target);

  std::map<int, FSMState*> mStates;
  FSMState* mPreviousState = nullptr;
  FSMState* mCurrentState = nullptr;
  FSMState* mDefaultState = nullptr;
  FSMState* mNextState = nullptr;
};
