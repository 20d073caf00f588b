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

std::string pageBytes(const ogg_page& page) {
  std::string out((const char*)page.header, (std::size_t)page.header_len);
  out.append((const char*)page.body, (std::size_t)page.body_len);
  return out;
}

std::uint8_t clampByte(double v) { return (std::uint8_t)std::lround(std::max(0.0, std::min(255.0, v))); }

// RGB to Y'CbCr 4:2:0 (BT.601, studio range); chroma is the mean of each 2 x 2 block.
void toYuv(const Clip& clip, const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& y,
           std::vector<std::uint8_t>& cb, std::vector<std::uint8_t>& cr) {
  const int w = clip.width, h = clip.height;
  for (int i = 0; i < w * h; ++i) {
    const double r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    y[i] = clampByte(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
  }
  for (int cy = 0; cy < h / 2; ++cy)
    for (int cx = 0; cx < w / 2; ++cx) {
      double r = 0, g = 0, b = 0;
      for (int d = 0; d < 4; ++d) {
        const std::size_t at = 3 * ((std::size_t)(2 * cy + d / 2) * w + 2 * cx + d % 2);
        r += rgb[at] / 4.0;
        g += rgb[at + 1] / 4.0;
        b += rgb[at + 2] / 4.0;
      }
      cb[(std::size_t)cy * (w / 2) + cx] = clampByte(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
      cr[(std::size_t)cy * (w / 2) + cx] = clampByte(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
    }
}

// The picture stream: its header pages, then its data pages with their times.
bool theoraPages(const Clip& clip, int quality, std::vector<std::string>& headers, std::vector<TimedPage>& pages) {
  th_info ti;
  th_info_init(&ti);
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
  auto out = [&](bool flush) {
    while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page))
      pages.push_back({th_granule_time(enc, ogg_page_granulepos(&page)), pageBytes(page)});
  };
  for (int i = 0; i < clip.frames && ok; ++i) {
    std::fill(rgb.begin(), rgb.end(), 0);
    if (clip.paint) clip.paint(i, rgb.data());
    toYuv(clip, rgb, y, cb, cr);
    th_ycbcr_buffer buf = {{w, h, w, y.data()}, {w / 2, h / 2, w / 2, cb.data()}, {w / 2, h / 2, w / 2, cr.data()}};
    if (th_encode_ycbcr_in(enc, buf) != 0) ok = false;
    while (ok && th_encode_packetout(enc, i + 1 == clip.frames, &op) > 0) {
      ogg_stream_packetin(&os, &op);
      out(false);
    }
  }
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
    if (count == 1 || count == 3) {
      while (ogg_stream_flush(&os, &page)) headers.push_back(pageBytes(page));
    } else if (count > 3) {
      while (ogg_stream_pageout(&os, &page))
        pages.push_back({(double)ogg_page_granulepos(&page) / sound.rate, pageBytes(page)});
    }
  });
  while (ogg_stream_flush(&os, &page))
    pages.push_back({(double)ogg_page_granulepos(&page) / sound.rate, pageBytes(page)});
  ogg_stream_clear(&os);
  return ok;
}

}  // namespace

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
  clip.frames = std::max(1, ms * fps / 1000);
  clip.paint = [colours, width, height](int index, std::uint8_t* rgb) {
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
