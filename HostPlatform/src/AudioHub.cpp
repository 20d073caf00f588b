// The audio hub: every sound started through any hub object plays in one
// mixer, which renders 44.1 kHz stereo up to the session clock whenever it is
// pumped or called, so two runs on the virtual clock mix the same bytes.
#include "deviceplatform/AudioHub.h"

#include "AudioDecode.h"
#include "AudioInternal.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "deviceplatform/Door.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace host {
namespace {

using namespace Orvane::Tessel;

constexpr std::size_t kBlock = 1024;          // frames mixed at a time
constexpr std::size_t kSourceChunk = 1024;    // source frames read at a time

struct Voice {
  tAudioID id = kNoAudioID;
  std::string name;  // the file, for traces
  std::unique_ptr<AudioSource> source;
  float volume = 0;  // 0..1
  int pan = 0;       // -100..100
  int priority = 0;
  bool paused = false;
  IEventListener* listener = nullptr;
  tAudioOptionsFlags flags = 0;
  tAudioPayload payload = 0;
  bool forever = false;
  std::uint64_t playsLeft = 0;  // further plays after this one
  // Linear resampling: position in 32.32 source frames within `buf`.
  std::uint64_t step = 1ull << 32;
  std::uint64_t pos = 0;
  std::vector<float> buf;  // interleaved stereo, source rate
  bool exhausted = false;
  std::uint64_t played = 0;  // output frames played, pauses excluded
  std::uint64_t nextTimeEvent = 0;
  std::uint64_t timePeriod = 0;
  std::uint8_t volumePercent = 0;

  std::size_t frames() const { return buf.size() / 2; }

  // Makes source frames idx and idx + 1 available where the sound has them.
  void refill() {
    std::size_t idx = (std::size_t)(pos >> 32);
    if (idx > 0) {
      std::size_t drop = std::min(idx, frames());
      buf.erase(buf.begin(), buf.begin() + 2 * drop);
      pos -= (std::uint64_t)drop << 32;
      idx -= drop;
    }
    while (!exhausted && frames() < idx + 2) {
      std::size_t have = frames();
      buf.resize(2 * (have + kSourceChunk));
      std::size_t got = source->read(&buf[2 * have], kSourceChunk);
      buf.resize(2 * (have + got));
      silenceOddValues(have);
      if (got == kSourceChunk) continue;
      // The file ended: a repeat starts it again without a gap.
      if ((forever || playsLeft > 0) && source->rewind()) {
        if (!forever) --playsLeft;
        std::size_t before = frames();
        buf.resize(2 * (before + 1));
        std::size_t first = source->read(&buf[2 * before], 1);
        buf.resize(2 * (before + first));
        silenceOddValues(before);
        if (first == 0) exhausted = true;  // an empty sound cannot repeat
      } else {
        exhausted = true;
      }
    }
  }

  // A value that is no number (a damaged float sound) plays as silence.
  void silenceOddValues(std::size_t fromFrame) {
    for (std::size_t i = 2 * fromFrame; i < buf.size(); ++i)
      if (!std::isfinite(buf[i])) buf[i] = 0;
  }

  // Adds up to n frames into mix; returns false once the sound has ended.
  bool mixInto(float* mix, std::size_t n, float master) {
    const float gain = volume * master;
    const float left = gain * (pan > 0 ? (100 - pan) / 100.0f : 1.0f);
    const float right = gain * (pan < 0 ? (100 + pan) / 100.0f : 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t idx = (std::size_t)(pos >> 32);
      if (idx + 1 >= frames()) {
        refill();
        idx = (std::size_t)(pos >> 32);
        if (idx >= frames()) return false;
      }
      const float* a = &buf[2 * idx];
      const float* b = idx + 1 < frames() ? a + 2 : a;
      float t = (float)(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
      mix[2 * i] += (a[0] + (b[0] - a[0]) * t) * left;
      mix[2 * i + 1] += (a[1] + (b[1] - a[1]) * t) * right;
      pos += step;
      ++played;
    }
    return true;
  }
};

// The mix's last stage. Sounds that overlap may add up past what the output
// holds: where the mix would pass the ceiling, the whole mix (both sides
// alike) is turned down at once, just enough, and comes back up over a
// tenth of a second, so overlapping sounds keep their shape in place of
// being cut flat at full scale. Below the ceiling the samples pass as they
// are. (Loud sounds may still add up past what a float holds: silence.)
class Limiter {
public:
  static constexpr float kCeiling = 0.95f;  // -0.45 dBFS: 31,129 of 32,767

