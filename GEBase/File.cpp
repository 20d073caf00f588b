#include "GEBase/File.h"

#include "GEBase/ContentPath.h"
#include "GEBase/Endian.h"
#include "GEBase/PassedOver.h"
#include "GEBase/Trace.h"
#include "GEBase/WholeFile.h"

#include "deviceplatform/AtomicFile.h"
#include "deviceplatform/Door.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

std::string File::sRootPath;
bool File::sFileNameCheck = true;

namespace {
std::mutex _fileEvnMutex;
}

File::File() = default;
File::File(const char* path, const char* mode) { open(path, mode); }
File::~File() { close(); }

namespace {

// Reads `want` bytes of `fd` into `to`, tried again when a signal cuts a read
// off: false on an error, or when the file got shorter than its size.
bool readAll(int fd, unsigned char* to, std::size_t want) {
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd, to + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += (std::size_t)n;
  }
  return true;
}

// Reads `want` bytes of `fd` from its start into `to`, wherever its offset
// is; false as readAll.
bool readAllFromStart(int fd, unsigned char* to, std::size_t want) {
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(fd, to + got, want - got, (off_t)got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += (std::size_t)n;
  }
  return true;
}

// Reads `aBytes` into `a` then `bBytes` into `b` with one call, tried again
// for what a signal or a short read left; false as readAll.
bool readAllInto(int fd, unsigned char* a, std::size_t aBytes, unsigned char* b, std::size_t bBytes) {
  iovec parts[2] = {{a, aBytes}, {b, bBytes}};
  int first = 0;
  while (first < 2) {
    const ssize_t n = ::readv(fd, parts + first, 2 - first);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    std::size_t got = (std::size_t)n;
    while (first < 2 && got >= parts[first].iov_len) got -= parts[first++].iov_len;
    if (first < 2) {
      parts[first].iov_base = (unsigned char*)parts[first].iov_base + got;
      parts[first].iov_len -= got;
    }
  }
  return true;
}

}  // namespace

bool File::open(const char* path, const char* mode) {
  close();
  mMissing = false;
  if (!path || !mode) return false;
  if (std::strchr(mode, 'w') || std::strchr(mode, 'a')) {
    mAtomic = true;
    if (!contentpath::openable(path)) return false;
    mFile = fopenAtomic(path, mode);
    return mFile != nullptr;
  }
  mAtomic = false;
  if (std::strchr(mode, '+')) return false;
  std::string copy(path);
  if (!checkFilePath(copy, 1)) return false;
  // Through the door: beneath the title folder, not blocking (a pipe under
  // a content file's name is refused at once), a regular file only, its
  // size found as it opens.
  long long size = -1;
  host::door::Why why;
  const int fd = contentpath::openFile(copy.c_str(), &size, &why);
  if (fd < 0) {
    mMissing = why.kind() == host::door::Refusal::Missing;
    return false;
  }
  if (size < 0 || (unsigned long long)size > kMaxReadBytes) {
    ::close(fd);
    if (passedover::firstNaming(copy.c_str()))
      GE_TRACE("GEBase/File", "File \"%s\" refused: it is larger than %zu MiB", copy.c_str(), kMaxReadBytes >> 20);
    return false;
  }
  mFd = fd;
  mSize = (std::size_t)size;
  mReading = true;
  return true;
}

void File::closeDescriptor() {
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
}

bool File::load() {
  if (mFd < 0) return !mError;
  if (mHandedOut && mPos >= mSize) return true;  // nothing left to serve
  bool ok = true;
  if (mSize > 0) {
    mBytes.reset(new (std::nothrow) unsigned char[mSize]);
    ok = mBytes && (mHandedOut ? readAllFromStart(mFd, mBytes.get(), mSize) : readAll(mFd, mBytes.get(), mSize));
  }
  closeDescriptor();
  mHandedOut = false;
  if (!ok) {
    mBytes.reset();
    mSize = 0;
    mError = true;
  }
  return ok;
}

void File::close() {
  if (mReading) {
    closeDescriptor();
    mBytes.reset();
    mSize = mPos = 0;
    mEof = mError = mReading = mHandedOut = false;
  }
  if (!mFile) return;
  if (mAtomic) fcloseAtomic(mFile);
  else std::fclose(mFile);
  mFile = nullptr;
}

