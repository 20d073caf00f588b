// The sliding-phoneme database: the cue XML, the ".sldb" cache and reflection.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "DataBase/SlidingSisiBase.h"
#include "GEBase/BinaryAccess.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GEBase/Trace.h"
#include "support/TestSupport.h"

namespace {

// Tests a word database that is filled from cue XML or from a binary cache stored beside it.
// Either source becomes a map of words that own lists of letters, which the tests check field by
// field or flatten to text to compare two databases. Trace output is captured where the wording of
// a refusal matters. Reflection has to be initialised before the first test, and the audio base
// path is process-wide, so its test clears it before and after. Several tests share the cue text
// below, so their expected counts and volumes change with it.
const char* const kCues = R"(<?xml version="1.0"?>
<Root>
  <WordSpell Spell="CaT" Volume="100" FilePath="cat.ogg" SightWord="true">
    <AudioSeq Volume="50" FilePath="cat_a.ogg"/>
    <AudioSeq FilePath="cat_b.ogg"/>
    <Letter Spell="C" FilePath="c.ogg" Volume="1" Index="0">
      <Attached Index="1"/><Attached Index="2"/><Attached Index="3"/><Attached Index="4"/><Attached Index="5"/><Attached Index="6"/>
      <AudioSeq Volume="100" FilePath="c_seq.ogg"/>
    </Letter>
    <Letter Spell="a" FilePath="a.ogg" Index="257" SilentLetter="True">
      <Attached/><Attached Index="2"/>
    </Letter>
    <Letter Spell="t" SilentLetter="true"/>
  </WordSpell>
  <WordSpell Spell="dog" Volume="50"/>
  <WordSpell Spell="cat" Volume="1" FilePath="second.ogg"><Letter Spell="k"/></WordSpell>
  <WordSpell Spell="Fish" Volume="100">
    <Letter Spell="f" Index="0"/><Letter Spell="i" Index="1"><Attached Index="0"/></Letter>
    <Letter Spell="sh" Index="2" SilentLetter="true"/>
  </WordSpell>
  <Other Spell="x"/>
</Root>
<Root><WordSpell Spell="ignored"/></Root>
)";

// Returns the full path, so a test can write a file and load it in one expression. A failed write
// is reported here but does not stop the test.
std::string write(const sbtest::TempDir& dir, const char* name, const std::string& content) {
  EXPECT_TRUE(sbtest::writeFile(dir.file(name), content));
  return dir.file(name);
}

// Everything the cache holds, as text, for comparing two databases.
std::string dump(const SlidingSisiBase& db) {
  // mVersion is left out on purpose of the comparison: a database read from XML has version 0 and
  // one read from the cache has kCacheVersion, yet their texts must match.
  std::string out = db.mName + "\n";
  auto phoneme = [&out](const SlidingPhoneme& p) {
    out += " [" + p.name + "|" + p.fileName + "|" + std::to_string(p.volume) + "|" + std::to_string(p.index) + "|" +
           std::to_string(p.bSlidingSilence) + "|";
    // The bound is numOfAttached, because attached is a fixed array whose unused slots carry no
    // meaning for the comparison.
    for (unsigned i = 0; i < p.numOfAttached; ++i) out += std::to_string(p.attached[i]) + ",";
    for (const _audioSeqPkg& s : p.audioSeqPkgs) out += "(" + std::to_string(s.volume) + " " + s.filePath + ")";
    out += "]";
  };
  for (const auto& e : db.mSlidingWords) {
    // The map key and the word's own name are both printed, so a cache that stored one of them
    // differently would show up.
    const SlidingWord& w = *e.second;
    out += e.first + ":" + w.name + " " + std::to_string(w.countOfLetters) + " " + std::to_string(w.sightWord);
    for (const SlidingPhoneme* p : w.letterList) phoneme(*p);
    phoneme(w.wordAudio);
    for (const _audioSeqPkg& s : w.audioSeqPkgs) out += "(" + std::to_string(s.volume) + " " + s.filePath + ")";
    out += "\n";
  }
  return out;
}

// What `run` writes to standard output with every trace on.
std::string traced(const std::function<void()>& run) {
  // The old level is put back before the captured text is returned, so the full tracing does not
  // spill into later tests. Callers store the result of the call in a local and assert on it
  // afterwards, outside the capture.
  const unsigned level = getTraceLevel();
  setTraceLevel(0xFFFFFFFFu);
  testing::internal::CaptureStdout();
  run();
  setTraceLevel(level);
  return testing::internal::GetCapturedStdout();
}

