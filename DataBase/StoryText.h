#pragma once
// Story texts: tables of page and interface texts, each already split into
// words with per-word flags, narration times and pronunciation keys, plus the
// geometry of its text box. A table is read from a binary ".stb" file and is
// read-only afterwards. The word splitter turns plain UTF-8 text into words at
// run time.
#include <map>
#include <string>
#include <vector>

#include "DataBase/TextCase.h"
#include "GEBase/Math/tMath.h"

// Word flags.
enum : unsigned {
  kWordInCollection = 1,
  kWordPictureDictionary = 4,
  kWordLineBreak = 8,
  kWordSeparator = 16,
};

struct Word {
  Word() = default;
  Word(const Word&) = default;
  Word& operator=(const Word&) = default;
  ~Word() = default;

  std::string m_text;
  float m_time = 0.0f;  // seconds into the page's narration; -1 = none
  unsigned m_flags = 0;
  std::string m_extra;
  std::string m_pronunciation;
};

struct StoryText {
  StoryText() = default;
  StoryText(const StoryText&) = default;
  StoryText& operator=(const StoryText&) = default;
  ~StoryText() = default;
  // Builds an entry from its authored parts: the text, the narration times
  // (";"-separated, one per word), the word attributes (";"-separated per
  // word, each ","-separated: "VD:True" marks a picture-dictionary word,
  // "VPW:key" gives the pronunciation key) and the box geometry
  // ("X:..,Y:..,Width:..,Height:.."). Any of them may be null.
  StoryText(const char* text, const char* times, const char* attributes, const char* geometry);

  std::vector<Word> m_words;
  int m_timedWordCount = 0;
  tMath::tVector<float, 2> m_position{-1.0f, -1.0f};
  tMath::tVector<float, 2> m_size{-1.0f, -1.0f};
  std::string m_text;
};

struct StoryTextDatabase {
  std::map<std::string, StoryText, compare_case_insensitive<std::string>> m_entries;
  bool m_dirty = false;
  int m_leading = 0;
};

// Loads the ".stb" file that belongs to `path` (its extension replaced by
// ".stb"); null when the file cannot be read or is damaged anywhere.
StoryTextDatabase* openStoryText(const char* path);
// The same from bytes already in memory.
StoryTextDatabase* openStoryTextFromMemory(const void* data, size_t size);
void closeStoryText(StoryTextDatabase* db, const char* path);
void saveStoryText(StoryTextDatabase* db, const char* path);
StoryText* getStoryText(StoryTextDatabase* db, const std::string& key);
StoryText* getStoryTextWithWildcard(StoryTextDatabase* db, const std::string& pattern);
void setStoryTextDirty(StoryTextDatabase* db, bool dirty);
bool getStoryTextDirty(StoryTextDatabase* db);
int getStoryTextLeading(StoryTextDatabase* db);
void setStoryTextLeading(StoryTextDatabase* db, int leading);

void setStoryTextPosition(StoryText* entry, const tMath::tVector<float, 2>& position);
void setStoryTextSize(StoryText* entry, const tMath::tVector<float, 2>& size);
tMath::tVector<float, 2> getStoryTextPosition(const StoryText* entry);
void setStoryTextContent(StoryText* entry, const char* text);

// Splits UTF-8 text into words and separators; replaces the words of `out`,
// resets its count, position and size, and leaves its text alone.
void initStoryText(const std::string& text, StoryText& out);
// True for the code points that end a word.
bool isWordSpliter(unsigned codePoint);

bool isVisualDictionary(const std::string& word);
std::vector<std::string>& getVisualDictionaryList();
const std::string& getStoryTextFilter();

// The ".stb" form of a table, as openStoryText reads it: the leading word,
// then the entries in the order given.
std::vector<unsigned char> encodeStoryTextFile(int leading,
                                               const std::vector<std::pair<std::string, StoryText>>& entries);
