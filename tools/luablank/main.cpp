// luablank SOURCE.lua OUT.lua: writes the script as the title ships it
// (LuaBlank.h): comments and the blanks around each line taken out, every
// line where it was. The output's folder is made when missing. The file
// written is then read back and compiled beside its source: when Lua would
// make anything else of it (another chunk, a line number moved, a refusal
// gained, lost or changed), it is removed and the run fails, so a build
// never ships it.
// luablank --check SOURCE.lua SHIPPED.lua: that check alone, of a file
// already written.
#include "LuaBlank.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

bool readFile(const char* name, std::string& text) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Both scripts under the one chunk name the title would give the shipped one.
int check(const char* sourceName, const std::string& source, const char* shippedName) {
  std::string shipped;
  if (!readFile(shippedName, shipped)) {
    std::fprintf(stderr, "luablank: cannot read %s\n", shippedName);
    return 1;
  }
  const std::string differs = luablank::difference(source, shipped, std::string("@") + shippedName);
  if (differs.empty()) return 0;
  std::fprintf(stderr, "luablank: %s is not its source %s to Lua: %s\n", shippedName, sourceName, differs.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool checkOnly = argc == 4 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 3 && !checkOnly) {
    std::fprintf(stderr, "usage: luablank SOURCE.lua OUT.lua\n       luablank --check SOURCE.lua SHIPPED.lua\n");
    return 2;
  }
  const char* sourceName = argv[checkOnly ? 2 : 1];
  const char* outName = argv[checkOnly ? 3 : 2];
  std::string source;
  if (!readFile(sourceName, source)) {
    std::fprintf(stderr, "luablank: cannot read %s\n", sourceName);
    return 1;
  }
  if (checkOnly) return check(sourceName, source, outName);
  const std::string out = luablank::blank(source);
  const std::filesystem::path to(outName);
  std::error_code ec;
  if (to.has_parent_path()) std::filesystem::create_directories(to.parent_path(), ec);
  {
    std::ofstream file(outName, std::ios::binary | std::ios::trunc);
    if (!(file << out) || !file.flush()) {
      std::fprintf(stderr, "luablank: cannot write %s\n", outName);
      return 1;
    }
  }
  if (check(sourceName, source, outName) == 0) return 0;
  std::filesystem::remove(to, ec);
  return 1;
}
