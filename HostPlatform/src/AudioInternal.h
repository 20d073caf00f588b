#pragma once
// What the platform's own files share about the audio hub.
#include "deviceplatform/Events.h"
#include "deviceplatform/AudioHub.h"
#include "deviceplatform/HostSession.h"

#include <memory>

namespace host {

// A listener is being destroyed: no sound may send it events any more.
void audioForgetListener(Orvane::Tessel::IEventListener* listener);

// The platform's own sounds (a video's): mixed with the titles' sounds at
// full volume from the present time, left out of the hub's journal.
class AudioSource;
Orvane::Tessel::tAudioID playPlatformSound(std::unique_ptr<AudioSource> source);
void pausePlatformSound(Orvane::Tessel::tAudioID id, bool paused);
void stopPlatformSound(Orvane::Tessel::tAudioID id);
bool platformSoundPlaying(Orvane::Tessel::tAudioID id);

}  // namespace host
