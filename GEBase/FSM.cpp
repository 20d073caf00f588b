/*
 * Keeps states in a map by id and runs one at a time. Each update asks the current state which id
 * it wants, swaps if that id is found, then updates whichever state is current. A default must be
 * set before the first update with states.
 */
#include "GEBase/FSM.h"

#include "GEBase/Assert.h"
#include "GEBase/Profiler.h"

FSMMachine::~FSMMachine() {
  for (auto& entry : mStates) delete entry.second;
  mStates.clear();
}

bool FSMMachine::addState(FSMState* s) {
  if (!s) return false;
  return mStates.emplace(s->mStateID, s).second;
}

FSMState* FSMMachine::getState(int id) const {
  auto it = mStates.find(id);
  return it == mStates.end() ? nullptr : it->second;
}

bool FSMMachine::transitionState(int id) {
  auto it = mStates.find(id);
  if (it == mStates.end()) return false;
  mNextState = it->second;
  return true;
}

void FSMMachine::changeTo(FSMState* target) {
  mCurrentState->exit();
  mPreviousState = mCurrentState;
  // Set before enter(), so the target already finds itself current there.
  mCurrentState = target;
  target->enter();
}

bool FSMMachine::switchState(int id) {
  FSMState* target = getState(id);
  if (!target) return false;
  if (mCurrentState && mCurrentState != target)
    changeTo(target);
  else
    mCurrentState = target;
  return true;
}

void FSMMachine::update(float dt) {
  CProfileSample sample("virtual void FSMMachine::update(real)");
  if (mStates.empty()) return;
  int currentId = -1;
  if (mCurrentState) {
    currentId = mCurrentState->mStateID;
  } else {
    GE_ASSERT_MSG(mDefaultState, "a state machine with states needs a default state",
                  "GEBase/FSM", __LINE__);
    mCurrentState = mDefaultState;
    mCurrentState->enter();
  }
  int wanted = mCurrentState->checkTransitions(dt);
  // An unknown id changes nothing: state 2 wanting 7, with no 7 added, keeps running. After
  // entering the default, currentId is still -1, so the wish is dropped.
  if (currentId != -1 && wanted != currentId && transitionState(wanted) && mNextState) changeTo(mNextState);
  mCurrentState->update(dt);
}
