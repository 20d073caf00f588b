/*
 * Holds a dictionary of spelled words with their letters, sounds and volumes, and finds words and
 * letters in it. load tries a binary cache first and reads the XML when the cache is absent or
 * refused; saveToBin writes that cache from whatever is loaded. Both readers pass their words to
 * enterWord, so one name stands for one word. The writing side must put out fields in the order in
 * which readPhoneme, readPackages and readCache take them, so a change of layout touches both
 * sides and kCacheVersion.
 */
#include "DataBase/SlidingSisiBase.h"

#include <cstring>
#include <limits>

#include <tinyxml.h>

#include "DataBase/AuthoredText.h"
#include "DataBase/BookAppConfig.h"
#include "DataBase/StrictReader.h"
#include "DataBase/TextCase.h"
#include "GEBase/BinaryAccess.h"
#include "GEBase/File.h"
#include "GEBase/PassedOver.h"
#include "GEBase/SafeXml.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"

RFLX_IMPLEMENT_CLASS(SlidingPhoneme, rflx::RflxObject)
RFLX_IMPLEMENT_CLASS(SlidingWord, rflx::RflxObject)
RFLX_IMPLEMENT_CLASS(SlidingSisiBase, rflx::RflxObject)

namespace {

BookIdentitySource gBookIdentity = nullptr;

// Smallest records of the cache: a package of an empty path, a letter in
// short and full form with empty strings and nothing attached, and a word of
// an empty name with no letters and no packages.
constexpr unsigned kMinPackageBytes = 4 + 4;
// Two empty strings, volume, index, silence flag and attached count at four bytes each make 24;
// the full form adds a package count and comes to 28.
constexpr unsigned kMinShortPhonemeBytes = 4 + 4 + 4 + 4 + 4 + 4;
constexpr unsigned kMinFullPhonemeBytes = kMinShortPhonemeBytes + 4;
// Name, stored letter count, list length, the word's own audio in short form, package count and
// sight word flag: 4 + 4 + 4 + 24 + 4 + 4 = 44 bytes. A field added to the cache has to be added
// here.
constexpr unsigned kMinWordBytes = 4 + 4 + 4 + kMinShortPhonemeBytes + 4 + 4;

// A percentage in the engine's volume range, computed in single precision as
// the sound engine does (100 gives 255, 50 gives 127, 1 gives 2). Results
// outside 0..255 are held at its ends.
unsigned toEngineVolume(int percent) {
  const float v = (float)percent / 100.0f * 255.0f;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return (unsigned)v;
}

// The byte volume of a word or letter: the percentage's low byte converted.
unsigned char byteVolume(const char* text) { return (unsigned char)toEngineVolume(authored::Int(text) & 0xFF); }

// Converts the whole percentage, where byteVolume takes its low byte first: 300 gives 255 here,
// but 300 & 0xFF is 44 and gives 112 for a word or letter.
_audioSeqPkg readPackage(const TiXmlElement* e) {
  _audioSeqPkg p;
  if (const char* v = e->Attribute("Volume")) p.volume = (int)toEngineVolume(authored::Int(v));
  if (const char* f = e->Attribute("FilePath")) p.filePath = f;
  return p;
}

// The caller owns the result. Absent text and number attributes keep what the constructor set.
// Index keeps its low byte, so 256 becomes 0.
SlidingPhoneme* readLetter(const TiXmlElement* e) {
  SlidingPhoneme* letter = new SlidingPhoneme();
  if (const char* v = e->Attribute("Spell")) letter->name = v;
  if (const char* v = e->Attribute("FilePath")) letter->fileName = v;
  if (const char* v = e->Attribute("Volume")) letter->volume = byteVolume(v);
  if (const char* v = e->Attribute("Index")) letter->index = (unsigned char)(authored::Int(v) & 0xFF);
  letter->bSlidingSilence = authored::Is(e, "SilentLetter", "true");
  for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const char* tag = c->Value();
    if (std::strcmp(tag, "Attached") == 0) {
      const char* v = c->Attribute("Index");
      // Slots fill in document order; a fifth Attached, or one without Index, is passed over and
      // takes no slot.
      if (v && letter->numOfAttached < 4) letter->attached[letter->numOfAttached++] = (unsigned char)(authored::Int(v) & 0xFF);
    } else if (std::strcmp(tag, "AudioSeq") == 0) {
      letter->audioSeqPkgs.push_back(readPackage(c));
    }
  }
  return letter;
}

