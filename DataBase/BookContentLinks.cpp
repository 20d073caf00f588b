#include "DataBase/BookContentLinks.h"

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

std::string BookPath(const std::string& relative) {
  std::string path = BookBasePath() + relative;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}
}  // namespace BookContentLinks
