#pragma once
// The engine's one way to touch the file system. Files opened for writing or
// appending go through the platform's atomic-write pair; paths read are
// normalised first (backslashes to slashes, parent steps folded). A relative
// path (relative to the title folder) whose real path leaves the title
// folder, through a link, is refused either way (contentpath::openable).
//
// A file opened for reading is opened through the one door (one open that
// also finds its size) and read whole, with one read, at its first use;
// every read, line and seek after that is served from memory. A reader that
// asks for all of it at once (or for a header and the rest, or for
// readFile2Buf) gets it read straight into its own buffers. Opening and
// reading it costs one open, one fstat, one read and one close, whatever its
// reader asks for.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class File {
public:
  struct FBuffer {
    unsigned char* data = nullptr;  // size + 1 bytes, the last one NUL
    unsigned size = 0;
  };

  File();
  File(const char* path, const char* mode);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool open(const char* path, const char* mode);
  void close();
  bool isOpened() const { return mFile != nullptr || mReading; }
  // Whether the last open for reading found nothing at the name (a refusal,
  // a folder or a pipe there is no missing file).
  bool missing() const { return mMissing; }

  // A file not read yet, read from its start for at least its length, is
  // read straight into `buffer` (one read, no copy of it held).
  unsigned read(void* buffer, unsigned size, unsigned count);
  // Reads the next `headBytes` into `head` and the `restBytes` after them
  // into `rest`; false unless all of them were there. A file not read yet,
  // read so from its start to its end, is read straight into both, with one
  // call: a header and what it describes, each where it is wanted.
  bool read(void* head, std::size_t headBytes, void* rest, std::size_t restBytes);
  // The first `bytes` of the file into `head`, its position unchanged: a
  // file not read yet gives them with one read of only those bytes, so a
  // reader can check a header before it takes memory for the rest. False
  // unless all of them were there.
  bool readHead(void* head, std::size_t bytes);
  unsigned write(const void* buffer, unsigned size, unsigned count);
  char* gets(char* buffer, int n);
  bool eof();
  bool error();
  long tell();
  int seek(long offset, int origin);

  int readChar();
  int readUChar();
  std::int16_t readShort();
  std::uint16_t readUShort();
  std::int32_t readInt();
  std::uint32_t readUInt();
  float readFloat();
  double readDouble();

  // Length-prefixed string form: 32-bit little-endian (length + 1), the
  // characters, one NUL. Returns the item count written (length + 2 on success).
  unsigned write(const std::string& s);
  std::string readStdString();

  char* getNextLine();
  std::string getString(char* buffer, int n);

  // The bytes from the position to the end, with a terminator after them;
  // the position is then the end. A file not read yet is read straight into
  // the buffer: its bytes are then the caller's, and seeking back in this
  // File finds none.
  bool readFile2Buf(FBuffer* buffer);
  static void releaseFileBuf(FBuffer* buffer);

  long getFileSize();
  static bool isFileExist(const char* path);
  static bool getFileStat(const char* path, unsigned* accessTime, unsigned* modifyTime, unsigned* changeTime);
  static bool checkFilePath(std::string& path, unsigned flags);
  static void setRootPath(const char* path);
  static const char* getRootPath();
  static void enableFileNameCheck(bool enable);

  // The stream of a file opened for writing (null for one opened for reading).
  FILE* handle() const { return mFile; }

  // The largest file opened for reading: its bytes are held whole.
  static constexpr std::size_t kMaxReadBytes = 64u << 20;

private:
  bool readRaw(void* dst, unsigned n);
  // Reads the whole file at the first use; false when it cannot be read.
  bool load();
  void closeDescriptor();

  FILE* mFile = nullptr;
  bool mAtomic = false;

  // Reading: the descriptor until the bytes are read, the bytes, the
  // position, and the stream's end and error flags.
  bool mReading = false;
  int mFd = -1;
  std::unique_ptr<unsigned char[]> mBytes;
  std::size_t mSize = 0;
  std::size_t mPos = 0;
  bool mEof = false;
  bool mError = false;
  bool mMissing = false;
  // Read straight into a caller's buffer: the descriptor, still open, is
  // at the end, and the bytes are read again should the reader seek back.
  bool mHandedOut = false;

  static std::string sRootPath;  // whatever its length
  static bool sFileNameCheck;
};
