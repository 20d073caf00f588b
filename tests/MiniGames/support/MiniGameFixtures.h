#pragma once
// Pictures the mini-game tests write into the sandbox title folder.
#include "rendertest/ImageFiles.h"
#include "support/TestSupport.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace minitest {

constexpr const char* kArtFolder = "Data/Vro7/MiniGames/DrawAndRecording/";

inline void makeFolders(const std::string& path) {
  for (std::size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}

// Makes a folder the current one for the object's life, then goes back, so
// no later test finds itself in a removed sandbox.
class CurrentFolder {
public:
  explicit CurrentFolder(const std::string& path) {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here)) mBack = here;
    mEntered = !mBack.empty() && ::chdir(path.c_str()) == 0;
  }
  ~CurrentFolder() {
    if (mEntered) (void)::chdir(mBack.c_str());
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;
  bool entered() const { return mEntered; }

private:
  std::string mBack;
  bool mEntered = false;
};

// A w x h RGBA picture of one colour.
inline sbtest::Bytes solid(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  sbtest::Bytes rows;
  for (int i = 0; i < w * h; ++i) rows.insert(rows.end(), {r, g, b, a});
  return rows;
}

inline bool writeRgbaPng(const std::string& path, int w, int h, const sbtest::Bytes& rgba) {
  makeFolders(path);
  return sbtest::writeBytes(path, sbtest::encodePng(w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba));
}

// Opaque white brushes: 4 x 4 small, 8 x 8 big.
inline void writeBrushes(const std::string& title) {
  writeRgbaPng(title + kArtFolder + "Brush.png", 4, 4, solid(4, 4, 255, 255, 255, 255));
  writeRgbaPng(title + kArtFolder + "BrushBig.png", 8, 8, solid(8, 8, 255, 255, 255, 255));
}

}  // namespace minitest
