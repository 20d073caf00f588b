/*
 * Reads rope questions and per-level sound lists from the same "Level" elements in two separate
 * passes. Both passes number levels and rounds through the same helpers, so the keys of the
 * questions and of the header lists agree. The getters look up mLevel and mRound in those header
 * maps and fall back to a shared empty value. Questions lacking a right answer or enough wrong
 * ones are refused during parsing, and DoConstructQuestion copies a stored one into the caller's
 * item.
 */
#include "DataBase/Curriculum/Curricular_Strandfall.h"

#include "DataBase/Curriculum/CurriculumXml.h"

#include <cstring>

RFLX_IMPLEMENT_CLASS(Curricular_Strandfall, CurriculaBase)

namespace {

using curriculum_xml::EachChild;
using curriculum_xml::Named;
using curriculum_xml::Text;

const char* const kLevel = "Level";
const char* const kRoundList = "RoundList";

// "Level2" and "2" both name level 2: the last character counts. A level
// without the attribute is level 0, which no run asks for.
int levelNumber(const TiXmlElement* level) {
  const char* v = level->Attribute(kLevel);
  const std::size_t n = v ? std::strlen(v) : 0;
  // For "Level2" this is '2' - '0' = 2. Just one digit is read, so level numbers must stay below
  // 10. An empty attribute counts as a missing one.
  return n ? v[n - 1] - '0' : 0;
}

// The number is used as written, with nothing subtracted, because GetCurrientOutroList looks it up
// directly with mRound.
int roundNumber(const TiXmlElement* round) { return curriculum_xml::Int(round, "Round"); }

// The texts of every child element of `parent`.
std::vector<std::string> childTexts(const TiXmlElement* parent) {
  std::vector<std::string> out;
  // Each child adds an entry, even one without text, so positions in the list match positions in
  // the file.
  EachChild(parent, [&](const TiXmlElement* e) { out.push_back(Text(e)); });
  return out;
}

template <class Map>
const typename Map::mapped_type& lookupOrEmpty(const Map& map, typename Map::key_type key) {
  // The getters return references, so a miss needs an object that outlives the call; each map type
  // has its own static one. Using find instead of operator[] keeps a lookup from adding keys.
  static const typename Map::mapped_type empty{};
  auto it = map.find(key);
  return it == map.end() ? empty : it->second;
}

}  // namespace

Curricular_Strandfall::Curricular_Strandfall() : RttiBind(Vireo::EACTS_STRANDFALL) { mCode = "ZRT"; }
Curricular_Strandfall::~Curricular_Strandfall() = default;

void Curricular_Strandfall::DoParseQuestion(TiXmlElement* root) {
  Named(root, kLevel, [&](const TiXmlElement* levelEl) {
    const int level = levelNumber(levelEl);
    RoundMap rounds;
    EachChild(levelEl->FirstChildElement(kRoundList), [&](const TiXmlElement* roundEl) {
      const int round = roundNumber(roundEl);
      QuestionList questions;
      EachChild(roundEl->FirstChildElement("QuestionList"), [&](const TiXmlElement* qe) {
        auto q = std::make_unique<_Question_Strandfall>();
        q->mId = curriculum_xml::Int(qe, "Id", -1);
        q->mParam = 0;
        q->mPrompt = curriculum_xml::Attr(qe, "Prompt");
        q->mReplay = curriculum_xml::Attr(qe, "Replay");
        // A separate flag is needed because a "CA" with an empty Text looks the same as an unset
        // mCorrect.
        bool hasCorrect = false;
        int position = 0;
        EachChild(qe, [&](const TiXmlElement* child) {
          const char* name = child->Value();
          const bool ca = std::strcmp(name, "CA") == 0;
          if (ca || std::strcmp(name, "WA") == 0) {
            WordWrapper word;
            // Only "CA" and "WA" advance the position. The order WA, CA, WA gives the right answer
            // 1 and the wrong ones 0 and 2. When a later "CA" replaces an earlier one, the earlier
            // position stays unused.
            word.mValue = position++;
            word.mText = curriculum_xml::Attr(child, "Text");
            word.mSequence = curriculum_xml::Attr(child, "Sequence");
            // Several "CA": the last one is the right answer.
            if (ca) {
              q->mCorrect = std::move(word);
              hasCorrect = true;
            } else {
              q->mWrongs.push_back(std::move(word));
            }
          } else if (std::strcmp(name, "WA_SFX") == 0) {
            q->mWaSfx = Text(child);
          } else if (std::strcmp(name, "WA_Hint") == 0) {
            q->mWaHint = Text(child);
          }
        });
        if (!hasCorrect || q->mWrongs.size() < kMinWrongs) {
          RefuseQuestion(level, round, q->mId, "the ropes need one right and two wrong answers");
          return;
        }
        questions.push_back(std::move(q));
      });
      // emplace keeps the first entry, so a second round with the same number in this level is
      // dropped, not merged. A round whose questions were all refused is still stored, with an
      // empty list.
      rounds.emplace(round, std::move(questions));
    });
    // The first level element with a given number wins here too: after "Level2", an element named
    // "2" adds nothing.
    mQuestions.emplace(level, std::move(rounds));
  });
}

