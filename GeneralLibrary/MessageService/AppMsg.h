#pragma once
// The application message: a 40-byte record whose contents belong to the
// title's senders and handlers. The last two words are zero when a record is
// handed out for posting.
#include "GeneralLibrary/MessageService/MessageTypes.h"

#include <cstdint>

struct AppMsg {
  std::uint32_t mWords[10];
};
static_assert(sizeof(AppMsg) == 40, "AppMsg is a 40-byte record");
