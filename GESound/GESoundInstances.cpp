// The sound system's instance table: plays by file name and by effect id,
// stop, pause and resume by instance or type, queries and the simple 3D model.
#include "GEBase/Trace.h"
#include "GESound/GESoundFXBank.h"
#include "GESound/GESoundSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace GESound {

namespace {
// A type of -1 stands for every type.
bool typeMatches(const GESoundFXInstance& r, int type) { return type == -1 || r.soundType == (unsigned)type; }

// Ids of the live records (of a type), taken before a loop whose listeners may
// start or stop sounds: the loop acts on these records only.
struct LiveIds {
  SFXInstID ids[GESoundSystem::kInstanceCount];
};

// A record just started: its listener, the caller's id and the start notice.
void announceStart(GESoundFXInstance* r, GESoundFXListener* listener, SFXInstID* out) {
  // The caller's id is written before Notify, so a listener that reads it during the call finds
  // the new value. The record has to be complete by then, since the listener gets a pointer to it.
  r->listener = listener;
  if (out) *out = r->id;
  if (listener) {
    GESoundFXNotifyInfo info{true};
    listener->Notify(r, kSFXStarted, &info);
  }
}
}  // namespace

// ------------------------------------------------------------ records

GESoundFXInstance::GESoundFXInstance() : buffer(nullptr), fileName(nullptr), params(nullptr) {
  clear();
  maxDist = minDist = posX = posY = 0;
  moved = is3D = 0;
  sfxId = -1;
}

void GESoundFXInstance::clear() {
  // An id of -1 marks the record as free, and a channel entry of -1 ends the scans over
  // channelIDs. The pointers buffer, fileName and params are not touched here, so code that frees
  // a record must deal with them separately.
  id = -1;
  std::fill(channelIDs, channelIDs + kMaxChannels, -1);
  userData = nullptr;
  listener = nullptr;
  channelNum = 0;
  loop = 0;
  fresh = 0;
  soundType = 0;
  stopping = 0;
}

void GESoundFXInstance::heapCopySfxFileName(const char* name, const PlayParams* request) {
  heapFreeSfxFileName();
  if (name) fileName = strdup(name);
  if (request) params = new PlayParams(*request);
}

void GESoundFXInstance::heapFreeSfxFileName() {
  std::free(fileName);
  fileName = nullptr;
  delete params;
  params = nullptr;
}

SFXInstID GESoundSystem::genSFXInstID() {
  // Ids start at 1, away from 0, which stop and pause refuse, and from -1, the mark of a free
  // record.
  static SFXInstID next = 1;
  return next++;
}

// The record is not reserved: it stays free until the caller sets its id, so a play that fails
// half-way has no claim to undo.
GESoundFXInstance* GESoundSystem::findEmptySFXInstance() {
  for (GESoundFXInstance& r : instances)
    if (r.id == -1) return &r;
  return nullptr;
}

GESoundFXInstance* GESoundSystem::findSFXInstance(SFXInstID id, int type) {
  // Free records carry -1, so without this test a search for -1 could return one of them.
  if (id == -1) return nullptr;
  for (GESoundFXInstance& r : instances)
    if (r.id == id && typeMatches(r, type)) return &r;
  return nullptr;
}

SoundFXID GESoundSystem::getSFXID(const std::string& name) const { return fxBank ? fxBank->getSoundFXID(name) : -1; }
SoundFXID GESoundSystem::getSFXID(const char* name) const { return fxBank ? fxBank->getSoundFXID(name) : -1; }
const GESoundFX* GESoundSystem::getFXInfo(SoundFXID id) const { return fxBank ? fxBank->getFXInfo(id) : nullptr; }

// ------------------------------------------------------------ playing

HSndErr GESoundSystem::startSample(GESoundBuffer* buffer, const PlayParams& params, GESoundChannel** channel) {
  // A sample whose buffer did not load never reaches the platform.
  if (!buffer) return kSndEmptyPointer;
  return play(buffer, &params, channel, nullptr);
}

