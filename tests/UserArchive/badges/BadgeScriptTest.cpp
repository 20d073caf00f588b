// Scripted achievements and the badge functions, on the title's profile (one
// per process: this binary's tests share it).
#include "UserArchive/ArchiveAchievement.h"
#include "UserArchive/BadgeScriptFunctions.h"

#include "AchievementFixture.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ScriptManager/ScriptApi.h"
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

}  // namespace
