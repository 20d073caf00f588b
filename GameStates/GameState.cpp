/*
 * Ties the book scene's lifetime to this state, and saves while that scene still exists.
 */
#include "GameStates/GameState.h"

#include "GameStates/GameScene.h"
#include "IStage/ISCore.h"

void GameState::OnEnterState() { PushScene(new GameScene(), RA_Suspend, true, nullptr, nullptr); }

void GameState::OnExitState() {
  ISCore_SaveAll();
  IGameState::OnExitState();  // frees the scene it owns
}