  void apply(float* mix, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
      float& left = mix[2 * i];
      float& right = mix[2 * i + 1];
      if (!std::isfinite(left)) left = 0;
      if (!std::isfinite(right)) right = 0;
      // Back up towards 1 (a time constant of 100 ms, and a small even step
      // so that it ends at exactly 1).
      if (mGain < 1.0f) mGain = std::min(1.0f, mGain + (1.0f - mGain) * kRelease + kReleaseStep);
      const float peak = std::max(std::fabs(left), std::fabs(right));
      if (peak * mGain > kCeiling) mGain = kCeiling / peak;
      if (mGain < 1.0f) {
        left *= mGain;
        right *= mGain;
      }
    }
  }
  void reset() { mGain = 1.0f; }

private:
  static constexpr float kRelease = 1.0f / (0.1f * kAudioRate);
  static constexpr float kReleaseStep = 1e-6f;
  float mGain = 1.0f;
};

struct Mixer {
  std::mutex lock;
  std::map<tAudioID, Voice> voices;
  tAudioID nextId = 1;
  float master = 1.0f;
  std::uint8_t masterPercent = 100;
  bool systemPaused = false;
  bool started = false;
  std::uint64_t originUs = 0;
  std::uint64_t rendered = 0;  // frames since the origin
  SNDFILE* file = nullptr;  // the mix as a 16-bit stereo WAV file
  bool fileFailed = false;
  AudioSink sink;
  bool capturing = false;
  std::vector<std::int16_t> captured;
  Limiter limiter;

  void startAt(std::uint64_t nowUs) {
    originUs = nowUs;
    rendered = 0;
    started = true;
  }

  // Mixes from the last rendered frame up to the clock's present time.
  void advance() {
    std::uint64_t now = Session::get().nowUsecs();
    if (!started) startAt(now);
    if (now < originUs) return;
    std::uint64_t target = (now - originUs) * kAudioRate / 1000000;
    bool anyOutput = file || sink || capturing;
    while (rendered < target) {
      std::size_t n = (std::size_t)std::min<std::uint64_t>(kBlock, target - rendered);
      if (voices.empty() && !anyOutput) {
        rendered = target;
        break;
      }
      renderBlock(n);
      rendered += n;
    }
  }

  void renderBlock(std::size_t n) {
    float mix[2 * kBlock];
    std::fill(mix, mix + 2 * n, 0.0f);
    if (!systemPaused) {
      for (auto it = voices.begin(); it != voices.end();) {
        Voice& v = it->second;
        if (v.paused) {
          ++it;
          continue;
        }
        bool alive = v.mixInto(mix, n, master);
        while (v.timePeriod && v.played >= v.nextTimeEvent) {
          post(v, kAudioTimeEvent, v.nextTimeEvent);
          v.nextTimeEvent += v.timePeriod;
        }
        if (alive) {
          ++it;
          continue;
        }
        if (!v.source->stopped().empty())
          Session::get().debugOut(0, 1, "audio: stopped " + v.name + ": " + v.source->stopped());
        if (v.flags & kAudioOptionDoneMsg) post(v, kAudioCompletedEvent, v.played);
        it = voices.erase(it);
      }
    }
    limiter.apply(mix, n);
    std::int16_t out[2 * kBlock];
    for (std::size_t i = 0; i < 2 * n; ++i) {
      float s = std::max(-1.0f, std::min(1.0f, mix[i]));
      out[i] = (std::int16_t)std::lrint(s * 32767.0f);
    }
    if (file && sf_writef_short(file, out, (sf_count_t)n) != (sf_count_t)n) fileFailed = true;
    if (sink) sink(out, n);
    if (capturing) captured.insert(captured.end(), out, out + 2 * n);
  }

  void post(const Voice& v, tEventType type, std::uint64_t atFrame) {
    if (!v.listener) return;
    tAudioMsgData data{v.id, (std::uint32_t)(atFrame * 1000 / kAudioRate), v.payload};
    postEventTo(v.listener, CEventMessage::Audio(type, data));
  }

