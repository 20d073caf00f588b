// Page turning, read modes, page control and events of the book engine, with
// the scene, spread, page and HUD replaced by doubles that log each call.
#include "DataBase/SpreadResource.h"
#include "SequencerSupport.h"
#include "Vireo/WqEngine.h"
#include "support/BookDoubles.h"
#include "support/BookFixture.h"
#include "support/SessionJournal.h"

#include <algorithm>

namespace {

using namespace enginetest;
using Vireo::WqEngine;

// Spread and page both count from 0, so at(1, 0) is page Q1, the only page of spread "B". The
// double logs the same pair as "1-0".
PageTurningPair at(int spread, int page) { return PageTurningPair{spread, page}; }

// Runs the engine singleton on a small book written for each test. The scene and HUD are doubles
// that append each call to one shared log, so a test reads from it what the engine sent and in
// which order. Sounds and cues come from the base fixture and really play, which lets tests ask
// whether a cue still runs.
class Navigation : public seqtest::Sequencer {
protected:
  void SetUp() override {
    Sequencer::SetUp();
    // Spread 0: a plain page, a mini-game page, a page without read-to-me;
    // spread 1: one plain page. The reading path runs through all of them.
    ASSERT_TRUE(write("Book/book.xml", bookXml({reference("eRT_FlowChart", "flow.xml")},
                                               {spread("A", "a.xml"), spread("B", "b.xml")})));
    ASSERT_TRUE(write("Book/a.xml", spreadDescription({}, {booktest::page("P1"),
                                                           booktest::page("P2").c(El("MiniGame").a("Id", "3")),
                                                           booktest::page("P3").a("EnableRTM", "false")})));
    ASSERT_TRUE(write("Book/b.xml", spreadDescription({}, {booktest::page("Q1")})));
    // Node 1 covers P1 to P3 and links to node 2, which covers Q1 and has no link. So the path
    // crosses from spread 0 to spread 1 and ends there.
    int toB = 2;
    ASSERT_TRUE(write("Book/flow.xml", booktest::flowChartXml({booktest::start(0, 1),
                                                                booktest::range(1, "A", "P1", "P3", &toB),
                                                                booktest::range(2, "B", "Q1", "Q1", nullptr)})));
    engine = WqEngine::instance();
    ASSERT_TRUE(engine->loadBook("Book/book.xml"));
    engine->setGameScene(&scene);
    Vireo::SetBookUI(&ui);
    sound("s.wav", 2000);
    package(0, "<Cues Old_Fmt=\"\"><Sequence Name=\"talk\"><SeqNode Type=\"Audio\" FilePath=\"s.wav\"/>"
               "</Sequence></Cues>");
  }
  void TearDown() override {
    // The HUD double is a member of this fixture while the engine is a singleton, so the pointer
    // is taken back before the fixture goes. The engine shuts down before the base fixture cleans
    // up.
    Vireo::SetBookUI(nullptr);
    delete_engine();
    Sequencer::TearDown();
  }
  // The shut-down also ends the sequencer and sound engine; the fixture
  // finds them gone.
  void delete_engine() {
    engine->setGameScene(nullptr);
    WqEngine::shutDown();
  }
  // A managed cue, which every accepted turn stops.
  HSEQ_INSTID managedCue() {
    // The instance id lets a test ask about this very playback later, whatever else plays.
    HSEQ_INSTID id = 0;
    EXPECT_EQ(ISSnd_PlaySequence("talk", 0, -1, 0, 4, nullptr, false, nullptr, &id), 0);
    return id;
  }
  // Does both halves of a turn: turnToPage moves the position, applyPendingTurn passes it to the
  // scene. A failed ASSERT here leaves only this helper, so the calling test still runs on.
  void turnAndShow(PageTurningPair p) {
    ASSERT_TRUE(engine->turnToPage(p));
    engine->applyPendingTurn();
  }
  bool logged(const std::string& call) const {
    return std::find(log.calls.begin(), log.calls.end(), call) != log.calls.end();
  }

