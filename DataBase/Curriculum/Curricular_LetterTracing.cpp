#include "DataBase/Curriculum/Curricular_LetterTracing.h"

#include "DataBase/Curriculum/CurriculaServices.h"
#include "DataBase/Curriculum/CurriculumXml.h"
#include "GEBase/Trace.h"

#include <climits>

RFLX_IMPLEMENT_CLASS(Curricular_LetterTracing, CurriculaBase)

namespace {

const char* const kSource = "DataBase/Curriculum/Curricular_LetterTracing.cpp";

using curriculum_xml::Attr;
using curriculum_xml::ChildText;
using curriculum_xml::Named;

// General badge of a round traced all right; its argument is the round
// counted from 1.
constexpr int kBadgeRoundTracedRight = 101;
// Levels above the reading levels have no prompt to play; a larger number
// would only grow the list.
constexpr int kHighestPromptLevel = 3;

}  // namespace

Curricular_LetterTracing::Curricular_LetterTracing() : RttiBind(Vireo::EACTS_LETTERTRACING) { mCode = "LT"; }
Curricular_LetterTracing::~Curricular_LetterTracing() = default;

void Curricular_LetterTracing::DoParseQuestion(TiXmlElement* root) {
  Named(root, "Letter", [&](const TiXmlElement* letter) {
    auto q = std::make_unique<_Question_LetterTracing>();
    q->mParam = 0;
    q->mLetterId = Attr(letter, "ID");
    q->mLetterPrompt = Attr(letter, "Prompt");
    q->mCorrectPrompt = Attr(letter, "Correct_Prompt");
    q->mId = curriculum_xml::Int(letter, "LevelingId", -1);
    Named(letter, "Stroke", [&](const TiXmlElement* s) {
      QuestionItem_LetterTracing::Stroke_Item stroke;
      stroke.mStrokePrompt = Attr(s, "Prompt");
      stroke.mCaSfx = Attr(s, "CA_SFX");
      stroke.mWaSfx = Attr(s, "WA_SFX");
      stroke.mWaLu = Attr(s, "WA_LU");
      stroke.mWaOl = Attr(s, "WA_OL");
      q->mStrokes.push_back(std::move(stroke));
    });
    const int level = curriculum_xml::Int(letter, "Level");
    // Rounds are counted from 1 in the file. INT_MIN stays out of the range
    // rather than wrapping.
    const int round = curriculum_xml::Int(letter, "Round");
    const int key = round > INT_MIN ? round - 1 : round;
    // Letters of one round may be spread over the file: document order.
    mQuestions[level][key].push_back(std::move(q));
  });
}

void Curricular_LetterTracing::DoComposeHeader(TiXmlElement* root) {
  mHeader.mIntroSfx = ChildText(root, "Intro_SFX");
  mHeader.mIntroPrompt = ChildText(root, "Intro_Prompt");
  mHeader.mTraceSfx = ChildText(root, "Trace_SFX");
  mHeader.mOption = ChildText(root, "Option");
  mHeader.mOutro = ChildText(root, "Outro");
  mHeader.mOutroComplete = ChildText(root, "Outro_Complete");
  mHeader.mInstructions = ChildText(root, "Instructions");
  mHeader.mLevelPrompts.assign(kLevelPromptEntries, std::string());
  Named(root, "LevelPrompt", [&](const TiXmlElement* e) {
    const int level = curriculum_xml::Int(e, "Level", -1);
    if (level < 0) return;
    if (level > kHighestPromptLevel) {
      GE_TRACE(kSource, "Curricular_LetterTracing: a level prompt for level %d in \"%s\" is ignored", level,
               mParsingPath.c_str());
      return;
    }
    // A later prompt for the same level replaces the earlier one.
    mHeader.mLevelPrompts[level] = Attr(e, "Prompt");
  });
  mHeader.mEndCompose1 = ChildText(root, "EndCompose_1");
  Named(root->FirstChildElement("EndCompose_2"), "Seq",
        [&](const TiXmlElement* s) { mHeader.mEndCompose2.push_back(curriculum_xml::Text(s)); });
  mHeader.mMusicSeq = ChildText(root, "Music");
}

void Curricular_LetterTracing::DoConstructQuestion(int index, QuestionItemBase* item) {
  CurriculaBase::DoConstructQuestion(index, item);
  const auto* q = dynamic_cast<const _Question_LetterTracing*>(QuestionAt(index));
  auto* out = dynamic_cast<QuestionItem_LetterTracing*>(item);
  if (!q || !out) return;
  out->mLetterId = q->mLetterId;
  out->mLetterPrompt = q->mLetterPrompt;
  out->mCorrectPrompt = q->mCorrectPrompt;
  out->mStrokes = q->mStrokes;
}

std::string Curricular_LetterTracing::EndCompose_2(int index) const {
  if (index < 0 || index >= static_cast<int>(mHeader.mEndCompose2.size())) return std::string();
  return mHeader.mEndCompose2[index];
}

void Curricular_LetterTracing::RevertWaToUninit() {
  // ActivateAllQuestion clears the same two fields of every letter.
  ActivateAllQuestion();
}

bool Curricular_LetterTracing::PinToValidQuestion(int start, int& out) {
  const int count = mCurQuestions ? static_cast<int>(mCurQuestions->size()) : 0;
  int pos = start;
  for (int visited = 0; visited < count; ++visited, ++pos) {
    if (pos < 0 || pos >= count) pos = 0;
    const auto& q = (*mCurQuestions)[pos];
    // Done or not: a letter is asked until it is right.
    if (q && q->mAnswerState != Vireo::EAS_CORRECT) {
      out = pos;
      return pos == start;
    }
  }
  // Every letter is right: `out` stays as it was.
  return count == 0;
}

void Curricular_LetterTracing::MarkCurrentQuestionComplete(Vireo::EAnswerState state) {
  _QuestionItem* q = QuestionAt(mCurIndex);
  if (!q) {
    GE_TRACE(kSource, "Curricular_LetterTracing: no current letter in \"%s\"", mBaseFilePath.c_str());
    return;
  }
  q->mDone = true;
  LogAnswer(*q, state);
  // A letter traced wrong may be traced again, and that answer counts too.
  if (q->mAnswerState == Vireo::EAS_NOT_ANSWERED || q->mAnswerState == Vireo::EAS_WRONG)
    RecordCountedAnswer(*q, state);
  else
    mCorrectStreak = 0;
  if (IsRoundFinished()) NotifyActivityFinish();
}

void Curricular_LetterTracing::NotifyActivityFinish() {
  // The answer that finishes the round gives the notice; the end of the run
  // does not give it again.
  if (mFinishNotified) return;
  mFinishNotified = true;
  CurriculaBase::NotifyActivityFinish();
  if (IsCurRoundAllCa()) CurriculaServices::CheckGeneralBadgeInt(kBadgeRoundTracedRight, mRound + 1);
}
