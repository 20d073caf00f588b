// soundgen: writes the titles' sounds and the sound fixtures at build time.
//   soundgen chime OUT.wav
//   soundgen tone OUT.(wav|ogg) HZ MS [RATE CHANNELS BITS]
//   soundgen tune OUT.mid
#include "SoundWriters.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  auto usage = [] {
    std::fputs("usage: soundgen chime OUT.wav | tone OUT.(wav|ogg) HZ MS [RATE CHANNELS BITS] | tune OUT.mid\n", stderr);
    return 2;
  };
  if (argc < 3) return usage();
  std::string what = argv[1], out = argv[2];
  bool ogg = out.size() > 4 && out.compare(out.size() - 4, 4, ".ogg") == 0;
  std::string bytes;
  if (what == "chime") {
    bytes = soundgen::wavBytes(soundgen::chime());
  } else if (what == "tone" && argc >= 5) {
    int rate = argc > 5 ? std::atoi(argv[5]) : 44100, channels = argc > 6 ? std::atoi(argv[6]) : 1;
    int bits = argc > 7 ? std::atoi(argv[7]) : 16;
    soundgen::Pcm pcm = soundgen::tone(std::atof(argv[3]), std::atoi(argv[4]), rate, channels);
    bytes = ogg ? soundgen::oggBytes(pcm) : soundgen::wavBytes(pcm, bits);
  } else if (what == "tune") {
    bytes = soundgen::midiBytes(soundgen::tune());
  } else {
    return usage();
  }
  if (bytes.empty() || !soundgen::writeFile(out, bytes)) {
    std::fprintf(stderr, "soundgen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