  // The log is declared before the doubles because both are built with a reference to it; members
  // are built in declaration order and destroyed in reverse.
  CallLog log;
  Scene scene{log};
  UI ui{log};
  WqEngine* engine = nullptr;
};

// The cue stops and the position moves inside turnToPage, but the scene hears of the turn only
// from applyPendingTurn. Applying uses the turn up, so a second call returns false and sends
// nothing.
TEST_F(Navigation, ATurnMovesThePositionAtOnceAndTheSceneNextFrame) {
  HSEQ_INSTID cue = managedCue();
  EXPECT_TRUE(engine->turnToPage(at(0, 1)));
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(cue));
  EXPECT_EQ(engine->getCurrentSpread(), 0);
  EXPECT_EQ(engine->getCurrentPage(), 1);
  EXPECT_EQ(engine->getCurrentPageResource()->m_name, "P2");
  EXPECT_EQ(engine->getCurrentSpreadResource()->m_name, "A");
  EXPECT_TRUE(log.calls.empty());  // the page that asked is still running
  EXPECT_TRUE(engine->applyPendingTurn());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"scene TurnToPage 0-1"}));
  EXPECT_FALSE(engine->applyPendingTurn());

  // Two turns in one frame: the scene gets the last one.
  engine->turnToPage(at(0, 0));
  engine->turnToPage(at(1, 0));
  log.clear();
  engine->applyPendingTurn();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"scene TurnToPage 1-0"}));

  // A pair outside the book is refused.
  for (PageTurningPair p : {at(0, 3), at(2, 0), at(-1, -1)}) EXPECT_FALSE(engine->turnToPage(p));
  // Spread 0 has pages 0 to 2 and the book has spreads 0 and 1, so {0, 3} and {2, 0} each lie one
  // past the end. A refused turn leaves the position at 1-0.
  EXPECT_EQ(engine->getCurrentSpread(), 1);
}

// Mode 0 is read-to-me. Page 0-1 holds a mini-game and 0-2 switches reading off, so mode 0 refuses
// both, yet accepts them once a last page is saved. Modes 1 and 2 accept such pages without one.
TEST_F(Navigation, ReadToMeRefusesPagesThatCannotBeReadUnlessALastPageIsSaved) {
  struct Case {
    int mode;
    PageTurningPair target;
    bool lastPageSaved;
    bool accepted;
  } cases[] = {
      {0, at(0, 0), false, true},  {0, at(0, 1), false, false}, {0, at(0, 2), false, false},
      {0, at(0, 1), true, true},   {0, at(0, 2), true, true},   {1, at(0, 1), false, true},
      {2, at(0, 2), false, true},  {1, at(1, 0), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " to " + std::to_string(c.target.pageIndex) +
                 (c.lastPageSaved ? " with a last page" : ""));
    turnAndShow(at(1, 0));  // a readable page, so mode 0 can be set
    engine->setReadMode(static_cast<Vireo::EReadMode>(c.mode), false);
    // The mode is checked rather than the result of setReadMode, which is false when the mode is
    // already set, as in the second row.
    ASSERT_EQ(engine->getReadMode(), c.mode);
    engine->setLastPage(c.lastPageSaved ? 1 : -1, c.lastPageSaved ? 0 : -1);
    HSEQ_INSTID cue = managedCue();
    EXPECT_EQ(engine->turnToPage(c.target), c.accepted);
    // Each row starts on 1-0, so after a refusal the page is still 0. A refusal must also leave
    // the cue playing and no turn pending.
    EXPECT_EQ(engine->getCurrentPage(), c.accepted ? c.target.pageIndex : 0);
    EXPECT_EQ(ISSnd_IsSequencePlayingByInstId(cue), !c.accepted);
    EXPECT_EQ(engine->hasPendingTurn(), c.accepted);
    // A refused turn leaves its cue running, so it is stopped here before the next row starts its
    // own.
    ISSnd_StopAllSequencer();
    engine->applyPendingTurn();
  }
}

