#include "deviceplatform/GameState.h"

CGameStateBase::~CGameStateBase() = default;

CGameStateHandler::CGameStateHandler() = default;
// The current state leaves with the handler, so what it holds goes before the
// application deletes it.
CGameStateHandler::~CGameStateHandler() {
  if (mCurrent) mCurrent->Exit();
}

void CGameStateHandler::Request(CGameStateBase* state, void* userData) {
  mRequested = state;
  mUserData = userData;
}

void CGameStateHandler::Run() {
  if (mRequested) {
    CGameStateBase* next = mRequested;
    mRequested = nullptr;
    if (mCurrent && mCurrent != next) mCurrent->Exit();
    mCurrent = next;
    mCurrent->Enter(mUserData);
    return;
  }
  if (mCurrent) mCurrent->Update(this);
}