// The database's own words for a refusal, then the line naming the file.
void saysInOrder(const std::string& said, const std::string& first, const std::string& then) {
  const std::size_t at = said.find(first);
  EXPECT_NE(at, std::string::npos) << first << "\n" << said;
  // The second search starts where the first text was found, so the right words in the wrong order
  // fail. If the first text is missing the search starts at 0, and the second check still gives
  // its own answer.
  EXPECT_NE(said.find(then, at == std::string::npos ? 0 : at), std::string::npos) << then << "\n" << said;
}

class SlidingPhonemes : public ::testing::Test {
protected:
  // Runs once for the whole suite, while each test gets its own fixture object and so its own
  // temporary folder; files such as cues.sldb cannot leak from one test into the next.
  static void SetUpTestSuite() { ASSERT_EQ(rflx::initialize(), 0); }
  sbtest::TempDir dir;
};

}  // namespace

TEST_F(SlidingPhonemes, ReadsTheCueXml) {
  SlidingSisiBase db;
  ASSERT_TRUE(db.load(write(dir, "cues.xml", kCues)));
  // Version 0 marks contents that came from XML rather than from a cache.
  EXPECT_EQ(db.mVersion, 0);
  ASSERT_EQ(db.mSlidingWords.size(), 3u);  // cat (the later one), dog, fish

  const SlidingWord* cat = nullptr;
  // The lookup lower-cases its argument and the XML reader lower-cases the names it stores, so
  // "CaT", "cat" and "CAT" all mean one entry.
  ASSERT_TRUE(db.getSlidingWord("CAT", cat));
  EXPECT_EQ(cat->wordAudio.fileName, "second.ogg");  // the later word of the same name
  // Volumes in the XML are percentages scaled to 0..255 with the fraction dropped: 1 gives 2.55,
  // stored as 2, 50 gives 127.5, stored as 127, and 100 gives 255.
  EXPECT_EQ(cat->wordAudio.volume, 2);
  // The later word replaces the earlier one instead of merging with it: one letter "k", not three
  // plus one.
  EXPECT_EQ(cat->countOfLetters, 1);

  const SlidingWord* dog = nullptr;
  ASSERT_TRUE(db.getSlidingWord("dog", dog));
  EXPECT_EQ(dog->wordAudio.volume, 127);
  EXPECT_EQ(dog->wordAudio.name, "dog");
  EXPECT_FALSE(dog->sightWord);
  EXPECT_EQ(dog->findSilentLetter(), nullptr);

  const SlidingWord* fish = nullptr;
  ASSERT_TRUE(db.getSlidingWord("fish", fish));
  EXPECT_EQ(fish->name, "fish");
  EXPECT_EQ(fish->wordAudio.volume, 255);
  ASSERT_NE(fish->findSilentLetter(), nullptr);
  EXPECT_EQ(fish->findSilentLetter()->name, "sh");
  // The 9 is a marker: a refused position must leave the caller's vector alone, while a successful
  // call replaces its contents, even with nothing.
  std::vector<int> attached{9};
  EXPECT_FALSE(fish->findAttachPhoneme(-1, attached));
  // Fish has three letters at positions 0 to 2, so 3 is the first position past the end.
  EXPECT_FALSE(fish->findAttachPhoneme(3, attached));
  EXPECT_EQ(attached, std::vector<int>{9});
  EXPECT_TRUE(fish->findAttachPhoneme(1, attached));
  EXPECT_EQ(attached, std::vector<int>{0});
  EXPECT_TRUE(fish->findAttachPhoneme(2, attached));
  EXPECT_TRUE(attached.empty());

  // Starts out pointing at a real word to show that a failed lookup does not touch the output
  // pointer, not even to set it to null.
  const SlidingWord* missing = fish;
  EXPECT_FALSE(db.getSlidingWord("bird", missing));
  EXPECT_EQ(missing, fish);
}

