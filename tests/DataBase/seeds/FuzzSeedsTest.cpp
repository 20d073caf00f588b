// The fuzz corpora of the spread, flow-chart and curriculum readers are the output of
// the test writers; this keeps the committed files in step with them.
#include "BookContentSeeds.h"
#include "ActivityCurriculumFixtures.h"
#include "CurriculumFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sbtest::checkCorpus;

TEST(FuzzSeeds, SpreadCorpusIsWhatTheWriterMakes) { checkCorpus("spread_resource", booktest::spreadSeeds()); }
TEST(FuzzSeeds, FlowChartCorpusIsWhatTheWriterMakes) { checkCorpus("flow_chart", booktest::flowChartSeeds()); }
TEST(FuzzSeeds, CurriculumCorpusIsWhatTheWriterMakes) {
  checkCorpus("curriculum_binary_choice", booktest::curriculumSeeds());
}
TEST(FuzzSeeds, ActivityCurriculumCorpusIsWhatTheWritersMake) {
  checkCorpus("curriculum_activities", booktest::activityCurriculumSeeds());
}

}  // namespace
