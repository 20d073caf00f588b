// The fuzz corpora of the spread, flow-chart and curriculum readers are the output of
// the test writers; this keeps the committed files in step with them.
#include "BookContentSeeds.h"
#include "ActivityCurriculumFixtures.h"
#include "CurriculumFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void checkCorpus(const std::string& target, const std::vector<booktest::Seed>& seeds) {
  const std::string folder = sbtest::sourceDir() + "/tests/fuzz/" + target + "/corpus/";
  const bool write = std::getenv("SB_WRITE_CORPUS") != nullptr;
  for (const booktest::Seed& seed : seeds) {
    if (write) {
      ASSERT_TRUE(sbtest::writeFile(folder + seed.first, seed.second)) << seed.first;
    }
    EXPECT_EQ(sbtest::readFile(folder + seed.first), seed.second)
        << target << "/" << seed.first << " is stale: rerun with SB_WRITE_CORPUS=1";
  }
}

TEST(FuzzSeeds, SpreadCorpusIsWhatTheWriterMakes) { checkCorpus("spread_resource", booktest::spreadSeeds()); }
TEST(FuzzSeeds, FlowChartCorpusIsWhatTheWriterMakes) { checkCorpus("flow_chart", booktest::flowChartSeeds()); }
TEST(FuzzSeeds, CurriculumCorpusIsWhatTheWriterMakes) {
  checkCorpus("curriculum_binary_choice", booktest::curriculumSeeds());
}
TEST(FuzzSeeds, ActivityCurriculumCorpusIsWhatTheWritersMake) {
  checkCorpus("curriculum_activities", booktest::activityCurriculumSeeds());
}

}  // namespace
