// The Ogg Vorbis check in front of the decoder's file reader: files it must
// pass (and the decoder then plays), files it must refuse, with the reason.
// The files are made here, page by page, from our own encoder's packets.
#include "VorbisGuard.h"

#include "deviceplatform/AudioHub.h"
#include "SoundWriters.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <string>
#include <vector>

namespace {

// One logical stream's pages.
class Stream {
public:
  explicit Stream(int serial) { ogg_stream_init(&mState, serial); }
  ~Stream() { ogg_stream_clear(&mState); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // A packet, then every page it completes; `flush` ends its page after
  // it, with pages of about `fill` bytes.
  void put(ogg_packet& packet, bool flush, long fill = 1 << 16) {
    ogg_stream_packetin(&mState, &packet);
    ogg_page page;
    while (flush ? ogg_stream_flush_fill(&mState, &page, (int)fill) : ogg_stream_pageout(&mState, &page))
      pages.push_back(std::string((const char*)page.header, (std::size_t)page.header_len) +
                      std::string((const char*)page.body, (std::size_t)page.body_len));
  }
  void end() {
    ogg_page page;
    while (ogg_stream_flush(&mState, &page))
      pages.push_back(std::string((const char*)page.header, (std::size_t)page.header_len) +
                      std::string((const char*)page.body, (std::size_t)page.body_len));
  }
  std::vector<std::string> pages;

private:
  ogg_stream_state mState;
};

std::string joined(const std::vector<std::string>& pages, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::string out;
  for (std::size_t i = from; i < pages.size() && i < to; ++i) out += pages[i];
  return out;
}

// A 1 kHz tone's Vorbis packets, its three headers first, each kept.
struct Packets {
  explicit Packets(int ms) {
    soundgen::vorbisPackets(soundgen::tone(1000, ms), 0.3f, [this](ogg_packet& p) {
      data.emplace_back((const char*)p.packet, (std::size_t)p.bytes);
      info.push_back(p);
    });
  }
  std::vector<std::string> data;
  std::vector<ogg_packet> info;
};

// A Vorbis stream of the packets: each header on a page of its own (the
// setup header over pages of about `setupFill` bytes), then the sound.
std::vector<std::string> vorbis(const Packets& packets, int serial, long setupFill = 1 << 16, bool headersOnly = false) {
  Stream s(serial);
  for (std::size_t i = 0; i < (headersOnly ? 3 : packets.info.size()); ++i) {
    ogg_packet p = packets.info[i];
    p.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packets.data[i].data()));
    s.put(p, i < 3, i == 2 ? setupFill : 1 << 16);
  }
  s.end();
  return s.pages;
}

// A stream of another kind: one packet on one page, first and last.
std::string other(int serial) {
  Stream s(serial);
  std::string text = "a stream of another kind";
  ogg_packet p{};
  p.packet = reinterpret_cast<unsigned char*>(text.data());
  p.bytes = (long)text.size();
  p.b_o_s = 1;
  p.e_o_s = 1;
  s.put(p, true);
  return s.pages.at(0);
}

// `n` Vorbis streams starting together: their first pages, then the rest
// of each in turn. The first one holds the packets' sound, the others only
// their headers.
std::string together(const Packets& packets, int n) {
  std::vector<std::vector<std::string>> streams;
  for (int i = 0; i < n; ++i) streams.push_back(vorbis(packets, 100 + i, 1 << 16, i > 0));
  std::string out;
  for (const auto& pages : streams) out += pages[0];
  for (const auto& pages : streams) out += joined(pages, 1);
  return out;
}

bool check(const std::string& file, std::string& why) {
  return host::checkOggVorbis(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), why);
}

TEST(VorbisGuard, FilesTheDecoderReadsArePassedAndPlayToTheirEnd) {
  const Packets tone300(300), tone200(200), tone2s(2000);
  const std::vector<std::string> first = vorbis(tone300, 1), second = vorbis(tone200, 2);
  struct Case {
    const char* name;
    std::string file;
    double seconds;
    double within = 2.0 / host::kAudioRate;
  } cases[] = {
      {"one stream", joined(first), 0.3},
      {"a chain of two links", joined(first) + joined(second), 0.5},
      // The reader takes the second link for more of the first, past a
      // hole: its first packets are lost.
      {"a chain whose links share a serial",
       soundgen::oggBytes(soundgen::tone(1000, 300)) + soundgen::oggBytes(soundgen::tone(1000, 200)), 0.5, 0.02},
      {"a chain whose second link starts beside another stream", joined(first) + other(7) + joined(second), 0.5},
      // (The first one's sound long enough for the bytes of the others.)
      {"64 streams starting together", together(tone2s, 64), 2.0},
      {"a setup header over many pages", joined(vorbis(tone300, 1, 300)), 0.3},
      // Less than the reader looks past for a header's page.
      {"a gap of 60000 bytes in the headers", first[0] + std::string(60000, 'x') + joined(first, 1), 0.3},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_TRUE(check(c.file, why)) << c.name << ": " << why;
    std::vector<float> out;
    ASSERT_TRUE(host::decodeAudio(c.file.data(), c.file.size(), 1, 5 * host::kAudioRate, out, &why)) << c.name << why;
    EXPECT_NEAR((double)out.size() / 2 / host::kAudioRate, c.seconds, c.within) << c.name;
  }
}

TEST(VorbisGuard, FilesTheReaderWouldGiveUpOnOrLeakOverAreRefusedWithTheReason) {
  const Packets tone300(300), tone200(200);
  const std::vector<std::string> first = vorbis(tone300, 1), second = vorbis(tone200, 2);
  ASSERT_GE(first.size(), 4u);
  ASSERT_GE(second.size(), 4u);
  struct Case {
    const char* name;
    std::string file;
    const char* reason;
  } cases[] = {
      {"no Ogg page", "OggS and nothing an Ogg page holds", "no Ogg stream"},
      {"65 streams starting together", together(tone300, 65), "more than 64 Ogg streams starting together"},
      {"a gap of 64 KB in the headers", first[0] + std::string(64 * 1024, 'x') + joined(first, 1),
       "a gap of 65536 bytes in the Vorbis headers of link 1"},
      {"a hole in the headers", first[0] + joined(first, 2), "a hole in the Vorbis headers of link 1"},
      {"a hole in the next link's headers", joined(first) + second[0] + second[1] + joined(second, 3),
       "a hole in the Vorbis headers of link 2"},
      {"a link without Vorbis", joined(first) + other(7), "link 2 of the Ogg file has no Vorbis stream"},
      {"headers cut by the end of the file", joined(first, 0, 2), "the Vorbis headers of link 1 cut short"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(check(c.file, why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

}  // namespace
