#pragma once
// Test-side writers of the tiled texture formats: bank files, map files and
// the page images the banks point at.
#include "rendertest/GLTestSupport.h"
#include "rendertest/FormatBytes.h"
#include "rendertest/ImageFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tiles {

using sbtest::Bytes;

struct Tile {
  int page, cellColumn, cellRow, tileColumn, tileRow;
};

struct Image {
  int paddedWidth, paddedHeight, width, height;
  std::vector<Tile> tiles;
};

// A bank file: "LATS", the image count, the third and fourth words, then the
// image records.
Bytes makeBank(const std::vector<Image>& images, std::uint32_t word3 = 2, std::uint32_t word4 = 0,
               std::uint32_t magic = 0x5354414C);

struct MapEntry {
  std::string bankFile;
  std::string key;
  int imageIndex;
};
Bytes makeMap(const std::string& rootPrefix, const std::vector<MapEntry>& entries);

// The colour every pixel of a page cell (frame included) has in the pages
// written by writePage.
sbtest::Rgba cellColour(int page, int column, int row);
// A 64 x 64 page image (3 x 3 cells) as a PNG. Cell (0, 2) of a masked page
// has its left half fully transparent.
bool writePage(const std::string& path, int page, bool transparentCorner = false);

using sbtest::ExactBuffer;

}  // namespace tiles
