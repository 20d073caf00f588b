/*
 * Holds named string sets in memory and converts them to and from line-based text. Load feeds the
 * file's bytes to LoadText, which merges them into the store, and Save writes the text SaveText
 * builds, so both conversions can run without a file.
 */
#include "Vireo/ArchiveResource.h"

#include "GEBase/File.h"

namespace {

// Counts '\r' as blank, so files with Windows line ends parse alike; '\n' is absent because
// LoadText cuts lines there.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The first two words of one line (without its '\n').
void firstWords(const char* p, const char* end, std::string& w1, std::string& w2) {
  w1.clear();
  w2.clear();
  std::string* out[2] = {&w1, &w2};
  // With fewer than two words, the missing ones come out empty: a line of two tabs and "foo" gives
  // "foo" and "".
  for (int i = 0; i < 2; ++i) {
    while (p < end && isBlank(*p)) ++p;
    const char* start = p;
    while (p < end && !isBlank(*p)) ++p;
    out[i]->assign(start, (size_t)(p - start));
  }
}

}  // namespace

std::string ArchiveResource::GetArchiveFullPath() { return "Data/SystemData.dat"; }

void ArchiveResource::Load() {
  File file;
  if (!file.open(GetArchiveFullPath().c_str(), "rb")) return;
  File::FBuffer buffer;
  if (!file.readFile2Buf(&buffer)) return;
  LoadText(reinterpret_cast<const char*>(buffer.data), buffer.size);
  File::releaseFileBuf(&buffer);
}

void ArchiveResource::LoadText(const char* text, size_t size) {
  std::string current, first, second;
  const char* p = text;
  const char* end = text + size;
  while (p < end) {
    const char* eol = p;
    while (eol < end && *eol != '\n') ++eol;
    firstWords(p, eol, first, second);
    p = eol < end ? eol + 1 : end;
    if (first.empty()) continue;
    if (first == "@Id") {
      if (!second.empty()) current = second;
    } else if (first == "@End") {
      current.clear();
    } else {
      // Sections read before this line stay in the store.
      if (current.empty()) return;
      m_sets[current].insert(first);
    }
  }
}

std::string ArchiveResource::SaveText() const {
  std::string text;
  // Ids and values come out in sorted order, so equal stores give equal text.
  for (const auto& [id, values] : m_sets) {
    text += "@Id\t" + id + "\n";
    for (const std::string& v : values) text += "\t\t" + v + "\n";
    text += "@End\n";
  }
  return text;
}

void ArchiveResource::Save() {
  File file;
  if (!file.open(GetArchiveFullPath().c_str(), "wb")) return;
  const std::string text = SaveText();
  if (!text.empty()) file.write(text.data(), 1, (unsigned)text.size());
  file.close();
}

bool ArchiveResource::Set(std::string id, std::string value) { return m_sets[id].insert(value).second; }

void ArchiveResource::Get(std::string id, std::set<std::string>& out) { out = m_sets[id]; }

void ArchiveResource::Clear() { m_sets.clear(); }
