// Binary-choice curriculum files: any file is either refused or gives a bank
// whose rounds can be selected, answered through and run. Seeds:
// tests/DataBase/support/CurriculumFixtures.h (curriculumSeeds).
#include "FuzzSupport.h"
#include "DataBase/Curriculum/Curricular_BinaryChoice.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  rflx::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Curricular_BinaryChoice curriculum;
  if (!curriculum.Load(sbfuzz::writeFile(data, size, "bc.xml"))) return 0;
  std::size_t seen = curriculum.GetCurricularHeader() ? curriculum.GetCurricularHeader()->mMusic.size() : 0;
  for (const auto& level : curriculum.GetQuestions()) {
    for (std::size_t r = 0; r < level.second.size(); ++r) {
      curriculum.SetLevelRound(level.first, static_cast<int>(r), true);
      curriculum.BeginCurricula();
      // Bounded: a round is done after one answer per question.
      for (int guard = 0; guard < 4096 && !curriculum.IsRoundFinished(); ++guard) {
        QuestionItem_BinaryChoice item;
        curriculum.GetQuestion(&item);
        seen += item.mPrompt.size() + item.mAnswers[0].mText.size() + item.mAnswers[1].mSequence.size();
        curriculum.MarkCurrentQuestionComplete(guard % 2 ? Vireo::EAS_WRONG : Vireo::EAS_CORRECT);
        curriculum.StepToNextQuestion();
      }
      curriculum.EndCurricula();
      seen += curriculum.GetCurrentRoundProgress()[0] + curriculum.GetCurrentStatusProgress()[31];
      curriculum.StepToNextRound();
    }
  }
  return seen == SIZE_MAX ? -1 : 0;
}
