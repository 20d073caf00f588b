#pragma once
// The engine's one way to touch the file system. Files opened for writing or
// appending go through the platform's atomic-write pair; paths read are
// normalised first (backslashes to slashes, parent steps folded). A relative
// path (relative to the title folder) whose real path leaves the title
// folder, through a link, is refused either way (contentpath::openable).
#include <cstdint>
#include <cstdio>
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
  bool isOpened() const { return mFile != nullptr; }

  unsigned read(void* buffer, unsigned size, unsigned count);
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

  bool readFile2Buf(FBuffer* buffer);
  static void releaseFileBuf(FBuffer* buffer);

  long getFileSize();
  static bool isFileExist(const char* path);
  static bool getFileStat(const char* path, unsigned* accessTime, unsigned* modifyTime, unsigned* changeTime);
  static bool checkFilePath(std::string& path, unsigned flags);
  static void setRootPath(const char* path);
  static const char* getRootPath();
  static void enableFileNameCheck(bool enable);

  FILE* handle() const { return mFile; }

private:
  bool readRaw(void* dst, unsigned n);

  FILE* mFile = nullptr;
  bool mAtomic = false;

  static char sRootPath[255];
  static bool sFileNameCheck;
};
