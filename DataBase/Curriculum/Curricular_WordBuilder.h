#pragma once
// The word-building curriculum: a word pattern with fixed letters and "#"
// blanks, the letter tiles offered, and the accepted and anticipated wrong
// words, each with its cue. One header per "Level" element, in file order.
#include "DataBase/Curriculum/CurriculaBase.h"

struct WordBuilderDataBase {
  std::string mReplay;  // carried, never played
  std::string mCaHint;
  std::string mCaSfx;
  std::string mWaHint;
  std::string mWaSfx;
  // One character per position; '#' is a blank. A question with a tile of two
  // or more letters is a word pair, whose "##" is one blank for such a tile.
  std::string mQuestion;
  std::vector<std::string> mChoices;
  std::vector<WordWrapper> mCaAnswers;
  std::vector<WordWrapper> mWaAnswers;
};

class QuestionItem_WordBuilder : public QuestionItemBase, public WordBuilderDataBase {
public:
  ~QuestionItem_WordBuilder() override = default;
};

class Curricular_WordBuilder : public rflx::RttiBind<Curricular_WordBuilder, CurriculaBase> {
  RFLX_CLASS(Curricular_WordBuilder)

public:
  struct _Question_WordBuilder : public CurriculaBase::_QuestionItem, public WordBuilderDataBase {
    ~_Question_WordBuilder() override = default;
  };

  Curricular_WordBuilder();
  ~Curricular_WordBuilder() override;

protected:
  void DoParseQuestion(TiXmlElement* root) override;
  void DoComposeHeader(TiXmlElement* root) override;
  void DoConstructQuestion(int index, QuestionItemBase* item) override;
};
