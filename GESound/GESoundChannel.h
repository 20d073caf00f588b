#pragma once
// One device audio channel: its settings with change bits, sent to the
// platform on commit, and the platform sound it plays.
#include "GESound/GESoundTypes.h"

namespace GESound {

class GESoundBuffer;
class GESoundSystem;
class GESoundChannel;

// Numbered like eSoundSourceType: a buffer only starts on a channel of its kind.
enum eSoundChannelHardwareType { kChannelNone = 0, kChannelOgg = 1, kChannelWav = 2, kChannelMid = 3 };

// The event handed to a channel's callback: 4 stopped or finished, 5 paused, 6 resumed.
struct SoundEventMessage {
  int code;
};
constexpr int kChannelEventStopped = 4;
constexpr int kChannelEventPaused = 5;
constexpr int kChannelEventResumed = 6;

// The platform's priority (0-255) and pan (-100..100) of a channel's values.
std::uint8_t platformPriority(unsigned priority);
std::int8_t platformPan(int pan);

using ChannelEventCallback = bool (*)(const GESoundChannel*, const SoundEventMessage*);

// One channel's saved state.
struct ChannelState {
  int index = -1;
  int usedID = -1;
  int playType = kPlayOnce;
  unsigned volume = 128;
  unsigned priority = 128;
  int pan = 0;
  bool paused = false;
  unsigned dirty = 0;
  int auxValue = 0;
  int loopCount = 0;
  PlayParams params;
};

class GESoundChannel {
public:
  // Settings waiting to be sent to the platform.
  enum : unsigned {
    kDirtyVolume = 0x01,
    kDirtyPriority = 0x02,
    kDirtyPan = 0x04,
    kDirtyPlayType = 0x08,
    kDirtyTypeLevel = 0x10,
    kDirtyPanVolume = 0x20,
  };

  GESoundChannel(GESoundSystem* owner, eSoundChannelHardwareType type);
  virtual ~GESoundChannel();
  GESoundChannel(const GESoundChannel&) = delete;
  GESoundChannel& operator=(const GESoundChannel&) = delete;

  virtual HSndErr update() = 0;
  virtual HSndErr getTime(unsigned* ms) const = 0;
  virtual HSndErr release() = 0;
  virtual HSndErr commit() = 0;
  virtual HSndErr stop() = 0;
  virtual HSndErr pause() = 0;
  virtual HSndErr resume() = 0;
  virtual HSndErr reset() = 0;

  void setVolume(unsigned v);
  void setPriority(unsigned p);
  void setPan(int p);
  void setPlayType(int type, int loops);
  // Play type, loop count, pan, priority and volume from `params`.
  void setInitParams();
  HSndErr getState(ChannelState& state) const;
  HSndErr setState(const ChannelState& state);

  int index = -1;
  int usedID = -1;  // the play on this channel; kept after it ends
  const eSoundChannelHardwareType hardwareType;
  bool inUse = false;
  GESoundSystem* system;
  ChannelEventCallback eventCallback = nullptr;
  int playType = kPlayOnce;
  unsigned volume = 128;
  unsigned priority = 128;
  int pan = 0;
  bool playing = false;  // false while paused
  unsigned dirty = 0;
  int auxValue = 0;
  int loopCount = 0;
  PlayParams params;
  GESoundBuffer* buffer = nullptr;
};

class GESoundChannel_TARN : public GESoundChannel {
public:
  using GESoundChannel::GESoundChannel;

  HSndErr update() override;
  HSndErr getTime(unsigned* ms) const override;
  HSndErr release() override;
  HSndErr commit() override;
  HSndErr stop() override;
  HSndErr pause() override;
  HSndErr resume() override;
  HSndErr reset() override;

  Orvane::Tessel::CAudioHub* getHub() const;
  bool hasSound() const { return audioID != Orvane::Tessel::kNoAudioID; }

  Orvane::Tessel::tAudioID audioID = Orvane::Tessel::kNoAudioID;

private:
  void notify(int code);
  void freeChannel();
};

}  // namespace GESound
