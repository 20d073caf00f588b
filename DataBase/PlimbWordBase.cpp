/*
 * Keeps the collectable words and the letter sound cues in memory and answers lookups on them.
 * loadPlbDatabase empties the shared collection, parses the file and sorts its items into words,
 * letter cues and two shared sounds. Lock states travel through the registered provider: they are
 * read in while words are built and merged back by savePlbDatabase. The collection owns its words
 * and letters, so pointers handed out by the lookups end with the next clear or load.
 */
#include "DataBase/PlimbWordBase.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "DataBase/DataTreeText.h"
#include "DataBase/TextCase.h"
#include "GEBase/Assert.h"
#include "GEBase/ContentPath.h"
#include "GEBase/Trace.h"
#include "data_tree/dt_wrappers.h"

namespace {

// The word collection, read whole: a file beyond this is not one.
constexpr std::size_t kMaxCollectionBytes = 16u << 20;

// Values of the "Component" member.
const char* const sWordType = "word";  // a substring: "sightword" is a word too
const char* const sWordLocked = "locked";
const char* const sWordUnlocked = "unlocked";
const char* const sTNR = "tnr";
const char* const sSelector = "selector";
const char* const sBgTouch = "bg_touch";

PlbSavedWordsProvider gSavedWords = nullptr;

// Stores the error for the capture held by loadPlbDatabase, whose refusal trace quotes it.
void _on_parse_error(uint32_t code, const char* message, const char* text, uint32_t row, uint32_t col) {
  dt::ParseErrorCapture::keep(code, message, row, col);
  GE_TRACE(__FILE__, "Parsing error.\nError code: %d, error message: %s\nRow: %d, col: %d\nText: %s...\n", (int)code,
           message ? message : "", (int)row, (int)col, text ? text : "");
}

// Upper case first character, so "bear" and "Bear" both file under 'B'; getPlbWordList folds its
// letter the same way, and the two must agree.
char wordKey(const std::string& name) { return textcase::upper(name.empty() ? '\0' : name[0]); }

// Names compare as whole texts with A-Z folded; a zero byte ends a name, as it
// would in a C string.
bool sameName(const std::string& a, const std::string& b) {
  return textcase::equalIgnoringCase(a.c_str(), b.c_str());
}

// The locked and unlocked cues of a letter come as separate items, in either order, and both must
// land in one PLBLetter. The key was just found free, so addPlbLetter keeps the new object and the
// returned pointer stays valid. Bytes are not folded: 'a' and 'A' are two letters.
PLBLetter* letterFor(char c) {
  auto it = gPLBWordBase.m_letterMap.find(c);
  if (it != gPLBWordBase.m_letterMap.end()) return it->second;
  PLBLetter* letter = new PLBLetter();
  letter->m_letter = c;
  gPLBWordBase.addPlbLetter(letter);
  return letter;
}

void _load_walk_array_elements(dt_datatree_d* d, dt_array_d*, dt_value_d* element, uint32_t) {
  dt_object_d* o = dbtree::asObject(element);
  if (!o) return;  // only objects describe items
  const std::string component = dbtree::valueAsText(d, dbtree::member(d, o, "Component"));
  const std::string desc = dbtree::valueAsText(d, dbtree::member(d, o, "ItemDesc"));
  const std::string itemName = dbtree::valueAsText(d, dbtree::member(d, o, "ItemName"));
  const std::string sequence = dbtree::valueAsText(d, dbtree::member(d, o, "Sequence"));

  if (component.find(sWordType) != std::string::npos) {
    PLBWord* word = new PLBWord();
    _initPLBWord(word, desc.c_str(), true, sequence.c_str());
    // The word starts locked and takes the state of the first saved word whose name matches
    // exactly, case included, unlike findPlbWord.
    if (std::vector<PLBWord>* saved = gSavedWords ? gSavedWords() : nullptr) {
      for (const PLBWord& s : *saved) {
        if (s.m_name == desc) {
          word->m_locked = s.m_locked;
          break;
        }
      }
    }
    // An empty name has no first character to file under; the word is not in the map yet, so it
    // has to be deleted here.
    if (word->m_name.empty()) {
      delete word;
      return;
    }
    gPLBWordBase.m_wordMap.emplace(wordKey(word->m_name), word);  // after words of the same key
  } else if (component == sWordLocked) {
    letterFor(desc.empty() ? '\0' : desc[0])->m_lockedSequence = sequence;
  } else if (component == sWordUnlocked) {
    letterFor(desc.empty() ? '\0' : desc[0])->m_unlockedSequence = sequence;
  } else if (component == sTNR) {
    if (itemName == sSelector)
      gPLBWordBase.m_selectorSound = sequence;
    else if (itemName == sBgTouch)
      gPLBWordBase.m_bgTouchSound = sequence;
  }
}

}  // namespace

PlimbWordBase gPLBWordBase;

PlimbWordBase::PlimbWordBase() { dt_create_datatree(&m_document, _on_parse_error); }

