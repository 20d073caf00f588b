#pragma once
// The rope-cutting curriculum: a spoken prompt, one right answer word and
// wrong ones, hung on three ropes. Its header is kept per level and round.
#include "DataBase/Curriculum/CurriculaBase.h"

struct CurricularHeader_Strandfall {
  std::map<std::int32_t, std::vector<std::string>> mIntroLists;
  std::map<std::int32_t, std::vector<std::string>> mLearningSeqs;
  std::map<std::int32_t, std::map<std::int32_t, std::vector<std::string>>> mOutroLists;
  std::string mMusicSeq;
  std::string mCutSfx;
  std::string mIntroSfx;  // kept, never played
  std::string mScorePrefix;
  std::string mExtraPronounce;  // kept, never played
};

// The question's data half. Every answer's mValue is its position among the
// question's "CA" and "WA" elements together, so an unshuffled question keeps
// its written order.
struct StrandfallDataBase {
  std::string mReplay;  // carried, never played
  WordWrapper mCorrect;
  std::vector<WordWrapper> mWrongs;
  std::string mWaSfx;
  std::string mWaHint;
};

class QuestionItem_Strandfall : public QuestionItemBase, public StrandfallDataBase {
public:
  ~QuestionItem_Strandfall() override = default;
};

class Curricular_Strandfall : public rflx::RttiBind<Curricular_Strandfall, CurriculaBase> {
  RFLX_CLASS(Curricular_Strandfall)

public:
  struct _Question_Strandfall : public CurriculaBase::_QuestionItem, public StrandfallDataBase {
    ~_Question_Strandfall() override = default;
  };
  // Three ropes always hang: one right answer and two wrong ones at least.
  static constexpr std::size_t kMinWrongs = 2;

  Curricular_Strandfall();
  ~Curricular_Strandfall() override;

  // Lists of the current level (and round); empty when the header has none.
  const std::vector<std::string>& GetCurrientIntroList() const;
  const std::vector<std::string>& GetCurrientLearningSeq() const;
  const std::vector<std::string>& GetCurrientOutroList() const;
  const std::string& GetCurrientMusic() const { return mHeader.mMusicSeq; }
  const std::string& GetCutSfx() const { return mHeader.mCutSfx; }
  const std::string& GetIntroSfx() const { return mHeader.mIntroSfx; }
  const std::string& GetScorePrefix() const { return mHeader.mScorePrefix; }
  const std::string& GetExtraPronounce() const { return mHeader.mExtraPronounce; }

protected:
  void DoParseQuestion(TiXmlElement* root) override;
  void DoComposeHeader(TiXmlElement* root) override;
  void DoClearBank() override { mHeader = CurricularHeader_Strandfall(); }
  void DoConstructQuestion(int index, QuestionItemBase* item) override;

  CurricularHeader_Strandfall mHeader;
};
