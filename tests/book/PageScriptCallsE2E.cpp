// A page's script is content: whatever engine function it calls, on the
// page's own names or on the names the scene's timelines drive, from its
// OnCreate, a touch, an update, an event, its Pause and Resume or its
// OnTerminate, the title keeps running (no crash, no leak, no sanitizer
// report) and the book goes on; what a call starts on the page is let go
// with the page's scene, on a turn to another spread's page and back too.
#include "BookDemo.h"
#include "ScriptRowCalls.h"
#include "support/ActivityInput.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using bookrun::BookRun;

// Defined at the top of the page's script. SWEEP calls every engine
// function that changes the scene or the page, each in its own pcall, on
// each name and with numbers no page would use, and says how many calls it
// made; NAV then asks for every kind of page change at once.
const char kSweep[] = R"LUA(
local SWEEP_NAMES = {"sky", "toy", "camera", "flash", "sun", "title", "prev", "band", "meadow",
                     "P1L1", "P2L1", "", "nosuch", "film"}
local SWEEP_NUMBERS = {2^31, -2^31 - 1, 2^63, 0/0, 1/0, -1/0, 1e300, -3}
local ELEMENT_CALLS = {
  function(e, v) e:SetZOrder(v) end,
  function(e, v) e:SetPosition(v, -v) end,
  function(e, v) e:UpdatePosition(v, v) end,
  function(e, v) e:SetScale(v, 0) end,
  function(e, v) e:UpdateScale(v, -v) end,
  function(e, v) e:RotateWithDrag(v, 1) end,
  function(e, v) e:SetVisible(false) e:SetVisible(true) end,
  function(e, v) e:SetVisibleIgnoreFlag(true) e:SetPositionIgnoreFlag(true) e:SetAnimationIgnoreFlag(true) end,
  function(e, v) e:PlayAnimation("Landing", true) e:PlayAnimation("nosuch", false) e:StopAnimation() end,
  function(e, v) e:EnablePhysics(true) e:EnableGravity(true) e:RequestHandleFromPhysics(v > 0) end,
  function(e, v) e:SetupCollisionInfo(v, v, v, true) e:EnablePhysics(true) end,
  function(e, v) e:SetAnimationSpeedRate(v) end,
  function(e, v) e:SetEnablePlayingAnimation(true) e:OnStartInteracting() e:OnFinishInteracting(true) end,
  function(e, v) e:SaveDefaultProperties() e:IsTouching() e:GetZOrder() end,
}
local SCENE_CALLS = {
  function(o, n, v) o:CreateDynamicInteractible(v, n, "film", true) end,
  function(o, n, v) o:AddBasicInteractible(n, true, v, v, v, false) end,
  function(o, n, v) o:AddDrawingInteractible(n) local d = o:GetDrawingInteractible(n) if d then d:Start() end end,
  function(o, n, v) o:LaunchSceneAnimation("Landing", v) o:LaunchSceneAnimation(n, v) end,
  function(o, n, v) o:EnableScenePhysics(v > 0) o:SetGravityVector(v, -v) o:SetGravityForce(v) end,
  function(o, n, v) o:UpdateGravityVector(v, v) o:EnableScenePhysics(true) end,
  function(o, n, v) o:StartLipSync(n, v) o:StopLipSync() end,
  function(o, n, v) o:EnableInputs(false) o:EnableInputs(true) end,
  function(o, n, v) o:EnableAccelerometer(true) o:EnableMic(true) end,
}
local ENGINE_CALLS = {
  function(v) VroInstance:PlayVideo("Sunrise.ogv", true) VroInstance:StopVideo() end,
  function(v) VroInstance:PlayVideo("nosuch.ogv", false) VroInstance:StopVideo() end,
  function(v) VroInstance:PlayMusic("MeadowBreeze", true) VroInstance:PauseMusic() VroInstance:ResumeMusic() end,
  function(v) VroInstance:PlayAmbient("nosuch", false) VroInstance:PauseAmbient() VroInstance:ResumeAmbient() end,
  function(v) ISSnd_PlaySequenceUI("Hint_Tap", v) ISSnd_PlaySequenceUI("nosuch", v) end,
  function(v) VroInstance:ReadStory() VroInstance:StopStory() VroInstance:ForceReadStory() end,
  function(v) VroInstance:ManualReadStory() VroInstance:StopStory() end,
  function(v)
    VroInstance:PlayWordHighLight("meadow") VroInstance:SetWordHighLight(v) VroInstance:StopWordHighLight()
  end,
  function(v) VroInstance:PlayVDWord("meadow") VroInstance:PlayVDWord("") end,
  function(v) VroInstance:SetReadLevel(v) end,
  function(v) local m = VroInstance:GetReadMode() VroInstance:SetReadMode(v, true) VroInstance:SetReadMode(m, true) end,
  function(v) VroInstance:SetHUDShow(false) VroInstance:SetHUDShow(true) end,
  function(v) VroInstance:EnableSpreadInput(false) VroInstance:EnableSpreadInput(true) end,
  function(v) VroInstance:EnableUIInput(false) VroInstance:EnableUIInput(true) end,
  function(v) VroInstance:SendSpreadEvent("EnableStory", v) VroInstance:SendSpreadEvent("ResetIdleTime", v) end,
  function(v) VroInstance:SendUIEvent("HideHUD", v) VroInstance:SendUIEvent("ShowHUD", v) end,
  function(v) VroInstance:EnterPause() VroInstance:ExitPause() end,
  function(v) VroInstance:EnableIdleAnimation(true) VroInstance:EnableSoundAutoFade(v > 0) end,
  function(v) IndicatorDone(v) end,
}
function SWEEP(page, phase)
  local o, made = page.object, 0
  -- Each call takes the next of the numbers: every function meets several
  -- of them over the names, within one call's instruction budget.
  local function number()
    made = made + 1
    return SWEEP_NUMBERS[made % #SWEEP_NUMBERS + 1]
  end
  for _, call in ipairs(ENGINE_CALLS) do pcall(call, number()) end
  for _, n in ipairs(SWEEP_NAMES) do
    -- The scene's calls first: they give every name an element, bound to
    -- the name's layer when the scene has one.
    for _, call in ipairs(SCENE_CALLS) do pcall(call, o, n, number()) end
    for _, call in ipairs(ELEMENT_CALLS) do
      local e = o:GetElement(n)
      if e then pcall(call, e, number()) end
    end
    -- Every element of the name goes, then one comes back on a sprite of
    -- its own: the film button, at its place, takes the touch.
    for _ = 1, 20 do
      if not o:GetElement(n) then break end
      pcall(o.DeleteDynamicInteractible, o, n)
    end
    pcall(o.DeleteDynamicInteractible, o, n)
    pcall(o.CreateDynamicInteractible, o, 0, n, "film", false)
    made = made + 2
  end
  local film = o:GetElement("film")
  if film then film:SetPosition(24, 36) film:SetVisible(true) film:SetZOrder(0) end
  print("sweep " .. phase .. ": " .. made .. " calls")
end
local NAV_CALLS = {
  function() VroInstance:GotoPage(99, 99) end,
  function() VroInstance:GotoPage(-1, 2^31) end,
  function() VroInstance:SetLastPage(2^31, -1) end,
  function() VroInstance:JumpBySpreadToc("nosuch") VroInstance:JumpByMiniGameToc("nosuch") end,
  function() VroInstance:ExitActivity() VroInstance:RestartActivity() end,
  function() VroInstance:ExitMiniGame() VroInstance:RestartMiniGame() end,
  function() VroInstance:GotoPrevPage() end,
  function() VroInstance:LaunchNextPage() end,
}
function NAV(phase)
  for _, call in ipairs(NAV_CALLS) do pcall(call) end
  print("navigation " .. phase .. ": " .. #NAV_CALLS .. " calls")
end
)LUA";

// The engine's rows a page's script reaches, each by the call the benchmark
// times it with (ScriptRowCalls.h, one call for every engine row of the
// table of bounds), in its own pcall, with the globals those calls use set
// first: P the page's object, E its toy (one made when the page has none), D
// its drawing, H the HUD's page. Left out: the rows of the script-coroutine
// state, which no page's script reaches, those that turn the page (NAV asks
// for those), and those that hand the screen to something the child ends,
// which holds nothing of the page: the microphone widget (another
// application, for seconds) and the drawing popup (the HUD's page, over every
// page until closed; their own runs: MicrophoneE2E, DrawingE2E). What a call
// starts is left going: the page goes with it. ROWS says how many calls it
// made.
bool swept(const scriptrows::RowCall& r) {
  if (std::string(r.library) != "engine" || r.where == scriptrows::kCoroutines) return false;
  for (const char* away : {"WqEngine.LaunchNextPage", "WqEngine.GotoPrevPage", "WqEngine.GotoPage",
                           "WqEngine.JumpBySpreadToc", "WqEngine.JumpByMiniGameToc", "WqEngine.LoadMicrophoneWidget",
                           "DrawingInteractible.Start"})
    if (std::string(r.row) == away) return false;
  return true;
}

int rowCallCount() {
  int n = 0;
  for (const scriptrows::RowCall& r : scriptrows::kRowCalls) n += swept(r);
  return n;
}

// The benchmark's calls take the heaviest arguments; every row's call is
// made within one call's budget here, so the picture rows take a small one.
struct Lighter {
  const char* row;
  const char* prelude;
  const char* call;
};
constexpr Lighter kLighter[] = {
    {"Init", "", "Init(8, 8)"},
    {"Draw", "Init(8, 8)", "Draw('meadow', 0, 0)"},
    {"Save", "Init(8, 8)", "Save('Sweep.png', false)"},
};

// The calls that stop or pause come first, so that what the others start
// is still going when the page goes.
std::string rowsSweep() {
  std::string lua = "local ROW_CALLS = {\n";
  for (bool stopping : {true, false}) {
    for (scriptrows::RowCall r : scriptrows::kRowCalls) {
      const std::string call = r.call;
      if (!swept(r) || stopping != (call.find("Stop") != std::string::npos || call.find("Pause") != std::string::npos))
        continue;
      for (const Lighter& l : kLighter)
        if (std::string(r.row) == l.row) r.prelude = l.prelude, r.call = l.call;
      lua += std::string("  function() ") + r.prelude + "\n    " + r.call + "\n  end,\n";
    }
  }
  return lua + R"LUA(}
local function hud(o)
  for _, i in pairs(ScriptManager.live or {}) do
    local x = rawget(i, 'object')
    if x and x ~= o and pcall(function() return x.RegisterButton end) and x.RegisterButton then return x end
  end
end
-- ROWS once a visit of the page (each visit has an instance of its own),
-- and not from within itself (a call it makes may run the phase's handler).
function ROWS_ONCE(page, phase)
  if SWEEPING or rawget(page, 'swept' .. phase) then return end
  rawset(page, 'swept' .. phase, true)
  ROWS(page, phase)
end
function ROWS(page, phase)
  local o, made = page.object, 0
  if not o:GetElement('toy') then o:AddBasicInteractible('toy', true, 1, 65535, 2, false) end
  SWEEPING = true
  for _, call in ipairs(ROW_CALLS) do
    P, E, D, H = o, o:GetElement('toy'), o:GetDrawingInteractible('Drawing'), hud(o)
    pcall(call)
    made = made + 1
  end
  SWEEPING = false
  print("rows " .. phase .. ": " .. made .. " calls")
end
)LUA";
}

struct Case {
  const char* name;
  int page;           // Meadow1 (1, its script ReadOnRequest.lua) or Meadow2 (2, Media.lua)
  const char* phase;  // OnCreate, touch, Update, OnEvent, Pause or OnTerminate
  const char* calls;  // what the phase runs
  const char* said;   // a line the run must print ("" for none): the calls all made
  bool stays;         // the page is still on the screen just before kTapFilm
  int landsOn;        // the page shown at the end; -1: any page of the book
  int times = 1;      // how many times the run prints `said` at least
  const char* also = "";  // the journeys: a second phase whose "rows" line is printed `times` times too
  long later = 0;         // the journeys: how many frames later than kLegs says River1 comes
};

// A page script (`table`, Media or ReadOnRequest) with `calls` run in the
// case's phase: at the end of its OnCreate, at a touch of Meadow2's film
// button or Meadow1's read button (in place of what they do), at each update
// (UPDATES counts them), at each event, in its Pause handler (paused or
// resumed: the film, played as the page is made, pauses the page), or as the
// page goes.
std::string hooks(const Case& c, const std::string& table) {
  const std::string phase = c.phase, calls = c.calls, t = table;
  const std::string button = c.page == 1 ? "read" : "film";
  if (phase == "OnCreate")
    return "local plainCreate = " + t + ".OnCreate\nfunction " + t + ".OnCreate(page)\n  plainCreate(page)\n  " +
           calls + "\nend\n";
  if (phase == "touch")
    return "local plainTouch = " + t + ".OnElementTouched\nfunction " + t + ".OnElementTouched(page, name)\n"
           "  if name ~= '" + button + "' then return plainTouch(page, name) end\n  " +
           calls + "\n  return true\nend\n";
  if (phase == "Update")
    return "function " + t + ".Update(page, dt)\n  UPDATES = (UPDATES or 0) + 1\n  " + calls + "\nend\n";
  if (phase == "OnEvent") return "function " + t + ".OnEvent(page, name, value)\n  " + calls + "\nend\n";
  if (phase == "Pause")
    return "local plainCreate = " + t + ".OnCreate\nfunction " + t + ".OnCreate(page)\n  plainCreate(page)\n"
           "  VroInstance:PlayVideo('Sunrise.ogv', true)\nend\nfunction " + t + ".Pause(page, paused)\n  " + calls +
           "\nend\n";
  return "function " + t + ".OnTerminate(page)\n  " + calls + "\nend\n";
}

// The page script of the case's page in the title copy of `book`, with the
// case's hooks and the sweeps.
bool hostile(const BookRun& book, const Case& c) {
  const std::string table = c.page == 1 ? "ReadOnRequest" : "Media";
  const std::string script = book.titleFolder() + "/Data/DemoBook/Book/Scripts/" + table + ".lua";
  std::string source = sbtest::readFile(script);
  const std::size_t end = source.rfind("return " + table);
  if (end == std::string::npos) return false;
  source.insert(end, hooks(c, table));
  source.insert(0, kSweep + rowsSweep());
  std::filesystem::remove(script);  // the copy's own file, whatever it was
  return sbtest::writeFile(script, source);
}

// How many times `line` is in `out`.
int timesSaid(const std::string& out, const std::string& line) {
  int n = 0;
  for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
  return n;
}

// What every run must show: it ended well, with nothing a sanitizer or the
// undefined-behaviour check reported, and the case's line said.
void expectAWholeRun(const bookrun::RunResult& r, const Case& c, const std::string& said) {
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 6000);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 6000);
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err.substr(0, 6000);
  EXPECT_NE(r.out.find("sbrunner: ran "), std::string::npos)
      << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  if (!said.empty()) {
    EXPECT_GE(timesSaid(r.out, said), c.times)
        << bookrun::linesWith(r.out, {"sweep", "rows", "navigation", "Media", "stopped", "Scene", "ScriptManager"});
  }
}

