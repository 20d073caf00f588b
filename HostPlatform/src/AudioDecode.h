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

// How a song meets a synthesiser that is not loaded yet (the load runs on
// a thread of its own either way, so that the thread starting the song
// spends no processor time on it): WhenReady waits for the load; Beside
// starts the song silent, and it plays from its first tick once the load is
// done (a load that fails then stops it, with the reason).
enum class SongStart { WhenReady, Beside };

// Opens a source over the bytes (shared: the source keeps them alive). Null
// with a reason for damaged or unplayable data.
std::unique_ptr<AudioSource> openAudioSource(std::shared_ptr<const Bytes> bytes, SoundKind kind, SongStart how,
                                             std::string& error);

// Makes the synthesiser songs play with, for the font soundFontPath() names
// now, and loads the font into it here, on the calling thread; it is kept
// for the next song, which then starts at once. Returns once it is kept, or
// could not be made (the first song to ask says why); at once when one is
// kept already, or no font is installed.
void prepareSongs();

}  // namespace host
