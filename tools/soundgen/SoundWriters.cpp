/*
 * Makes test sounds as float samples, measures and scales their loudness, and encodes sounds and
 * songs as WAV, Ogg Vorbis and MIDI bytes held in strings. A Pcm from tone or chime can go through
 * atLoudestHalfSecond and then to wavBytes, where libsndfile writes into memory through callbacks,
 * or to oggBytes, which wraps the packets handed over by vorbisPackets into Ogg pages.
 * oggVorbisHeaders packs its headers bit by bit without the encoder. The MIDI writers build on the
 * same big-endian and variable-length number helpers. No state outlives a call, and only writeFile
 * touches the disk.
 */
#include "SoundWriters.h"

#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace soundgen {

namespace {
// Appends the low `bytes` bytes of v, most significant first; higher bits are dropped. 500000 in 3
// bytes gives 07 A1 20.
void be(std::string& out, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += (char)((v >> (8 * i)) & 0xFF);
}
// MIDI's variable-length number: seven bits a byte, high group first, the top bit set on every
// byte but the last. The groups are gathered low first and then appended in reverse: 240 gives 81
// 70.
void varlen(std::string& out, std::uint32_t v) {
  // Five groups of seven bits cover all 32 bits of v.
  char bytes[5];
  int n = 0;
  bytes[n++] = (char)(v & 0x7F);
  while (v >>= 7) bytes[n++] = (char)(0x80 | (v & 0x7F));
  while (n) out += bytes[--n];
}
}  // namespace

Pcm tone(double hz, int ms, int rate, int channels, double amplitude) {
  Pcm p;
  p.rate = rate;
  p.channels = channels;
  // Multiplied in 64 bits before dividing, so a long sound does not overflow an int.
  std::size_t frames = (std::size_t)((long long)rate * ms / 1000);
  // Held to half the sound so that the fades never overlap. At 44100 the ramp is 220 frames; a
  // sound of one frame gets none.
  std::size_t ramp = std::min<std::size_t>(frames / 2, (std::size_t)(rate / 200));  // 5 ms
  p.samples.resize(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    double env = 1.0;
    if (ramp && i < ramp) env = (double)i / ramp;
    // Counted from the last frame, which therefore lands exactly on zero.
    if (ramp && frames - 1 - i < ramp) env = (double)(frames - 1 - i) / ramp;
    float s = (float)(amplitude * env * std::sin(2 * M_PI * hz * (double)i / rate));
    for (int c = 0; c < channels; ++c) p.samples[i * channels + c] = s;
  }
  return p;
}

Pcm chime(int rate) {
  Pcm p;
  p.rate = rate;
  const double notes[2] = {1318.5, 987.8};  // E6 then B5
  // Frames per note, 180 ms each: 7938 at 44100.
  const std::size_t each = (std::size_t)rate * 180 / 1000;
  for (double hz : notes) {
    for (std::size_t i = 0; i < each; ++i) {
      double t = (double)i / rate;
      // A linear rise over 4 ms avoids a click at the note's start, and the exponential has fallen
      // to about 0.08 by its end.
      double env = std::min(1.0, i / (rate * 0.004)) * std::exp(-t * 14.0);
      // The octave above is mixed in at 0.3, so a sample stays within 0.45 * 1.3 = 0.585 and is
      // never clipped.
      p.samples.push_back((float)(0.45 * env * (std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t))));
    }
  }
  return p;
}

