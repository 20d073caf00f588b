// Loading a curriculum file: localisation, failures, and the binary-choice
// vocabulary with its odd but accepted shapes.
#include "CurriculumTestSupport.h"

#include <cstdio>

using namespace booktest;

namespace {

// The code goes in at length minus four, or at position 0 when the path is shorter. "data.json"
// has nine characters, so the cut falls after the fifth, behind the dot. US is the language whose
// paths stay as they are.
TEST(CurriculumPath, LanguageCodeGoesInFrontOfTheLastFourCharacters) {
  struct Case {
    const char* language;
    const char* path;
    const char* localised;
  } cases[] = {
      {"US", "Books/a/Quiz.xml", "Books/a/Quiz.xml"},
      {"FR", "Books/a/b.xml", "Books/a/b_FR.xml"},
      {"FR", "data.json", "data._FRjson"},  // whatever the extension
      {"FR", "abcd", "_FRabcd"},
      {"FR", "ab", "_FRab"},  // shorter than an extension
      {"FR", "", "_FR"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CurriculaBase::LocalisedPath(c.path, c.language), c.localised) << c.language << " " << c.path;
}

// The two files differ in question count and music, so the checks show which one was read: one
// question for b.xml, two for b_FR.xml.
TEST_F(CurriculumTest, LocalisedFileIsTheOneLoadedAndOnlyOnce) {
  services.engine.language = "FR";
  write(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 1))})}, "us_music"), "b.xml");
  const std::string fr = write(bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 2))})}, "fr_music"), "b_FR.xml");

  OpenBank bank;
  ASSERT_TRUE(bank.Load(dir.file("b.xml")));
  EXPECT_EQ(bank.GetCurriculaPath(), fr);
  EXPECT_EQ(bank.GetCurricularHeader()->mMusic, "fr_music");
  // With the file gone and other.xml never written, the second Load can only succeed by returning
  // early for a bank that is already loaded. Path and questions must still be those of the first
  // load.
  ASSERT_EQ(std::remove(fr.c_str()), 0);
  EXPECT_TRUE(bank.Load(dir.file("other.xml")));  // not read again
  EXPECT_EQ(bank.GetCurriculaPath(), fr);
  EXPECT_EQ(bank.GetCurrentQuestions()->size(), 2u);
}

// The authored b.xml exists throughout, so the first Load fails only because b_FR.xml is absent:
// there is no fallback to the authored language.
TEST_F(CurriculumTest, MissingLocalisedFileFailsWithoutTryingTheAuthoredOneAndCanBeRetried) {
  services.engine.language = "FR";
  const std::string authored = write(bcBook(), "b.xml");
  OpenBank bank;
  bank.SetCurriculaPath(authored);
  EXPECT_FALSE(bank.Load(bank.GetCurriculaPath()));
  EXPECT_FALSE(bank.IsLoad());
  // The page asks again with the curriculum's own path, which a failure
  // must leave as authored (not localised twice).
  EXPECT_EQ(bank.GetCurriculaPath(), authored);
  // The retry works because the failed Load left the path at b.xml, which localises to b_FR.xml
  // again. Had the localised path been kept, this call would look for b_FR_FR.xml. Only a
  // successful Load stores the localised path.
  write(bcBook(), "b_FR.xml");
  EXPECT_TRUE(bank.Load(bank.GetCurriculaPath()));
  EXPECT_EQ(bank.GetCurriculaPath(), dir.file("b_FR.xml"));
}

TEST_F(CurriculumTest, UnusableFilesFailAndKeepNothing) {
  const std::string cases[] = {
      "",
      "<Activity><Level Level=\"1\">",  // cut short
      El("Lesson").c(bcLevel(1, {bcRound(0, bcQuestions(0, 1))})).document(),
      bcCurriculum({}),  // no level
      std::string("<Activity>\xC3</Activity>"),  // broken UTF-8
  };
  // Each case needs a new bank, since a loaded one would answer true without reading the file.
  // After a failure the bank must look untouched: no questions, no header, and BeginCurricula
  // refuses to start.
  for (const std::string& content : cases) {
    OpenBank bank;
    EXPECT_FALSE(bank.Load(write(content))) << content;
    EXPECT_FALSE(bank.IsLoad());
    EXPECT_TRUE(bank.GetQuestions().empty());
    EXPECT_EQ(bank.GetCurricularHeader(), nullptr);
    EXPECT_FALSE(bank.BeginCurricula());
  }
}