// Frames of each run: the film button tapped (when the touch is the phase)
// once the page has landed, the next arrow later, the last screen looked at
// well after that.
constexpr int kTapFilm = 100, kTapNext = 220, kLook = 400;

class PageScriptCallsE2E : public ::testing::TestWithParam<Case> {};

TEST_P(PageScriptCallsE2E, TheTitleKeepsRunningAndTheBookGoesOn) {
  const Case& c = GetParam();
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 0, c.page));
  ASSERT_TRUE(hostile(book, c));

  // The film button's own touch plays a video that the next tap would only
  // break off: it is tapped where the touch is the phase.
  std::vector<bookrun::Input> input;
  if (std::string(c.phase) == "touch") input = bookrun::tap(kTapFilm, bookdemo::kFilmX + 16, bookdemo::kFilmY + 12);
  for (const bookrun::Input& i : bookrun::tap(kTapNext, bookdemo::kNextX, bookdemo::kNextY)) input.push_back(i);
  const bookrun::RunResult r = book.run(kLook + 1, input, {kTapFilm - 1, kLook});

  expectAWholeRun(r, c, c.said);
  // The book is on a page of its own at the end, not stopped on a broken one.
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(kLook, shot));
  if (c.landsOn >= 0)
    EXPECT_EQ(bookrun::pageShown(shot), c.landsOn);
  else
    EXPECT_GE(bookrun::pageShown(shot), 0);
  if (c.stays) {
    ASSERT_TRUE(book.screenshot(kTapFilm - 1, shot));
    EXPECT_EQ(bookrun::pageShown(shot), c.page - 1);
  }
}

