#pragma once
// Our own writers of the three sound file kinds the title plays, for build-time
// content, test fixtures and fuzz seeds: WAV (through libsndfile), Ogg Vorbis
// (through the Vorbis encoder library) and standard MIDI files.
#include <ogg/ogg.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace soundgen {

// Interleaved samples in -1..1, `channels` per frame.
struct Pcm {
  int rate = 44100;
  int channels = 1;
  std::vector<float> samples;
  std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// A sine tone with a short fade in and out (no clicks), amplitude 0..1.
Pcm tone(double hz, int ms, int rate = 44100, int channels = 1, double amplitude = 0.5);
// Two falling notes with a decaying envelope: the test title's touch sound.
Pcm chime(int rate = 44100);

// How loud a sound's loudest half second is, as a listener (or a meter
// reading the mix in half-second blocks) meets it: the RMS of each half
// second starting every 50 ms, all channels together, the largest of them,
// 0..1; the RMS of the whole sound when it is shorter than half a second.
// Every aligned half-second block of a run's mix is among those windows.
double loudestHalfSecond(const Pcm& pcm);
// The RMS of each such half second in turn (one a 50 ms step; one for the
// whole sound when it is shorter than half a second, none when it is empty).
std::vector<double> halfSecondLevels(const Pcm& pcm);
// The sound scaled so that its loudest half second has the given RMS
// (unchanged when it is silent).
Pcm atLoudestHalfSecond(Pcm pcm, double target);
// An RMS (0..1) in dBFS; -120 for silence.
double dbfs(double rms);

// Bits per sample: 8, 16 or 24 for integer samples, 32 for IEEE floats;
// `extensible` writes the WAVE_FORMAT_EXTENSIBLE header. Empty on a failure.
std::string wavBytes(const Pcm& pcm, int bits = 16, bool extensible = false);
// Quality -0.1..1; empty on an encoder failure.
std::string oggBytes(const Pcm& pcm, float quality = 0.3f);
// The Vorbis packets of the sound, its three headers first, handed to
// `packet` one by one (the video writer puts them in a stream of its own).
bool vorbisPackets(const Pcm& pcm, float quality, const std::function<void(ogg_packet&)>& packet);

// A Vorbis stream of one channel at 44.1 kHz whose setup header holds the
// given codebooks and the least of everything else, followed by one empty
// audio packet: for tests and seeds of hostile setup headers. Each book is a
// complete code of `entries` codes (two at least) written in order of code
// length; `dimensions` above 0 gives it lookup type 1 with one value.
struct VorbisBook {
  std::uint32_t entries, dimensions = 0;
};
std::string oggVorbisHeaders(const std::vector<VorbisBook>& books);

struct Note {
  int startTicks, lengthTicks, key, velocity;
  int channel = 0;
};
struct Tempo {
  int tick, microsPerQuarter;
};
// A format-0 file, 480 ticks a quarter at 120 beats a minute until the first
// of `tempos`, one program.
std::string midiBytes(const std::vector<Note>& notes, int program = 0, const std::vector<Tempo>& tempos = {});
// The pieces of a MIDI file written as given, for damaged and hostile songs:
// the header chunk, a chunk of any name around a body, and a track body of
// events (delta time and bytes each) closed by an end-of-track event.
std::string midiHeader(int format, int tracks, int division);
std::string midiChunk(const std::string& name, const std::string& body);
struct MidiEvent {
  std::uint32_t delta;
  std::string bytes;
};
std::string midiTrack(const std::vector<MidiEvent>& events);
// A short four-note tune.
std::vector<Note> tune();

bool writeFile(const std::string& path, const std::string& bytes);

}  // namespace soundgen
