/*
 * Writes binary-choice curriculum files and stands in for the engine and usage log that curricula
 * reach through CurriculaServices. Questions are nested into rounds, rounds into levels, and
 * levels into bcCurriculum, which prints the finished document; the builders take their children
 * by value and move them in. The doubles answer from plain fields and append calls to vectors, so
 * a test creates CurriculaDoubles, sets the fields, runs the curriculum and then reads the
 * vectors.
 */
#pragma once
// A writer for binary-choice curriculum files, doubles of the book engine and
// the usage log as the curricula see them, and the fuzz seeds of the
// curriculum reader.
#include "BookContentFixtures.h"
#include "DataBase/Curriculum/CurriculaServices.h"

#include <string>
#include <utility>
#include <vector>

namespace booktest {

// One binary-choice question; the answers are {Info, Sequence, right}.
struct BcAnswer {
  std::string info;
  std::string sequence;
  // May be left out of a braced list, so {"a", "sa"} is a wrong answer.
  bool right = false;
};
inline El bcQuestion(int id, const std::string& type = "eQT_Text", const std::string& prompt = "ask",
                     std::vector<BcAnswer> answers = {{"yes", "s_yes", true}, {"no", "s_no", false}}) {
  El q("Question");
  // An id of -1 leaves the ID attribute out instead of writing "-1".
  if (id != -1) q.a("ID", std::to_string(id));
  q.a("Type", type);
  q.c(El("Prompt").c(El("Sequence").t(prompt)));
  El list("AnswerList");
  // Nothing here requires exactly one right answer; a list with none or several is written as
  // given.
  for (const BcAnswer& a : answers)
    list.c(El("Answer").a("Type", a.right ? "eAT_CA" : "eAT_WA").a("Info", a.info).c(El("Sequence").t(a.sequence)));
  // c() returns a reference to q, so the return value is a copy of q and stays valid after q is
  // gone.
  return q.c(std::move(list));
}
inline El bcRound(int round, std::vector<El> questions) {
  // The number goes into an attribute named like its element: bcRound(0, ...) gives a Round
  // element with Round="0" around one QuestionList. bcLevel follows the same pattern.
  El list("QuestionList");
  for (El& q : questions) list.c(std::move(q));
  return El("Round").a("Round", std::to_string(round)).c(std::move(list));
}
inline El bcLevel(int level, std::vector<El> rounds) {
  El list("RoundList");
  for (El& r : rounds) list.c(std::move(r));
  return El("Level").a("Level", std::to_string(level)).c(std::move(list));
}
// Questions with ids first, first + 1, ... for one round.
inline std::vector<El> bcQuestions(int first, int count) {
  std::vector<El> out;
  // bcQuestions(10, 3) gives ids 10, 11 and 12, all with the default prompt and yes/no answers; a
  // count of zero or less gives an empty list.
  for (int i = 0; i < count; ++i) out.push_back(bcQuestion(first + i));
  return out;
}
inline std::string bcCurriculum(std::vector<El> levels, const std::string& music = "tune",
                                std::vector<std::string> intro = {"hello"},
                                std::vector<std::string> outro = {"bye"}) {
  El root("Activity");
  root.c(El("Music").t(music));
  El in("Intro");
  // An empty intro still leaves an empty Intro element in the file, and the same holds for Outro.
  for (const std::string& s : intro) in.c(El("Sequence").t(s));
  El out("Outro");
  for (const std::string& s : outro) out.c(El("Sequence").t(s));
  root.c(std::move(in)).c(std::move(out));
  for (El& l : levels) root.c(std::move(l));
  return root.document();
}

// Three levels, level 1 with two rounds of three questions, level 2 with one
// round of two, level 3 with one round of one; ids unique across the book.
inline std::string bcBook() {
  // The ids are 0 to 2, 10 to 12, 20 to 21 and 30. Starting points ten apart keep them unique as
  // long as no round grows past ten questions.
  return bcCurriculum({bcLevel(1, {bcRound(0, bcQuestions(0, 3)), bcRound(1, bcQuestions(10, 3))}),
                       bcLevel(2, {bcRound(0, bcQuestions(20, 2))}),
                       bcLevel(3, {bcRound(0, bcQuestions(30, 1))})});
}

struct FakeCurriculaEngine : ICurriculaEngine {
  std::string language = "US";
  int level = 1;
  // Both badge calls land here in call order, so a test can check their sequence as well as their
  // number.
  std::vector<std::pair<int, std::string>> badges;
  std::vector<std::pair<std::string, int>> uiEvents;
  std::vector<std::vector<Vireo::AnswerPool>> assessed;

