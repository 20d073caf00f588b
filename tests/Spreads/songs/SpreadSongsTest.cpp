// A spread's load readies the songs its pages' music and ambience play: the
// synthesiser is loaded on the load's worker, where the child waits for the
// spread, and a spread without songs loads none.
#include "DataBase/SpreadResource.h"
#include "GEBase/Trace.h"
#include "GEBase/tinythread.h"
#include "SequencerSupport.h"
#include "Spreads/PlainSpreadPage.h"
#include "Spreads/Spread.h"
#include "Vireo/WqEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class SpreadSongs : public seqtest::Sequencer {
protected:
  void SetUp() override {
    level = getTraceLevel();
    seqtest::Sequencer::SetUp();
    if (host::soundFontPath().empty()) GTEST_SKIP() << "no sound font installed";
    // A font of this test's own, so that none is loaded for it yet.
    const std::string font = box.title.file("spread.sf2");
    std::filesystem::copy_file(host::soundFontPath(), font);
    host::setSoundFontPath(font);
    ASSERT_TRUE(soundgen::writeFile(box.title.file("audio/tune.mid"), soundgen::midiBytes(soundgen::tune())));
    sound("breeze.wav", 200);
    package(0, "<Cues Old_Fmt=\"\"><Sequence Name=\"Tune\"><SeqNode Type=\"Audio\" FilePath=\"tune.mid\"/></Sequence>"
               "<Sequence Name=\"Breeze\"><SeqNode Type=\"Audio\" FilePath=\"breeze.wav\"/></Sequence></Cues>");
    package(2, "<Cues Old_Fmt=\"\"><Sequence Name=\"GameTune\"><SeqNode Type=\"Audio\" FilePath=\"tune.mid\"/>"
               "</Sequence></Cues>");
    SetSpreadPageFactory([]() -> ISpreadPage* { return new PlainSpreadPage(); });
    setTraceLevel(1);  // a music name's faults are traced
  }
  void TearDown() override {
    setTraceLevel(level);
    SetSpreadPageFactory(nullptr);
    Vireo::WqEngine::shutDown();
    host::setSoundFontPath("");
    seqtest::Sequencer::TearDown();
  }
  unsigned level = 0;
  // The spread's load, as the loading manager runs it: the main thread's
  // part, then the worker's.
  static void load(Spread& spread) {
    spread.BeforeActive();
    tthread::thread worker([](void* s) { static_cast<Spread*>(s)->Active(); }, &spread);
    worker.join();
  }
};

TEST_F(SpreadSongs, ASpreadsLoadReadiesTheSongsItsPagesPlayAndNoOther) {
  struct Case {
    const char* what;
    const char* music;    // of the spread's second page
    const char* ambient;  // of its first
    bool song;
  };
  const Case cases[] = {
      {"no music", "", "", false},
      {"an ambience of another kind, a cue no package holds", "Missing", "Breeze", false},
      {"a page's music", "Tune", "", true},
      {"a page's ambience", "", "Tune", true},
      {"a mini-game's music, by its prefix", "MINIGAME.GameTune", "", true},
      {"a package token out of range, read as package 0", "<9>Tune", "", true},
  };
  int font = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A font of each case's own: what an earlier case loaded is not asked about.
    const std::string own = box.title.file("case" + std::to_string(font++) + ".sf2");
    std::filesystem::copy_file(box.title.file("spread.sf2"), own);
    host::setSoundFontPath(own);
    PageResource pages[2];
    SpreadResource res;
    pages[0].m_ambient = c.ambient;
    pages[1].m_music = c.music;
    for (PageResource& p : pages) res.m_pages.push_back(&p);
    Spread spread;
    spread.Init(&res);
    testing::internal::CaptureStdout();
    load(spread);
    // The page names its music's faults as it plays it, not as it loads.
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("package"), std::string::npos);
    EXPECT_EQ(host::songsReady(), c.song);
    res.m_pages.clear();
  }
}

}  // namespace
