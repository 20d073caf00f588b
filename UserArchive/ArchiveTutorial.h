#pragma once
// Record 3 of the save file: which of the twelve tutorials the child has seen.
#include "UserArchive/PlayerProfile.h"

#include <cstdint>

// Index of a tutorial, 0..11; what each one is belongs to the page scripts.
using ETutorialType = int;

class ArchiveTutorial : public ISerializable, public ProfileData<3> {
public:
  static constexpr unsigned kTutorialCount = 12;
  static constexpr std::uint32_t kMaxSavedBytes = 4;  // the checked bits

  ArchiveTutorial();
  ~ArchiveTutorial() override;

  void serialize(BinaryAccess::DataWriter<BinaryAccess::SaveDiskFile, 4, 512>& writer) override;
  bool deserialize(BinaryAccess::DataReader<BinaryAccess::LoadDiskFile, 4>& reader) override;

  // Indexes are compared unsigned: a negative one is out of range.
  bool IsTutorialChecked(ETutorialType type) const;
  void SetTutorialChecked(ETutorialType type);
  void SetTutorialUnChecked(ETutorialType type);

  // Bit t: tutorial t seen. Bits above 11 are kept as loaded.
  std::uint32_t mChecked = 0;
};
