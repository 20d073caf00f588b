#pragma once
// The platform-independent core of the sound engine: the 20 device channels
// (made by the back end), the effect bank and the four per-type volume
// faders, with the per-frame update that advances fades and polls channels.
#include "GESound/GESoundChannel.h"
#include "GESound/GESoundTypes.h"

namespace GESound {

class GESoundBuffer;
class GESoundFXBank;

// The application's listener for the platform's sync events of sounds whose
// request asks for them (`PlayParams::syncHardware`).
class TarnHardwareSyncEventListener : public Orvane::Tessel::IEventListener {
public:
  using Orvane::Tessel::IEventListener::IEventListener;
};

class GESoundSystem {
public:
  static constexpr int kChannelCount = 20;
  static constexpr int kTypeCount = 4;

  struct SFXVolumeFader {
    unsigned volume = 255;     // the type's set level
    unsigned curVolume = 255;  // the level applied now
    unsigned toVolume = 0;
    unsigned fromVolume = 0;
    float fadeTime = 100.0f;  // seconds
    float timeLeft = 100.0f;
    bool fading = false;
    bool stopWhenDone = false;
    bool notifyOnStop = true;
  };

  static HSndErr create(GESoundSystem** out);
  static HSndErr destroy(GESoundSystem* system);

  GESoundSystem();
  GESoundSystem(const GESoundSystem&) = delete;
  GESoundSystem& operator=(const GESoundSystem&) = delete;

  virtual HSndErr initialize(void* arg) = 0;
  // Advances the faders and updates every channel in use; the back end's
  // update calls this one.
  virtual HSndErr update(const float& dt) = 0;
  virtual HSndErr suspend() = 0;
  virtual HSndErr resume() = 0;
  virtual ~GESoundSystem();
  virtual HSndErr pauseChannel(int* positions, bool pause, int count);
  virtual HSndErr play(GESoundBuffer* buffer, const PlayParams* params, GESoundChannel** outChannel,
                       ChannelEventCallback callback) = 0;

  // Takes the bank over (deleted with the system) and calls its postInit.
  void manageSFXBank(GESoundFXBank* bank);
  GESoundFXBank* getSFXBank() const { return fxBank; }
  bool isInitialized() const { return initialized; }

  GESoundChannel* findEmptyChannel(eSoundChannelHardwareType type) const;
  // Of the channels of the kind in use with a priority below 255, the one at
  // the highest position; null when there is none.
  GESoundChannel* findLowestPriorityChannel(eSoundChannelHardwareType type) const;
  GESoundChannel* findChannelByUsedID(int usedID) const;
  GESoundChannel* getChannel(int position) const;
  int nextChannelID() { return ++channelIDCounter; }

  void setGlobalVolume(int type, unsigned level);
  void fadeGlobalSoundVolume(int type, unsigned level, int ms, bool stopWhenDone, bool notify);
  bool isFading(int type) const;
  const SFXVolumeFader& fader(int type) const { return faders[faderIndex(type)]; }

  void setSyncListener(TarnHardwareSyncEventListener* listener) { syncListener = listener; }
  TarnHardwareSyncEventListener* getSyncListener() const { return syncListener; }

protected:
  // The fader of a request type: Music, Speech, Ambient, anything else Normal.
  static int faderIndex(int type) { return type >= kSoundMusic && type <= kSoundAmbient ? type : kSoundNormal; }

  bool initialized = false;
  GESoundChannel* channels[kChannelCount] = {};
  GESoundFXBank* fxBank = nullptr;
  int channelIDCounter = 0;
  SFXVolumeFader faders[kTypeCount];
  TarnHardwareSyncEventListener* syncListener = nullptr;
};

// The device back end over the platform's audio hub.
class GESoundSystem_TARN : public GESoundSystem {
public:
  HSndErr initialize(void* arg) override;
  HSndErr update(const float& dt) override;
  HSndErr suspend() override;
  HSndErr resume() override;
  ~GESoundSystem_TARN() override;
  HSndErr play(GESoundBuffer* buffer, const PlayParams* params, GESoundChannel** outChannel,
               ChannelEventCallback callback) override;
  virtual HSndErr release();

  Orvane::Tessel::CAudioHub* getHub() const { return audioHub; }

private:
  Orvane::Tessel::CAudioHub* audioHub = nullptr;
};

}  // namespace GESound