const Case kCases[] = {
    // Meadow2's sky is an element with a body and a layer of the scene's
    // timeline, which plays on as the page lands; the next arrow still turns.
    {"DeleteTheSkyOnCreate", 2, "OnCreate", "page.object:DeleteDynamicInteractible('sky')", "", true, 2},
    // Meadow1's story text, taken while it is read and a word of it lit.
    {"DeleteTheStoryTextAsItIsRead", 1, "Update",
     "if UPDATES == 30 then VroInstance:ReadStory() end\n"
     "  if UPDATES == 80 then VroInstance:PlayWordHighLight('Fox') page.object:DeleteDynamicInteractible('P1L1') end\n"
     "  if UPDATES == 90 then VroInstance:StopWordHighLight() end",
     "", true, 1},
    {"OnCreate", 2, "OnCreate", "SWEEP(page, 'OnCreate') NAV('OnCreate')", "navigation OnCreate: 8 calls", false, -1},
    {"Touch", 2, "touch", "SWEEP(page, 'touch') NAV('touch')", "navigation touch: 8 calls", true, -1},
    {"Update", 2, "Update", "if UPDATES == 30 then SWEEP(page, 'Update') NAV('Update') end",
     "navigation Update: 8 calls", false, -1},
    {"OnTerminate", 2, "OnTerminate", "SWEEP(page, 'OnTerminate') NAV('OnTerminate')",
     "navigation OnTerminate: 8 calls", true, -1},
};

