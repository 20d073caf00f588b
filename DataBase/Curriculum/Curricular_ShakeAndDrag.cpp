/*
 * Sorts a flat list of sentence questions into levels and rounds, and reads the cue tables that go
 * with them. Each question is read in full, then checked for its level and round, its name lengths
 * and its number of falling words, and only then filed. The file-wide cue table is treated more
 * leniently: an overlong name costs that one entry, whereas in a question it costs the whole
 * question. DoConstructQuestion later copies the stored data into the caller's item.
 */
#include "DataBase/Curriculum/Curricular_ShakeAndDrag.h"

#include "DataBase/Curriculum/CurriculumXml.h"
#include "GEBase/Trace.h"

RFLX_IMPLEMENT_CLASS(Curricular_ShakeAndDrag, CurriculaBase)

namespace {

const char* const kSource = "DataBase/Curriculum/Curricular_ShakeAndDrag.cpp";
const char* const kSequenceEntry = "ShakeAndDragSequence";
const char* const kDragWord = "DragWord";

using curriculum_xml::ChildText;
using curriculum_xml::FromFirst;

// A cue table: entries from the first "ShakeAndDragSequence" onwards; the
// first entry of a type wins. An entry without a type names nothing.
void readCueTable(const TiXmlElement* list, std::map<std::string, std::string>& table) {
  FromFirst(list, kSequenceEntry, [&](const TiXmlElement* e) {
    const char* type = e->Attribute("SequenceType");
    if (type) table.emplace(type, ChildText(e, "SequenceId"));
  });
}

std::vector<ShakeAndDrag_DragWord> readWords(const TiXmlElement* list) {
  std::vector<ShakeAndDrag_DragWord> words;
  FromFirst(list, kDragWord, [&](const TiXmlElement* e) {
    ShakeAndDrag_DragWord word;
    word.mWord = ChildText(e, "Word");
    const std::string index = ChildText(e, "Index");
    word.mIndex = authored::Int(index.c_str());
    words.push_back(std::move(word));
  });
  return words;
}

// Why the activity could not play the question; null when it can.
const char* questionFault(const ShakeAndDragDataBase& q, const std::string& prompt) {
  // The first check that fails gives the reason. Each reason is a string literal, so the returned
  // pointer outlives the question it describes.
  if (prompt.size() > CurriculaBase::kMaxCueName) return "the prompt cue name is too long";
  for (const auto& entry : q.mSequences)
    if (entry.second.size() > CurriculaBase::kMaxCueName) return "a cue name is too long";
  // sizeof counts the terminating null, so the prefix is 6 - 1 = 5 characters. With kMaxWordCue at
  // 31, a word of 26 characters fits and one of 27 is refused.
  const std::size_t prefix = sizeof("Word_") - 1;
  for (const auto* list : {&q.mDragList, &q.mDropList})
    for (const ShakeAndDrag_DragWord& w : *list)
      if (prefix + w.mWord.size() > Curricular_ShakeAndDrag::kMaxWordCue) return "a word is too long for its cue";
  // Without a drop list the drag-list words fall.
  const std::size_t falling = q.mDropList.empty() ? q.mDragList.size() : q.mDropList.size();
  if (falling > static_cast<std::size_t>(CurriculaBase::kMaxInsertedNodes))
    return "more falling words than the scene can hold";
  return nullptr;
}

}  // namespace

Curricular_ShakeAndDrag::Curricular_ShakeAndDrag() : RttiBind(Vireo::EACTS_SHAKEANDDRAG) { mCode = "S&D"; }
Curricular_ShakeAndDrag::~Curricular_ShakeAndDrag() = default;

void Curricular_ShakeAndDrag::DoParseQuestion(TiXmlElement* root) {
  FromFirst(root->FirstChildElement("QuestionList"), "ShakeAndDragQuestion", [&](const TiXmlElement* qe) {
    const int level = curriculum_xml::Int(qe, "Level");
    const int roundInFile = curriculum_xml::Int(qe, "Round");
    auto q = std::make_unique<_Question_ShakeAndDrag>();
    q->mParam = 0;
    q->mId = curriculum_xml::Int(qe, "ID");
    q->mPrompt = curriculum_xml::Attr(qe, "Prompt");
    q->mHideAnswer = authored::Is(qe, "HideAnswer", "true");
    q->mSentence.mText = ChildText(qe, "Text");
    q->mDropList = readWords(qe->FirstChildElement("DropList"));
    q->mDragList = readWords(qe->FirstChildElement("DragList"));
    readCueTable(qe->FirstChildElement("SequenceList"), q->mSequences);
    // Runs ask levels 1..3 and rounds from 1 in the file; a question outside
    // them could never be asked and would leave a gap in the round keys.
    if (level < Vireo::ELEVEL_1 || level > Vireo::ELEVEL_3 || roundInFile < 1) {
      RefuseQuestion(level, roundInFile, q->mId, "its level or round is missing or out of range");
      return;
    }
    // Round 3 in the file is stored under key 2. The range check has already ruled out values
    // below 1, so the key is never negative. Refusals pass on the number as written in the file.
    q->mParam2 = roundInFile - 1;
    if (const char* fault = questionFault(*q, q->mPrompt)) {
      RefuseQuestion(level, roundInFile, q->mId, fault);
      return;
    }
    // Levels and rounds are created on first use, so questions may come in any order, and those of
    // one round keep document order. This comes after every check so that a refused question does
    // not leave an empty round behind.
    findQuestionList(q->mParam2, findRoundList(level, mQuestions)).push_back(std::move(q));
  });
}

void Curricular_ShakeAndDrag::DoComposeHeader(TiXmlElement* root) {
  readCueTable(root->FirstChildElement("GlobeSequenceList"), mHeader.mSequences);
  // erase returns the next entry, so the iterator is advanced by hand only when an entry is kept.
  // The trace must come before the erase, which destroys the strings it prints. A removed type
  // does not fall back to a later entry of the same type, since readCueTable has already passed
  // that over.
  for (auto it = mHeader.mSequences.begin(); it != mHeader.mSequences.end();) {
    if (it->second.size() <= kMaxCueName) {
      ++it;
      continue;
    }
    GE_TRACE(kSource, "Curricular_ShakeAndDrag: the cue name of \"%s\" in \"%s\" is too long; left out",
             it->first.c_str(), mParsingPath.c_str());
    it = mHeader.mSequences.erase(it);
  }
}

void Curricular_ShakeAndDrag::DoConstructQuestion(int index, QuestionItemBase* item) {
  CurriculaBase::DoConstructQuestion(index, item);
  const auto* q = dynamic_cast<const _Question_ShakeAndDrag*>(QuestionAt(index));
  auto* out = dynamic_cast<QuestionItem_ShakeAndDrag*>(item);
  if (!q || !out) return;
  static_cast<ShakeAndDragDataBase&>(*out) = static_cast<const ShakeAndDragDataBase&>(*q);
}
