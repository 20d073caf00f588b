// luablank SOURCE.lua OUT.lua: writes the script as the title ships it
// (LuaBlank.h): comments and the blanks around each line taken out, every
// line where it was. The output's folder is made when missing.
#include "LuaBlank.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: luablank SOURCE.lua OUT.lua\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  if (!in || !(text << in.rdbuf())) {
    std::fprintf(stderr, "luablank: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string out = luablank::blank(text.str());
  const std::filesystem::path to(argv[2]);
  std::error_code ec;
  if (to.has_parent_path()) std::filesystem::create_directories(to.parent_path(), ec);
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  if (!(file << out) || !file.flush()) {
    std::fprintf(stderr, "luablank: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