// Without keep, auto-turn follows the mode asked for: 0 switches it on, 1 and 2 switch it off.
// With keep it stays as it was. Asking for 0 on the mini-game page 0-1 ends in mode 2, with the
// narration stopped, but auto-turn still goes on because 0 was asked for.
TEST_F(Navigation, SetReadMode) {
  struct Case {
    int from;
    PageTurningPair page;
    int to;
    bool keep;
    bool autoTurnBefore;
    bool result;
    int modeAfter;
    bool autoTurnAfter;
    const char* narration;   // the page call, or null
    const char* inactivity;  // the journal line, or null
  } cases[] = {
      {1, at(0, 0), 1, false, true, false, 1, true, nullptr, nullptr},  // same mode: nothing
      {1, at(0, 0), 0, false, false, true, 0, true, "page ReadStory", "EnableInactivity 0"},
      {1, at(0, 1), 0, false, false, true, 2, true, "page StopReadStory", "EnableInactivity 1"},
      {0, at(0, 0), 1, true, true, true, 1, true, "page ReadStory", "EnableInactivity 1"},
      {0, at(0, 0), 1, false, true, true, 1, false, "page ReadStory", "EnableInactivity 1"},
      {1, at(0, 0), 2, false, true, true, 2, false, "page StopReadStory", "EnableInactivity 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " on page " +
                 std::to_string(c.page.pageIndex));
    // The second row leaves the engine in mode 0 and the third starts on 0-1, a page that mode
    // would refuse without a saved page. The saved page is cleared again after the turn, so
    // setReadMode runs without one.
    engine->setLastPage(1, 0);  // lets mode 0 reach every page
    turnAndShow(c.page);
    engine->setLastPage(-1, -1);
    if (engine->getReadMode() != c.from) engine->setReadMode(static_cast<Vireo::EReadMode>(c.from), false);
    ASSERT_EQ(engine->getReadMode(), c.from);
    // This has to follow the setReadMode above, which sets auto-turn itself when keep is false.
    engine->setAutoTurnPage(c.autoTurnBefore);
    log.clear();
    // The log is emptied and the journal started only now, so neither holds anything from bringing
    // the engine to the row's starting state.
    sbtest::startJournal();
    EXPECT_EQ(engine->setReadMode(static_cast<Vireo::EReadMode>(c.to), c.keep), c.result);
    EXPECT_EQ(engine->getReadMode(), c.modeAfter);
    EXPECT_EQ(engine->getAutoTurnPage(), c.autoTurnAfter);
    std::vector<std::string> want;
    // A change first interrupts the page and then starts or stops its narration. The narration is
    // null only in the row whose result is false, so no string is made from a null pointer.
    if (c.result) want = {"page event OnInterrupt 0", c.narration};
    EXPECT_EQ(log.calls, want);
    std::vector<std::string> journal = sbtest::journalWithoutTimes();
    // Other lines may be in the journal, so only the matching ones are counted. A row without a
    // line looks for "none" and expects to find it 0 times.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), c.inactivity ? c.inactivity : "none"),
              c.inactivity ? 1 : 0);
  }
}

// With indices it answers for any page, without them for the current one. Page 0-1 has a
// mini-game, 0-2 has EnableRTM "false", and 0-3 and 2-0 do not exist.
TEST_F(Navigation, ReadToMeIsAllowedOnPlainPagesOfTheBook) {
  EXPECT_FALSE(engine->isReadToMeAllowable());  // before the first turn
  EXPECT_TRUE(engine->isReadToMeAllowable(0, 0));
  EXPECT_FALSE(engine->isReadToMeAllowable(0, 1));
  EXPECT_FALSE(engine->isReadToMeAllowable(0, 2));
  EXPECT_FALSE(engine->isReadToMeAllowable(0, 3));
  EXPECT_FALSE(engine->isReadToMeAllowable(2, 0));
  turnAndShow(at(1, 0));
  EXPECT_TRUE(engine->isReadToMeAllowable());
}

