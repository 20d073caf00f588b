// videogen: writes the host's video files for tests and fuzzing.
//   videogen seeds DIR    the video reader's fuzz seeds
#include "VideoWriters.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Small files reaching the reader's main paths: picture and sound, picture
// alone, a file cut in its sound, one frame only, and one with streams the
// reader passes over and empty packets in both its streams.
int writeSeeds(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  const std::string both = videogen::oggVideoBytes(videogen::flatClip(32, 16, 10, 300, {0xFF0000, 0x00FF00}, 440), 10);
  files.push_back({"picture_sound.ogv", both});
  files.push_back({"picture.ogv", videogen::oggVideoBytes(videogen::flatClip(16, 16, 5, 600, {0x2040FF}, 0), 10)});
  files.push_back({"cut.ogv", both.substr(0, both.size() * 2 / 3)});
  files.push_back({"one_frame.ogv", videogen::oggVideoBytes(videogen::flatClip(16, 32, 30, 10, {0xFFFFFF}, 0), 5)});
  files.push_back({"streams_empty_packets.ogv",
                   videogen::withStreams(videogen::withPackets(videogen::withPackets(both, false, 200), true, 200), 20)});
  for (const auto& [name, bytes] : files) {
    if (bytes.empty() || !soundgen::writeFile(dir + "/" + name, bytes)) {
      std::fprintf(stderr, "videogen: cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "seeds") return writeSeeds(argv[2]);
  std::fprintf(stderr, "usage: videogen seeds DIR\n");
  return 2;
}
