/*
 * Reads a binary-choice file into questions with two answers each and one header, and copies a
 * chosen question into the activity's item. Parsing fills the question list of each round and
 * refuses questions that lack a second answer. The header is composed separately from the same XML
 * tree and counts questions itself. Parsed question and activity item share BinaryChoiceDataBase,
 * which lets the copy be a single assignment.
 */
#include "DataBase/Curriculum/Curricular_BinaryChoice.h"

#include "DataBase/Curriculum/CurriculumXml.h"

#include <tinyxml.h>

#include <cstring>

RFLX_IMPLEMENT_CLASS(Curricular_BinaryChoice, CurriculaBase)

namespace {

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

using curriculum_xml::FromFirst;
using curriculum_xml::Text;

}  // namespace

Curricular_BinaryChoice::Curricular_BinaryChoice() : RttiBind(Vireo::kBinaryChoiceType) { mCode = "BC"; }
Curricular_BinaryChoice::~Curricular_BinaryChoice() = default;

void Curricular_BinaryChoice::DoParseQuestion(TiXmlElement* root) {
  // The level and round numbers serve only to report a refused question; accepted ones go into the
  // list handed in for the round.
  ReadNestedLevels(root, [&](const TiXmlElement*, int level, const TiXmlElement* roundEl, int round,
                             QuestionList& questions) {
    curriculum_xml::EachChild(roundEl->FirstChildElement(kQuestionList), [&](const TiXmlElement* qe) {
      auto q = std::make_unique<_Question_BinaryChoice>();
      q->mId = curriculum_xml::Int(qe, kId, -1);
      const char* type = qe->Attribute(kType);
      // A missing or unrecognised type falls back to the yes/no pair. The null test must precede
      // each strcmp.
      q->mQuestionType = type && std::strcmp(type, kImageQuestion) == 0  ? BinaryChoiceDataBase::kImage
                         : type && std::strcmp(type, kTextQuestion) == 0 ? BinaryChoiceDataBase::kText
                                                                          : BinaryChoiceDataBase::kYesNo;
      if (const TiXmlElement* prompt = qe->FirstChildElement(kPrompt))
        q->mPrompt = curriculum_xml::ChildText(prompt, kSequence);
      // A question is only askable with two answers to choose from; any
      // further answer has no place on the screen and is ignored.
      int answers = 0;
      FromFirst(qe->FirstChildElement(kAnswerList), kAnswer, [&](const TiXmlElement* answer) {
        // Leaves only this call of the lambda, so later answers are still visited but change
        // nothing.
        if (answers >= 2) return;
        WordWrapper& word = q->mAnswers[answers];
        word.mText = authored::Text(answer, kInfo);
        word.mSequence = curriculum_xml::ChildText(answer, kSequence);
        const char* answerType = answer->Attribute(kType);
        // Uses the index before it is incremented: if only the second answer is marked, the result
        // is 1. If both are marked the later one wins, and with no mark the index stays 0.
        if (answerType && std::strcmp(answerType, kCorrectAnswer) == 0) q->mCorrectIndex = answers;
        ++answers;
      });
      // Checked after all answers are read; a refused question is never moved into the list and is
      // destroyed on return.
      if (answers < 2) {
        RefuseQuestion(level, round, q->mId, "fewer than two answers");
        return;
      }
      questions.push_back(std::move(q));
    });
  });
}

void Curricular_BinaryChoice::DoComposeHeader(TiXmlElement* root) {
  CurricularHeader header;
  header.mMusic = Text(root->FirstChildElement(kMusic));
  if (const TiXmlElement* intro = root->FirstChildElement(kIntro))
    for (const TiXmlElement* s = intro->FirstChildElement(kSequence); s; s = s->NextSiblingElement(kSequence))
      header.mIntroSeq.push_back(Text(s));
  FromFirst(root->FirstChildElement(kOutro), kSequence,
                       [&](const TiXmlElement* s) { header.mOutroSeq.push_back(Text(s)); });
  // Every question of the file, dropped duplicates included.
  FromFirst(root, kLevel, [&](const TiXmlElement* levelEl) {
    FromFirst(levelEl->FirstChildElement(kRoundList), kRound, [&](const TiXmlElement* roundEl) {
      const TiXmlElement* list = roundEl->FirstChildElement(kQuestionList);
      // Counts child elements whatever their name, and adds up over all rounds and levels: two
      // levels of three rounds with five questions give 30. Refused questions count too.
      for (const TiXmlElement* q = list ? list->FirstChildElement() : nullptr; q; q = q->NextSiblingElement())
        ++header.mQuestionCount;
    });
  });
  mHeaders.push_back(std::move(header));
}

void Curricular_BinaryChoice::DoConstructQuestion(int index, QuestionItemBase* item) {
  CurriculaBase::DoConstructQuestion(index, item);
  // A null question or an item of another class makes the cast null, and the item then keeps only
  // what the base method gave it.
  const auto* q = dynamic_cast<const _Question_BinaryChoice*>(QuestionAt(index));
  auto* out = dynamic_cast<QuestionItem_BinaryChoice*>(item);
  if (!q || !out) return;
  // The casts limit the assignment to the shared data half, so the base part filled above is not
  // overwritten.
  static_cast<BinaryChoiceDataBase&>(*out) = static_cast<const BinaryChoiceDataBase&>(*q);
}
