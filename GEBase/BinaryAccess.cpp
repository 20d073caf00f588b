#include "GEBase/BinaryAccess.h"

#include "GEBase/File.h"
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

bool LoadDiskFile::Load(const std::string& path, unsigned long maxBytes) {
  File file;
  if (!file.open(path.c_str(), "rb")) return false;
  if (file.seek(0, SEEK_END) != 0) return false;
  long length = file.tell();
  if (length < 0 || (unsigned long)length > 0xFFFFFFFFul || (unsigned long)length > maxBytes ||
      file.seek(0, SEEK_SET) != 0)
    return false;
  mBytes.assign((std::size_t)length, 0);
  mPos = 0;
  unsigned got = length ? file.read(mBytes.data(), 1, (unsigned)length) : 0;
  return got == (unsigned)length && !file.error();
}

void LoadDiskFile::LoadFromMemory(const void* bytes, unsigned n) {
  const unsigned char* b = static_cast<const unsigned char*>(bytes);
  mBytes.assign(b, b + (b ? n : 0));
  mPos = 0;
}

}  // namespace BinaryAccess