std::vector<double> halfSecondLevels(const Pcm& pcm) {
  std::vector<double> out;
  const std::size_t channels = (std::size_t)std::max(1, pcm.channels);
  // Counted in samples over all channels: 2205 for mono at 44100, 4410 for stereo. The inner
  // minimum of 1 keeps the loop below advancing at rates under 20.
  const std::size_t step = std::max<std::size_t>(1, (std::size_t)pcm.rate / 20) * channels;  // 50 ms
  const std::size_t window = 10 * step;                                                       // half a second
  const std::size_t n = pcm.samples.size();
  if (n == 0) return out;
  // The sum of squares of each 50 ms stretch, then windows of ten of them.
  std::vector<double> stretch;
  for (std::size_t at = 0; at < n; at += step) {
    double square = 0;
    for (std::size_t i = at; i < std::min(n, at + step); ++i) square += (double)pcm.samples[i] * pcm.samples[i];
    stretch.push_back(square);
  }
  // A sound no longer than one window is averaged over its own length, not over the full half
  // second, so a short sound does not read as quieter than it is.
  if (n <= window) {
    double square = 0;
    for (double s : stretch) square += s;
    out.push_back(std::sqrt(square / (double)n));
    return out;
  }
  // A running sum: each step adds the newest stretch and drops the one ten back. One second of
  // mono at 44100 has 20 stretches and gives 11 levels. Rounding in the subtraction can leave a
  // tiny negative sum, hence the clamp before the root.
  double square = 0;
  for (std::size_t k = 0; k < stretch.size(); ++k) {
    square += stretch[k];
    if (k >= 10) square -= stretch[k - 10];
    // (The last window may run past the sound's end: silence there.)
    if (k + 1 >= 10) out.push_back(std::sqrt(std::max(0.0, square) / (double)window));
  }
  return out;
}

double loudestHalfSecond(const Pcm& pcm) {
  double loudest = 0;
  for (double level : halfSecondLevels(pcm)) loudest = std::max(loudest, level);
  return loudest;
}

// RMS grows in proportion to the samples, so one factor is enough: a loudest level of 0.1 with a
// target of 0.2 doubles every sample. Nothing is clipped here; wavBytes clamps when it writes.
Pcm atLoudestHalfSecond(Pcm pcm, double target) {
  const double now = loudestHalfSecond(pcm);
  if (now > 0)
    for (float& s : pcm.samples) s = (float)(s * target / now);
  return pcm;
}

// The logarithm has no value at zero, so silence is handled apart, and anything under one
// millionth is held at the same floor. An RMS of 0.5 gives about -6.
double dbfs(double rms) { return rms > 0 ? std::max(-120.0, 20 * std::log10(rms)) : -120; }

namespace {
// libsndfile writes into a growing string: it seeks back to fill in the
// header's sizes when it closes.
struct MemoryWav {
  std::string bytes;
  // Shared by reads, writes and seeks, like the position of a real file.
  sf_count_t pos = 0;
};
sf_count_t memLength(void* user) { return (sf_count_t) static_cast<MemoryWav*>(user)->bytes.size(); }
// A seek before the start is refused and leaves the position alone. One past the end is accepted,
// and a later write there fills the gap with zero bytes.
sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
  MemoryWav* m = static_cast<MemoryWav*>(user);
  sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : (sf_count_t)m->bytes.size();
  if (base + offset < 0) return -1;
  return m->pos = base + offset;
}
sf_count_t memRead(void* dst, sf_count_t count, void* user) {
  MemoryWav* m = static_cast<MemoryWav*>(user);
  // Reads stop at the end of the string; a position past it gives 0 bytes, not a negative count.
  sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(count, (sf_count_t)m->bytes.size() - m->pos));
  if (n > 0) std::memcpy(dst, m->bytes.data() + m->pos, (std::size_t)n);
  m->pos += n;
  return n;
}
sf_count_t memWrite(const void* src, sf_count_t count, void* user) {
  MemoryWav* m = static_cast<MemoryWav*>(user);
  std::size_t end = (std::size_t)(m->pos + count);
  // The string only grows, so rewriting the header after a seek back leaves the samples behind it
  // in place.
  if (end > m->bytes.size()) m->bytes.resize(end);
  std::memcpy(&m->bytes[(std::size_t)m->pos], src, (std::size_t)count);
  m->pos += count;
  return count;
}
sf_count_t memTell(void* user) { return static_cast<MemoryWav*>(user)->pos; }
}  // namespace