INSTANTIATE_TEST_SUITE_P(Calls, PageScriptCallsE2E, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Meadow1, its script making every row's call in the case's phase, left for
// River1 by the contents (another spread), come back to by the contents,
// left for Meadow2 by its next arrow (its OnTerminate again) and Meadow2 for
// River1. Before each turn, taps break off the film a call may have left
// playing (a tap on an empty spot) and close the picture dictionary's card
// one may have left open: either would take the turn's tap.
class PageScriptCallsE2EAcrossSpreads : public PageScriptCallsE2E {};

constexpr int kEmptyX = 380, kEmptyY = 130;
// Each turn comes a stay after the page it leaves has come, and the turns
// after it move with that coming (bookrun::runStaged): the book's at the
// title's start, River1's as the run's journal shows it (its reading
// aloud), each Meadow page's as its turn is tapped. The stay gives the page
// time for the films a call left playing (3 seconds each, over a turn too),
// its reading and its landing; Meadow1's, for its rows' calls in every phase.
struct Leg {
  const char* page;   // the page the turn leaves
  const char* comes;  // the journal's record of its coming; null: it comes as the turn before it is tapped
  long at;            // the frame it comes at, the turns before it as written
  long stay;          // frames from its coming to the turn's tap
  int x, y;           // where the turn taps (a second tap, ten frames later, chooses a card)
  int cardX;          // the contents' card, or 0
  int landsOn;        // the page shown just before the turn after it
};
const char* const kRiverComes = "Audio/1_1_Level";
constexpr Leg kLegs[] = {
    {"Meadow1", "SetMasterVolume", 4, 696, bookdemo::kHudMenuX, bookdemo::kHudMenuY, bookdemo::HudTocSpreadX(2), 2},
    {"River1", kRiverComes, 714, 400, bookdemo::kHudMenuX, bookdemo::kHudMenuY, bookdemo::HudTocSpreadX(1), 0},
    {"Meadow1 again", nullptr, 1128, 600, bookdemo::kNextX, bookdemo::kNextY, 0, 1},
    {"Meadow2", nullptr, 1729, 300, bookdemo::kNextX, bookdemo::kNextY, 0, 2},
    // Where the journey ends, a stay after River1 came again.
    {"River1 again", kRiverComes, 2032, 300, 0, 0, 0, 2},
};
constexpr std::size_t kTurns = std::size(kLegs) - 1;

TEST_P(PageScriptCallsE2EAcrossSpreads, EveryRowStartedIsLetGoWithTheScene) {
  const Case& c = GetParam();
  std::vector<bookrun::Stage> stages;
  std::vector<std::size_t> stageOf;  // each leg's stage
  for (const Leg& leg : kLegs) {
    // (A page's coming a few frames off its written frame moves nothing.)
    if (leg.comes) stages.push_back({leg.page, leg.comes, leg.at, {}, true, 20});
    stageOf.push_back(stages.size() - 1);
    std::vector<bookrun::Input>& input = stages.back().input;
    const long turn = leg.at + leg.stay;
    if (stageOf.size() == 1 && std::string(c.phase) == "touch")
      bookrun::add(input, bookrun::tap(kTapFilm, bookdemo::kReadButtonX + 20, bookdemo::kReadButtonY + 20));
    if (stageOf.size() > kTurns) break;
    bookrun::add(input, bookrun::tap(turn - 60, kEmptyX, kEmptyY));
    bookrun::add(input, bookrun::tap(turn - 40, bookdemo::kDictionaryCloseX, bookdemo::kDictionaryCloseY));
    bookrun::add(input, bookrun::tap(turn, leg.x, leg.y));
    if (leg.cardX) bookrun::add(input, bookrun::tap(turn + 10, leg.cardX, bookdemo::kHudTocSpreadY));
  }
  // Before each turn, and the journey's end.
  std::vector<int> shots;
  const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    shots.clear();
    for (std::size_t k = 0; k < std::size(kLegs); ++k)
      shots.push_back((int)(kLegs[k].at + kLegs[k].stay + moved[stageOf[k]]) - (k < kTurns ? 5 : 0));
    if (!bookrun::titleStartingAt(book.work(), 0, c.page) || !hostile(book, c)) return bookrun::RunResult{};
    return book.run(shots.back() + 1, bookrun::placed(stages, moved), shots);
  }, {0, c.later});
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  const std::string calls = ": " + std::to_string(rowCallCount()) + " calls";
  expectAWholeRun(r, c, std::string("rows ") + c.said + calls);
  if (*c.also) expectAWholeRun(r, c, std::string("rows ") + c.also + calls);
  EXPECT_EQ(r.out.find("ran past its instruction budget"), std::string::npos)
      << bookrun::linesWith(r.out, {"rows", "stopped"});
  // The pages of the way, each where the next turn leaves it: Meadow1 first.
  std::vector<int> seen, expected = {c.page - 1};
  for (std::size_t k = 0; k < shots.size(); ++k) {
    sbtest::Image shot;
    seen.push_back(s.book->screenshot(shots[k], shot) ? bookrun::pageShown(shot) : -9);
    if (k > 0) expected.push_back(kLegs[k - 1].landsOn);
  }
  EXPECT_EQ(seen, expected) << bookrun::linesWith(r.out, {"rows", "refused", "stopped"});
}