TEST_F(SlidingPhonemes, LettersVolumesAndAttachments) {
  // Cuts the shared text just before "dog" and closes the root again. That removes the second
  // "cat", which would otherwise replace the detailed one examined here.
  const std::string first = std::string(kCues).substr(0, std::string(kCues).find("<WordSpell Spell=\"dog\"")) + "</Root>";
  SlidingSisiBase db;
  ASSERT_TRUE(db.load(write(dir, "cat.xml", first)));
  const SlidingWord* cat = nullptr;
  ASSERT_TRUE(db.getSlidingWord("cat", cat));
  EXPECT_EQ(cat->name, "cat");
  EXPECT_TRUE(cat->sightWord);
  EXPECT_EQ(cat->wordAudio.volume, 255);
  EXPECT_EQ(cat->wordAudio.fileName, "cat.ogg");
  ASSERT_EQ(cat->audioSeqPkgs.size(), 2u);
  EXPECT_EQ(cat->audioSeqPkgs[0].volume, 127);
  EXPECT_EQ(cat->audioSeqPkgs[1].volume, 255);  // no Volume: full, not converted
  ASSERT_EQ(cat->letterList.size(), 3u);
  EXPECT_EQ(cat->countOfLetters, 3);

  const SlidingPhoneme& c = *cat->letterList[0];
  EXPECT_EQ(c.name, "C");  // a letter keeps its case
  EXPECT_EQ(c.volume, 2);
  // The XML lists six attachments, but a letter holds at most four; the first four stay and the
  // rest are dropped.
  EXPECT_EQ(c.numOfAttached, 4);
  EXPECT_EQ((int)c.attached[3], 4);
  ASSERT_EQ(c.audioSeqPkgs.size(), 1u);
  EXPECT_EQ(c.audioSeqPkgs[0].volume, 255);

  const SlidingPhoneme& a = *cat->letterList[1];
  EXPECT_EQ(a.index, 1);  // 257 in a byte
  // A letter without Volume gets 0, unlike an AudioSeq without one, which gets 255.
  EXPECT_EQ(a.volume, 0);
  EXPECT_FALSE(a.bSlidingSilence);  // only "true" counts
  // The first Attached has no Index and takes up no slot, so the 2 of the second lands in slot 0.
  EXPECT_EQ(a.numOfAttached, 1);
  EXPECT_EQ((int)a.attached[0], 2);

  const SlidingPhoneme& t = *cat->letterList[2];
  // A letter without Index gets 255. Lookup goes by this stored number and not by position: the
  // letter is third in the list and is still found under 255.
  EXPECT_EQ(t.index, 255);
  EXPECT_EQ(cat->findPhonemeByIndex(255), &t);
  EXPECT_EQ(cat->findSilentLetter(), &t);
  EXPECT_EQ(cat->findPhonemeByIndex(7), nullptr);
}

TEST_F(SlidingPhonemes, CacheRoundTripsAndWinsOverTheXml) {
  const std::string cues = write(dir, "cues.xml", kCues);
  // The cache path swaps the extension for ".sldb", or appends it when the name has none. Loading
  // and saving both take the XML path and derive the cache path from it.
  EXPECT_EQ(SlidingSisiBase::cachePath(cues), dir.file("cues.sldb"));
  EXPECT_EQ(SlidingSisiBase::cachePath("Data/Cues"), "Data/Cues.sldb");

  SlidingSisiBase fromXml;
  ASSERT_TRUE(fromXml.load(cues));
  // Gives the database a name that is not in the cue XML, so the comparison below also proves that
  // the name travels through the cache.
  fromXml.mName = "Phonemes";
  ASSERT_TRUE(fromXml.saveToBin(cues));

  // The cache is read instead of a different XML file, and without any.
  write(dir, "cues.xml", "<Root><WordSpell Spell=\"other\"/></Root>");
  SlidingSisiBase fromCache;
  ASSERT_TRUE(fromCache.load(cues));
  EXPECT_EQ(fromCache.mVersion, SlidingSisiBase::kCacheVersion);
  EXPECT_EQ(dump(fromCache), dump(fromXml));
  // With the XML deleted, the cache alone must be enough for load to succeed.
  std::remove(cues.c_str());
  SlidingSisiBase noXml;
  ASSERT_TRUE(noXml.load(cues));
  EXPECT_EQ(dump(noXml), dump(fromXml));

  // Saving what was read gives the same bytes.
  const std::string bytes = sbtest::readFile(dir.file("cues.sldb"));
  ASSERT_TRUE(noXml.saveToBin(dir.file("again.xml")));
  // Equal bytes mean that nothing is lost or reordered by reading and writing again, which is
  // stricter than equal dumps.
  EXPECT_EQ(sbtest::readFile(dir.file("again.sldb")), bytes);
}

