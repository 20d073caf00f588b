/*
 * Saves a caller's raw picture as a PNG in the current player's gallery folder. A save checks the
 * content type, format, size and rows, settles the file name, encodes the whole picture in memory,
 * and then writes it through the atomic file calls. Each refusal is traced with its reason and
 * returns false; a success is recorded in the session's journal.
 */
#include "deviceplatform/Snapvault.h"

#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/SystemData.h"

#include "pngwriter/PngWriter.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool refuse(const std::string& why) {
  host::Session::get().debugOut(0, 1, "snapvault: " + why);
  return false;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A picture name is a plain file name in the gallery folder.
bool plainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

// Asking for the path also tries to make the folder; the result ends in a slash, so a file name is
// appended directly.
Glib::ustring CSnapvault::GalleryPath() {
  return CSystemData::Instance()->GetLocalDataPath(CSystemData::Instance()->GetCurrentPlayerID(), "Gallery/");
}

bool CSnapvault::SaveFile(const CSnapvaultMedia& media, int contentType, const Glib::ustring& name, bool notify) {
  if (contentType != kContentPhoto) return refuse("unknown content type " + std::to_string(contentType));
  unsigned channels = media.format == kFormatRGB888 ? 3 : media.format == kFormatRGBA8888 ? 4 : 0;
  if (channels == 0) return refuse("unknown picture format " + std::to_string(media.format));
  if (media.width == 0 || media.height == 0 || media.width > kMaxSide || media.height > kMaxSide)
    return refuse("picture size out of range");
  // Rows may be padded but not short: an RGB888 picture 100 pixels wide needs rowBytes of at least
  // 300.
  if (media.pixels == nullptr || media.rowBytes < media.width * channels) return refuse("no picture rows");

  const std::string folder = GalleryPath().raw();
  std::string file = name.raw();
  if (file.empty()) {
    // The lowest free number wins, so gaps are refilled: with 0001 and 0003 present, the next is
    // Photo0002.png. Past 9999 the number simply grows to five digits.
    for (int n = 1; n < 100000 && file.empty(); ++n) {
      char candidate[32];
      std::snprintf(candidate, sizeof candidate, "Photo%04d.png", n);
      if (!exists(folder + candidate)) file = candidate;
    }
    if (file.empty()) return refuse("the gallery is full");
  } else if (!plainName(file)) {
    return refuse("not a picture name: " + file);
  }

  pngwriter::Picture picture;
  picture.width = (int)media.width;
  picture.height = (int)media.height;
  picture.channels = (int)channels;
  picture.pixels = static_cast<const std::uint8_t*>(media.pixels);
  picture.rowBytes = media.rowBytes;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!pngwriter::encode(picture, bytes, error)) return refuse("cannot encode: " + error);
  const std::size_t size = bytes.size();

  const std::string path = folder + file;
  FILE* out = fopenAtomic(path.c_str(), "wb");
  if (out == nullptr) return refuse("cannot write " + path);
  bool written = std::fwrite(bytes.data(), 1, size, out) == size;
  // The close comes first in the test so that it runs even after a short write.
  if (fcloseAtomic(out) != 0 || !written) return refuse("cannot write " + path);
  host::Session::get().record("CSnapvault::SaveFile " + file + (notify ? " notify" : ""));
  return true;
}
