// The engine in Lua: one chunk calls every method and badge global with good,
// nil and number arguments. Text arguments that are nil end the call with a
// script error (PlayMusic, PlayAmbient and CheckBadge take nil as nothing);
// numbers convert.
#include "AchievementFixture.h"
#include "BookEngineFixture.h"
#include "VideoWriters.h"
#include "GESound/GESound.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "IStage/ISMediaText.h"
#include "IStage/ISSequencer.h"
#include "IStage/ISSndApi.h"
#include "Vireo/MusicAndAmbient.h"
#include "support/SessionJournal.h"
#include "SoundWriters.h"

#include <deviceplatform/AudioHub.h>

#include <map>
#include <set>

namespace {

using namespace booktest2;

// The fixture gives each test its own Lua state on top of the BookEngine fixture. The state is
// opened after the base has set up and closed before the base tears down, so whatever the scripts
// still hold is collected while the base fixture is in place. Tests start the engine themselves
// and then call RegisterToLua(L), because the state begins with the standard libraries and nothing
// of the engine.
class Script : public BookEngine {
protected:
  void SetUp() override {
    BookEngine::SetUp();
    L = luaL_newstate();
    // The test chunks use pcall, ipairs, select, unpack, table.concat and collectgarbage, which a
    // bare new state does not have.
    luaL_openlibs(L);
  }
  void TearDown() override {
    // Closing the state runs the finalizers of the objects left in it, including the engine
    // wrapper if a test registered one. That has to come before the base tears down.
    lua_close(L);
    BookEngine::TearDown();
  }
  // Runs a chunk; its error text, or "" when it ran.
  std::string run(const std::string& code) {
    // luaL_dostring gives 0 both for loading and running without error. Otherwise the error value
    // is left on top of the stack, which is why the failing path must pop it and the good path
    // must not.
    if (luaL_dostring(L, code.c_str()) == 0) return "";
    // lua_tostring is null when a script raised something other than a string or number, such as a
    // table; "?" then keeps the result different from the "" of success. The text is copied before
    // the pop because Lua owns the characters and may free them once the value leaves the stack.
    std::string err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return err;
  }
  // Reads a global as text so that tests can compare it with a plain string. Numbers go through
  // Lua's own conversion, so 219 comes back as "219". Booleans need their own branch because
  // lua_tostring gives null for them, and what is left, an unset name or a table for example,
  // reads as "nil". The conversion touches the pushed copy and leaves the global as it was.
  std::string global(const char* name) {
    lua_getglobal(L, name);
    const char* v = lua_tostring(L, -1);
    std::string out = v ? v : (lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : "nil");
    lua_pop(L, 1);
    return out;
  }
  lua_State* L = nullptr;
};

TEST_F(Script, EveryMethodAndGlobalTakesGoodNilAndNumberArguments) {
  start({});
  // Both the configurations and the saved data are emptied, so that the achievement added next is
  // the one the badge calls work on, under id 1.
  achievements()->mConfigs.clear();
  achievements()->mData.clear();
  archtest::addAchievement(*achievements(), 5, 1);
  enginetest::CallLog log;
  enginetest::Scene scene(log);
  // The engine is handed a pointer to a local double. Calls that reach the page or scene end up in
  // this object, and the pointer is taken back at the end of the test.
  engine->setGameScene(&scene);
  // Registering puts VroInstance and the badge functions into the state, so it has to come before
  // the chunk. In the chunk, args() returns the argument count beside the table, because a table
  // of nils has no usable length: GotoPage with nils gives an empty table and 2, and unpack(a, 1,
  // 2) still passes two nils. Calls without arguments run the same way three times.
  WqEngine::RegisterToLua(L);

  // Each call runs three times: good arguments, all nil, all numbers. A
  // failure is recorded as "name/kind: message".
  ASSERT_EQ(run(R"(
    local V = VroInstance
    local calls = {
      {"LaunchNextPage"}, {"GotoPrevPage"}, {"GotoPage", 0, 0}, {"SetLastPage", 0, 0}, {"HavePrevPage"},
      {"HaveNextPage"}, {"SetHUDShow", true}, {"ReadStory"}, {"ForceReadStory"}, {"ManualReadStory"},
      {"StopStory"}, {"GetReadLevel"}, {"SetReadLevel", 2}, {"GetCurrentSpread"}, {"GetCurrentPage"},
      {"GetReadMode"}, {"SetReadMode", 2, true}, {"EnterPause"}, {"ExitPause"}, {"ExitActivity"},
      {"RestartActivity"}, {"ExitMiniGame"}, {"RestartMiniGame"}, {"SendUIEvent", "ShowHUD", 1},
      {"SendSpreadEvent", "Go", 2}, {"EnableUIInput", true}, {"EnableSpreadInput", false},
      {"CheckSpreadToc", "toc"}, {"CheckMiniGameToc", "toc"}, {"JumpBySpreadToc", "toc"},
      {"JumpByMiniGameToc", "toc"}, {"GetUserRecordEnable"}, {"SetUserRecordEnable", true},
      {"LoadMicrophoneWidget"}, {"GetTutorialChecked", 1}, {"SetTutorialChecked", 1},
      {"PlayWordHighLight", "fox"}, {"StopWordHighLight"}, {"SetWordHighLight", 4278190335},
      {"PlayVDWord", "fox"}, {"IsVDPlaying"}, {"EnableIdleAnimation", true}, {"IsIdelAnimationEnabled"},
      {"EnableMic", true}, {"IsMicEnabled"}, {"EnableAccelerometer", true}, {"IsAccelerometerEnabled"},
      {"EnableSoundAutoFade", true}, {"PlayMusic", "tune", true}, {"PauseMusic"}, {"ResumeMusic"},
      {"IsPlayingMusic"}, {"PlayAmbient", "wind", true}, {"PauseAmbient"}, {"ResumeAmbient"},
      {"IsPlayingAmbient"}, {"PlayVideo", "none.mp4", true}, {"StopVideo"}, {"IsVideoPlaying"},
    }
    local globals = {
      {"CheckBadge", 5, "Activity0"}, {"CompleteBadge", 1}, {"GetAchivementCompleteCount", 1},
      {"IsBadgeCompleted", 1}, {"IsBadgeUnlocked", 1}, {"UnlockBadge", 1},
      {"SetBadgeContentIntValue", 1, "i", 3}, {"SetBadgeContentBoolValue", 1, "b", true},
      {"SetBadgeContentRealValue", 1, "r", 2.5}, {"SetBadgeContentStringValue", 1, "s", "fox"},
      {"GetBadgeContentIntValue", 1, "i"}, {"GetBadgeContentBoolValue", 1, "b"},
      {"GetBadgeContentRealValue", 1, "r"}, {"GetBadgeContentStringValue", 1, "s"},
    }
    local function args(call, kind)
      local out = {}
      for i = 2, #call do
        if kind == "good" then out[i - 1] = call[i] elseif kind == "number" then out[i - 1] = 7 end
      end
      return out, #call - 1
    end
    failures, count = {}, 0
    for _, kind in ipairs({"good", "nil", "number"}) do
      for _, call in ipairs(calls) do
        local a, n = args(call, kind)
        local ok, err = pcall(function() return V[call[1]](V, unpack(a, 1, n)) end)
        if not ok then failures[#failures + 1] = call[1] .. "/" .. kind .. ": " .. tostring(err) end
        count = count + 1
      end
      for _, call in ipairs(globals) do
        local a, n = args(call, kind)
        local ok, err = pcall(function() return _G[call[1]](unpack(a, 1, n)) end)
        if not ok then failures[#failures + 1] = call[1] .. "/" .. kind .. ": " .. tostring(err) end
        count = count + 1
      end
    end
    report = table.concat(failures, "\n")
  )"), "");
  // The counter goes up after a failed call as well, since pcall turns the error into a report
  // entry. The total therefore shows that the loops went through both lists for all three kinds,
  // and it changes when a row is added to either list.
  EXPECT_EQ(global("count"), "219");  // (59 + 14) x 3
  // Only nil texts fail, and each one cleanly.
  const std::string report = global("report");
  // The 17 names whose nil text must raise an error: nine methods, then four setters and four
  // getters of badge content. A new call that takes a text belongs here too, unless it accepts nil
  // as nothing.
  const char* nilTextCalls[] = {"SendUIEvent",         "SendSpreadEvent",           "CheckSpreadToc",
                                "CheckMiniGameToc",    "JumpBySpreadToc",           "JumpByMiniGameToc",
                                "PlayWordHighLight",   "PlayVDWord",                "PlayVideo",
                                "SetBadgeContentIntValue", "SetBadgeContentBoolValue", "SetBadgeContentRealValue",
                                "SetBadgeContentStringValue", "GetBadgeContentIntValue", "GetBadgeContentBoolValue",
                                "GetBadgeContentRealValue", "GetBadgeContentStringValue"};
  // The entries are joined with a newline between them and none at the end, so 17 failures hold 16
  // newlines and the 1 is added back. An empty report has to be handled apart, or it would count
  // as one line.
  size_t lines = report.empty() ? 0 : 1 + std::count(report.begin(), report.end(), '\n');
  // The count and the search by name work together: the count catches a failure that is not on the
  // list, the loop below catches a listed call that went through without one. The report is
  // printed with either, since the number alone would not tell which call it was.
  EXPECT_EQ(lines, std::size(nilTextCalls)) << report;
  for (const char* name : nilTextCalls)
    EXPECT_NE(report.find(std::string(name) + "/nil: "), std::string::npos) << name << "\n" << report;
  // Good arguments must run without an error, and so must the number 7 in place of a text, because
  // Lua converts it to "7".
  EXPECT_EQ(report.find("/good"), std::string::npos);
  EXPECT_EQ(report.find("/number"), std::string::npos);
  // Looks at the wording of the error, so that the failures are not all of some other kind, such
  // as a misspelt method name, which pcall would record in the same way.
  EXPECT_NE(report.find("a text is expected"), std::string::npos);
  // The scene double is a local of this test, so the engine must let go of it before it is
  // destroyed.
  engine->setGameScene(nullptr);
}

// Each Lua name reaches its own engine operation: every row runs one name
// (getters beside the setter they read back) and records what the script
// got, what reached the scene and HUD doubles, and which engine state moved.
// Rows run in order on one book: two spreads, a mini-game page, a music cue.
TEST_F(Script, EveryNameReachesItsOwnOperation) {
  // The dictionary entry behind the PlayVDWord row. The script asks for 'Fox' while the key
  // carries the ending "_Vd", and the entry is in place before the engine starts.
  StoryText fox("fox", nullptr, nullptr, nullptr);
  fox.m_text = "fox";
  manual["Fox_Vd"] = fox;
  start({});
  // The sound engine's fading and whether a video may be broken are kept for
  // the process: set them as a fresh process has them, whatever ran before.
  GESound::sndEnableAutoFade(true);
  // The call has no file and answers false, yet it still leaves the breakable flag set. That is
  // the second digit of "video" in the snapshot, and it is why the PlayVideo row begins at 01 and
  // goes to 10 when it asks for a video that may not be broken.
  EXPECT_FALSE(engine->playVideo(nullptr, true));
  achievements()->mConfigs.clear();
  achievements()->mData.clear();
  // The 2 keeps the badge open after a single item: the CheckBadge row unlocks nothing new and
  // completes nothing, it moves the state from 010/0 to 011/1, and completion is left for the
  // CompleteBadge row to show.
  archtest::addAchievement(*achievements(), 5, 2);
  ASSERT_TRUE(enginetest::write("Book/book.xml", enginetest::bookXml({enginetest::reference("eRT_FlowChart", "flow.xml")},
                                                                     {enginetest::spread("A", "a.xml"),
                                                                      enginetest::spread("B", "b.xml")})));
  // Spread A has two pages and the second carries the mini-game, so the mini-game's place in the
  // book is 0-1. Spread B has a single page, 1-0.
  ASSERT_TRUE(enginetest::write(
      "Book/a.xml", enginetest::spreadDescription({}, {booktest::page("P1"), booktest::page("P2").c(El("MiniGame").a("Id", "3"))})));
  ASSERT_TRUE(enginetest::write("Book/b.xml", enginetest::spreadDescription({}, {booktest::page("Q1")})));
  // The link from the first range to node 2 is passed by address; the last range passes null
  // because nothing follows it. With this chart the first page has a next page and no previous
  // one, which the first two rows expect.
  int toB = 2;
  ASSERT_TRUE(enginetest::write("Book/flow.xml",
                                booktest::flowChartXml({booktest::start(0, 1), booktest::range(1, "A", "P1", "P2", &toB),
                                                        booktest::range(2, "B", "Q1", "Q1", nullptr)})));
  ASSERT_TRUE(engine->loadBook("Book/book.xml"));
  // The tone lasts 60000 ms while the 73 rows advance the clock by 20 ms each, 1460 ms together.
  // The cue therefore cannot run out between the row that starts it and the rows that pause and
  // resume it.
  const auto wav = soundgen::wavBytes(soundgen::tone(440, 60000));
  ASSERT_TRUE(enginetest::write("audio/tone.wav", std::string(wav.begin(), wav.end())));
  // The one cue "tune" serves for both music and ambience. The name "none", which a later row
  // plays, is deliberately absent from the file.
  ASSERT_TRUE(enginetest::write("audio/cues.xml", "<Cues Old_Fmt=\"\"><Sequence Name=\"tune\"><SeqNode Type=\"Audio\" "
                                            "FilePath=\"tone.wav\"/></Sequence></Cues>"));
  ASSERT_EQ(IStage::ISSequencer::Load("audio/", "audio/cues.xml", 0, *IStage::ISSequencer::s_NameToSoundCue[0]), 0);
  ASSERT_TRUE(enginetest::write("Video/clip.mp4", videogen::oggVideoBytes(videogen::flatClip(32, 16, 10, 500, {0xFF0000}, 0))));
  enginetest::CallLog log;
  enginetest::Scene scene(log);
  ISMediaText storyText;  // the read level's text; its highlight colour is seen
  // The SetWordHighLight row runs after SetReadLevel(2) has been called, and its colour then lands
  // on this text in slot 1.
  scene.spread.page.media[1] = &storyText;
  enginetest::UI ui(log);
  // The doubles' answers for the two tables of contents, as spread and page. They do not depend on
  // the name asked for, so the rows pass 'any'. After the jump to 1-0 the spread check answers
  // true and the mini-game check false; the mini-game jump then goes to 0-1.
  ui.spreadToc = {1, 0};
  ui.miniGameToc = {0, 1};
  engine->setGameScene(&scene);
  Vireo::SetBookUI(&ui);
  // A turn is requested first and carried out by applyPendingTurn. Doing both here puts the book
  // at 0-0 before the first row, and since each row clears the log first, none of this shows up in
  // the results.
  ASSERT_TRUE(engine->turnToPage(PageTurningPair{0, 0}));
  engine->applyPendingTurn();
  WqEngine::RegisterToLua(L);

  // Flags are written as single digits so that several fit into one value: "tune10" is the cue
  // tune, playing and not paused.
  auto yes = [](bool b) { return std::string(b ? "1" : "0"); };
  // Takes a snapshot of all the watched engine state as text by key. Watching everything for each
  // row is what makes a crossed binding visible, since a name wired to the wrong setter changes a
  // key its row does not mention. The map is sorted, so changes are listed in the order of the
  // keys.
  auto state = [&]() {
    std::map<std::string, std::string> s;
    s["at"] = std::to_string(engine->getCurrentSpread()) + "-" + std::to_string(engine->getCurrentPage());
    // Spread and page are joined by a dash, and both may be negative: "-1--1", the value before
    // SetLastPage, is spread -1 and page -1.
    s["last"] = std::to_string(engine->getLastPage().spreadIndex) + "-" + std::to_string(engine->getLastPage().pageIndex);
    s["level"] = std::to_string((int)engine->getReadLevel());
    s["mode"] = std::to_string((int)engine->getReadMode());
    s["record"] = yes(engine->isUserRecordEnable());
    s["idle"] = yes(engine->isIdelAnimationEnabled());
    s["mic"] = yes(engine->isMicEnabled());
    s["tilt"] = yes(engine->isAccelerometerEnabled());
    s["fade"] = yes(GESound::sndIsAutoFadeEnable());
    s["tutorial"] = yes(engine->isTutorialChecked(1));
    // The cue name is followed by the playing and paused digits. The name stays even if the cue
    // cannot play, so 'none' gives "none00". For ambience a paused cue still counts as playing and
    // reads "tune11".
    s["music"] = engine->getMusicAndAmbient()->musicCue() + yes(engine->IsPlayingMusic()) + yes(engine->IsPausedMusic());
    s["ambient"] =
        engine->getMusicAndAmbient()->ambientCue() + yes(engine->IsPlayingAmbient()) + yes(engine->IsPausedAmbient());
    s["video"] = yes(engine->isVideoPlaying()) + yes(engine->isVideoBreakable());
    // One colour component is enough to see the call arrive: SetWordHighLight(255) moves its raw
    // value from 2458 to 4096.
    s["colour"] = std::to_string(storyText.GetHighlightColor().x.raw);
    const AchievementData* badge = achievements()->getAchievementData(1);
    // The badge reads as completed digit, unlocked digit, complete count, a slash and the number
    // of items. "011/1" is not completed, unlocked, count 1, one item; CompleteBadge then gives
    // "111/1".
    std::string b = yes(badge->mCompleted) + yes(badge->mUnlocked) + std::to_string(badge->mCompleteCount) + "/" +
                    std::to_string(badge->mItems.size());
    // Content values follow in the order in which the container holds them, not in which they were
    // set: i is set before b, but the rows expect "b=true i=3".
    for (const auto& [name, value] : badge->mContent) {
      std::string text;
      value.toString(text);
      b += " " + name + "=" + text;
    }
    s["badge"] = b;
    return s;
  };
  // "results | calls | changes", as the row's expectation is written.
  auto observe = [&](const std::string& body) {
    // The old values must be taken before the script runs. Clearing the log and starting the
    // journal come next, so that the row sees its own calls and nothing of the row before.
    const std::map<std::string, std::string> before = state();
    log.clear();
    sbtest::startJournal();
    // The body runs inside a function, which lets a row use return and its own locals. pack counts
    // results with select('#'), so a nil among them is kept and written as "nil", whereas a method
    // that returns nothing gives an empty text. The brackets around select(i, ...) cut its list
    // down to one value. Two results read "true,false".
    const std::string err = run("local function pack(...) local t = {} for i = 1, select('#', ...) do "
                                "t[i] = tostring((select(i, ...))) end return table.concat(t, ',') end "
                                "out = pack((function() local V = VroInstance " + body + " end)())");
    // Returning here makes the row fail with the script's message. Going on would read the global
    // "out" that an earlier row left behind.
    if (!err.empty()) return "error " + err;
    // Page turns asked for by the script are still waiting at this point. They are carried out
    // inside the same row, so that "at:0-0>0-1" appears with the call that asked for it.
    engine->applyPendingTurn();
    // One frame, so that the sound engine has started or paused what the
    // sequencer was asked.
    host::Session::get().advanceClock(20 * 1000);
    // The same 20 ms is given to each part in its own unit: 20000 to the clock, 0.02 seconds to
    // the sound engine and 20 to the sequencer.
    GESound::sndUpdate(0.02f);
    host::pumpAudio();
    ISSnd_RunSequencer(20);
    std::string calls, changes;
    // Sound pauses do not pass through the scene or HUD doubles, so they are added from the
    // journal after the logged calls, cut down to the call's name because handles would tie the
    // rows to their numbering. In the PauseMusic and ResumeMusic rows this is the visible sign, as
    // the music entry stays "tune10".
    std::vector<std::string> seen = log.calls;
    // The sound engine's pauses, named by what they paused.
    for (const std::string& j : sbtest::journalWithoutTimes())
      if (j.rfind("PauseAudio", 0) == 0 || j.rfind("ResumeAudio", 0) == 0) seen.push_back(j.substr(0, j.find(' ')));
    for (const std::string& c : seen) calls += (calls.empty() ? "" : "; ") + c;
    // The snapshot has a fixed set of keys, so looking each one up in the old map cannot fail.
    // Unchanged keys are left out, and changes are separated by a space.
    for (const auto& [key, value] : state())
      if (before.at(key) != value) changes += (changes.empty() ? "" : " ") + key + ":" + before.at(key) + ">" + value;
    // All three fields are written even when empty. A getter that touches nothing therefore reads
    // "false |  | ", with two spaces between the bars.
    return global("out") + " | " + calls + " | " + changes;
  };

  // The name labels a failure and counts towards coverage; it is not compared with the body, so
  // the two have to be kept in step by hand.
  struct Row {
    const char* name;
    const char* body;
    const char* seen;
  };
  // Rows lean on the ones above them, so inserting or moving one changes what later rows expect.
  // GetReadLevel answers 2 because SetReadLevel ran before it. Several getter rows also switch the
  // setting back and read it again: GetUserRecordEnable leaves the record off, which lets
  // LoadMicrophoneWidget show record:0>1. The IsPlayingAmbient row replaces the music with 'none'
  // to tell the two queries apart, and PauseAmbient then finds one sound to pause.
  const Row rows[] = {
      {"HavePrevPage", "return V:HavePrevPage()", "false |  | "},
      {"HaveNextPage", "return V:HaveNextPage()", "true |  | "},
      {"LaunchNextPage", "V:LaunchNextPage()", " | spread LaunchNextPage | "},
      {"GotoPage", "return V:GotoPage(0, 1)", " | scene TurnToPage 0-1 | at:0-0>0-1"},
      {"GetCurrentSpread", "return V:GetCurrentSpread()", "0 |  | "},
      {"GetCurrentPage", "return V:GetCurrentPage()", "1 |  | "},
      {"GotoPrevPage", "return V:GotoPrevPage()", " | scene TurnToPage 0-0 | at:0-1>0-0"},
      {"SetLastPage", "V:SetLastPage(1, 0)", " |  | last:-1--1>1-0"},
      {"JumpBySpreadToc", "return V:JumpBySpreadToc('any')", " | scene TurnToPage 1-0 | at:0-0>1-0"},
      {"CheckSpreadToc", "return V:CheckSpreadToc('any')", "true |  | "},
      {"CheckMiniGameToc", "return V:CheckMiniGameToc('any')", "false |  | "},
      {"JumpByMiniGameToc", "return V:JumpByMiniGameToc('any')", " | scene TurnToPage 0-1 | at:1-0>0-1"},
      {"SetHUDShow", "V:SetHUDShow(true)", " | ui visible on | "},
      {"ReadStory", "V:ReadStory()", " | page ReadStory | "},
      {"ForceReadStory", "V:ForceReadStory()", " | page ForceReadStory | "},
      {"ManualReadStory", "V:ManualReadStory()", " | page manualReadStory | "},
      {"StopStory", "V:StopStory()", " | page StopReadStoryAndChangeState | "},
      {"SetReadLevel", "V:SetReadLevel(2)", " | page event OnInterrupt 0; page ReadStory | level:3>2"},
      {"GetReadLevel", "return V:GetReadLevel()", "2 |  | "},
      {"SetReadMode", "return V:SetReadMode(2, false)", "true | page event OnInterrupt 0; page StopReadStory | mode:1>2"},
      {"GetReadMode", "return V:GetReadMode()", "2 |  | "},
      {"EnterPause", "V:EnterPause()", " | page EnterPause | "},
      {"ExitPause", "V:ExitPause()", " | page ExitPause | "},
      {"ExitActivity", "V:ExitActivity()", " | page ExitActivity | "},
      {"RestartActivity", "V:RestartActivity()", " | page RestartActivity | "},
      {"ExitMiniGame", "V:ExitMiniGame()", " | page ExitMiniGame | "},
      {"RestartMiniGame", "V:RestartMiniGame()", " | page RestartMiniGame | "},
      {"SendUIEvent", "V:SendUIEvent('Hud', 4)", " | ui event Hud 4 | "},
      {"SendSpreadEvent", "V:SendSpreadEvent('Go', 5)", " | page event Go 5 | "},
      {"EnableUIInput", "V:EnableUIInput(false)", " | ui input off | "},
      {"EnableSpreadInput", "V:EnableSpreadInput(false)", " | page input off | "},
      {"SetUserRecordEnable", "V:SetUserRecordEnable(true)", " |  | record:0>1"},
      {"GetUserRecordEnable", "local a = V:GetUserRecordEnable() V:SetUserRecordEnable(false) return a, V:GetUserRecordEnable()",
       "true,false |  | record:1>0"},
      {"LoadMicrophoneWidget", "return V:LoadMicrophoneWidget()", "false |  | record:0>1"},
      {"SetTutorialChecked", "V:SetTutorialChecked(1)", " |  | tutorial:0>1"},
      {"GetTutorialChecked", "return V:GetTutorialChecked(1), V:GetTutorialChecked(2)", "true,false |  | "},
      {"PlayWordHighLight", "V:PlayWordHighLight('fox')", " |  | "},
      {"StopWordHighLight", "V:StopWordHighLight()", " |  | "},
      {"SetWordHighLight", "V:SetWordHighLight(255)", " |  | colour:2458>4096"},
      {"PlayVDWord", "V:PlayVDWord('Fox')", " | scene PopupVDScene | "},
      {"IsVDPlaying", "return V:IsVDPlaying()", "false |  | "},
      {"EnableIdleAnimation", "V:EnableIdleAnimation(false)", " |  | idle:1>0"},
      {"IsIdelAnimationEnabled", "local a = V:IsIdelAnimationEnabled() V:EnableIdleAnimation(true) return a, V:IsIdelAnimationEnabled()",
       "false,true |  | idle:0>1"},
      {"EnableMic", "V:EnableMic(true)", " |  | mic:0>1"},
      {"IsMicEnabled", "local a = V:IsMicEnabled() V:EnableMic(false) return a, V:IsMicEnabled()", "true,false |  | mic:1>0"},
      {"EnableAccelerometer", "V:EnableAccelerometer(true)", " |  | tilt:0>1"},
      {"IsAccelerometerEnabled",
       "local a = V:IsAccelerometerEnabled() V:EnableAccelerometer(false) return a, V:IsAccelerometerEnabled()",
       "true,false |  | tilt:1>0"},
      {"EnableSoundAutoFade", "V:EnableSoundAutoFade(false)", " |  | fade:1>0"},
      {"PlayMusic", "V:PlayMusic('tune', true)", " |  | music:00>tune10"},
      {"IsPlayingMusic", "return V:IsPlayingMusic(), V:IsPlayingAmbient()", "true,false |  | "},
      {"PauseMusic", "return V:PauseMusic()", " | PauseAudio | "},
      {"ResumeMusic", "return V:ResumeMusic()", " | ResumeAudio | "},
      {"PlayAmbient", "V:PlayAmbient('tune', true)", " |  | ambient:00>tune10"},
      {"IsPlayingAmbient", "V:PlayMusic('none', true) return V:IsPlayingAmbient(), V:IsPlayingMusic()",
       "true,false |  | music:tune10>none00"},
      {"PauseAmbient", "V:PauseAmbient()", " | PauseAudio | ambient:tune10>tune11"},
      {"ResumeAmbient", "V:ResumeAmbient()", " | ResumeAudio | ambient:tune11>tune10"},
      {"PlayVideo", "return V:PlayVideo('clip.mp4', false)", "true | page ExitPause; page EnterPause | video:01>10"},
      {"IsVideoPlaying", "return V:IsVideoPlaying()", "true |  | "},
      {"StopVideo", "V:StopVideo()", " | page ExitPause | video:10>00"},
      {"SetBadgeContentIntValue", "return SetBadgeContentIntValue(1, 'i', 3)", "true |  | badge:000/0>000/0 i=3"},
      {"SetBadgeContentBoolValue", "return SetBadgeContentBoolValue(1, 'b', true)", "true |  | badge:000/0 i=3>000/0 b=true i=3"},
      {"SetBadgeContentRealValue", "return SetBadgeContentRealValue(1, 'r', 2.5)", "true |  | badge:000/0 b=true i=3>000/0 b=true i=3 r=2.5"},
      {"SetBadgeContentStringValue", "return SetBadgeContentStringValue(1, 's', 'fox')",
       "true |  | badge:000/0 b=true i=3 r=2.5>000/0 b=true i=3 r=2.5 s=fox"},
      {"GetBadgeContentIntValue", "return GetBadgeContentIntValue(1, 'i')", "3 |  | "},
      {"GetBadgeContentBoolValue", "return GetBadgeContentBoolValue(1, 'b')", "true |  | "},
      {"GetBadgeContentRealValue", "return GetBadgeContentRealValue(1, 'r')", "2.5 |  | "},
      {"GetBadgeContentStringValue", "return GetBadgeContentStringValue(1, 's')", "fox |  | "},
      {"UnlockBadge", "UnlockBadge(1)", " |  | badge:000/0 b=true i=3 r=2.5 s=fox>010/0 b=true i=3 r=2.5 s=fox"},
      {"IsBadgeUnlocked", "return IsBadgeUnlocked(1), IsBadgeCompleted(1)", "true,false |  | "},
      {"CheckBadge", "return CheckBadge(5, 'Activity0')",
       "false |  | badge:010/0 b=true i=3 r=2.5 s=fox>011/1 b=true i=3 r=2.5 s=fox"},
      {"CompleteBadge", "return CompleteBadge(1)",
       "true |  | badge:011/1 b=true i=3 r=2.5 s=fox>111/1 b=true i=3 r=2.5 s=fox"},
      {"IsBadgeCompleted", "return IsBadgeCompleted(1), IsBadgeUnlocked(1)", "true,true |  | "},
      {"GetAchivementCompleteCount", "return GetAchivementCompleteCount(1)", "1 |  | "},
  };
  // A set, so that a name listed twice counts once and cannot hide one that is missing.
  std::set<std::string> covered;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // EXPECT and not ASSERT, so that a wrong row does not stop the ones after it. A row that
    // leaves a different state may still make its followers differ, so the first failure is the
    // one to read.
    EXPECT_EQ(observe(r.body), r.seen);
    covered.insert(r.name);
  }
  // 59 methods and 14 globals, the same lists as in the argument test above.
  EXPECT_EQ(covered.size(), 73u);  // every method and global
  // Both doubles are locals, and the engine and the HUD pointer would otherwise outlive them.
  Vireo::SetBookUI(nullptr);
  engine->setGameScene(nullptr);
}

TEST_F(Script, ConversionsAndResultsAsScriptsSeeThem) {
  titled = {1};
  start({});
  achievements()->mConfigs.clear();
  achievements()->mData.clear();
  // One item is enough for this badge, unlike the 2 of the test before, so a single CheckBadge
  // call completes it.
  archtest::addAchievement(*achievements(), 6, 1);
  WqEngine::RegisterToLua(L);

  // The fraction is cut off and not rounded, so 2.9 becomes level 2. A started engine is at level
  // 3, as the SetReadLevel row shows, so a result of 3 would mean rounding or no change at all.
  EXPECT_EQ(run("VroInstance:SetReadLevel(2.9) level = VroInstance:GetReadLevel()"), "");
  EXPECT_EQ(global("level"), "2");
  EXPECT_EQ(run("r = CheckBadge(6, '2')"), "");
  EXPECT_EQ(global("r"), "false");  // even when it completes and shows a badge
  // The whole list is compared, so a second popup for the same badge would fail here as well.
  EXPECT_EQ(popups(), std::vector<std::string>{"Level Up!"});
  EXPECT_EQ(run("r = IsBadgeCompleted(1)"), "");
  EXPECT_EQ(global("r"), "true");
  // A function without results assigned to a variable sets it to nil. The variable held true just
  // before, so the nil read below does come from this call.
  EXPECT_EQ(run("r = VroInstance:StopVideo()"), "");
  EXPECT_EQ(global("r"), "nil");
  EXPECT_EQ(run("r = VroInstance:GotoPrevPage()"), "");  // answers nothing to the script
  EXPECT_EQ(global("r"), "nil");
  // With a dot in place of the colon no object is passed. The binding must notice this and raise
  // an error the script can read, not go on with a missing engine.
  EXPECT_NE(run("VroInstance.GetReadLevel()").find("no class at first argument. (forgot ':' expression ?)"),
            std::string::npos);
  // Dropping the global leaves the wrapper without a reference. Lua finalizes such an object in
  // one collection and frees its memory in a later one, hence the two calls.
  EXPECT_EQ(run("VroInstance = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(WqEngine::instance(), engine);  // the wrapper went, not the engine
  // An equal pointer alone would not show that the object still lives, so its data is read too.
  EXPECT_EQ(engine->getBookName(), "Demo");
}

}  // namespace