TEST_F(SlidingPhonemes, CacheVersionAndCountsAsStored) {
  const std::string cues = write(dir, "v.xml", "<Root><WordSpell Spell=\"xml\"/></Root>");
  BinaryAccess::Writer old;
  // A cache begins with the version, the database name and the word count. Version 4 is refused
  // even though the rest is well formed.
  old << 4 << std::string("old") << 0u;
  ASSERT_TRUE(old.Save(dir.file("v.sldb")));
  SlidingSisiBase db;
  bool loaded = false;
  const std::string said = traced([&] { loaded = db.load(cues); });
  ASSERT_TRUE(loaded);  // refused cache, the XML is read
  saysInOrder(said, "Sliding Sisi Bin: invalid file version!",
              "Sliding Sisi Bin " + dir.file("v.sldb") + " refused: invalid file version 4");
  const SlidingWord* w = nullptr;
  EXPECT_TRUE(db.getSlidingWord("xml", w));
  // Unlike load, loadFromBin has no XML to fall back on. It fails and also clears the word that
  // the previous load had put there.
  EXPECT_FALSE(db.loadFromBin(cues));
  EXPECT_TRUE(db.mSlidingWords.empty());

  BinaryAccess::Writer empty;
  // A current cache with zero words is a valid answer. The fallback to XML depends on a refusal,
  // not on emptiness, so the word "xml" must not appear.
  empty << 5 << std::string("none") << 0u;
  ASSERT_TRUE(empty.Save(dir.file("v.sldb")));
  ASSERT_TRUE(db.load(cues));
  EXPECT_TRUE(db.mSlidingWords.empty());
  EXPECT_EQ(db.mName, "none");

  // A word whose letter count differs from its letter records keeps the count.
  BinaryAccess::Writer odd;
  odd << 5 << std::string("") << 1u;
  // The word's name is followed by its stated letter count, 7, and then by the number of letter
  // records that really follow, 1.
  odd << std::string("Up") << 7 << 1u;
  // A letter record holds name, file, volume, index, silence flag, attached count and entries,
  // then the audio step count and steps. Here that is one attachment, 3, and one step with volume
  // 60.
  odd << std::string("u") << std::string("u.ogg") << 10u << 0u << 1u << 1u << 3u << 1u << 60 << std::string("s.ogg");
  odd << std::string("Up") << std::string("up.ogg") << 20u << 255u << 0u << 0u;
  // The last value is the sight-word flag; 2 loads as true, so anything read there need not be
  // exactly 1.
  odd << 0u << 2u;
  ASSERT_TRUE(odd.Save(dir.file("v.sldb")));
  ASSERT_TRUE(db.load(cues));
  // Names from the cache are not lower-cased, so the lookup (which is) misses.
  ASSERT_EQ(db.mSlidingWords.count("Up"), 1u);
  EXPECT_FALSE(db.getSlidingWord("Up", w));
  const SlidingWord& up = *db.mSlidingWords.at("Up");
  // Because this count can disagree with the records, loops over the letters should go by
  // letterList, as dump does.
  EXPECT_EQ(up.countOfLetters, 7);
  ASSERT_EQ(up.letterList.size(), 1u);
  EXPECT_TRUE(up.letterList[0]->bSlidingSilence);
  EXPECT_EQ((int)up.letterList[0]->attached[0], 3);
  // Cache volumes are taken as they stand. Scaled like an XML percentage, 60 would have become
  // 153.
  EXPECT_EQ(up.letterList[0]->audioSeqPkgs[0].volume, 60);
  EXPECT_EQ(up.wordAudio.volume, 20);
  EXPECT_TRUE(up.sightWord);
}

