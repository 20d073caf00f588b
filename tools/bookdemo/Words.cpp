// The words of the read-aloud pages (Meadow1, River1 and the story's end) as
// the book's word collection, and how each is sounded out when a child taps
// it: letter group by letter group (its phoneme lit while it sounds), then
// the whole word.
//
// One cue file serves both readers of sequencer package 3: its "Sequence"
// elements are the tapped words' cues ("SISI_<word>") that the sequencer
// plays (from the ".cub" written beside it), its "WordSpell" elements the
// sliding-phoneme database, which the engine reads from the ".sldb" cache
// written beside it by the database's own writer. The collection itself is
// a data-tree file written by the data tree's writer.
#include "BookDemo.h"
#include "DataBase/SlidingSisiBase.h"
#include "data_tree/datatree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bookdemo {

namespace {

namespace fs = std::filesystem;

const char kAudio[] = "Data/DemoBook/Audio/";
const char kCueFile[] = "Phonemes_%s.xml";
const char kCollection[] = "Data/%s/Words/Collection.dt";

// A letter group of a word and the sound it makes (a key of kSounds).
struct Grapheme {
  const char* spell;
  const char* sound;
};

struct CollectionWord {
  const char* word;
  int spread, page;
  bool sightWord;
  std::vector<Grapheme> graphemes;
};

// Every word of the read-aloud pages' texts (all levels), in reading order
// of first appearance.
const std::vector<CollectionWord>& collectionWords() {
  static const std::vector<CollectionWord> words = {
      {"fox", 0, 1, false, {{"f", "f"}, {"o", "o"}, {"x", "ks"}}},
      {"naps", 0, 1, false, {{"n", "n"}, {"a", "a"}, {"p", "p"}, {"s", "s"}}},
      {"in", 0, 1, false, {{"i", "i"}, {"n", "n"}}},
      {"the", 0, 1, true, {{"th", "th"}, {"e", "uh"}}},
      {"green", 0, 1, false, {{"g", "g"}, {"r", "r"}, {"ee", "ee"}, {"n", "n"}}},
      {"meadow", 0, 1, false, {{"m", "m"}, {"ea", "eh"}, {"d", "d"}, {"ow", "oh"}}},
      {"duck", 1, 1, false, {{"d", "d"}, {"u", "u"}, {"ck", "k"}}},
      {"swims", 1, 1, false, {{"s", "s"}, {"w", "w"}, {"i", "i"}, {"m", "m"}, {"s", "s"}}},
      {"down", 1, 1, false, {{"d", "d"}, {"ow", "ow"}, {"n", "n"}}},
      {"river", 1, 1, false, {{"r", "r"}, {"i", "i"}, {"v", "v"}, {"er", "er"}}},
      {"brown", 1, 1, false, {{"b", "b"}, {"r", "r"}, {"ow", "ow"}, {"n", "n"}}},
      {"to", 1, 1, true, {{"t", "t"}, {"o", "oo"}}},
      {"sea", 1, 1, false, {{"s", "s"}, {"ea", "ee"}}},
      {"at", 4, 1, false, {{"a", "a"}, {"t", "t"}}},
      {"finds", 4, 1, false, {{"f", "f"}, {"i", "ie"}, {"n", "n"}, {"d", "d"}, {"s", "s"}}},
      {"a", 4, 1, true, {{"a", "uh"}}},
      {"red", 4, 1, false, {{"r", "r"}, {"e", "eh"}, {"d", "d"}}},
      {"boat", 4, 1, false, {{"b", "b"}, {"oa", "oh"}, {"t", "t"}}},
      {"wakes", 4, 2, false, {{"w", "w"}, {"a", "ay"}, {"ke", "k"}, {"s", "s"}}},
      {"up", 4, 2, false, {{"u", "u"}, {"p", "p"}}},
      {"and", 4, 2, true, {{"a", "a"}, {"n", "n"}, {"d", "d"}}},
      {"runs", 4, 2, false, {{"r", "r"}, {"u", "u"}, {"n", "n"}, {"s", "s"}}},
      {"sail", 4, 3, false, {{"s", "s"}, {"ai", "ay"}, {"l", "l"}}},
      {"home", 4, 3, false, {{"h", "h"}, {"o", "oh"}, {"me", "m"}}},
      {"end", 4, 3, false, {{"e", "eh"}, {"n", "n"}, {"d", "d"}}},
  };
  return words;
}

// Each sound as a child is taught to say it alone, in espeak-ng's phoneme
// input: a vowel as it is; a consonant that stops the breath with a short
// "uh" after it ("buh", "duh"), since alone it is only a click, or none at
// all; one that can be held, held ("fff", "mmm", "sss"; the nasals and "l"
// as their syllable-long forms). "r" and "w" glide into the vowel after
// them and are silent alone (espeak-ng says nothing for "rr"), so they too
// take the short "uh" ("ruh", "wuh"): "r" held into a vowel would be "er".
const std::map<std::string, std::string> kSounds = {
    {"a", "a"},   {"ay", "eI"}, {"b", "b@"},  {"d", "d@"}, {"ee", "i:"}, {"eh", "E"},  {"er", "3:"}, {"f", "ff"},
    {"g", "g@"},  {"h", "h@"},  {"i", "I"},   {"ie", "aI"}, {"k", "k@"}, {"ks", "kks"}, {"l", "l-"}, {"m", "m-"},
    {"n", "n-"},  {"o", "0"},   {"oh", "oU"}, {"oo", "u:"}, {"ow", "aU"}, {"p", "p@"}, {"r", "r@"},  {"s", "ss"},
    {"t", "t@"},  {"th", "DD"}, {"u", "V"},   {"uh", "@"},  {"v", "vv"}, {"w", "w@"},
};

std::string soundFile(const std::string& sound) { return "ph_" + sound + ".wav"; }
std::string wordFile(const std::string& word) { return "word_" + word + ".wav"; }

// The phoneme cue file: each word's tapped-word cue for the sequencer and
// its spelling for the sliding-phoneme database, side by side under one
// root (each reader skips the other's elements).
std::string cueFileXml() {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root SISIData=\"1\">\n";
  for (const CollectionWord& w : collectionWords()) {
    const std::string word = w.word;
    x += "  <Sequence Name=\"SISI_" + word + "\" Text=\"" + word + "\">";
    std::size_t at = 0;
    for (const Grapheme& g : w.graphemes) {
      x += "<Sound FilePath=\"" + soundFile(g.sound) + "\" Volume=\"100\" Highlight=\"" + g.spell + "\" SubId=\"" +
           std::to_string(at) + "\"/>";
      at += std::string(g.spell).size();
    }
    x += "<Sound FilePath=\"" + wordFile(word) + "\" Volume=\"100\" Highlight=\"" + word + "\" SubId=\"0\"/>";
    x += "</Sequence>\n";
  }
  for (const CollectionWord& w : collectionWords()) {
    const std::string word = w.word;
    x += "  <WordSpell Spell=\"" + word + "\" FilePath=\"" + wordFile(word) + "\" Volume=\"100\"" +
         (w.sightWord ? " SightWord=\"true\"" : "") + ">";
    std::size_t at = 0;
    for (const Grapheme& g : w.graphemes) {
      x += "<Letter Spell=\"" + std::string(g.spell) + "\" FilePath=\"" + soundFile(g.sound) +
           "\" Volume=\"100\" Index=\"" + std::to_string(at) + "\"/>";
      at += std::string(g.spell).size();
    }
    x += "</WordSpell>\n";
  }
  return x + "</Root>\n";
}

// The collection in the data tree's text form: parsed and written back by
// the data tree itself, so the file is exactly what its reader expects.
bool writeCollection(const std::string& path) {
  std::string text = "[";
  for (const CollectionWord& w : collectionWords()) {
    char item[256];
    std::snprintf(item, sizeof item,
                  "%s{Spread: %d, Page: %d, Level: 0, Component: \"%s\", ItemDesc: \"%s\", ItemName: \"\", "
                  "Sequence: \"SISI_%s\"}",
                  text.size() > 1 ? ", " : "", w.spread, w.page, w.sightWord ? "sightword" : "word", w.word, w.word);
    text += item;
  }
  text += "]";
  dt_datatree_d* tree = nullptr;
  if (dt_create_datatree(&tree, nullptr) != DT_OK) return false;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  const bool ok = dt_load_datatree_string(tree, text.c_str()) == DT_OK &&
                  dt_save_datatree_file(tree, path.c_str(), 0) == DT_OK;
  dt_unload_datatree(tree);
  dt_destroy_datatree(tree);
  if (!ok) std::fprintf(stderr, "bookdemo: cannot write the word collection %s\n", path.c_str());
  return ok;
}

bool writeWordContent(const std::string& title) {
  const std::string audio = title + "/" + kAudio, scratch = title + "/.phonemes";
  std::error_code ec;
  fs::create_directories(scratch, ec);
  fs::create_directories(audio, ec);
  std::vector<double> ends;
  std::set<std::string> sounds;
  bool ok = true;
  for (const CollectionWord& w : collectionWords()) {
    ok = ok && Speak(w.word, audio + wordFile(w.word), scratch, ends) && LevelSpeech(audio + wordFile(w.word));
    for (const Grapheme& g : w.graphemes) sounds.insert(g.sound);
  }
  for (const std::string& sound : sounds) {
    auto phonemes = kSounds.find(sound);
    ok = ok && phonemes != kSounds.end() && SpeakSound(phonemes->second, audio + soundFile(sound), scratch);
  }
  fs::remove_all(scratch, ec);
  if (!ok) return false;

  char cueName[64];
  std::snprintf(cueName, sizeof cueName, kCueFile, "US");
  const std::string xml = cueFileXml(), cuePath = audio + cueName;
  // The database's classes are reflected: the registry is set up first.
  if (rflx::initialize() != rflx::rflx_ok) return false;
  SlidingSisiBase sliding;
  if (!writeFile(cuePath, xml) || !sliding.loadFromXmlMemory(xml.data(), xml.size()) ||
      sliding.mSlidingWords.size() != collectionWords().size() || !sliding.saveToBin(cuePath)) {
    std::fprintf(stderr, "bookdemo: cannot write the sliding phonemes of %s\n", cuePath.c_str());
    return false;
  }
  // The sequencer's cues, from the ".cub" the title reads first.
  if (!WriteCueCache(title, 3, std::string(kAudio) + cueName, kAudio)) return false;
  char collection[128];
  std::snprintf(collection, sizeof collection, kCollection, kBookName);
  return writeCollection(title + "/" + collection);
}

}  // namespace

void BuildWords(Book& book) {
  // Tapped words are sounded out letter group by letter group; the word
  // collection is loaded only for books of this kind.
  book.config.book("SISIType", "string", "SlidingSISI");
  ConfigurePackage(book, 3, kAudio, kCueFile);
  book.config.set("Root.PLBDatabase", "string", kCollection);
  book.addStep(writeWordContent);
}

}  // namespace bookdemo
