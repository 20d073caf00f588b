#pragma once
// Builds the mini-game of a configured type name. Names are compared exactly;
// a name without a class of its own gives null, and the page then runs no
// game.
#include "GEBase/Singleton.h"
#include "MiniGames/MiniGameBase.h"

#include <string>
#include <vector>

class MiniGameFactory : public Singleton<MiniGameFactory, Tag_Singleton_Auto> {
public:
  // scene: the hosting page's scene root node (a FlashGroupNode); the game
  // keeps the pointer and copies params.
  IMiniGameBase* createMiniGame(const char* name, const IMiniGameBase::ParamMap& params, void* scene);
  // Deletes the game (null is allowed); always true.
  bool destroyMiniGame(IMiniGameBase* game);
  // The pictures a game of this name decodes as it starts, each by the path
  // it loads (none for a name without a game), so that they can be decoded
  // ahead, with the page that hosts the game.
  std::vector<std::string> picturesOf(const char* name) const;
};
