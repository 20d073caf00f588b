#pragma once
// The end-of-book quiz curriculum: a word or picture to match with one of
// three answers, typed right or wrong. One header serves every level.
#include "DataBase/Curriculum/CurriculaBase.h"

// Every answer's mValue is its position among the question's right and wrong
// answers together.
struct EOBDataBase {
  WordWrapper mQuestionWord;  // mText: the word, also its picture's name
  std::vector<WordWrapper> mCorrects;
  std::vector<WordWrapper> mWrongs;
};

class QuestionItem_EOB : public QuestionItemBase, public EOBDataBase {
public:
  ~QuestionItem_EOB() override = default;
};

class Curricular_EOB : public rflx::RttiBind<Curricular_EOB, CurriculaBase> {
  RFLX_CLASS(Curricular_EOB)

public:
  struct _Question_EOB : public CurriculaBase::_QuestionItem, public EOBDataBase {
    ~_Question_EOB() override = default;
  };
  // The quiz shows exactly three answers.
  static constexpr std::size_t kAnswers = 3;

  Curricular_EOB();
  ~Curricular_EOB() override;

protected:
  void DoParseQuestion(TiXmlElement* root) override;
  void DoComposeHeader(TiXmlElement* root) override;
  void DoConstructQuestion(int index, QuestionItemBase* item) override;
};
