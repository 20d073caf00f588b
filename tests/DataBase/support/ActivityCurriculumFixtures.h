/*
 * Builds small curriculum books in memory as nested El elements and turns each into text with
 * document(). For each activity kind, helpers make questions, which go into rounds, levels or
 * lists under an Activity root. They take their children by value and move them into the parent,
 * so no state is shared between books, and the order of the arguments is the order in the text.
 * The books mix regular content with repeated levels, absent attributes and unusual types.
 * activityCurriculumSeeds gathers one book of each kind and puts a selector byte in front.
 */
#pragma once
// Writers for the curriculum files of the seven activity kinds besides the
// binary choice, small books of each that show the kind's reading quirks, and
// the seeds of the fuzz target that reads all of them.
#include "CurriculumFixtures.h"

#include <string>
#include <utility>
#include <vector>

namespace booktest {

inline El textEl(const std::string& name, const std::string& text) { return El(name).t(text); }
inline El withChildren(El parent, std::vector<El> children) {
  for (El& c : children) parent.c(std::move(c));
  return parent;
}
inline El seqOf(const std::string& name, const std::string& cue) { return El(name).c(textEl("Sequence", cue)); }

// ---- rope cutting ---------------------------------------------------------
// Answers in written order: {"CA"|"WA", text}; the sequence is "s_" + text.
inline El sfQuestion(int id, std::vector<std::pair<std::string, std::string>> answers,
                     std::vector<El> extra = {}) {
  El q("Question");
  // An id of -1 leaves the Id attribute out, yet the prompt and replay still become p-1 and r-1.
  // The extra elements follow the answers, so an answer passed there can stand behind other
  // elements.
  if (id != -1) q.a("Id", std::to_string(id));
  q.a("Prompt", "p" + std::to_string(id)).a("Replay", "r" + std::to_string(id));
  for (const auto& a : answers) q.c(El(a.first).a("Text", a.second).a("Sequence", "s_" + a.second));
  for (El& e : extra) q.c(std::move(e));
  return q;
}
inline std::vector<std::pair<std::string, std::string>> sfThree(const std::string& right) {
  return {{"CA", right}, {"WA", right + "x"}, {"WA", right + "y"}};
}
inline El sfRound(int round, std::vector<El> questions, std::vector<std::string> outro = {"out"}) {
  El outros("OutroList");
  for (const std::string& s : outro) outros.c(textEl("Seq", s));
  return El("Round").a("Round", std::to_string(round)).c(std::move(outros)).c(withChildren(El("QuestionList"), std::move(questions)));
}
inline El sfLevel(const std::string& level, std::vector<El> rounds, const std::string& tag = "") {
  // The level is text so that a book can write "Level1" as well as "1". The tag goes on the end of
  // the cues and keeps a repeated level apart from the first: "1" with "dup" gives intro1dup.
  return El("Level")
      .a("Level", level)
      .c(El("IntroList").c(textEl("Seq", "intro" + level + tag)))
      .c(El("LearningSeq").c(textEl("Seq", "learn" + level + tag)))
      .c(withChildren(El("RoundList"), std::move(rounds)));
}
// Level "Level1" (two rounds), a repeated level "1" that is dropped, and "3".
inline std::string sfBook() {
  El root("Activity");
  root.c(textEl("Music", "tune")).c(textEl("Intro_sfx", "isfx"));
  // The third answer of question 1, cut, stands after a WA_SFX element, so a reader that stops at
  // the first non-answer would miss it. Question 2 has its right answer in the middle.
  root.c(sfLevel("Level1", {sfRound(0, {sfQuestion(1, {{"CA", "cat"}, {"WA", "cot"}},
                                                   {textEl("WA_SFX", "buzz"), El("WA").a("Text", "cut").a("Sequence", "s_cut"),
                                                    textEl("WA_Hint", "hint"), El("Note")}),
                                        sfQuestion(2, {{"WA", "dig"}, {"CA", "dog"}, {"WA", "dug"}})},
                                     {"o1", "o2"}),
                            sfRound(1, {sfQuestion(3, sfThree("hen"))}, {"o3"})}));
  // Question 9, zzz and the dup cues occur nowhere else in this book, so finding them in a result
  // shows that the repeated level was read in.
  root.c(sfLevel("1", {sfRound(0, {sfQuestion(9, sfThree("zzz"))})}, "dup"));
  root.c(sfLevel("3", {sfRound(0, {sfQuestion(4, sfThree("sun"))})}));
  return root.document();
}

// ---- end of book -----------------------------------------------------------
// Answers {Type, Text}.
inline El eobQuestion(int id, int round, std::vector<std::pair<std::string, std::string>> answers) {
  El list("AnswerList");
  for (const auto& a : answers) list.c(El("EOBAnswer").a("Type", a.first).a("Text", a.second).c(textEl("Sequence", "s_" + a.second)));
  return El("Question")
      .a("ID", std::to_string(id))
      .a("Round", std::to_string(round))
      .a("Text", "w" + std::to_string(id))
      .c(seqOf("Prompt", "p" + std::to_string(id)))
      .c(std::move(list));
}
inline std::vector<std::pair<std::string, std::string>> eobThree(const std::string& right) {
  return {{"eAT_CA", right}, {"eAT_WA", right + "x"}, {"eAT_WA", right + "y"}};
}
inline std::string eobBook(bool withWaSfx = true) {
  El root("Activity");
  root.c(El("Intro").c(textEl("Sequence", "i1")).c(textEl("Other", "i2")));
  root.c(El("Outro").c(textEl("Sequence", "o1")));
  root.c(textEl("Music", "tune"));
  if (withWaSfx) root.c(textEl("WASFX", "third"));
  // Question 1 lists four answers, with the types eAT_CA_extra and eAT_Hint among the plain ones.
  // The rounds run 0, 1, 0, so round 0 is split by a question of round 1.
  root.c(El("Level").a("Level", "1")
             .c(eobQuestion(1, 0, {{"eAT_WA", "a"}, {"eAT_CA_extra", "b"}, {"eAT_Hint", "skip"}, {"eAT_WA", "c"}}))
             .c(eobQuestion(2, 1, eobThree("sun")))
             .c(eobQuestion(3, 0, eobThree("hat"))));
  root.c(El("Level").a("Level", "1").c(eobQuestion(9, 0, eobThree("dup"))));
  root.c(El("Level").a("Level", "2").c(eobQuestion(4, 0, eobThree("pig"))));
  return root.document();
}

// ---- letter tracing ----------------------------------------------------------
inline El ltLetter(const std::string& letter, int level, int round, int id, int strokes = 1) {
  El e("Letter");
  e.a("ID", letter).a("Prompt", "ask_" + letter).a("Correct_Prompt", "done_" + letter);
  e.a("Level", std::to_string(level)).a("Round", std::to_string(round)).a("LevelingId", std::to_string(id));
  // Stroke prompts are numbered from 0, so the letter a with two strokes has a0 and a1. Zero
  // strokes, as for SPACE, gives a letter with no Stroke children.
  for (int s = 0; s < strokes; ++s)
    e.c(El("Stroke").a("Prompt", letter + std::to_string(s)).a("CA_SFX", "ca").a("WA_SFX", "wa").a("WA_OL", "ol").a("WA_LU", "lu"));
  return e;
}
inline std::string ltBook() {
  El root("Activity");
  root.c(textEl("Intro_SFX", "isfx")).c(textEl("Intro_Prompt", "iprompt")).c(textEl("Trace_SFX", "trace"));
  // The level prompts come out of order and the last has no Level. 2147483647 is the largest
  // 32-bit int, so a reader that adds one to it or sizes a list by it would run into trouble here.
  root.c(El("LevelPrompt").a("Level", "3").a("Prompt", "lp3"));
  root.c(El("LevelPrompt").a("Level", "1").a("Prompt", "lp1"));
  root.c(El("LevelPrompt").a("Level", "2147483647").a("Prompt", "huge"));
  root.c(El("LevelPrompt").a("Prompt", "no level"));
  root.c(textEl("EndCompose_1", "end1"));
  root.c(El("EndCompose_2").c(textEl("Seq", "e1")).c(textEl("Seq", "e2")).c(textEl("Seq", "e3")));
  root.c(textEl("Music", "tune"));
  // Level 1, round 1 is made of a, c and e, with letters of another level and another round in
  // between, so grouping can't rest on neighbours.
  root.c(ltLetter("a", 1, 1, 1, 2)).c(ltLetter("b", 2, 1, 20)).c(ltLetter("c", 1, 1, 2)).c(ltLetter("d", 1, 2, 3));
  root.c(ltLetter("e", 1, 1, 4)).c(ltLetter("SPACE", 3, 1, 30, 0));
  return root.document();
}

// ---- shake and drag ----------------------------------------------------------
inline El sadWord(const std::string& word, const std::string& index) {
  return El("DragWord").c(textEl("Word", word)).c(textEl("Index", index));
}
inline El sadSeq(const std::string& type, const std::string& id) {
  return El("ShakeAndDragSequence").a("SequenceType", type).c(textEl("SequenceId", id));
}
inline El sadQuestion(int id, const std::string& level, const std::string& round, const std::string& text,
                      std::vector<El> drag, std::vector<El> drop = {}, std::vector<El> seqs = {}) {
  El q("ShakeAndDragQuestion");
  q.a("ID", std::to_string(id)).a("Prompt", "p" + std::to_string(id));
  // An empty level or round leaves the attribute out, and an empty drop list leaves out the whole
  // DropList element.
  if (!level.empty()) q.a("Level", level);
  if (!round.empty()) q.a("Round", round);
  q.c(textEl("Text", text)).c(withChildren(El("DragList"), std::move(drag)));
  if (!drop.empty()) q.c(withChildren(El("DropList"), std::move(drop)));
  // Without sequences of its own the question gets one CA cue, such as ca1 for id 1, so an empty
  // SequenceList can't be built through this helper.
  if (seqs.empty()) seqs.push_back(sadSeq("CA", "ca" + std::to_string(id)));
  return q.c(withChildren(El("SequenceList"), std::move(seqs)));
}
inline std::string sadDocument(std::vector<El> questions, std::vector<El> globe = {}) {
  El root("Activity");
  // An empty globe stands for this default list, which has two MUS entries, tune before second.
  if (globe.empty()) globe = {sadSeq("MUS", "tune"), sadSeq("SFX", "fx"), sadSeq("MUS", "second")};
  root.c(withChildren(El("GlobeSequenceList"), std::move(globe)));
  root.c(withChildren(El("QuestionList"), std::move(questions)));
  return root.document();
}
inline std::string sadBook() {
  // HideAnswer is written as true, True and 1, and is absent from question 4. Question 1 carries
  // two CA cues, and the questions of level 2 stand before those of level 1.
  return sadDocument({sadQuestion(1, "2", "1", "the cat and the cat", {sadWord("cat", "2")}, {sadWord("the", "0")},
                                  {sadSeq("CA", "ca1"), sadSeq("Word_cat", "w_cat"), sadSeq("CA", "later")})
                          .a("HideAnswer", "true"),
                      sadQuestion(2, "2", "1", "a dog", {sadWord("dog", "1")}).a("HideAnswer", "True"),
                      sadQuestion(3, "1", "1", "a pig", {sadWord("pig", "1")}).a("HideAnswer", "1"),
                      sadQuestion(4, "1", "2", "a hen", {sadWord("hen", "1")})});
}

// ---- word builder --------------------------------------------------------------
// Answers {Type, Text, Seq}.
struct WbAnswer {
  std::string type, text, seq;
};
inline El wbQuestion(int id, const std::string& pattern, std::vector<std::string> choices,
                     std::vector<WbAnswer> answers, bool withAnswerList = true) {
  El q("Question");
  q.a("ID", std::to_string(id)).a("Prompt", "p" + std::to_string(id)).a("Replay", "r").a("CAHint", "cah");
  // The '#' in the pattern is the place to fill: c#t with the choice a makes cat.
  q.a("question", pattern);
  El list("ChoiceList");
  for (const std::string& c : choices) list.c(textEl("string", c));
  q.c(std::move(list));
  // Leaving the AnswerList out is a different case from an empty one, which an empty answers
  // vector gives.
  if (withAnswerList) {
    El al("AnswerList");
    for (const WbAnswer& a : answers) al.c(El("WorldBuildAnswer").a("Type", a.type).a("Text", a.text).a("Seq", a.seq));
    q.c(std::move(al));
  }
  return q;
}
inline El wbSimple(int id) { return wbQuestion(id, "c#t", {"a", "o"}, {{"eAT_CA", "cat", "s"}}); }
inline El wbLevel(const std::string& name, int level, std::vector<El> rounds) {
  return El(name)
      .a("Level", std::to_string(level))
      .a("Music", "m" + std::to_string(level))
      .c(El("Intro").c(textEl("Sequence", "i" + std::to_string(level))).c(textEl("Learning", "l")).c(textEl("Sequence", "j")))
      .c(El("Outro").c(textEl("Sequence", "o")).c(textEl("Tail", "o2")))
      .c(withChildren(El("RoundList"), std::move(rounds)));
}
inline El wbRound(int round, std::vector<El> questions) {
  // Questions sit directly under Round here, whereas typedRound wraps them in a QuestionList.
  return withChildren(El("Round").a("Round", std::to_string(round)), std::move(questions));
}
inline std::string wbBook(bool fillBlank = true) {
  El root("Activity");
  if (fillBlank) root.c(textEl("FillBlank", "plop"));
  // Level 1 holds an answer of type eAT_XX, a question without an answer list, and a second round
  // 0 whose question 99 shows whether that round was read.
  root.c(wbLevel("Level", 1,
                 {wbRound(0, {wbQuestion(1, "d#g", {"o", "i", "u"},
                                         {{"eAT_CA", "dog", "S1"}, {"eAT_WA", "dig", "S2"}, {"eAT_XX", "dug", "S3"}}),
                              wbQuestion(2, "c#t", {"a"}, {}, false)}),
                  wbRound(1, {wbSimple(3), wbSimple(4), wbSimple(5)}), wbRound(0, {wbSimple(99)})}));
  root.c(wbLevel("Level", 2, {wbRound(0, {wbSimple(6)})}));
  root.c(wbLevel("Stage", 3, {wbRound(0, {wbSimple(7)})}));
  return root.document();
}

// ---- marksman and drag and drop --------------------------------------------------
// Answers {Type, Text}; the answer's cue is "s_" + text.
inline El typedQuestion(const std::string& id, std::vector<std::pair<std::string, std::string>> answers,
                        const std::string& cart = "") {
  El q("Question");
  // An empty id leaves the ID attribute out, and the cues are then just p and r.
  if (!id.empty()) q.a("ID", id);
  if (!cart.empty()) q.a("CartText", cart);
  q.c(seqOf("Prompt", "p" + id)).c(seqOf("Replay", "r" + id));
  El list("AnswerList");
  for (const auto& a : answers) {
    El ans("Answer");
    ans.a("Text", a.second);
    // An empty type leaves the Type attribute out instead of writing it with an empty value.
    if (!a.first.empty()) ans.a("Type", a.first);
    list.c(ans.c(textEl("Sequence", "s_" + a.second)));
  }
  return q.c(std::move(list));
}
inline El typedRound(int round, std::vector<El> questions) {
  return El("Round").a("Round", std::to_string(round)).c(withChildren(El("QuestionList"), std::move(questions)));
}
inline El typedLevel(const std::string& name, int level, std::vector<El> rounds) {
  return El(name)
      .a("Level", std::to_string(level))
      .c(El("Intro").c(textEl("Sequence", "i1")).c(El("Learning")).c(textEl("Sequence", "i2")))
      .c(El("Outro").c(textEl("Sequence", "o1")).c(textEl("Tail", "o2")))
      .c(textEl("Music", "m" + std::to_string(level)))
      .c(withChildren(El("RoundList"), std::move(rounds)));
}
inline std::string typedDocument(std::vector<El> levels) { return withChildren(El("Activity"), std::move(levels)).document(); }
inline std::vector<std::pair<std::string, std::string>> msThree(const std::string& right) {
  return {{"eAT_CA", right}, {"eAT_WA", right + "x"}, {"", right + "y"}};
}
inline std::string msBook() {
  // Round 1 is written twice in level 1 and round 0 comes after both, so the book covers repeated
  // and unordered rounds. Question 9 with its dup answers marks the second copy.
  return typedDocument(
      {typedLevel("Level", 1,
                  {typedRound(1, {typedQuestion("1", {{"eAT_CA", "cat"}, {"eAT_WA", "cot"}, {"", "cut"}}),
                                  typedQuestion("", msThree("sun"))}),
                   typedRound(1, {typedQuestion("9", msThree("dup"))}), typedRound(0, {typedQuestion("2", msThree("hen"))})}),
       typedLevel("Stage", 2, {typedRound(0, {typedQuestion("3", msThree("pig"))})})});
}
inline std::string ddBook() {
  // The answers fill the '#' marks of the cart text: c in #at makes cat. The second question has
  // two right answers, a and o, for cat and cot. In d## the answer og covers both marks and makes
  // dog.
  return typedDocument({typedLevel(
      "Level", 1,
      {typedRound(0, {typedQuestion("1", {{"eAT_CA", "c"}, {"", "h"}, {"eAT_WA", "b"}}, "#at"),
                      typedQuestion("", {{"eAT_CA", "a"}, {"eAT_CA", "o"}, {"", "u"}}, "c#t")}),
       typedRound(1, {typedQuestion("2", {{"eAT_CA", "og"}, {"", "ig"}, {"", "ug"}}, "d##")})})});
}

// ---- fuzz seeds --------------------------------------------------------------
// Seeds of the activity-curriculum fuzz target: the first byte picks the
// reader (its order is the target's), the rest is the file.
inline std::vector<std::pair<std::string, std::string>> activityCurriculumSeeds() {
  // A book's position in this array is its selector byte, so inserting one in the middle would
  // shift the byte of those after it and send them to the wrong reader.
  const std::pair<const char*, std::string> books[] = {
      {"strandfall.xml", sfBook()},   {"end_of_book.xml", eobBook()}, {"letter_tracing.xml", ltBook()},
      {"shake_and_drag.xml", sadBook()}, {"word_builder.xml", wbBook()}, {"marksman.xml", msBook()},
      {"drag_and_drop.xml", ddBook()},
  };
  std::vector<std::pair<std::string, std::string>> seeds;
  char kind = 0;
  // The count-and-char constructor keeps the zero byte of the first seed, which a C string would
  // lose. The bytes run from 0 to 6.
  for (const auto& book : books) seeds.emplace_back(book.first, std::string(1, kind++) + book.second);
  return seeds;
}

}  // namespace booktest
