/*
 * Loads word-building questions and one header per level, then copies questions out on request.
 * The two passes walk the level elements by different rules: questions are filed under the level
 * and round numbers that ReadNestedLevels supplies, while headers are stored purely by position.
 * Adding, removing or reordering "Level" elements therefore shifts which header a level gets. No
 * question is refused here; answers of an unknown type are simply left out.
 */
#include "DataBase/Curriculum/Curricular_WordBuilder.h"

#include "DataBase/Curriculum/CurriculumXml.h"

#include <cstring>

RFLX_IMPLEMENT_CLASS(Curricular_WordBuilder, CurriculaBase)

namespace {

const char* const LEVEL = "Level";
const char* const MUSIC = "Music";
const char* const INTRO = "Intro";
const char* const SEQUENCE = "Sequence";
const char* const LEARNING = "Learning";
const char* const OUTRO = "Outro";
const char* const QUESTION = "Question";
const char* const ID = "ID";
const char* const PROMPT = "Prompt";
const char* const REPLAY = "Replay";
const char* const CAHINT = "CAHint";
const char* const CASFX = "CASFX";
const char* const WAHINT = "WAHint";
const char* const WASFX = "WASFX";
// XML names are case-sensitive: this lower-case name is an attribute of the "Question" element,
// not the element itself.
const char* const QUESTIONFORMAT = "question";
const char* const CHOICELIST = "ChoiceList";
const char* const CHOICE = "string";
const char* const ANSWERLIST = "AnswerList";
const char* const WORLDBUILDANSWER = "WorldBuildAnswer";
const char* const TYPE = "Type";
const char* const EAT_CA = "eAT_CA";
const char* const EAT_WA = "eAT_WA";
const char* const TEXT = "Text";
const char* const SEQ = "Seq";

using curriculum_xml::Attr;
using curriculum_xml::FromFirst;
using curriculum_xml::Named;
using curriculum_xml::Text;

}  // namespace

Curricular_WordBuilder::Curricular_WordBuilder() : RttiBind(Vireo::EACTS_WORDBUILD) { mCode = "WB"; }
Curricular_WordBuilder::~Curricular_WordBuilder() = default;


void Curricular_WordBuilder::DoParseQuestion(TiXmlElement* root) {
  // The question pass takes the first "Level" and every element after it;
  // mParam numbers the questions of one level element over all its rounds.
  const TiXmlElement* counting = nullptr;
  int counter = 0;
  ReadNestedLevels(root, [&](const TiXmlElement* levelEl, int level, const TiXmlElement* roundEl, int round,
                             QuestionList& questions) {
    // The element is compared, not the level number, so the count carries on across rounds and
    // restarts at the next level element. Rounds of 3 and 2 questions get mParam 0 to 2 and then 3
    // to 4. This relies on the rounds of one level arriving one after another.
    if (levelEl != counting) {
      counting = levelEl;
      counter = 0;
    }
    FromFirst(roundEl, QUESTION, [&](const TiXmlElement* qe) {
      auto q = std::make_unique<_Question_WordBuilder>();
      q->mReplay = Attr(qe, REPLAY);
      q->mCaHint = Attr(qe, CAHINT);
      q->mCaSfx = Attr(qe, CASFX);
      q->mWaHint = Attr(qe, WAHINT);
      q->mWaSfx = Attr(qe, WASFX);
      q->mQuestion = Attr(qe, QUESTIONFORMAT);
      q->mPrompt = Attr(qe, PROMPT);
      q->mParam = counter;
      q->mId = curriculum_xml::Int(qe, ID, -1);
      FromFirst(qe->FirstChildElement(CHOICELIST), CHOICE,
                [&](const TiXmlElement* c) { q->mChoices.push_back(Text(c)); });
      FromFirst(qe->FirstChildElement(ANSWERLIST), WORLDBUILDANSWER, [&](const TiXmlElement* a) {
        const bool right = authored::Is(a, TYPE, EAT_CA);
        // An answer whose type is missing or unknown goes into neither list, so it cannot pass for
        // a wrong one.
        if (!right && !authored::Is(a, TYPE, EAT_WA)) return;
        WordWrapper word;
        word.mText = Attr(a, TEXT);
        word.mSequence = Attr(a, SEQ);
        (right ? q->mCaAnswers : q->mWaAnswers).push_back(std::move(word));
      });
      // Counting after use makes the first question 0, and since every question read is stored,
      // the numbers have no gaps.
      ++counter;
      questions.push_back(std::move(q));
    });
  });
}

void Curricular_WordBuilder::DoComposeHeader(TiXmlElement* root) {
  const std::string fillBlank = curriculum_xml::ChildText(root, "FillBlank");
  // The header pass takes only elements named "Level": the n-th one serves
  // level n.
  Named(root, LEVEL, [&](const TiXmlElement* levelEl) {
    CurricularHeader header;
    // The file has one "FillBlank" text for all levels, so each header gets its own copy.
    header.mExtraSeq = fillBlank;
    header.mMusic = Attr(levelEl, MUSIC);
    if (const TiXmlElement* intro = levelEl->FirstChildElement(INTRO)) {
      // Both kinds of entry may be mixed inside the intro; each list keeps the document order of
      // its own kind.
      Named(intro, SEQUENCE, [&](const TiXmlElement* s) { header.mIntroSeq.push_back(Text(s)); });
      Named(intro, LEARNING, [&](const TiXmlElement* s) { header.mLearningSeq.push_back(Text(s)); });
    }
    FromFirst(levelEl->FirstChildElement(OUTRO), SEQUENCE,
              [&](const TiXmlElement* s) { header.mOutroSeq.push_back(Text(s)); });
    // A header is added even when the level element holds nothing, because skipping one would give
    // every later level the wrong header. The first element lands at index 0, provided mHeaders is
    // empty when this pass starts.
    mHeaders.push_back(std::move(header));
  });
  mHeaders.shrink_to_fit();
}

void Curricular_WordBuilder::DoConstructQuestion(int index, QuestionItemBase* item) {
  CurriculaBase::DoConstructQuestion(index, item);
  const auto* q = dynamic_cast<const _Question_WordBuilder*>(QuestionAt(index));
  auto* out = dynamic_cast<QuestionItem_WordBuilder*>(item);
  // Either pointer is null when there is no question at this index or the item is of another type;
  // the item then keeps just what the base call gave it.
  if (!q || !out) return;
  static_cast<WordBuilderDataBase&>(*out) = static_cast<const WordBuilderDataBase&>(*q);
}