void Curricular_Strandfall::DoComposeHeader(TiXmlElement* root) {
  mHeader.mScorePrefix = curriculum_xml::Attr(root, "ScorePrefix");
  Named(root, kLevel, [&](const TiXmlElement* levelEl) {
    const int level = levelNumber(levelEl);
    std::map<std::int32_t, std::vector<std::string>> outros;
    EachChild(levelEl->FirstChildElement(kRoundList), [&](const TiXmlElement* roundEl) {
      outros.emplace(roundNumber(roundEl), childTexts(roundEl->FirstChildElement("OutroList")));
    });
    // These maps also keep the first element of a level number, so the lists come from the same
    // element as that level's questions.
    mHeader.mIntroLists.emplace(level, childTexts(levelEl->FirstChildElement("IntroList")));
    mHeader.mLearningSeqs.emplace(level, childTexts(levelEl->FirstChildElement("LearningSeq")));
    mHeader.mOutroLists.emplace(level, std::move(outros));
  });
  // Each is read only when present and holding text.
  const std::pair<const char*, std::string*> rootTexts[] = {{"Music", &mHeader.mMusicSeq},
                                                            {"Intro_sfx", &mHeader.mIntroSfx},
                                                            {"Cut_sfx", &mHeader.mCutSfx},
                                                            {"Outro_extra_voice", &mHeader.mExtraPronounce}};
  for (const auto& entry : rootTexts) {
    std::string text = curriculum_xml::ChildText(root, entry.first);
    if (!text.empty()) *entry.second = std::move(text);
  }
}

void Curricular_Strandfall::DoConstructQuestion(int index, QuestionItemBase* item) {
  CurriculaBase::DoConstructQuestion(index, item);
  const auto* q = dynamic_cast<const _Question_Strandfall*>(QuestionAt(index));
  auto* out = dynamic_cast<QuestionItem_Strandfall*>(item);
  if (!q || !out) return;
  // Assigning through the shared data base copies just that half; the base call above handles the
  // common fields. Lists left in a reused item are replaced.
  static_cast<StrandfallDataBase&>(*out) = static_cast<const StrandfallDataBase&>(*q);
}

// The reference points into mHeader or to the shared empty list. DoClearBank replaces the header,
// so callers must not hold the reference across that.
const std::vector<std::string>& Curricular_Strandfall::GetCurrientIntroList() const {
  return lookupOrEmpty(mHeader.mIntroLists, mLevel);
}

const std::vector<std::string>& Curricular_Strandfall::GetCurrientLearningSeq() const {
  return lookupOrEmpty(mHeader.mLearningSeqs, mLevel);
}

const std::vector<std::string>& Curricular_Strandfall::GetCurrientOutroList() const {
  // A missing level gives the empty inner map, and looking up the round in that gives the empty
  // list, so one expression covers both misses.
  return lookupOrEmpty(lookupOrEmpty(mHeader.mOutroLists, mLevel), mRound);
}