std::string wavBytes(const Pcm& pcm, int bits, bool extensible) {
  // Any depth other than 8, 24 or 32 is written as 16-bit.
  const int samples = bits == 8 ? SF_FORMAT_PCM_U8 : bits == 24 ? SF_FORMAT_PCM_24 : bits == 32 ? SF_FORMAT_FLOAT
                                                                                                : SF_FORMAT_PCM_16;
  SF_INFO info{};
  info.samplerate = pcm.rate;
  info.channels = pcm.channels;
  info.format = (extensible ? SF_FORMAT_WAVEX : SF_FORMAT_WAV) | samples;
  // Filled by position, so the callbacks must stay in the order the libsndfile struct declares
  // them.
  SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
  // Must outlive `file`, since sf_close still writes into it.
  MemoryWav out;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &out);
  if (!file) return std::string();
  // Float files get no peak chunk: the same samples give the same bytes.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  std::vector<float> clipped(pcm.samples.size());
  std::transform(pcm.samples.begin(), pcm.samples.end(), clipped.begin(),
                 [](float v) { return std::max(-1.0f, std::min(1.0f, v)); });
  const sf_count_t frames = (sf_count_t)pcm.frames();
  bool ok = sf_writef_float(file, clipped.data(), frames) == frames;
  // The close stands first so that it runs even after a short write; it also completes the header,
  // so its failure voids the bytes.
  ok = sf_close(file) == 0 && ok;
  return ok ? out.bytes : std::string();
}

// Returns false before any packet is handed over when the encoder refuses the rate, channels or
// quality. A packet's data belongs to the encoder, so the callback must use or copy it before
// returning.
bool vorbisPackets(const Pcm& pcm, float quality, const std::function<void(ogg_packet&)>& packet) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  packet(header);
  packet(comments);
  packet(codebooks);
  const std::size_t frames = pcm.frames();
  std::size_t at = 0;
  bool last = false;
  while (!last) {
    // Feeds up to 1024 frames a turn: 2500 frames go in as 1024, 1024 and 452, and then 0.
    std::size_t n = std::min<std::size_t>(1024, frames - at);
    if (n == 0) {
      // A write of zero frames tells the encoder that the sound has ended. Without it the last
      // blocks would stay inside and no packet would carry the end-of-stream mark.
      vorbis_analysis_wrote(&vd, 0);
      last = true;
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, (int)n);
      for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < pcm.channels; ++c) buffer[c][i] = pcm.samples[(at + i) * pcm.channels + c];
      vorbis_analysis_wrote(&vd, (int)n);
      at += n;
    }
    // Drained after every write, because one write may complete no block or several.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet p;
      while (vorbis_bitrate_flushpacket(&vd, &p)) packet(p);
    }
  }
  // Cleared in the reverse order of setup, as the block refers to the encoder state and that state
  // to `vi`.
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

std::string oggBytes(const Pcm& pcm, float quality) {
  std::string out;
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5B00);  // a fixed serial: the same input gives the same bytes
  ogg_page page;
  auto emit = [&](const ogg_page& pg) {
    out.append((const char*)pg.header, pg.header_len);
    out.append((const char*)pg.body, pg.body_len);
  };
  int headers = 0;
  const bool ok = vorbisPackets(pcm, quality, [&](ogg_packet& p) {
    ogg_stream_packetin(&os, &p);
    // The flush after the third header makes the audio start on a fresh page, as Vorbis in Ogg
    // requires; libogg itself keeps the first header alone on its page. Later packets leave as
    // pages fill up.
    if (++headers == 3) {
      while (ogg_stream_flush(&os, &page)) emit(page);
    } else if (headers > 3) {
      while (ogg_stream_pageout(&os, &page)) emit(page);
    }
  });
  while (ogg_stream_flush(&os, &page)) emit(page);
  ogg_stream_clear(&os);
  // The stream is released on both paths, and a failure is told by an empty string.
  if (!ok) out.clear();
  return out;
}

namespace {
// Bits least significant first within each byte, as the Vorbis packer writes.
struct BitWriter {
  std::string bytes;
  // Starting at 8 means that no byte is open, so the first bit put appends one.
  unsigned used = 8;  // bits used of the last byte
  // Writes the low `bits` bits of value, at most 32, across byte borders where needed. After
  // put(5, 3) and put(1, 1) the byte is 0x0D.
  void put(std::uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) {
      if (used == 8) {
        bytes += '\0';
        used = 0;
      }
      if ((value >> i) & 1u) bytes.back() = (char)(bytes.back() | (1 << used));
      ++used;
    }
  }
};

// The position of the highest set bit, counted from 1, as Vorbis sizes its fields: 0 gives 0, 5
// gives 3, 8 gives 4.
unsigned bitsOf(std::uint32_t v) {
  unsigned n = 0;
  for (; v; v >>= 1) ++n;
  return n;
}
}  // namespace

