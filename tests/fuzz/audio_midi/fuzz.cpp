// Standard MIDI files: any bytes are refused or play as bounded 44.1 kHz
// stereo. The bytes reach the decoders as a title's sound does, by their
// content: the song check first, then the synthesiser's file player, which
// reads the whole file on its first tick, so a short prefix of the song
// reaches every path of the reader; the sound font is loaded once and its
// synthesiser serves every input.
#include "FuzzSupport.h"
#include "deviceplatform/AudioHub.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<float> out;
  host::decodeAudio(data, size, 0, 4096, out);
  return 0;
}
