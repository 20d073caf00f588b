// The engine in Lua: one chunk calls every method and badge global with good,
// nil and number arguments. Text arguments that are nil end the call with a
// script error (PlayMusic, PlayAmbient and CheckBadge take nil as nothing);
// numbers convert.
#include "AchievementFixture.h"
#include "BookEngineFixture.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"

namespace {

using namespace booktest2;

class Script : public BookEngine {
protected:
  void SetUp() override {
    BookEngine::SetUp();
    L = luaL_newstate();
    luaL_openlibs(L);
  }
  void TearDown() override {
    lua_close(L);
    BookEngine::TearDown();
  }
  // Runs a chunk; its error text, or "" when it ran.
  std::string run(const std::string& code) {
    if (luaL_dostring(L, code.c_str()) == 0) return "";
    std::string err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return err;
  }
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
  achievements()->mConfigs.clear();
  achievements()->mData.clear();
  archtest::addAchievement(*achievements(), 5, 1);
  enginetest::CallLog log;
  enginetest::Scene scene(log);
  engine->setGameScene(&scene);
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
  EXPECT_EQ(global("count"), "219");  // (59 + 14) x 3
  // Only nil texts fail, and each one cleanly.
  const std::string report = global("report");
  const char* nilTextCalls[] = {"SendUIEvent",         "SendSpreadEvent",           "CheckSpreadToc",
                                "CheckMiniGameToc",    "JumpBySpreadToc",           "JumpByMiniGameToc",
                                "PlayWordHighLight",   "PlayVDWord",                "PlayVideo",
                                "SetBadgeContentIntValue", "SetBadgeContentBoolValue", "SetBadgeContentRealValue",
                                "SetBadgeContentStringValue", "GetBadgeContentIntValue", "GetBadgeContentBoolValue",
                                "GetBadgeContentRealValue", "GetBadgeContentStringValue"};
  size_t lines = report.empty() ? 0 : 1 + std::count(report.begin(), report.end(), '\n');
  EXPECT_EQ(lines, std::size(nilTextCalls)) << report;
  for (const char* name : nilTextCalls)
    EXPECT_NE(report.find(std::string(name) + "/nil: "), std::string::npos) << name << "\n" << report;
  EXPECT_EQ(report.find("/good"), std::string::npos);
  EXPECT_EQ(report.find("/number"), std::string::npos);
  EXPECT_NE(report.find("a text is expected"), std::string::npos);
  engine->setGameScene(nullptr);
}

TEST_F(Script, ConversionsAndResultsAsScriptsSeeThem) {
  titled = {1};
  start({});
  achievements()->mConfigs.clear();
  achievements()->mData.clear();
  archtest::addAchievement(*achievements(), 6, 1);
  WqEngine::RegisterToLua(L);

  EXPECT_EQ(run("VroInstance:SetReadLevel(2.9) level = VroInstance:GetReadLevel()"), "");
  EXPECT_EQ(global("level"), "2");
  EXPECT_EQ(run("r = CheckBadge(6, '2')"), "");
  EXPECT_EQ(global("r"), "false");  // even when it completes and shows a badge
  EXPECT_EQ(popups(), std::vector<std::string>{"Level Up!"});
  EXPECT_EQ(run("r = IsBadgeCompleted(1)"), "");
  EXPECT_EQ(global("r"), "true");
  EXPECT_EQ(run("r = VroInstance:StopVideo()"), "");
  EXPECT_EQ(global("r"), "nil");
  EXPECT_EQ(run("r = VroInstance:GotoPrevPage()"), "");  // answers nothing to the script
  EXPECT_EQ(global("r"), "nil");
  EXPECT_NE(run("VroInstance.GetReadLevel()").find("no class at first argument. (forgot ':' expression ?)"),
            std::string::npos);
  EXPECT_EQ(run("VroInstance = nil collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(WqEngine::instance(), engine);  // the wrapper went, not the engine
  EXPECT_EQ(engine->getBookName(), "Demo");
}

}  // namespace
