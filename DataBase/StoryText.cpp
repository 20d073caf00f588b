/*
 * Turns authored text into lists of flagged words and keeps tables of such texts in a binary form.
 * initStoryText cuts the text with tokenize, and the StoryText constructor then adds times,
 * attributes and geometry to the result. Both open functions go through readDatabase, whose field
 * order must stay equal to that of encodeStoryTextFile. The separator table and the
 * picture-dictionary list are shared by the whole process; the list grows as texts are
 * constructed. saveStoryText and setStoryTextContent do nothing.
 */
#include "DataBase/StoryText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "DataBase/PlimbWordBase.h"
#include "DataBase/StrictReader.h"
#include "GEBase/BinaryAccess.h"
#include "GEBase/File.h"
#include "GEBase/Trace.h"
#include "GEBase/tUtils.h"
#include "GERender/FTFont.h"
#include "GeneralLibrary/ConfigSystem/NumberText.h"

namespace {

std::string _storyTextFilter = ",.?@#$%!;| \"()<>:{}[]+";
// Words marked for the picture dictionary by the texts constructed so far, each added once by the
// constructor. getVisualDictionaryList hands out this very list, so a caller can change it.
std::vector<std::string> _VDDatabase;

// Ends of words: blanks, controls and the ASCII and full-width punctuation of
// sentences.
unsigned _spliters[] = {0x20,   0x00,   0x09,   0x0D,   0x0A,   '|',    ',',    '.',
                        '?',    '!',    ':',    ';',    0xFE50, 0xFE52, 0xFE54, 0xFE55,
                        0xFE56, 0xFE57, 0xFF01, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F};
bool _spliterSorted = false;

constexpr wchar_t kLineFeed = L'\n';

// ASCII only: a letter of any other alphabet ends a word and goes into a separator token, as does
// the apostrophe when no ASCII letter follows it.
bool isLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// Characters that stand for a line break in authored text.
bool isBreak(wchar_t c) { return c == L'\t' || c == L'\r' || c == L'|'; }
bool isApostrophe(wchar_t c) { return c == 0x27 || c == 0x2019; }

// Cuts code points into word, number, line-break and separator tokens.
std::vector<std::wstring> tokenize(const std::wstring& cp) {
  // The first character picks the kind of token, and its branch takes at least that character, so
  // the loop ends and no token is empty; initStoryText relies on this when it looks at token[0].
  // "Don't stop|12" gives "Don't", " ", "stop", a line feed and "12".
  std::vector<std::wstring> tokens;
  const size_t n = cp.size();
  size_t i = 0;
  while (i < n) {
    const wchar_t c = cp[i];
    std::wstring token;
    if (isLetter(c)) {
      while (i < n) {
        const wchar_t d = cp[i];
        // An apostrophe belongs to the word only when a letter follows: "dogs' tails" gives
        // "dogs", "' " and "tails". Digits do not join, so "A4" becomes two tokens.
        const bool joins = isLetter(d) || d == L'&' || d == L'*' || d == L'-' ||
                           (isApostrophe(d) && i + 1 < n && isLetter(cp[i + 1]));
        if (!joins || isWordSpliter((unsigned)d)) break;
        // Inside a word & and * stand for a blank and a full stop, which would themselves end it:
        // "New&York" becomes the single word "New York", and "Mr*" becomes "Mr.".
        token.push_back(d == L'&' ? L' ' : d == L'*' ? L'.' : d);
        ++i;
      }
    } else if (isDigit(c)) {
      while (i < n && isDigit(cp[i])) token.push_back(cp[i++]);
    } else if (isBreak(c)) {
      // The three break characters all become a line feed, so initStoryText has one value to test.
      token.push_back(kLineFeed);
      ++i;
    } else {
      while (i < n && !isLetter(cp[i]) && !isDigit(cp[i]) && !isBreak(cp[i])) token.push_back(cp[i++]);
    }
    tokens.push_back(token);
  }
  return tokens;
}

std::string toUtf8(std::wstring token) {
  char* utf8 = nullptr;
  // The converter allocates the buffer; the text is copied out before free releases it.
  FTF_Unicode2UTF8(&token[0], (unsigned)token.size(), &utf8);
  std::string text(utf8 ? utf8 : "");
  std::free(utf8);
  return text;
}

std::string withoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

// Applies "X:..,Y:..,Width:..,Height:.." to the entry; a text of any other
// form changes nothing.
void applyGeometry(StoryText& entry, const char* geometry) {
  std::vector<std::string> items;
  // Blanks go first so that "X: 10, Y: 20" yields the bare keys compared below.
  tSplitA(withoutBlanks(geometry).c_str(), ",", items);
  if (items.size() != 4) {
    GE_TRACE(__FILE__, "Story text geometry ignored: %s\n", geometry);
    return;
  }
  // All values are collected before one is applied, so a malformed third item leaves the entry
  // untouched. Keys are matched by name, so their order is free; an unknown key is passed over.
  std::vector<std::pair<std::string, float>> values;
  for (const std::string& item : items) {
    std::vector<std::string> kv;
    tSplitA(item.c_str(), ":", kv);
    if (kv.size() != 2) {
      GE_TRACE(__FILE__, "Story text geometry ignored: %s\n", geometry);
      return;
    }
    values.emplace_back(kv[0], (float)parseDecimalReal(kv[1].c_str()));
  }
  for (const auto& kv : values) {
    if (kv.first == "X") entry.m_position.x = kv.second;
    else if (kv.first == "Y") entry.m_position.y = kv.second;
    else if (kv.first == "Width") entry.m_size.x = kv.second;
    else if (kv.first == "Height") entry.m_size.y = kv.second;
  }
}

// Smallest records of the file: an entry of empty strings and no words, and
// a separator word of an empty text.
constexpr unsigned kMinEntryBytes = 4 + 4 + 4 + 16 + 4;
// The flags and the length of an empty text. A spoken word is longer, so this is the lower bound
// for both kinds; keep it in step with the fields encodeStoryTextFile writes.
constexpr unsigned kMinWordBytes = 4 + 4;

// Reads the leading and the entry count, then for each entry its key, text, timed count, position,
// size and words. The caller owns the result and releases it with closeStoryText; a failed read
// gives null.
StoryTextDatabase* readDatabase(StrictReader& in) {
  StoryTextDatabase* db = new StoryTextDatabase();
  std::uint32_t leading = 0;
  std::uint32_t entries = 0;
  in >> leading;
  in.count(entries, kMinEntryBytes);
  db->m_leading = (int)leading;
  std::string key;
  for (std::uint32_t e = 0; e < entries && in.ok(); ++e) {
    in >> key;
    if (!in.ok()) break;
    // Each entry is read where the table keeps it. Keys equal but for A-Z
    // case: the later content wins, the first spelling stays. A damaged file
    // is dropped whole, so an entry left half read is never seen.
    auto placed = db->m_entries.try_emplace(key);
    StoryText& entry = placed.first->second;
    // A repeated key starts from a fresh entry. Otherwise resize would keep the earlier words, and
    // a separator, which reads no extra or pronunciation, would show theirs.
    if (!placed.second) entry = StoryText();
    std::uint32_t words = 0;
    in >> entry.m_text >> entry.m_timedWordCount >> entry.m_position.x >> entry.m_position.y >> entry.m_size.x >>
        entry.m_size.y;
    in.count(words, kMinWordBytes);
    // Resized only after the count has been accepted, so a damaged count never sets the size of
    // the allocation.
    if (in.ok()) entry.m_words.resize(words);
    for (std::uint32_t w = 0; w < words && in.ok(); ++w) {
      Word& word = entry.m_words[w];
      in >> word.m_flags >> word.m_text;
      // A separator has no time, extra or pronunciation in the file. Reading them anyway would put
      // every later field out of step.
      if (word.m_flags & kWordSeparator)
        word.m_time = -1.0f;
      else
        in >> word.m_time >> word.m_extra >> word.m_pronunciation;
    }
  }
  if (!in.ok()) {
    delete db;
    return nullptr;
  }
  return db;
}

}  // namespace

