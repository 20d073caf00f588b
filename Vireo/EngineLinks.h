#pragma once
// The hooks through which lower folders reach the book engine: the stage
// services' book services, the reading path's and spread reader's engine
// link and the sliding-phoneme database's book identity. The engine installs
// them when it is made and removes them when it goes.
#include <string>

namespace Vireo {

void RegisterEngineLinks();
void UnregisterEngineLinks();

// The reading services of the story-text nodes, the curricula's engine and
// usage log and the tapped-word player's badge check (EngineServices.cpp);
// part of the links above.
void RegisterEngineServices();
void UnregisterEngineServices();

// "words.dt" with "FR" -> "words_FR.dt"; a name without extension gets the
// code at its end.
std::string InsertLanguageCode(const std::string& path, const std::string& language);

}  // namespace Vireo
