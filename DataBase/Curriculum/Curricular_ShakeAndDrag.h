#pragma once
// The shake-and-drag curriculum: a sentence, the words the child drags back
// into it, the words that fall out when the device is shaken, and cue tables
// by cue type (one for the whole file, one per question). The questions sit
// in one flat list and name their level and round (counted from 1).
#include "DataBase/Curriculum/CurriculaBase.h"

struct CurricularHeader_ShakeAndDrag {
  std::map<std::string, std::string> mSequences;  // cue type -> cue name
};

struct ShakeAndDrag_DragWord {
  std::string mWord;
  std::int32_t mIndex = 0;  // occurrence of mWord in the sentence, from 1; 0 is the first too
};

struct ShakeAndDragDataBase {
  WordWrapper mSentence;  // mText: the sentence
  std::vector<ShakeAndDrag_DragWord> mDropList;
  std::vector<ShakeAndDrag_DragWord> mDragList;
  std::map<std::string, std::string> mSequences;
  bool mHideAnswer = false;
};

class QuestionItem_ShakeAndDrag : public QuestionItemBase, public ShakeAndDragDataBase {
public:
  ~QuestionItem_ShakeAndDrag() override = default;
};

// What the activity keeps of the question it shows.
struct ShakeAndDragInfo {
  std::vector<ShakeAndDrag_DragWord> mWords;
  std::string mText;
};

class Curricular_ShakeAndDrag : public rflx::RttiBind<Curricular_ShakeAndDrag, CurriculaBase> {
  RFLX_CLASS(Curricular_ShakeAndDrag)

public:
  struct _Question_ShakeAndDrag : public CurriculaBase::_QuestionItem, public ShakeAndDragDataBase {
    ~_Question_ShakeAndDrag() override = default;
  };
  // The "Word_" cue of a placed word is named in a 32-byte buffer.
  static constexpr std::size_t kMaxWordCue = 31;

  Curricular_ShakeAndDrag();
  ~Curricular_ShakeAndDrag() override;

  const CurricularHeader_ShakeAndDrag& GetHeader() const { return mHeader; }

  static RoundMap& findRoundList(int level, LevelMap& levels) { return levels[level]; }
  static QuestionList& findQuestionList(int round, RoundMap& rounds) { return rounds[round]; }

protected:
  void DoParseQuestion(TiXmlElement* root) override;
  void DoComposeHeader(TiXmlElement* root) override;
  void DoClearBank() override { mHeader = CurricularHeader_ShakeAndDrag(); }
  void DoConstructQuestion(int index, QuestionItemBase* item) override;

  CurricularHeader_ShakeAndDrag mHeader;
};