PlimbWordBase::~PlimbWordBase() {
  clear();
  if (m_document) dt_destroy_datatree(m_document);
  m_document = nullptr;
}

void PlimbWordBase::addPlbLetter(PLBLetter* letter) {
  if (!letter) return;
  if (!m_letterMap.emplace(letter->m_letter, letter).second) delete letter;
}

// The document object itself stays, emptied, so that the next load can fill it again.
void PlimbWordBase::clear() {
  for (auto& w : m_wordMap) delete w.second;
  m_wordMap.clear();
  for (auto& l : m_letterMap) delete l.second;
  m_letterMap.clear();
  m_selectorSound.clear();
  m_bgTouchSound.clear();
  if (m_document) dt_unload_datatree(m_document);
}

void setPlbSavedWordsProvider(PlbSavedWordsProvider provider) { gSavedWords = provider; }

// Lock changes not yet passed to savePlbDatabase are lost here, since the words are rebuilt from
// the file and the saved list.
bool loadPlbDatabase(const char* path) {
  // A second load replaces the first instead of adding to it.
  gPLBWordBase.clear();
  dt::ParseErrorCapture error;
  // Read through the door; the data tree is given the text.
  std::vector<unsigned char> text;
  const bool read = path && contentpath::readFile(path, text, kMaxCollectionBytes);
  if (read) text.push_back('\0');
  if (!gPLBWordBase.m_document || !read ||
      dt_load_datatree_string(gPLBWordBase.m_document, reinterpret_cast<const char*>(text.data())) != DT_OK) {
    GE_TRACE(__FILE__, "Load PLB database failed, please check the file name!!\n");
    GE_TRACE(__FILE__, "word collection %s refused: %s", path ? path : "(none)",
             error.what().empty() ? "it cannot be read" : error.what().c_str());
    gPLBWordBase.clear();
    return false;
  }
  dt_datatree_d* d = gPLBWordBase.m_document;
  dt_array_d* items = dbtree::asArray(dt_root_value(d));
  if (!items) {
    GE_TRACE(__FILE__, "Invalid dt_array_t value");
    GE_TRACE(__FILE__, "word collection %s refused: it is not a list of items", path);
    gPLBWordBase.clear();
    return false;
  }
  dt_foreach_array_elem(d, items, _load_walk_array_elements);
  return true;
}

// Merges unlocks into the provider's list; that list is not written to disk here. A word locked
// now but saved as unlocked stays unlocked there, while an unlocked word missing from the list is
// appended. Having no list to fill counts as success.
bool savePlbDatabase() {
  std::vector<PLBWord>* saved = gSavedWords ? gSavedWords() : nullptr;
  if (!saved) return true;
  for (auto& entry : gPLBWordBase.m_wordMap) {
    const PLBWord* word = entry.second;
    if (word->m_locked) continue;  // an unlocked state once saved is never taken back
    bool found = false;
    for (PLBWord& s : *saved) {
      if (s.m_name == word->m_name) {
        s.m_locked = false;
        found = true;
        break;
      }
    }
    if (!found) {
      PLBWord copy;
      _initPLBWord(&copy, word->m_name.c_str(), false, word->m_sequence.c_str());
      saved->push_back(copy);
    }
  }
  return true;
}

// Walks the map in key order; of several words with the same name, the one loaded first is
// returned.
PLBWord* findPlbWord(const std::string& name) {
  for (auto& entry : gPLBWordBase.m_wordMap)
    if (sameName(entry.second->m_name, name)) return entry.second;
  return nullptr;
}

// Words come in the order they were loaded. The list is emptied first, so a letter without words
// gives an empty one.
void getPlbWordList(std::vector<PLBWord*>& out, char letter) {
  out.clear();
  auto range = gPLBWordBase.m_wordMap.equal_range(textcase::upper(letter));
  for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
}

// Looks up the byte as given: unlike getPlbWordList, 'b' does not find 'B'.
PLBLetter* getPlbLetter(char letter) {
  auto it = gPLBWordBase.m_letterMap.find(letter);
  return it == gPLBWordBase.m_letterMap.end() ? nullptr : it->second;
}

const char* getSelectorSound() { return gPLBWordBase.m_selectorSound.c_str(); }
const char* getBackGoundSound() { return gPLBWordBase.m_bgTouchSound.c_str(); }

// Changes the collection alone; the saved list follows at the next savePlbDatabase, and then for
// unlocks only.
bool setPlbWordLocked(const std::string& name, bool locked) {
  PLBWord* word = findPlbWord(name);
  if (!word) return false;
  word->m_locked = locked;
  return true;
}

void setAllPlbWordLocked(bool locked) {
  for (auto& entry : gPLBWordBase.m_wordMap) entry.second->m_locked = locked;
}

void _initPLBWord(PLBWord* word, const char* name, bool locked, const char* sequence) {
  GE_ASSERT_MSG(word, "_plbWord", __FILE__, __LINE__);
  word->m_name = name ? name : "";
  word->m_locked = locked;
  word->m_sequence = sequence ? sequence : "";
}
