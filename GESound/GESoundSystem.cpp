/*
 * Runs the channel pool, the volume faders and the per-frame upkeep of the sound engine, together
 * with the back end that plays files through the platform's audio hub. A play takes a free channel
 * of the buffer's kind or displaces a less important one, then gives it a new used id. Instances
 * refer to channels only by that id, so update can tell when a channel has ended or gone to
 * another sound. Each update moves the faders first, then the channels, then drops ended channels
 * from the instances. initialize has to come before any play, and release undoes it.
 */
#include "GESound/GESoundSystem.h"

#include "GEBase/ContentPath.h"
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GESound/GESoundBuffer.h"
#include "GESound/GESoundFXBank.h"

#include <algorithm>

namespace GESound {

// ------------------------------------------------------------ GESoundSystem

HSndErr GESoundSystem::create(GESoundSystem** out) {
  if (!out) return kSndEmptyPointer;
  *out = new GESoundSystem_TARN();
  return kSndOk;
}

HSndErr GESoundSystem::destroy(GESoundSystem* system) {
  delete system;
  return kSndOk;
}

GESoundSystem::GESoundSystem() : stateBlockPool(sizeof(SystemStateBlock), kStateBlockCount) {}

// Freeing a block clears its slot in liveBlocks, which is harmless here because the loop works on
// a copy of each pointer. The pool is a member and so still exists while this body runs.
GESoundSystem::~GESoundSystem() {
  for (SystemStateBlock* b : liveBlocks)
    if (b) freeStateBlock(b);
  for (GESoundFXInstance& r : instances) r.heapFreeSfxFileName();
}

void GESoundSystem::manageSFXBank(GESoundFXBank* bank) {
  fxBank = bank;
  if (bank) bank->postInit();
}

GESoundChannel* GESoundSystem::findEmptyChannel(eSoundChannelHardwareType type) const {
  for (GESoundChannel* c : channels)
    if (c && c->hardwareType == type && !c->inUse) return c;
  return nullptr;
}

// Channels at priority 255 are never offered, so a play finds no channel when every one of its
// kind is busy at 255.
GESoundChannel* GESoundSystem::findLowestPriorityChannel(eSoundChannelHardwareType type) const {
  GESoundChannel* lowest = nullptr;
  for (int i = kChannelCount - 1; i >= 0; --i) {
    GESoundChannel* c = channels[i];
    if (c && c->hardwareType == type && c->inUse && c->priority < 255 && (!lowest || c->priority < lowest->priority))
      lowest = c;
  }
  return lowest;
}

// -1 marks the end of an instance's channel list, so it must not match any channel.
GESoundChannel* GESoundSystem::findChannelByUsedID(int usedID) const {
  if (usedID == -1) return nullptr;
  for (GESoundChannel* c : channels)
    if (c && c->usedID == usedID) return c;
  return nullptr;
}

GESoundChannel* GESoundSystem::getChannel(int position) const {
  return position >= 0 && position < kChannelCount ? channels[position] : nullptr;
}

// Null positions means every channel; otherwise count positions are read, and those out of range
// or not in use are skipped without counting as failures. Two successes out of three attempts give
// kSndPartOk, none out of three kSndFail, and nothing to attempt kSndOk.
HSndErr GESoundSystem::pauseChannel(int* positions, bool pause, int count) {
  if (!initialized) return kSndFail;
  int attempts = 0, successes = 0;
  auto act = [&](GESoundChannel* c) {
    if (!c || !c->inUse) return;
    ++attempts;
    if ((pause ? c->pause() : c->resume()) >= 0) ++successes;
  };
  if (!positions) {
    for (GESoundChannel* c : channels) act(c);
  } else {
    if (count < 1) return kSndOk;
    for (int i = 0; i < count; ++i) act(getChannel(positions[i]));
  }
  if (successes == attempts) return kSndOk;
  return successes ? kSndPartOk : kSndFail;
}

// Ends any running fade by setting all its levels to the new one. The level is capped at 255, and
// a level equal to the set one returns early with nothing changed.
void GESoundSystem::setGlobalVolume(int type, unsigned level) {
  SFXVolumeFader& f = faders[faderIndex(type)];
  level = std::min(level, 255u);
  if (level == f.volume) return;
  f.toVolume = f.volume = f.curVolume = level;
  f.fading = false;
  for (GESoundChannel* c : channels)
    if (c && c->inUse) c->dirty |= GESoundChannel::kDirtyTypeLevel;
}

void GESoundSystem::fadeGlobalSoundVolume(int type, unsigned level, int ms, bool stopWhenDone, bool notify) {
  SFXVolumeFader& f = faders[faderIndex(type)];
  // A time of zero or less becomes a millisecond, because update divides by fadeTime. Starting
  // from curVolume lets a new fade continue from the level a running one has reached, without a
  // jump.
  f.fadeTime = f.timeLeft = ms > 0 ? (float)ms / 1000.0f : 0.001f;
  f.fromVolume = f.curVolume;
  f.toVolume = level;
  f.stopWhenDone = stopWhenDone;
  f.notifyOnStop = notify;
  f.fading = true;
}

bool GESoundSystem::isFading(int type) const { return faders[faderIndex(type)].fading; }

HSndErr GESoundSystem::update(const float& dt) {
  bool anyFading = false;
  for (int type = 0; type < kTypeCount; ++type) {
    SFXVolumeFader& f = faders[type];
    if (!f.fading) continue;
    anyFading = true;
    bool ended = false;
    // The end is noticed on the update after the time has run out. Setting timeLeft to exactly 0
    // makes progress 1, so the fade lands on toVolume instead of overshooting.
    if (f.timeLeft <= 0) {
      f.timeLeft = 0;
      f.fading = false;
      ended = true;
    }
    // Signed arithmetic, so a fade down moves down.
    float progress = 1.0f - f.timeLeft / f.fadeTime;
    // The level is worked out before dt is taken off, so the first update still applies
    // fromVolume. Fading from 255 to 0 over 1 second with dt 0.25 gives 255, 191, 127, 63 and then
    // 0.
    f.curVolume = (unsigned)((float)f.fromVolume + ((float)f.toVolume - (float)f.fromVolume) * progress);
    f.timeLeft -= dt;
    if (ended && f.stopWhenDone) stopSFXInstance(type, f.notifyOnStop, nullptr);
  }
  for (GESoundChannel* c : channels) {
    if (!c || !c->inUse) continue;
    // Marked before the channel's own update, and for every channel in use, whichever type is
    // fading.
    if (anyFading) c->dirty |= GESoundChannel::kDirtyVolume;
    c->update();
  }
  // Instances whose channels have all ended, or were taken over, end too.
  for (GESoundFXInstance& r : instances) {
    if (r.id == -1 || r.stopping) continue;
    for (int i = 0; i < GESoundFXInstance::kMaxChannels && r.channelIDs[i] != -1; ++i) {
      GESoundChannel* c = findChannelByUsedID(r.channelIDs[i]);
      if (c && c->inUse) continue;
      if (c) c->release();
      // Close the gap so the list still ends at its first -1.
      for (int j = i; j < GESoundFXInstance::kMaxChannels - 1; ++j) r.channelIDs[j] = r.channelIDs[j + 1];
      r.channelIDs[GESoundFXInstance::kMaxChannels - 1] = -1;
      // Another id has moved into this place, so the same index is checked again. With 7, 8, 9 and
      // channel 8 ended, the list becomes 7, 9 and the next pass looks at 9.
      --i;
      if (r.channelNum) r.channelNum = r.channelNum - 1;
    }
    if (r.channelNum == 0) retire(&r, true, false);
  }
  return kSndOk;
}

// ------------------------------------------------------------ device back end

HSndErr GESoundSystem_TARN::initialize(void*) {
  // An existing hub means the system is already running, so a second call fails without replacing
  // the channels.
  if (audioHub) return kSndFail;
  audioHub = new Orvane::Tessel::CAudioHub(nullptr);
  static const eSoundChannelHardwareType kLayout[kChannelCount] = {
      kChannelOgg, kChannelOgg, kChannelOgg, kChannelWav, kChannelWav, kChannelWav, kChannelWav,
      kChannelWav, kChannelWav, kChannelWav, kChannelWav, kChannelWav, kChannelWav, kChannelWav,
      kChannelWav, kChannelWav, kChannelWav, kChannelWav, kChannelWav, kChannelMid};
  for (int i = 0; i < kChannelCount; ++i) {
    channels[i] = new GESoundChannel_TARN(this, kLayout[i]);
    // The index has to equal the position in channels, since restoring a state block uses it to
    // look up the channel's saved settings.
    channels[i]->index = i;
  }
  initialized = true;
  audioHub->SetMasterVolume(100);
  return kSndOk;
}

HSndErr GESoundSystem_TARN::update(const float& dt) {
  if (!audioHub) return kSndEmptyPointer;
  GESoundSystem::update(dt);
  return kSndOk;
}

HSndErr GESoundSystem_TARN::suspend() {
  if (audioHub) audioHub->PauseAudioSystem();
  return kSndOk;
}

HSndErr GESoundSystem_TARN::resume() {
  if (audioHub) audioHub->ResumeAudioSystem();
  return kSndOk;
}

HSndErr GESoundSystem_TARN::release() {
  if (!initialized) return kSndFail;
  // Sounds still held give their pooled buffers back before the bank goes.
  for (GESoundFXInstance& r : instances) {
    if (r.buffer && fxBank) fxBank->freeMemory(r.buffer);
    r.buffer = nullptr;
  }
  for (GESoundChannel*& c : channels) {
    delete c;
    c = nullptr;
  }
  delete fxBank;
  fxBank = nullptr;
  delete audioHub;
  audioHub = nullptr;
  initialized = false;
  return kSndOk;
}

// Release has to happen here, while the hub and this class still exist; the base destructor runs
// later and frees only state blocks and the instances' copies.
GESoundSystem_TARN::~GESoundSystem_TARN() {
  if (initialized) release();
}

HSndErr GESoundSystem_TARN::play(GESoundBuffer* buffer, const PlayParams* params, GESoundChannel** outChannel,
                                 ChannelEventCallback callback) {
  namespace T = Orvane::Tessel;
  if (!audioHub) return kSndEmptyPointer;
  if (!buffer || !params || !buffer->data) return kSndEmptyPointer;
  const eSoundChannelHardwareType kind = (eSoundChannelHardwareType)buffer->sourceType;
  // A busy channel is displaced only when no channel of the same kind is free, and a failed stop
  // gives up the play.
  GESoundChannel* channel = findEmptyChannel(kind);
  if (!channel) {
    channel = findLowestPriorityChannel(kind);
    if (!channel) return kSndNoFreeChannel;
    if (channel->stop() < 0) return kSndFail;
  }
  channel->release();  // a free channel answers -3, which changes nothing

  T::tAudioPayload payload = 0;
  T::tAudioOptionsFlags flags = 0;
  if (params->playType == kPlayLoop) {
    flags = T::kAudioOptionLoop;
    payload = T::kAudioRepeatForever;
  } else if (params->playType == kPlayRepeat) {
    // Further plays after the first; a count of 0 or 1 plays once (not forever).
    flags = T::kAudioOptionLoop;
    // The payload counts the plays after the first, so a loopCount of 3 gives 2.
    payload = params->loopCount > 1 ? (T::tAudioPayload)(params->loopCount - 1) : 0;
  }
  T::IEventListener* listener = nullptr;
  // For a sound with sync events these values replace the ones worked out above; of the play type,
  // only whether it plays once still matters.
  if (syncListener && params->syncHardware) {
    listener = syncListener;
    payload = 40;
    flags = params->playType == kPlayOnce ? 0x11 : 0x13;
  }

  if (!File::isFileExist(buffer->data)) {
    GE_TRACE("GESoundSystem_TARN", "GESound : no file found for  %s!\n", buffer->data);
    GE_TRACE("GESoundSystem_TARN", "GESound : play %s sound faild!\n", buffer->data);
    return kSndFail;
  }
  // The platform opens the file through the door, which refuses a link out
  // of the title folder as it opens (named once by the platform).
  T::tAudioID id = audioHub->StartAudio(Glib::ustring(buffer->data), 0, platformPriority(params->priority),
                                        platformPan(params->pan), listener, payload, flags);
  if (id == T::kNoAudioID) {
    GE_TRACE("GESoundSystem_TARN", "GESound : play %s sound faild!\n", buffer->data);
    return kSndFail;
  }

  GESoundChannel_TARN* c = static_cast<GESoundChannel_TARN*>(channel);
  // Nothing is recorded in the channel until the hub has returned an id, so a failed start never
  // marks it in use. The new used id cuts off an instance that still lists the displaced sound,
  // and update then drops that entry.
  c->usedID = nextChannelID();
  c->audioID = id;
  c->eventCallback = callback;
  c->buffer = buffer;
  c->inUse = true;
  c->params = *params;
  c->setInitParams();
  c->playing = true;
  // A 3D sound starts silent, and its dirty mask is 0xFF without bit 0x04. Both are set before
  // commit, which comes last.
  if (params->is3D) {
    c->volume = 0;
    c->dirty = 0xFB;
  } else {
    c->dirty = 0xFF;
  }
  c->commit();
  if (outChannel) *outChannel = c;
  return kSndOk;
}

}  // namespace GESound