// Finds a free record, takes a pooled buffer, starts it on a channel and fills the record last.
// The unnamed arguments have no effect here: such a play is not 3D and gets a new id. The result
// is kSndOk or kSndFail; the detailed code of a failed start goes to the trace.
HSndErr GESoundSystem::playByFileName(const char* fileName, SFXInstID* out, const PlayParams* params,
                                      GESoundFXListener* listener, int, int, int, int, SFXInstID, void* userData) {
  if (!fileName || !params) return kSndFail;
  // Looked up before the load, so a full table uses up no pooled buffer.
  GESoundFXInstance* r = findEmptySFXInstance();
  if (!r) return kSndFail;
  GESoundBuffer* buffer = fxBank ? fxBank->loadSound(fileName) : nullptr;
  if (!buffer) {
    GE_TRACE("GESoundSystem", "[GESoundSystem] loadSound failed!\n");
    return kSndFail;
  }
  r->clear();
  // A record reused by a file-name play carries no effect or 3D state over.
  r->sfxId = -1;
  r->is3D = r->moved = 0;
  r->maxDist = r->minDist = r->posX = r->posY = 0;
  GESoundChannel* channel = nullptr;
  HSndErr result = startSample(buffer, *params, &channel);
  if (result != kSndOk) {
    // No record owns the buffer yet, so it goes back to the pool here. After a successful start
    // the record owns it and retire gives it back.
    fxBank->freeMemory(buffer);
    GE_TRACE("GESoundSystem", "play sound [%s, sample[%d]] failed! : %s", fileName, 0, SndErrorString(result));
    return kSndFail;
  }
  r->id = genSFXInstID();
  // The record holds the play's id, not the channel itself; stop, pause and the queries find the
  // channel through it.
  r->channelIDs[0] = channel->usedID;
  r->loop = params->playType == kPlayLoop;
  r->userData = userData;
  r->soundType = (unsigned)params->soundType & 3;
  r->fresh = 1;
  r->channelNum = 1;
  r->buffer = buffer;
  r->heapCopySfxFileName(fileName, params);
  announceStart(r, listener, out);
  return kSndOk;
}

// Plays an effect by id, as one chosen sample or, with blend, as several together. A blend that
// starts 3 of its 4 samples still fills the record and returns kSndPartOk; with none started it
// returns kSndFail and the record stays free. The record's buffer is not set, because samples use
// the bank's cached buffers, which must not go back to the pool.
HSndErr GESoundSystem::play(SoundFXID fxId, SFXInstID* out, int type, GESoundFXListener* listener, bool is3D, int x,
                            int y, int maxDist, int minDist, SFXInstID instId, void* userData) {
  GESoundFXInstance* r = findEmptySFXInstance();
  if (!r) return kSndFail;
  GESoundFX* fx = fxBank ? fxBank->getSoundFX(fxId) : nullptr;
  if (!fx) return kSndEmptyPointer;
  // With is3D the caller's distances replace the effect's; without it the effect decides and lends
  // its own distances to the caller's position.
  if (is3D) {
    r->is3D = 1;
    r->maxDist = (std::int16_t)maxDist;
    r->minDist = (std::int16_t)minDist;
    r->posX = (std::int16_t)x;
    r->posY = (std::int16_t)y;
  } else {
    r->is3D = fx->is3D;
    if (fx->is3D) {
      r->maxDist = fx->maxDist;
      r->minDist = fx->minDist;
      r->posX = (std::int16_t)x;
      r->posY = (std::int16_t)y;
    }
  }
  // Equal distances, such as the interface's defaults of 0 and 0, leave no range to fade over and
  // are refused before a channel is taken.
  if (r->is3D && r->maxDist == r->minDist) {
    GE_TRACE("GESoundSystem", "3D sound parameters are invalid! maxDist == minDist");
    return kSndFail;
  }
  r->id = -1;
  r->channelIDs[0] = -1;
  r->loop = 0;
  const int instType = type == -1 ? (int)fx->soundType : type;
  auto paramsOf = [&](const GESoundFX::Sample& s) {
    PlayParams p;
    p.playType = s.playType;
    p.volume = s.volume;
    p.pan = s.pan;
    p.priority = s.priority;
    p.loopCount = s.loopCount;
    p.soundType = instType;
    p.is3D = r->is3D;
    p.replayByName = true;
    p.syncHardware = false;
    return p;
  };

  int started = 0, attempted = 0;
  bool loops = false;
  int ids[GESoundFXInstance::kMaxChannels];
  auto tryStart = [&](int index) {
    const GESoundFX::Sample& s = fx->samples[index];
    ++attempted;
    GESoundChannel* channel = nullptr;
    HSndErr result = startSample(s.buffer, paramsOf(s), &channel);
    if (result != kSndOk) {
      GE_TRACE("GESoundSystem", "play sound [%s, sample[%d]] failed! : %s", fx->name, index, SndErrorString(result));
      return false;
    }
    // Ids are packed without gaps for failed samples, since the scans of channelIDs stop at the
    // first -1.
    ids[started++] = channel->usedID;
    loops = loops || s.playType == kPlayLoop;
    return true;
  };
  if (fx->blend) {
    if (fx->sampleNum == 0) return kSndOk;
    for (std::uint32_t i = 0; i < fx->sampleNum && i < (std::uint32_t)GESoundFXInstance::kMaxChannels; ++i) tryStart((int)i);
    if (started == 0) return kSndFail;
  } else {
    int index = fx->nextSample < fx->sampleNum ? (int)fx->nextSample : 0;
    bool ok = tryStart(index);
    // Drawn even after a failed start, so the next play is not bound to the same sample when there
    // are several.
    fx->genNextSampleRandom();
    if (!ok) return kSndFail;
  }
  for (int i = 0; i < started; ++i) r->channelIDs[i] = ids[i];
  r->loop = loops;
  r->id = instId == -1 ? genSFXInstID() : instId;
  r->sfxId = fxId;
  r->fresh = 1;
  r->channelNum = (unsigned)started;
  r->userData = userData;
  r->soundType = (unsigned)instType & 3;
  announceStart(r, listener, out);
  return started == attempted ? kSndOk : kSndPartOk;
}

