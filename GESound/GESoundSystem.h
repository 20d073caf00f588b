#pragma once
// The platform-independent core of the sound engine: the 20 device channels
// (made by the back end), the effect bank and the four per-type volume
// faders, with the per-frame update that advances fades and polls channels.
#include "GEBase/MemoryPool.h"
#include "GESound/GESoundChannel.h"
#include "GESound/GESoundTypes.h"

#include <cstdint>
#include <string>

namespace GESound {

class GESoundBuffer;
class GESoundFXBank;
struct GESoundFX;

// One playing sound: up to ten channels, its listener, and for plays by file
// name its pooled buffer and copies of the name and request.
struct GESoundFXInstance {
  static constexpr int kMaxChannels = 10;

  GESoundFXInstance();
  // Frees the earlier copies and copies whichever of the two is given.
  void heapCopySfxFileName(const char* name, const PlayParams* request);
  void heapFreeSfxFileName();
  // Back to a free record (the heap copies must be gone already).
  void clear();

  SoundFXID sfxId;
  GESoundBuffer* buffer;
  char* fileName;
  PlayParams* params;
  SFXInstID id;  // -1: free
  int channelIDs[kMaxChannels];
  std::int16_t maxDist, minDist, posX, posY;
  void* userData;
  GESoundFXListener* listener;
  std::uint8_t channelNum : 5;
  std::uint8_t moved : 1;
  std::uint8_t is3D : 1;
  std::uint8_t loop : 1;
  std::uint8_t fresh : 1;
  std::uint8_t soundType : 2;
  std::uint8_t stopping : 1;
};

using KeepInstanceProc = bool (*)(const GESoundFXInstance&);
using StateCaptureProc = unsigned (*)(void* area, unsigned size);
using StateApplyProc = bool (*)(const void* area, unsigned size);
using StatePlayProc = SFXInstID (*)(SoundFXID, eSoundType type, const char* fileName, const PlayParams*, GESoundFXListener*,
                                     bool is3D, int x, int y, int maxDist, int minDist, SFXInstID instId, void* userData);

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

  static constexpr int kInstanceCount = 32;
  static constexpr int kStateBlockCount = 8;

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

  // A snapshot of faders, instances and channel settings (see capture).
  struct SystemStateBlock {
    std::uint32_t flags;
    ChannelState channels[kChannelCount];
    GESoundFXInstance instances[kInstanceCount];
    SFXVolumeFader faders[kTypeCount];
    unsigned char userArea[32];
    std::uint32_t userSize;
  };
  // Capture mask: the sound types (bit 1 << type), listeners kept, faders.
  enum : unsigned { kStateKeepListeners = 0x10, kStateFaders = 0x20 };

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

  // Playing, by file name (a new instance id every time) or by effect id.
  HSndErr playByFileName(const char* fileName, SFXInstID* out, const PlayParams* params, GESoundFXListener* listener,
                         int x, int y, int maxDist, int minDist, SFXInstID instId, void* userData);
  HSndErr play(SoundFXID fx, SFXInstID* out, int type, GESoundFXListener* listener, bool is3D, int x, int y,
               int maxDist, int minDist, SFXInstID instId, void* userData);
  static SFXInstID genSFXInstID();

  HSndErr stopSFXInstance(SFXInstID id, int type, bool notify);
  HSndErr stopSFXInstance(int type, bool notify, KeepInstanceProc keep);
  HSndErr stopSFXInstance(GESoundFXInstance* record, bool notify);
  HSndErr pauseSFXInstance(SFXInstID id, bool pause, int type, bool notify);
  HSndErr pauseSFXInstance(int type, bool pause, bool notify);
  HSndErr pauseSFXInstance(GESoundFXInstance* record, bool notify);
  HSndErr resumeSFXInstance(GESoundFXInstance* record, bool notify);
  HSndErr terminateCallbackSFXInstance(bool detach);

