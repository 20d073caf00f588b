#include "GERender/ByteReader.h"

#include "GEBase/File.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ByteReader::skip(std::size_t n) {
  if (n > remaining()) return false;
  mPos += n;
  return true;
}

bool ByteReader::bytes(void* out, std::size_t n) {
  if (n > remaining()) return false;
  if (n) std::memcpy(out, mData + mPos, n);
  mPos += n;
  return true;
}

bool ByteReader::u8(std::uint8_t& out) { return bytes(&out, 1); }

bool ByteReader::u16(std::uint16_t& out) {
  unsigned char b[2];
  if (!bytes(b, 2)) return false;
  out = loadLE16(b);
  return true;
}

bool ByteReader::s16(std::int16_t& out) {
  std::uint16_t v;
  if (!u16(v)) return false;
  out = (std::int16_t)v;
  return true;
}

bool ByteReader::u32(std::uint32_t& out) {
  unsigned char b[4];
  if (!bytes(b, 4)) return false;
  out = loadLE32(b);
  return true;
}

bool ByteReader::s32(std::int32_t& out) {
  std::uint32_t v;
  if (!u32(v)) return false;
  out = (std::int32_t)v;
  return true;
}

bool ByteReader::f32(float& out) {
  std::uint32_t v;
  if (!u32(v)) return false;
  std::memcpy(&out, &v, 4);
  return true;
}

bool readFileBytes(const char* path, std::vector<unsigned char>& out) {
  out.clear();
  if (!path) return false;
  std::string name(path);
  if (!File::checkFilePath(name, 1)) return false;
  // Open, size, one read, close: no buffered stream in between.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
  std::vector<unsigned char> data;
  if (ok) {
    data.resize((std::size_t)info.st_size);
    std::size_t got = 0;
    while (ok && got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;  // an error, or the file got shorter than its size
      else got += (std::size_t)n;
    }
  }
  ::close(fd);
  if (ok) out.swap(data);
  return ok;
}
