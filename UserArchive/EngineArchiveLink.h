#pragma once
// The player archive as the book engine uses it for levels, badges and
// tutorial flags: the level (0), achievement (1) and tutorial (3) records of
// a profile, each created when missing. The title's link registers itself
// with the engine, together with the book facts the achievement rules ask
// of the engine (book name, pages of a spread).
#include "Vireo/EngineArchive.h"

#include <memory>

class PlayerProfile;

class EngineArchiveLink : public Vireo::IEngineArchive {
public:
  // The profile to use; null means the title's own (GetTitleArchiver).
  explicit EngineArchiveLink(PlayerProfile* profile = nullptr);
  ~EngineArchiveLink() override;
  Vireo::ILevelRecord& Level() override;
  Vireo::IAchievementRecord& Achievements() override;

  struct Records;

private:
  std::unique_ptr<Records> mRecords;
};

// The link the title registers.
EngineArchiveLink& TitleEngineArchiveLink();
