/*
 * Encodes painted frames and an optional sound into an Ogg film with Theora and Vorbis, and makes
 * altered films from finished ones. Each encoder's packets become pages, headers apart from data,
 * and the data pages of both streams are then merged by time. The altering functions work on bytes
 * instead: they cut a film into pages, add or change some, and set the checksums anew. They count
 * on the page order and end flags that the encoding side produces.
 */
#include "VideoWriters.h"

#include <theora/theoraenc.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace videogen {

namespace {

// A finished page and the time at which its last packet ends.
struct TimedPage {
  double time;
  std::string bytes;
};

// Copies the page, since its pointers lead into the stream's own memory, which the next call on
// the stream may reuse.
std::string pageBytes(const ogg_page& page) {
  std::string out((const char*)page.header, (std::size_t)page.header_len);
  out.append((const char*)page.body, (std::size_t)page.body_len);
  return out;
}

// Limits the value before rounding, so that the conversion to a byte cannot wrap.
std::uint8_t clampByte(double v) { return (std::uint8_t)std::lround(std::max(0.0, std::min(255.0, v))); }

// RGB to Y'CbCr 4:2:0 (BT.601, studio range); chroma is the mean of each 2 x 2 block.
void toYuv(const Clip& clip, const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& y,
           std::vector<std::uint8_t>& cb, std::vector<std::uint8_t>& cr) {
  const int w = clip.width, h = clip.height;
  for (int i = 0; i < w * h; ++i) {
    const double r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    // Black gives 16 and white 16 + 219 = 235, the ends of the studio range.
    y[i] = clampByte(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
  }
  for (int cy = 0; cy < h / 2; ++cy)
    for (int cx = 0; cx < w / 2; ++cx) {
      double r = 0, g = 0, b = 0;
      for (int d = 0; d < 4; ++d) {
        // d walks the block's four pixels: d / 2 picks the row, d % 2 the column.
        const std::size_t at = 3 * ((std::size_t)(2 * cy + d / 2) * w + 2 * cx + d % 2);
        r += rgb[at] / 4.0;
        g += rgb[at + 1] / 4.0;
        b += rgb[at + 2] / 4.0;
      }
      // The three factors add up to zero, here and in the line below, so any grey gives exactly
      // 128.
      cb[(std::size_t)cy * (w / 2) + cx] = clampByte(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
      cr[(std::size_t)cy * (w / 2) + cx] = clampByte(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
    }
}

// The picture stream: its header pages, then its data pages with their times.
bool theoraPages(const Clip& clip, int quality, std::vector<std::string>& headers, std::vector<TimedPage>& pages) {
  th_info ti;
  th_info_init(&ti);
  // Frame and picture are the same size, which Theora allows only for multiples of 16;
  // oggVideoBytes checks that first.
  ti.frame_width = ti.pic_width = (ogg_uint32_t)clip.width;
  ti.frame_height = ti.pic_height = (ogg_uint32_t)clip.height;
  ti.fps_numerator = (ogg_uint32_t)clip.fps;
  ti.fps_denominator = 1;
  ti.aspect_numerator = ti.aspect_denominator = 1;
  ti.colorspace = TH_CS_UNSPECIFIED;
  ti.pixel_fmt = TH_PF_420;
  ti.quality = std::max(0, std::min(63, quality));
  ti.keyframe_granule_shift = 6;
  th_enc_ctx* enc = th_encode_alloc(&ti);
  // The encoder has its own copy of the settings, so they can be released before the result is
  // tested.
  th_info_clear(&ti);
  if (!enc) return false;
  ogg_stream_state os;
  ogg_stream_init(&os, 0x7E01);  // fixed serials: the same clip gives the same bytes
  th_comment tc;
  th_comment_init(&tc);
  ogg_packet op;
  ogg_page page;
  bool first = true;
  while (th_encode_flushheader(enc, &tc, &op) > 0) {
    ogg_stream_packetin(&os, &op);
    if (first) {
      // The first header alone on the stream's first page.
      while (ogg_stream_flush(&os, &page)) headers.push_back(pageBytes(page));
      first = false;
    }
  }
  while (ogg_stream_flush(&os, &page)) headers.push_back(pageBytes(page));
  th_comment_clear(&tc);

  const int w = clip.width, h = clip.height;
  std::vector<std::uint8_t> rgb((std::size_t)w * h * 3), y((std::size_t)w * h), cb((std::size_t)w * h / 4),
      cr((std::size_t)w * h / 4);
  bool ok = true;
  // Without flush, takes only pages that libogg considers full. The time is worked out from the
  // encoder, so this must run before the encoder is freed.
  auto out = [&](bool flush) {
    while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page))
      pages.push_back({th_granule_time(enc, ogg_page_granulepos(&page)), pageBytes(page)});
  };
  for (int i = 0; i < clip.frames && ok; ++i) {
    // Each frame starts black, so paint sees nothing of the one before, and a clip without paint
    // is a black film.
    std::fill(rgb.begin(), rgb.end(), 0);
    if (clip.paint) clip.paint(i, rgb.data());
    toYuv(clip, rgb, y, cb, cr);
    th_ycbcr_buffer buf = {{w, h, w, y.data()}, {w / 2, h / 2, w / 2, cb.data()}, {w / 2, h / 2, w / 2, cr.data()}};
    if (th_encode_ycbcr_in(enc, buf) != 0) ok = false;
    // The flag on the last frame marks the final packet as the stream's end; withPackets later
    // looks for the page that carries it.
    while (ok && th_encode_packetout(enc, i + 1 == clip.frames, &op) > 0) {
      ogg_stream_packetin(&os, &op);
      out(false);
    }
  }
  // Writes out what is left on a partly filled page. The cleanup below runs after a failed frame
  // as well.
  out(true);
  ogg_stream_clear(&os);
  th_encode_free(enc);
  return ok;
}

// The sound stream, the same way.
bool vorbisPages(const soundgen::Pcm& sound, std::vector<std::string>& headers, std::vector<TimedPage>& pages) {
  ogg_stream_state os;
  ogg_stream_init(&os, 0x7E02);
  ogg_page page;
  int count = 0;
  const bool ok = soundgen::vorbisPackets(sound, 0.2f, [&](ogg_packet& p) {
    ogg_stream_packetin(&os, &p);
    ++count;
    // Vorbis begins with three header packets. The first gets a page to itself, the other two are
    // flushed together, and so the sound data starts on a fresh page.
    if (count == 1 || count == 3) {
      while (ogg_stream_flush(&os, &page)) headers.push_back(pageBytes(page));
    } else if (count > 3) {
      while (ogg_stream_pageout(&os, &page))
        pages.push_back({(double)ogg_page_granulepos(&page) / sound.rate, pageBytes(page)});
    }
  });
  // The last page is rarely full, so it has to be forced out.
  while (ogg_stream_flush(&os, &page))
    pages.push_back({(double)ogg_page_granulepos(&page) / sound.rate, pageBytes(page)});
  ogg_stream_clear(&os);
  return ok;
}

// The pages of a file of ours, each whole.
std::vector<std::string> pagesOf(const std::string& film) {
  std::vector<std::string> pages;
  for (std::size_t at = 0; at + 27 <= film.size() && film.compare(at, 4, "OggS") == 0;) {
    // The fixed part of a page header is 27 bytes, its last one the number of lacing values. Those
    // follow and add up to the body: values 255 and 10 make a page of 27 + 2 + 265 = 294 bytes.
    const std::size_t segments = (std::uint8_t)film[at + 26];
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments && at + 27 + i < film.size(); ++i) size += (std::uint8_t)film[at + 27 + i];
    // A page cut short ends the list and is left out.
    if (at + size > film.size()) break;
    pages.push_back(film.substr(at, size));
    at += size;
  }
  return pages;
}

std::uint32_t word(const std::string& page, std::size_t at) {
  std::uint32_t v = 0;
  // Ogg stores numbers lowest byte first, so the highest is read first and shifted up.
  for (int i = 3; i >= 0; --i) v = v << 8 | (std::uint8_t)page[at + (std::size_t)i];
  return v;
}
void setWord(std::string& page, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) page[at + i] = (char)(v >> (8 * i));
}
std::uint32_t serialOf(const std::string& page) { return word(page, 14); }
// Byte 5 holds the page's flags: 0x02 for a stream's first page, 0x04 for its last.
bool begins(const std::string& page) { return (page[5] & 0x02) != 0; }
bool ends(const std::string& page) { return (page[5] & 0x04) != 0; }

