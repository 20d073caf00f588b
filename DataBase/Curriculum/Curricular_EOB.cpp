/*
 * Reads the end-of-book quiz into questions grouped by level and round, composes one header, and
 * copies a chosen question into the activity's item. Each question is checked while parsing and
 * reaches its round only if it has the right number of answers and a usable right one. Right and
 * wrong answers are kept in separate lists, with their place in the file stored in each answer.
 */
#include "DataBase/Curriculum/Curricular_EOB.h"

#include "DataBase/Curriculum/CurriculumXml.h"

#include <cstring>

RFLX_IMPLEMENT_CLASS(Curricular_EOB, CurriculaBase)

namespace {

const char* const intro = "Intro";
const char* const outro = "Outro";
const char* const music = "Music";
const char* const sequence = "Sequence";
const char* const level = "Level";
const char* const wasfx = "WASFX";

// Only the first six characters of "Type" are compared.
bool typed(const char* type, const char* expected) { return type && std::strncmp(type, expected, 6) == 0; }

}  // namespace

Curricular_EOB::Curricular_EOB() : RttiBind(Vireo::EACTS_ENDOFBOOK) { mCode = "EOB"; }
Curricular_EOB::~Curricular_EOB() = default;

void Curricular_EOB::DoParseQuestion(TiXmlElement* root) {
  // Rounds are not nested here: each question names its round.
  curriculum_xml::FromFirst(root, level, [&](const TiXmlElement* levelEl) {
    const int levelNumber = curriculum_xml::Int(levelEl, level);
    RoundMap rounds;
    curriculum_xml::FromFirst(levelEl, "Question", [&](const TiXmlElement* qe) {
      auto q = std::make_unique<_Question_EOB>();
      q->mId = curriculum_xml::Int(qe, "ID", -1);
      q->mParam2 = curriculum_xml::Int(qe, "Round");
      q->mQuestionWord.mText = curriculum_xml::Attr(qe, "Text");
      q->mPrompt = curriculum_xml::ChildText(qe->FirstChildElement("Prompt"), sequence);
      int position = 0;
      curriculum_xml::FromFirst(qe->FirstChildElement("AnswerList"), "EOBAnswer", [&](const TiXmlElement* a) {
        const char* type = a->Attribute("Type");
        const bool right = typed(type, "eAT_CA");
        // Returns before the position is taken, so numbering has no gaps: a wrong answer, one of
        // another type and a right answer give positions 0, none and 1.
        if (!right && !typed(type, "eAT_WA")) return;  // takes no position
        WordWrapper word;
        // Keeps the file order, which splitting the answers into two lists would otherwise lose.
        word.mValue = position++;
        word.mText = curriculum_xml::Attr(a, "Text");
        word.mSequence = curriculum_xml::ChildText(a, sequence);
        (right ? q->mCorrects : q->mWrongs).push_back(std::move(word));
      });
      const int round = q->mParam2;
      // Answers of other types were skipped above and do not count towards the total.
      if (q->mCorrects.size() + q->mWrongs.size() != kAnswers) {
        RefuseQuestion(levelNumber, round, q->mId, "the quiz needs exactly three answers");
        return;
      }
      bool acceptable = false;
      // One right answer with text is enough; other right answers may be empty.
      for (const WordWrapper& c : q->mCorrects) acceptable = acceptable || !c.mText.empty();
      if (!acceptable) {
        RefuseQuestion(levelNumber, round, q->mId, "no right answer with a text");
        return;
      }
      // Creates the round on its first accepted question, so a round whose questions were all
      // refused has no entry.
      rounds[round].push_back(std::move(q));
    });
    mQuestions.emplace(levelNumber, std::move(rounds));
  });
}

void Curricular_EOB::DoComposeHeader(TiXmlElement* root) {
  using curriculum_xml::Text;
  CurricularHeader header;
  curriculum_xml::FromFirst(root->FirstChildElement(intro), sequence,
                            [&](const TiXmlElement* s) { header.mIntroSeq.push_back(Text(s)); });
  curriculum_xml::FromFirst(root->FirstChildElement(outro), sequence,
                            [&](const TiXmlElement* s) { header.mOutroSeq.push_back(Text(s)); });
  header.mMusic = curriculum_xml::ChildText(root, music);
  header.mExtraSeq = curriculum_xml::ChildText(root, wasfx);
  mHeaders.push_back(std::move(header));
}

void Curricular_EOB::DoConstructQuestion(int index, QuestionItemBase* item) {
  CurriculaBase::DoConstructQuestion(index, item);
  const auto* q = dynamic_cast<const _Question_EOB*>(QuestionAt(index));
  auto* out = dynamic_cast<QuestionItem_EOB*>(item);
  if (!q || !out) return;
  // Copies only the shared quiz data, leaving the part the base method filled untouched.
  static_cast<EOBDataBase&>(*out) = static_cast<const EOBDataBase&>(*q);
}