// ------------------------------------------------------------ stopping

void GESoundSystem::retire(GESoundFXInstance* r, bool notify, bool byRequest) {
  // The record is freed before its listener hears of the end, so the listener may start a sound
  // that lands in this same record. The listener gets the snapshot, whose file name and params
  // last only until Notify returns.
  r->stopping = 1;
  GESoundFXInstance seen = *r;  // what the listener is told about
  GESoundFXListener* listener = r->listener;
  r->listener = nullptr;
  if (r->buffer && fxBank) fxBank->freeMemory(r->buffer);
  r->buffer = nullptr;
  // The copies move to the snapshot and are freed once the listener is done.
  r->fileName = nullptr;
  r->params = nullptr;
  r->clear();
  if (listener && notify) {
    GESoundFXNotifyInfo info{byRequest};
    listener->Notify(&seen, kSFXEnded, &info);
  }
  seen.heapFreeSfxFileName();
}

// Stops the channels that can still be found. One stopped channel is enough to retire the whole
// record: with 1 of 2 stopped it is gone and the result is kSndPartOk. With no channel found the
// counts are 0 and 0, so the result is kSndOk and the record is not retired here.
HSndErr GESoundSystem::stopSFXInstance(GESoundFXInstance* r, bool notify) {
  if (!r) return kSndEmptyPointer;
  if (r->id == 0) return kSndFail;
  // The snapshot that retire hands to a listener has this flag set, so stopping it again from
  // inside Notify ends here.
  if (r->stopping) return kSndOk;
  int attempts = 0, successes = 0;
  for (int i = 0; i < GESoundFXInstance::kMaxChannels && r->channelIDs[i] != -1; ++i) {
    GESoundChannel* c = findChannelByUsedID(r->channelIDs[i]);
    if (!c) continue;
    ++attempts;
    if (c->stop() >= 0) ++successes;
  }
  if (successes > 0) retire(r, notify, true);
  if (successes == attempts) return kSndOk;
  return successes ? kSndPartOk : kSndFail;
}

