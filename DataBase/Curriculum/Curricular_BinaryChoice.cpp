#include "DataBase/Curriculum/Curricular_BinaryChoice.h"

#include "DataBase/AuthoredText.h"
#include "GEBase/Trace.h"

#include <tinyxml.h>

#include <cstring>

RFLX_IMPLEMENT_CLASS(Curricular_BinaryChoice, CurriculaBase)

namespace {

const char* const kSource = "DataBase/Curriculum/Curricular_BinaryChoice.cpp";

// Element and attribute names of the binary-choice file.
const char* const kMusic = "Music";
const char* const kIntro = "Intro";
const char* const kOutro = "Outro";
const char* const kSequence = "Sequence";
const char* const kLevel = "Level";
const char* const kRoundList = "RoundList";
const char* const kRound = "Round";
const char* const kQuestionList = "QuestionList";
const char* const kId = "ID";
const char* const kType = "Type";
const char* const kPrompt = "Prompt";
const char* const kAnswerList = "AnswerList";
const char* const kAnswer = "Answer";
const char* const kInfo = "Info";
const char* const kImageQuestion = "eQT_Imge";
const char* const kTextQuestion = "eQT_Text";
const char* const kCorrectAnswer = "eAT_CA";

// The text of an element is its first child node; empty when that is no text.
std::string elementText(const TiXmlElement* e) {
  if (!e) return std::string();
  const TiXmlNode* first = e->FirstChild();
  const TiXmlText* text = first ? first->ToText() : nullptr;
  return text && text->Value() ? std::string(text->Value()) : std::string();
}

int intAttribute(const TiXmlElement* e, const char* name) { return authored::Int(e->Attribute(name)); }

// The first child element named `name`, then every element after it whatever
// its name: the files rely on that order.
template <class F>
void forFirstAndFollowing(const TiXmlElement* parent, const char* name, F&& visit) {
  if (!parent) return;
  for (const TiXmlElement* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement()) visit(e);
}

}  // namespace

Curricular_BinaryChoice::Curricular_BinaryChoice() : RttiBind(Vireo::kBinaryChoiceType) { mCode = "BC"; }
Curricular_BinaryChoice::~Curricular_BinaryChoice() = default;

void Curricular_BinaryChoice::DoParseQuestion(TiXmlElement* root) {
  forFirstAndFollowing(root, kLevel, [&](const TiXmlElement* levelEl) {
    RoundMap rounds;
    const int level = intAttribute(levelEl, kLevel);
    forFirstAndFollowing(levelEl->FirstChildElement(kRoundList), kRound, [&](const TiXmlElement* roundEl) {
      const int round = intAttribute(roundEl, kRound);
      QuestionList questions;
      const TiXmlElement* list = roundEl->FirstChildElement(kQuestionList);
      for (const TiXmlElement* qe = list ? list->FirstChildElement() : nullptr; qe; qe = qe->NextSiblingElement()) {
        auto q = std::make_unique<_Question_BinaryChoice>();
        if (qe->Attribute(kId)) q->mId = intAttribute(qe, kId);
        const char* type = qe->Attribute(kType);
        q->mQuestionType = type && std::strcmp(type, kImageQuestion) == 0  ? BinaryChoiceDataBase::kImage
                           : type && std::strcmp(type, kTextQuestion) == 0 ? BinaryChoiceDataBase::kText
                                                                            : BinaryChoiceDataBase::kYesNo;
        if (const TiXmlElement* prompt = qe->FirstChildElement(kPrompt))
          if (const TiXmlElement* seq = prompt->FirstChildElement(kSequence)) q->mPrompt = elementText(seq);
        // A question is only askable with two answers to choose from; any
        // further answer has no place on the screen and is ignored.
        int answers = 0;
        forFirstAndFollowing(qe->FirstChildElement(kAnswerList), kAnswer, [&](const TiXmlElement* answer) {
          if (answers >= 2) return;
          WordWrapper& word = q->mAnswers[answers];
          word.mText = authored::Text(answer, kInfo);
          word.mSequence = elementText(answer->FirstChildElement(kSequence));
          const char* answerType = answer->Attribute(kType);
          if (answerType && std::strcmp(answerType, kCorrectAnswer) == 0) q->mCorrectIndex = answers;
          ++answers;
        });
        if (answers < 2) {
          GE_TRACE(kSource, "Curricular_BinaryChoice: question %d in level %d round %d has %d answer(s); skipped",
                   q->mId, level, round, answers);
          continue;
        }
        questions.push_back(std::move(q));
      }
      // The first round of a number wins.
      rounds.emplace(round, std::move(questions));
    });
    // The first level of a number wins.
    mQuestions.emplace(level, std::move(rounds));
  });
}

void Curricular_BinaryChoice::DoComposeHeader(TiXmlElement* root) {
  CurricularHeader header;
  header.mMusic = elementText(root->FirstChildElement(kMusic));
  if (const TiXmlElement* intro = root->FirstChildElement(kIntro))
    for (const TiXmlElement* s = intro->FirstChildElement(kSequence); s; s = s->NextSiblingElement(kSequence))
      header.mIntroSeq.push_back(elementText(s));
  forFirstAndFollowing(root->FirstChildElement(kOutro), kSequence,
                       [&](const TiXmlElement* s) { header.mOutroSeq.push_back(elementText(s)); });
  // Every question of the file, dropped duplicates included.
  forFirstAndFollowing(root, kLevel, [&](const TiXmlElement* levelEl) {
    forFirstAndFollowing(levelEl->FirstChildElement(kRoundList), kRound, [&](const TiXmlElement* roundEl) {
      const TiXmlElement* list = roundEl->FirstChildElement(kQuestionList);
      for (const TiXmlElement* q = list ? list->FirstChildElement() : nullptr; q; q = q->NextSiblingElement())
        ++header.mQuestionCount;
    });
  });
  mHeaders.push_back(std::move(header));
}

void Curricular_BinaryChoice::DoConstructQuestion(int index, QuestionItemBase* item) {
  CurriculaBase::DoConstructQuestion(index, item);
  const auto* q = dynamic_cast<const _Question_BinaryChoice*>(QuestionAt(index));
  auto* out = dynamic_cast<QuestionItem_BinaryChoice*>(item);
  if (!q || !out) return;
  static_cast<BinaryChoiceDataBase&>(*out) = static_cast<const BinaryChoiceDataBase&>(*q);
}
