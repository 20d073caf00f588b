#pragma once
// Types shared by every caller of the sound engine.
#include "deviceplatform/AudioHub.h"

#include <utility>

namespace GESound {

enum eSoundType { kSoundAny = -1, kSoundNormal = 0, kSoundMusic = 1, kSoundSpeech = 2, kSoundAmbient = 3 };
enum eSoundPlayType { kPlayOnce = 0, kPlayLoop = 1, kPlayRepeat = 2 };
// A sound file's kind from its extension; the device channel kinds use the same numbers.
enum eSoundSourceType { kSourceNone = 0, kSourceOgg = 1, kSourceWav = 2, kSourceMid = 3 };

using SFXInstID = int;
using SoundFXID = int;
using HSndErr = int;

constexpr HSndErr kSndPartOk = 1;
constexpr HSndErr kSndOk = 0;
constexpr HSndErr kSndFail = -1;
constexpr HSndErr kSndBadParams = -2;
constexpr HSndErr kSndEmptyPointer = -3;
constexpr HSndErr kSndNoFreeChannel = -4;
constexpr HSndErr kSndNotInUse = -5;

const char* SndErrorString(HSndErr code);

// One play request.
struct PlayParams {
  int playType = kPlayOnce;
  unsigned volume = 128;    // 0-255
  unsigned priority = 128;  // 0-255; 255 is never taken over
  int pan = 0;              // -128 left .. 128 right
  int loopCount = 0;        // plays of a repeat
  int soundType = kSoundNormal;
  bool is3D = false;
  bool replayByName = true;
  bool syncHardware = false;
};

// Notifications a sound instance sends to its listener, synchronously from
// inside the call that causes them.
enum eSFXCallbackMsgType { kSFXStarted = 1, kSFXEnded = 2, kSFXPaused = 3, kSFXResumed = 4 };

struct GESoundFXNotifyInfo {
  bool byRequest;  // false when the instance ended by itself or was taken over
};

struct GESoundFXInstance;

class GESoundFXListener {
public:
  virtual ~GESoundFXListener() = default;
  virtual bool Notify(const GESoundFXInstance* instance, eSFXCallbackMsgType msg, GESoundFXNotifyInfo* info) = 0;
};

// The platform's audio time and audio completed events.
constexpr std::pair<Orvane::Tessel::tEventType, Orvane::Tessel::tEventType> kMyAudioPayload{
    Orvane::Tessel::kAudioTimeEvent, Orvane::Tessel::kAudioCompletedEvent};

// The diagnostics log of the sound engine (one pointer: log names compare by identity).
extern const char* const kSoundLog;

}  // namespace GESound