HSndErr GESoundSystem::stopSFXInstance(SFXInstID id, int type, bool notify) {
  if (!initialized) return kSndFail;
  GESoundFXInstance* r = findSFXInstance(id, type);
  return r ? stopSFXInstance(r, notify) : kSndEmptyPointer;
}

HSndErr GESoundSystem::stopSFXInstance(int type, bool notify, KeepInstanceProc keep) {
  if (!initialized) return kSndFail;
  LiveIds live;
  // If a listener's end notice starts a sound in slot 5, that slot's id no longer equals the one
  // noted here and the new sound is left playing.
  for (int i = 0; i < kInstanceCount; ++i) live.ids[i] = instances[i].id;
  for (int i = 0; i < kInstanceCount; ++i) {
    GESoundFXInstance& r = instances[i];
    // keep is asked about free records too, so it must cope with an id of -1.
    if (keep && keep(r)) continue;
    // Only records that held the same sound when the stop began.
    if (r.id == -1 || r.id != live.ids[i] || !typeMatches(r, type)) continue;
    stopSFXInstance(&r, notify);
  }
  return kSndOk;
}

HSndErr GESoundSystem::terminateCallbackSFXInstance(bool detach) {
  LiveIds live;
  for (int i = 0; i < kInstanceCount; ++i) live.ids[i] = instances[i].id;
  for (int i = 0; i < kInstanceCount; ++i) {
    GESoundFXInstance& r = instances[i];
    if (r.id == -1 || r.id != live.ids[i] || !r.listener) continue;
    if (isPause(&r)) {
      GE_TRACE("GESoundSystem", "warning: try to terminate a paused call sound, it's dangerous!");
      continue;
    }
    // With the listener gone, retire has nobody to tell, even though the stop asks for a notice.
    if (detach) r.listener = nullptr;
    stopSFXInstance(&r, true);
  }
  return kSndOk;
}

// ------------------------------------------------------------ pausing

HSndErr GESoundSystem::pauseRecord(GESoundFXInstance* r, bool pause, bool notify) {
  // Pause and resume both come through here. The listener gets one notice per record, not one per
  // channel, provided at least one channel accepted the call.
  if (!r) return kSndEmptyPointer;
  if (r->id == 0) return kSndFail;
  int attempts = 0, successes = 0;
  for (int i = 0; i < GESoundFXInstance::kMaxChannels && r->channelIDs[i] != -1; ++i) {
    GESoundChannel* c = findChannelByUsedID(r->channelIDs[i]);
    if (!c) continue;
    ++attempts;
    if ((pause ? c->pause() : c->resume()) >= 0) ++successes;
  }
  if (successes > 0 && r->listener && notify) {
    GESoundFXNotifyInfo info{true};
    r->listener->Notify(r, pause ? kSFXPaused : kSFXResumed, &info);
  }
  if (successes == attempts) return kSndOk;
  return successes ? kSndPartOk : kSndFail;
}

HSndErr GESoundSystem::pauseSFXInstance(SFXInstID id, bool pause, int type, bool notify) {
  if (!initialized) return kSndFail;
  if (id == 0) return kSndFail;
  GESoundFXInstance* r = findSFXInstance(id, type);
  return r ? pauseRecord(r, pause, notify) : kSndEmptyPointer;
}

HSndErr GESoundSystem::pauseSFXInstance(int type, bool pause, bool notify) {
  if (!initialized) return kSndFail;
  LiveIds live;
  for (int i = 0; i < kInstanceCount; ++i) live.ids[i] = instances[i].id;
  for (int i = 0; i < kInstanceCount; ++i) {
    GESoundFXInstance& r = instances[i];
    if (r.id == -1 || r.id == 0 || r.id != live.ids[i] || !typeMatches(r, type)) continue;
    pauseRecord(&r, pause, notify);
  }
  return kSndOk;
}

HSndErr GESoundSystem::pauseSFXInstance(GESoundFXInstance* r, bool notify) { return pauseRecord(r, true, notify); }
HSndErr GESoundSystem::resumeSFXInstance(GESoundFXInstance* r, bool notify) { return pauseRecord(r, false, notify); }

// ------------------------------------------------------------ queries