  Voice* find(tAudioID id) {
    auto it = voices.find(id);
    return it == voices.end() ? nullptr : &it->second;
  }
};

Mixer& mixer() {
  static Mixer m;
  return m;
}

// Every hub call is journalled with the clock time at which it happened.
void journal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void journal(const char* format, ...) {
  if (!Session::get().journalKept()) return;  // polled every frame: no formatting for nobody
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  std::uint64_t us = Session::get().nowUsecs();
  char line[1100];
  std::snprintf(line, sizeof(line), "@%llu.%06llu %s", (unsigned long long)(us / 1000000),
                (unsigned long long)(us % 1000000), text);
  Session::get().record(line);
}

// Runs f on the mixer brought up to the present time.
template <class F>
auto withMixer(F f) {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> l(m.lock);
  m.advance();
  return f(m);
}

// Sound files already judged, by path, with the size and change time they
// had: one refused is not read again (its refusal was named once), and one
// that plays though damaged is named once. The stamp is asked (of the door,
// beneath the title folder) only of a path judged before: a sound that
// plays costs its one open and read.
class JudgedSounds {
public:
  // The file's stamp, or empty when there is no file.
  static std::string stamp(const std::string& path) {
    struct stat st;
    if (!host::door::statContent(path.c_str(), &st, nullptr, nullptr)) return std::string();
    return std::to_string((long long)st.st_size) + "|" + std::to_string((long long)st.st_mtim.tv_sec) + "." +
           std::to_string((long)st.st_mtim.tv_nsec);
  }
  // Whether the file at `path` was refused as it is now.
  bool refused(const std::string& path) {
    {
      std::lock_guard<std::mutex> l(mLock);
      if (mRefused.count(path) == 0) return false;
    }
    const std::string now = stamp(path);
    std::lock_guard<std::mutex> l(mLock);
    auto it = mRefused.find(path);
    if (it == mRefused.end()) return false;
    if (!now.empty() && it->second == now) return true;
    mRefused.erase(it);
    return false;
  }
  void refuse(const std::string& path) { remember(mRefused, path); }
  // True the first time a damaged file that plays is met.
  bool firstNamed(const std::string& path) { return remember(mNamed, path); }
  // Every file is judged afresh.
  void forget() {
    std::lock_guard<std::mutex> l(mLock);
    mRefused.clear();
    mNamed.clear();
  }

private:
  // Bounded, as a title could hold any number of files: when full, the
  // memory starts again, and a file is judged once more.
  static constexpr std::size_t kMost = 4096;
  bool remember(std::map<std::string, std::string>& in, const std::string& path) {
    const std::string now = stamp(path);
    if (now.empty()) return true;
    std::lock_guard<std::mutex> l(mLock);
    if (in.size() >= kMost) in.clear();
    auto it = in.find(path);
    if (it != in.end() && it->second == now) return false;
    in[path] = now;
    return true;
  }
  std::mutex mLock;
  std::map<std::string, std::string> mRefused, mNamed;
};

JudgedSounds& judgedSounds() {
  static JudgedSounds* judged = new JudgedSounds;
  return *judged;
}

// Reads n bytes from fd; false on an error or an early end.
bool readFully(int fd, unsigned char* to, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, to + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += (std::size_t)r;
  }
  return true;
}

// A sound file opened through the door: beneath the title folder, not
// blocking (a pipe under a sound's name is refused at once), a regular file
// only. The device's own sounds (in its audio folder) are the device's:
// their links are followed. The descriptor, or -1 with `why`.
int openSound(const std::string& path, host::door::Why& why, long long& fileSize) {
  const std::string deviceSounds = Session::get().basePath() + "audio/";
  // A name stepping back out of that folder by its text is not one of them.
  const bool deviceOwn = path.size() > deviceSounds.size() &&
                         path.compare(0, deviceSounds.size(), deviceSounds) == 0 &&
                         path.find("..", deviceSounds.size()) == std::string::npos;
  return deviceOwn ? host::door::openDevice(path.c_str(), &why, &fileSize)
                   : host::door::openContent(path.c_str(), &why, &fileSize);
}

