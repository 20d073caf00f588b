#pragma once
// The bow-and-arrow curriculum: a spoken prompt and three answer words, one
// of them right, written on three targets. The answers come out in a fresh
// order every time a question is handed out.
#include "DataBase/Curriculum/CurriculaBase.h"

struct QuestionDataBase {
  std::string mReplay;       // carried, never played
  std::string mCorrectText;  // text of the answer marked right; empty when none is
  std::vector<WordWrapper> mAnswers;
};

class QuestionItem_Marksman : public QuestionItemBase, public QuestionDataBase {
public:
  ~QuestionItem_Marksman() override = default;
};

class Curricular_Marksman : public rflx::RttiBind<Curricular_Marksman, CurriculaBase> {
  RFLX_CLASS(Curricular_Marksman)

public:
  struct _Question_Marksman : public CurriculaBase::_QuestionItem, public QuestionDataBase {
    ~_Question_Marksman() override = default;
  };
  // The activity writes exactly three words on its three targets.
  static constexpr std::size_t kAnswers = 3;

  Curricular_Marksman();
  ~Curricular_Marksman() override;

  // The base copy, then the item's answers in a fresh random order; the
  // curriculum's own order stays as written.
  void GetQuestion(QuestionItemBase* item) override;
  const QuestionList* GetCurrentQuestionList() const { return mCurQuestions; }
  static int GetXmlElementChildCount(TiXmlElement* element);

protected:
  void DoParseQuestion(TiXmlElement* root) override;
  void DoComposeHeader(TiXmlElement* root) override;
  void DoConstructQuestion(int index, QuestionItemBase* item) override;
};