// The full form adds the audio packages. A word's own audio goes out in the short form, since the
// word's packages are stored separately after it.
void writePhoneme(BinaryAccess::Writer& out, const SlidingPhoneme& p, bool full) {
  out << p.name << p.fileName << (std::uint32_t)p.volume << (std::uint32_t)p.index << p.bSlidingSilence;
  const unsigned attached = p.numOfAttached < 4 ? p.numOfAttached : 4;
  out << (std::uint32_t)attached;
  for (unsigned i = 0; i < attached; ++i) out << (std::uint32_t)p.attached[i];
  if (!full) return;
  out << (std::uint32_t)p.audioSeqPkgs.size();
  for (const _audioSeqPkg& pkg : p.audioSeqPkgs) out << pkg.volume << pkg.filePath;
}

void readPackages(StrictReader& in, std::vector<_audioSeqPkg>& out) {
  std::uint32_t count = 0;
  in.count(count, kMinPackageBytes);
  for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
    _audioSeqPkg p;
    in >> p.volume >> p.filePath;
    out.push_back(p);
  }
}

void readPhoneme(StrictReader& in, SlidingPhoneme& p, bool full) {
  std::uint32_t attached = 0;
  in >> p.name >> p.fileName;
  in.byteSlot(p.volume).byteSlot(p.index);
  in >> p.bSlidingSilence >> attached;
  // Failing before the loop keeps it from running, since its condition asks in.ok(); a count of 5
  // would otherwise write past the last slot.
  if (attached > 4) in.fail();  // four slots is all a letter has
  for (std::uint32_t i = 0; i < attached && in.ok(); ++i) in.byteSlot(p.attached[i]);
  if (in.ok()) p.numOfAttached = (unsigned char)attached;
  if (full) readPackages(in, p.audioSeqPkgs);
}

// A later word of the same name replaces the earlier one, which is destroyed.
void enterWord(std::map<std::string, SlidingWord*>& words, SlidingWord* word) {
  // Takes over the word. The name is the key, so it must be final before the call: in the XML
  // "Cat" and "cat" both fold to "cat", and the later one stays.
  auto it = words.find(word->name);
  if (it == words.end()) {
    words.emplace(word->name, word);
  } else {
    delete it->second;
    it->second = word;
  }
}

}  // namespace

void setSlidingBookIdentitySource(BookIdentitySource source) { gBookIdentity = source; }

namespace {
// The audio base path, kept for the rest of the process once found.
std::string gAudioBasePath;
}  // namespace

// The kept path does not follow the book or language, so a change of either needs this call; the
// next getFilePath then builds the path anew.
void forgetSlidingAudioBasePath() { gAudioBasePath.clear(); }

// The base path is worked out once and reused. fileName is joined without a separator, so the
// configured path has to end in one. When no path can be built the bare fileName comes back, and
// the next call tries again because the base is still empty.
std::string SlidingPhoneme::getFilePath(const std::string& fileName) {
  std::string& basePath = gAudioBasePath;
  if (basePath.empty()) {
    std::string book, language, key, pattern;
    if (gBookIdentity) gBookIdentity(book, language);
    BookAppConfig::BuildBookConfigPath(key, "SequencePkg.Pkg_3.AudioFilePath", book);
    // The configured path holds the language as its one "%s"; a pattern
    // with any other conversion is refused and leaves the base path empty.
    if (BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom(key.c_str(), nullptr, true), pattern)) {
      std::string path;
      if (BookAppConfig::FormatText(path, pattern.c_str(), language)) {
        for (char& ch : path)
          if (ch == '\\') ch = '/';
        basePath = path;
      }
    }
  }
  return basePath + fileName;
}

const SlidingPhoneme* SlidingWord::findSilentLetter() const {
  for (const SlidingPhoneme* p : letterList)
    if (p->bSlidingSilence) return p;
  return nullptr;
}

