// stbmake <source.txt> <out.stb>
// Compiles a story-text source (see StbSource.h) into the table the title reads.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "GEBase/BinaryAccess.h"
#include "tools/stbmake/StbSource.h"

// Exits with 2 on a wrong argument count and 1 when reading, compiling or writing fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source.txt> <out.stb>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "error: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream source;
  // An empty file adds nothing and compiles to a table without entries.
  source << in.rdbuf();
  std::vector<unsigned char> bytes;
  std::string error;
  if (!stbsource::compile(source.str(), bytes, error)) {
    std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
    return 1;
  }
  // The output is first touched here, so a source that does not compile leaves an earlier table in
  // place.
  if (!BinaryAccess::SaveDiskFile::Save(argv[2], bytes.data(), (unsigned)bytes.size())) {
    std::fprintf(stderr, "error: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
