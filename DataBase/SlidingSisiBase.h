#pragma once
// The sliding-phoneme database: for each word a book can sound out letter by
// letter, the recording of the whole word, its letters in order with their
// own recordings, silent letters and attached letters, and further
// recordings. Authored as an XML cue file; a binary ".sldb" cache of the same
// base name is read instead when it is present and valid.
#include <map>
#include <string>
#include <vector>

#include "GEBase/Rflx/Rflx.h"

class StrictReader;
class TiXmlDocument;

struct _audioSeqPkg {
  int volume = 255;  // engine volume 0..255
  std::string filePath;
};

class SlidingPhoneme : public rflx::RttiBind<SlidingPhoneme, rflx::RflxObject> {
  RFLX_CLASS(SlidingPhoneme)
  RFLX_PROPERTIES(SlidingPhoneme, RFLX_PROP(name), RFLX_PROP(fileName), RFLX_PROP(volume),
                  RFLX_PROP(bSlidingSilence), RFLX_PROP(attached), RFLX_PROP(numOfAttached))

  // The audio base path of the book followed directly by the file name.
  static std::string getFilePath(const std::string& fileName);

  std::string name;
  std::string fileName;
  rflx::FArray<unsigned char, 4> attached;
  unsigned char numOfAttached = 0;
  unsigned char index = 255;  // 255: unset
  unsigned char volume = 0;
  bool bSlidingSilence = false;
  std::vector<_audioSeqPkg> audioSeqPkgs;
};

class SlidingWord : public rflx::RttiBind<SlidingWord, rflx::RflxObject> {
  RFLX_CLASS(SlidingWord)
  RFLX_PROPERTIES(SlidingWord, RFLX_PROP(name), RFLX_PROP(countOfLetters), RFLX_PROP(letterList),
                  RFLX_PROP(wordAudio))

  SlidingWord() = default;
  // A word owns its letters, so a copy never shares them: copying makes an
  // empty word and assigning leaves the target as it was.
  SlidingWord(const SlidingWord&) : SlidingWord() {}
  SlidingWord& operator=(const SlidingWord&) { return *this; }
  ~SlidingWord() { clear(); }

  const SlidingPhoneme* findSilentLetter() const;
  const SlidingPhoneme* findPhonemeByIndex(int index) const;
  bool findAttachPhoneme(int index, std::vector<int>& out) const;
  void clear();

  std::string name;
  int countOfLetters = 0;
  std::vector<SlidingPhoneme*> letterList;
  SlidingPhoneme wordAudio;
  bool sightWord = false;
  std::vector<_audioSeqPkg> audioSeqPkgs;
};

class SlidingSisiBase : public rflx::RttiBind<SlidingSisiBase, rflx::RflxObject> {
  RFLX_CLASS(SlidingSisiBase)
  RFLX_PROPERTIES(SlidingSisiBase, RFLX_PROP(mSlidingWords))

  // The version of the cache layout this build reads and writes.
  static constexpr int kCacheVersion = 5;

  SlidingSisiBase() = default;
  SlidingSisiBase(const SlidingSisiBase&) = delete;
  SlidingSisiBase& operator=(const SlidingSisiBase&) = delete;
  ~SlidingSisiBase() { close(); }

  // The cache when it is valid, else the XML file at cuesPath.
  bool load(const std::string& cuesPath);
  bool loadFromBin(const std::string& cuesPath);
  bool saveToBin(const std::string& cuesPath);
  void close();
  bool getSlidingWord(const std::string& word, const SlidingWord*& out) const;

  // The same readers over bytes already in memory (the cache, the XML text).
  bool loadFromBinMemory(const void* data, size_t size);
  bool loadFromXmlMemory(const void* data, size_t size);
  // The ".sldb" file that belongs to a cue path.
  static std::string cachePath(const std::string& cuesPath);

  int mVersion = 0;
  std::string mName;
  std::map<std::string, SlidingWord*> mSlidingWords;

private:
  void readXml(TiXmlDocument& doc);
  // `file` names the cache in the traces.
  bool readCache(StrictReader& in, const std::string& file);
};

// Where the audio base path comes from: the book's name and language code,
// which the book engine knows. The engine registers the source at start-up.
using BookIdentitySource = void (*)(std::string& bookName, std::string& language);
void setSlidingBookIdentitySource(BookIdentitySource source);
// The title finds the audio base path once per process; this forgets it, so
// the next getFilePath reads the configuration again (a fresh process does).
void forgetSlidingAudioBasePath();
