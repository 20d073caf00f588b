#pragma once
// The book's only game state: entering it pushes the book scene; leaving it
// saves the player archive.
#include "GeneralLibrary/BaseFramework/IGameState.h"

class GameState : public IGameState {
public:
  GameState() : IGameState(0) {}
  void OnEnterState() override;
  void OnExitState() override;
};
