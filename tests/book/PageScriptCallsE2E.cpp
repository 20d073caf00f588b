// A page's script is content: whatever engine function it calls, on the
// page's own names or on the names the scene's timelines drive, from its
// OnCreate, a touch, an update or its OnTerminate, the title keeps running
// (no crash, no sanitizer report) and the book goes on.
#include "BookDemo.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <filesystem>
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

struct Case {
  const char* name;
  int page;           // Meadow1 (1, its script ReadOnRequest.lua) or Meadow2 (2, Media.lua)
  const char* phase;  // OnCreate, touch, Update or OnTerminate
  const char* calls;  // what the phase runs
  const char* said;   // a line the run must print ("" for none): the calls all made
  bool stays;         // the page is still on the screen just before kTapFilm
  int landsOn;        // the page shown at the end; -1: any page of the book
};

// A page script (`table`, Media or ReadOnRequest) with `calls` run in the
// case's phase: at the end of its OnCreate, at a touch of Meadow2's film
// button (in place of its video), at each update (UPDATES counts them), or
// as the page goes.
std::string hooks(const Case& c, const std::string& table) {
  const std::string phase = c.phase, calls = c.calls, t = table;
  if (phase == "OnCreate")
    return "local plainCreate = " + t + ".OnCreate\nfunction " + t + ".OnCreate(page)\n  plainCreate(page)\n  " +
           calls + "\nend\n";
  if (phase == "touch")
    return "local plainTouch = " + t + ".OnElementTouched\nfunction " + t + ".OnElementTouched(page, name)\n"
           "  if name ~= 'film' then return plainTouch(page, name) end\n  " +
           calls + "\n  return true\nend\n";
  if (phase == "Update")
    return "function " + t + ".Update(page, dt)\n  UPDATES = (UPDATES or 0) + 1\n  " + calls + "\nend\n";
  return "function " + t + ".OnTerminate(page)\n  " + calls + "\nend\n";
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
  const std::string table = c.page == 1 ? "ReadOnRequest" : "Media";
  const std::string script = book.titleFolder() + "/Data/DemoBook/Book/Scripts/" + table + ".lua";
  std::string source = sbtest::readFile(script);
  const std::size_t end = source.rfind("return " + table);
  ASSERT_NE(end, std::string::npos);
  source.insert(end, hooks(c, table));
  source.insert(0, kSweep);
  std::filesystem::remove(script);  // the copy's own file, whatever it was
  ASSERT_TRUE(sbtest::writeFile(script, source));

  // The film button's own touch plays a video that the next tap would only
  // break off: it is tapped where the touch is the phase.
  std::vector<bookrun::Input> input;
  if (std::string(c.phase) == "touch") input = bookrun::tap(kTapFilm, bookdemo::kFilmX + 16, bookdemo::kFilmY + 12);
  for (const bookrun::Input& i : bookrun::tap(kTapNext, bookdemo::kNextX, bookdemo::kNextY)) input.push_back(i);
  const bookrun::RunResult r = book.run(kLook + 1, input, {kTapFilm - 1, kLook});

  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 6000);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err.substr(0, 6000);
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err.substr(0, 6000);
  EXPECT_NE(r.out.find("sbrunner: ran "), std::string::npos)
      << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  if (*c.said) {
    EXPECT_NE(r.out.find(c.said), std::string::npos)
        << bookrun::linesWith(r.out, {"sweep", "navigation", "Media", "stopped", "Scene", "ScriptManager"});
  }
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

}  // namespace