TEST_F(CurriculumTest, BinaryChoiceQuestionsAndHeader) {
  // The type key for pictures is spelt "eQT_Imge" in the data. The next question's "eQT_Image" is
  // not recognised and comes out as kYesNo, as does the empty type of noId.
  El second = bcQuestion(7, "eQT_Imge", "p7", {{"cat.png", "s_cat"}, {"dog.png", "s_dog", true}});
  El neither = bcQuestion(8, "eQT_Image", "p8", {{"a", "sa"}, {"b", "sb"}});
  // With both answers flagged the later one wins, giving index 1; with neither flagged the index
  // stays 0.
  El both = bcQuestion(9, "eQT_Text", "p9", {{"a", "sa", true}, {"b", "sb", true}});
  El noId = bcQuestion(-1, "", "p", {{"yes", "y", true}, {"no", "n"}});
  El oneAnswer = bcQuestion(11, "eQT_Text", "p", {{"lonely", "s", true}});
  // Only the first two answers are looked at. The flag on "c" would otherwise move the correct
  // index from 1 to 2.
  El three = bcQuestion(12, "eQT_Text", "p12", {{"a", "sa"}, {"b", "sb", true}, {"c", "sc", true}});
  auto bank = load(bcCurriculum({bcLevel(1, {bcRound(0, {second, neither, both, noId, oneAnswer, three})})},
                                "tune", {"i1", "i2"}, {"o1"}));

  struct Want {
    int id;
    int type;
    std::string prompt;
    std::string text0, seq0, text1, seq1;
    int correct;
  } wants[] = {
      {7, BinaryChoiceDataBase::kImage, "p7", "cat.png", "s_cat", "dog.png", "s_dog", 1},
      {8, BinaryChoiceDataBase::kYesNo, "p8", "a", "sa", "b", "sb", 0},
      {9, BinaryChoiceDataBase::kText, "p9", "a", "sa", "b", "sb", 1},
      {-1, BinaryChoiceDataBase::kYesNo, "p", "yes", "y", "no", "n", 0},
      {12, BinaryChoiceDataBase::kText, "p12", "a", "sa", "b", "sb", 1},  // a third answer is ignored
  };
  // Six questions are authored and five kept. The header's count below still says 6, so it must
  // not be used as the size of the round.
  ASSERT_EQ(bank->GetCurrentQuestions()->size(), 5u);  // the one-answer question is skipped
  for (const Want& w : wants) {
    SCOPED_TRACE(w.id);
    // The order of questions after a load is not fixed, so each one is found by its id and then
    // made current by setting the index directly.
    int pos = bank->positionOf(w.id);
    ASSERT_GE(pos, 0);
    bank->mCurIndex = pos;
    QuestionItem_BinaryChoice item;
    bank->GetQuestion(&item);
    EXPECT_EQ(item.mPrompt, w.prompt);
    EXPECT_EQ(item.mParam, -1);
    EXPECT_EQ(item.mQuestionType, w.type);
    EXPECT_EQ(item.mAnswers[0].mText, w.text0);
    EXPECT_EQ(item.mAnswers[0].mSequence, w.seq0);
    EXPECT_EQ(item.mAnswers[1].mText, w.text1);
    EXPECT_EQ(item.mAnswers[1].mSequence, w.seq1);
    EXPECT_EQ(item.mCorrectIndex, w.correct);
  }

  const CurricularHeader* header = bank->GetCurricularHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->mMusic, "tune");
  EXPECT_EQ(header->mIntroSeq, (std::vector<std::string>{"i1", "i2"}));
  EXPECT_EQ(header->mOutroSeq, (std::vector<std::string>{"o1"}));
  EXPECT_TRUE(header->mLearningSeq.empty());
  EXPECT_EQ(header->mQuestionCount, 6);  // every question element of the file
}