// The kind a sound file's first bytes announce; kKindByContent for none, or
// a file that cannot be read.
SoundKind soundKindOf(const std::string& path) {
  host::door::Why why;
  long long fileSize = -1;
  const int fd = openSound(path, why, fileSize);
  if (fd < 0) return kKindByContent;
  Bytes head(12);
  const bool read = fileSize >= (long long)head.size() && readFully(fd, head.data(), head.size());
  ::close(fd);
  return read ? sniffSoundKind(head) : kKindByContent;
}

// A sound file whole, once its first bytes say it is a kind that plays and
// its size is within what a sound of that kind may hold.
bool readSound(const std::string& path, std::shared_ptr<Bytes>& out, std::string& error) {
  host::door::Why why;
  long long fileSize = -1;
  const int fd = openSound(path, why, fileSize);
  if (fd < 0) {
    error = why.words();
    return false;
  }
  const std::size_t size = (std::size_t)fileSize;
  bool ok = true;
  if (size <= kMostSoundBytes) {
    // One read of the whole file; its kind and the size its kind may hold
    // are judged as it is opened as a sound.
    out = std::make_shared<Bytes>(size);
    ok = readFully(fd, out->data(), size);
  } else {
    // Larger than any sound: only its first bytes are read, to name it.
    Bytes head(12);
    if (readFully(fd, head.data(), head.size())) soundSizeFits(sniffSoundKind(head), size, error);
    ok = false;
  }
  ::close(fd);
  if (!ok && error.empty()) error = host::door::Why(host::door::Reason::Unreadable).words();
  if (!ok) out.reset();
  return ok;
}

// Closing fills in the header's sizes; false when any write failed.
bool closeFile(Mixer& m) {
  if (!m.file) return false;
  bool ok = sf_close(m.file) == 0 && !m.fileFailed;
  m.file = nullptr;
  return ok;
}

}  // namespace

void audioForgetListener(IEventListener* listener) {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> l(m.lock);
  for (auto& entry : m.voices)
    if (entry.second.listener == listener) entry.second.listener = nullptr;
}

tAudioID playPlatformSound(std::unique_ptr<AudioSource> source) {
  return withMixer([&](Mixer& m) {
    tAudioID id = m.nextId++;
    Voice& v = m.voices[id];
    v.id = id;
    v.name = "a film's sound";
    v.step = ((std::uint64_t)source->rate() << 32) / kAudioRate;
    v.source = std::move(source);
    v.volumePercent = 100;
    v.volume = 1.0f;
    return id;
  });
}

void pausePlatformSound(tAudioID id, bool paused) {
  withMixer([&](Mixer& m) {
    if (Voice* v = m.find(id)) v->paused = paused;
    return 0;
  });
}

void stopPlatformSound(tAudioID id) {
  withMixer([&](Mixer& m) { return m.voices.erase(id); });
}

bool platformSoundPlaying(tAudioID id) {
  return withMixer([&](Mixer& m) { return m.find(id) != nullptr; });
}

void pumpAudio() {
  withMixer([](Mixer&) { return 0; });
}

void resetAudio() {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> l(m.lock);
  m.voices.clear();
  m.captured.clear();
  m.systemPaused = false;
  m.master = 1.0f;
  m.masterPercent = 100;
  m.limiter.reset();
  m.startAt(Session::get().nowUsecs());
  judgedSounds().forget();
}

bool startAudioFile(const std::string& path) {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> l(m.lock);
  m.advance();
  closeFile(m);
  SF_INFO info{};
  info.samplerate = kAudioRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  m.file = sf_open(path.c_str(), SFM_WRITE, &info);
  m.fileFailed = false;
  if (!m.file) return false;
  return true;
}

bool finishAudioFile() {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> l(m.lock);
  m.advance();
  return closeFile(m);
}

void setAudioSink(AudioSink sink) {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> l(m.lock);
  m.advance();
  m.sink = std::move(sink);
}

void captureAudio(bool on) {
  Mixer& m = mixer();
  std::lock_guard<std::mutex> l(m.lock);
  m.advance();
  m.capturing = on;
  if (!on) m.captured.clear();
}

std::vector<std::int16_t> takeCapturedAudio() {
  return withMixer([](Mixer& m) {
    std::vector<std::int16_t> out;
    out.swap(m.captured);
    return out;
  });
}

int playingSoundCount() {
  return withMixer([](Mixer& m) { return (int)m.voices.size(); });
}

