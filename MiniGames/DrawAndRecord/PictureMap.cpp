#include "MiniGames/DrawAndRecord/PictureMap.h"

#include "GEBase/ContentPath.h"
#include "GEBase/Trace.h"

#include "deviceplatform/AtomicFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr std::size_t kMaxMapBytes = 256;

// Three pieces at `sep`: the first separator is looked for from the second
// character, each later one from two characters after the previous one, so a
// "-1" straight after a '-' stays whole.
std::array<std::string, 3> split3(const std::string& text, char sep) {
  std::array<std::string, 3> pieces;
  std::size_t start = 0, from = 1;
  for (int i = 0; i < 3 && start <= text.size(); ++i) {
    std::size_t at = from < text.size() ? text.find(sep, from) : std::string::npos;
    if (at == std::string::npos) {
      pieces[(std::size_t)i] = text.substr(start);
      break;
    }
    pieces[(std::size_t)i] = text.substr(start, at - start);
    start = at + 1;
    from = at + 2;
  }
  return pieces;
}

// The leading decimal integer as atoi reads it (spaces, sign, digits), held
// within a small range so no overflow can happen; 0 when there is none.
int leadingInt(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long value = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (value < 1000000) value = value * 10 + (s[i] - '0');
  return (int)(negative ? -value : value);
}

}  // namespace

PictureMap DefaultPictureMap() {
  PictureMap map;
  for (int i = 0; i < 3; ++i) map[(std::size_t)i] = PictureMapEntry{i, -1};
  return map;
}

std::string FormatPictureMap(const PictureMap& map) {
  std::string text;
  for (const PictureMapEntry& e : map) text += std::to_string(e.fileNumber) + "-" + std::to_string(e.pictureIndex) + "|";
  return text;
}

bool ParsePictureMap(const std::string& text, int pictureCount, PictureMap& map) {
  PictureMap read = map;
  std::array<std::string, 3> entries = split3(text, '|');
  bool seen[3] = {false, false, false};
  for (std::size_t i = 0; i < 3; ++i) {
    std::array<std::string, 3> parts = split3(entries[i], '-');
    int file = leadingInt(parts[0]);
    int picture = leadingInt(parts[1]);
    if (file < 0 || file > 2 || seen[file]) {
      GE_TRACE("PictureMap", "Damaged picture map: %s\n", text.c_str());
      return false;
    }
    seen[file] = true;
    read[i].fileNumber = file;
    read[i].pictureIndex = picture >= 0 && picture < pictureCount ? picture : -1;
  }
  map = read;
  return true;
}

bool ReadPictureMap(const std::string& path, int pictureCount, PictureMap& map) {
  // Through the door: not blocking, a regular file only.
  const int in = contentpath::openFile(path.c_str());
  if (in < 0) return false;
  char buffer[kMaxMapBytes + 1];
  std::size_t n = 0;
  for (ssize_t got; n < sizeof buffer && (got = ::read(in, buffer + n, sizeof buffer - n)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    n += (std::size_t)got;
  }
  ::close(in);
  if (n > kMaxMapBytes) {
    GE_TRACE("PictureMap", "Picture map %s is too long\n", path.c_str());
    return false;
  }
  return ParsePictureMap(std::string(buffer, n), pictureCount, map);
}

bool WritePictureMap(const std::string& path, const PictureMap& map) {
  FILE* out = fopenAtomic(path.c_str(), "w");
  if (out == nullptr) return false;
  const std::string text = FormatPictureMap(map);
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return fcloseAtomic(out) == 0 && written;
}
