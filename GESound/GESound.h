#pragma once
// The sound engine's flat interface. One process-wide sound system, started
// with the device back end and an effect bank, plus the picture book's rules:
// one music, one speech and one ambient sound at a time, each in a slot of its
// own; music and ambient lowered while speech plays; new music and ambient
// faded in from silence; a mute switch for plays by file name; and a refusal
// of a play of a type while a play of that type is still being set up.
#include "GESound/GESoundFXBank.h"
#include "GESound/GESoundSystem.h"
#include "GESound/GESoundTypes.h"

#include <map>
#include <string>

namespace GESound {

HSndErr sndInit();
int sndUnInit();
bool sndIsInited();
void sndUpdate(const float& dt);

SFXInstID sndPlayByFileName(const char* fileName, const PlayParams* params, GESoundFXListener* listener = nullptr,
                            int x = 0, int y = 0, int maxDist = 0, int minDist = 0, SFXInstID instId = -1,
                            void* userData = nullptr);
SFXInstID sndPlay(SoundFXID fx, eSoundType type, GESoundFXListener* listener = nullptr, bool is3D = false, int x = 0,
                  int y = 0, int maxDist = 0, int minDist = 0, SFXInstID instId = -1, void* userData = nullptr);
SFXInstID sndPlay(const char* fxName, eSoundType type, GESoundFXListener* listener = nullptr, bool is3D = false,
                  int x = 0, int y = 0, int maxDist = 0, int minDist = 0, SFXInstID instId = -1,
                  void* userData = nullptr);
SFXInstID sndPlaySFX(const char* fxName);
SFXInstID sndPlay3DSFX(const char* fxName, int x, int y, int minDist, int maxDist);
bool sndPlayMusic(const char* fxName);
SFXInstID sndPlayEx(SoundFXID fx, eSoundType type, const char* fileName, const PlayParams* params,
                    GESoundFXListener* listener, bool is3D, int x, int y, int maxDist, int minDist, SFXInstID instId,
                    void* userData);

// Readies a file named as a song (".mid") to start at once: the platform
// loads what it plays with here, on the calling thread, which is a load's
// worker (a spread's load, for the songs its pages play). Nothing for other
// files. Any thread.
void sndPrepareSong(const char* fileName);

HSndErr sndStopSound(SFXInstID id, bool notify);
HSndErr sndStopMusic(bool notify);
HSndErr sndStopAmbient(bool notify);
void sndStopSpeech(bool notify);
void sndStopNormalSounds();
void sndStopAll(bool notify, KeepInstanceProc keep = nullptr);
void sndTerminateCallbackSounds(bool detach);

HSndErr sndPause(SFXInstID id, bool pause, bool notify);
HSndErr sndPauseMusic(bool pause, bool notify);
HSndErr sndPauseAmbient(bool pause, bool unused);
HSndErr sndPauseSpeech(bool pause, bool notify);
void sndPauseAll(bool notify);
void sndUnPauseAll(bool notify);
void sndPauseAllBut(const eSoundType* spared, unsigned count, bool notify);
void sndUnPauseAllBut(const eSoundType* spared, unsigned count, bool notify);

SFXInstID sndGetMusicHandle();
SFXInstID sndGetSpeechHandle();
SFXInstID sndGetAmbientHandle();
bool sndIsCurrentMusicFinished();
bool sndIsCurrentAmbientFinished();
bool sndIsCurrentSpeechFinished();
bool sndIsPlayingSpeech();
bool sndIsCurrentSoundFinished(SFXInstID id);
GESoundFXInstance* sndFindInstInfo(SFXInstID id);
bool sndSetVolume(SFXInstID id, int volume);

void sndMute(bool on);
void sndEnableAutoFade(bool on);
bool sndIsAutoFadeEnable();

void sndSetGlobalVolume(eSoundType type, unsigned level);
unsigned sndGetGlobalVolume(eSoundType type);
unsigned sndGetMusicVolume();
unsigned sndGetSpeechVolume();
unsigned sndGetAmbientVolume();
unsigned sndGetSFXVolume();
unsigned sndGetCurrentMusicVolume();
unsigned sndGetCurrentSpeechVolume();
unsigned sndGetCurrentAmbientVolume();
unsigned sndGetCurrentSFXVolume();
void sndFadeMusicTo(unsigned level, int ms, bool stopWhenDone, bool notify);
void sndFadeSpeechTo(unsigned level, int ms, bool stopWhenDone, bool notify);
void sndFadeAmbientTo(unsigned level, int ms, bool stopWhenDone, bool notify);
void sndFadeSFXTo(unsigned level, int ms, bool stopWhenDone, bool notify);
void fadeGlobalSoundVolume(eSoundType type, unsigned level, int ms, bool stopWhenDone, bool notify);
bool sndIsMusicFading();
bool sndIsSpeechFading();
bool sndIsAmbientFading();
bool sndIsSFXFading();
unsigned sndConvertToLocalVolumeRange(int percent);

SoundFXID sndGetSFXID(const char* name);
SoundFXID sndGetSFXID(const std::string& name);
const GESoundFX* sndGetSFXID(SoundFXID id);
const std::map<std::string, SoundFXID>& sndGetSFXList();

void sndUpdateSFXInstancePos(SFXInstID id, int x, int y);
void sndUpdateAccordingToListenerPos(int x, int y, bool force);

void* sndAllocStateBlock();
bool sndFreeStateBlock(void* block);
bool sndCaptureState(void* block, unsigned mask);
bool sndApplyState(void* block);
unsigned sndUserCaptureSndStateBlockProc(void* area, unsigned size);
bool sndUserApplySndStateBlockProc(const void* area, unsigned size);

bool sndSuspendSystem();
bool sndResumeSystem();
void sndSetSyncHardwareEventListener(TarnHardwareSyncEventListener* listener);
void sndDump();

}  // namespace GESound
