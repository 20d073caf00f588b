// Standard MIDI files: any bytes are refused or parse into timed channel
// messages. The synthesiser is left out (no sound font): loading one per input
// would bury the parser's paths under the font loader's time.
#include "FuzzSupport.h"
#include "deviceplatform/AudioHub.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  host::setSoundFontPath("/nonexistent/no-sound-font.sf2");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<float> out;
  host::decodeAudio(data, size, 3, host::kAudioRate, out);
  return 0;
}
