/*
 * Reads a whole sound file into memory through libsndfile, leaving the result empty on any
 * failure.
 */
#include "support/SoundFile.h"

#include <sndfile.h>

namespace sbtest {

bool readSound(const std::string& path, Sound& out) {
  out = Sound();
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  // The header's counts are checked before they size the buffer.
  bool ok = info.channels > 0 && info.frames >= 0 && info.frames <= (sf_count_t)1 << 30;
  if (ok) {
    out.rate = info.samplerate;
    out.channels = info.channels;
    out.pcm16Wav = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    out.samples.resize((std::size_t)info.frames * (std::size_t)info.channels);
    // Fewer frames than the header promised count as a failure.
    ok = sf_readf_short(file, out.samples.data(), info.frames) == info.frames;
  }
  sf_close(file);
  if (!ok) out = Sound();
  return ok;
}

}  // namespace sbtest
