#include "GEBase/BinaryAccess.h"

#include "GEBase/File.h"
#include "GEBase/WholeFile.h"
#include "deviceplatform/AtomicFile.h"

#include <cstdio>

namespace BinaryAccess {

bool SaveDiskFile::Save(const std::string& path, const unsigned char* bytes, unsigned n) {
  // The platform's atomic pair directly (as File does for "wb"), so that a
  // failed replace of the old file is reported too.
  FILE* stream = fopenAtomic(path.c_str(), "wb");
  if (!stream) return false;
  bool ok = n == 0 || std::fwrite(bytes, 1, n, stream) == n;
  ok = ok && std::ferror(stream) == 0;
  if (fcloseAtomic(stream) != 0) ok = false;
  return ok;
}

bool LoadDiskFile::Load(const std::string& path, unsigned long maxBytes, host::door::Why* why) {
  mPos = 0;
  return readWholeFile(path.c_str(), mBytes, maxBytes < 0xFFFFFFFFul ? maxBytes : 0xFFFFFFFFul, why);
}

void LoadDiskFile::LoadFromMemory(const void* bytes, unsigned n) {
  const unsigned char* b = static_cast<const unsigned char*>(bytes);
  mBytes.assign(b, b + (b ? n : 0));
  mPos = 0;
}

}  // namespace BinaryAccess
