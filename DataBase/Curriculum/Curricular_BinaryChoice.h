#pragma once
// The binary-choice curriculum: each question has a prompt sequence and two
// answers, one of them right, shown as pictures, texts or a yes/no pair. One
// header serves every level.
#include "DataBase/Curriculum/CurriculaBase.h"

#include <array>

// The data half shared by the parsed question and the activity's copy.
struct BinaryChoiceDataBase {
  enum : int { kYesNo = 0, kImage = 1, kText = 2 };
  std::int32_t mQuestionType = kYesNo;
  std::array<WordWrapper, 2> mAnswers{};
  std::int32_t mCorrectIndex = 0;
};

class QuestionItem_BinaryChoice : public QuestionItemBase, public BinaryChoiceDataBase {
public:
  ~QuestionItem_BinaryChoice() override = default;
};

class Curricular_BinaryChoice : public rflx::RttiBind<Curricular_BinaryChoice, CurriculaBase> {
  RFLX_CLASS(Curricular_BinaryChoice)

public:
  struct _Question_BinaryChoice : public CurriculaBase::_QuestionItem, public BinaryChoiceDataBase {
    ~_Question_BinaryChoice() override = default;
  };

  Curricular_BinaryChoice();
  ~Curricular_BinaryChoice() override;

protected:
  void DoParseQuestion(TiXmlElement* root) override;
  void DoComposeHeader(TiXmlElement* root) override;
  void DoConstructQuestion(int index, QuestionItemBase* item) override;
};