  std::string GetLanguage() const override { return language; }
  int GetCurrentLevel() const override { return level; }
  std::string GetLevelName(int l) const override { return "L" + std::to_string(l); }
  // The key is copied into a std::string, so the caller's buffer need not outlive the call, but
  // the pointer must not be null.
  void CheckBadge(int type, const char* key) override { badges.emplace_back(type, key); }
  // General badges are kept with the key "general:<argument>".
  void CheckGeneralBadgeInt(int type, int argument) override {
    badges.emplace_back(type, "general:" + std::to_string(argument));
  }
  void SendUIEvent(const char* name, int value) override { uiEvents.emplace_back(name, value); }
  // One entry per call, holding a copy of the answers, so later changes to the caller's vector
  // don't show.
  void AssessAnswers(const std::vector<Vireo::AnswerPool>& answers) override { assessed.push_back(answers); }

  int count(int type) const {
    int n = 0;
    // Adds 1 for a matching type whatever the key, so ordinary and general badges of one type are
    // counted together.
    for (const auto& b : badges) n += b.first == type;
    return n;
  }
};

// Records as one text line each.
struct FakeUsageLog : ICurriculaUsageLog {
  std::vector<std::string> records;
  void LogActivityStart(const std::string& code, const std::string& mode, const std::string& level) override {
    records.push_back("start " + code + "|" + mode + "|" + level);
  }
  void LogQuestion(AnswerType type, int id, const std::string& params, const std::string& answer, int time) override {
    // The type is written as its number: type 1, id 5, params "p", answer "yes" and time 12 give
    // "question 1 5|p|yes|12". Renumbering AnswerType would change the expected lines.
    records.push_back("question " + std::to_string(type) + " " + std::to_string(id) + "|" + params + "|" +
                      answer + "|" + std::to_string(time));
  }
  void LogActivityExit() override { records.push_back("exit"); }
};

// Registers both doubles for the life of a test.
struct CurriculaDoubles {
  FakeCurriculaEngine engine;
  FakeUsageLog log;
  CurriculaDoubles() {
    CurriculaServices::SetEngine(&engine);
    CurriculaServices::SetUsageLog(&log);
  }
  ~CurriculaDoubles() {
    // Runs before the members are destroyed, so the services never point at a dead double. It sets
    // null rather than an earlier registration, so two instances must not overlap.
    CurriculaServices::SetEngine(nullptr);
    CurriculaServices::SetUsageLog(nullptr);
  }
  // A copy's destructor would clear the services while the first instance is still in use.
  CurriculaDoubles(const CurriculaDoubles&) = delete;
  CurriculaDoubles& operator=(const CurriculaDoubles&) = delete;
};

// Seeds of the curriculum fuzz target.
inline std::vector<std::pair<std::string, std::string>> curriculumSeeds() {
  El odd("Activity");
  // Outro comes first and Music and Intro are absent. Question 5 has an odd type name and three
  // answers, 6 has a single wrong answer, and 7 has nothing but its ID. Level 1 appears twice, the
  // second time without rounds, and a Stage stands where a Level would.
  odd.c(El("Outro").c(El("Sequence").t("o1")).c(El("Tail").t("o2")))
      .c(El("Level").a("Level", "1").c(El("RoundList").c(
          El("Round").a("Round", "0").c(El("QuestionList")
                                            .c(bcQuestion(5, "eQT_Imge", "p", {{"a", "sa"}, {"b", "sb", true}, {"c", "sc"}}))
                                            .c(bcQuestion(6, "eQT_Image", "p", {{"only", "s"}}))
                                            .c(El("Question").a("ID", "7"))))))
      .c(El("Level").a("Level", "1"))
      .c(El("Stage").a("Level", "9").c(El("RoundList").c(El("Round").a("Round", "3"))));
  return {
      {"book.xml", bcBook()},
      {"odd_shapes.xml", odd.document()},
      {"no_levels.xml", bcCurriculum({})},
  };
}

}  // namespace booktest
