// Scripted achievements and the badge functions, on the title's profile (one
// per process: this binary's tests share it).
#include "UserArchive/ArchiveAchievement.h"
#include "UserArchive/BadgeScriptFunctions.h"

#include "AchievementFixture.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"
#include "GeneralLibrary/ScriptManager/ScriptLedger.h"
#include "GeneralLibrary/ScriptManager/ScriptSandbox.h"
#include "GeneralLibrary/ScriptManager/lua_tinker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct Badges : testing::Test {
  static sbtest::HostSandbox* sandbox;
  static void SetUpTestSuite() { sandbox = new sbtest::HostSandbox(); }
  static void TearDownTestSuite() { delete sandbox; }

  void SetUp() override {
    setTraceLevel(1);
    scriptledger::startRun();
    ASSERT_EQ(crim::cmInit(), 0);
    L = crim::_internal::_current_lua_context();
    RegisterBadgeScriptFunctions(L);
    CaptureStdout();
    record = GetTitleArchiver()->data_of<ArchiveAchievement>();
    GetCapturedStdout();
    record->mConfigs.clear();
    record->mData.clear();
    archtest::configureSampleAchievements(*record);  // id 4: completes from round 3
  }
  void TearDown() override { EXPECT_EQ(crim::cmUninit(), 0); }

  // Runs Lua code on a state and returns the global "result" as text.
  static std::string run(lua_State* state, const char* code) {
    EXPECT_EQ(luaL_dostring(state, code), 0) << lua_tostring(state, -1);
    lua_getglobal(state, "result");
    const char* v = lua_tostring(state, -1);
    std::string out = v ? v : (lua_isboolean(state, -1) ? (lua_toboolean(state, -1) ? "true" : "false") : "nil");
    lua_pop(state, 1);
    return out;
  }

  lua_State* L = nullptr;
  ArchiveAchievement* record = nullptr;
};
sbtest::HostSandbox* Badges::sandbox = nullptr;

TEST_F(Badges, ScriptCompletesItsAchievementThroughCompleteBadge) {
  EXPECT_TRUE(record->checkGeneralAchievement(4, "i", 2));
  EXPECT_FALSE(record->isAchievementCompleted(4));
  EXPECT_TRUE(record->checkGeneralAchievement(4, "i", 3));
  EXPECT_TRUE(record->isAchievementCompleted(4));
  EXPECT_FALSE(record->checkGeneralAchievement(4, "i", 3));  // completed: not run again
  EXPECT_FALSE(record->checkGeneralAchievement(1, "i", 3));  // not a scripted one
}

TEST_F(Badges, ArgumentsReachMainAndBadListsOrScriptsAreReported) {
  archtest::addAchievement(*record, 120, 1, {},
                           "function main(id, b, f, i, s) seen = tostring(id)..tostring(b)..f..i..s end");
  EXPECT_TRUE(record->checkGeneralAchievement(5, "bool, float; int.str", 1, 0.5, -7, "x"));
  EXPECT_EQ(run(L, "result = seen"), "5true0.5-7x");

  CaptureStdout();
  run(L, "seen = nil");
  EXPECT_TRUE(record->checkGeneralAchievement(5, "i,q", 1, 2));
  EXPECT_NE(GetCapturedStdout().find("Invalid typename list! [i,q]"), std::string::npos);
  EXPECT_EQ(run(L, "result = seen"), "nil");

  archtest::addAchievement(*record, 120, 1, {}, "x = 1");
  archtest::addAchievement(*record, 120, 1, {}, "this is not lua");
  archtest::addAchievement(*record, 120, 1, {}, "function main() error('boom') end");
  run(L, "main = nil");  // scripts share the state's globals
  CaptureStdout();
  EXPECT_TRUE(record->checkGeneralAchievement(6, ""));
  EXPECT_TRUE(record->checkGeneralAchievement(7, ""));
  EXPECT_TRUE(record->checkGeneralAchievement(8, ""));
  std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("checkGeneralAchievement function not found!"), std::string::npos);
  EXPECT_NE(out.find("boom"), std::string::npos);
}

TEST_F(Badges, ContentFunctionsWorkOnEitherState) {
  lua_State* general = luaL_newstate();  // a page script's state
  luaL_openlibs(general);
  RegisterBadgeScriptFunctions(general);
  EXPECT_EQ(run(general, "result = tostring(SetBadgeContentStringValue(1, 'who', 'fox'))"), "true");
  EXPECT_EQ(run(L, "result = GetBadgeContentStringValue(1, 'who')"), "fox");
  EXPECT_EQ(run(L, "result = tostring(SetBadgeContentIntValue(1, 'who', 3))"), "false");
  EXPECT_EQ(run(general, "SetBadgeContentRealValue(2, 'best', 2.5) result = GetBadgeContentRealValue(2, 'best')"),
            "2.5");
  EXPECT_EQ(run(general, "SetBadgeContentBoolValue(2, 'on', true) result = tostring(GetBadgeContentBoolValue(2, 'on'))"),
            "true");
  CaptureStdout();
  EXPECT_EQ(run(general, "result = GetBadgeContentIntValue(9, 'x')"), "0");
  EXPECT_EQ(run(general, "result = GetBadgeContentStringValue(1, 'nothing')"), "");
  std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("GetBadgeContentIntValue Failed!"), std::string::npos);
  EXPECT_NE(out.find("GetBadgeContentStringValue Failed!"), std::string::npos);
  EXPECT_EQ(run(general, "UnlockBadge(3) result = tostring(IsBadgeUnlocked(3))..tostring(IsBadgeCompleted(3))"),
            "truefalse");
  lua_close(general);
}

