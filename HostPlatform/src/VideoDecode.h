#pragma once
// Video files of the host: Ogg holding one Theora picture stream and at most
// one Vorbis sound stream (other streams are passed over unkept). The file is
// split into its packets when it is opened, so a cut or damaged file is known
// before anything plays; what is kept is bounded by what can play (a film of
// at most kMaxSeconds). Pictures are then decoded in order, on demand, into
// RGBA (the form the GL takes without converting it again), and the sound is
// a source for the audio hub.
#include "AudioDecode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct th_dec_ctx th_dec_ctx;
typedef struct th_setup_info th_setup_info;

namespace host {

// The demultiplexed packets of one stream: headers first, then the data.
struct VideoPackets {
  Bytes data;
  struct Packet {
    std::size_t offset, size;
    std::int64_t granule;
    bool eos;
  };
  std::vector<Packet> headers, packets;
};

class VideoFile {
public:
  // Limits of what the device could show.
  static constexpr std::size_t kMaxFileBytes = 64u << 20;
  static constexpr int kMaxSide = 2048;
  static constexpr int kMaxPixels = 1024 * 1024;
  // The longest film: pictures and sound past it are passed over.
  static constexpr unsigned kMaxSeconds = 10 * 60;
  // Streams a file may begin; those past them are passed over unlooked at.
  static constexpr unsigned kMaxStreams = 16;

  ~VideoFile();
  VideoFile(const VideoFile&) = delete;
  VideoFile& operator=(const VideoFile&) = delete;

  // Null with the reason for a file that is no such video.
  static std::unique_ptr<VideoFile> open(const std::uint8_t* bytes, std::size_t size, std::string& error);

  int width() const { return mWidth; }  // the picture, without the coded frame's border
  int height() const { return mHeight; }
  std::size_t frames() const { return mPicture->packets.size(); }
  // Time of picture `frame` (from 0) and the length of all of them, in microseconds.
  std::uint64_t frameTimeUs(std::size_t frame) const;
  std::uint64_t lengthUs() const { return frameTimeUs(frames()); }
  // The frame due `us` microseconds after the first (past the last: frames()).
  std::size_t frameAt(std::uint64_t us) const;
  bool hasSound() const { return mSound != nullptr; }
  // What was wrong with a file that still plays (empty for a whole file):
  // bytes, pages or packets lost, the end cut off, or more than it may hold.
  const std::string& damage() const { return mDamage; }

  // Brings the picture up to frame `index` (decoding every packet up to it;
  // only forward). False when a packet on the way was damaged: the picture
  // shown is then the last one that decoded. `rgba()` is width x height x 4
  // bytes, rows top down, opaque, black before the first picture.
  bool decodeTo(std::size_t index);
  std::size_t decoded() const { return mNext; }  // frames consumed so far
  const std::uint8_t* rgba() const { return mRgba.data(); }
  std::uint64_t pictureVersion() const { return mVersion; }  // grows with each new picture

  // A source of the file's sound, from its start (null without sound).
  std::unique_ptr<AudioSource> sound() const;

private:
  VideoFile() = default;
  void convert();

  std::shared_ptr<VideoPackets> mPicture;
  std::shared_ptr<VideoPackets> mSound;
  th_dec_ctx* mDecoder = nullptr;
  int mWidth = 0, mHeight = 0, mPicX = 0, mPicY = 0;
  std::uint32_t mFpsNum = 1, mFpsDen = 1;
  std::size_t mNext = 0;
  std::uint64_t mVersion = 0;
  std::vector<std::uint8_t> mRgba;
  std::string mDamage;
};

}  // namespace host
