#pragma once
// Creates the curriculum of an activity from its type key and file path, and
// shares one curriculum per path among all pages of the book. The curricula
// live as long as the process. The factory is the spread reader's curricula
// link (BookContentLinks): it registers itself when the title starts.
#include "DataBase/BookContentLinks.h"
#include "DataBase/Curriculum/CurriculaBase.h"
#include "GEBase/Singleton.h"

#include <map>
#include <string>

class CurriculaFactory : public ICurriculaLink, public Singleton<CurriculaFactory, Tag_Singleton_Auto> {
public:
  // The curriculum cached for `path`, or a new one of the class `key` names.
  // Null for a null argument, for a key without a curriculum class, and for a
  // path cached under another activity type (a page must not run a bank read
  // for another activity).
  static CurriculaBase* Create(const char* key, const char* path);

  // The activity type a key selects; false for an unknown key.
  static bool TypeOfKey(const char* key, Vireo::EActivityType& type);
  // Number of cached curricula.
  static std::size_t CachedCount();

  // The spread reader's link.
  CurriculaBase* Create(const std::string& typeKey, const std::string& path) override;
  std::string GetLoggingCode(const CurriculaBase& curriculum) const override;
  void SetLoggingCode(CurriculaBase& curriculum, const std::string& code) override;
  void SetRandomAnswer(CurriculaBase& curriculum, bool random) override;

  // Puts the factory in as the spread reader's curricula link.
  static void RegisterLink();
};