// Content values a page script keeps in the record count against the
// title's bounds, across calls and pages: huge texts and many keys stop
// there, named once for each script and bound; what is kept may still
// change, and a text replaced by a shorter one gives its bytes back.
TEST_F(Badges, ScriptsKeepContentValuesOnlyUpToTheTitlesBounds) {
  scriptledger::startRun();
  lua_State* page = scriptbox::newState("general");
  scriptbox::openBookLibraries(page);
  RegisterBadgeScriptFunctions(page);
  scriptbox::bindEngineBounds(page);
  // One call of the page script, as a frame's: the number of values it kept.
  const auto frame = [&](const std::string& code) {
    const std::string chunk = "local kept = 0\n" + code + "\nreturn kept";
    EXPECT_EQ(luaL_loadbuffer(page, chunk.data(), chunk.size(), "@Hoard.lua"), 0);
    EXPECT_EQ(scriptbox::pcall(page, 0, 1, 0), 0) << lua_tostring(page, -1);
    const int kept = (int)lua_tonumber(page, -1);
    lua_pop(page, 1);
    return kept;
  };
  const auto held = [&] {
    std::pair<std::size_t, std::size_t> h;
    record->contentHeld(h.first, h.second);
    return h;
  };

  CaptureStdout();
  // Texts of a megabyte: none fits.
  for (int f = 0; f < 5; ++f)
    EXPECT_EQ(frame("local big = ('x'):rep(1e6) for i = 1, 10 do\n"
                    "if SetBadgeContentStringValue(1, 'big' .. i, big) then kept = kept + 1 end end"),
              0);
  EXPECT_EQ(held().first, 0u);
  // Texts of a kilobyte, ten a frame: they stop at the bytes' bound.
  int keptTexts = 0;
  for (int f = 0; f < 40; ++f)
    keptTexts += frame("local text = ('y'):rep(1000) for i = 1, 10 do\n"
                       "if SetBadgeContentStringValue(2, 'text' .. " + std::to_string(f) + " .. '.' .. i, text)\n"
                       "then kept = kept + 1 end end");
  EXPECT_GT(keptTexts, 200);
  EXPECT_LT(keptTexts, 400);
  EXPECT_LE(held().second, scriptbox::kScriptRecordBytesBound);
  // Kept values still change; shorter texts give room for a new key.
  const char* const fresh = "if SetBadgeContentStringValue(2, 'fresh', ('w'):rep(1000)) then kept = 1 end";
  EXPECT_EQ(frame("if SetBadgeContentStringValue(2, 'text0.1', ('z'):rep(1000)) then kept = 1 end"), 1);
  EXPECT_EQ(frame(fresh), 0);
  EXPECT_EQ(frame("if SetBadgeContentStringValue(2, 'text0.2', 'short') and\n"
                  "SetBadgeContentStringValue(2, 'text0.3', 'short') then kept = 1 end"),
            1);
  EXPECT_EQ(frame(fresh), 1);
  // Many numbers under new keys, in the next run, the texts gone: they stop
  // at the values' bound.
  record->clearAchievementContent(2);
  scriptledger::startRun();
  for (int f = 0; f < 30; ++f)
    frame("for i = 1, 50 do if SetBadgeContentIntValue(3, 'n' .. " + std::to_string(f) + " .. '.' .. i, i)\n"
          "then kept = kept + 1 end end");
  EXPECT_EQ(held().first, scriptbox::kScriptRecordValueBound);
  EXPECT_EQ(frame("if SetBadgeContentIntValue(3, 'n0.1', 7) then kept = 1 end"), 1);
  const std::string said = GetCapturedStdout();
  EXPECT_EQ(sbtest::count(said, "script Hoard.lua: keeping a badge content value refused"), 2) << said;
  EXPECT_EQ(sbtest::count(said, "bytes of keys and texts in the achievement record"), 1) << said;
  EXPECT_EQ(sbtest::count(said, "at most 1024 values in the achievement record"), 1) << said;
  lua_close(page);
}

// Keys a script's badge events make an achievement count (one of a goal no
// script reaches) stop at the same bound.
TEST_F(Badges, KeysScriptsCountTowardAnAchievementStopAtTheTitlesBound) {
  archtest::addAchievement(*record, (EAchievementType)11, 1000000);  // id 5
  scriptledger::startRun();
  lua_State* page = scriptbox::newState("general");
  scriptbox::openBookLibraries(page);
  RegisterBadgeScriptFunctions(page);
  scriptbox::bindEngineBounds(page);
  CaptureStdout();
  for (int f = 0; f < 30; ++f) {
    const std::string chunk = "for i = 1, 50 do CheckBadge(11, 'place' .. " + std::to_string(f) + " .. '.' .. i) end";
    ASSERT_EQ(luaL_loadbuffer(page, chunk.data(), chunk.size(), "@Visits.lua"), 0);
    ASSERT_EQ(scriptbox::pcall(page, 0, 0, 0), 0) << lua_tostring(page, -1);
  }
  const std::string said = GetCapturedStdout();
  std::size_t values = 0, bytes = 0;
  record->contentHeld(values, bytes);
  EXPECT_EQ(values, scriptbox::kScriptRecordValueBound);
  EXPECT_EQ(record->getAchievementData(5)->mItems.size(), scriptbox::kScriptRecordValueBound);
  EXPECT_EQ(sbtest::count(said, "script Visits.lua: checking a badge refused"), 1) << said;
  lua_close(page);
}

}  // namespace