bool isWordSpliter(unsigned codePoint) {
  const size_t n = sizeof(_spliters) / sizeof(_spliters[0]);
  // binary_search needs ascending order and the table is not written that way, so the first call
  // sorts it. New code points can therefore be added anywhere in the list.
  if (!_spliterSorted) {
    std::sort(_spliters, _spliters + n);
    _spliterSorted = true;
  }
  return std::binary_search(_spliters, _spliters + n, codePoint);
}

void initStoryText(const std::string& text, StoryText& out) {
  std::wstring cp;
  FTF_UFT8ToUnicode(text.c_str(), cp);
  std::vector<Word> words;
  for (const std::wstring& token : tokenize(cp)) {
    Word word;
    // A break is a flag on the word before it, and several in a row set the same flag. Only a
    // break at the very start becomes an entry of its own: "|One||Two" gives a line-feed
    // separator, "One" with the break flag, and "Two".
    if (token[0] == kLineFeed) {
      if (!words.empty()) {
        words.back().m_flags |= kWordLineBreak;
        continue;
      }
      word.m_flags = kWordLineBreak | kWordSeparator;
    } else if (!isLetter(token[0]) && !isDigit(token[0])) {
      word.m_flags = kWordSeparator;
    }
    word.m_text = toUtf8(token);
    if (findPlbWord(word.m_text)) word.m_flags |= kWordInCollection;
    words.push_back(word);
  }
  out.m_words.swap(words);
  out.m_timedWordCount = 0;
  out.m_position = {-1.0f, -1.0f};
  out.m_size = {-1.0f, -1.0f};
}