// The turns are never applied here: the position moves at once, and the path works from the
// position. GotoPage jumps straight to 1-0, after which next and previous are answered from there,
// so going back crosses into spread 0.
TEST_F(Navigation, TheReadingPathTurnsThePages) {
  EXPECT_TRUE(engine->gotoFirstPage());
  EXPECT_EQ(engine->getCurrentPage(), 0);
  EXPECT_FALSE(engine->havePrevPage());
  EXPECT_TRUE(engine->haveNextPage());
  EXPECT_TRUE(engine->gotoNextPage());
  EXPECT_EQ(engine->getCurrentPage(), 1);
  EXPECT_TRUE(engine->havePrevPage());
  EXPECT_TRUE(engine->GotoPage(1, 0));
  EXPECT_EQ(engine->getCurrentSpread(), 1);
  EXPECT_FALSE(engine->haveNextPage());
  EXPECT_TRUE(engine->gotoPrevPage());
  EXPECT_EQ(engine->getCurrentSpread(), 0);

  // The saved last page is taken once; with none the path is asked for
  // {-1, -1}, which it answers with its first page.
  engine->setLastPage(1, 0);
  EXPECT_TRUE(engine->gotoLastPage());
  EXPECT_EQ(engine->getCurrentSpread(), 1);
  EXPECT_EQ(engine->getLastPage(), at(-1, -1));
  EXPECT_TRUE(engine->gotoLastPage());
  EXPECT_EQ(engine->getCurrentSpread(), 0);
  EXPECT_EQ(engine->getCurrentPage(), 0);
}

// The HUD turns a contents name into a page pair; a jump turns to that pair and a check compares
// it with the current position. Content2 stands for 1-0, so the check fails on 0-0 and holds after
// the jump. With no HUD both answer false, even though the position still matches MiniGame1.
TEST_F(Navigation, TablesOfContentsJumpThroughTheHud) {
  turnAndShow(at(0, 0));
  ui.spreadToc = at(1, 0);
  ui.miniGameToc = at(0, 1);
  EXPECT_FALSE(engine->checkSpreadToc("Content2"));
  EXPECT_TRUE(engine->jumpBySpreadToc("Content2"));
  EXPECT_TRUE(engine->checkSpreadToc("Content2"));
  EXPECT_FALSE(engine->checkMiniGameToc("MiniGame1"));
  EXPECT_TRUE(engine->jumpByMiniGameToc("MiniGame1"));
  EXPECT_TRUE(engine->checkMiniGameToc("MiniGame1"));
  EXPECT_EQ(engine->getLastPage(), at(1, 0));  // where the game returns to
  Vireo::SetBookUI(nullptr);
  EXPECT_FALSE(engine->checkMiniGameToc("MiniGame1"));
  EXPECT_FALSE(engine->jumpBySpreadToc("Content1"));
}

