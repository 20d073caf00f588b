#include "AudioDecode.h"
#include "AudioInternal.h"
#include "ByteCursor.h"

#include "deviceplatform/AudioHub.h"

#include <fluidsynth.h>
#include <vorbis/vorbisfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace host {

AudioSource::~AudioSource() = default;

namespace {

bool tagIs(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// ---------------------------------------------------------------- WAV

class WavSource : public AudioSource {
public:
  WavSource(std::shared_ptr<const Bytes> bytes, const WavInfo& info) : mBytes(std::move(bytes)), mInfo(info) {}
  int rate() const override { return mInfo.rate; }
  std::size_t read(float* out, std::size_t frames) override {
    std::size_t n = std::min(frames, mInfo.frames - mNext);
    const int bytesPerSample = mInfo.bits / 8;
    const std::uint8_t* p = mInfo.samples + mNext * (std::size_t)(bytesPerSample * mInfo.channels);
    for (std::size_t i = 0; i < n; ++i) {
      float s[2] = {0.0f, 0.0f};
      for (int c = 0; c < mInfo.channels; ++c, p += bytesPerSample)
        s[c] = mInfo.bits == 8 ? ((int)p[0] - 128) / 128.0f : (float)(std::int16_t)(p[0] | (p[1] << 8)) / 32768.0f;
      out[2 * i] = s[0];
      out[2 * i + 1] = mInfo.channels == 2 ? s[1] : s[0];
    }
    mNext += n;
    return n;
  }
  bool rewind() override {
    mNext = 0;
    return true;
  }

private:
  std::shared_ptr<const Bytes> mBytes;
  WavInfo mInfo;
  std::size_t mNext = 0;
};

// ---------------------------------------------------------------- Ogg Vorbis

struct MemoryFile {
  const Bytes* bytes;
  std::size_t pos = 0;
};

std::size_t memRead(void* dst, std::size_t size, std::size_t count, void* source) {
  MemoryFile* m = static_cast<MemoryFile*>(source);
  if (size == 0) return 0;
  std::size_t items = std::min(count, (m->bytes->size() - m->pos) / size);
  if (items == 0) return 0;
  std::memcpy(dst, m->bytes->data() + m->pos, items * size);
  m->pos += items * size;
  return items;
}

int memSeek(void* source, ogg_int64_t offset, int whence) {
  MemoryFile* m = static_cast<MemoryFile*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (ogg_int64_t)m->pos : (ogg_int64_t)m->bytes->size();
  ogg_int64_t to = base + offset;
  if (to < 0 || to > (ogg_int64_t)m->bytes->size()) return -1;
  m->pos = (std::size_t)to;
  return 0;
}

long memTell(void* source) { return (long)static_cast<MemoryFile*>(source)->pos; }

class OggSource : public AudioSource {
public:
  explicit OggSource(std::shared_ptr<const Bytes> bytes) : mBytes(std::move(bytes)) { mFile.bytes = mBytes.get(); }
  ~OggSource() override {
    if (mOpen) ov_clear(&mVorbis);
  }
  bool open(std::string& error) {
    ov_callbacks cb{memRead, memSeek, nullptr, memTell};
    if (ov_open_callbacks(&mFile, &mVorbis, nullptr, 0, cb) != 0) {
      error = "not an Ogg Vorbis stream";
      return false;
    }
    mOpen = true;
    vorbis_info* vi = ov_info(&mVorbis, -1);
    if (!vi || vi->channels < 1 || vi->rate < 1000 || vi->rate > 384000) {
      error = "unsupported Ogg Vorbis layout";
      return false;
    }
    mRate = (int)vi->rate;
    return true;
  }
  int rate() const override { return mRate; }
  std::size_t read(float* out, std::size_t frames) override {
    std::size_t done = 0;
    int holes = 0;
    while (done < frames && !mEnded) {
      float** pcm = nullptr;
      int section = 0;
      long got = ov_read_float(&mVorbis, &pcm, (int)std::min<std::size_t>(frames - done, 4096), &section);
      if (got == OV_HOLE && ++holes < 64) continue;
      if (got <= 0) {
        mEnded = true;
        break;
      }
      vorbis_info* vi = ov_info(&mVorbis, -1);
      int channels = vi ? vi->channels : 0;
      if (channels < 1) {
        mEnded = true;
        break;
      }
      for (long i = 0; i < got; ++i) {
        out[2 * (done + i)] = pcm[0][i];
        out[2 * (done + i) + 1] = pcm[channels > 1 ? 1 : 0][i];
      }
      done += (std::size_t)got;
    }
    return done;
  }
  bool rewind() override {
    mEnded = ov_pcm_seek(&mVorbis, 0) != 0;
    return !mEnded;
  }

private:
  std::shared_ptr<const Bytes> mBytes;
  MemoryFile mFile{nullptr};
  OggVorbis_File mVorbis;
  bool mOpen = false;
  bool mEnded = false;
  int mRate = 0;
};

// ---------------------------------------------------------------- MIDI

void quietFluid(int level, const char* message, void*) {
  if (level <= FLUID_ERR) host::Session::get().debugOut(0, 1, std::string("audio: synthesiser: ") + message);
}

// A synthesiser with a sound font loaded. Loading the font takes longer than
// a frame (a 6 MB font: over 100 ms), so a synthesiser outlives its song and
// serves the next one: each font is read once per process.
struct Synth {
  std::string font;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  ~Synth() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

class SynthShelf {
public:
  // Never destroyed: songs still held by the mixer give their synthesisers
  // back while the process ends.
  static SynthShelf& get() {
    static SynthShelf* shelf = new SynthShelf;
    return *shelf;
  }

  std::unique_ptr<Synth> take(const std::string& font, std::string& error) {
    std::unique_ptr<Synth> s;
    {
      std::lock_guard<std::mutex> l(mLock);
      auto it = std::find_if(mIdle.begin(), mIdle.end(), [&](const std::unique_ptr<Synth>& i) { return i->font == font; });
      if (it != mIdle.end()) {
        s = std::move(*it);
        mIdle.erase(it);
      }
    }
    if (s) {
      fluid_synth_system_reset(s->synth);  // silent, every channel as a new synthesiser has it
      return s;
    }
    return load(font, error);
  }

  void give(std::unique_ptr<Synth> s) {
    if (!s) return;
    std::lock_guard<std::mutex> l(mLock);
    if (mIdle.size() < kMaxIdle) mIdle.push_back(std::move(s));
  }

private:
  static constexpr std::size_t kMaxIdle = 2;  // songs rarely overlap; one each is plenty

  static std::unique_ptr<Synth> load(const std::string& font, std::string& error) {
    static std::once_flag logOnce;
    std::call_once(logOnce, [] {
      for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, quietFluid, nullptr);
    });
    auto s = std::make_unique<Synth>();
    s->font = font;
    s->settings = new_fluid_settings();
    if (!s->settings) {
      error = "cannot set up the synthesiser";
      return nullptr;
    }
    fluid_settings_setnum(s->settings, "synth.sample-rate", (double)kAudioRate);
    fluid_settings_setint(s->settings, "synth.cpu-cores", 1);
    fluid_settings_setint(s->settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(s->settings, "synth.reverb.active", 0);
    fluid_settings_setint(s->settings, "synth.chorus.active", 0);
    s->synth = new_fluid_synth(s->settings);
    if (!s->synth || fluid_synth_sfload(s->synth, font.c_str(), 1) == FLUID_FAILED) {
      error = "cannot load the sound font " + font;
      return nullptr;
    }
    return s;
  }

  std::mutex mLock;
  std::vector<std::unique_ptr<Synth>> mIdle;
};

class MidiSource : public AudioSource {
public:
  explicit MidiSource(MidiSong song) : mSong(std::move(song)) {}
  ~MidiSource() override { SynthShelf::get().give(std::move(mOwned)); }
  bool open(const std::string& font, std::string& error) {
    mOwned = SynthShelf::get().take(font, error);
    if (!mOwned) return false;
    mSynth = mOwned->synth;
    return true;
  }
  int rate() const override { return kAudioRate; }
  std::size_t read(float* out, std::size_t frames) override {
    float left[512], right[512];
    std::size_t done = 0;
    while (done < frames && mPos < mSong.lengthSamples) {
      while (mNext < mSong.events.size() && mSong.events[mNext].sample <= mPos) apply(mSong.events[mNext++]);
      std::uint64_t until = mNext < mSong.events.size() ? mSong.events[mNext].sample : mSong.lengthSamples;
      std::size_t n = (std::size_t)std::min<std::uint64_t>({frames - done, until - mPos, 512});
      fluid_synth_write_float(mSynth, (int)n, left, 0, 1, right, 0, 1);
      for (std::size_t i = 0; i < n; ++i) {
        out[2 * (done + i)] = left[i];
        out[2 * (done + i) + 1] = right[i];
      }
      done += n;
      mPos += n;
    }
    return done;
  }
  bool rewind() override {
    fluid_synth_system_reset(mSynth);
    mPos = 0;
    mNext = 0;
    return true;
  }

private:
  void apply(const MidiEvent& e) {
    int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0x80: fluid_synth_noteoff(mSynth, ch, e.data1); break;
      case 0x90: fluid_synth_noteon(mSynth, ch, e.data1, e.data2); break;
      case 0xA0: fluid_synth_key_pressure(mSynth, ch, e.data1, e.data2); break;
      case 0xB0: fluid_synth_cc(mSynth, ch, e.data1, e.data2); break;
      case 0xC0: fluid_synth_program_change(mSynth, ch, e.data1); break;
      case 0xD0: fluid_synth_channel_pressure(mSynth, ch, e.data1); break;
      case 0xE0: fluid_synth_pitch_bend(mSynth, ch, e.data1 | (e.data2 << 7)); break;
    }
  }

  MidiSong mSong;
  std::unique_ptr<Synth> mOwned;
  fluid_synth_t* mSynth = nullptr;
  std::uint64_t mPos = 0;
  std::size_t mNext = 0;
};

std::mutex gFontLock;
std::string gFontOverride;

bool fileExists(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool parseWav(const std::uint8_t* data, std::size_t size, WavInfo& info, std::string& error) {
  ByteCursor in(data, size);
  const std::uint8_t* tag;
  std::uint32_t riffSize;
  if (!in.bytes(4, tag) || !tagIs(tag, "RIFF") || !in.le32(riffSize) || !in.bytes(4, tag) || !tagIs(tag, "WAVE")) {
    error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  std::uint32_t rate = 0;
  const std::uint8_t* samples = nullptr;
  std::size_t sampleBytes = 0;
  while (in.remaining() >= 8) {
    std::uint32_t length = 0;
    in.bytes(4, tag);
    in.le32(length);
    std::size_t body = std::min<std::size_t>(length, in.remaining());
    ByteCursor chunk(in.here(), body);
    if (tagIs(tag, "fmt ")) {
      std::uint32_t byteRate;
      if (!chunk.le16(format) || !chunk.le16(channels) || !chunk.le32(rate) || !chunk.le32(byteRate) ||
          !chunk.le16(blockAlign) || !chunk.le16(bits)) {
        error = "short format chunk";
        return false;
      }
      if (format == 0xFFFE) {  // extensible: the sub-format's first word is the real format
        std::uint16_t extra, validBits, sub;
        std::uint32_t mask;
        if (!chunk.le16(extra) || !chunk.le16(validBits) || !chunk.le32(mask) || !chunk.le16(sub)) {
          error = "short extensible format chunk";
          return false;
        }
        format = sub;
      }
      haveFormat = true;
    } else if (tagIs(tag, "data") && !samples) {
      samples = in.here();
      sampleBytes = body;
    }
    // Chunks are padded to an even length; a truncated last chunk ends the walk.
    if (!in.skip(body) || (body & 1 && !in.skip(1))) break;
  }
  if (!haveFormat || !samples) {
    error = haveFormat ? "no data chunk" : "no format chunk";
    return false;
  }
  if (format != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1000 || rate > 384000) {
    error = "unsupported WAV layout (PCM 8 or 16 bits, mono or stereo, 1-384 kHz)";
    return false;
  }
  info.channels = channels;
  info.bits = bits;
  info.rate = (int)rate;
  info.samples = samples;
  info.frames = sampleBytes / (std::size_t)(channels * bits / 8);
  return true;
}

bool parseMidi(const std::uint8_t* data, std::size_t size, MidiSong& song, std::string& error) {
  ByteCursor in(data, size);
  const std::uint8_t* tag;
  std::uint32_t headerLength;
  std::uint16_t format, trackCount, division;
  if (!in.bytes(4, tag) || !tagIs(tag, "MThd") || !in.be32(headerLength) || headerLength < 6 || !in.be16(format) ||
      !in.be16(trackCount) || !in.be16(division) || !in.skip(std::min<std::size_t>(headerLength - 6, in.remaining()))) {
    error = "not a standard MIDI file";
    return false;
  }
  double secondsPerTick = 0;  // SMPTE timing; otherwise tempo-based
  if (division & 0x8000) {
    int fps = -(std::int8_t)(division >> 8), perFrame = division & 0xFF;
    if (fps <= 0 || perFrame == 0) {
      error = "bad SMPTE division";
      return false;
    }
    secondsPerTick = 1.0 / ((fps == 29 ? 29.97 : fps) * perFrame);
  } else if (division == 0) {
    error = "zero ticks per quarter note";
    return false;
  }

  struct Timed {
    std::uint64_t tick;
    std::uint32_t tempo;  // microseconds per quarter for a tempo change, else 0
    MidiEvent event;
  };
  const std::uint64_t kMaxTick = 1ull << 40;
  std::vector<Timed> timed;
  std::uint64_t lastTick = 0;
  int tracks = 0;
  while (in.remaining() >= 8) {
    std::uint32_t length = 0;
    in.bytes(4, tag);
    in.be32(length);
    std::size_t body = std::min<std::size_t>(length, in.remaining());
    const std::uint8_t* trackData = nullptr;
    in.bytes(body, trackData);
    if (!tagIs(tag, "MTrk")) continue;
    ++tracks;
    ByteCursor t(trackData, body);
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (t.remaining() > 0) {
      std::uint32_t delta;
      std::uint8_t status;
      if (!t.varlen(delta) || !t.u8(status)) break;
      tick += delta;
      if (tick > kMaxTick) break;
      if (status == 0xFF) {
        std::uint8_t type;
        std::uint32_t len;
        const std::uint8_t* body2;
        if (!t.u8(type) || !t.varlen(len) || !t.bytes(len, body2)) break;
        if (type == 0x51 && len == 3) {
          std::uint32_t tempo = ((std::uint32_t)body2[0] << 16) | (body2[1] << 8) | body2[2];
          if (tempo) timed.push_back({tick, tempo, {0, 0, 0, 0}});
        }
        if (type == 0x2F) break;
        continue;
      }
      if (status == 0xF0 || status == 0xF7) {
        std::uint32_t len;
        if (!t.varlen(len) || !t.skip(len)) break;
        running = 0;
        continue;
      }
      std::uint8_t d1 = 0, d2 = 0;
      if (status < 0x80) {  // running status: this byte is the first data byte
        if (!running) break;
        d1 = status;
        status = running;
      } else if (status >= 0xF0) {
        break;  // no system messages inside a file
      } else if (!t.u8(d1)) {
        break;
      }
      running = status;
      bool oneByte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
      if (!oneByte && !t.u8(d2)) break;
      timed.push_back({tick, 0, {0, status, (std::uint8_t)(d1 & 0x7F), (std::uint8_t)(d2 & 0x7F)}});
    }
    lastTick = std::max(lastTick, tick);
  }
  if (tracks == 0) {
    error = "no track";
    return false;
  }
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.tick < b.tick; });

  // Ticks to samples through the tempo map (120 beats a minute until a change).
  double tempoSeconds = 0.5, atSeconds = 0;
  std::uint64_t atTick = 0;
  auto seconds = [&](std::uint64_t tick) {
    if (secondsPerTick > 0) return (double)tick * secondsPerTick;
    return atSeconds + (double)(tick - atTick) * tempoSeconds / division;
  };
  const double kMaxSeconds = 3600.0;
  song.events.clear();
  for (const Timed& e : timed) {
    double s = seconds(e.tick);
    if (s > kMaxSeconds) {
      error = "longer than an hour";
      return false;
    }
    if (e.tempo) {
      atSeconds = s;
      atTick = e.tick;
      tempoSeconds = e.tempo / 1e6;
      continue;
    }
    MidiEvent m = e.event;
    m.sample = (std::uint64_t)(s * kAudioRate);
    song.events.push_back(m);
  }
  double total = seconds(lastTick);
  if (total > kMaxSeconds) {
    error = "longer than an hour";
    return false;
  }
  song.lengthSamples = (std::uint64_t)(total * kAudioRate);
  if (!song.events.empty()) song.lengthSamples = std::max(song.lengthSamples, song.events.back().sample);
  return true;
}

SoundKind sniffSoundKind(const Bytes& b) {
  if (b.size() >= 12 && tagIs(b.data(), "RIFF") && tagIs(b.data() + 8, "WAVE")) return kKindWav;
  if (b.size() >= 4 && tagIs(b.data(), "OggS")) return kKindOgg;
  if (b.size() >= 4 && tagIs(b.data(), "MThd")) return kKindMidi;
  return kKindByContent;
}

std::unique_ptr<AudioSource> openAudioSource(std::shared_ptr<const Bytes> bytes, SoundKind kind, std::string& error) {
  if (kind == kKindByContent) kind = sniffSoundKind(*bytes);
  switch (kind) {
    case kKindWav: {
      WavInfo info;
      if (!parseWav(bytes->data(), bytes->size(), info, error)) return nullptr;
      return std::make_unique<WavSource>(std::move(bytes), info);
    }
    case kKindOgg: {
      auto source = std::make_unique<OggSource>(std::move(bytes));
      if (!source->open(error)) return nullptr;
      return source;
    }
    case kKindMidi: {
      MidiSong song;
      if (!parseMidi(bytes->data(), bytes->size(), song, error)) return nullptr;
      std::string font = soundFontPath();
      if (font.empty()) {
        error = "no sound font installed for MIDI (timgm6mb-soundfont, or SB_SOUNDFONT)";
        return nullptr;
      }
      auto source = std::make_unique<MidiSource>(std::move(song));
      if (!source->open(font, error)) return nullptr;
      return source;
    }
    default:
      error = "not a WAV, Ogg Vorbis or MIDI file";
      return nullptr;
  }
}

std::string soundFontPath() {
  {
    std::lock_guard<std::mutex> l(gFontLock);
    if (!gFontOverride.empty()) return fileExists(gFontOverride) ? gFontOverride : std::string();
  }
  const char* env = std::getenv("SB_SOUNDFONT");
  if (env && *env) return fileExists(env) ? std::string(env) : std::string();
  for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"})
    if (fileExists(p)) return p;
  return std::string();
}

void setSoundFontPath(const std::string& path) {
  std::lock_guard<std::mutex> l(gFontLock);
  gFontOverride = path;
}

}  // namespace host
