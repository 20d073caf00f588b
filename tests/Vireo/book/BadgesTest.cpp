// Badge events through the engine: rule checks, announcements with reward
// popups and their fallback for a level raise, direct badge queries, content
// values and tutorial flags.
#include "AchievementFixture.h"
#include "BookEngineFixture.h"

#include <gtest/gtest.h>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using namespace booktest2;

class Badges : public BookEngine {
protected:
  // Achievements of the given types, ids from 1; those listed in `titled`
  // have a title and description in the configuration.
  void configure(std::vector<int> types) {
    start({});
    achievements()->mConfigs.clear();
    achievements()->mData.clear();
    for (int type : types) archtest::addAchievement(*achievements(), type, 1);
  }
};

TEST_F(Badges, LevelRaisePopupsForNoneOneAndTwoLevelUpAchievements) {
  struct Case {
    std::vector<int> types;
    std::vector<int> titled;
    std::vector<std::string> popups;
  };
  const Case cases[] = {
      {{5}, {}, {"Level Up!"}},                        // none of type 6: the fallback alone
      {{6, 5}, {1}, {"Level Up!"}},                    // one shown: no fallback
      {{6}, {}, {"Level Up!"}},                        // completed but untitled: not shown, fallback
      {{6, 6}, {1, 2}, {"Level Up!", "Level Up!"}},    // two shown, no third
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.popups.size());
    titled = c.titled;
    configure(c.types);
    popups().clear();
    EXPECT_FALSE(WqEngine::CheckBadge(6, "2"));
    EXPECT_EQ(popups(), c.popups);
    for (size_t id = 1; id <= c.types.size(); ++id)
      EXPECT_EQ(achievements()->isAchievementCompleted((int)id), c.types[id - 1] == 6);
    WqEngine::shutDown();
    engine = nullptr;
    newSave();
  }
}

TEST_F(Badges, CompletedAchievementsAreCheckedAgainOnlyForTypeTen) {
  titled = {1, 2};
  configure({7});
  archtest::addAchievement(*achievements(), 10, 1, {{"minigame", "3"}, {"rank1", "10"}, {"rank2", "20"}, {"rank3", ""}});
  WqEngine::CheckBadge(7, "1-1-0-0");
  WqEngine::CheckBadge(10, "3-15");
  EXPECT_EQ(popups(), (std::vector<std::string>{"New Badge", "New Badge"}));
  popups().clear();
  WqEngine::CheckBadge(7, "1-1-0-1");
  EXPECT_TRUE(popups().empty());
  WqEngine::CheckBadge(10, "3-25");  // completed, but the rule runs and reaches a higher rank
  EXPECT_EQ(popups(), std::vector<std::string>{"New Badge"});
}

TEST_F(Badges, QueriesOfUnconfiguredIdsAnswerFalseAndContentHasDefaults) {
  configure({5});
  EXPECT_TRUE(WqEngine::CompleteBadge(1));
  EXPECT_FALSE(WqEngine::CompleteBadge(1));
  EXPECT_TRUE(popups().empty());
  EXPECT_TRUE(WqEngine::IsBadgeCompleted(1));
  WqEngine::UnlockBadge(1);
  EXPECT_TRUE(WqEngine::IsBadgeUnlocked(1));
  for (int id : {0, 2, -7, 1 << 30}) {
    EXPECT_FALSE(WqEngine::IsBadgeUnlocked(id));
    EXPECT_FALSE(WqEngine::IsBadgeCompleted(id));
    EXPECT_FALSE(WqEngine::CompleteBadge(id));
    EXPECT_EQ(WqEngine::GetAchivementCompleteCount(id), 0);
    EXPECT_FALSE(WqEngine::SetBadgeContentIntValue(id, "x", 1));
  }
  EXPECT_TRUE(WqEngine::SetBadgeContentStringValue(1, "who", "fox"));
  EXPECT_STREQ(WqEngine::GetBadgeContentStringValue(1, "who"), "fox");
  CaptureStdout();
  EXPECT_STREQ(WqEngine::GetBadgeContentStringValue(1, "nothing"), "");
  EXPECT_EQ(WqEngine::GetBadgeContentIntValue(1, "nothing"), 0);
  EXPECT_NE(GetCapturedStdout().find("GetBadgeContentStringValue Failed!"), std::string::npos);

  engine->setTutorialChecked(11);
  engine->setTutorialChecked(12);
  EXPECT_TRUE(engine->isTutorialChecked(11));
  EXPECT_FALSE(engine->isTutorialChecked(12));
}

}  // namespace