// Sets a page's checksum over its bytes as they are now.
void checksum(std::string& page) {
  // Must run after every change to a page, as the sum covers header and body and readers drop
  // pages that do not match it.
  setWord(page, 22, 0);
  const std::size_t header = 27 + (std::uint8_t)page[26];
  ogg_page p;
  p.header = (unsigned char*)page.data();
  p.header_len = (long)header;
  p.body = (unsigned char*)page.data() + header;
  p.body_len = (long)(page.size() - header);
  ogg_page_checksum_set(&p);
}

// A page of whole packets (at most 255 lacing values).
std::string pageOf(std::uint32_t serial, std::uint32_t sequence, bool first, std::int64_t granule,
                   const std::vector<std::string>& packets) {
  std::string lacing, body;
  for (const std::string& p : packets) {
    // A packet's length is written as values of 255 and a smaller one that closes it: 300 becomes
    // 255, 45, and 255 becomes 255, 0.
    lacing.append(p.size() / 255, (char)255);
    lacing.push_back((char)(p.size() % 255));
    body += p;
  }
  std::string page = "OggS";
  page.push_back(0);
  page.push_back(first ? 0x02 : 0);
  for (int i = 0; i < 8; ++i) page.push_back((char)((std::uint64_t)granule >> (8 * i)));
  // Room for serial, sequence number and checksum, at bytes 14, 18 and 22.
  page.append(12, 0);
  setWord(page, 14, serial);
  setWord(page, 18, sequence);
  page.push_back((char)lacing.size());
  page += lacing + body;
  checksum(page);
  return page;
}

}  // namespace