std::string oggVorbisHeaders(const std::vector<VorbisBook>& books) {
  BitWriter id;
  id.put(1, 8);
  for (char c : std::string("vorbis")) id.put((unsigned char)c, 8);
  id.put(0, 32);      // version
  id.put(1, 8);       // channels
  id.put(44100, 32);  // rate
  id.put(0, 32), id.put(0, 32), id.put(0, 32);  // bit rates
  id.put(8, 4), id.put(11, 4);  // blocks of 256 and 2048 samples
  id.put(1, 1);
  BitWriter comment;
  comment.put(3, 8);
  for (char c : std::string("vorbis")) comment.put((unsigned char)c, 8);
  const std::string vendor = "soundgen";
  comment.put((std::uint32_t)vendor.size(), 32);
  for (char c : vendor) comment.put((unsigned char)c, 8);
  comment.put(0, 32);
  comment.put(1, 1);
  BitWriter setup;
  setup.put(5, 8);
  for (char c : std::string("vorbis")) setup.put((unsigned char)c, 8);
  // Stored less one in eight bits, so the list must hold 1 to 256 books.
  setup.put((std::uint32_t)books.size() - 1, 8);
  for (const VorbisBook& b : books) {
    setup.put(0x564342, 24);
    setup.put(b.dimensions ? b.dimensions : 1, 16);
    setup.put(b.entries, 24);
    setup.put(1, 1);  // ordered
    // A complete code: `shorter` codes one bit shorter than the rest.
    const unsigned length = bitsOf(b.entries - 1);
    const std::uint32_t shorter = (1u << length) - b.entries;
    // The first length is stored less one. Each run's count that follows is as wide as the number
    // of entries still left needs, so a decoder can tell the width itself.
    setup.put(shorter ? length - 2 : length - 1, 5);
    if (shorter) setup.put(shorter, bitsOf(b.entries));
    setup.put(b.entries - shorter, bitsOf(b.entries - shorter));
    if (b.dimensions) {
      setup.put(1, 4);  // lookup type 1
      setup.put(0, 32), setup.put(0, 32);  // minimum and step
      setup.put(0, 4), setup.put(0, 1);    // one-bit values, not a sequence
      std::uint32_t values = 1;  // the greatest v with v^dimensions <= entries
      // The decoder derives the same count, so it is not stored. With 6 entries and 2 dimensions
      // it is 2, as 3 * 3 is over 6. Stopping once acc passes the entries keeps the product within
      // 64 bits.
      const auto fits = [&](std::uint64_t v) {
        std::uint64_t acc = 1;
        for (std::uint32_t i = 0; i < b.dimensions && acc <= b.entries; ++i) acc *= v;
        return acc <= b.entries;
      };
      while (fits(values + 1)) ++values;
      for (std::uint32_t i = 0; i < values; ++i) setup.put(0, 1);
    } else {
      setup.put(0, 4);
    }
  }
  // The counts opening each section below are stored less one, so a 0 in six bits stands for one
  // item.
  setup.put(0, 6), setup.put(0, 16);  // one time transform
  setup.put(0, 6), setup.put(1, 16);  // one floor of type 1: no partitions
  setup.put(0, 5), setup.put(0, 2), setup.put(8, 4);
  setup.put(0, 6), setup.put(0, 16);  // one residue of type 0 over book 0, no cascade
  setup.put(0, 24), setup.put(0, 24), setup.put(0, 24), setup.put(0, 6), setup.put(0, 8), setup.put(0, 3),
      setup.put(0, 1);
  setup.put(0, 6), setup.put(0, 16), setup.put(0, 1), setup.put(0, 1), setup.put(0, 2);  // one mapping
  setup.put(0, 8), setup.put(0, 8), setup.put(0, 8);
  setup.put(0, 6), setup.put(0, 1), setup.put(0, 16), setup.put(0, 16), setup.put(0, 8);  // one mode
  // The framing bit that must close the setup header.
  setup.put(1, 1);

  std::string out;
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5B01);
  ogg_page page;
  const auto emit = [&](bool flush) {
    while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
      out.append((const char*)page.header, page.header_len);
      out.append((const char*)page.body, page.body_len);
    }
  };
  BitWriter* packets[3] = {&id, &comment, &setup};
  std::string audio(4, '\0');
  for (int i = 0; i < 4; ++i) {
    ogg_packet op{};
    std::string& bytes = i < 3 ? packets[i]->bytes : audio;
    // Only lent: libogg copies the bytes in ogg_stream_packetin, so the strings need to last just
    // for that call.
    op.packet = (unsigned char*)bytes.data();
    op.bytes = (long)bytes.size();
    op.b_o_s = i == 0;
    op.e_o_s = i == 3;
    op.packetno = i;
    op.granulepos = i < 3 ? 0 : 128;
    ogg_stream_packetin(&os, &op);
    // Puts the first header on a page of its own and ends the page after the setup header, so that
    // the audio starts a new one.
    if (i == 0 || i == 2) emit(true);
  }
  emit(true);
  ogg_stream_clear(&os);
  return out;
}

