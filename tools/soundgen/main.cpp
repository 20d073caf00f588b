// soundgen: writes the titles' sounds and the sound fixtures at build time.
//   soundgen chime OUT.wav
//   soundgen tone OUT.(wav|ogg) HZ MS [RATE CHANNELS BITS [LOUDNESS]]
//   soundgen tune OUT.mid
//   soundgen seeds (wav|ogg|mid) DIR    the fuzz targets' seed files
#include "SoundWriters.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// Small files reaching the readers' main paths: sample forms (integer,
// float, the extensible header), chunk padding, running status, tempo
// changes and frame-based timing.
int writeSeeds(const std::string& kind, const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  if (kind == "wav") {
    files.push_back({"mono8_8k.wav", soundgen::wavBytes(soundgen::tone(440, 20, 8000), 8)});
    files.push_back({"stereo16_22k.wav", soundgen::wavBytes(soundgen::tone(440, 20, 22050, 2))});
    std::string padded = soundgen::wavBytes(soundgen::tone(440, 10, 11025));
    padded.insert(36, std::string("LIST\x03\0\0\0abc\0", 12));  // odd chunk, padded
    files.push_back({"extra_chunk.wav", padded});
    files.push_back({"stereo24_48k.wav", soundgen::wavBytes(soundgen::tone(440, 10, 48000, 2), 24)});
    files.push_back({"float_mono_16k.wav", soundgen::wavBytes(soundgen::tone(440, 10, 16000), 32)});
    files.push_back({"extensible16_stereo.wav", soundgen::wavBytes(soundgen::tone(440, 10, 22050, 2), 16, true)});
  } else if (kind == "ogg") {
    files.push_back({"mono_44k.ogg", soundgen::oggBytes(soundgen::tone(440, 100), 0.0f)});
    files.push_back({"stereo_8k.ogg", soundgen::oggBytes(soundgen::tone(440, 100, 8000, 2), 0.0f)});
    // Setup headers: a book the decoder takes, one far too large for it, and
    // books whose vectors would take more than the file justifies.
    files.push_back({"small_codebook.ogg", soundgen::oggVorbisHeaders({{1000, 2}})});
    files.push_back({"huge_codebook.ogg", soundgen::oggVorbisHeaders({{(1u << 23) - 1}})});
    files.push_back({"wide_codebooks.ogg", soundgen::oggVorbisHeaders({{32768, 255}, {32768, 255}})});
    // A chain whose second link ends after its first header.
    files.push_back({"chained_cut.ogg", soundgen::oggVorbisHeaders({{1000, 2}}) +
                                            soundgen::oggBytes(soundgen::tone(440, 100), 0.0f).substr(0, 58)});
  } else if (kind == "mid") {
    files.push_back({"tune.mid", soundgen::midiBytes(soundgen::tune())});
    files.push_back({"tempo_changes.mid", soundgen::midiBytes(soundgen::tune(), 0, {{240, 250000}, {720, 900000}})});
    // Format 1, two tracks: a tempo change, then running status, a controller,
    // a program change, a pitch bend and a system-exclusive message.
    const unsigned char two[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 11, 0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x2F, 0,
        'M', 'T', 'r', 'k', 0, 0, 0, 33, 0, 0xC1, 5, 0, 0xB1, 7, 100, 0, 0x91, 60, 90, 48, 64, 90,
        48, 60, 0, 0, 64, 0, 0, 0xE1, 0, 0x40, 0, 0xF0, 2, 0x7E, 0xF7, 0, 0xFF, 0x2F, 0};
    files.push_back({"two_tracks.mid", std::string((const char*)two, sizeof(two))});
    // Frame-based timing: 25 frames of 40 ticks.
    const unsigned char smpte[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 40,
                                   'M', 'T', 'r', 'k', 0, 0, 0, 13, 0, 0x90, 72, 100, 0x81, 0x48, 0x80, 72, 0, 0, 0xFF, 0x2F};
    files.push_back({"smpte.mid", std::string((const char*)smpte, sizeof(smpte)) + std::string(1, '\0')});
    // Songs the player must not be given: a chunk of another name before the
    // track, cut short, and one whose length leads back to itself; a track cut
    // inside an event; a tempo too fast to
    // render; a gap of days; a burst of notes on one tick.
    const std::string note = soundgen::midiTrack({{0, "\x90\x48\x64"}, {480, "\x80\x48\x40"}});
    files.push_back({"other_chunk.mid", soundgen::midiHeader(1, 2, 480) + soundgen::midiChunk("Mtrk", "") + "MTr"});
    files.push_back({"chunk_loop.mid", soundgen::midiHeader(0, 1, 480) + "Mtrk" + std::string("\xFF\xFF\xFF\xFC", 4) +
                                           std::string(8, '\0')});
    files.push_back({"cut_track.mid", soundgen::midiHeader(0, 1, 480) + soundgen::midiChunk("MTrk", note.substr(0, 5))});
    files.push_back({"fast_tempo.mid",
                     soundgen::midiHeader(0, 1, 480) +
                         soundgen::midiChunk("MTrk", soundgen::midiTrack({{0, std::string("\xFF\x51\x03\x00\x00\x01", 6)},
                                                                          {0, "\x90\x48\x64"},
                                                                          {96, "\x80\x48\x40"}}))});
    files.push_back({"long_gap.mid", soundgen::midiHeader(0, 1, 480) +
                                         soundgen::midiChunk("MTrk", soundgen::midiTrack({{0, "\x90\x48\x64"},
                                                                                          {0x0FFFFFFF, "\x80\x48\x40"}}))});
    std::vector<soundgen::MidiEvent> burst;
    for (int i = 0; i < 600; ++i) burst.push_back({0, std::string{(char)(0x90 | i % 16), (char)(36 + i % 48), 100}});
    files.push_back({"burst.mid", soundgen::midiHeader(0, 1, 480) + soundgen::midiChunk("MTrk", soundgen::midiTrack(burst))});
  } else {
    return 2;
  }
  for (const auto& f : files)
    if (!soundgen::writeFile(dir + "/" + f.first, f.second)) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto usage = [] {
    std::fputs("usage: soundgen chime OUT.wav | tone OUT.(wav|ogg) HZ MS [RATE CHANNELS BITS [LOUDNESS]] | tune OUT.mid\n", stderr);
    return 2;
  };
  if (argc < 3) return usage();
  std::string what = argv[1], out = argv[2];
  bool ogg = out.size() > 4 && out.compare(out.size() - 4, 4, ".ogg") == 0;
  std::string bytes;
  if (what == "seeds" && argc >= 4) return writeSeeds(argv[2], argv[3]);
  if (what == "chime") {
    bytes = soundgen::wavBytes(soundgen::chime());
  } else if (what == "tone" && argc >= 5) {
    int rate = argc > 5 ? std::atoi(argv[5]) : 44100, channels = argc > 6 ? std::atoi(argv[6]) : 1;
    int bits = argc > 7 ? std::atoi(argv[7]) : 16;
    soundgen::Pcm pcm = soundgen::tone(std::atof(argv[3]), std::atoi(argv[4]), rate, channels);
    if (argc > 8) pcm = soundgen::atLoudestHalfSecond(pcm, std::atof(argv[8]));  // RMS 0..1 of the loudest half second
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