// Duplicates are settled by the first one read. Once the first Level, Round or Sequence is found,
// the elements after it are taken by position, whatever their names, with the intro as the
// exception checked below.
TEST_F(CurriculumTest, FirstLevelAndRoundOfANumberWinAndFollowingSiblingsOfAnyNameCount) {
  El level1("Level");
  level1.a("Level", "1").c(El("RoundList")
                               .c(bcRound(0, bcQuestions(0, 2)))
                               .c(bcRound(0, bcQuestions(50, 4)))  // duplicate round: dropped
                               .c(El("Extra").a("Round", "1").c(El("QuestionList").c(bcQuestion(60)))));
  El root("Activity");
  // Intro and Outro are read differently. Intro keeps only its Sequence elements, so "not intro"
  // is left out. Outro starts at its first Sequence and takes what follows, so "before" is dropped
  // but Coda's "o2" is kept.
  root.c(El("Music").t("m"))
      .c(El("Intro").c(El("Sequence").t("i")).c(El("Other").t("not intro")).c(El("Sequence").t("i2")))
      .c(El("Outro").c(El("Lead").t("before")).c(El("Sequence").t("o1")).c(El("Coda").t("o2")))
      .c(std::move(level1))
      .c(bcLevel(1, {bcRound(0, bcQuestions(70, 5))}))  // duplicate level: dropped
      .c(El("Stage").a("Level", "2").c(El("RoundList").c(bcRound(0, bcQuestions(80, 1)))))
      .c(El("Level").c(El("RoundList").c(El("Round").c(El("QuestionList").c(bcQuestion(90))))));
  auto bank = load(root.document());

  // Level 1 holds rounds 0 and 1, the second coming from the Extra element. Its round 0 has two
  // questions, not the four of the duplicate. Missing Level and Round attributes both read as 0,
  // which is where question 90 ends up.
  const auto& levels = bank->GetQuestions();
  ASSERT_EQ(levels.size(), 3u);  // 0 (no attribute), 1, 2
  ASSERT_EQ(levels.at(1).size(), 2u);
  EXPECT_EQ(levels.at(1).at(0).size(), 2u);
  EXPECT_EQ(levels.at(1).at(1).at(0)->mId, 60);
  EXPECT_EQ(levels.at(2).at(0).at(0)->mId, 80);
  EXPECT_EQ(levels.at(0).at(0).at(0)->mId, 90);

  const CurricularHeader* header = bank->GetCurricularHeader();
  EXPECT_EQ(header->mIntroSeq, (std::vector<std::string>{"i", "i2"}));
  EXPECT_EQ(header->mOutroSeq, (std::vector<std::string>{"o1", "o2"}));
  // The terms follow file order. The 4 and the 5 are the questions of the dropped round and the
  // dropped level, which are counted although they can't be played.
  EXPECT_EQ(header->mQuestionCount, 2 + 4 + 1 + 5 + 1 + 1);
  // One header serves every level.
  for (int level : {1, 2, 3}) {
    // Level 3 is not in this bank, yet the header stays the same object, so callers may keep the
    // pointer across level changes.
    bank->SetLevelRound(level, 0, true);
    EXPECT_EQ(bank->GetCurricularHeader(), header);
  }
}

TEST_F(CurriculumTest, ReflectedUnderItsClassNames) {
  rflx::_Class* base = rflx::findClass("CurriculaBase");
  rflx::_Class* bc = rflx::findClass("Curricular_BinaryChoice");
  ASSERT_NE(base, nullptr);
  ASSERT_NE(bc, nullptr);
  // The chain is Curricular_BinaryChoice, CurriculaBase, RflxObject.
  EXPECT_EQ(rflx::getBaseClass(bc), base);
  EXPECT_STREQ(rflx::getClassName(rflx::getBaseClass(base)), "RflxObject");

  Curricular_BinaryChoice curriculum;
  EXPECT_EQ(curriculum.GetType(), Vireo::kBinaryChoiceType);
  EXPECT_EQ(curriculum.GetCode(), "BC");
  curriculum.SetCurriculaPath("Books/x.xml");
  rflx::ValueData path;
  // The path set through the setter is read back by its reflected name, so renaming mBaseFilePath
  // would break lookups by that string.
  ASSERT_EQ(rflx::getObjectPropertyByName(&curriculum, &path, "mBaseFilePath"), rflx::rflx_ok);
  std::string text;
  ASSERT_TRUE(path.toString(text));
  EXPECT_EQ(text, "Books/x.xml");
  EXPECT_NE(rflx::findEnumInfo("Vireo_EActivityType"), nullptr);
}

}  // namespace