namespace {
// Whether some attached channel is in use and (when `paused` is given) in that state.
bool anyChannel(const GESoundSystem& s, const GESoundFXInstance* r, int paused) {
  if (!r || r->id == -1) return false;
  for (int i = 0; i < GESoundFXInstance::kMaxChannels && r->channelIDs[i] != -1; ++i) {
    GESoundChannel* c = s.findChannelByUsedID(r->channelIDs[i]);
    // One matching channel is enough, so a blend with one channel paused and another running
    // counts as both playing and paused.
    if (c && c->inUse && (paused < 0 || (paused == 1) == !c->playing)) return true;
  }
  return false;
}
}  // namespace

bool GESoundSystem::isValid(SFXInstID id, int type) const {
  return anyChannel(*this, const_cast<GESoundSystem*>(this)->findSFXInstance(id, type), -1);
}
bool GESoundSystem::isPlaying(SFXInstID id, int type) const {
  return isPlaying(const_cast<GESoundSystem*>(this)->findSFXInstance(id, type));
}
bool GESoundSystem::isPlaying(const GESoundFXInstance* r) const { return anyChannel(*this, r, 0); }
bool GESoundSystem::isPause(SFXInstID id, int type) const {
  return isPause(const_cast<GESoundSystem*>(this)->findSFXInstance(id, type));
}
bool GESoundSystem::isPause(const GESoundFXInstance* r) const { return anyChannel(*this, r, 1); }

// ------------------------------------------------------------ 3D

void GESoundSystem::updateSoundInstancePosition(SFXInstID id, int x, int y) {
  GESoundFXInstance* r = findSFXInstance(id, -1);
  if (!r || !r->is3D || r->soundType == kSoundMusic) return;
  if (r->posX == x && r->posY == y) {
    r->moved = 0;
    return;
  }
  // Makes updateAccordingToListenerPos recompute this record without force. That method does not
  // clear the flag; a later call here with the same position does.
  r->moved = 1;
  r->posX = (std::int16_t)x;
  r->posY = (std::int16_t)y;
}

void GESoundSystem::updateAccordingToListenerPos(int x, int y, bool force) {
  for (GESoundFXInstance& r : instances) {
    // A sound at rest is skipped, so after the listener itself moves the caller has to pass force
    // to refresh it.
    if (r.id == -1 || !r.is3D || !(force || r.fresh || r.moved)) continue;
    r.fresh = 0;
    const int cx = std::max(-1000, std::min(1000, x)), cy = std::max(-1000, std::min(1000, y));
    // The distance from the listener to the sound's own position.
    const float dx = (float)(cx - r.posX), dy = (float)(cy - r.posY);
    const float d = std::sqrt(dx * dx + dy * dy);
    float gain;
    // With minDist 100 and maxDist 500, a distance of 200 gives 1 - 100 / 400 = 0.75, and from 500
    // on the sound is silent.
    if ((float)r.maxDist <= d) gain = 0;
    else if ((float)r.minDist > d) gain = 1;
    else gain = 1.0f - (d - (float)r.minDist) / (float)(r.maxDist - r.minDist);
    const int offset = r.posX - x;
    // A sound 250 above the listener's x with maxDist 500 gets 64, which platformPan turns into
    // 50; from maxDist outward the pan stays at its end.
    int panOffset;
    if (offset <= -r.maxDist) panOffset = -128;
    else if (offset >= r.maxDist) panOffset = 128;
    else panOffset = (int)((float)offset * 128.0f / (float)r.maxDist);
    for (int i = 0; i < GESoundFXInstance::kMaxChannels && r.channelIDs[i] != -1; ++i) {
      GESoundChannel* c = findChannelByUsedID(r.channelIDs[i]);
      if (!c || !c->inUse) continue;
      // Scaled from the volume in the play's params, not the channel's present one, or repeated
      // updates would lower it further each time. The setters just mark the changes, which go to
      // the platform at the channel's next commit.
      c->setVolume((unsigned)((float)c->params.volume * gain));
      c->setPan(panOffset + c->params.pan);
    }
  }
}

}  // namespace GESound
