#pragma once
#include "deviceplatform/AudioHub.h"
#include "deviceplatform/Display.h"
#include "deviceplatform/Events.h"
#include "deviceplatform/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvane {
namespace Tessel {

// Microphone capture. A capture with a file path records into that WAV file
// (16-bit mono PCM) until it is stopped or its time limit (ms, 0 = none) is
// reached; a capture without a path only listens. While a capture runs, its
// listener receives the audio-trigger event (host::raiseAudioTrigger, or a
// posted kAudioTriggeredEvent).
class DP_API CCameraHub {
public:
  CCameraHub();
  ~CCameraHub();
  // Returns the capture handle, 0 on failure.
  std::uint32_t StartAudioCapture(const std::string& path, IEventListener* listener, std::uint32_t limitMs,
                                  std::uint32_t flags);
  // 0 on success, -1 for a handle that runs no capture.
  int StopAudioCapture(std::uint32_t handle);
  // Parameters 0..3: threshold, duration, clip count, rate adjust.
  int SetMicrophoneParam(int param, int value);
  int GetMicrophoneParam(int param);
};

}  // namespace Tessel
}  // namespace Orvane

namespace host {

// Raises the microphone's audio trigger for every running capture.
DP_API void raiseAudioTrigger();
// What the microphone hears: samples at kMicrophoneRate (silence when empty),
// repeated as long as a capture runs.
constexpr int kMicrophoneRate = 16000;
DP_API void setMicrophoneInput(const std::vector<std::int16_t>& samples);
// A live microphone (the desktop's, in a window): while it is on, a capture
// records what was heard from its start instead of the repeated samples,
// fed by hearMicrophone at kMicrophoneRate from any thread.
DP_API void setLiveMicrophone(bool on);
DP_API void hearMicrophone(const std::int16_t* samples, std::size_t count);
// Number of captures running now.
DP_API int runningCaptureCount();

}  // namespace host
