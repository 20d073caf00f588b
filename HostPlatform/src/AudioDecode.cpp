#include "AudioDecode.h"
#include "AudioInternal.h"
#include "MidiGuard.h"
#include "VorbisGuard.h"

#include "deviceplatform/AudioHub.h"
#include "deviceplatform/Door.h"

#include <fluidsynth.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace host {

AudioSource::~AudioSource() = default;

namespace {
const std::string kNothing;
}  // namespace

const std::string& AudioSource::stopped() const { return kNothing; }

const std::string& AudioSource::damage() const { return kNothing; }

namespace {

bool tagIs(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// ---------------------------------------------------------------- files in memory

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

// libsndfile's view of the same bytes.
sf_count_t sfLength(void* source) { return (sf_count_t) static_cast<MemoryFile*>(source)->bytes->size(); }
sf_count_t sfSeek(sf_count_t offset, int whence, void* source) {
  return memSeek(source, offset, whence) == 0 ? (sf_count_t)memTell(source) : -1;
}
sf_count_t sfRead(void* dst, sf_count_t count, void* source) {
  return count > 0 ? (sf_count_t)memRead(dst, 1, (std::size_t)count, source) : 0;
}
sf_count_t sfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t sfTell(void* source) { return (sf_count_t)memTell(source); }

// A file holds no more than its sound needs: at most eight bytes for each
// sample it plays (a 64-bit float), and some room for its headers and tags.
bool playsItsBytes(std::size_t bytes, std::uint64_t frames, int channels, std::string& error) {
  constexpr std::uint64_t kRoom = 64 * 1024;
  const std::uint64_t needs = kRoom + frames * (std::uint64_t)std::max(channels, 1) * 8;
  if (bytes <= needs) return true;
  error = "a file of " + std::to_string(bytes) + " bytes that plays " + std::to_string(frames) + " frames";
  return false;
}

// ---------------------------------------------------------------- WAV

std::uint32_t le32(const std::uint8_t* p) {
  return (std::uint32_t)p[0] | (std::uint32_t)p[1] << 8 | (std::uint32_t)p[2] << 16 | (std::uint32_t)p[3] << 24;
}

// A RIFF WAVE file whose data chunk declares more bytes than the file holds
// after it was cut short: the words for it, or empty. Chunks are walked from
// the first, each within the bytes that remain.
std::string cutDataChunk(const Bytes& b) {
  std::size_t at = 12;
  while (b.size() >= at + 8) {
    const std::uint64_t declared = le32(&b[at + 4]);
    const std::size_t there = b.size() - (at + 8);
    if (tagIs(&b[at], "data"))
      return declared > there ? "its data chunk declares " + std::to_string(declared) + " bytes, " +
                                    std::to_string(there) + " are there"
                              : std::string();
    if (declared >= there) return std::string();  // no data chunk follows
    at += 8 + (std::size_t)declared + (std::size_t)(declared & 1);
  }
  return std::string();
}

// Every sample form libsndfile reads from a RIFF WAVE file (integer PCM of
// any width, floats, the extensible header, the compressed forms) plays.
class WavSource : public AudioSource {
public:
  explicit WavSource(std::shared_ptr<const Bytes> bytes) : mBytes(std::move(bytes)) { mFile.bytes = mBytes.get(); }
  ~WavSource() override {
    if (mSound) sf_close(mSound);
  }
  bool open(std::string& error) {
    SF_VIRTUAL_IO io{sfLength, sfSeek, sfRead, sfWrite, sfTell};
    SF_INFO info{};
    mSound = sf_open_virtual(&io, SFM_READ, &info, &mFile);
    if (!mSound) {
      error = std::string("not a readable WAV file: ") + sf_strerror(nullptr);
      return false;
    }
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if (type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX) {
      error = "not a RIFF WAVE file";
      return false;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1000 || info.samplerate > 384000) {
      error = "unsupported WAV layout (1 to 8 channels, 1-384 kHz)";
      return false;
    }
    if (!playsItsBytes(mBytes->size(), (std::uint64_t)info.frames, info.channels, error)) return false;
    mChannels = info.channels;
    mRate = info.samplerate;
    mDamage = cutDataChunk(*mBytes);
    return true;
  }
  int rate() const override { return mRate; }
  const std::string& damage() const override { return mDamage; }
  // The first channel plays left, the second right; a mono sound plays on both.
  std::size_t read(float* out, std::size_t frames) override {
    std::size_t done = 0;
    while (done < frames) {
      const std::size_t want = std::min<std::size_t>(frames - done, kChunk);
      const sf_count_t got = sf_readf_float(mSound, mScratch, (sf_count_t)want);
      if (got <= 0) break;
      for (sf_count_t i = 0; i < got; ++i) {
        const float* frame = mScratch + i * mChannels;
        out[2 * (done + (std::size_t)i)] = frame[0];
        out[2 * (done + (std::size_t)i) + 1] = frame[mChannels > 1 ? 1 : 0];
      }
      done += (std::size_t)got;
      if ((std::size_t)got < want) break;
    }
    return done;
  }
  bool rewind() override { return sf_seek(mSound, 0, SEEK_SET) == 0; }

private:
  static constexpr int kMaxChannels = 8;
  static constexpr std::size_t kChunk = 512;

  std::shared_ptr<const Bytes> mBytes;
  MemoryFile mFile{nullptr};
  SNDFILE* mSound = nullptr;
  int mChannels = 0, mRate = 0;
  std::string mDamage;
  float mScratch[kChunk * kMaxChannels];
};

// ---------------------------------------------------------------- Ogg Vorbis

class OggSource : public AudioSource {
public:
  explicit OggSource(std::shared_ptr<const Bytes> bytes) : mBytes(std::move(bytes)) { mFile.bytes = mBytes.get(); }
  ~OggSource() override {
    if (mOpen) ov_clear(&mVorbis);
  }
  bool open(std::string& error) {
    if (!checkOggVorbis(mBytes->data(), mBytes->size(), error)) return false;
    ov_callbacks cb{memRead, memSeek, nullptr, memTell};
    if (ov_open_callbacks(&mFile, &mVorbis, nullptr, 0, cb) != 0) {
      error = "not an Ogg Vorbis stream";
      return false;
    }
    mOpen = true;
    // The reader measures a chain's links by reading to the end and stays
    // in the last link: back to the first, or only the last would play.
    if (ov_streams(&mVorbis) > 1 && ov_raw_seek(&mVorbis, 0) != 0) {
      error = "a chain of Ogg Vorbis links the reader cannot go back through";
      return false;
    }
    vorbis_info* vi = ov_info(&mVorbis, -1);
    if (!vi || vi->channels < 1 || vi->rate < 1000 || vi->rate > 384000) {
      error = "unsupported Ogg Vorbis layout";
      return false;
    }
    const ogg_int64_t frames = ov_pcm_total(&mVorbis, -1);
    if (!playsItsBytes(mBytes->size(), frames > 0 ? (std::uint64_t)frames : 0, vi->channels, error)) return false;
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

// While a song is being opened, or a font loaded, the library's complaints
// are kept as the reason it is refused; otherwise they are traced.
thread_local std::string* tFluidErrors = nullptr;

void quietFluid(int level, const char* message, void*) {
  if (level > FLUID_ERR) return;
  if (tFluidErrors) {
    if (!tFluidErrors->empty()) *tFluidErrors += "; ";
    *tFluidErrors += message;
    return;
  }
  host::Session::get().debugOut(0, 1, std::string("audio: synthesiser: ") + message);
}

// The sound fonts in use, each read once, whole, through the door: the
// library reads a font's presets from these bytes as it loads it, and a
// preset's samples as a song first plays it (its dynamic sample loading),
// never from the file, which may change or go while the title runs.
class FontBytes {
public:
  static FontBytes& get() {
    static FontBytes* fonts = new FontBytes;  // never destroyed: a load may outlive the process's end
    return *fonts;
  }
  // The font's bytes, kept while a synthesiser holds them; null with
  // `error` when the file cannot be read.
  std::shared_ptr<const Bytes> read(const std::string& font, std::string& error) {
    {
      std::lock_guard<std::mutex> l(mLock);
      auto it = mFonts.find(font);
      if (it != mFonts.end())
        if (std::shared_ptr<const Bytes> held = it->second.lock()) return held;
    }
    host::door::Why why;
    auto bytes = std::make_shared<Bytes>();
    if (!host::door::readDevice(font.c_str(), *bytes, kMostFontBytes, &why)) {
      error = "cannot read the sound font " + font + ": " + why.words();
      return nullptr;
    }
    std::lock_guard<std::mutex> l(mLock);
    mFonts[font] = bytes;
    return bytes;
  }
  // The library's file calls, answered from the bytes.
  static void setCallbacks(fluid_sfloader_t* loader) {
    fluid_sfloader_set_callbacks(loader, open, readBytes, seek, tell, close);
  }

private:
  static constexpr std::size_t kMostFontBytes = 256u << 20;
  struct Reader {
    std::shared_ptr<const Bytes> bytes;
    std::size_t pos = 0;
  };
  // A font nobody holds is not opened: the library is never handed a name
  // to open itself.
  static void* open(const char* name) {
    FontBytes& self = get();
    std::lock_guard<std::mutex> l(self.mLock);
    auto it = self.mFonts.find(name ? name : "");
    std::shared_ptr<const Bytes> bytes = it == self.mFonts.end() ? nullptr : it->second.lock();
    return bytes ? new Reader{std::move(bytes)} : nullptr;
  }
  static int readBytes(void* to, fluid_long_long_t count, void* handle) {
    Reader* r = static_cast<Reader*>(handle);
    if (count < 0 || (std::uint64_t)count > r->bytes->size() - r->pos) return FLUID_FAILED;
    std::memcpy(to, r->bytes->data() + r->pos, (std::size_t)count);
    r->pos += (std::size_t)count;
    return FLUID_OK;
  }
  static int seek(void* handle, fluid_long_long_t offset, int origin) {
    Reader* r = static_cast<Reader*>(handle);
    const long long size = (long long)r->bytes->size();
    const long long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? (long long)r->pos : size;
    if (offset < -base || offset > size - base) return FLUID_FAILED;
    r->pos = (std::size_t)(base + offset);
    return FLUID_OK;
  }
  static fluid_long_long_t tell(void* handle) { return (fluid_long_long_t) static_cast<Reader*>(handle)->pos; }
  static int close(void* handle) {
    delete static_cast<Reader*>(handle);
    return FLUID_OK;
  }

  std::mutex mLock;
  std::map<std::string, std::weak_ptr<const Bytes>> mFonts;
};

// A synthesiser with a sound font loaded. Loading the font takes longer than
// a frame, so a synthesiser outlives its song and serves the next one: each
// font is loaded once per process while a song asks for it (two kept).
struct Synth {
  std::string font;
  std::shared_ptr<const Bytes> bytes;  // what the library reads the font from
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  ~Synth() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }
};

// The synthesisers of the process: those kept between songs, and the one
// being loaded. A load is paid where the title already waits: a spread's
// load asks for it (prepare, on its worker) when a page of the spread plays
// a song; a song nobody readied has its synthesiser loaded on a thread of
// its own (`take`), so that its caller spends no processor time on it.
class SynthShelf {
public:
  // Never destroyed: songs still held by the mixer give their synthesisers
  // back while the process ends, and a font may still be loading then.
  static SynthShelf& get() {
    static SynthShelf* shelf = new SynthShelf;
    return *shelf;
  }

  // A synthesiser for the font: a kept one at once; else the one being
  // loaded for it once it is ready, else one loaded on a thread of its own.
  // With `wait`, returns once it is ready (null with `error` when it could
  // not be made); without, returns null with no error while it is not ready
  // (ask again: the load goes on).
  std::unique_ptr<Synth> take(const std::string& font, bool wait, std::string& error) {
    std::unique_ptr<Synth> s;
    {
      std::unique_lock<std::mutex> l(mLock);
      for (;;) {
        s = takeIdle(font);
        if (s) break;
        auto failed = mFailed.find(font);
        if (failed != mFailed.end()) {  // told once: the next song tries again
          error = failed->second;
          mFailed.erase(failed);
          return nullptr;
        }
        if (mLoading.empty()) {
          mLoading = font;
          l.unlock();
          loadBeside(font);
          l.lock();
          continue;
        }
        if (!wait) return nullptr;
        mReady.wait(l);
      }
    }
    fluid_synth_system_reset(s->synth);  // silent, every channel as a new synthesiser has it
    return s;
  }

  void give(std::unique_ptr<Synth> s) {
    if (!s) return;
    std::unique_ptr<Synth> oldest;  // deleted after the lock is let go
    std::lock_guard<std::mutex> l(mLock);
    oldest = shelve(std::move(s));
  }

  // Makes a synthesiser for the font and loads the font into it here, on
  // the calling thread, then keeps it; returns once one is kept (or could
  // not be made: the first song to ask says why). Nothing when one is kept;
  // one being loaded is waited for rather than loaded twice.
  void prepare(const std::string& font) {
    {
      std::unique_lock<std::mutex> l(mLock);
      mReady.wait(l, [&] { return mLoading.empty(); });
      if (keepsLocked(font)) return;
      mLoading = font;
    }
    loadHere(font);
  }

  // Whether a synthesiser for the font is kept.
  bool keeps(const std::string& font) {
    std::lock_guard<std::mutex> l(mLock);
    return keepsLocked(font);
  }

private:
  bool keepsLocked(const std::string& font) const {
    return std::any_of(mIdle.begin(), mIdle.end(), [&](const std::unique_ptr<Synth>& i) { return i->font == font; });
  }

  static constexpr std::size_t kMaxIdle = 2;  // songs rarely overlap; one each is plenty

  std::unique_ptr<Synth> takeIdle(const std::string& font) {
    auto it = std::find_if(mIdle.begin(), mIdle.end(), [&](const std::unique_ptr<Synth>& i) { return i->font == font; });
    if (it == mIdle.end()) return nullptr;
    std::unique_ptr<Synth> s = std::move(*it);
    mIdle.erase(it);
    return s;
  }

  // Keeps the synthesiser (the lock held). A full shelf makes room by its
  // oldest synthesiser, which is returned to be deleted once the lock is let
  // go: the font in use now is the one the next song asks for, not one an
  // earlier song used.
  std::unique_ptr<Synth> shelve(std::unique_ptr<Synth> s) {
    std::unique_ptr<Synth> oldest;
    if (mIdle.size() >= kMaxIdle) {
      oldest = std::move(mIdle.front());
      mIdle.erase(mIdle.begin());
    }
    mIdle.push_back(std::move(s));
    return oldest;
  }

  // The load of `mLoading` on a thread of its own; here when no thread can
  // be had.
  void loadBeside(const std::string& font) {
    try {
      std::thread([this, font] { loadHere(font); }).detach();
    } catch (const std::system_error&) {
      loadHere(font);
    }
  }

  // Loads `mLoading` (the font) here, keeps the synthesiser or the reason it
  // could not be made, and tells those waiting.
  void loadHere(const std::string& font) {
    std::string error, complaints;
    std::string* outer = tFluidErrors;
    tFluidErrors = &complaints;  // the reason goes to the song, not to the trace from here
    std::unique_ptr<Synth> s = load(font, error);
    tFluidErrors = outer;
    if (!s && !complaints.empty()) error += ": " + complaints;
    std::unique_ptr<Synth> oldest;
    std::lock_guard<std::mutex> l(mLock);
    if (s) oldest = shelve(std::move(s));
    else mFailed[font] = error;
    mLoading.clear();
    mReady.notify_all();
  }

  // Making the library's first synthesiser fills its one-time tables, which
  // draws about 96,000 numbers from the process's standard random
  // generator; no later synthesiser draws any. That one draws from a state
  // of its own, so what a title deals from the generator is what it deals
  // without songs. The state in use is the process's: a title drawing on
  // another thread in that moment would draw from it. A spread's load makes
  // it while the title's frames run no script, sequencer or sound; a song
  // nobody readied, on the virtual clock, while the title waits for it; only
  // a song nobody readied on the real clock, when no song was readied
  // before it in the run, makes it beside a title that may draw.
  class OwnRandomState {
  public:
    OwnRandomState() : mWas(::initstate(1, mState, sizeof mState)) {}
    ~OwnRandomState() { ::setstate(mWas); }
    OwnRandomState(const OwnRandomState&) = delete;
    OwnRandomState& operator=(const OwnRandomState&) = delete;

  private:
    char mState[256];
    char* mWas;
  };

  // The library's messages go to `quietFluid`.
  static void quietLibrary() {
    static std::once_flag logOnce;
    std::call_once(logOnce, [] {
      for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, quietFluid, nullptr);
    });
  }

  // A new synthesiser of the library; its first from a random state of its own.
  static fluid_synth_t* newSynth(fluid_settings_t* settings) {
    static std::mutex firstLock;
    static bool made = false;
    std::lock_guard<std::mutex> l(firstLock);
    if (made) return new_fluid_synth(settings);
    const OwnRandomState own;
    fluid_synth_t* synth = new_fluid_synth(settings);
    made = synth != nullptr;
    return synth;
  }

  // A synthesiser with the font loaded; null with `error`. Its samples are
  // read as a song first plays their preset (the library's dynamic sample
  // loading): the load reads the presets only, on this one thread, and the
  // library starts no pool of workers for it.
  static std::unique_ptr<Synth> load(const std::string& font, std::string& error) {
    quietLibrary();
    auto s = std::make_unique<Synth>();
    s->font = font;
    s->bytes = FontBytes::get().read(font, error);
    if (!s->bytes) return nullptr;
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
    fluid_settings_setint(s->settings, "synth.dynamic-sample-loading", 1);
    // The file player's clock is the samples rendered, not the wall clock:
    // the same song renders the same samples on any machine at any speed.
    fluid_settings_setstr(s->settings, "player.timing-source", "sample");
    s->synth = newSynth(s->settings);
    fluid_sfloader_t* loader = s->synth ? new_fluid_defsfloader(s->settings) : nullptr;
    if (!loader) {
      error = "cannot set up the synthesiser";
      return nullptr;
    }
    // Tried before the library's own loader, which would open the file.
    FontBytes::setCallbacks(loader);
    fluid_synth_add_sfloader(s->synth, loader);
    if (fluid_synth_sfload(s->synth, font.c_str(), 1) == FLUID_FAILED) {
      error = "cannot load the sound font " + font;
      return nullptr;
    }
    return s;
  }

  std::mutex mLock;
  std::condition_variable mReady;  // told when a load ends
  std::string mLoading;            // the font being loaded; empty when none
  std::map<std::string, std::string> mFailed;  // fonts whose last load failed, with why
  std::vector<std::unique_ptr<Synth>> mIdle;
};

// A standard MIDI file played by the synthesiser's own file player. The
// player keeps its time by the samples the synthesiser renders, and the
// source renders in the synthesiser's blocks, so every event falls on the
// same sample in every run and the song ends on the block its player ends.
// A song whose synthesiser is still loading, when its start may not wait,
// is silent until the synthesiser is ready, then plays from its first tick.
class MidiSource : public AudioSource {
public:
  explicit MidiSource(std::shared_ptr<const Bytes> bytes) : mBytes(std::move(bytes)) {}
  ~MidiSource() override {
    if (mPlayer) delete_fluid_player(mPlayer);
    SynthShelf::get().give(std::move(mOwned));
  }
  bool open(const std::string& font, SongStart how, std::string& error) {
    mFont = font;
    mOwned = SynthShelf::get().take(font, how == SongStart::WhenReady, error);
    if (mOwned) return start(error);
    return how == SongStart::Beside && error.empty();
  }
  int rate() const override { return kAudioRate; }
  std::size_t read(float* out, std::size_t frames) override {
    if (!mOwned && !synthReady()) {
      if (!mStopped.empty()) return 0;
      std::fill(out, out + 2 * frames, 0.0f);
      return frames;
    }
    std::size_t done = 0;
    while (done < frames && (mNext < mHeld || renderBlock())) {
      const std::size_t n = std::min(frames - done, mHeld - mNext);
      for (std::size_t i = 0; i < n; ++i) {
        out[2 * (done + i)] = mLeft[mNext + i];
        out[2 * (done + i) + 1] = mRight[mNext + i];
      }
      mNext += n;
      done += n;
    }
    return done;
  }
  const std::string& stopped() const override { return mStopped; }
  bool rewind() override {
    if (!mOwned) return mStopped.empty();  // still waiting: it starts from its first tick
    std::string error;
    if (start(error)) return true;
    host::Session::get().debugOut(0, 1, "audio: cannot play a song again: " + error);
    return false;
  }

private:
  static constexpr std::size_t kBlock = 64;  // the synthesiser's own block
  static constexpr std::uint64_t kMaxFrames = (std::uint64_t)kAudioRate * 3600;  // a song ends within an hour
  // The work one block may take: the events the player sends in it.
  static constexpr std::size_t kMaxBlockEvents = 512;

  // Whether the synthesiser of a song that did not wait for it has come,
  // its player started; a synthesiser that could not be made, or a start
  // that failed, stops the song with the reason.
  bool synthReady() {
    std::string error;
    mOwned = SynthShelf::get().take(mFont, false, error);
    if (!mOwned) {
      mStopped = error;
      return false;
    }
    if (start(error)) return true;
    mStopped = error;
    return false;
  }

  // A new player from the song's first tick. It reads the file on its first
  // tick, so the first block is rendered here: a file it cannot read leaves
  // it done before a sample, and is refused with its reason.
  bool start(std::string& error) {
    if (mPlayer) delete_fluid_player(mPlayer);
    fluid_synth_system_reset(mOwned->synth);
    mPlayer = new_fluid_player(mOwned->synth);
    mHeld = mNext = 0;
    mFrames = 0;
    mEnded = false;
    mStopped.clear();
    if (!mPlayer || fluid_player_set_playback_callback(mPlayer, countEvent, this) != FLUID_OK ||
        fluid_player_add_mem(mPlayer, mBytes->data(), mBytes->size()) != FLUID_OK ||
        fluid_player_play(mPlayer) != FLUID_OK) {
      error = "cannot start the MIDI file player";
      return false;
    }
    std::string complaints;
    tFluidErrors = &complaints;
    renderBlock();
    tFluidErrors = nullptr;
    if (!mStopped.empty()) {
      error = mStopped;
      return false;
    }
    if (fluid_player_get_status(mPlayer) == FLUID_PLAYER_PLAYING) return true;
    error = "not a playable standard MIDI file" + (complaints.empty() ? std::string() : ": " + complaints);
    return false;
  }

  // Every event the player sends passes here: past the block's budget the
  // rest are dropped and the song is stopped after the block.
  static int countEvent(void* data, fluid_midi_event_t* event) {
    MidiSource* self = static_cast<MidiSource*>(data);
    if (++self->mBlockEvents > kMaxBlockEvents) return FLUID_OK;
    return fluid_synth_handle_midi_event(self->mOwned->synth, event);
  }

  // The next block of the song; false once the song is over. The song ends
  // at its last track's end, as its tempo map times it: the player itself
  // lingers for seconds after that.
  bool renderBlock() {
    if (mEnded) return false;
    mHeld = mNext = 0;
    mBlockEvents = 0;
    fluid_synth_write_float(mOwned->synth, (int)kBlock, mLeft, 0, 1, mRight, 0, 1);
    mFrames += kBlock;
    if (mBlockEvents > kMaxBlockEvents) {
      mStopped = "more than " + std::to_string(kMaxBlockEvents) + " events in one block of " + std::to_string(kBlock) +
                 " samples";
      mEnded = true;
      return false;
    }
    if (fluid_player_get_status(mPlayer) != FLUID_PLAYER_PLAYING ||
        fluid_player_get_current_tick(mPlayer) >= fluid_player_get_total_ticks(mPlayer) || mFrames > kMaxFrames) {
      mEnded = true;
      return false;
    }
    mHeld = kBlock;
    return true;
  }

  std::shared_ptr<const Bytes> mBytes;
  std::string mFont;
  std::unique_ptr<Synth> mOwned;
  fluid_player_t* mPlayer = nullptr;
  float mLeft[kBlock], mRight[kBlock];
  std::size_t mHeld = 0, mNext = 0;  // frames in the block, frames of it given out
  std::uint64_t mFrames = 0;
  bool mEnded = false;
  std::size_t mBlockEvents = 0;
  std::string mStopped;  // why the song was stopped before its end
};

std::mutex gFontLock;
std::string gFontOverride;

bool fileExists(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

SoundKind sniffSoundKind(const Bytes& b) {
  if (b.size() >= 12 && tagIs(b.data(), "RIFF") && tagIs(b.data() + 8, "WAVE")) return kKindWav;
  if (b.size() >= 4 && tagIs(b.data(), "OggS")) return kKindOgg;
  if (b.size() >= 4 && tagIs(b.data(), "MThd")) return kKindMidi;
  return kKindByContent;
}

bool soundSizeFits(SoundKind kind, std::size_t size, std::string& error) {
  const std::size_t most = kind == kKindWav ? kMostSoundBytes : kind == kKindOgg ? 32u << 20 : kind == kKindMidi ? 1u << 20 : 0;
  if (size <= most) return true;
  error = kind == kKindByContent ? "not a WAV, Ogg Vorbis or MIDI file"
                                 : "a sound file of " + std::to_string(size) + " bytes (at most " + std::to_string(most) +
                                       " for its kind)";
  return false;
}

std::unique_ptr<AudioSource> openAudioSource(std::shared_ptr<const Bytes> bytes, SoundKind kind, SongStart how,
                                             std::string& error) {
  if (kind == kKindByContent) kind = sniffSoundKind(*bytes);
  if (kind != kKindByContent && !soundSizeFits(kind, bytes->size(), error)) return nullptr;
  switch (kind) {
    case kKindWav: {
      auto source = std::make_unique<WavSource>(std::move(bytes));
      if (!source->open(error)) return nullptr;
      return source;
    }
    case kKindOgg: {
      auto source = std::make_unique<OggSource>(std::move(bytes));
      if (!source->open(error)) return nullptr;
      return source;
    }
    case kKindMidi: {
      MidiSong song;
      if (!checkMidi(bytes->data(), bytes->size(), song, error)) return nullptr;
      std::string font = soundFontPath();
      if (font.empty()) {
        error = "no sound font installed for MIDI (timgm6mb-soundfont, or SB_SOUNDFONT)";
        return nullptr;
      }
      // The checked song stands for the file's bytes from here on.
      bytes.reset();
      auto source = std::make_unique<MidiSource>(std::make_shared<const Bytes>(std::move(song.bytes)));
      if (!source->open(font, how, error)) return nullptr;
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

bool songsReady() {
  const std::string font = soundFontPath();
  return !font.empty() && SynthShelf::get().keeps(font);
}

void prepareSongs() {
  const std::string font = soundFontPath();
  if (!font.empty()) SynthShelf::get().prepare(font);
}

}  // namespace host
