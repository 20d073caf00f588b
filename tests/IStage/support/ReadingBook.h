#pragma once
// A stand-in for the book engine as the story-text nodes and the stage
// context see it: a reading position, story texts by (page, level, spread),
// and a record of every call that reaches the book.
#include "DataBase/SpreadResource.h"
#include "DataBase/StoryText.h"
#include "IStage/ISActiveWord.h"
#include "IStage/ISBookServices.h"
#include "IStage/ISReadingServices.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace stagetest {

struct ReadingBook : IStage::ISReadingServices, IStage::ISBookServices {
  int spread = 0, page = 0, readMode = 0, readLevel = 0;
  const PageResource* currentPage = nullptr;
  std::map<std::tuple<int, int, int>, const StoryText*> texts;  // (page, level, spread)
  std::set<std::string> ptaWords;
  std::vector<std::string> calls;  // "event OnWordClick 0", "play cat", ...

  ReadingBook() {
    IStage::ISSetReadingServices(this);
    IStage::ISSetBookServices(this);
  }
  ~ReadingBook() override {
    IStage::ISSetReadingServices(nullptr);
    IStage::ISSetBookServices(nullptr);
  }

  int GetCurrentSpreadIndex() const override { return spread; }
  int GetCurrentPageIndex() const override { return page; }
  int GetReadMode() const override { return readMode; }
  int GetReadLevel() const override { return readLevel; }
  const PageResource* GetCurrentPage() const override { return currentPage; }
  const StoryText* GetStoryText(int p, int level, int s) override {
    calls.push_back("text " + std::to_string(p) + " " + std::to_string(level) + " " + std::to_string(s));
    auto it = texts.find({p, level, s});
    return it == texts.end() ? nullptr : it->second;
  }
  bool GetPTAWord(const std::string& word) override { return ptaWords.count(word) != 0; }
  void PlayVDWord(const std::string& word) override { calls.push_back("vd " + word); }
  void CheckBadge(int type, const char* argument) override {
    calls.push_back("badge " + std::to_string(type) + " " + argument);
  }
  void PlayTappedWord(ISActiveWord* word) override { calls.push_back("play " + word->GetText()); }
  void SavePlbDatabase() override { calls.push_back("save words"); }
  void UpdateLevelingToArchive() override { calls.push_back("save levelling"); }

  std::string GetBookName() const override { return "Tale"; }
  std::string GetLanguage() const override { return "en"; }
  void SendSpreadEvent(const char* name, int value) override {
    calls.push_back(std::string("event ") + name + " " + std::to_string(value));
  }
};

// A story text of the given words (flags per word, 0 when not given) in a
// box at (x, y).
inline StoryText storyText(const std::vector<std::pair<std::string, unsigned>>& words, float x, float y, float w,
                           float h) {
  StoryText t;
  for (const auto& [text, flags] : words) {
    Word word;
    word.m_text = text;
    word.m_flags = flags;
    t.m_words.push_back(word);
    t.m_text += text;
  }
  t.m_position = {x, y};
  t.m_size = {w, h};
  return t;
}

}  // namespace stagetest
