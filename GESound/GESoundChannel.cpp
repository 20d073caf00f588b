/*
 * Keeps one device channel's settings and sends the changed ones to the platform. The setters
 * store a value and raise its dirty bit; commit turns those bits into hub calls, and update
 * commits while the sound still plays or frees the channel once it has ended. Stopping, pausing
 * and resuming go straight to the hub and then tell eventCallback. audioID ties the channel to the
 * platform sound, and without one stop, pause and resume return kSndEmptyPointer.
 */
#include "GESound/GESoundChannel.h"

#include "GESound/GESoundSystem.h"

#include <algorithm>

namespace GESound {

namespace {
// The platform's scales: volume 0-100 from the channel volume and the type's
// level (0-255 each), priority 0-255, pan -100..100 from -128..128; single
// precision, truncated, as the device computes them.
std::uint8_t platformVolume(unsigned volume, unsigned level) {
  // Volume 128 at the full level of 255 gives 50, and at level 128 it gives 25.
  return (std::uint8_t)(int)((float)volume / 255.0f * (float)level / 255.0f * 100.0f);
}
}  // namespace

std::uint8_t platformPriority(unsigned priority) { return (std::uint8_t)(int)((float)priority / 255.0f * 255.0f); }
// Truncation goes toward zero: 64 gives 50, -128 gives -100 and 1 gives 0.
std::int8_t platformPan(int pan) { return (std::int8_t)(int)((float)pan * (1.0f / 128.0f) * 100.0f); }

GESoundChannel::GESoundChannel(GESoundSystem* owner, eSoundChannelHardwareType type)
    : hardwareType(type), system(owner) {}

GESoundChannel::~GESoundChannel() = default;

void GESoundChannel::setVolume(unsigned v) {
  v &= 0xFF;
  if (v == volume) return;
  volume = v;
  dirty |= kDirtyVolume;
}

void GESoundChannel::setPriority(unsigned p) {
  p &= 0xFF;
  if (p == priority) return;
  priority = p;
  dirty |= kDirtyPriority;
}

void GESoundChannel::setPan(int p) {
  // The 3D update adds a position offset to a sample's own pan, so sums such as 128 + 127 arrive
  // here and are held to 128.
  p = std::max(-128, std::min(128, p));
  if (p == pan) return;
  pan = p;
  dirty |= kDirtyPan;
}

void GESoundChannel::setPlayType(int type, int loops) {
  if (type == playType && loops == loopCount) return;
  playType = type;
  loopCount = loops;
  dirty |= kDirtyPlayType;
}

void GESoundChannel::setInitParams() {
  setPlayType(params.playType, params.loopCount);
  setPan(params.pan);
  setPriority(params.priority);
  setVolume(params.volume);
  auxValue = 0;
}

HSndErr GESoundChannel::getState(ChannelState& state) const {
  if (!inUse) return kSndNotInUse;
  state.index = index;
  state.usedID = usedID;
  state.playType = playType;
  state.volume = volume;
  state.priority = priority;
  state.pan = pan;
  state.paused = !playing;
  state.dirty = dirty;
  state.auxValue = auxValue;
  state.loopCount = loopCount;
  state.params = params;
  return kSndOk;
}

// The setters mark what differs from the saved state and commit sends it. A saved paused of true
// meeting a playing of true pauses the channel, and false meeting false resumes it.
HSndErr GESoundChannel::setState(const ChannelState& state) {
  dirty = 0;
  params = state.params;
  setPlayType(state.playType, state.loopCount);
  setVolume(state.volume);
  setPriority(state.priority);
  setPan(state.pan);
  auxValue = state.auxValue;
  loopCount = state.loopCount;
  commit();
  // `paused` and `playing` say opposite things: equal values mean a change.
  if (state.paused == playing) return playing ? pause() : resume();
  return kSndOk;
}

// The cast is unchecked: system must be a GESoundSystem_TARN.
Orvane::Tessel::CAudioHub* GESoundChannel_TARN::getHub() const {
  return static_cast<GESoundSystem_TARN*>(system)->getHub();
}

void GESoundChannel_TARN::notify(int code) {
  if (!eventCallback) return;
  SoundEventMessage msg{code};
  eventCallback(this, &msg);
}

void GESoundChannel_TARN::freeChannel() {
  audioID = Orvane::Tessel::kNoAudioID;
  playing = false;
  inUse = false;
  buffer = nullptr;
}

HSndErr GESoundChannel_TARN::update() {
  if (!hasSound()) return kSndEmptyPointer;
  Orvane::Tessel::CAudioHub* hub = getHub();
  if (hub->IsAudioPlaying(audioID)) {
    commit();
  } else {
    hub->StopAudio(audioID, false);
    // The hub needs audioID for its stop, so the channel is freed after that, and before the
    // callback, which then sees it as free.
    freeChannel();
    notify(kChannelEventStopped);
  }
  return kSndOk;
}

HSndErr GESoundChannel_TARN::commit() {
  if (dirty == 0) return kSndOk;
  // Without a sound the bits stay set, for a commit after one is attached.
  if (!hasSound()) return kSndEmptyPointer;
  Orvane::Tessel::CAudioHub* hub = getHub();
  // The platform volume mixes the channel volume with the type's current fader level, so a change
  // of either, once marked, sends it again.
  if (dirty & (kDirtyVolume | kDirtyTypeLevel | kDirtyPanVolume))
    hub->SetAudioVolume(audioID, platformVolume(volume, system->fader(params.soundType).curVolume));
  if (dirty & kDirtyPriority) hub->SetAudioPriority(audioID, platformPriority(priority));
  if (dirty & (kDirtyPan | kDirtyPanVolume)) hub->SetAudioPan(audioID, platformPan(pan));
  dirty = 0;
  return kSndOk;
}

HSndErr GESoundChannel_TARN::stop() {
  if (!hasSound()) return kSndEmptyPointer;
  Orvane::Tessel::CAudioHub* hub = getHub();
  hub->SetAudioVolume(audioID, 0);
  hub->StopAudio(audioID, false);
  freeChannel();
  notify(kChannelEventStopped);
  return kSndOk;
}

HSndErr GESoundChannel_TARN::pause() {
  if (!hasSound()) return kSndEmptyPointer;
  getHub()->PauseAudio(audioID);
  // inUse stays true: a paused channel keeps its sound and is told from a running one by this
  // flag.
  playing = false;
  notify(kChannelEventPaused);
  return kSndOk;
}

HSndErr GESoundChannel_TARN::resume() {
  if (!hasSound()) return kSndEmptyPointer;
  getHub()->ResumeAudio(audioID);
  playing = true;
  notify(kChannelEventResumed);
  return kSndOk;
}

HSndErr GESoundChannel_TARN::release() {
  if (!hasSound()) return kSndEmptyPointer;
  Orvane::Tessel::CAudioHub* hub = getHub();
  // Asked before the stop, which would change the answer: a sound that had already ended raises no
  // stopped event here, unlike in stop.
  bool wasPlaying = hub->IsAudioPlaying(audioID);
  hub->StopAudio(audioID, false);
  freeChannel();
  if (wasPlaying) notify(kChannelEventStopped);
  return kSndOk;
}

HSndErr GESoundChannel_TARN::reset() { return hasSound() ? kSndOk : kSndEmptyPointer; }

HSndErr GESoundChannel_TARN::getTime(unsigned*) const { return hasSound() ? kSndOk : kSndEmptyPointer; }

}  // namespace GESound