std::string midiBytes(const std::vector<Note>& notes, int program, const std::vector<Tempo>& tempos) {
  struct Ev {
    int tick, order;
    std::string bytes;
  };
  std::vector<Ev> evs;
  int order = 0;
  // One program change for each channel that has notes, pushed first so that the stable sort keeps
  // it ahead of notes at tick 0.
  for (int ch = 0; ch < 16; ++ch) {
    bool used = std::any_of(notes.begin(), notes.end(), [ch](const Note& n) { return n.channel == ch; });
    if (used) evs.push_back({0, order++, std::string{(char)(0xC0 | ch), (char)program}});
  }
  for (const Note& n : notes) {
    evs.push_back({n.startTicks, order++, std::string{(char)(0x90 | n.channel), (char)n.key, (char)n.velocity}});
    evs.push_back({n.startTicks + n.lengthTicks, order++, std::string{(char)(0x80 | n.channel), (char)n.key, 0}});
  }
  for (const Tempo& t : tempos) {
    std::string change = "\xFF\x51\x03";
    be(change, (std::uint32_t)t.microsPerQuarter, 3);
    evs.push_back({t.tick, order++, change});
  }
  // Stability matters: events at one tick keep the order they were pushed in. In tune(), key 72
  // ends at tick 240 before key 76 starts there, and a note of no length still starts before it
  // ends.
  std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
  std::string track;
  varlen(track, 0);
  track += "\xFF\x51\x03";
  // Half a second a quarter, which is 120 beats a minute. An entry of `tempos` at tick 0 comes
  // later in the track and so takes over.
  be(track, 500000, 3);
  int last = 0;
  for (const Ev& e : evs) {
    // Tracks store the ticks since the previous event; the sort keeps this from going negative as
    // long as no event lies before tick 0.
    varlen(track, (std::uint32_t)(e.tick - last));
    track += e.bytes;
    last = e.tick;
  }
  varlen(track, 0);
  // The length is given because the bytes end in a zero, which would otherwise be taken for the
  // string's end and lost.
  track += std::string("\xFF\x2F\x00", 3);
  return midiHeader(0, 1, 480) + midiChunk("MTrk", track);
}

std::string midiHeader(int format, int tracks, int division) {
  std::string out = "MThd";
  // The header's body length: three fields of two bytes each.
  be(out, 6, 4);
  be(out, (std::uint32_t)format, 2);
  be(out, (std::uint32_t)tracks, 2);
  be(out, (std::uint32_t)division, 2);
  return out;
}

// The length counts the body alone, without the name and the length field.
std::string midiChunk(const std::string& name, const std::string& body) {
  std::string out = name;
  be(out, (std::uint32_t)body.size(), 4);
  return out + body;
}

// Unlike midiBytes, it neither sorts nor checks: events go out in the given order with their own
// deltas.
std::string midiTrack(const std::vector<MidiEvent>& events) {
  std::string body;
  for (const MidiEvent& e : events) {
    varlen(body, e.delta);
    body += e.bytes;
  }
  varlen(body, 0);
  body += std::string("\xFF\x2F\x00", 3);
  return body;
}

std::vector<Note> tune() {
  // Each note starts where the one before ends; the whole lasts 1200 ticks, 1.25 seconds at the
  // default tempo.
  return {{0, 240, 72, 100}, {240, 240, 76, 100}, {480, 240, 79, 100}, {720, 480, 84, 100}};
}

bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only at the close, so its result counts too; it stands first
  // so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

}  // namespace soundgen