TEST_F(Navigation, PageControlReachesTheCurrentPage) {
  engine->readStory();
  engine->stopReadStory();
  engine->cancelReadStory();
  engine->manualReadStory();
  engine->forceReadStory();
  engine->EnterPause();
  engine->ExitPause();
  engine->ExitActivity();
  engine->RestartActivity();
  engine->ExitMiniGame();
  engine->RestartMiniGame();
  engine->EnableSpreadInput(false);
  engine->SendSpreadEvent("Wave", 2);
  engine->launchNextpage();
  // The event name is "OnFrame" plus the label, and the frame number goes out one higher: 4
  // becomes 5.
  WqEngine::onFrame("Door", 4);
  engine->SendUIEvent("ShowHUD", 0);
  engine->EnableUIInput(true);
  engine->setHUDShow(false);
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"page ReadStory", "page StopReadStory", "page StopReadStoryAndChangeState",
                                      "page manualReadStory", "page ForceReadStory", "page EnterPause",
                                      "page ExitPause", "page ExitActivity", "page RestartActivity",
                                      "page ExitMiniGame", "page RestartMiniGame", "page input off",
                                      "page event Wave 2", "spread LaunchNextPage", "page event OnFrameDoor 5",
                                      "ui event ShowHUD 0", "ui input on", "ui visible off"}));

  // Without a current page, spread or scene, and without a HUD, nothing is sent.
  log.clear();
  // The chain is taken away from the inside out: first the page, then the spread, then the scene,
  // and last the HUD. Each call made on the way must find its link missing and send nothing.
  scene.spread.hasPage = false;
  engine->SendSpreadEvent("Wave", 1);
  engine->readStory();
  EXPECT_EQ(engine->GetCurrentSpreadPage(), nullptr);
  scene.hasSpread = false;
  engine->launchNextpage();
  engine->EnterPause();
  engine->setGameScene(nullptr);
  engine->SendSpreadEvent("Wave", 1);
  EXPECT_EQ(engine->getFlashScene(), nullptr);
  Vireo::SetBookUI(nullptr);
  engine->SendUIEvent("ShowHUD", 0);
  engine->setHUDShow(true);
  EXPECT_TRUE(log.calls.empty());
}

// Each flag is set to the opposite of its starting value, so a setter that stored nothing would
// show. Idle animation is the one that starts on.
TEST_F(Navigation, EnableFlagsAreStored) {
  EXPECT_FALSE(engine->isMicEnabled());
  EXPECT_FALSE(engine->isAccelerometerEnabled());
  EXPECT_TRUE(engine->isIdelAnimationEnabled());
  EXPECT_FALSE(engine->isUserRecordEnable());
  engine->enableMic(true);
  engine->enableAccelerometer(true);
  engine->enableIdleAnimation(false);
  engine->setUserRecordEnable(true);
  EXPECT_TRUE(engine->isMicEnabled());
  EXPECT_TRUE(engine->isAccelerometerEnabled());
  EXPECT_FALSE(engine->isIdelAnimationEnabled());
  EXPECT_TRUE(engine->isUserRecordEnable());
  // This setting is read back from the sound engine, not from the book engine.
  engine->EnableSoundAutoFade(true);
  EXPECT_TRUE(GESound::sndIsAutoFadeEnable());
  engine->EnableSoundAutoFade(false);
  EXPECT_FALSE(GESound::sndIsAutoFadeEnable());
}

// "drums" exists only in package 2 and is asked for with a prefix; "talk" is in package 0 and
// needs none.
TEST_F(Navigation, MusicWrappersNameOneChannelEach) {
  package(2, "<Cues Old_Fmt=\"\"><Sequence Name=\"drums\"><SeqNode Type=\"Audio\" FilePath=\"s.wav\"/>"
             "</Sequence></Cues>");
  engine->PlayMusic("MINIGAME.drums", true);
  engine->PlayAmbient("talk", true);
  EXPECT_TRUE(engine->IsPlayingMusic());
  EXPECT_TRUE(engine->IsPlayingAmbient());
  engine->PlayMusic(nullptr, true);  // nothing happens
  EXPECT_TRUE(engine->IsPlayingMusic());
  EXPECT_FALSE(engine->IsPausedMusic());
  // Asking for a cue that does not exist still ends the ambient sound that was playing, unlike the
  // null name above, which leaves the music alone. The music channel is not touched.
  engine->PlayAmbient("none", true);  // a cue that does not exist
  EXPECT_FALSE(engine->IsPlayingAmbient());
  EXPECT_TRUE(engine->IsPlayingMusic());
}

}  // namespace
