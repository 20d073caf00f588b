#include "DataBase/Curriculum/Curricular_DragAndDrop.h"

#include "DataBase/Curriculum/CurriculumLevelParts.h"
#include "DataBase/Curriculum/CurriculumXml.h"

RFLX_IMPLEMENT_CLASS(Curricular_DragAndDrop, CurriculaBase)

bool QuestionItem_DragAndDrop::IsCaAnswer(const std::string& word) const {
  for (const WordWrapper& a : mCaAnswers)
    if (a.mText == word) return true;
  return false;
}

std::vector<WordWrapper> QuestionItem_DragAndDrop::GetShufftedAnswerList() const {
  std::vector<WordWrapper> all(mCaAnswers);
  all.insert(all.end(), mWaAnswers.begin(), mWaAnswers.end());
  curriculum_xml::Shuffle(all);
  return all;
}

Curricular_DragAndDrop::Curricular_DragAndDrop() : RttiBind(Vireo::EACTS_DRAGANDDROP) { mCode = "DD"; }
Curricular_DragAndDrop::~Curricular_DragAndDrop() = default;

int Curricular_DragAndDrop::GetXmlElementChildCount(TiXmlElement* element) {
  return curriculum_xml::ChildCount(element);
}

namespace {

// Why the question cannot be asked; null when it can. A cart text the
// cart cannot lay out whole (more than five letters, no "#" gap), fewer
// than three answers or an answer without text are asked as they are: the
// activity shows what fits and judges the answer given.
const char* questionFault(const DragAndDropDataBase& q) {
  if (q.mCartText.empty()) return "it has no cart text";
  if (q.mCaAnswers.empty()) return "no answer is marked right";
  return nullptr;
}

}  // namespace

void Curricular_DragAndDrop::DoParseQuestion(TiXmlElement* root) {
  ReadNestedLevels(root, [&](const TiXmlElement*, int level, const TiXmlElement* roundEl, int round,
                             QuestionList& questions) {
    curriculum_xml::EachChild(roundEl->FirstChildElement("QuestionList"), [&](const TiXmlElement* qe) {
      auto q = std::make_unique<_Question_DragAndDrop>();
      // Unlike the marksman file, a question without an id is question 0.
      q->mId = curriculum_xml::Int(qe, "ID", 0);
      q->mCartText = curriculum_xml::Attr(qe, "CartText");
      q->mPrompt = curriculum_parts::CueOf(qe, "Prompt");
      q->mReplay = curriculum_parts::CueOf(qe, "Replay");
      curriculum_parts::ReadTypedAnswers(qe, [&](WordWrapper word, bool correct) {
        (correct ? q->mCaAnswers : q->mWaAnswers).push_back(std::move(word));
      });
      if (const char* fault = questionFault(*q)) {
        RefuseQuestion(level, round, q->mId, fault);
        return;
      }
      questions.push_back(std::move(q));
    });
  });
}

void Curricular_DragAndDrop::DoComposeHeader(TiXmlElement* root) { curriculum_parts::ReadLevelHeaders(root, mHeaders); }

void Curricular_DragAndDrop::DoConstructQuestion(int index, QuestionItemBase* item) {
  CurriculaBase::DoConstructQuestion(index, item);
  const auto* q = dynamic_cast<const _Question_DragAndDrop*>(QuestionAt(index));
  auto* out = dynamic_cast<QuestionItem_DragAndDrop*>(item);
  if (!q || !out) return;
  // The replay cue stays with the curriculum.
  out->mCartText = q->mCartText;
  out->mCaAnswers = q->mCaAnswers;
  out->mWaAnswers = q->mWaAnswers;
}