  bool isValid(SFXInstID id, int type) const;
  bool isPlaying(SFXInstID id, int type) const;
  bool isPlaying(const GESoundFXInstance* record) const;
  bool isPause(SFXInstID id, int type) const;
  bool isPause(const GESoundFXInstance* record) const;
  GESoundFXInstance* findSFXInstance(SFXInstID id, int type);
  GESoundFXInstance* findSFXInstanceItem(SFXInstID id, int type) { return findSFXInstance(id, type); }
  GESoundFXInstance* findEmptySFXInstance();
  const GESoundFXInstance& instance(int slot) const { return instances[slot]; }

  SoundFXID getSFXID(const std::string& name) const;
  SoundFXID getSFXID(const char* name) const;
  const GESoundFX* getFXInfo(SoundFXID id) const;

  void updateSoundInstancePosition(SFXInstID id, int x, int y);
  void updateAccordingToListenerPos(int x, int y, bool force);

  void* allocStateBlock();
  HSndErr freeStateBlock(void* block);
  HSndErr capture(void* block, unsigned mask, StateCaptureProc proc);
  HSndErr apply(void* block, StatePlayProc play, StateApplyProc proc);
  HSndErr applyStateBlock(SystemStateBlock* block, StatePlayProc play, StateApplyProc proc);

  void dump() {}

  // Takes the bank over (deleted with the system) and calls its postInit.
  void manageSFXBank(GESoundFXBank* bank);
  GESoundFXBank* getSFXBank() const { return fxBank; }
  bool isInitialized() const { return initialized; }

  GESoundChannel* findEmptyChannel(eSoundChannelHardwareType type) const;
  // Of the channels of the kind in use with a priority below 255, the one
  // with the lowest priority (of equals, the highest position); null when
  // there is none.
  GESoundChannel* findLowestPriorityChannel(eSoundChannelHardwareType type) const;
  GESoundChannel* findChannelByUsedID(int usedID) const;
  GESoundChannel* getChannel(int position) const;
  int nextChannelID() { return ++channelIDCounter; }

  void setGlobalVolume(int type, unsigned level);
  void fadeGlobalSoundVolume(int type, unsigned level, int ms, bool stopWhenDone, bool notify);
  bool isFading(int type) const;
  const SFXVolumeFader& fader(int type) const { return faders[faderIndex(type)]; }
  // The level applied now, set directly (a new music starts from silence).
  void setCurrentVolume(int type, unsigned level) { faders[faderIndex(type)].curVolume = level; }

  void setSyncListener(TarnHardwareSyncEventListener* listener) { syncListener = listener; }
  TarnHardwareSyncEventListener* getSyncListener() const { return syncListener; }

protected:
  // The fader of a request type: Music, Speech, Ambient, anything else Normal.
  static int faderIndex(int type) { return type >= kSoundMusic && type <= kSoundAmbient ? type : kSoundNormal; }

  bool initialized = false;
  GESoundChannel* channels[kChannelCount] = {};
  GESoundFXBank* fxBank = nullptr;
  int channelIDCounter = 0;
  GESoundFXInstance instances[kInstanceCount];
  SFXVolumeFader faders[kTypeCount];
  FXMemoryPool_Simple stateBlockPool;
  TarnHardwareSyncEventListener* syncListener = nullptr;
  SystemStateBlock* liveBlocks[kStateBlockCount] = {};  // freed with the system if the owner forgot

private:
  // Frees a record, then tells its listener: the listener sees the record as
  // it was, and whatever it plays or stops meanwhile finds the tables consistent.
  void retire(GESoundFXInstance* record, bool notify, bool byRequest);
  HSndErr pauseRecord(GESoundFXInstance* record, bool pause, bool notify);
  HSndErr startSample(GESoundBuffer* buffer, const PlayParams& params, GESoundChannel** channel);
  static void freeBlockCopies(SystemStateBlock* block);
};

// The device back end over the platform's audio hub.
class GESoundSystem_TARN : public GESoundSystem {
public:
  using GESoundSystem::play;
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
