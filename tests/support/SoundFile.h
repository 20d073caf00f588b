#pragma once
// Sound files the title wrote (a recording, the headless run's mix), read
// back for tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sbtest {

// A sound file's format as its own header gives it, and its samples as
// 16-bit values with the channels interleaved.
struct Sound {
  int rate = 0, channels = 0;
  bool pcm16Wav = false;  // a WAV file of 16-bit PCM samples
  std::vector<std::int16_t> samples;
  long frames() const { return channels > 0 ? (long)(samples.size() / (std::size_t)channels) : 0; }
  double seconds() const { return rate > 0 ? (double)frames() / rate : 0; }
};
// False (and an empty sound) when the file is missing or no sound file.
bool readSound(const std::string& path, Sound& out);

}  // namespace sbtest
