#include "UserArchive/BadgeScriptFunctions.h"

#include "UserArchive/EngineArchiveLink.h"
#include "Vireo/WqEngine.h"

// The book engine's badge globals, on the archive the engine uses (the
// title's profile unless another link is registered).
void RegisterBadgeScriptFunctions(lua_State* L) {
  TitleEngineArchiveLink();  // linked in, so it registers itself
  Vireo::WqEngine::RegisterBadgeFunctions(L);
}