// Item i of times and of attributes belongs to the i-th word that is not a separator. For "Hi,
// Tom" with times "0.5;1.2", Hi gets 0.5 and Tom 1.2, while ", " is skipped and stays at -1.
// Surplus items are ignored, and words without an item keep -1.
StoryText::StoryText(const char* text, const char* times, const char* attributes, const char* geometry) {
  std::string plain;
  // Raw line ends are removed without a blank in their place, so they neither break the line nor
  // part words; tab and | still reach tokenize as breaks.
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != '\n' && *p != '\r') plain += *p;
  initStoryText(plain, *this);

  // These point into m_words, so that vector must not grow or be replaced from here on.
  std::vector<Word*> spoken;  // the words proper, in text order
  for (Word& w : m_words) {
    w.m_time = -1.0f;
    if (!(w.m_flags & kWordSeparator)) spoken.push_back(&w);
  }

  std::vector<std::string> timeItems;
  tSplitA(times, ";", timeItems);
  for (size_t i = 0; i < spoken.size() && i < timeItems.size(); ++i) {
    const char* item = timeItems[i].c_str();
    const char* end = item;
    spoken[i]->m_time = (float)parseDecimalReal(item, &end);
    // Leftover characters are only traced; the number read before them is kept.
    if (*end) GE_TRACE(__FILE__, "Float convertion failed.\n");
  }

  // Empty attribute items are kept: item i belongs to word i.
  std::vector<std::string> attributeItems;
  tSplitKeepingEmpty(attributes, ';', attributeItems);
  for (size_t i = 0; i < spoken.size() && i < attributeItems.size(); ++i) {
    std::vector<std::string> texts;
    tSplitA(attributeItems[i].c_str(), ",", texts);
    for (const std::string& a : texts) {
      // Both parts are searched for anywhere in the item, so "VD:True" matches.
      if (a.find("VD") != std::string::npos && a.find("True") != std::string::npos) {
        spoken[i]->m_flags |= kWordPictureDictionary;
        if (!isVisualDictionary(spoken[i]->m_text)) _VDDatabase.push_back(spoken[i]->m_text);
      } else if (a.find("VPW") != std::string::npos) {
        std::vector<std::string> pieces;
        tSplitA(a.c_str(), ":", pieces);
        // The piece after the first colon, without its blanks: "VPW:h e" gives "he".
        if (pieces.size() >= 2) spoken[i]->m_pronunciation = withoutBlanks(pieces[1]);
      }
    }
  }

  // Has to follow initStoryText, which sets position and size to -1.
  if (geometry) applyGeometry(*this, geometry);
}

