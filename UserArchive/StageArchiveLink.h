#pragma once
// The player archive as the stage context saves into it: the reading
// position goes to the miscellaneous record, the save writes "Book.dat".
// The title's link registers itself with the stage services.
#include "IStage/ISReadingServices.h"

class PlayerProfile;

class StageArchiveLink : public IStage::ISPlayerArchive {
public:
  // The profile to save into; null means the title's own (GetTitleArchiver).
  explicit StageArchiveLink(PlayerProfile* profile = nullptr) : mProfile(profile) {}
  void StorePosition(int spreadIndex, int pageIndex, const bool* pageFlag) override;
  void Save() override;

private:
  PlayerProfile* profile();
  PlayerProfile* mProfile;
};

// The link the title registers.
StageArchiveLink& TitleStageArchiveLink();
