#include "SoundCard.h"

#include "deviceplatform/AudioHub.h"
#include "deviceplatform/CameraHub.h"

#include <SDL.h>

#include <vector>

namespace runner {

namespace {
constexpr int kFrameBytes = 4;                    // 16-bit stereo
constexpr Uint32 kLeadBytes = 44100 / 20 * kFrameBytes;   // 50 ms queued ahead
constexpr Uint32 kMaxQueuedBytes = 44100 / 2 * kFrameBytes;  // catch up past half a second

// A 16-bit device of the default card, for playing or (`capture`) recording;
// 0 with SDL's reason. SDL converts to what was asked for.
SDL_AudioDeviceID openDevice(bool capture, int rate, int channels, int samples, SDL_AudioCallback callback,
                             std::string& error) {
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = (Uint8)channels;
  want.samples = (Uint16)samples;
  want.callback = callback;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
  if (device == 0) error = SDL_GetError();
  return device;
}

// SDL's capture thread hands what the microphone heard to the platform.
void heard(void*, Uint8* stream, int bytes) {
  host::hearMicrophone(reinterpret_cast<const std::int16_t*>(stream), (std::size_t)bytes / 2);
}
}  // namespace

SoundCard::~SoundCard() { close(); }

bool SoundCard::open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_AudioDeviceID device = openDevice(false, host::kAudioRate, 2, 1024, nullptr, error);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  mDevice = device;
  std::vector<char> lead(kLeadBytes, 0);
  SDL_QueueAudio(device, lead.data(), kLeadBytes);
  host::setAudioSink([device](const std::int16_t* frames, std::size_t count) {
    // The card's clock and ours drift apart slowly; drop a backlog rather
    // than let the sound lag further and further behind the pictures.
    if (SDL_GetQueuedAudioSize(device) > kMaxQueuedBytes) SDL_ClearQueuedAudio(device);
    SDL_QueueAudio(device, frames, (Uint32)(count * kFrameBytes));
  });
  SDL_PauseAudioDevice(device, 0);
  return true;
}

bool SoundCard::openMicrophone(std::string& error) {
  if (!mDevice) {
    error = "no sound device";
    return false;
  }
  SDL_AudioDeviceID device = openDevice(true, host::kMicrophoneRate, 1, 512, heard, error);
  if (device == 0) return false;
  mMicrophone = device;
  host::setLiveMicrophone(true);
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SoundCard::close() {
  if (mMicrophone) {
    SDL_CloseAudioDevice(mMicrophone);
    host::setLiveMicrophone(false);
    mMicrophone = 0;
  }
  if (!mDevice) return;
  host::setAudioSink(nullptr);
  SDL_CloseAudioDevice(mDevice);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mDevice = 0;
}

}  // namespace runner