bool decodeAudio(const void* data, std::size_t size, int kind, std::size_t maxFrames, std::vector<float>& stereo,
                 std::string* error) {
  auto bytes = std::make_shared<Bytes>(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  std::string why;
  std::unique_ptr<AudioSource> source = openAudioSource(bytes, (SoundKind)kind, SongStart::WhenReady, why);
  stereo.clear();
  if (!source) {
    if (error) *error = why;
    return false;
  }
  Voice v;
  v.source = std::move(source);
  v.volume = 1.0f;
  v.step = ((std::uint64_t)v.source->rate() << 32) / kAudioRate;
  std::vector<float> block(2 * kBlock);
  while (stereo.size() / 2 < maxFrames) {
    std::size_t n = std::min<std::size_t>(kBlock, maxFrames - stereo.size() / 2);
    std::fill(block.begin(), block.end(), 0.0f);
    std::uint64_t before = v.played;
    bool alive = v.mixInto(block.data(), n, 1.0f);
    stereo.insert(stereo.end(), block.begin(), block.begin() + 2 * (v.played - before));
    if (!alive) break;
  }
  if (!v.source->stopped().empty()) {
    if (error) *error = v.source->stopped();
    return false;
  }
  return true;
}

}  // namespace host

namespace Orvane {
namespace Tessel {

using host::Mixer;
using host::journal;
using host::withMixer;

CAudioHub::CAudioHub(IEventListener* listener) : mListener(listener) {}

// The service object is only a way in: sounds it started play on after it is
// gone (a launcher plays its message through a temporary one).
CAudioHub::~CAudioHub() = default;

tAudioID CAudioHub::StartAudio(const Glib::ustring& path, std::uint8_t volume, std::uint8_t priority, std::int8_t pan,
                               IEventListener* listener, tAudioPayload payload, tAudioOptionsFlags flags) {
  std::string error;
  std::shared_ptr<host::Bytes> bytes;
  std::unique_ptr<host::AudioSource> source;
  // A file refused before, unchanged, is not read again, nor named again.
  const bool known = host::judgedSounds().refused(path.raw());
  // A song whose synthesiser is not loaded yet starts silent beside its
  // load, and plays once it is done; on the virtual clock, where no time
  // passes while the call waits, it waits for the load (on another thread),
  // so that the same run mixes the same sound.
  const host::SongStart song =
      host::Session::get().virtualClock() ? host::SongStart::WhenReady : host::SongStart::Beside;
  if (!known && host::readSound(path.raw(), bytes, error))
    source = host::openAudioSource(bytes, host::kKindByContent, song, error);
  if (!known && !source) host::judgedSounds().refuse(path.raw());
  if (source && !source->damage().empty() && host::judgedSounds().firstNamed(path.raw()))
    host::Session::get().debugOut(0, 1, "audio: " + path.raw() + " is damaged: " + source->damage() +
                                            "; it plays what it holds");
  tAudioID id = withMixer([&](Mixer& m) {
    if (!source) return kNoAudioID;
    // Only the calling title's thread starts sounds, but ids stay unique
    // across every hub object of the process.
    tAudioID newId = m.nextId++;
    host::Voice& v = m.voices[newId];
    v.id = newId;
    v.name = path.raw();
    v.source = std::move(source);
    v.step = ((std::uint64_t)v.source->rate() << 32) / host::kAudioRate;
    v.volumePercent = std::min<std::uint8_t>(volume, 100);
    v.volume = v.volumePercent / 100.0f;
    v.priority = priority;
    v.pan = std::max(-100, std::min(100, (int)pan));
    v.listener = listener ? listener : mListener;
    v.flags = flags;
    v.payload = payload;
    if (flags & kAudioOptionTimeEvents) {
      v.forever = (flags & kAudioOptionLoop) != 0;
      v.timePeriod = payload ? (std::uint64_t)payload * host::kAudioRate / 1000 : 0;
      v.nextTimeEvent = v.timePeriod;
    } else if (flags & kAudioOptionLoop) {
      v.forever = payload >= kAudioRepeatForever;
      v.playsLeft = payload;
    }
    return newId;
  });
  journal("StartAudio %s %u %u %d 0x%lx 0x%lx -> %ld", path.raw().c_str(), (unsigned)volume, (unsigned)priority,
          (int)pan, payload, flags, id == kNoAudioID ? -1L : (long)id);
  if (id == kNoAudioID && !known) {
    host::Session::get().debugOut(0, 1, "audio: cannot play " + path.raw() + ": " + error);
  }
  return id;
}

void CAudioHub::PrepareAudio(const Glib::ustring& path) {
  if (host::judgedSounds().refused(path.raw())) return;
  if (host::soundKindOf(path.raw()) == host::kKindMidi) host::prepareSongs();
}

void CAudioHub::StopAudio(tAudioID id, bool noDoneMessage) {
  journal("StopAudio %lu %d", id, (int)noDoneMessage);
  withMixer([&](Mixer& m) {
    host::Voice* v = m.find(id);
    if (!v) return 0;
    if (!noDoneMessage && (v->flags & kAudioOptionDoneMsg)) m.post(*v, kAudioCompletedEvent, v->played);
    m.voices.erase(id);
    return 0;
  });
}

void CAudioHub::PauseAudio(tAudioID id) {
  journal("PauseAudio %lu", id);
  withMixer([&](Mixer& m) {
    if (host::Voice* v = m.find(id)) v->paused = true;
    return 0;
  });
}

void CAudioHub::ResumeAudio(tAudioID id) {
  journal("ResumeAudio %lu", id);
  withMixer([&](Mixer& m) {
    if (host::Voice* v = m.find(id)) v->paused = false;
    return 0;
  });
}

bool CAudioHub::IsAudioPlaying(tAudioID id) {
  bool playing = withMixer([&](Mixer& m) { return m.find(id) != nullptr; });
  journal("IsAudioPlaying %lu -> %d", id, (int)playing);
  return playing;
}

void CAudioHub::SetAudioVolume(tAudioID id, std::uint8_t volume) {
  journal("SetAudioVolume %lu %u", id, (unsigned)volume);
  withMixer([&](Mixer& m) {
    if (host::Voice* v = m.find(id)) {
      v->volumePercent = std::min<std::uint8_t>(volume, 100);
      v->volume = v->volumePercent / 100.0f;
    }
    return 0;
  });
}

std::uint8_t CAudioHub::GetAudioVolume(tAudioID id) {
  std::uint8_t volume = withMixer([&](Mixer& m) {
    host::Voice* v = m.find(id);
    return v ? v->volumePercent : (std::uint8_t)0;
  });
  journal("GetAudioVolume %lu -> %u", id, (unsigned)volume);
  return volume;
}

void CAudioHub::SetAudioPriority(tAudioID id, std::uint8_t priority) {
  journal("SetAudioPriority %lu %u", id, (unsigned)priority);
  withMixer([&](Mixer& m) {
    if (host::Voice* v = m.find(id)) v->priority = priority;
    return 0;
  });
}

void CAudioHub::SetAudioPan(tAudioID id, std::int8_t pan) {
  journal("SetAudioPan %lu %d", id, (int)pan);
  withMixer([&](Mixer& m) {
    if (host::Voice* v = m.find(id)) v->pan = std::max(-100, std::min(100, (int)pan));
    return 0;
  });
}

void CAudioHub::SetMasterVolume(std::uint8_t volume) {
  journal("SetMasterVolume %u", (unsigned)volume);
  withMixer([&](Mixer& m) {
    m.masterPercent = std::min<std::uint8_t>(volume, 100);
    m.master = m.masterPercent / 100.0f;
    return 0;
  });
}

std::uint8_t CAudioHub::GetMasterVolume() {
  std::uint8_t volume = withMixer([](Mixer& m) { return m.masterPercent; });
  journal("GetMasterVolume -> %u", (unsigned)volume);
  return volume;
}

void CAudioHub::PauseAudioSystem() {
  journal("PauseAudioSystem");
  withMixer([](Mixer& m) {
    m.systemPaused = true;
    return 0;
  });
}

void CAudioHub::ResumeAudioSystem() {
  journal("ResumeAudioSystem");
  withMixer([](Mixer& m) {
    m.systemPaused = false;
    return 0;
  });
}

void CAudioHub::StopAllAudio() {
  journal("StopAllAudio");
  withMixer([](Mixer& m) {
    for (auto& entry : m.voices)
      if (entry.second.flags & kAudioOptionDoneMsg) m.post(entry.second, kAudioCompletedEvent, entry.second.played);
    m.voices.clear();
    return 0;
  });
}

}  // namespace Tessel
}  // namespace Orvane
