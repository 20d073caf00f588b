#pragma once
// The word collection: the book's collectable words with their sound cues and
// per-player lock states, per-letter cues for locked and unlocked letters and
// two shared sounds. One process-wide instance, loaded once from a data-tree
// text file; the lock states live in the player's save file and reach it
// through a provider that the archive registers.
#include <map>
#include <string>
#include <vector>

#include "data_tree/datatree.h"

struct PLBWord {
  std::string m_sequence;  // sound-cue name of the word
  std::string m_name;      // the word itself
  bool m_locked = true;
};

struct PLBLetter {
  std::string m_unlockedSequence;
  std::string m_lockedSequence;
  char m_letter = 0;
};

class PlimbWordBase {
public:
  PlimbWordBase();
  ~PlimbWordBase();
  PlimbWordBase(const PlimbWordBase&) = delete;
  PlimbWordBase& operator=(const PlimbWordBase&) = delete;

  // Inserts the letter under its byte unless that key is taken; the
  // collection owns it either way (a refused letter is deleted).
  void addPlbLetter(PLBLetter* letter);
  // Deletes every word and letter and the parsed file; the shared sounds are
  // cleared. The collection is then as before loading.
  void clear();

  std::map<char, PLBLetter*> m_letterMap;
  std::multimap<char, PLBWord*> m_wordMap;
  dt_datatree_d* m_document = nullptr;
  std::string m_selectorSound;
  std::string m_bgTouchSound;
};

extern PlimbWordBase gPLBWordBase;

// Where saved lock states live: the word list of the player archive's
// miscellaneous record (created there when missing). The archive registers
// the provider; without one no state is read and saving keeps nothing.
using PlbSavedWordsProvider = std::vector<PLBWord>* (*)();
void setPlbSavedWordsProvider(PlbSavedWordsProvider provider);

bool loadPlbDatabase(const char* path);
bool savePlbDatabase();
PLBWord* findPlbWord(const std::string& name);
void getPlbWordList(std::vector<PLBWord*>& out, char letter);
PLBLetter* getPlbLetter(char letter);
const char* getSelectorSound();
const char* getBackGoundSound();
bool setPlbWordLocked(const std::string& name, bool locked);
void setAllPlbWordLocked(bool locked);
void _initPLBWord(PLBWord* word, const char* name, bool locked, const char* sequence);
