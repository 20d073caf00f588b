#pragma once
// The content readers of this folder call into the book engine, the curricula
// and the player archive, which are built above them (or beside them) and
// start later. Each of those registers its link here when it starts; tests
// register doubles. With nothing registered the readers carry on without the
// service: no book base path, no curricula, every page turn refused.
#include "DataBase/PageTurningPair.h"

#include <string>

class CurriculaBase;
class SpreadResource;

// What the readers need of the book engine.
class IBookEngineLink {
public:
  virtual ~IBookEngineLink() = default;
  // Folder of the book-structure file with its trailing '/'; authored paths
  // (curricula, thumbnails) are relative to it.
  virtual std::string GetBookBasePath() const = 0;
  // The spread description at `index` of the open book, null outside it.
  virtual SpreadResource* GetSpreadResource(int index) const = 0;
  // Offers that page to the engine, which turns to it or refuses it (false).
  virtual bool OfferPage(const PageTurningPair& pair) = 0;
};

// What the spread reader needs of the curricula cache. The curriculum stays
// owned by the cache; the reader only passes the pointer through.
class ICurriculaLink {
public:
  virtual ~ICurriculaLink() = default;
  // The cache's one curriculum for `path` (made for `typeKey` on first use),
  // or null for a type key without a curriculum class.
  virtual CurriculaBase* Create(const std::string& typeKey, const std::string& path) = 0;
  virtual std::string GetLoggingCode(const CurriculaBase& curriculum) const = 0;
  virtual void SetLoggingCode(CurriculaBase& curriculum, const std::string& code) = 0;
  virtual void SetRandomAnswer(CurriculaBase& curriculum, bool random) = 0;
};

// What the spread reader needs of the player archive.
class IActivityArchiveLink {
public:
  virtual ~IActivityArchiveLink() = default;
  // Registers the curriculum with the archive's level record (made when
  // missing) so its progress is saved with it; the record's block index, or
  // -1 when every block is taken.
  virtual int AttachActivityCurriculum(CurriculaBase& curriculum) = 0;
};

namespace BookContentLinks {
// The registered links (not owned), null while none is registered.
void SetEngine(IBookEngineLink* link);
IBookEngineLink* Engine();
void SetCurricula(ICurriculaLink* link);
ICurriculaLink* Curricula();
void SetActivityArchive(IActivityArchiveLink* link);
IActivityArchiveLink* ActivityArchive();

// The engine's book base path, empty while no engine is registered.
std::string BookBasePath();
// An authored path relative to the book: every backslash turned into '/', with the
// book base path in front. False (out empty, a trace naming the path and
// `namedBy`) when the result leads out of the title folder.
bool BookPath(const std::string& relative, std::string& out, const char* namedBy);
}  // namespace BookContentLinks
