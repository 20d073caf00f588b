// Start-up of the book engine on a small book: the configuration, the
// book-structure file and its spread descriptions, the reading path, the
// sound and cue sequencer, the phoneme database and word collection, and the
// story-text files, with and without a language of its own.
#include "DataBase/FlowChart.h"
#include "DataBase/PlimbWordBase.h"
#include "DataBase/SlidingSisiBase.h"
#include "DataBase/SpreadResource.h"
#include "GEBase/Rflx/Rflx.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "IStage/ISSndApi.h"
#include "SoundWriters.h"
#include "Vireo/EngineLinks.h"
#include "Vireo/WqEngine.h"
#include "support/BookFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace enginetest;
using Vireo::WqEngine;

// The book file names this as "path\flow.xml", so the engine has to turn the backslash and put the
// book's folder in front to find it.
const char* const kFlow = "Data/Demo/Book/path/flow.xml";

// Writes a small book into a fresh title folder for each test. A test then calls configure, and
// languageFiles if it needs them, before it starts the engine, since the configuration tells the
// engine where everything lies.
class StartUp : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(rflx::initialize(), 0); }
  void SetUp() override {
    // The book's paths, such as "Data/Demo/Book/", are relative, so the tests run from inside the
    // title's folder.
    ASSERT_EQ(::chdir(box.title.path().c_str()), 0);
    const std::string base = "Data/Demo/Book/";
    // The references mix an older reading path, an unknown type, an empty path and the real one,
    // so only the right choice leads to flow.xml. The "Index" values 2 and 0 contradict the
    // spreads' positions on purpose.
    ASSERT_TRUE(write(base + "book.xml",
                      bookXml({reference("eRT_FlowChart", "old.xml"), reference("Other", "x.xml"),
                               reference("eRT_FlowChart", ""), reference("eRT_FlowChart", "path\\flow.xml")},
                              {spread("First", "spreads\\s0.xml").a("Index", "2"),
                               spread("Second", "spreads/s1.xml").a("Index", "0"), El("Extra")})));
    // An empty Flash path comes first and a second usable one last. Here the first reference with
    // a path wins, while for the reading path it is the last.
    ASSERT_TRUE(write(base + "spreads/s0.xml",
                      spreadDescription({reference("eRT_Flash", ""), reference("eRT_Flash", "flash\\s0.flb"),
                                         reference("eRT_Flash", "other.flb")},
                                        {booktest::page("P1"), booktest::page("P2")})));
    ASSERT_TRUE(write(base + "spreads/s1.xml", spreadDescription({}, {booktest::page("Q1")})));
    int link = 1;
    // old.xml has one node and flow.xml two, so the node count tells which of them was read.
    ASSERT_TRUE(write(base + "old.xml", booktest::flowChartXml({booktest::start(0, 1)})));
    ASSERT_TRUE(write(kFlow, booktest::flowChartXml({booktest::start(0, 1),
                                                     booktest::range(1, "First", "P1", "P2", &link)})));
    // The cue "hello" plays this file: package 0 has the audio folder "snd/" and the cue names
    // "a.wav".
    soundgen::Pcm pcm = soundgen::tone(440, 100);
    ASSERT_TRUE(write("snd/a.wav", soundgen::wavBytes(pcm)));
  }
  void TearDown() override {
    WqEngine::shutDown();
    // The word collection and the configuration are globals that outlive a test. Left filled, they
    // would spoil a later test that expects no words.
    gPLBWordBase.clear();
    gConfigFile.unload();
  }

  // The configuration with the book's language and phoneme kind (empty: the
  // key is missing).
  void configure(const std::string& language, const std::string& sisiType = "SlidingSISI") {
    std::vector<El> book = {prop("BookStructPath", "Data/Demo/Book/book.xml"), prop("StoryTextMdd", "Story"),
                            prop("StoryTextManual", "Manual")};
    if (!sisiType.empty()) book.push_back(prop("SISIType", sisiType));
    if (!language.empty()) book.push_back(prop("Language", language));
    El config("Config");
    // This %s takes the book's name, giving "Data/Demo/words.dt", and a language code is then
    // added before the extension. In the cue paths below, %s takes the language instead:
    // "cues_%s.xml" becomes "cues_FR.xml".
    config.c(node("Root", {prop("PLBDatabase", "Data/%s/words.dt")}));
    config.c(El("Item").a("name", "Book").a("nodeType", "childNode").c(node(
        "Demo", book,
        {node("SequencePkg", {},
              {node("Pkg_0", {prop("AudioFilePath", "snd/"), prop("CuesFileFullPath", "Data/Demo/cues_%s.xml")}),
               node("Pkg_3", {prop("CuesFileFullPath", "Data/Demo/Sisi_%s/cues.xml")})})})));
    ASSERT_TRUE(write(box.title.file("config.xml"), config.document()));
    gConfigFile.unload();
    ASSERT_TRUE(gConfigFile.load(box.title.file("config.xml").c_str()));
  }
  // Files named with the language: cue package 0, phoneme cues, word
  // collection, story texts.
  void languageFiles(const std::string& code, const std::string& wordsPath) {
    // The path of the word collection is passed in because it does not always carry the code:
    // French uses words_FR.dt, US plain words.dt. The other names here carry it for US too.
    ASSERT_TRUE(write("Data/Demo/cues_" + code + ".xml",
                      "<Cues Old_Fmt=\"\"><Sequence Name=\"hello\"><SeqNode Type=\"Audio\" "
                      "FilePath=\"a.wav\"/></Sequence></Cues>"));
    ASSERT_TRUE(write("Data/Demo/Sisi_" + code + "/cues.xml", "<Root><WordSpell Spell=\"dog\"/></Root>"));
    ASSERT_TRUE(write(wordsPath, "[{Component: \"word\", ItemDesc: \"dog\", ItemName: \"\", Sequence: \"SEQ_dog\"}]"));
    // The tables are written as .stb, while storyTextFileName answers with the same name ending in
    // .xml.
    ASSERT_TRUE(writeStoryTable("Data/Demo/Languages/Story_" + code + ".stb"));
    ASSERT_TRUE(writeStoryTable("Data/Demo/Languages/Manual_" + code + ".stb"));
  }

  sbtest::HostSandbox box;
};