TEST_F(SlidingPhonemes, DamagedCachesAreRefusedWhole) {
  SlidingSisiBase source;
  ASSERT_TRUE(source.loadFromXmlMemory(kCues, std::strlen(kCues)));
  ASSERT_TRUE(source.saveToBin(dir.file("good.xml")));
  const std::string good = sbtest::readFile(dir.file("good.sldb"));
  SlidingSisiBase db;
  // Tries every shorter length from 0 up to one byte less than the whole. A cut anywhere must fail
  // and leave no partly read words behind.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(db.loadFromBinMemory(good.data(), n)) << n;
    EXPECT_TRUE(db.mSlidingWords.empty()) << n;
  }
  ASSERT_TRUE(db.loadFromBinMemory(good.data(), good.size()));
  EXPECT_EQ(dump(db), dump(source));

  // Overwrites four bytes of a copy, lowest byte first, and leaves the good text unchanged. For
  // example 1u << 30 is written as 00 00 00 40.
  auto patched = [&](size_t offset, std::uint32_t value) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[offset + i] = (char)(value >> (8 * i));
    return b;
  };
  // version, name "" (4), word count, then the first word "cat": name (8),
  // letter count, letter records; its first letter "C": name, file "c.ogg"
  // (12), volume, index, silence, attached count.
  const size_t words = 8, firstLetters = words + 4 + 8 + 4, attachedCount = firstLetters + 4 + 8 + 12 + 12;
  // The false counts include 4 words where three are stored, a word count of 0xFFFFFFFF, a billion
  // letter records and a name length near 2 GB. The reader has to refuse them without trusting the
  // number first.
  for (const std::string& bad : {patched(words, 0xFFFFFFFFu), patched(words, 4), patched(firstLetters, 1u << 30),
                                 patched(attachedCount, 5), patched(4, 0x7FFFFFFFu)}) {
    EXPECT_FALSE(db.loadFromBinMemory(bad.data(), bad.size()));
    EXPECT_TRUE(db.mSlidingWords.empty());
  }
}

TEST_F(SlidingPhonemes, MissingAndBrokenFiles) {
  SlidingSisiBase db;
  // Fills the database first, so that the empty map afterwards proves that a failed load discards
  // the old contents.
  ASSERT_TRUE(db.loadFromXmlMemory(kCues, std::strlen(kCues)));
  bool loaded = true;
  const std::string said = traced([&] { loaded = db.load(dir.file("none.xml")); });
  EXPECT_FALSE(loaded);
  saysInOrder(said, "Sliding Sisi file not found!",
              "Sliding Sisi file " + dir.file("none.xml") + " refused: there is no such file");
  EXPECT_TRUE(db.mSlidingWords.empty());
  ASSERT_TRUE(db.loadFromXmlMemory(kCues, std::strlen(kCues)));
  EXPECT_FALSE(db.load(write(dir, "broken.xml", "<Root><WordSpell Spell=\"a\"></Root>")));
  EXPECT_TRUE(db.mSlidingWords.empty());
  // Well-formed XML with another root element is a success with no words, whereas the unclosed
  // element above is a failure. Callers cannot take a true result to mean that words were found.
  EXPECT_TRUE(db.load(write(dir, "other.xml", "<Book><WordSpell Spell=\"a\"/></Book>")));
  EXPECT_TRUE(db.mSlidingWords.empty());
  EXPECT_FALSE(db.saveToBin(dir.file("no/such/folder/x.xml")));
}

