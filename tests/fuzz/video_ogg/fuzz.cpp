// Ogg Theora videos with Vorbis sound: any bytes are refused or decode to
// bounded pictures and sound.
#include "FuzzSupport.h"
#include "deviceplatform/VideoPlayback.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::decodeVideo(data, size, 64);
  return 0;
}