TEST_F(StartUp, ReadsTheBookInItsLanguage) {
  configure("FR");
  languageFiles("FR", "Data/Demo/words_FR.dt");
  WqEngine* e = WqEngine::instance();
  // The book's settings sit under its name in the configuration, so the name is set before startUp
  // reads them.
  e->setBookName("Demo");
  WqEngine::startUp();

  EXPECT_EQ(e->getLanguage(), "FR");
  EXPECT_EQ(e->getBookBasePath(), "Data/Demo/Book/");
  // Spreads by position, whatever their "Index"; an unknown element after the
  // first spread is a spread without name or path.
  ASSERT_EQ(e->spreadNum(), 3);
  const char* names[] = {"First", "Second", ""};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e->getSpreadResource(i)->m_index, i);
    EXPECT_EQ(e->getSpreadResource(i)->m_name, names[i]);
  }
  SpreadResource* first = e->getSpreadResource(0);
  EXPECT_EQ(first->m_path, "Data/Demo/Book/spreads/s0.xml");
  EXPECT_EQ(first->m_flashFile, "Data/Demo/Book/flash/s0.flb");  // the first Flash reference with a path
  EXPECT_EQ(e->pageNum(0), 2);
  EXPECT_TRUE(e->getSpreadResource(1)->m_flashFile.empty());
  EXPECT_TRUE(e->getSpreadResource(2)->m_path.empty());
  EXPECT_EQ(e->pageNum(2), 0);
  EXPECT_EQ(e->getPageResource(0, 1)->m_name, "P2");
  // Spread 0 has pages 0 and 1 and the spreads run from 0 to 2, so these pairs lie just past
  // either end. They give null, not the nearest page.
  for (auto [s, p] : {std::pair{0, 2}, {0, -1}, {3, 0}, {-1, 0}}) EXPECT_EQ(e->getPageResource(s, p), nullptr);
  EXPECT_EQ(e->getSpreadResource(3), nullptr);

  // The last reading-path reference with a path is the reading path.
  ASSERT_NE(e->getFlowChart(), nullptr);
  EXPECT_EQ(e->getFlowChart()->Nodes().size(), 2u);

  // The language is known when the phoneme cues, the word collection and the
  // cue packages are read.
  EXPECT_EQ(e->getSisiType(), 1);
  ASSERT_NE(e->getSlidingSisiBase(), nullptr);
  const SlidingWord* word = nullptr;
  EXPECT_TRUE(e->getSlidingSisiBase()->getSlidingWord("dog", word));
  EXPECT_EQ(gPLBWordBase.m_wordMap.size(), 1u);
  HSEQ_INSTID id = 0;
  // "hello" is defined only in cues_FR.xml, so it plays only if the package path was filled in
  // with the language.
  EXPECT_EQ(ISSnd_PlaySequence("hello", 0, -1, 0, 4, nullptr, false, nullptr, &id), 0);
  EXPECT_NE(id, 0u);

  EXPECT_EQ(WqEngine::storyTextFileName(), "Data/Demo/Languages/Story_FR.xml");
  EXPECT_EQ(WqEngine::storyTextManualFileName(), "Data/Demo/Languages/Manual_FR.xml");
  EXPECT_NE(WqEngine::storyTextBase(), nullptr);
  EXPECT_NE(WqEngine::storyTextManualBase(), nullptr);
}