unsigned File::read(void* buffer, unsigned size, unsigned count) {
  if (mFile) return (unsigned)std::fread(buffer, size, count, mFile);
  if (!mReading || size == 0 || count == 0) return 0;
  const std::size_t want = (std::size_t)size * count;
  if (mFd >= 0 && !mHandedOut && mPos == 0 && want >= mSize) {
    // Not read yet, and wanted whole: read straight into the caller's buffer.
    if (mSize > 0 && !readAll(mFd, (unsigned char*)buffer, mSize)) {
      closeDescriptor();
      mSize = 0;
      mError = mEof = true;
      return 0;
    }
    mHandedOut = true;
    mPos = mSize;
    if (mSize < want) mEof = true;
    return (unsigned)(mSize / size);
  }
  if (!load()) return 0;
  // Bytes handed out whole by readFile2Buf are no longer here.
  const std::size_t held = mBytes ? mSize : 0;
  const std::size_t left = mPos < held ? held - mPos : 0;
  const std::size_t n = want < left ? want : left;
  if (n) std::memcpy(buffer, mBytes.get() + mPos, n);
  mPos += n;
  if (n < want) mEof = true;
  return (unsigned)(n / size);
}

unsigned File::write(const void* buffer, unsigned size, unsigned count) {
  return mFile ? (unsigned)std::fwrite(buffer, size, count, mFile) : 0;
}

char* File::gets(char* buffer, int n) {
  if (mFile) return std::fgets(buffer, n, mFile);
  if (!mReading || !buffer || n <= 0 || !load()) return nullptr;
  const std::size_t held = mBytes ? mSize : 0;
  int put = 0;
  while (put < n - 1 && mPos < held) {
    const unsigned char c = mBytes[mPos++];
    buffer[put++] = (char)c;
    if (c == '\n') break;
  }
  if (mPos >= held && (put == 0 || buffer[put - 1] != '\n')) mEof = true;
  if (put == 0) return nullptr;
  buffer[put] = '\0';
  return buffer;
}

bool File::eof() { return mFile ? std::feof(mFile) != 0 : mEof; }
bool File::error() { return mFile ? std::ferror(mFile) != 0 : mError; }
long File::tell() {
  if (mFile) return std::ftell(mFile);
  return mReading ? (long)mPos : -1L;
}

int File::seek(long offset, int origin) {
  if (mFile) return std::fseek(mFile, offset, origin);
  if (!mReading) return -1;
  long long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? (long long)mPos : origin == SEEK_END ? (long long)mSize : -1;
  if (base < 0 || (offset < 0 && base + offset < 0)) return -1;
  mPos = (std::size_t)(base + offset);
  mEof = false;
  return 0;
}

bool File::read(void* head, std::size_t headBytes, void* rest, std::size_t restBytes) {
  if (!mFile && mReading && mFd >= 0 && !mHandedOut && mPos == 0 && headBytes + restBytes == mSize && headBytes &&
      restBytes) {
    if (!readAllInto(mFd, (unsigned char*)head, headBytes, (unsigned char*)rest, restBytes)) {
      closeDescriptor();
      mSize = 0;
      mError = mEof = true;
      return false;
    }
    mHandedOut = true;
    mPos = mSize;
    return true;
  }
  return (headBytes == 0 || read(head, 1, (unsigned)headBytes) == headBytes) &&
         (restBytes == 0 || read(rest, 1, (unsigned)restBytes) == restBytes);
}

bool File::readHead(void* head, std::size_t bytes) {
  if (mFile || !mReading || bytes > mSize) return false;
  if (bytes == 0) return true;
  if (mFd >= 0) return readAllFromStart(mFd, (unsigned char*)head, bytes);
  if (!mBytes) return false;  // handed out whole
  std::memcpy(head, mBytes.get(), bytes);
  return true;
}

bool File::readRaw(void* dst, unsigned n) { return read(dst, 1, n) == n; }

