/*
 * Keeps one pointer for each link, which its setter replaces and its getter returns, so a later
 * registration displaces the earlier one and null removes it.
 */
#include "DataBase/BookContentLinks.h"

#include "GEBase/ContentPath.h"

namespace BookContentLinks {
namespace {
IBookEngineLink* gEngine = nullptr;
ICurriculaLink* gCurricula = nullptr;
IActivityArchiveLink* gActivityArchive = nullptr;
}  // namespace

void SetEngine(IBookEngineLink* link) { gEngine = link; }
IBookEngineLink* Engine() { return gEngine; }
void SetCurricula(ICurriculaLink* link) { gCurricula = link; }
ICurriculaLink* Curricula() { return gCurricula; }
void SetActivityArchive(IActivityArchiveLink* link) { gActivityArchive = link; }
IActivityArchiveLink* ActivityArchive() { return gActivityArchive; }

std::string BookBasePath() { return gEngine ? gEngine->GetBookBasePath() : std::string(); }

bool BookPath(const std::string& relative, std::string& out, const char* namedBy) {
  if (!contentpath::join(BookBasePath(), relative, out, namedBy)) return false;
  // Runs after the join, so backslashes in the base path are turned as well as those in the
  // authored part.
  for (char& c : out)
    if (c == '\\') c = '/';
  return true;
}
}  // namespace BookContentLinks
