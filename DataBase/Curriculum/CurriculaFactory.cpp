/*
 * Turns an activity's type key and file path into a curriculum object, sharing one object per
 * path. Create finds the key in a fixed table, then looks the path up in a process-wide cache;
 * only a miss runs the row's maker, sets the path and stores the result. The string overload
 * forwards to that function, and the logging-code and random-answer methods pass straight through
 * to the curriculum they are given. A namespace-scope initialiser registers the singleton with
 * BookContentLinks.
 */
#include "DataBase/Curriculum/CurriculaFactory.h"

#include "DataBase/Curriculum/Curricular_BinaryChoice.h"
#include "DataBase/Curriculum/Curricular_DragAndDrop.h"
#include "DataBase/Curriculum/Curricular_EOB.h"
#include "DataBase/Curriculum/Curricular_LetterTracing.h"
#include "DataBase/Curriculum/Curricular_Marksman.h"
#include "DataBase/Curriculum/Curricular_ShakeAndDrag.h"
#include "DataBase/Curriculum/Curricular_Strandfall.h"
#include "DataBase/Curriculum/Curricular_WordBuilder.h"
#include "GEBase/Trace.h"

#include <cstring>

namespace {

const char* const kSource = "DataBase/Curriculum/CurriculaFactory.cpp";

using Maker = CurriculaBase* (*)();

// Gives every curriculum class a plain function of one signature, so a table row can hold its
// constructor as a pointer.
template <class T>
CurriculaBase* make() {
  return new T();
}

struct KeyRow {
  const char* key;
  Vireo::EActivityType type;
  Maker maker;
};

// Tested in this order; the set of keys is the activity factory's.
const KeyRow kKeys[] = {
    {"eAT_EOB", Vireo::EACTS_ENDOFBOOK, &make<Curricular_EOB>},
    {"eAT_ShakeAndDrag", Vireo::EACTS_SHAKEANDDRAG, &make<Curricular_ShakeAndDrag>},
    {"eAT_Marksman", Vireo::EACTS_MARKSMAN, &make<Curricular_Marksman>},
    {"eAT_Strandfall", Vireo::EACTS_STRANDFALL, &make<Curricular_Strandfall>},
    {"eAT_WordBuild", Vireo::EACTS_WORDBUILD, &make<Curricular_WordBuilder>},
    {"eAT_DragAndDrop", Vireo::EACTS_DRAGANDDROP, &make<Curricular_DragAndDrop>},
    {"eAT_LetterTracing", Vireo::EACTS_LETTERTRACING, &make<Curricular_LetterTracing>},
    {"eAT_BinaryChoice", Vireo::kBinaryChoiceType, &make<Curricular_BinaryChoice>},
};

// Needs a non-null key, since strcmp reads it; both callers test for null first.
const KeyRow* findKey(const char* key) {
  for (const KeyRow& row : kKeys)
    if (std::strcmp(row.key, key) == 0) return &row;
  return nullptr;
}

// One curriculum per path (byte-wise, so letter case matters). Never freed:
// pages keep the pointers for the life of the process.
std::map<std::string, CurriculaBase*>& flyShareMap() {
  // Built on the first call, so it is ready even when that call comes from another static
  // initialiser.
  static auto* map = new std::map<std::string, CurriculaBase*>();
  return *map;
}

// The title's spread reader finds the factory without knowing it.
[[maybe_unused]] const bool kLinkRegistered = (CurriculaFactory::RegisterLink(), true);

}  // namespace

void CurriculaFactory::RegisterLink() { BookContentLinks::SetCurricula(&instance()); }

bool CurriculaFactory::TypeOfKey(const char* key, Vireo::EActivityType& type) {
  const KeyRow* row = key ? findKey(key) : nullptr;
  if (row) type = row->type;
  return row != nullptr;
}

std::size_t CurriculaFactory::CachedCount() { return flyShareMap().size(); }

CurriculaBase* CurriculaFactory::Create(const char* key, const char* path) {
  if (!key || !path) return nullptr;
  // Looked up before the cache because a cached path must also match the key's type.
  const KeyRow* row = findKey(key);
  auto& cache = flyShareMap();
  auto cached = cache.find(path);
  if (cached != cache.end()) {
    // For example, a path first created with "eAT_EOB" and then requested with "eAT_Marksman"
    // yields null, as does an unknown key. The cached curriculum stays in place.
    if (!row || cached->second->GetType() != row->type) {
      GE_TRACE(kSource, "CurriculaFactory: \"%s\" is a curriculum of type %d, not one for \"%s\"", path,
               static_cast<int>(cached->second->GetType()), key);
      return nullptr;
    }
    return cached->second;
  }
  if (!row || !row->maker) {
    GE_TRACE(kSource, "CurriculaFactory: no curriculum class for \"%s\" (%s)", key, path);
    return nullptr;
  }
  CurriculaBase* curriculum = row->maker();
  // The path is set once, before the object is cached; later calls return the same pointer without
  // setting it again.
  curriculum->SetCurriculaPath(path);
  cache.emplace(path, curriculum);
  return curriculum;
}

CurriculaBase* CurriculaFactory::Create(const std::string& typeKey, const std::string& path) {
  return Create(typeKey.c_str(), path.c_str());
}

std::string CurriculaFactory::GetLoggingCode(const CurriculaBase& curriculum) const { return curriculum.GetCode(); }

void CurriculaFactory::SetLoggingCode(CurriculaBase& curriculum, const std::string& code) {
  curriculum.SetCode(code);
}

void CurriculaFactory::SetRandomAnswer(CurriculaBase& curriculum, bool random) {
  curriculum.SetRandomAnswer(random);
}
