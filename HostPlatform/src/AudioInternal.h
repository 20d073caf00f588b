#pragma once
// What the platform's own files share about the audio hub.
#include "deviceplatform/Events.h"
#include "deviceplatform/HostSession.h"

namespace host {

// A listener is being destroyed: no sound may send it events any more.
void audioForgetListener(Orvane::Tessel::IEventListener* listener);

}  // namespace host
