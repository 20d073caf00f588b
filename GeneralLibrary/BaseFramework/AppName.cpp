/*
 * Finds the folder of Data/ the title runs from: reads the start of a text file, takes its first
 * word and checks it against the disk. Failures come back as an empty name or false.
 */
#include "GeneralLibrary/BaseFramework/AppName.h"

#include "GEBase/ContentPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

// "  Book1\r\n" gives "Book1"; blanks alone give an empty string.
std::string appNameOf(const char* bytes, std::size_t size) {
  std::size_t from = 0;
  while (from < size && isSpace(bytes[from])) ++from;
  std::size_t to = from;
  while (to < size && !isSpace(bytes[to])) ++to;
  return std::string(bytes + from, to - from);
}

std::string readAppName(const char* path) {
  // Through the door: beneath the title folder, not blocking (a pipe under
  // its name is refused at once), a regular file only.
  const int fd = contentpath::openFile(path);
  if (fd < 0) return std::string();
  char bytes[kAppNameFileBytes];
  const ssize_t size = ::read(fd, bytes, sizeof(bytes));
  ::close(fd);
  // Tested before the cast, which would turn a failed read's -1 into a huge size.
  return size > 0 ? appNameOf(bytes, (std::size_t)size) : std::string();
}

bool namesDataFolder(const std::string& name) {
  // "." and ".." pass the character test below, so they are refused here.
  if (name.empty() || name.size() > kMaxAppName || name == "." || name == "..") return false;
  for (char c : name)
    if (!std::isalnum((unsigned char)c) && c != '_' && c != '-' && c != '.') return false;
  struct stat st;
  const std::string folder = "Data/" + name;
  return contentpath::statFile(folder.c_str(), &st) && S_ISDIR(st.st_mode);
}