StoryTextDatabase* openStoryText(const char* path) {
  if (!path) return nullptr;
  const std::string stb = replaceLastExtension(path, ".stb");
  StrictReader in;
  if (!in.load(stb)) {
    // A book without this file has no such texts; one that is there but
    // cannot be read is said.
    if (File::isFileExist(stb.c_str()))
      GE_TRACE("DataBase/StoryText", "Story text file %s refused: it cannot be read", stb.c_str());
    return nullptr;
  }
  StoryTextDatabase* db = readDatabase(in);
  if (!db)
    GE_TRACE("DataBase/StoryText", "Story text file %s refused: damaged (a count or a text runs past its end)",
             stb.c_str());
  return db;
}

// Unlike openStoryText, this writes no trace of its own when the data is damaged; the caller sees
// only null.
StoryTextDatabase* openStoryTextFromMemory(const void* data, size_t size) {
  StrictReader in;
  in.loadFromMemory(data, size);
  return readDatabase(in);
}

void closeStoryText(StoryTextDatabase* db, const char*) { delete db; }

void saveStoryText(StoryTextDatabase*, const char*) {}

// The result points into the table and is gone once closeStoryText deletes the database.
StoryText* getStoryText(StoryTextDatabase* db, const std::string& key) {
  if (!db) return nullptr;
  auto it = db->m_entries.find(key);
  return it == db->m_entries.end() ? nullptr : &it->second;
}

StoryText* getStoryTextWithWildcard(StoryTextDatabase* db, const std::string& pattern) {
  if (!db) return nullptr;
  // Walks the table in its own order and returns the first match, so a pattern that fits several
  // keys yields just one of them.
  for (auto& entry : db->m_entries)
    if (MatchWildcard(entry.first.c_str(), pattern.c_str())) return &entry.second;
  return nullptr;
}

// Needs a database, as do the two leading functions; only the getter of this flag accepts null.
void setStoryTextDirty(StoryTextDatabase* db, bool dirty) { db->m_dirty = dirty; }
bool getStoryTextDirty(StoryTextDatabase* db) { return db ? db->m_dirty : false; }
int getStoryTextLeading(StoryTextDatabase* db) { return db->m_leading; }
void setStoryTextLeading(StoryTextDatabase* db, int leading) { db->m_leading = leading; }

void setStoryTextPosition(StoryText* entry, const tMath::tVector<float, 2>& position) {
  if (entry) entry->m_position = position;
}
void setStoryTextSize(StoryText* entry, const tMath::tVector<float, 2>& size) {
  if (entry) entry->m_size = size;
}
tMath::tVector<float, 2> getStoryTextPosition(const StoryText* entry) {
  // Null gives 0,0, which differs from the -1,-1 of a text without geometry.
  return entry ? entry->m_position : tMath::tVector<float, 2>{0.0f, 0.0f};
}
void setStoryTextContent(StoryText*, const char*) {}

bool isVisualDictionary(const std::string& word) {
  return std::find(_VDDatabase.begin(), _VDDatabase.end(), word) != _VDDatabase.end();
}
std::vector<std::string>& getVisualDictionaryList() { return _VDDatabase; }
const std::string& getStoryTextFilter() { return _storyTextFilter; }

std::vector<unsigned char> encodeStoryTextFile(int leading,
                                               const std::vector<std::pair<std::string, StoryText>>& entries) {
  // The writing side of readDatabase. The casts fix the counts at 32 bits, whatever the width of
  // size_t.
  BinaryAccess::Writer out;
  out << leading << (std::uint32_t)entries.size();
  for (const auto& e : entries) {
    const StoryText& t = e.second;
    out << e.first << t.m_text << t.m_timedWordCount << t.m_position.x << t.m_position.y << t.m_size.x
        << t.m_size.y << (std::uint32_t)t.m_words.size();
    for (const Word& w : t.m_words) {
      out << w.m_flags << w.m_text;
      if (!(w.m_flags & kWordSeparator)) out << w.m_time << w.m_extra << w.m_pronunciation;
    }
  }
  // Copied out because the writer's buffer ends with this function.
  return std::vector<unsigned char>(out.GetData(), out.GetData() + out.GetPos());
}
