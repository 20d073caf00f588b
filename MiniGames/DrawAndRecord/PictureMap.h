#pragma once
// The thumbnail map of the drawing game: for thumbnail positions 0, 1, 2 the
// number of the drawing file shown there and the picture it was drawn on
// (-1 for an empty slot), as text "file-picture|" three times, no line end:
// "2-2|0--1|1--1|".
#include <array>
#include <string>

struct PictureMapEntry {
  int fileNumber = 0;
  int pictureIndex = -1;
};
using PictureMap = std::array<PictureMapEntry, 3>;

// File numbers 0, 1, 2 and every slot empty.
PictureMap DefaultPictureMap();
std::string FormatPictureMap(const PictureMap& map);
// Reads the text into `map`. The file numbers must be 0, 1 and 2 in some
// order (anything else leaves `map` as it was and returns false); a picture
// index outside -1..pictureCount-1 makes that slot empty.
bool ParsePictureMap(const std::string& text, int pictureCount, PictureMap& map);

// Whole-file forms: the read takes at most a small file (a longer one is
// damaged); the write replaces the file atomically. False on failure.
bool ReadPictureMap(const std::string& path, int pictureCount, PictureMap& map);
bool WritePictureMap(const std::string& path, const PictureMap& map);
