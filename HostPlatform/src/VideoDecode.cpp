#include "VideoDecode.h"
#include "VorbisGuard.h"

#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace host {

namespace {

constexpr std::uint32_t kMaxFps = 240;
constexpr long kMaxRate = 192000;
// The file goes to the page splitter this much at a time.
constexpr std::size_t kFeedBytes = 64 * 1024;

// One logical stream met in the file while it is split.
struct Stream {
  enum Kind { kOther, kPicture, kSound } kind = kOther;
  ogg_stream_state state;
  int headers = 0;      // header packets read
  bool ready = false;   // every header read
};

void append(VideoPackets& to, std::vector<VideoPackets::Packet>& list, const ogg_packet& op) {
  list.push_back({to.data.size(), (std::size_t)op.bytes, op.granulepos, op.e_o_s != 0});
  to.data.insert(to.data.end(), op.packet, op.packet + op.bytes);
}

// What a stream begun on `page` holds, from its first packet: a stream of
// a kind already found is another (the file plays one of each). `probe` is
// reused for every stream looked at, so a file of many keeps no more.
Stream::Kind kindOf(ogg_stream_state& probe, ogg_page& page, bool havePicture, bool haveSound) {
  ogg_stream_reset_serialno(&probe, ogg_page_serialno(&page));
  ogg_packet op;
  if (ogg_stream_pagein(&probe, &page) != 0 || ogg_stream_packetpeek(&probe, &op) != 1) return Stream::kOther;
  if (!havePicture && op.bytes >= 7 && op.packet[0] == 0x80 && std::memcmp(op.packet + 1, "theora", 6) == 0)
    return Stream::kPicture;
  if (!haveSound && vorbis_synthesis_idheader(&op)) return Stream::kSound;
  return Stream::kOther;
}

// The most pictures a film may hold: kMaxSeconds of them at its frame rate
// (no more than the fastest rate played; a rate refused later stops the file).
std::size_t pictureLimit(const th_info& info) {
  if (info.fps_numerator == 0 || info.fps_denominator == 0) return 0;
  const std::uint64_t most = (std::uint64_t)kMaxFps * VideoFile::kMaxSeconds;
  return (std::size_t)std::min<std::uint64_t>(
      (std::uint64_t)info.fps_numerator * VideoFile::kMaxSeconds / info.fps_denominator + 1, most + 1);
}

// The most sound packets a film may hold: each packet after the first gives
// at least half a short block of samples, so this many fill kMaxSeconds at
// the rate its identification header names (read here only for the bound;
// a header the decoder refuses later stops the file).
std::size_t soundLimit(const VideoPackets& sound) {
  const VideoPackets::Packet& id = sound.headers.front();
  if (id.size < 30) return 0;
  const std::uint8_t* h = sound.data.data() + id.offset;
  const std::uint64_t rate = h[12] | (std::uint32_t)h[13] << 8 | (std::uint32_t)h[14] << 16 | (std::uint32_t)h[15] << 24;
  const std::uint64_t shortBlock = 1u << std::clamp(h[28] & 15, 6, 13);
  return (std::size_t)(std::min<std::uint64_t>(rate, kMaxRate) * VideoFile::kMaxSeconds / (shortBlock / 2) + 1);
}

ogg_packet packetOf(const VideoPackets& from, const VideoPackets::Packet& p, ogg_int64_t number) {
  ogg_packet op;
  std::memset(&op, 0, sizeof(op));
  // The decoders only read the bytes.
  op.packet = const_cast<unsigned char*>(from.data.data() + p.offset);
  op.bytes = (long)p.size;
  op.b_o_s = number == 0;
  op.e_o_s = p.eos;
  op.granulepos = p.granule;
  op.packetno = number;
  return op;
}

// The Vorbis decoder's state over the three header packets.
struct VorbisHeaders {
  vorbis_info info;
  vorbis_comment comment;
  VorbisHeaders() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~VorbisHeaders() {
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  std::string refused;  // why the codebooks were kept from the decoder
  bool read(const VideoPackets& p) {
    VorbisBooks books(p.data.size());
    for (std::size_t i = 0; i < p.headers.size(); ++i) {
      ogg_packet op = packetOf(p, p.headers[i], (ogg_int64_t)i);
      if (!books.check(op.packet, (std::size_t)op.bytes, refused)) return false;
      if (vorbis_synthesis_headerin(&info, &comment, &op) != 0) return false;
    }
    return p.headers.size() == 3;
  }
};

// The file's sound, decoded packet by packet as the mixer asks.
class VorbisPacketSource : public AudioSource {
public:
  explicit VorbisPacketSource(std::shared_ptr<const VideoPackets> packets) : mPackets(std::move(packets)) {}
  ~VorbisPacketSource() override { close(); }
  bool start() {
    mHeaders = std::make_unique<VorbisHeaders>();
    if (!mHeaders->read(*mPackets) || vorbis_synthesis_init(&mDsp, &mHeaders->info) != 0) {
      mHeaders.reset();
      return false;
    }
    vorbis_block_init(&mDsp, &mBlock);
    mRate = mHeaders->info.rate;
    mOpen = true;
    mNext = 0;
    return true;
  }
  int rate() const override { return (int)mRate; }
  std::size_t read(float* out, std::size_t frames) override {
    std::size_t got = 0;
    while (mOpen && got < frames) {
      float** pcm = nullptr;
      const int have = vorbis_synthesis_pcmout(&mDsp, &pcm);
      if (have > 0) {
        const std::size_t take = std::min<std::size_t>((std::size_t)have, frames - got);
        const bool stereo = mHeaders->info.channels > 1;
        for (std::size_t i = 0; i < take; ++i) {
          out[2 * (got + i)] = pcm[0][i];
          out[2 * (got + i) + 1] = pcm[stereo ? 1 : 0][i];
        }
        vorbis_synthesis_read(&mDsp, (int)take);
        got += take;
        continue;
      }
      if (mNext >= mPackets->packets.size()) break;
      // A damaged packet is passed over: the sound goes on after it.
      ogg_packet op = packetOf(*mPackets, mPackets->packets[mNext], (ogg_int64_t)(mNext + 3));
      ++mNext;
      if (vorbis_synthesis(&mBlock, &op) == 0) vorbis_synthesis_blockin(&mDsp, &mBlock);
    }
    return got;
  }
  bool rewind() override {
    close();
    return start();
  }

private:
  void close() {
    if (!mOpen) return;
    vorbis_block_clear(&mBlock);
    vorbis_dsp_clear(&mDsp);
    mHeaders.reset();
    mOpen = false;
  }
  std::shared_ptr<const VideoPackets> mPackets;
  std::unique_ptr<VorbisHeaders> mHeaders;
  vorbis_dsp_state mDsp;
  vorbis_block mBlock;
  bool mOpen = false;
  long mRate = 0;
  std::size_t mNext = 0;
};

// Y'CbCr (BT.601, studio range) to RGB in 16.16 fixed point, by table.
struct YuvTables {
  int y[256], rv[256], gu[256], gv[256], bu[256];
  std::uint8_t clamp[1024];  // index + 384 -> 0..255
  YuvTables() {
    for (int i = 0; i < 256; ++i) {
      y[i] = (int)(1.164383 * 65536 * (i - 16));
      rv[i] = (int)(1.596027 * 65536 * (i - 128));
      gu[i] = (int)(-0.391762 * 65536 * (i - 128));
      gv[i] = (int)(-0.812968 * 65536 * (i - 128));
      bu[i] = (int)(2.017232 * 65536 * (i - 128));
    }
    for (int i = 0; i < 1024; ++i) clamp[i] = (std::uint8_t)std::max(0, std::min(255, i - 384));
  }
};

const YuvTables& yuv() {
  static const YuvTables t;
  return t;
}

}  // namespace

VideoFile::~VideoFile() {
  if (mDecoder) th_decode_free(mDecoder);
}

std::unique_ptr<VideoFile> VideoFile::open(const std::uint8_t* bytes, std::size_t size, std::string& error) {
  if (size > kMaxFileBytes) {
    error = "larger than 64 MB";
    return nullptr;
  }
  std::unique_ptr<VideoFile> file(new VideoFile());
  auto picture = std::make_shared<VideoPackets>();
  auto sound = std::make_shared<VideoPackets>();
  th_info info;
  th_comment comment;
  th_setup_info* setup = nullptr;
  th_info_init(&info);
  th_comment_init(&comment);
  VorbisHeaders soundHeaders;

  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_stream_state probe;
  ogg_stream_init(&probe, 0);
  std::map<int, Stream> streams;  // the picture and the sound: the streams kept
  Stream* pictureStream = nullptr;
  Stream* soundStream = nullptr;
  std::string damage;
  std::size_t fed = 0, pictures = 0, sounds = 0;
  unsigned begun = 0;
  bool soundFull = false, tooLong = false;
  ogg_page page;
  for (int r; (r = ogg_sync_pageout(&sync, &page)) != 0 || fed < size;) {
    if (r == 0) {
      // The next piece of the file, so that the splitter holds no more than a page and a piece.
      const std::size_t n = std::min(kFeedBytes, size - fed);
      char* buffer = ogg_sync_buffer(&sync, (long)n);
      if (!buffer) break;
      std::memcpy(buffer, bytes + fed, n);
      ogg_sync_wrote(&sync, (long)n);
      fed += n;
      continue;
    }
    if (r < 0) {
      damage = "bytes that are no page passed over";
      continue;
    }
    const int serial = ogg_page_serialno(&page);
    auto found = streams.find(serial);
    if (found == streams.end()) {
      // A stream whose first page is lost, or one not played.
      if (!ogg_page_bos(&page)) continue;
      if (++begun > kMaxStreams) {
        damage = "more than " + std::to_string(kMaxStreams) + " streams, the rest passed over";
        continue;
      }
      const Stream::Kind kind = kindOf(probe, page, pictureStream != nullptr, soundStream != nullptr);
      if (kind == Stream::kOther) continue;
      Stream& s = streams[serial];
      s.kind = kind;
      ogg_stream_init(&s.state, serial);
      (kind == Stream::kPicture ? pictureStream : soundStream) = &s;
      found = streams.find(serial);
    }
    Stream& s = found->second;
    if (&s == soundStream && soundFull) continue;
    ogg_stream_pagein(&s.state, &page);
    ogg_packet op;
    for (int got; (got = ogg_stream_packetout(&s.state, &op)) != 0;) {
      if (got < 0) {
        if (damage.empty()) damage = "pages missing";
        continue;
      }
      if (s.kind == Stream::kPicture) {
        if (!s.ready) {
          const int h = th_decode_headerin(&info, &comment, &setup, &op);
          if (h > 0) {
            ++s.headers;
            continue;
          }
          if (h < 0 || s.headers < 3) {
            error = "damaged picture headers";
            break;
          }
          s.ready = true;
          pictures = pictureLimit(info);
        }
        // Every picture packet is a frame (an empty one shows the last again).
        if (picture->packets.size() >= pictures) {
          damage = "longer than " + std::to_string(kMaxSeconds / 60) + " minutes, the rest passed over";
          tooLong = true;
          break;
        }
        append(*picture, picture->packets, op);
      } else if (!s.ready) {
        append(*sound, sound->headers, op);
        if (++s.headers == 3) {
          s.ready = true;
          sounds = soundLimit(*sound);
        }
      } else if (op.bytes == 0) {
        // An empty sound packet plays nothing.
        if (damage.empty()) damage = "empty sound packets passed over";
        if (op.e_o_s && !sound->packets.empty()) sound->packets.back().eos = true;
      } else if (sound->packets.size() >= sounds) {
        damage = "sound longer than " + std::to_string(kMaxSeconds / 60) + " minutes, the rest passed over";
        soundFull = true;
        break;
      } else {
        append(*sound, sound->packets, op);
      }
    }
    if (!error.empty() || tooLong) break;
  }
  ogg_stream_clear(&probe);
  for (auto& entry : streams) ogg_stream_clear(&entry.second.state);
  ogg_sync_clear(&sync);

  if (error.empty()) {
    if (!pictureStream) error = "no Theora picture stream";
    else if (pictureStream->headers < 3) error = "the picture headers are cut";
    else if (soundStream && !soundStream->ready) error = "the sound headers are cut";
    else if (soundStream && !soundHeaders.read(*sound))
      error = soundHeaders.refused.empty() ? "damaged sound headers" : soundHeaders.refused;
  }
  if (error.empty()) {
    const std::uint32_t num = info.fps_numerator, den = info.fps_denominator;
    const int ch = soundStream ? soundHeaders.info.channels : 1;
    const long rate = soundStream ? soundHeaders.info.rate : 44100;
    if (info.pic_width == 0 || info.pic_height == 0 || info.pic_width > (unsigned)kMaxSide ||
        info.pic_height > (unsigned)kMaxSide || (std::uint64_t)info.frame_width * info.frame_height > (unsigned)kMaxPixels)
      error = "a picture of " + std::to_string(info.pic_width) + " x " + std::to_string(info.pic_height) + " pixels";
    else if (num == 0 || den == 0 || num > 1000000 || den > num || num / den > kMaxFps)
      error = "a frame rate of " + std::to_string(num) + "/" + std::to_string(den);
    else if (info.pixel_fmt == TH_PF_RSVD)
      error = "an unknown pixel format";
    else if (ch < 1 || ch > 2 || rate < 1000 || rate > kMaxRate)
      error = "sound of " + std::to_string(ch) + " channels at " + std::to_string(rate) + " Hz";
  }
  if (error.empty()) {
    file->mDecoder = th_decode_alloc(&info, setup);
    if (!file->mDecoder) error = "the picture decoder refused the headers";
  }
  if (error.empty()) {
    file->mWidth = (int)info.pic_width;
    file->mHeight = (int)info.pic_height;
    file->mPicX = (int)info.pic_x;
    file->mPicY = (int)info.pic_y;
    file->mFpsNum = info.fps_numerator;
    file->mFpsDen = info.fps_denominator;
    // Black, and opaque for good: the conversion writes only the colours.
    file->mRgba.assign((std::size_t)file->mWidth * file->mHeight * 4, 0);
    for (std::size_t i = 3; i < file->mRgba.size(); i += 4) file->mRgba[i] = 0xFF;
    file->mPicture = std::move(picture);
    if (soundStream) file->mSound = std::move(sound);
  }
  th_setup_free(setup);
  th_comment_clear(&comment);
  th_info_clear(&info);
  if (!error.empty()) return nullptr;
  const auto cut = [](const std::shared_ptr<VideoPackets>& p) {
    return p && (p->packets.empty() || !p->packets.back().eos);
  };
  if (damage.empty() && (cut(file->mPicture) || cut(file->mSound))) damage = "cut short";
  file->mDamage = damage;
  return file;
}

std::uint64_t VideoFile::frameTimeUs(std::size_t frame) const {
  // fps = num / den with den <= num <= 1e6: no step overflows.
  const std::uint64_t ticks = (std::uint64_t)frame * mFpsDen;
  return ticks / mFpsNum * 1000000 + ticks % mFpsNum * 1000000 / mFpsNum;
}

std::size_t VideoFile::frameAt(std::uint64_t us) const {
  // frames = us * num / (den * 1e6), in steps that cannot overflow.
  const std::uint64_t whole = us / 1000000, part = us % 1000000;
  if (whole > 0xFFFFFFFFu) return frames();
  const std::uint64_t ticks = whole * mFpsNum + part * mFpsNum / 1000000;
  return (std::size_t)std::min<std::uint64_t>(ticks / mFpsDen, frames());
}

bool VideoFile::decodeTo(std::size_t index) {
  bool ok = true, fresh = false;
  const std::size_t last = std::min(index + 1, frames());
  for (; mNext < last; ++mNext) {
    ogg_packet op = packetOf(*mPicture, mPicture->packets[mNext], (ogg_int64_t)mNext + 3);
    ogg_int64_t granule = 0;
    const int r = th_decode_packetin(mDecoder, &op, &granule);
    if (r == 0) fresh = true;
    else if (r != TH_DUPFRAME) ok = false;
  }
  if (fresh) convert();
  return ok;
}

void VideoFile::convert() {
  th_ycbcr_buffer buf;
  if (th_decode_ycbcr_out(mDecoder, buf) != 0) return;
  const int xs = buf[1].width < buf[0].width ? 1 : 0;   // chroma halved across
  const int ys = buf[1].height < buf[0].height ? 1 : 0; // and down
  // The tables through locals: the byte stores below could alias anything
  // reached through a reference, which would reload them for every pixel.
  const YuvTables& t = yuv();
  const int *ty = t.y, *trv = t.rv, *tgu = t.gu, *tgv = t.gv, *tbu = t.bu;
  const std::uint8_t* clamp = t.clamp + 384;
  std::uint8_t* out = mRgba.data();
  const auto pixel = [&](int luma, int r, int g, int b) {
    const int l = ty[luma];
    out[0] = clamp[(l + r) >> 16];
    out[1] = clamp[(l + g) >> 16];
    out[2] = clamp[(l + b) >> 16];
    out += 4;
  };
  const int cx0 = mPicX >> xs;
  // Chroma shared by two pixels across (4:2:0 and 4:2:2 from an even column)
  // is looked up once for both.
  const bool pairs = xs == 1 && mPicX % 2 == 0;
  for (int y = 0; y < mHeight; ++y) {
    const int py = mPicY + y;
    const unsigned char* yr = buf[0].data + (std::ptrdiff_t)py * buf[0].stride + mPicX;
    const unsigned char* ur = buf[1].data + (std::ptrdiff_t)(py >> ys) * buf[1].stride + cx0;
    const unsigned char* vr = buf[2].data + (std::ptrdiff_t)(py >> ys) * buf[2].stride + cx0;
    int x = 0;
    if (pairs) {
      for (; x + 1 < mWidth; x += 2) {
        const int u = ur[x >> 1], v = vr[x >> 1];
        const int r = trv[v], g = tgu[u] + tgv[v], b = tbu[u];
        pixel(yr[x], r, g, b);
        pixel(yr[x + 1], r, g, b);
      }
    }
    for (; x < mWidth; ++x) {
      const int cx = ((mPicX + x) >> xs) - cx0;
      const int u = ur[cx], v = vr[cx];
      pixel(yr[x], trv[v], tgu[u] + tgv[v], tbu[u]);
    }
  }
  ++mVersion;
}

std::unique_ptr<AudioSource> VideoFile::sound() const {
  if (!mSound) return nullptr;
  auto source = std::make_unique<VorbisPacketSource>(mSound);
  if (!source->start()) return nullptr;
  return source;
}

}  // namespace host
