// The curricula's usage-log records as the title writes them: through the
// service the engine registers, into the stage context's host log.
#include "CurriculumFixtures.h"

#include "DataBase/Curriculum/CurriculaServices.h"
#include "DataBase/Curriculum/Curricular_BinaryChoice.h"
#include "GEBase/Rflx/Rflx.h"
#include "IStage/ISCore.h"
#include "Vireo/EngineLinks.h"
#include "support/TestSupport.h"

#include "deviceplatform/LogFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The usage-log lines so far, without their time stamps.
Lines records() {
  std::istringstream in(sbtest::readFile(CLogFile::Path()));
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
  return lines;
}

// The engine's services registered as the book's start registers them, the
// engine's own part left out (no book runs): the curricula then use their
// stand-ins for the language and the level.
struct EngineServices {
  EngineServices() {
    Vireo::RegisterEngineServices();
    CurriculaServices::SetEngine(nullptr);
  }
  ~EngineServices() { Vireo::UnregisterEngineServices(); }
};

TEST(CurriculaUsageLog, ARunsRecordsReachTheHostLogThroughTheStageContext) {
  ASSERT_EQ(rflx::initialize(), 0);
  sbtest::HostSandbox sandbox;
  // The title's records name the title (its product id and package).
  ASSERT_TRUE(sbtest::writeFile(sandbox.title.file("MetaInfo.txt"),
                                "ProductId 4711\nPartNumber 31-0042-000\nPackageVersion 1.2.0.0\nTag Locale US\n"));
  sbtest::TempDir dir;
  EngineServices services;
  ASSERT_NE(CurriculaServices::UsageLog(), nullptr);
  const std::string path = dir.file("bc.xml");
  using namespace booktest;
  ASSERT_TRUE(sbtest::writeFile(path, bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(6, 1))})})));
  Curricular_BinaryChoice bank;
  ASSERT_TRUE(bank.Load(path));

  // The book opens its log and writes the title's start first.
  ISCore_CreateLogging();
  ISCore_LogTitleStart();
  ASSERT_TRUE(bank.BeginCurricula());
  bank.MarkCurrentQuestionComplete(Vireo::EAS_WRONG);
  ISCore_LogSetActivityExitReason(ActivityExitReason(7));
  ISCore_LogSetActivityExitScore(3);
  bank.EndCurricula();
  // A half-right answer counts as wrong; an exit with no reason or score
  // set since the last one writes 1 and 0.
  CurriculaServices::UsageLog()->LogActivityStart("BC", "", "1");
  CurriculaServices::UsageLog()->LogQuestion(eAnswer_SemiCorrect, 9, "p", "a", 0);
  CurriculaServices::UsageLog()->LogActivityExit();
  ISCore_DestroyLogging();
  // Once the book has closed its log, a record goes nowhere.
  CurriculaServices::UsageLog()->LogActivityExit();

  const Lines all = records();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0].rfind("title TitleStart", 0), 0u) << all[0];
  EXPECT_EQ(Lines(all.begin() + 1, all.end()), (Lines{"title ActivityStart activity=\"BC\" mode=\"\" level=\"1\"",
                              "app WrongAnswer questionID=6 params=\"\" answer=\"\"",
                              "title ActivityExit score=3 reason=7",
                              "title ActivityStart activity=\"BC\" mode=\"\" level=\"1\"",
                              "app WrongAnswer questionID=9 params=\"p\" answer=\"a\"",
                              "title ActivityExit score=0 reason=1"}));
}

}  // namespace
