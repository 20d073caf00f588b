#pragma once
// Creates the activity a page's activity-type key names. The same keys pick
// the curriculum class (CurriculaFactory); the table is in ActivityFactory.cpp.
#include "Activities/ActivityBase.h"
#include "GEBase/Singleton.h"

#include <string>

class ActivityFactory : public Singleton<ActivityFactory, Tag_Singleton_Manual> {
public:
  // A new activity for the key, owned by the caller until it is given back
  // through Destroy; null (traced) for a key outside the table and for an
  // activity that this build does not hold.
  ActivityBase* Create(std::string key);
  // Calls the activity's Destroy, then deletes it. Must not be null.
  void Destroy(ActivityBase* activity);

  // The table's keys in the order Create tests them.
  static int KeyCount();
  static const char* KeyAt(int index);
};
