#pragma once
// The device's audio output: sound files played by path, mixed into one
// 44.1 kHz stereo stream.
//
// On the host the stream is driven by the session clock: every hub call first
// mixes up to the clock's present time, so a change takes effect at the time
// of the call. The mixed samples go to the sinks that are set (a WAV file, the
// runner's sound card, an in-memory capture for tests); with none set they are
// mixed and dropped, so sounds still end after their real duration.
#include "deviceplatform/Events.h"
#include "deviceplatform/Export.h"

#include <glibmm/ustring.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Orvane {
namespace Tessel {

using tAudioID = unsigned long;
using tAudioPayload = unsigned long;
using tAudioOptionsFlags = unsigned long;
constexpr tAudioID kNoAudioID = ~0UL;

// Events a sound sends to its listener (the one passed to StartAudio, else
// the hub's own), delivered on the title's thread between frames.
constexpr tEventType kAllAudioHubEvents = 0x10000400u;
constexpr tEventType kAudioCompletedEvent = 0x10000401u;
constexpr tEventType kAudioTimeEvent = 0x10000406u;

// StartAudio flags.
//  - kAudioOptionDoneMsg: the listener receives kAudioCompletedEvent when the
//    sound ends or is stopped (unless the stop asks for no message).
//  - kAudioOptionLoop: the sound plays again when it ends. Without time events
//    the payload is the number of further plays (0x40000000 or more: endless);
//    with time events it loops endlessly.
//  - kAudioOptionTimeEvents: the listener receives kAudioTimeEvent every
//    payload milliseconds of play.
constexpr tAudioOptionsFlags kAudioOptionDoneMsg = 0x01;
constexpr tAudioOptionsFlags kAudioOptionLoop = 0x02;
constexpr tAudioOptionsFlags kAudioOptionTimeEvents = 0x10;
constexpr tAudioPayload kAudioRepeatForever = 0x40000000UL;

class DP_API CAudioHub {
public:
  explicit CAudioHub(IEventListener* listener = nullptr);
  // Sounds this object started play on after it is destroyed.
  ~CAudioHub();
  CAudioHub(const CAudioHub&) = delete;
  CAudioHub& operator=(const CAudioHub&) = delete;

  // Plays a "wav", "ogg" or "mid" file (chosen by its content). Volume 0-100,
  // pan -100 (left) to 100 (right). Returns the sound's id, never given out
  // again, or kNoAudioID when the file is missing, damaged or not playable.
  // A song whose synthesiser nobody readied (PrepareAudio) has it loaded on
  // a thread of its own: the song is silent until it is loaded, then plays
  // from its start; the call spends no time on it. On the virtual clock the
  // call waits for that load instead (the clock stands still meanwhile), so
  // that the same run mixes the same sound.
  tAudioID StartAudio(const Glib::ustring& path, std::uint8_t volume, std::uint8_t priority, std::int8_t pan,
                      IEventListener* listener = nullptr, tAudioPayload payload = 0, tAudioOptionsFlags flags = 0);
  // Readies the file to start at once, here, on the calling thread: for a
  // MIDI file (by its content), the synthesiser and its sound font are
  // loaded and kept for the next song (longer than frames: the map gives
  // the figures), so that the song's start pays nothing. A title calls it where it already waits
  // (its spread's load, on the load's worker) for the songs the spread's
  // pages play. Nothing for other kinds, a file that cannot be read, or a
  // font already loaded; returns once done. Not journalled: it starts no
  // sound. A song nobody readied still starts at once (StartAudio).
  void PrepareAudio(const Glib::ustring& path);
  void StopAudio(tAudioID id, bool noDoneMessage);
  void PauseAudio(tAudioID id);
  void ResumeAudio(tAudioID id);
  // True while the sound plays or is paused; false once it ended or was stopped.
  bool IsAudioPlaying(tAudioID id);
  void SetAudioVolume(tAudioID id, std::uint8_t volume);
  void SetAudioPriority(tAudioID id, std::uint8_t priority);
  void SetAudioPan(tAudioID id, std::int8_t pan);
  std::uint8_t GetAudioVolume(tAudioID id);
  void SetMasterVolume(std::uint8_t volume);
  std::uint8_t GetMasterVolume();
  // The whole output: paused sounds keep their place, the stream is silent.
  void PauseAudioSystem();
  void ResumeAudioSystem();
  void StopAllAudio();

private:
  IEventListener* mListener;
};

}  // namespace Tessel
}  // namespace Orvane

namespace host {

constexpr int kAudioRate = 44100;

// Mixes up to the session clock's present time (the runner calls it after
// every frame; every hub call does it first).
DP_API void pumpAudio();
// Stops every sound, drops the capture, forgets the sound files judged (a
// refused one is read and named again) and restarts the stream at the present
// clock time (a fresh device for tests). Ids keep counting.
DP_API void resetAudio();
// Starts writing the stream from the present clock time to a 16-bit stereo
// WAV file; false when it cannot be created. finishAudioFile mixes up to the
// present time, completes the header and closes it.
DP_API bool startAudioFile(const std::string& path);
DP_API bool finishAudioFile();
// A sink receiving every mixed block (interleaved 16-bit stereo frames); the
// runner's sound card output. An empty function removes it.
using AudioSink = std::function<void(const std::int16_t* frames, std::size_t count)>;
DP_API void setAudioSink(AudioSink sink);
// Keeps mixed frames in memory for tests: takeCapturedAudio returns the
// interleaved frames since the last take and clears them.
DP_API void captureAudio(bool on);
DP_API std::vector<std::int16_t> takeCapturedAudio();
DP_API int playingSoundCount();

// The sound font MIDI files play with: SB_SOUNDFONT when set, else the
// Debian General MIDI font; empty when none is installed. It is read once,
// whole, through the door, when a song first asks for it, and the
// synthesiser reads from those bytes (its presets as it loads the font, a
// preset's samples as a song first plays it), never from the file again.
DP_API std::string soundFontPath();
DP_API void setSoundFontPath(const std::string& path);  // tests; empty restores the default
// Whether a synthesiser for that font is kept, ready for the next song (tests).
DP_API bool songsReady();

// Decodes a whole sound file held in memory to 44.1 kHz stereo floats,
// stopping after maxFrames (the fuzz targets and tests use it). kind: 0 by
// content, 1 ogg, 2 wav, 3 mid. False with a reason for damaged data.
DP_API bool decodeAudio(const void* data, std::size_t size, int kind, std::size_t maxFrames,
                        std::vector<float>& stereo, std::string* error = nullptr);

}  // namespace host
