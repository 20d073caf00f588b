#include "SoundCard.h"

#include "deviceplatform/AudioHub.h"

#include <SDL.h>

#include <vector>

namespace runner {

namespace {
constexpr int kFrameBytes = 4;                    // 16-bit stereo
constexpr Uint32 kLeadBytes = 44100 / 20 * kFrameBytes;   // 50 ms queued ahead
constexpr Uint32 kMaxQueuedBytes = 44100 / 2 * kFrameBytes;  // catch up past half a second
}  // namespace

SoundCard::~SoundCard() { close(); }

bool SoundCard::open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = host::kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = SDL_GetError();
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

void SoundCard::close() {
  if (!mDevice) return;
  host::setAudioSink(nullptr);
  SDL_CloseAudioDevice(mDevice);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mDevice = 0;
}

}  // namespace runner
