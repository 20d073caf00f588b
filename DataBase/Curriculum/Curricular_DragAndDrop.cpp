#include "DataBase/Curriculum/Curricular_DragAndDrop.h"

#include "DataBase/Curriculum/CurriculumLevelParts.h"
#include "DataBase/Curriculum/CurriculumXml.h"
#include "DataBase/TextLetters.h"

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

// Why the activity could not show or judge the question; null when it can.
const char* cartFault(const DragAndDropDataBase& q) {
  // Letters as the cart lays them out: "é" fills one slot.
  if (q.mCartText.empty() || textletters::count(q.mCartText) > Curricular_DragAndDrop::kCartSlots)
    return "the cart text must have one to five letters";
  if (q.mCartText.find('#') == std::string::npos) return "the cart text has no \"#\" gap";
  // The cart offers the first three of the shuffled answers: fewer would
  // leave a tile to read past the list.
  if (q.mCaAnswers.size() + q.mWaAnswers.size() < Curricular_DragAndDrop::kAnswers)
    return "the cart needs at least three answers";
  if (q.mCaAnswers.empty()) return "no answer is marked right";
  for (const auto* list : {&q.mCaAnswers, &q.mWaAnswers})
    for (const WordWrapper& a : *list)
      if (a.mText.empty()) return "an answer has no text";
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
      if (const char* fault = cartFault(*q)) {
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
