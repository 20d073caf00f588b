#pragma once
// Builds the mini-game of a configured type name. Names are compared exactly;
// a name without a class of its own gives null, and the page then runs no
// game.
#include "GEBase/Singleton.h"
#include "MiniGames/MiniGameBase.h"

class MiniGameFactory : public Singleton<MiniGameFactory, Tag_Singleton_Auto> {
public:
  // scene: the hosting page's scene root node (a FlashGroupNode); the game
  // keeps the pointer and copies params.
  IMiniGameBase* createMiniGame(const char* name, const IMiniGameBase::ParamMap& params, void* scene);
  // Deletes the game (null is allowed); always true.
  bool destroyMiniGame(IMiniGameBase* game);
};
