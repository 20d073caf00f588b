#include "MiniGames/MiniGameFactory.h"
#include "MiniGames/RobotPuzzle.h"
#include "MiniGames/StepByStep.h"
#include "MiniGames/ZeroGravityGame.h"

#include "GEBase/Trace.h"
#include "MiniGames/DrawAndRecord/DrawAndRecord.h"

#include <cstring>

namespace {

using Creator = IMiniGameBase* (*)(const IMiniGameBase::ParamMap&, void*);
using Pictures = std::vector<std::string> (*)();

template <class Game>
IMiniGameBase* make(const IMiniGameBase::ParamMap& params, void* scene) {
  return new Game(params, scene);
}

struct GameKind {
  const char* name;
  // True for the names the title has a game for.
  bool hasClass;
  // Null while that game is not part of the build yet.
  Creator create;
  // What the game decodes as it starts; null for nothing.
  Pictures pictures = nullptr;
};

// In the order the names are compared; the names without a class are kinds the
// configuration may mention that this title never plays.
const GameKind kGameKinds[] = {
    {"AirportChase", false, nullptr},
    {"WorldMobileWorld", false, nullptr},
    {"StepByStep2", true, &make<sbs::StepByStep>},
    {"ZeroGravity", true, &make<zgg::ZeroGravityGame>},
    {"TopRace", false, nullptr},
    {"CatchObject", false, nullptr},
    {"WhackAMole", false, nullptr},
    {"TolloTrainTrip", false, nullptr},
    {"PumpAGauge", false, nullptr},
    {"Climb", false, nullptr},
    {"DrawAndRecord", true, &make<DrawAndRecord>, &DrawAndRecord::PicturePaths},
    {"Puzzle", true, &make<Game>},
};

const GameKind* findKind(const char* name) {
  if (name == nullptr) return nullptr;
  for (const GameKind& kind : kGameKinds)
    if (std::strcmp(kind.name, name) == 0) return &kind;
  return nullptr;
}

}  // namespace

IMiniGameBase* MiniGameFactory::createMiniGame(const char* name, const IMiniGameBase::ParamMap& params,
                                               void* scene) {
  const GameKind* kind = findKind(name);
  if (kind == nullptr) return nullptr;
  if (kind->create != nullptr) return kind->create(params, scene);
  if (kind->hasClass) GE_TRACE("MiniGameFactory", "Mini-game %s is not built yet\n", name);
  return nullptr;
}

std::vector<std::string> MiniGameFactory::picturesOf(const char* name) const {
  const GameKind* kind = findKind(name);
  return kind != nullptr && kind->create != nullptr && kind->pictures != nullptr ? kind->pictures()
                                                                                 : std::vector<std::string>{};
}

bool MiniGameFactory::destroyMiniGame(IMiniGameBase* game) {
  delete game;
  return true;
}