// With no Language key the language is US. The word collection then loads from words.dt without a
// code, but the story text is still named Story_US.
TEST_F(StartUp, UsBooksKeepTheWordCollectionNameButNotTheStoryTextNames) {
  configure("");
  languageFiles("US", "Data/Demo/words.dt");
  WqEngine* e = WqEngine::instance();
  e->setBookName("Demo");
  WqEngine::startUp();
  EXPECT_EQ(e->getLanguage(), "US");
  EXPECT_EQ(gPLBWordBase.m_wordMap.size(), 1u);
  EXPECT_EQ(WqEngine::storyTextFileName(), "Data/Demo/Languages/Story_US.xml");
  EXPECT_NE(WqEngine::storyTextBase(), nullptr);
}

// A file that is not there and a file with another root element both make loadBook return false.
// The phoneme base at the end is there although startUp was never called.
TEST_F(StartUp, AMissingBookLeavesNoSpreadsAndNoReadingPath) {
  configure("");
  WqEngine* e = WqEngine::instance();
  e->setBookName("Demo");
  EXPECT_FALSE(e->loadBook("Data/Demo/Book/missing.xml"));
  ASSERT_TRUE(write("Data/Demo/Book/nobook.xml", "<Library><Spread Name=\"x\"/></Library>"));
  EXPECT_FALSE(e->loadBook("Data/Demo/Book/nobook.xml"));
  EXPECT_EQ(e->spreadNum(), 0);
  EXPECT_EQ(e->getFlowChart(), nullptr);
  EXPECT_FALSE(e->gotoFirstPage());
  EXPECT_EQ(WqEngine::instance()->getSlidingSisiBase() != nullptr, true);  // "SlidingSISI" is configured
}

// A file of another kind under a spread description's name (a scene file,
// well-formed) gives the spread no pages, and is named with why.
TEST_F(StartUp, ASpreadDescriptionOfAnotherKindIsNamed) {
  configure("");
  // Replaces the description of the second spread that SetUp wrote.
  ASSERT_TRUE(write("Data/Demo/Book/spreads/s1.xml", "<Scene Name=\"Scene 1\"><Layer/></Scene>"));
  const unsigned level = getTraceLevel();
  // The trace level is global, so it is saved before and put back after. The message goes to
  // standard output, so the capture has to begin before startUp, which reads the descriptions.
  setTraceLevel(1);
  testing::internal::CaptureStdout();
  WqEngine* e = WqEngine::instance();
  e->setBookName("Demo");
  WqEngine::startUp();
  const std::string said = testing::internal::GetCapturedStdout();
  setTraceLevel(level);
  EXPECT_NE(said.find("SpreadResource: Data/Demo/Book/spreads/s1.xml is not a spread description (its root is "
                      "<Scene>, not <Spread>); its pages cannot be shown"),
            std::string::npos)
      << said;
  // The spread without pages still counts, so the spreads after it keep their positions.
  EXPECT_EQ(e->spreadNum(), 3);
}

// The files are all written, so the empty results come from the missing SISIType key alone. The
// type is then -1, where "SlidingSISI" gives 1.
TEST_F(StartUp, NoSisiTypeLoadsNoPhonemesAndNoWords) {
  configure("", "");
  languageFiles("US", "Data/Demo/words.dt");
  WqEngine* e = WqEngine::instance();
  e->setBookName("Demo");
  WqEngine::startUp();
  EXPECT_EQ(e->getSisiType(), -1);
  EXPECT_EQ(e->getSlidingSisiBase(), nullptr);
  EXPECT_TRUE(gPLBWordBase.m_wordMap.empty());
}

// "w.dt" is split at its dot into "w" and ".dt", with "_FR" put between them. In "dir.v2/words"
// the dot belongs to the folder, so the file has no extension and the code goes at the end. An
// empty path gives just "_FR".
TEST(LanguageCode, GoesBeforeTheExtension) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {{"Data/Demo/words.dt", "Data/Demo/words_FR.dt"},
               {"w.dt", "w_FR.dt"},
               {"a", "a_FR"},
               {"dir.v2/words", "dir.v2/words_FR"},
               {"", "_FR"}};
  for (const Case& c : cases) EXPECT_EQ(Vireo::InsertLanguageCode(c.path, "FR"), c.want) << c.path;
}

}  // namespace
