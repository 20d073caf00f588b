#pragma once
// Sound sources of the audio hub: a whole file held in memory, decoded on
// demand into stereo float frames at the file's own rate.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

using Bytes = std::vector<std::uint8_t>;

class AudioSource {
public:
  virtual ~AudioSource();
  virtual int rate() const = 0;
  // Fills up to `frames` interleaved stereo frames; fewer only at the end.
  virtual std::size_t read(float* out, std::size_t frames) = 0;
  // Back to the first frame; false when the source cannot start again.
  virtual bool rewind() = 0;
};

enum SoundKind { kKindByContent = 0, kKindOgg = 1, kKindWav = 2, kKindMidi = 3 };

// The kind a file's first bytes announce, or kKindByContent when none.
SoundKind sniffSoundKind(const Bytes& bytes);

// Opens a source over the bytes (shared: the source keeps them alive). Null
// with a reason for damaged or unplayable data.
std::unique_ptr<AudioSource> openAudioSource(std::shared_ptr<const Bytes> bytes, SoundKind kind, std::string& error);

// MIDI files parsed into timed channel messages, for the synthesiser.
struct MidiEvent {
  std::uint64_t sample;  // at 44.1 kHz from the start
  std::uint8_t status;   // channel message status byte
  std::uint8_t data1, data2;
};
struct MidiSong {
  std::vector<MidiEvent> events;  // in time order
  std::uint64_t lengthSamples = 0;
};
bool parseMidi(const std::uint8_t* data, std::size_t size, MidiSong& song, std::string& error);

// WAV layout after checking every chunk against the file's size.
struct WavInfo {
  int channels = 0, bits = 0, rate = 0;
  const std::uint8_t* samples = nullptr;
  std::size_t frames = 0;
};
bool parseWav(const std::uint8_t* data, std::size_t size, WavInfo& info, std::string& error);

}  // namespace host
