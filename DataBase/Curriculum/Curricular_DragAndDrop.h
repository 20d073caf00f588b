#pragma once
// The letter-cart curriculum: a word with a gap ("#") written on the cart, a
// spoken prompt, and three answer tiles of which the right ones fill the gap.
#include "DataBase/Curriculum/CurriculaBase.h"

struct DragAndDropDataBase {
  std::string mCartText;  // each "#" is a missing letter
  std::string mReplay;    // kept by the curriculum only
  std::vector<WordWrapper> mCaAnswers;
  std::vector<WordWrapper> mWaAnswers;
};

class QuestionItem_DragAndDrop : public QuestionItemBase, public DragAndDropDataBase {
public:
  ~QuestionItem_DragAndDrop() override = default;
  // `word` equals, byte for byte, one of the right answers.
  bool IsCaAnswer(const std::string& word) const;
  // Copies of the right answers, then the wrong ones, in a random order.
  std::vector<WordWrapper> GetShufftedAnswerList() const;
};

class Curricular_DragAndDrop : public rflx::RttiBind<Curricular_DragAndDrop, CurriculaBase> {
  RFLX_CLASS(Curricular_DragAndDrop)

public:
  struct _Question_DragAndDrop : public CurriculaBase::_QuestionItem, public DragAndDropDataBase {
    ~_Question_DragAndDrop() override = default;
  };
  // The cart has five letter places and three answer tiles wait above it.
  static constexpr std::size_t kCartSlots = 5;
  static constexpr std::size_t kAnswers = 3;

  Curricular_DragAndDrop();
  ~Curricular_DragAndDrop() override;

  static int GetXmlElementChildCount(TiXmlElement* element);

protected:
  void DoParseQuestion(TiXmlElement* root) override;
  void DoComposeHeader(TiXmlElement* root) override;
  void DoConstructQuestion(int index, QuestionItemBase* item) override;
};
