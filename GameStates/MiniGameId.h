#pragma once
// The mini-game slots a page may name, reflected for scripts and data files.
#include "GEBase/Rflx/Rflx.h"

namespace Vireo {

enum EMiniGameID : int {
  MGID_INVALID = -1,
  MGID_ONE = 0,
  MGID_TWO = 1,
  MGID_THREE = 2,
  MGID_MAX = 3,
};

RFLX_ENUM(EMiniGameID, "Vireo_EMiniGameID", RFLX_ENUM_ITEM(EMiniGameID, MGID_INVALID),
          RFLX_ENUM_ITEM(EMiniGameID, MGID_ONE), RFLX_ENUM_ITEM(EMiniGameID, MGID_TWO),
          RFLX_ENUM_ITEM(EMiniGameID, MGID_THREE), RFLX_ENUM_ITEM(EMiniGameID, MGID_MAX))

}  // namespace Vireo