int File::readChar() {
  unsigned char b;
  return readRaw(&b, 1) ? b : 0;
}
int File::readUChar() { return readChar(); }
std::int16_t File::readShort() { return (std::int16_t)readUShort(); }
std::uint16_t File::readUShort() {
  unsigned char b[2];
  return readRaw(b, 2) ? loadLE16(b) : 0;
}
std::int32_t File::readInt() { return (std::int32_t)readUInt(); }
std::uint32_t File::readUInt() {
  unsigned char b[4];
  return readRaw(b, 4) ? loadLE32(b) : 0;
}
float File::readFloat() {
  std::uint32_t bits = readUInt();
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
double File::readDouble() {
  unsigned char b[8];
  if (!readRaw(b, 8)) return 0.0;
  std::uint64_t bits = loadLE64(b);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

unsigned File::write(const std::string& s) {
  std::uint32_t n = (std::uint32_t)s.size() + 1;
  unsigned char len[4] = {(unsigned char)n, (unsigned char)(n >> 8), (unsigned char)(n >> 16),
                          (unsigned char)(n >> 24)};
  unsigned items = write(len, 4, 1);
  return items + write(s.c_str(), 1, n);
}

std::string File::readStdString() {
  std::uint32_t n = readUInt();
  if (n == 0) return std::string();
  // The stored count is not trusted: never read beyond the bytes that remain.
  long here = tell();
  long size = getFileSize();
  if (here < 0 || size < here) return std::string();
  std::uint32_t remain = (std::uint32_t)(size - here);
  if (n > remain) n = remain;
  std::string bytes(n, '\0');
  unsigned got = n ? read(&bytes[0], 1, n) : 0;
  bytes.resize(got);
  size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  return bytes;
}

char* File::getNextLine() {
  if (!isOpened()) return nullptr;
  char* line = new char[256];
  while (gets(line, 255)) {
    if (line[0] != '/') return line;
  }
  delete[] line;
  return nullptr;
}

std::string File::getString(char* buffer, int n) {
  if (!gets(buffer, n)) return std::string();
  return std::string(buffer);
}

bool File::readFile2Buf(FBuffer* buffer) {
  if (!isOpened() || !buffer) return false;
  long here = tell();
  long size = getFileSize();
  // The buffer holds the bytes and a terminator, counted in 32 bits.
  if (here < 0 || size <= here || size - here >= 0xFFFFFFFFL) return false;
  unsigned n = (unsigned)(size - here);
  if (mReading && mFd >= 0 && !mHandedOut && mPos == 0) {
    // Not read yet: read straight into the caller's buffer, one read.
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[n + 1]);
    const bool ok = bytes && readAll(mFd, bytes.get(), n);
    closeDescriptor();
    mPos = mSize;
    mEof = true;
    if (!ok) {
      mError = true;
      return false;
    }
    bytes[n] = 0;
    buffer->data = bytes.release();
    buffer->size = n;
    return true;
  }
  buffer->data = new unsigned char[n + 1];
  buffer->size = read(buffer->data, 1, n);
  buffer->data[buffer->size] = 0;
  return true;
}

void File::releaseFileBuf(FBuffer* buffer) {
  if (!buffer) return;
  delete[] buffer->data;
  buffer->data = nullptr;
  buffer->size = 0;
}

long File::getFileSize() {
  if (mReading) return (long)mSize;
  if (!mFile) return 0;
  long here = std::ftell(mFile);
  std::fseek(mFile, 0, SEEK_END);
  long size = std::ftell(mFile);
  std::fseek(mFile, here, SEEK_SET);
  return size < 0 ? 0 : size;
}

bool File::isFileExist(const char* path) {
  if (!path) return false;
  std::string copy(path);
  // Asked of the door, beneath the title folder as an open would be: one
  // look-up, nothing of the file opened.
  return checkFilePath(copy, 1) && contentpath::statFile(copy.c_str(), nullptr);
}

bool File::getFileStat(const char* path, unsigned* accessTime, unsigned* modifyTime, unsigned* changeTime) {
  if (!path) return false;
  std::string copy(path);
  if (!checkFilePath(copy, 1)) return false;
  // Asked of the door, beneath the title folder as an open would be.
  struct stat st;
  if (!contentpath::statFile(copy.c_str(), &st)) return false;
  if (accessTime) *accessTime = (unsigned)st.st_atime;
  if (modifyTime) *modifyTime = (unsigned)st.st_mtime;
  if (changeTime) *changeTime = (unsigned)st.st_ctime;
  return true;
}

bool File::checkFilePath(std::string& path, unsigned flags) {
  if ((flags & 2u) && path.find('\\') != std::string::npos) return false;
  for (char& c : path)
    if (c == '\\') c = '/';
  for (;;) {
    size_t up = path.find("../");
    if (up == std::string::npos || up < 3) break;
    size_t slash = path.rfind('/', up - 2);
    if (slash == std::string::npos) break;
    // Drop "/component/.." and keep the slash after the dots.
    path.erase(slash, up + 2 - slash);
  }
  return true;
}

void File::setRootPath(const char* path) {
  sRootPath = path ? path : "";
}
const char* File::getRootPath() { return sRootPath.c_str(); }

void File::enableFileNameCheck(bool enable) {
  std::lock_guard<std::mutex> l(_fileEvnMutex);
  sFileNameCheck = enable;
}

namespace {
// One read of up to n bytes, tried again when a signal cuts it off before
// any byte came: the count read, or -1 on an error.
ssize_t readOnce(int fd, unsigned char* to, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, to, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The whole file into `small` or `large` (a std::vector or a ReadBuffer).
template <class Buffer>
bool readWholeFileInto(const char* path, unsigned char* small, std::size_t cap, Buffer& large,
                       const unsigned char*& data, std::size_t& size, std::size_t maxBytes,
                       host::door::Why* why = nullptr) {
  large.clear();
  data = nullptr;
  size = 0;
  host::door::Why none;
  if (!why) why = &none;
  *why = host::door::Reason::None;
  if (!path) {
    *why = host::door::Reason::Missing;
    return false;
  }
  // Most names need no normalising: those are opened as given, uncopied.
  std::string fixed;
  if (std::strchr(path, '\\') || std::strstr(path, "../")) {
    fixed = path;
    if (!File::checkFilePath(fixed, 1)) {
      *why = host::door::Reason::OutByName;
      return false;
    }
    path = fixed.c_str();
  }
  // Through the door: beneath the title folder, not blocking, a regular
  // file only; its size comes with it.
  long long fileSize = -1;
  const int fd = contentpath::openFile(path, &fileSize, why);
  if (fd < 0) return false;
  // One read of the size the door found: into `small` when it fits, else
  // into `large` itself (a buffer the caller reuses is not allocated again).
  bool ok = fileSize >= 0 && (unsigned long long)fileSize <= (unsigned long long)maxBytes;
  if (!ok) *why = host::door::Reason::TooLarge;
  if (ok) {
    const std::size_t want = (std::size_t)fileSize;
    unsigned char* to = small;
    if (!small || want == 0 || want >= cap) {
      large.resize(want);
      to = large.data();
    }
    std::size_t got = 0;
    while (ok && got < want) {
      const ssize_t n = readOnce(fd, to + got, want - got);
      if (n <= 0) ok = false;  // an error, or the file got shorter than its size
      else got += (std::size_t)n;
    }
    data = to;
    size = want;
  }
  ::close(fd);
  if (!ok) {
    if (!*why) *why = host::door::Reason::Unreadable;
    large.clear();
    data = nullptr;
    size = 0;
  }
  return ok;
}

}  // namespace

bool readWholeFile(const char* path, unsigned char* small, std::size_t cap, std::vector<unsigned char>& large,
                   const unsigned char*& data, std::size_t& size, std::size_t maxBytes) {
  return readWholeFileInto(path, small, cap, large, data, size, maxBytes);
}

bool readWholeFile(const char* path, unsigned char* small, std::size_t cap, ReadBuffer& large,
                   const unsigned char*& data, std::size_t& size, std::size_t maxBytes) {
  return readWholeFileInto(path, small, cap, large, data, size, maxBytes);
}

bool readWholeFile(const char* path, std::vector<unsigned char>& out, std::size_t maxBytes, host::door::Why* why) {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  return readWholeFileInto(path, nullptr, 0, out, data, size, maxBytes, why);
}

bool readWholeFile(const char* path, ReadBuffer& out, std::size_t maxBytes, host::door::Why* why) {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  return readWholeFileInto(path, nullptr, 0, out, data, size, maxBytes, why);
}
