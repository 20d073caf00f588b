/*
 * Default behaviour for mini-games: mouse presses and state changes go through the optional state
 * machine, while parameter lookups search either a caller's map or the game's own copy.
 */
#include "MiniGames/MiniGameBase.h"

#include "GEBase/FSM.h"
#include "GEBase/Trace.h"
#include "UserArchive/ArchiveMess.h"
#include "UserArchive/PlayerProfile.h"

bool HasCurrentMiniGamePlayed() {
  return GetTitleArchiver()->data_of<ArchiveMess>()->IsCurrentMiniGamePlayed();
}

int IMiniGameBase::mouseDown(MouseEventArgs&) {
  if (mStateMachine == nullptr) return kGeneralFailure;
  FSMState* current = mStateMachine->getCurrentState();
  // The state test comes first, so the archive is consulted only in state 2; swichState is
  // virtual, so a game's override decides between 1 and 0.
  if (current != nullptr && current->getStateID() == 2 && HasCurrentMiniGamePlayed()) return swichState(3) ? 1 : 0;
  return 0;
}

bool IMiniGameBase::swichState(int id) {
  if (mStateMachine == nullptr) return false;
  return mStateMachine->switchState(id);
}

bool IMiniGameBase::getParam(const ParamMap& params, const std::string& key, std::string& value) {
  auto it = params.find(key);
  if (it == params.end()) {
    GE_TRACE("MiniGameBase", "Parameter[%s] not found!\n", key.c_str());
    return false;
  }
  value = it->second;
  return true;
}

std::string IMiniGameBase::getParam(const std::string& key) const {
  std::string value;
  // A miss leaves value empty, so a parameter stored as an empty string looks the same as a
  // missing one; hasParam tells them apart.
  getParam(mParams, key, value);
  return value;
}

bool IMiniGameBase::hasParam(const std::string& key, std::string* value) const {
  auto it = mParams.find(key);
  if (it == mParams.end()) return false;
  if (value != nullptr) *value = it->second;
  return true;
}

bool IMiniGameBase::hasParam(const ParamMap& params, const std::string& key) {
  return params.count(key) != 0;
}
