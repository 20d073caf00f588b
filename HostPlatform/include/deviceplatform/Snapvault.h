#pragma once
#include "deviceplatform/Export.h"

#include <glibmm/ustring.h>

#include <cstdint>

// The device's photo gallery: pictures handed to it land as PNG files in the
// current player's "Gallery/" folder, numbered in order of arrival
// ("Photo0001.png", ...).
struct DP_API CSnapvaultMedia {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t rowBytes = 0;
  const unsigned char* pixels = nullptr;
  // kFormatRGB888 (three bytes a pixel, R, G, B) or kFormatRGBA8888.
  std::uint32_t format = 0;
};

class DP_API CSnapvault {
public:
  static constexpr std::uint32_t kFormatRGBA8888 = 3;
  static constexpr std::uint32_t kFormatRGB888 = 4;
  static constexpr int kContentPhoto = 3;
  static constexpr std::uint32_t kMaxSide = 4096;

  // Stores the picture; an empty name takes the next free number. True when
  // the file was written (atomically). False, with a message on the debug
  // channel, for an unknown format or content type, a size of 0 or beyond
  // kMaxSide, rows shorter than the width, no pixels, or a failed write.
  // `notify` asks the gallery to announce the new picture (journalled).
  static bool SaveFile(const CSnapvaultMedia& media, int contentType, const Glib::ustring& name, bool notify);
  // The gallery folder of the current player, ending in '/'.
  static Glib::ustring GalleryPath();
};