std::string withStreams(const std::string& film, std::size_t count) {
  const std::vector<std::string> pages = pagesOf(film);
  if (pages.empty()) return {};
  std::string out = pages.front();
  // A stream's first page must come before any data page, so the new ones go right behind the
  // film's first. That pushes the sound's first page back from second place, where withPackets
  // expects it, so withPackets has to be applied before this.
  for (std::size_t i = 0; i < count; ++i) out += pageOf(0x5E000000u + (std::uint32_t)i, 0, true, 0, {"?"});
  for (std::size_t i = 1; i < pages.size(); ++i) out += pages[i];
  return out;
}

std::string withPackets(const std::string& film, bool sound, std::size_t count, const std::string& packet) {
  const std::vector<std::string> pages = pagesOf(film);
  // The picture stream begins first, the sound second.
  const std::size_t first = sound ? 1 : 0;
  // A packet under 255 bytes takes exactly one lacing value, which lets 255 of them fit on a page.
  if (pages.size() <= first || !begins(pages[first]) || packet.size() >= 255) return {};
  const std::uint32_t serial = serialOf(pages[first]);
  std::string out;
  for (std::string page : pages) {
    if (serialOf(page) != serial || !ends(page) || count == 0) {
      out += page;
      continue;
    }
    // The stream's last page, no longer its end: the packets follow it on
    // pages of their own, numbered on from it, the last of them the end.
    page[5] = (char)(page[5] & ~0x04);
    checksum(page);
    out += page;
    std::uint32_t sequence = word(page, 18) + 1;
    // The added pages repeat the old last page's position, so they do not lengthen the stream.
    std::int64_t granule = 0;
    for (int i = 7; i >= 0; --i) granule = granule << 8 | (std::uint8_t)page[6 + (std::size_t)i];
    for (std::size_t left = count; left > 0;) {
      // A count of 600 makes pages of 255, 255 and 90 packets.
      const std::size_t n = std::min<std::size_t>(left, 255);
      std::string more = pageOf(serial, sequence++, false, granule, std::vector<std::string>(n, packet));
      left -= n;
      if (left == 0) {
        // The flag is set after pageOf has computed the checksum, so that has to be done again.
        more[5] = (char)(more[5] | 0x04);
        checksum(more);
      }
      out += more;
    }
  }
  return out;
}

std::string oggVideoBytes(const Clip& clip, int quality) {
  if (clip.width <= 0 || clip.height <= 0 || clip.width % 16 || clip.height % 16 || clip.fps <= 0 || clip.frames <= 0)
    return {};
  std::vector<std::string> pictureHeaders, soundHeaders;
  std::vector<TimedPage> picture, sound;
  if (!theoraPages(clip, quality, pictureHeaders, picture)) return {};
  const bool hasSound = !clip.sound.samples.empty();
  if (hasSound && !vorbisPages(clip.sound, soundHeaders, sound)) return {};
  // Each stream's first page first, then the rest of the headers, then the
  // data pages of both streams in time order.
  std::string out = pictureHeaders.front();
  if (hasSound) out += soundHeaders.front();
  for (std::size_t i = 1; i < pictureHeaders.size(); ++i) out += pictureHeaders[i];
  for (std::size_t i = 1; i < soundHeaders.size(); ++i) out += soundHeaders[i];
  std::size_t a = 0, b = 0;
  while (a < picture.size() || b < sound.size()) {
    // On equal times the picture goes first; once one stream is used up, the other supplies the
    // rest.
    const bool takePicture = b == sound.size() || (a < picture.size() && picture[a].time <= sound[b].time);
    out += takePicture ? picture[a++].bytes : sound[b++].bytes;
  }
  return out;
}

Clip flatClip(int width, int height, int fps, int ms, const std::vector<std::uint32_t>& colours, double hz) {
  Clip clip;
  clip.width = width;
  clip.height = height;
  clip.fps = fps;
  // Rounds down, but to no less than one frame: 250 ms at 25 frames a second gives 6, and 10 ms
  // gives 1.
  clip.frames = std::max(1, ms * fps / 1000);
  // Captures by value, because the clip keeps the function after this call has returned.
  clip.paint = [colours, width, height](int index, std::uint8_t* rgb) {
    // The colours, written 0xRRGGBB, repeat frame by frame: with three of them, frame 4 shows the
    // second. An empty list gives black.
    const std::uint32_t c = colours.empty() ? 0 : colours[(std::size_t)index % colours.size()];
    for (int i = 0; i < width * height; ++i) {
      rgb[3 * i] = (std::uint8_t)(c >> 16);
      rgb[3 * i + 1] = (std::uint8_t)(c >> 8);
      rgb[3 * i + 2] = (std::uint8_t)c;
    }
  };
  if (hz > 0) clip.sound = soundgen::tone(hz, ms, 44100, 1, 0.5);
  return clip;
}

}  // namespace videogen