// Matches the letter's stored index, not its place in letterList; the first match wins and null
// means none.
const SlidingPhoneme* SlidingWord::findPhonemeByIndex(int index) const {
  for (const SlidingPhoneme* p : letterList)
    if (p->index == index) return p;
  return nullptr;
}

// False leaves out as it was; a letter found with nothing attached gives true and an empty list.
// The index is also bounded by the number of letters, so in a word of 4 letters an index of 4 is
// refused even if a letter carries it.
bool SlidingWord::findAttachPhoneme(int index, std::vector<int>& out) const {
  if (index < 0 || index >= (int)letterList.size()) return false;
  const SlidingPhoneme* p = findPhonemeByIndex(index);
  if (!p) return false;
  out.clear();
  for (unsigned i = 0; i < p->numOfAttached && i < 4; ++i) out.push_back(p->attached[i]);
  return true;
}

void SlidingWord::clear() {
  for (SlidingPhoneme* p : letterList) delete p;
  letterList.clear();
}

std::string SlidingSisiBase::cachePath(const std::string& cuesPath) {
  return replaceLastExtension(cuesPath, ".sldb");
}

// Pointers given out by getSlidingWord end here; mVersion and mName stay.
void SlidingSisiBase::close() {
  for (auto& w : mSlidingWords) delete w.second;
  mSlidingWords.clear();
}

// Folds the word because readXml stores its keys in lower case; out is untouched on a miss.
bool SlidingSisiBase::getSlidingWord(const std::string& word, const SlidingWord*& out) const {
  auto it = mSlidingWords.find(textcase::lower(word));
  if (it == mSlidingWords.end()) return false;
  out = it->second;
  return true;
}

// The cache wins whenever it reads, and its age is not compared with the XML, so an edited XML
// shows only after the cache is removed or saved again. When neither can be read the database is
// left empty, since loadFromBin has closed it.
bool SlidingSisiBase::load(const std::string& cuesPath) {
  if (loadFromBin(cuesPath)) {
    // The XML the cache stands for is not read; something else in its place is named.
    passedover::name("Sliding Sisi file", cuesPath.c_str(), ("its cache " + cachePath(cuesPath) + " is read").c_str());
    return true;
  }
  if (!File::getFileStat(cuesPath.c_str(), nullptr, nullptr, nullptr)) {
    GE_TRACE(__FILE__, "Sliding Sisi file not found!");
    GE_TRACE(__FILE__, "Sliding Sisi file %s refused: there is no such file, nor a cache of it that reads",
             cuesPath.c_str());
    return false;
  }
  TiXmlDocument doc;
  if (!sbxml::LoadFile(doc, cuesPath.c_str())) return false;
  // readXml reports nothing: a document without Root still counts as loaded and gives an empty
  // database.
  readXml(doc);
  return true;
}

bool SlidingSisiBase::loadFromXmlMemory(const void* data, size_t size) {
  close();
  TiXmlDocument doc;
  if (!sbxml::LoadBuffer(doc, data, size)) return false;
  readXml(doc);
  return true;
}

void SlidingSisiBase::readXml(TiXmlDocument& doc) {
  const TiXmlElement* root = doc.FirstChildElement("Root");
  if (!root) return;
  for (const TiXmlElement* e = root->FirstChildElement("WordSpell"); e; e = e->NextSiblingElement("WordSpell")) {
    SlidingWord* word = new SlidingWord();
    // Has to come before wordAudio.name and enterWord, which both take the folded name.
    if (const char* spell = e->Attribute("Spell")) word->name = textcase::lower(spell);
    word->wordAudio.name = word->name;
    if (const char* v = e->Attribute("Volume")) word->wordAudio.volume = byteVolume(v);
    if (const char* v = e->Attribute("FilePath")) word->wordAudio.fileName = v;
    word->sightWord = authored::Is(e, "SightWord", "true");
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
      if (std::strcmp(c->Value(), "AudioSeq") == 0)
        word->audioSeqPkgs.push_back(readPackage(c));
      else if (std::strcmp(c->Value(), "Letter") == 0)
        word->letterList.push_back(readLetter(c));
    }
    word->countOfLetters = (int)word->letterList.size();
    enterWord(mSlidingWords, word);
  }
}

