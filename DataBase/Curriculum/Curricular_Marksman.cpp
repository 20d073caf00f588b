/*
 * Builds target-shooting questions from nested levels and rounds, and hands out copies of them.
 * Parsing checks each question before storing it, so a refused one never reaches its round's list.
 * DoConstructQuestion copies a stored question into the caller's item, and GetQuestion then
 * shuffles the answers of that copy alone.
 */
#include "DataBase/Curriculum/Curricular_Marksman.h"

#include "DataBase/Curriculum/CurriculumLevelParts.h"
#include "DataBase/Curriculum/CurriculumXml.h"
#include "DataBase/TextLetters.h"

RFLX_IMPLEMENT_CLASS(Curricular_Marksman, CurriculaBase)

Curricular_Marksman::Curricular_Marksman() : RttiBind(Vireo::EACTS_MARKSMAN) { mCode = "MS"; }
Curricular_Marksman::~Curricular_Marksman() = default;

int Curricular_Marksman::GetXmlElementChildCount(TiXmlElement* element) {
  return curriculum_xml::ChildCount(element);
}

void Curricular_Marksman::DoParseQuestion(TiXmlElement* root) {
  ReadNestedLevels(root, [&](const TiXmlElement*, int level, const TiXmlElement* roundEl, int round,
                             QuestionList& questions) {
    curriculum_xml::EachChild(roundEl->FirstChildElement("QuestionList"), [&](const TiXmlElement* qe) {
      auto q = std::make_unique<_Question_Marksman>();
      q->mId = curriculum_xml::Int(qe, "ID", -1);
      q->mParam = curriculum_xml::Int(qe, "ID", 0);
      q->mPrompt = curriculum_parts::CueOf(qe, "Prompt");
      q->mReplay = curriculum_parts::CueOf(qe, "Replay");
      curriculum_parts::ReadTypedAnswers(qe, [&](WordWrapper word, bool correct) {
        // Several marked: the last one is the right one.
        if (correct) q->mCorrectText = word.mText;
        // The move has to come after mCorrectText is copied, because a moved-from word no longer
        // has dependable text.
        q->mAnswers.push_back(std::move(word));
      });
      if (q->mAnswers.size() != kAnswers) {
        RefuseQuestion(level, round, q->mId, "the targets need exactly three answers");
        return;
      }
      // The limit applies to all three words together: counts of 3, 3 and 4 make 10. A sum equal
      // to kMaxInsertedNodes still passes.
      int letters = 0;
      for (const WordWrapper& a : q->mAnswers) letters += static_cast<int>(textletters::count(a.mText));
      if (letters > kMaxInsertedNodes) {
        RefuseQuestion(level, round, q->mId, "more letters than the scene can hold");
        return;
      }
      questions.push_back(std::move(q));
    });
  });
}

void Curricular_Marksman::DoComposeHeader(TiXmlElement* root) { curriculum_parts::ReadLevelHeaders(root, mHeaders); }

void Curricular_Marksman::DoConstructQuestion(int index, QuestionItemBase* item) {
  CurriculaBase::DoConstructQuestion(index, item);
  const auto* q = dynamic_cast<const _Question_Marksman*>(QuestionAt(index));
  auto* out = dynamic_cast<QuestionItem_Marksman*>(item);
  if (!q || !out) return;
  static_cast<QuestionDataBase&>(*out) = static_cast<const QuestionDataBase&>(*q);
}

void Curricular_Marksman::GetQuestion(QuestionItemBase* item) {
  CurriculaBase::GetQuestion(item);
  // Shuffling before the base call would be undone by the copy. The right answer is known by its
  // text, not its position, so the new order does not affect it.
  if (auto* out = dynamic_cast<QuestionItem_Marksman*>(item)) curriculum_xml::Shuffle(out->mAnswers);
}
