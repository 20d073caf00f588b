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
  // Why the source stopped before its end (empty when it did not): a sound
  // that could not be rendered within its budget.
  virtual const std::string& stopped() const;
  // What is wrong with a file that plays all the same (a WAV cut short), in
  // words; empty when nothing is.
  virtual const std::string& damage() const;
};

enum SoundKind { kKindByContent = 0, kKindOgg = 1, kKindWav = 2, kKindMidi = 3 };

// The kind a file's first bytes announce, or kKindByContent when none.
SoundKind sniffSoundKind(const Bytes& bytes);

// Whether a file of the kind is small enough to be read: up to 64 MB of WAV
// (over six minutes at CD quality), 32 MB of Ogg Vorbis (half an hour), 1 MB
// of MIDI (more events than a song may hold); nothing of no kind. False with
// the reason.
bool soundSizeFits(SoundKind kind, std::size_t size, std::string& error);
// The most any kind of sound file may hold.
constexpr std::size_t kMostSoundBytes = 64u << 20;

// Opens a source over the bytes (shared: the source keeps them alive). Null
// with a reason for damaged or unplayable data.
std::unique_ptr<AudioSource> openAudioSource(std::shared_ptr<const Bytes> bytes, SoundKind kind, std::string& error);

}  // namespace host
