#pragma once
// Our own writer of the video files the host plays, for build-time content,
// test fixtures and fuzz seeds: Ogg with one Theora picture stream and, when
// the clip has sound, one Vorbis sound stream (through the Theora and Vorbis
// encoder libraries).
#include "SoundWriters.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace videogen {

struct Clip {
  int width = 64, height = 32;  // multiples of 16
  int fps = 15;
  int frames = 15;
  // Paints frame `index` into `rgb` (width x height x 3 bytes, rows top down).
  std::function<void(int index, std::uint8_t* rgb)> paint;
  soundgen::Pcm sound;  // no samples: the file has no sound stream
};

// Quality 0..63; empty on an encoder failure. The same clip gives the same bytes.
std::string oggVideoBytes(const Clip& clip, int quality = 40);

// A clip of flat colours: frame i is colours[i % size], `ms` long at `fps`,
// with the tone `hz` (0: no sound) at 44.1 kHz mono.
Clip flatClip(int width, int height, int fps, int ms, const std::vector<std::uint32_t>& colours, double hz);

// Files no player would write, made from a film `film` of oggVideoBytes, for
// the reader's tests and fuzz seeds (empty for a film that is not one):
// `film` with `count` more streams begun after its first page, each a page
// of one small packet of no kind the reader plays;
std::string withStreams(const std::string& film, std::size_t count);
// `film` with `count` packets of the bytes `packet` (empty: empty packets,
// at most 254 bytes) at the end of its picture stream, or its sound stream.
std::string withPackets(const std::string& film, bool sound, std::size_t count, const std::string& packet = {});

}  // namespace videogen
