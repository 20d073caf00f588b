#pragma once
// Writer of binary cue files (".cub"), for the demo book's generator and the
// tests: the title only reads them.
// Layout: little-endian 32-bit words; a text is its byte count and the bytes,
// zero-padded to a multiple of four.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cubwriter {

struct CubNode {
  CubNode(int kind = 0, int value = 0, std::string file = {}, std::string highlight = {}, std::string subId = {})
      : kind(kind), value(value), file(std::move(file)), highlight(std::move(highlight)), subId(std::move(subId)) {}
  int kind;  // 0 empty, 1 audio, 2 wait, 3 spoken word, 4 signal
  int value;
  std::string file, highlight, subId;
};

struct CubCue {
  std::string name, sequenceName;
  int id = 0;
  std::vector<CubNode> nodes;
};

struct CubFile {
  std::uint32_t version = 3;
  int package = 0;
  std::string cuePath, audioFolder;
  std::vector<CubCue> cues;
};

inline void cubWord(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += (char)((v >> (8 * i)) & 0xFF);
}

inline void cubText(std::string& out, const std::string& s) {
  cubWord(out, (std::uint32_t)s.size());
  out += s;
  out.append((4 - s.size() % 4) % 4, '\0');
}

inline std::string cubBytes(const CubFile& f) {
  std::string out;
  cubWord(out, f.version);
  cubWord(out, (std::uint32_t)f.package);
  cubText(out, f.cuePath);
  cubText(out, f.audioFolder);
  cubWord(out, (std::uint32_t)f.cues.size());
  for (const CubCue& c : f.cues) {
    cubText(out, c.name);
    cubText(out, c.sequenceName);
    cubWord(out, (std::uint32_t)c.id);
    cubWord(out, (std::uint32_t)c.nodes.size());
    for (const CubNode& n : c.nodes) {
      cubWord(out, (std::uint32_t)n.kind);
      switch (n.kind) {
        case 1: cubWord(out, (std::uint32_t)n.value); cubText(out, n.file); break;
        case 2: case 4: cubWord(out, (std::uint32_t)n.value); break;
        case 3:
          cubText(out, n.highlight);
          cubText(out, n.subId);
          cubWord(out, (std::uint32_t)n.value);
          cubText(out, n.file);
          break;
        default: break;
      }
    }
  }
  return out;
}

}  // namespace cubwriter
