// The font list: any bytes are refused or read pair by pair, and every pair
// kept names a font file that is there, inside the title folder. The engine
// then starts and stops over the same bytes as its list.
#include "FuzzSupport.h"
#include "GERender/FTFont.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The font files the lists of the corpus name (only their presence counts).
const char* const kFonts[] = {"Data/Fonts/DejaVuSans.ttf", "Data/Fonts/Story.ttf", "Data/Other.ttf"};

// Whether the file, as it is opened (up to a NUL byte), stays below the
// title folder: not absolute, and no ".." climbing above where it starts
// ('\\' counts as '/'; "a/../b" stays inside).
bool inside(const std::string& file) {
  const std::string opened = file.c_str();
  if (opened.empty() || opened[0] == '/' || opened[0] == '\\') return false;
  int depth = 0;
  std::size_t start = 0;
  while (start <= opened.size()) {
    std::size_t end = opened.find_first_of("/\\", start);
    if (end == std::string::npos) end = opened.size();
    const std::string step = opened.substr(start, end - start);
    if (step == "..") {
      if (--depth < 0) return false;
    } else if (!step.empty() && step != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  ::mkdir("Data", 0755);
  ::mkdir("Data/Fonts", 0755);
  for (const char* font : kFonts)
    if (std::FILE* f = std::fopen(font, "wb")) std::fclose(f);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::map<std::string, std::string> fonts;
  std::vector<std::string> bad;
  FTF_Internal::_parseFontList(data, size, fonts, bad);
  struct stat st;
  for (const auto& pair : fonts) {
    const std::string& file = pair.second;
    const std::string path = file.find('/') != std::string::npos ? file : "Data/Fonts/" + file;
    if (pair.first.empty() || !inside(path) || ::stat(path.c_str(), &st) != 0) __builtin_trap();
  }
  sbfuzz::writeFile(data, size, "Data/Fonts/FontList.txt");
  if (!FTF_Initialize(nullptr)) return 0;
  FTF_Uninitialize();
  return 0;
}
