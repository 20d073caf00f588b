// WAV sounds: any bytes are refused or decode to bounded 44.1 kHz stereo. The
// bytes reach the decoders as a title's sound does, by their content.
#include "FuzzSupport.h"
#include "deviceplatform/AudioHub.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<float> out;
  host::decodeAudio(data, size, 0, host::kAudioRate, out);
  return 0;
}