// The sweep from each place a page's script runs; `said` (and `also`) names
// the phase whose "rows" line the run prints `times` times (each visit of
// Meadow1, each going).
const Case kAcross[] = {
    {"OnCreate", 1, "OnCreate", "ROWS(page, 'OnCreate')", "OnCreate", false, 2, 2},
    {"Touch", 1, "touch", "ROWS(page, 'touch')", "touch", false, 2, 1},
    {"Update", 1, "Update", "ROWS_ONCE(page, 'Update')", "Update", false, 2, 2},
    {"OnEvent", 1, "OnEvent", "ROWS_ONCE(page, 'OnEvent')", "OnEvent", false, 2, 2},
    // One handler, one run: as the film the page plays pauses it, and as a
    // film's end resumes it (a start within the pause's calls resumes the
    // page first, in the same call: the Resume's calls wait for the next).
    {"PauseAndResume", 1, "Pause",
     "if paused then rawset(page, 'paused', true) ROWS_ONCE(page, 'Pause')\n"
     "  elseif rawget(page, 'paused') then ROWS_ONCE(page, 'Resume') end",
     "Pause", false, 2, 2, "Resume"},
    // The films its calls start as Meadow1 goes play over the turn: River1
    // reads once they end.
    {"OnTerminate", 1, "OnTerminate", "ROWS(page, 'OnTerminate')", "OnTerminate", false, 2, 2, "", 419},
};

INSTANTIATE_TEST_SUITE_P(Rows, PageScriptCallsE2EAcrossSpreads, ::testing::ValuesIn(kAcross),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
