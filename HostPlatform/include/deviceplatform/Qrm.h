#pragma once
#include "deviceplatform/Export.h"

#include <set>
#include <string>

namespace Qrm {

class DP_API CSystem {
public:
  static int GetCurrentPlayerID();
  static bool AreCheatsEnabled();
};

// A player's profile: bitz, badges and grade, kept in a small text file in the
// player's folder and written atomically by Save.
class DP_API CPlayerProfile {
public:
  explicit CPlayerProfile(int playerId);
  // Out of line: the platform fills the members and releases them.
  ~CPlayerProfile();
  CPlayerProfile(const CPlayerProfile&) = delete;
  CPlayerProfile& operator=(const CPlayerProfile&) = delete;
  int GetBitz() const { return mBitz; }
  void SetBitz(int bitz) { mBitz = bitz; }
  unsigned GetBadges() const { return (unsigned)mBadges.size(); }
  // False when the player already holds the badge.
  bool AddBadge(unsigned id);
  bool HasBadge(unsigned id) const { return mBadges.count(id) != 0; }
  int GetGrade() const { return mGrade; }
  void SetGrade(int grade) { mGrade = grade; }
  // False when it was not written (named with its reason), also when the
  // damaged file read at its name could not be kept aside first.
  bool Save();

private:
  std::string mPath;
  bool mDamaged = false;  // the file read was damaged: kept aside before a save
  int mBitz = 0;
  int mGrade = 0;
  std::set<unsigned> mBadges;
};

}  // namespace Qrm
