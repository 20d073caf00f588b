#pragma once
// Parts of the level-nested files that the marksman and drag-and-drop
// curricula read alike: the per-level header and the typed answer list.
#include "DataBase/Curriculum/CurriculaBase.h"

#include <functional>

namespace curriculum_parts {

// One level element's header: "Intro" > elements named "Sequence" and named
// "Learning" (those without text skipped), "Outro" > "Sequence" from the first
// onwards, "Music", and the number of question elements over its rounds
// (dropped duplicate rounds included).
CurricularHeader ReadLevelHeader(const TiXmlElement* level);
// One header per "Level" element from the first onwards, appended in order.
void ReadLevelHeaders(const TiXmlElement* root, std::vector<CurricularHeader>& headers);

// "AnswerList" > "Answer" from the first onwards: each answer's "Text" and its
// "Sequence" text, and whether its "Type" is "eAT_CA".
void ReadTypedAnswers(const TiXmlElement* question, const std::function<void(WordWrapper, bool correct)>& visit);

// The text of `question` > `name` > "Sequence" (the prompt and replay cues).
std::string CueOf(const TiXmlElement* question, const char* name);

}  // namespace curriculum_parts