bool SlidingSisiBase::loadFromBin(const std::string& cuesPath) {
  close();
  StrictReader in;
  const std::string path = cachePath(cuesPath);
  if (!in.load(path)) {
    passedover::name("Sliding Sisi Bin", path.c_str(), "its XML is read instead");
    return false;
  }
  return readCache(in, path);
}

bool SlidingSisiBase::loadFromBinMemory(const void* data, size_t size) {
  close();
  StrictReader in;
  in.loadFromMemory(data, size);
  return readCache(in, "(cache in memory)");
}

bool SlidingSisiBase::readCache(StrictReader& in, const std::string& file) {
  std::int32_t version = 0;
  if (!(in >> version).ok()) {
    // A version never read is no version this build reads.
    GE_TRACE(__FILE__, "Sliding Sisi Bin: invalid file version!");
    GE_TRACE(__FILE__, "Sliding Sisi Bin %s refused: damaged file (too short for its version)", file.c_str());
    return false;
  }
  // Older and newer versions are refused alike; load then turns to the XML.
  if (version != kCacheVersion) {
    GE_TRACE(__FILE__, "Sliding Sisi Bin: invalid file version!");
    GE_TRACE(__FILE__, "Sliding Sisi Bin %s refused: invalid file version %d", file.c_str(), (int)version);
    return false;
  }
  // Everything is read aside first: a cache damaged anywhere leaves the
  // database as empty as it was, never half filled.
  std::string name;
  std::uint32_t wordCount = 0;
  in >> name;
  in.count(wordCount, kMinWordBytes);
  std::map<std::string, SlidingWord*> words;
  for (std::uint32_t w = 0; w < wordCount && in.ok(); ++w) {
    SlidingWord* word = new SlidingWord();
    std::uint32_t letters = 0;
    in >> word->name >> word->countOfLetters;
    in.count(letters, kMinFullPhonemeBytes);
    for (std::uint32_t i = 0; i < letters && in.ok(); ++i) {
      SlidingPhoneme* letter = new SlidingPhoneme();
      // Joined to the word before it is read, so a failure midway leaves no letter without an
      // owner.
      word->letterList.push_back(letter);
      readPhoneme(in, *letter, true);
    }
    readPhoneme(in, word->wordAudio, false);
    readPackages(in, word->audioSeqPkgs);
    in >> word->sightWord;
    // Runs even after a failed read, which puts the half-read word in the map where the cleanup
    // below reaches it.
    enterWord(words, word);
  }
  if (!in.ok()) {
    for (auto& w : words) delete w.second;
    GE_TRACE(__FILE__, "Sliding Sisi Bin %s refused: damaged file (a count or text runs past its end)", file.c_str());
    return false;
  }
  // Reached only with a fully read cache. The callers have closed the database, so the swap leaves
  // no old words in the local map, which would not delete them.
  mVersion = version;
  mName = name;
  mSlidingWords.swap(words);
  return true;
}

bool SlidingSisiBase::saveToBin(const std::string& cuesPath) {
  BinaryAccess::Writer out;
  // Always the layout this build writes, so that the cache is read back even
  // when the database came from the XML file.
  out << (std::int32_t)kCacheVersion << mName << (std::uint32_t)mSlidingWords.size();
  for (const auto& entry : mSlidingWords) {
    const SlidingWord& w = *entry.second;
    // The stored letter count and the list length are separate fields; readCache loops on the
    // second.
    out << w.name << w.countOfLetters << (std::uint32_t)w.letterList.size();
    for (const SlidingPhoneme* p : w.letterList) writePhoneme(out, *p, true);
    writePhoneme(out, w.wordAudio, false);
    out << (std::uint32_t)w.audioSeqPkgs.size();
    for (const _audioSeqPkg& pkg : w.audioSeqPkgs) out << pkg.volume << pkg.filePath;
    out << w.sightWord;
  }
  return out.Save(cachePath(cuesPath));
}
