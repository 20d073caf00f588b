/*
 * Plays sounds through one shared GESoundSystem and keeps track of the current music, speech and
 * ambient sound, one slot for each. Play calls check their arguments, stop the slot's former
 * sound, start the new one and record its id. Speech also lowers music and ambient, and either
 * sndUpdate or sndStopSpeech brings them back once the speech is over. sndInit must come first,
 * since many calls use the system without testing for it, and sndUpdate must run regularly for the
 * restore to happen.
 */
#include "GESound/GESound.h"
#include "GESound/GESoundBuffer.h"

#include "GEBase/Log.h"
#include "GEBase/Profiler.h"
#include "GEBase/Trace.h"

namespace GESound {

namespace {

// The current sound of one type; id -1 means none. A sound that ends by itself does not empty its
// slot, so ask isValid before treating the id as playing.
struct Slot {
  SFXInstID id = -1;
  GESoundFXListener* listener = nullptr;
  void clear() {
    id = -1;
    listener = nullptr;
  }
};

// A re-entry guard: counts requests of one type being set up.
struct Busy {
  // The destructor takes the count back on every return path. A call made from inside another one
  // on the same counter finds 2, and first() is false.
  explicit Busy(int& counter) : mCounter(counter) { ++mCounter; }
  ~Busy() { --mCounter; }
  bool first() const { return mCounter == 1; }
  int& mCounter;
};

// State behind all the free functions. muteEnable and autoFade outlive sndUnInit and a later
// sndInit; the slots are emptied by sndInit.
struct Facade {
  GESoundSystem* system = nullptr;
  bool inited = false;
  bool muteEnable = false;
  bool autoFade = true;
  Slot music, speech, ambient;
  // The two play calls count separately, so a sndPlay made while sndPlayByFileName is setting up
  // the same type is not turned away by the guard.
  int playMusic = 0, playSpeech = 0, playAmbient = 0;        // sndPlay
  int fileMusic = 0, fileSpeech = 0, fileAmbient = 0;        // sndPlayByFileName
};

// Built on first use, so it is ready even for a call made during static initialisation elsewhere.
Facade& facade() {
  static Facade f;
  return f;
}

// Null before sndInit and after sndUnInit.
GESoundSystem* sys() { return facade().system; }

// Does nothing without a system. The level and time are passed on unchecked; checkedFade is the
// variant that tests them.
void fadeType(int type, unsigned level, int ms, bool stop, bool notify) {
  if (sys()) sys()->fadeGlobalSoundVolume(type, level, ms, stop, notify);
}

void traceOverrun(const char* text) { GE_TRACE("GESound", "%s", text); }

// Music and ambient under speech: lowered to their current level over 1.3
// (music) and 1.17 (ambient) within 500 ms, unless they have ended.
void duck() {
  // The target comes from the level at this moment, not from the set volume: at 200, music goes to
  // 153 (153.8 cut) and ambient to 170 (170.9 cut).
  Facade& f = facade();
  if (!f.autoFade) return;
  // Asking also empties the slot of a sound that has ended. The fader's own stopWhenDone is handed
  // on, so a fade-out meant to end in a stop still asks for that stop at its new level.
  if (!sndIsCurrentMusicFinished())
    fadeType(kSoundMusic, (unsigned)(int)((float)sys()->fader(kSoundMusic).curVolume / 1.3f), 500,
             sys()->fader(kSoundMusic).stopWhenDone, true);
  if (!sndIsCurrentAmbientFinished())
    fadeType(kSoundAmbient, (unsigned)(int)((float)sys()->fader(kSoundAmbient).curVolume / 1.17f), 500,
             sys()->fader(kSoundAmbient).stopWhenDone, true);
}

// Returns both types to their set volumes, which duck leaves untouched. It does not look at
// autoFade; the caller does.
void unduck() {
  if (sys()->fader(kSoundMusic).volume <= 255) fadeType(kSoundMusic, sys()->fader(kSoundMusic).volume, 500, false, true);
  if (sys()->fader(kSoundAmbient).volume <= 255)
    fadeType(kSoundAmbient, sys()->fader(kSoundAmbient).volume, 500, false, true);
}

// The music and ambient rule shared by both play calls: one at a time, faded
// in from silence. `start` plays and returns the new id or -1.
template <class Start>
SFXInstID playFadedIn(int type, Slot& slot, int& counter, bool byFileName, Start start) {
  // The stop below can notify a listener, which may ask for the next sound at once through the
  // same play call. That inner request gets -1 and the outer one carries on.
  Busy busy(counter);
  if (!busy.first()) {
    // Music is not traced here; its message comes below, whenever a current sound is stopped to
    // make room.
    if (byFileName && type == kSoundAmbient) traceOverrun("sndPlayByFileName call overrun!");
    if (!byFileName && type == kSoundAmbient) traceOverrun("sndPlay call overrun!");
    return -1;
  }
  // Type -1 leaves the type out of the match. If the stop fails, the old id stays in the slot
  // until a successful start overwrites it.
  if (sys()->stopSFXInstance(slot.id, -1, true) >= 0) {
    if (type == kSoundMusic) traceOverrun(byFileName ? "sndPlayByFileName call overrun!" : "sndPlay call overrun!");
    slot.clear();
  }
  // By file name the level drops to 0 before the start, so a failed start has to put the old level
  // back. By id it drops after a successful start, and a failure leaves it alone.
  const unsigned before = sys()->fader(type).curVolume;
  if (byFileName) sys()->setCurrentVolume(type, 0);
  SFXInstID id = start();
  if (id == -1) {
    if (byFileName) sys()->setCurrentVolume(type, before);
    return -1;
  }
  if (!byFileName) sys()->setCurrentVolume(type, 0);
  slot.id = id;
  // Needs the level at 0 beforehand to rise from silence. Over 1 ms it reaches the type's set
  // volume; stop is false, so the sound plays on.
  fadeType(type, sys()->fader(type).volume, 1, false, true);
  return id;
}

// Like playFadedIn, but speech starts at its present level, and the listener is stored here
// instead of by the caller. The former speech is stopped before the new one starts, so a failed
// start does not bring it back.
template <class Start>
SFXInstID playSpeech(Slot& slot, int& counter, bool byFileName, GESoundFXListener* listener, Start start) {
  Busy busy(counter);
  if (!busy.first()) {
    traceOverrun(byFileName ? "sndPlayByFileName call overrun!" : "sndPlay call overrun!");
    return -1;
  }
  if (sys()->stopSFXInstance(slot.id, -1, true) >= 0) slot.clear();
  SFXInstID id = start();
  if (id == -1) {
    traceOverrun("Play speech failed!, please check the sound resource!");
    return -1;
  }
  // sndUpdate watches this id to learn when the speech is over and the levels lowered by duck can
  // rise again.
  slot.id = id;
  slot.listener = listener;
  duck();
  return id;
}

}  // namespace

// A repeated call returns at once and keeps the running system with its sounds. The bank is
// initialised before it is handed to the system; no pointer to it is kept here, and later access
// goes through getSFXBank.
HSndErr sndInit() {
  Facade& f = facade();
  if (f.system) return kSndOk;
  GESoundSystem::create(&f.system);
  f.system->initialize(nullptr);
  auto* bank = new GESoundFXBank();
  bank->initialize(f.system);
  f.system->manageSFXBank(bank);
  // A new system holds no sound: slots left by an earlier one would name
  // sounds that are gone (and start a stale ducking restore).
  f.music.clear();
  f.speech.clear();
  f.ambient.clear();
  f.inited = true;
  return kSndOk;
}

// Stops the sounds without notifying listeners, then destroys the system. Calling it without a
// system is harmless and returns 0.
int sndUnInit() {
  Facade& f = facade();
  if (!f.system) return 0;
  f.system->stopSFXInstance(-1, false, nullptr);
  GESoundSystem::destroy(f.system);
  f.system = nullptr;
  f.inited = false;
  return 0;
}

bool sndIsInited() { return facade().inited; }

// The system is updated first, so a speech that ends in this step is noticed in the same call.
void sndUpdate(const float& dt) {
  CProfileSample sample("void GESound::sndUpdate(const real&)");
  Facade& f = facade();
  if (!f.system) return;
  f.system->update(dt);
  // Clearing the slot makes the restore happen once per speech. With autoFade off the id stays,
  // and the restore waits until autoFade is on again.
  if (f.autoFade && f.speech.id != -1 && !f.system->isValid(f.speech.id, -1)) {
    f.speech.clear();
    unduck();
  }
}

// Plays a file by the type in params, which must not be null. Returns -1 when muted; sndPlay does
// not test the mute.
SFXInstID sndPlayByFileName(const char* fileName, const PlayParams* params, GESoundFXListener* listener, int x, int y,
                            int maxDist, int minDist, SFXInstID instId, void* userData) {
  Facade& f = facade();
  if (!f.inited || f.muteEnable || !params || params->soundType < 0 || params->soundType > 3) return -1;
  // Run by the helpers after the former sound has been stopped. It turns a negative result into
  // the -1 they test for.
  auto start = [&]() {
    SFXInstID id = -1;
    HSndErr r = f.system->playByFileName(fileName, &id, params, listener, x, y, maxDist, minDist, instId, userData);
    return r >= 0 ? id : -1;
  };
  switch (params->soundType) {
    case kSoundMusic: {
      // playFadedIn does not know the listener, so it is stored here, and only for a sound that
      // started.
      SFXInstID id = playFadedIn(kSoundMusic, f.music, f.fileMusic, true, start);
      if (id != -1) f.music.listener = listener;
      return id;
    }
    case kSoundAmbient: {
      SFXInstID id = playFadedIn(kSoundAmbient, f.ambient, f.fileAmbient, true, start);
      if (id != -1) f.ambient.listener = listener;
      return id;
    }
    case kSoundSpeech: return playSpeech(f.speech, f.fileSpeech, true, listener, start);
    // Normal sounds have no slot: they may overlap, and starting one stops nothing here.
    default: return start();
  }
}

// Plays a bank effect by id, with the same routing by type as sndPlayByFileName but its own
// re-entry counters.
SFXInstID sndPlay(SoundFXID fx, eSoundType type, GESoundFXListener* listener, bool is3D, int x, int y, int maxDist,
                  int minDist, SFXInstID instId, void* userData) {
  Facade& f = facade();
  if (!f.inited || type < 0 || type > 3) return -1;
  auto start = [&]() {
    SFXInstID id = -1;
    HSndErr r = f.system->play(fx, &id, type, listener, is3D, x, y, maxDist, minDist, instId, userData);
    return r >= 0 ? id : -1;
  };
  switch (type) {
    case kSoundMusic: {
      SFXInstID id = playFadedIn(kSoundMusic, f.music, f.playMusic, false, start);
      if (id != -1) f.music.listener = listener;
      return id;
    }
    case kSoundAmbient: {
      SFXInstID id = playFadedIn(kSoundAmbient, f.ambient, f.playAmbient, false, start);
      if (id != -1) f.ambient.listener = listener;
      return id;
    }
    case kSoundSpeech: return playSpeech(f.speech, f.playSpeech, false, listener, start);
    default: return start();
  }
}

SFXInstID sndPlay(const char* fxName, eSoundType type, GESoundFXListener* listener, bool is3D, int x, int y,
                  int maxDist, int minDist, SFXInstID instId, void* userData) {
  if (!facade().inited || !fxName || !*fxName) return -1;
  return sndPlay(sys()->getSFXID(fxName), type, listener, is3D, x, y, maxDist, minDist, instId, userData);
}

// Looks the effect up first, so a name without an id or without effect data gives -1 before
// anything is played.
SFXInstID sndPlaySFX(const char* fxName) {
  if (!fxName || !facade().inited) return -1;
  SoundFXID id = sys()->getSFXID(fxName);
  if (id == -1 || !sys()->getFXInfo(id)) return -1;
  return sndPlay(id, kSoundNormal, nullptr, false, 0, 0, 0, 0, -1, nullptr);
}

// Takes minDist before maxDist, the reverse of sndPlay; the call below swaps them back.
SFXInstID sndPlay3DSFX(const char* fxName, int x, int y, int minDist, int maxDist) {
  if (!fxName || !facade().inited) return -1;
  SoundFXID id = sys()->getSFXID(fxName);
  if (id == -1 || !sys()->getFXInfo(id)) return -1;
  return sndPlay(id, kSoundNormal, nullptr, x != 0 && y != 0, x, y, maxDist, minDist, -1, nullptr);
}

// Acts on names whose source type is kSourceMid and ignores others. It uses none of the shared
// state, so it does not depend on sndInit.
void sndPrepareSong(const char* fileName) {
  if (GESoundBuffer::getSourceTypeFromName(fileName) != kSourceMid) return;
  // The platform's service object is only a way in: one of the load's own.
  Orvane::Tessel::CAudioHub hub(nullptr);
  hub.PrepareAudio(Glib::ustring(fileName));
}

bool sndPlayMusic(const char* fxName) {
  if (!facade().inited || !fxName || !*fxName) return false;
  return sndPlay(sys()->getSFXID(fxName), kSoundMusic, nullptr, false, 0, 0, 0, 0, -1, nullptr) != -1;
}

// Handed to the system by sndApplyState to start sounds again. Without an effect id, a file name
// is replayed if params->replayByName allows it, and the type then comes from params, not from the
// argument. In the other case the file name and params are not used.
SFXInstID sndPlayEx(SoundFXID fx, eSoundType type, const char* fileName, const PlayParams* params,
                    GESoundFXListener* listener, bool is3D, int x, int y, int maxDist, int minDist, SFXInstID instId,
                    void* userData) {
  if (fx == -1 && fileName && params)
    return params->replayByName
               ? sndPlayByFileName(fileName, params, listener, x, y, maxDist, minDist, instId, userData)
               : -1;
  return sndPlay(fx, type, listener, is3D, x, y, maxDist, minDist, instId, userData);
}

// Does not touch the slots. If the id is the current speech, sndUpdate finds it no longer valid
// and restores the other levels.
HSndErr sndStopSound(SFXInstID id, bool notify) { return sys()->stopSFXInstance(id, -1, notify); }

namespace {
// Stops the slot's sound. The listener hears "ended" inside the stop and may
// start the next sound of the type at once: the slot is cleared only while it
// still names the stopped sound. True when the slot was left empty.
bool stopSlot(Slot& slot, int type, bool notify, HSndErr& result) {
  // Copied before the stop, because a listener may put a new id in the slot during it.
  const SFXInstID stopped = slot.id;
  result = sys()->stopSFXInstance(stopped, type, notify);
  if (result < 0 || slot.id != stopped) return false;
  slot.clear();
  return true;
}
}  // namespace

HSndErr sndStopMusic(bool notify) {
  HSndErr r;
  stopSlot(facade().music, kSoundMusic, notify, r);
  return r;
}

HSndErr sndStopAmbient(bool notify) {
  HSndErr r;
  stopSlot(facade().ambient, kSoundAmbient, notify, r);
  return r;
}

// A paused speech is not stopped, just logged, and its slot stays as it is.
void sndStopSpeech(bool notify) {
  Facade& f = facade();
  if (!sys()->isValid(f.speech.id, kSoundSpeech)) return;
  if (sys()->isPause(f.speech.id, kSoundSpeech)) {
    LogManager::instance().writeLog(kSoundLog, "Try to stop paused speech!");
    return;
  }
  HSndErr r;
  // A speech started from the "ended" notice keeps its slot and its ducking.
  if (stopSlot(f.speech, kSoundSpeech, notify, r) && f.autoFade) {
    // The slot is already empty, so sndUpdate will not see this speech end; the levels have to be
    // restored here.
    sndFadeMusicTo(sys()->fader(kSoundMusic).volume, 500, false, true);
    sndFadeAmbientTo(sys()->fader(kSoundAmbient).volume, 500, false, true);
  }
}

// The first argument of this overload is a sound type, not an id as in sndStopSound; -1 stands for
// all types.
void sndStopNormalSounds() { sys()->stopSFXInstance((int)kSoundNormal, true, nullptr); }
void sndStopAll(bool notify, KeepInstanceProc keep) { sys()->stopSFXInstance(-1, notify, keep); }
void sndTerminateCallbackSounds(bool detach) { sys()->terminateCallbackSFXInstance(detach); }

HSndErr sndPause(SFXInstID id, bool pause, bool notify) { return sys()->pauseSFXInstance(id, pause, -1, notify); }
HSndErr sndPauseMusic(bool pause, bool notify) {
  return sys()->pauseSFXInstance(facade().music.id, pause, kSoundMusic, notify);
}
HSndErr sndPauseAmbient(bool pause, bool) { return sys()->pauseSFXInstance(facade().ambient.id, pause, -1, true); }
// With no valid speech this reports success, while sndPauseMusic returns whatever the system
// answers.
HSndErr sndPauseSpeech(bool pause, bool notify) {
  if (!sys()->isValid(facade().speech.id, -1)) return kSndOk;
  return sys()->pauseSFXInstance(facade().speech.id, pause, kSoundSpeech, notify);
}
void sndPauseAll(bool notify) { sys()->pauseSFXInstance(-1, true, notify); }
void sndUnPauseAll(bool notify) { sys()->pauseSFXInstance(-1, false, notify); }

namespace {
// A null list means nothing is spared, whatever the count, and one call covers all types.
// Otherwise each type not listed gets its own call: sparing speech alone makes three.
void pauseAllBut(const eSoundType* spared, unsigned count, bool pause, bool notify) {
  if (!spared) {
    sys()->pauseSFXInstance(-1, pause, notify);
    return;
  }
  // The bound matches the 0 to 3 range the play calls accept; a new sound type needs all of these
  // changed.
  for (int type = 0; type < 4; ++type) {
    bool skip = false;
    for (unsigned i = 0; i < count; ++i) skip = skip || spared[i] == type;
    if (!skip) sys()->pauseSFXInstance(type, pause, notify);
  }
}
}  // namespace

void sndPauseAllBut(const eSoundType* spared, unsigned count, bool notify) { pauseAllBut(spared, count, true, notify); }
void sndUnPauseAllBut(const eSoundType* spared, unsigned count, bool notify) {
  pauseAllBut(spared, count, false, notify);
}

// These handles may name a sound that has already ended; -1 means the slot is empty.
SFXInstID sndGetMusicHandle() { return facade().music.id; }
SFXInstID sndGetSpeechHandle() { return facade().speech.id; }
SFXInstID sndGetAmbientHandle() { return facade().ambient.id; }

// More than a query: it empties the slot when the sound is over.
bool sndIsCurrentMusicFinished() {
  Slot& s = facade().music;
  if (sys()->isValid(s.id, -1)) return false;
  s.clear();
  return true;
}
bool sndIsCurrentAmbientFinished() {
  Slot& s = facade().ambient;
  if (sys()->isValid(s.id, -1)) return false;
  s.clear();
  return true;
}
// Leaves the slot filled, unlike the music and ambient versions. Clearing it here would hide the
// end of the speech from sndUpdate, and the other levels would stay lowered.
bool sndIsCurrentSpeechFinished() { return !sys()->isValid(facade().speech.id, -1); }
bool sndIsPlayingSpeech() { return sys()->isValid(facade().speech.id, -1); }
bool sndIsCurrentSoundFinished(SFXInstID id) { return !sys()->isValid(id, -1); }
GESoundFXInstance* sndFindInstInfo(SFXInstID id) { return sys()->findSFXInstance(id, -1); }

bool sndSetVolume(SFXInstID id, int volume) {
  GESoundFXInstance* r = sys()->findSFXInstance(id, -1);
  if (!r) return false;
  // The channel list ends at the first -1 or at kMaxChannels, and ids without a channel are
  // skipped. Just the low 8 bits of the volume count: 255 stays 255, 256 becomes 0.
  for (int i = 0; i < GESoundFXInstance::kMaxChannels && r->channelIDs[i] != -1; ++i)
    if (GESoundChannel* c = sys()->findChannelByUsedID(r->channelIDs[i])) c->setVolume((unsigned)volume & 0xFF);
  return true;
}

// Affects later sndPlayByFileName calls; sounds already playing go on.
void sndMute(bool on) { facade().muteEnable = on; }
void sndEnableAutoFade(bool on) { facade().autoFade = on; }
bool sndIsAutoFadeEnable() { return facade().autoFade; }

void sndSetGlobalVolume(eSoundType type, unsigned level) { sys()->setGlobalVolume(type, level); }
// The set volume, which fades return to; curVolume, read further down, is the level at the moment.
// Gives 0 without a system.
unsigned sndGetGlobalVolume(eSoundType type) { return sys() ? sys()->fader(type).volume : 0; }
unsigned sndGetMusicVolume() { return sndGetGlobalVolume(kSoundMusic); }
unsigned sndGetSpeechVolume() { return sndGetGlobalVolume(kSoundSpeech); }
unsigned sndGetAmbientVolume() { return sndGetGlobalVolume(kSoundAmbient); }
unsigned sndGetSFXVolume() { return sndGetGlobalVolume(kSoundNormal); }
unsigned sndGetCurrentMusicVolume() { return sys()->fader(kSoundMusic).curVolume; }
unsigned sndGetCurrentSpeechVolume() { return sys()->fader(kSoundSpeech).curVolume; }
unsigned sndGetCurrentAmbientVolume() { return sys()->fader(kSoundAmbient).curVolume; }
unsigned sndGetCurrentSFXVolume() { return sys()->fader(kSoundNormal).curVolume; }

namespace {
// Values out of range are dropped, not clamped: a level of 256 or a negative time leaves the
// present level and any running fade alone.
void checkedFade(int type, unsigned level, int ms, bool stop, bool notify) {
  if (level > 255 || ms < 0) return;
  fadeType(type, level, ms, stop, notify);
}
}  // namespace

void sndFadeMusicTo(unsigned level, int ms, bool stop, bool notify) { checkedFade(kSoundMusic, level, ms, stop, notify); }
void sndFadeSpeechTo(unsigned level, int ms, bool stop, bool notify) { checkedFade(kSoundSpeech, level, ms, stop, notify); }
void sndFadeAmbientTo(unsigned level, int ms, bool stop, bool notify) {
  checkedFade(kSoundAmbient, level, ms, stop, notify);
}
void sndFadeSFXTo(unsigned level, int ms, bool stop, bool notify) { checkedFade(kSoundNormal, level, ms, stop, notify); }
// Skips the range test of the sndFade calls above, so the caller must keep the level and time in
// range.
void fadeGlobalSoundVolume(eSoundType type, unsigned level, int ms, bool stop, bool notify) {
  fadeType(type, level, ms, stop, notify);
}
bool sndIsMusicFading() { return sys()->isFading(kSoundMusic); }
bool sndIsSpeechFading() { return sys()->isFading(kSoundSpeech); }
bool sndIsAmbientFading() { return sys()->isFading(kSoundAmbient); }
bool sndIsSFXFading() { return sys()->isFading(kSoundNormal); }

// Cuts the fraction: 50 gives 127 (from 127.5), 100 gives 255. Nothing is clamped, so 200 gives
// 510, which the sndFade calls ignore. Expects a percentage of 0 or more.
unsigned sndConvertToLocalVolumeRange(int percent) { return (unsigned)((float)percent / 100.0f * 255.0f); }

SoundFXID sndGetSFXID(const char* name) { return name && sys() ? sys()->getSFXID(name) : -1; }
SoundFXID sndGetSFXID(const std::string& name) { return sys() ? sys()->getSFXID(name) : -1; }
const GESoundFX* sndGetSFXID(SoundFXID id) { return sys() ? sys()->getFXInfo(id) : nullptr; }

// Returns a reference, so the empty map used without a system or bank has to be static to outlive
// the call.
const std::map<std::string, SoundFXID>& sndGetSFXList() {
  static const std::map<std::string, SoundFXID> none;
  return sys() && sys()->getSFXBank() ? sys()->getSFXBank()->getNameMap() : none;
}

void sndUpdateSFXInstancePos(SFXInstID id, int x, int y) { sys()->updateSoundInstancePosition(id, x, y); }
void sndUpdateAccordingToListenerPos(int x, int y, bool force) { sys()->updateAccordingToListenerPos(x, y, force); }

// Writes this layer's share of a state block, one byte for autoFade, and returns the number of
// bytes written; 0 if there is no room.
unsigned sndUserCaptureSndStateBlockProc(void* area, unsigned size) {
  if (!area || size < 1) return 0;
  static_cast<unsigned char*>(area)[0] = facade().autoFade ? 1 : 0;
  return 1;
}

// Reads the byte written by the capture above, so both must change together. A missing or empty
// area leaves autoFade as it is and still counts as success.
bool sndUserApplySndStateBlockProc(const void* area, unsigned size) {
  if (area && size >= 1) facade().autoFade = static_cast<const unsigned char*>(area)[0] != 0;
  return true;
}

// The block comes from the system and goes back through sndFreeStateBlock. Null before sndInit.
void* sndAllocStateBlock() { return facade().inited ? sys()->allocStateBlock() : nullptr; }
bool sndFreeStateBlock(void* block) { return facade().inited && sys()->freeStateBlock(block) >= 0; }
bool sndCaptureState(void* block, unsigned mask) {
  return facade().inited && sys()->capture(block, mask, sndUserCaptureSndStateBlockProc) >= 0;
}
// Passing sndPlayEx means sounds started again go through the usual play calls, and so fill the
// slots and lower the other levels under speech.
bool sndApplyState(void* block) {
  return facade().inited && sys()->apply(block, sndPlayEx, sndUserApplySndStateBlockProc) >= 0;
}

bool sndSuspendSystem() { return facade().inited && sys()->suspend() >= 0; }
bool sndResumeSystem() { return facade().inited && sys()->resume() >= 0; }
void sndSetSyncHardwareEventListener(TarnHardwareSyncEventListener* listener) {
  if (sys()) sys()->setSyncListener(listener);
}
void sndDump() {
  if (sys()) sys()->dump();
}

}  // namespace GESound