TEST_F(SlidingPhonemes, ReflectionRecords) {
  struct Expect {
    rflx::_Class* klass;
    const char* name;
    unsigned count;
  } classes[] = {{SlidingPhoneme::_class(), "SlidingPhoneme", 6},
                 {SlidingWord::_class(), "SlidingWord", 4},
                 {SlidingSisiBase::_class(), "SlidingSisiBase", 1}};
  // Each class must be found by name as the very same record, derive directly from RflxObject and
  // have exactly the listed number of properties, so adding a property means updating the table.
  for (const Expect& e : classes) {
    ASSERT_EQ(rflx::findClass(e.name), e.klass);
    EXPECT_STREQ(rflx::getClassName(rflx::getBaseClass(e.klass)), "RflxObject");
    unsigned count = 0;
    rflx::getClassPropDef(e.klass, &count);
    EXPECT_EQ(count, e.count) << e.name;
  }
  const rflx::PropDef* attached = rflx::getClassProperty(SlidingPhoneme::_class(), "attached");
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->id, 4u);
  EXPECT_EQ(attached->kind, (unsigned)rflx::pk_fixed_array);
  EXPECT_EQ(attached->valueType, rflx::vdt_uchar);
  const rflx::PropDef* letters = rflx::getClassProperty(SlidingWord::_class(), "letterList");
  ASSERT_NE(letters, nullptr);
  EXPECT_EQ(letters->kind, (unsigned)rflx::pk_vector);
  EXPECT_EQ(letters->valueType, rflx::vdt_pointer);
  EXPECT_EQ(letters->valueFlags, 0x301);
  const rflx::PropDef* audio = rflx::getClassProperty(SlidingWord::_class(), "wordAudio");
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->valueType, rflx::vdt_custom);
  EXPECT_EQ(audio->valueFlags, 0x300);
  const rflx::PropDef* words = rflx::getClassProperty(SlidingSisiBase::_class(), "mSlidingWords");
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->kind, (unsigned)rflx::pk_map);
  EXPECT_EQ(words->itemType, rflx::vdt_string);
  // Not every field is a registered property: index exists in the letter but reflection does not
  // know it.
  EXPECT_EQ(rflx::getClassProperty(SlidingPhoneme::_class(), "index"), nullptr);

  // Objects made by the registry count as instances; a copied word is empty.
  rflx::RflxObject* made = nullptr;
  ASSERT_EQ(rflx::createObject("SlidingWord", &made), 0);
  SlidingWord* word = static_cast<SlidingWord*>(made);
  word->name = "x";
  // The list holds raw pointers. If a copied word took them over, two words would point at the
  // same letters, which is why copying and assigning are expected to bring nothing across.
  word->letterList.push_back(new SlidingPhoneme());
  // Counted before the local copy exists, so the number covers the registry's object alone.
  EXPECT_EQ(rflx::getClassInstanceCount(SlidingWord::_class()), 1u);
  SlidingWord copy(*word);
  EXPECT_TRUE(copy.name.empty());
  EXPECT_TRUE(copy.letterList.empty());
  copy = *word;
  EXPECT_TRUE(copy.name.empty());
  EXPECT_EQ(rflx::destroyObject(made), 0);
}

TEST_F(SlidingPhonemes, AudioBasePathFromTheBookSettings) {
  // The base path is process-wide: start as a fresh process would, and leave
  // no configuration, book identity or path behind, whatever fails below.
  struct FreshPath {
    FreshPath() { forgetSlidingAudioBasePath(); }
    ~FreshPath() {
      setSlidingBookIdentitySource(nullptr);
      gConfigFile.unload();
      forgetSlidingAudioBasePath();
    }
  } fresh;
  // Replaces the loaded configuration with one whose AudioFilePath is the given pattern. The value
  // is pasted straight into an XML attribute, so it must not contain quotes, ampersands or angle
  // brackets. The item "Tale" has to match the book name reported by the identity source below.
  auto config = [this](const char* value) {
    gConfigFile.unload();
    write(dir, "config.xml", std::string(R"(<?xml version="1.0"?>
<Config>
  <Item name="Book" nodeType="childNode">
    <Item name="Tale" nodeType="childNode">
      <Item name="SequencePkg" nodeType="childNode">
        <Item name="Pkg_3" nodeType="childNode">
          <Props nodeType="nodeProperty"><P name="AudioFilePath" type="string" value=")") + value + R"("/></Props>
        </Item>
      </Item>
    </Item>
  </Item>
</Config>)");
    ASSERT_TRUE(gConfigFile.loadFromXMLFile(dir.file("config.xml").c_str()));
  };
  setSlidingBookIdentitySource([](std::string& book, std::string& language) {
    book = "Tale";
    language = "UK";
  });
  // A pattern with more conversions than the one language text is refused,
  // and the base path stays empty until a usable one is configured.
  config("Data\\%s\\%d\\");
  // With no usable base path, the file name comes back unchanged.
  EXPECT_EQ(SlidingPhoneme::getFilePath("cat.ogg"), "cat.ogg");
  config("Data\\Audio_%s\\100%%\\");
  // The language replaces %s, %% becomes one percent sign and backslashes become slashes. This
  // also shows that the earlier refusal was not remembered as the final answer.
  EXPECT_EQ(SlidingPhoneme::getFilePath("cat.ogg"), "Data/Audio_UK/100%/cat.ogg");
  // Computed once per process.
  setSlidingBookIdentitySource([](std::string& book, std::string& language) { book = "Other"; });
  EXPECT_EQ(SlidingPhoneme::getFilePath("a.ogg"), "Data/Audio_UK/100%/a.ogg");
}
