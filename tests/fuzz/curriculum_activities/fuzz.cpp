// The curriculum files of the seven activity kinds besides the binary choice.
// The first byte picks the reader (strandfall, end of book, letter tracing,
// shake and drag, word builder, marksman, drag and drop), the rest is the
// file. Any file is either refused or gives a bank whose rounds can be
// selected, handed out, answered through and run. Seeds:
// tests/DataBase/support/ActivityCurriculumFixtures.h (activityCurriculumSeeds).
#include "FuzzSupport.h"
#include "DataBase/Curriculum/Curricular_DragAndDrop.h"
#include "DataBase/Curriculum/Curricular_EOB.h"
#include "DataBase/Curriculum/Curricular_LetterTracing.h"
#include "DataBase/Curriculum/Curricular_Marksman.h"
#include "DataBase/Curriculum/Curricular_ShakeAndDrag.h"
#include "DataBase/Curriculum/Curricular_Strandfall.h"
#include "DataBase/Curriculum/Curricular_WordBuilder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct Kind {
  std::unique_ptr<CurriculaBase> bank;
  std::unique_ptr<QuestionItemBase> item;
};

Kind makeKind(std::uint8_t selector) {
  switch (selector % 7) {
    case 0: return {std::make_unique<Curricular_Strandfall>(), std::make_unique<QuestionItem_Strandfall>()};
    case 1: return {std::make_unique<Curricular_EOB>(), std::make_unique<QuestionItem_EOB>()};
    case 2: return {std::make_unique<Curricular_LetterTracing>(), std::make_unique<QuestionItem_LetterTracing>()};
    case 3: return {std::make_unique<Curricular_ShakeAndDrag>(), std::make_unique<QuestionItem_ShakeAndDrag>()};
    case 4: return {std::make_unique<Curricular_WordBuilder>(), std::make_unique<QuestionItem_WordBuilder>()};
    case 5: return {std::make_unique<Curricular_Marksman>(), std::make_unique<QuestionItem_Marksman>()};
    default: return {std::make_unique<Curricular_DragAndDrop>(), std::make_unique<QuestionItem_DragAndDrop>()};
  }
}

// Reads what the activity of each kind reads of its question and header.
std::size_t touch(CurriculaBase& bank, QuestionItemBase& item) {
  std::size_t seen = item.mPrompt.size();
  if (const CurricularHeader* h = bank.GetCurricularHeader()) seen += h->mMusic.size() + h->mIntroSeq.size();
  if (auto* sf = dynamic_cast<Curricular_Strandfall*>(&bank))
    seen += sf->GetCurrientIntroList().size() + sf->GetCurrientOutroList().size() + sf->GetCurrientLearningSeq().size();
  if (auto* lt = dynamic_cast<Curricular_LetterTracing*>(&bank))
    seen += lt->EndCompose_2(bank.GetCurrentLevel() - 1).size() + lt->GetHeader().mLevelPrompts.size();
  if (auto* ms = dynamic_cast<QuestionItem_Marksman*>(&item)) seen += ms->mAnswers.size() + ms->mCorrectText.size();
  if (auto* dd = dynamic_cast<QuestionItem_DragAndDrop*>(&item))
    seen += dd->GetShufftedAnswerList().size() + dd->IsCaAnswer(dd->mCartText);
  if (auto* sad = dynamic_cast<QuestionItem_ShakeAndDrag*>(&item)) seen += sad->mSequences.size() + sad->mDragList.size();
  if (auto* wb = dynamic_cast<QuestionItem_WordBuilder*>(&item)) seen += wb->mChoices.size() + wb->mQuestion.size();
  if (auto* eob = dynamic_cast<QuestionItem_EOB*>(&item)) seen += eob->mCorrects.size() + eob->mWrongs.size();
  if (auto* sfq = dynamic_cast<QuestionItem_Strandfall*>(&item)) seen += sfq->mWrongs.size() + sfq->mCorrect.mText.size();
  if (auto* ltq = dynamic_cast<QuestionItem_LetterTracing*>(&item)) seen += ltq->mStrokes.size();
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sbfuzz::init();
  rflx::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Kind kind = makeKind(data[0]);
  CurriculaBase& bank = *kind.bank;
  if (!bank.Load(sbfuzz::writeFile(data + 1, size - 1, "kind.xml"))) return 0;
  std::size_t seen = 0;
  for (const auto& level : bank.GetQuestions()) {
    for (std::size_t r = 0; r < level.second.size(); ++r) {
      bank.SetLevelRound(level.first, static_cast<int>(r), true);
      bank.BeginCurricula();
      if (auto* lt = dynamic_cast<Curricular_LetterTracing*>(&bank)) lt->RevertWaToUninit();
      // Bounded: a round is done after one answer per question (the letter
      // tracing asks again until right, so answers turn right in time).
      for (int guard = 0; guard < 4096 && !bank.IsRoundFinished(); ++guard) {
        bank.GetQuestion(kind.item.get());
        seen += touch(bank, *kind.item);
        bank.MarkCurrentQuestionComplete(guard % 3 ? Vireo::EAS_CORRECT : Vireo::EAS_WRONG);
        bank.StepToNextQuestion();
      }
      bank.EndCurricula();
      seen += bank.GetCurrentRoundProgress()[0] + bank.GetCurrentStatusProgress()[31];
      bank.StepToNextRound();
    }
  }
  return seen == SIZE_MAX ? -1 : 0;
}
