/*
 * Registers the title's link during static initialization and forwards each curriculum to a level
 * record, looked up only at the attach when none was given to the constructor.
 */
#include "UserArchive/CurriculaArchiveLink.h"

#include "DataBase/Curriculum/CurriculaBase.h"
#include "UserArchive/ArchiveLevel.h"

namespace {
[[maybe_unused]] const bool kLinkRegistered =
    (BookContentLinks::SetActivityArchive(&TitleCurriculaArchiveLink()), true);
}  // namespace

int CurriculaArchiveLink::AttachActivityCurriculum(CurriculaBase& curriculum) {
  ArchiveLevel* record = mRecord ? mRecord : GetTitleArchiver()->data_of<ArchiveLevel>();
  return record->AttachActivityCurriculum(&curriculum);
}

CurriculaArchiveLink& TitleCurriculaArchiveLink() {
  static CurriculaArchiveLink link;
  return link;
}
