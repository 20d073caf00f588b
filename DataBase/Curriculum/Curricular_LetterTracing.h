#pragma once
// The letter-tracing curriculum: one letter (or a free-drawing page, "SPACE")
// per question, with the sounds of each stroke. Letters are flat in the file
// and name their level and round (counted from 1). Unlike the other
// curricula a letter answered wrong may be answered again, the next letter
// asked is the next one not yet right, and a round moves on only when every
// letter of it is right.
#include "DataBase/Curriculum/CurriculaBase.h"

struct CurricularHeader_LatterTracing {
  std::string mIntroSfx;
  std::string mIntroPrompt;
  std::string mInstructions;
  std::string mTraceSfx;
  std::vector<std::string> mLevelPrompts;  // indexed by the level number
  std::string mOption;                     // kept, not used
  std::string mOutroComplete;
  std::string mOutro;  // kept, not used
  std::string mEndCompose1;
  std::vector<std::string> mEndCompose2;  // entry level - 1
  std::string mMusicSeq;
};

class QuestionItem_LetterTracing : public QuestionItemBase {
public:
  struct Stroke_Item {
    std::string mStrokePrompt;
    std::string mCaSfx;
    std::string mWaSfx;
    std::string mWaOl;
    std::string mWaLu;
  };
  ~QuestionItem_LetterTracing() override = default;
  std::string mLetterId;
  std::string mLetterPrompt;
  std::string mCorrectPrompt;
  std::vector<Stroke_Item> mStrokes;
};

class Curricular_LetterTracing : public rflx::RttiBind<Curricular_LetterTracing, CurriculaBase> {
  RFLX_CLASS(Curricular_LetterTracing)

public:
  struct _Question_LetterTracing : public CurriculaBase::_QuestionItem {
    ~_Question_LetterTracing() override = default;
    std::string mLetterId;  // "SPACE": a free-drawing page
    std::string mLetterPrompt;
    std::string mCorrectPrompt;
    std::vector<QuestionItem_LetterTracing::Stroke_Item> mStrokes;
  };
  // The intro prompt list always has an entry for every reading level.
  static constexpr std::size_t kLevelPromptEntries = 4;

  Curricular_LetterTracing();
  ~Curricular_LetterTracing() override;

  const CurricularHeader_LatterTracing& GetHeader() const { return mHeader; }
  // Entry `index` of the header's EndCompose_2 list; empty outside it.
  std::string EndCompose_2(int index) const;
  // Every letter of the current round is asked again.
  void RevertWaToUninit();
  virtual const char* GetActivityLogId() const { return "LetterTracing"; }

  void MarkCurrentQuestionComplete(Vireo::EAnswerState state) override;
  void NotifyActivityFinish() override;
  bool PinToValidQuestion(int start, int& out) override;

protected:
  void DoParseQuestion(TiXmlElement* root) override;
  void DoComposeHeader(TiXmlElement* root) override;
  void DoClearBank() override { mHeader = CurricularHeader_LatterTracing(); }
  void DoConstructQuestion(int index, QuestionItemBase* item) override;
  bool IsAbleToNextRound() override { return IsCurRoundAllCa(); }

  CurricularHeader_LatterTracing mHeader;
};
