/*
 * Turns the elements of a level-nested curriculum file into plain values: level headers, typed
 * answers and cue texts. The readers keep no state and go through the walks and text rules of
 * curriculum_xml, so absent child elements give empty strings, empty lists or a zero count instead
 * of an error.
 */
#include "DataBase/Curriculum/CurriculumLevelParts.h"

#include "DataBase/Curriculum/CurriculumXml.h"

#include <cstring>

namespace curriculum_parts {

namespace {
const char* const kSequence = "Sequence";
}  // namespace

CurricularHeader ReadLevelHeader(const TiXmlElement* level) {
  using namespace curriculum_xml;
  CurricularHeader header;
  // The level itself must not be null; its child elements may be absent.
  const TiXmlElement* intro = level->FirstChildElement("Intro");
  Named(intro, kSequence, [&](const TiXmlElement* s) { header.mIntroSeq.push_back(Text(s)); });
  Named(intro, "Learning", [&](const TiXmlElement* s) {
    std::string text = Text(s);
    if (!text.empty()) header.mLearningSeq.push_back(std::move(text));
  });
  FromFirst(level->FirstChildElement("Outro"), kSequence,
            [&](const TiXmlElement* s) { header.mOutroSeq.push_back(Text(s)); });
  header.mMusic = ChildText(level, "Music");
  FromFirst(level->FirstChildElement("RoundList"), "Round", [&](const TiXmlElement* round) {
    // ChildCount takes child elements of whatever name, and a round without a list adds 0: rounds
    // with 5, 0 and 3 children give 8.
    header.mQuestionCount += ChildCount(round->FirstChildElement("QuestionList"));
  });
  return header;
}

void ReadLevelHeaders(const TiXmlElement* root, std::vector<CurricularHeader>& headers) {
  curriculum_xml::FromFirst(root, "Level", [&](const TiXmlElement* level) { headers.push_back(ReadLevelHeader(level)); });
}

void ReadTypedAnswers(const TiXmlElement* question, const std::function<void(WordWrapper, bool)>& visit) {
  curriculum_xml::FromFirst(question->FirstChildElement("AnswerList"), "Answer", [&](const TiXmlElement* a) {
    WordWrapper word;
    word.mText = curriculum_xml::Attr(a, "Text");
    word.mSequence = curriculum_xml::ChildText(a, kSequence);
    visit(std::move(word), authored::Is(a, "Type", "eAT_CA"));
  });
}

std::string CueOf(const TiXmlElement* question, const char* name) {
  return curriculum_xml::ChildText(question->FirstChildElement(name), kSequence);
}

}  // namespace curriculum_parts
