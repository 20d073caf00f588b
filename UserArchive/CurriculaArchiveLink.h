#pragma once
// Attaches the curricula the spread reader creates to the level record of
// the title's save file, so their progress is saved with it. Registered as
// the reader's IActivityArchiveLink when the title starts.
#include "DataBase/BookContentLinks.h"

class ArchiveLevel;

class CurriculaArchiveLink : public IActivityArchiveLink {
public:
  // The record to attach to; null means the title profile's level record.
  explicit CurriculaArchiveLink(ArchiveLevel* record = nullptr) : mRecord(record) {}
  int AttachActivityCurriculum(CurriculaBase& curriculum) override;

private:
  ArchiveLevel* mRecord;
};

// The link the title registers.
CurriculaArchiveLink& TitleCurriculaArchiveLink();
