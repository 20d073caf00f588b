// The letter cart on the activity rig: the cart row laid out from the cart
// text, moved by keys and by drags along the bottom strip and snapped to its
// three places, the chosen tile merged into the gap, the flight, right and
// wrong words with three misses per question, and cues that never come.
#include "ActivityRig.h"
#include "ActivityCurriculumFixtures.h"
#include "Activities/DragAndDrop/ISDragAndDrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using acttest::ActivityRig;
using booktest::El;
using Answers = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> ddLabels() {
  std::vector<std::string> labels = {"#", "#1", "Merge", "Done", "Wrong1", "Wrong2", "Learn1", "Learn2", "Learn3",
                                     "FadeIn", "Question", "Answer"};
  for (char c = 'a'; c <= 'z'; ++c) {
    labels.push_back(std::string(1, c));
    labels.push_back(std::string(1, c) + "1");
  }
  return labels;
}

// One level, one round; each question {id, cart text, answers}.
struct Q {
  std::string id, cart;
  Answers answers;
};
std::string book(std::vector<Q> questions) {
  std::vector<El> qs;
  for (Q& q : questions) qs.push_back(booktest::typedQuestion(q.id, q.answers, q.cart));
  return booktest::typedDocument({booktest::typedLevel("Level", 1, {booktest::typedRound(0, std::move(qs))})});
}
// "do#": g is right, t and e are wrong.
Q dog(const std::string& id = "1") { return {id, "do#", {{"eAT_CA", "g"}, {"", "t"}, {"eAT_WA", "e"}}}; }

class DragAndDropTest : public ::testing::Test {
protected:
  void SetUp() override {
    rig.scene = std::make_unique<acttest::RigScene>(ddLabels());
    acttest::RigScene& s = *rig.scene;
    // The scene's own labels pace the states.
    s.scene().SetAnimationDatas(s.file().GetAnimationDatas("RigClip"));
    for (int i = 0; i < ISDragAndDrop::kSlots; ++i) {
      s.Clip(nullptr, "Letter" + std::to_string(i));
      s.Clip(nullptr, "Box" + std::to_string(i));
    }
    s.Sprite(nullptr, "Cart", 0, 0, 100, 40);
    s.Plain(nullptr, "Stars");
  }

  bool start(const std::string& xml) {
    curriculum = acttest::loadCurriculum<Curricular_DragAndDrop>(rig.dir, xml);
    return curriculum && rig.Start("eAT_DragAndDrop", curriculum.get());
  }
  ISDragAndDrop& dd() { return *rig.as<ISDragAndDrop>(); }
  int state() { return rig.activity() ? dd().GetState() : -1; }
  void toDrop() {
    ASSERT_TRUE(rig.RunUntil([&] {
      rig.cues.EndAllButMusic();
      return state() == ISDragAndDrop::Drop;
    }));
  }
  FlashAnimatedElement* node(const std::string& name) {
    return dynamic_cast<FlashAnimatedElement*>(rig.scene->scene().GetChild(name, false));
  }
  std::string label(const std::string& name) { return node(name)->GetCurrentLabel(); }
  FlashNode* cart() { return rig.scene->scene().GetChild("Cart", false); }
  bool key(std::uint32_t bits) { return dd().ProcessInputs(InputMessage::make(IMT_KeyPressed, bits, 0)); }
  // The place (1..3) whose tile holds that answer text.
  int placeOf(const std::string& text) {
    const auto& list = dd().GetAnswerList();
    for (int j = 0; j < 3; ++j)
      if (list[j].mText == text) return j + 1;
    ADD_FAILURE() << "no tile " << text;
    return 2;
  }
  void moveTo(int place) {
    while (dd().PlaceOf(dd().GetCartX()) > place) key(ISDragAndDrop::kKeyLeft);
    while (dd().PlaceOf(dd().GetCartX()) < place) key(ISDragAndDrop::kKeyRight);
  }
  // Lets the drop end, the answer show and the cart fly: the judged state.
  void judge() {
    ASSERT_TRUE(rig.RunUntil([&] { return state() == ISDragAndDrop::Right || state() == ISDragAndDrop::Wrong; }));
  }
  std::vector<int> answerStates() const { return acttest::answerStates(*curriculum); }
  int exits() const { return rig.Exits(); }

  ActivityRig rig;
  std::unique_ptr<Curricular_DragAndDrop> curriculum;
};

TEST_F(DragAndDropTest, TheCartRowShowsTheWordWithItsGapAndTheTilesTheirFirstTwoLetters) {
  ASSERT_TRUE(start(book({{"1", "do#", {{"eAT_CA", "gxy"}, {"", "t"}, {"eAT_WA", "ep"}}}})));
  EXPECT_EQ(state(), ISDragAndDrop::Start);
  EXPECT_EQ(rig.host.uiPageEvents.front(), (std::pair<std::string, int>{"ShowRestart", 0}));
  EXPECT_EQ(rig.scene->scene().GetChild("Stars", false)->GetZOrder(), 5);
  // Looped by the sequencer and left out of its stop-all.
  ASSERT_NE(rig.cues.Find("m1"), nullptr);
  EXPECT_EQ(rig.cues.Find("m1")->type, 1);
  EXPECT_EQ(rig.cues.Find("m1")->flags, 2u);
  EXPECT_EQ(rig.host.musicPauses, 1);
  toDrop();
  // Slots 1..3 show d, o and the gap; box 1 joins box 2, box 2 ends the part
  // before the gap, box 3 ends the word.
  EXPECT_EQ(label("Letter0"), "#");
  EXPECT_EQ(label("Letter1"), "d");
  EXPECT_EQ(label("Letter2"), "o");
  EXPECT_EQ(label("Letter3"), "#");
  EXPECT_EQ(label("Box1"), "Merge");
  EXPECT_EQ(label("Box2"), "Normal");
  EXPECT_EQ(label("Box3"), "Normal");
  EXPECT_EQ(label("Box4"), "#");
  EXPECT_EQ(node("Letter1")->GetZOrder(), 3);
  EXPECT_EQ(node("Letter3")->GetZOrder(), 1);
  EXPECT_EQ(dd().GetBlankPos(), 3);
  EXPECT_EQ(dd().GetCartBaseX(), -40);
  // The middle place: the gap's box at x = 228, the cart at 165.
  EXPECT_EQ(node("Box3")->GetPosition().x, 228.0f);
  EXPECT_EQ(node("Letter3")->GetPosition().x, 232.0f);
  EXPECT_EQ(node("Box3")->GetPosition().y, 194.0f);
  EXPECT_EQ(cart()->GetPosition().x, 165.0f);
  EXPECT_EQ(cart()->GetPosition().y, 138.0f);
  // A three-letter answer shows its first two letters.
  const int g = placeOf("gxy") - 1;
  EXPECT_EQ(label("Letter" + std::to_string(5 + 2 * g)), "g");
  EXPECT_EQ(label("Letter" + std::to_string(6 + 2 * g)), "x");
  EXPECT_EQ(label("Box" + std::to_string(5 + 2 * g)), "Merge");
  const int t = placeOf("t") - 1;
  EXPECT_EQ(label("Box" + std::to_string(5 + 2 * t)), "Normal");
  EXPECT_EQ(label("Box" + std::to_string(6 + 2 * t)), "#");
  // From the first prompt on the code places the row.
  EXPECT_TRUE(cart()->GetAnimationIgnoreFlag() & FLASH_IGNORE_POSITION);
  EXPECT_TRUE(node("Box4")->GetAnimationIgnoreFlag() & FLASH_IGNORE_POSITION);
  EXPECT_FALSE(node("Box5")->GetAnimationIgnoreFlag() & FLASH_IGNORE_POSITION);

  // ... and is judged on its whole text.
  moveTo(g + 1);
  judge();
  EXPECT_EQ(state(), ISDragAndDrop::Right);
  EXPECT_EQ(label("Letter3"), "g");
  EXPECT_EQ(label("Letter4"), "x");  // the third letter has no room
}

TEST_F(DragAndDropTest, AFiveLetterCartStartsAtTheFirstSlot) {
  ASSERT_TRUE(start(book({{"1", "ab#de", {{"eAT_CA", "c"}, {"", "x"}, {"", "y"}}}})));
  toDrop();
  EXPECT_EQ(label("Letter0"), "a");
  EXPECT_EQ(label("Letter2"), "#");
  EXPECT_EQ(dd().GetBlankPos(), 2);
  EXPECT_EQ(dd().GetCartBaseX(), 0);
}

TEST_F(DragAndDropTest, KeysStepTheCartBetweenPlacesAndLeftWinsOverRight) {
  ASSERT_TRUE(start(book({dog()})));
  toDrop();
  const int base = dd().GetCartBaseX();
  EXPECT_EQ(dd().GetCartX(), base + 205);
  EXPECT_TRUE(key(ISDragAndDrop::kKeyLeft | ISDragAndDrop::kKeyRight));
  EXPECT_EQ(dd().GetCartX(), base + 101);
  key(ISDragAndDrop::kKeyLeft);  // at the end place: nothing
  EXPECT_EQ(dd().GetCartX(), base + 101);
  key(ISDragAndDrop::kKeyRight);
  EXPECT_EQ(dd().GetCartX(), base + 205);
  key(ISDragAndDrop::kKeyRight);
  EXPECT_EQ(dd().GetCartX(), base + 309);
  EXPECT_EQ(node("Box3")->GetPosition().x, 332.0f);
  key(ISDragAndDrop::kKeyRight);
  EXPECT_EQ(dd().GetCartX(), base + 309);
  // Other messages are not the cart's.
  EXPECT_FALSE(dd().ProcessInputs(InputMessage::make(IMT_KeyReleased, ISDragAndDrop::kKeyLeft, 0)));
}

TEST_F(DragAndDropTest, ADragAlongTheBottomStripMovesTheCartAndTheReleaseSnapsIt) {
  ASSERT_TRUE(start(book({dog()})));
  toDrop();
  const int base = dd().GetCartBaseX();  // -40: the strip is 55 < x <= 313, 225 < y <= 268
  rig.Touch(IMT_TouchDown, 100, 225);
  EXPECT_FALSE(dd().IsDragging());
  rig.Touch(IMT_TouchDown, 55, 240);
  EXPECT_FALSE(dd().IsDragging());
  rig.Touch(IMT_TouchDown, 100, 226);
  EXPECT_TRUE(dd().IsDragging());
  EXPECT_EQ(label("Letter1"), "d1");  // the cart's letters grow while it is held
  EXPECT_EQ(rig.scene->ModesOf("Letter1:d1"), 11);
  // Release points: base + 154 is place 1, base + 255 place 2, base + 256 place 3.
  const struct {
    int cartX, place;
  } releases[] = {{base + 154, 1}, {base + 255, 2}, {base + 256, 3}};
  for (const auto& r : releases) {
    rig.Touch(IMT_TouchDown, 100, 240);
    const float letterX = node("Letter1")->GetPosition().x;
    const int dx = r.cartX - dd().GetCartX();
    rig.Touch(IMT_TouchDrag, 100 + dx, 250);
    EXPECT_EQ(dd().GetCartX(), r.cartX);
    EXPECT_EQ(node("Letter1")->GetPosition().x, letterX + dx);
    rig.Touch(IMT_TouchUp, 100 + dx, 250);
    EXPECT_FALSE(dd().IsDragging());
    EXPECT_EQ(dd().PlaceOf(dd().GetCartX()), r.place) << r.cartX;
    EXPECT_EQ(dd().GetCartX(), base + (r.place == 1 ? 101 : r.place == 2 ? 205 : 309)) << r.cartX;
    EXPECT_EQ(label("Letter1"), "d");
    // Back to the middle for the next release.
    moveTo(2);
  }
}

TEST_F(DragAndDropTest, ADragUnderWayWhenTheDropEndsIsJudgedWhereTheCartStands) {
  ASSERT_TRUE(start(book({dog()})));
  toDrop();
  const int base = dd().GetCartBaseX();
  rig.Touch(IMT_TouchDown, 100, 240);
  rig.Touch(IMT_TouchDrag, 100 + 60, 240);  // base + 265: place 3, not snapped
  ASSERT_EQ(dd().GetCartX(), base + 265);
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ISDragAndDrop::ShowAnswer; }));
  EXPECT_EQ(dd().GetSelected(), 2);
  EXPECT_FALSE(dd().IsDragging());
  EXPECT_EQ(cart()->GetPosition().x, base + 265.0f);
  // Input is the drop's alone.
  EXPECT_FALSE(rig.Touch(IMT_TouchDrag, 10, 240));
  // The cart flies to (205, 56) in 24 steps.
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ISDragAndDrop::Fly; }));
  rig.Frames(24);
  EXPECT_EQ(state(), ISDragAndDrop::Fly);
  EXPECT_NEAR(cart()->GetPosition().x, 205.0f, 1e-3f);
  EXPECT_NEAR(cart()->GetPosition().y, 56.0f, 1e-3f);
  rig.Frame();
  EXPECT_TRUE(state() == ISDragAndDrop::Right || state() == ISDragAndDrop::Wrong);
}

TEST_F(DragAndDropTest, ARightWordMergesIntoTheGapAndMovesToTheNextQuestion) {
  ASSERT_TRUE(start(book({dog("1"), dog("2")})));
  toDrop();
  const std::string firstPrompt = curriculum->GetCurrentQuestion()->mPrompt;
  moveTo(placeOf("g"));
  const int tile = placeOf("g") - 1;
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ISDragAndDrop::ShowAnswer; }));
  // The tile falls into the gap: its letters and boxes empty, the word joins.
  EXPECT_EQ(label("Letter" + std::to_string(5 + 2 * tile)), "#");
  EXPECT_EQ(label("Box" + std::to_string(5 + 2 * tile)), "#");
  EXPECT_EQ(label("Letter3"), "g");
  EXPECT_EQ(label("Box2"), "Merge");
  EXPECT_EQ(label("Box3"), "Merge");
  judge();
  EXPECT_EQ(state(), ISDragAndDrop::Right);
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_CORRECT});
  EXPECT_EQ(label("Box1"), "Done");
  EXPECT_EQ(label("Box2"), "Done");
  ASSERT_TRUE(rig.cues.IsPlaying("s_g"));
  EXPECT_EQ(rig.cues.Find("s_g")->tag, (HSEQID)ISDragAndDrop::Right);
  EXPECT_EQ(rig.cues.Find("s_g")->flags, 0u);
  rig.cues.End("s_g");
  EXPECT_EQ(state(), ISDragAndDrop::Question);
  EXPECT_NE(curriculum->GetCurrentQuestion()->mPrompt, firstPrompt);
  EXPECT_EQ(dd().GetCartX(), dd().GetCartBaseX() + 205);
  rig.cues.End(curriculum->GetCurrentQuestion()->mPrompt);
  EXPECT_EQ(state(), ISDragAndDrop::Drop);
}

// Questions the cart cannot lay out whole are asked as they are: the row
// shows the letters that fit on the cart and leaves the tiles' slots alone,
// a missing tile leaves its place empty, and the tile the cart takes is
// judged on its whole text.
TEST_F(DragAndDropTest, QuestionsTheCartCannotLayOutWholeAreAskedAndJudged) {
  const struct {
    const char* what;
    Q question;
    int blank;             // the gap's slot
    const char* cartRow;   // letters 0..4
  } cases[] = {
      {"nine letters", {"1", "kittens#x", {{"eAT_CA", "a"}, {"", "b"}, {"", "c"}}}, -1, "#kitt"},
      {"no gap", {"1", "cat", {{"eAT_CA", "a"}, {"", "b"}, {"", "c"}}}, -1, "#cat#"},
      {"an answer without text", {"1", "c#t", {{"eAT_CA", "a"}, {"", ""}, {"", "c"}}}, 2, "#c#t#"},
      {"two answers", {"1", "c#t", {{"eAT_CA", "a"}, {"", "b"}}}, 2, "#c#t#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(start(book({c.question})));
    toDrop();
    EXPECT_EQ(dd().GetBlankPos(), c.blank);
    std::string row;
    for (int i = 0; i < ISDragAndDrop::kCartSlots; ++i) row += label("Letter" + std::to_string(i));
    EXPECT_EQ(row, c.cartRow);
    const auto& list = dd().GetAnswerList();
    ASSERT_EQ(list.size(), c.question.answers.size());
    int right = -1;
    for (int j = 0; j < 3; ++j) {
      const std::string shown = label("Letter" + std::to_string(5 + 2 * j));
      const std::string text = j < (int)list.size() ? list[j].mText : "";
      EXPECT_EQ(shown, text.empty() ? "#" : text.substr(0, 1)) << "tile " << j;
      if (text == "a") right = j;
    }
    ASSERT_GE(right, 0);
    moveTo(right + 1);
    judge();
    EXPECT_EQ(state(), ISDragAndDrop::Right);
    rig.Drop();
  }
}

// Each asking deals the question's answers afresh: the three tiles are the
// question's three answers, in an order drawn from the generator (one seed,
// one order; other seeds, other orders; a question asked again after a miss
// dealt again), the right one at any of the three places, the middle one
// included. The cart starts under the middle place and, left there, is
// judged on its tile.
TEST_F(DragAndDropTest, EachAskingDealsTheQuestionsAnswersAnewAndTheUnmovedCartTakesTheMiddleTile) {
  // The first askings deal from the generator as it runs; the next ones each
  // from a seed given before it, each seed twice in a row (100, 100, 101, ...).
  constexpr int kQuestions = 24, kPlainAskings = 12, kSeededAskings = 12;
  std::vector<Q> questions;
  for (int i = 1; i <= kQuestions; ++i) questions.push_back(dog(std::to_string(i)));
  std::vector<std::string> offered;
  for (const auto& answer : dog().answers) offered.push_back(answer.second);
  std::sort(offered.begin(), offered.end());
  auto texts = [](const std::vector<WordWrapper>& list) {
    std::vector<std::string> out;
    for (const WordWrapper& w : list) out.push_back(w.mText);
    return out;
  };
  std::srand(1);  // the same askings whatever ran before in this process
  ASSERT_TRUE(start(book(questions)));
  toDrop();
  std::set<int> rightPlaces;
  int rightInTheMiddle = 0, askedAgain = 0, askedAgainInAnotherOrder = 0;
  std::string lastPrompt;
  std::vector<std::string> lastDeal;
  std::vector<std::vector<std::string>> seededDeals;
  for (int asking = 1; !rig.Finished(); ++asking) {
    SCOPED_TRACE("asking " + std::to_string(asking));
    ASSERT_LE(asking, 3 * kQuestions) << "each question is asked at most three times";
    const std::vector<std::string> dealt = texts(dd().GetAnswerList());
    std::vector<std::string> sorted = dealt;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, offered) << "the tiles are the question's answers, each once";
    const std::string prompt = curriculum->GetCurrentQuestion()->mPrompt;
    if (asking <= kPlainAskings && prompt == lastPrompt) {
      ++askedAgain;
      askedAgainInAnotherOrder += dealt != lastDeal;
    }
    if (asking > kPlainAskings && asking <= kPlainAskings + kSeededAskings) seededDeals.push_back(dealt);
    lastPrompt = prompt;
    lastDeal = dealt;
    const int right = placeOf("g");
    rightPlaces.insert(right);
    judge();  // the cart never moved
    ASSERT_EQ(state(), right == 2 ? ISDragAndDrop::Right : ISDragAndDrop::Wrong);
    ASSERT_EQ(dd().GetSelected(), 1);
    rightInTheMiddle += right == 2;
    const int next = asking + 1;
    if (next > kPlainAskings && next <= kPlainAskings + kSeededAskings)
      std::srand(100u + (unsigned)(next - kPlainAskings - 1) / 2);
    rig.cues.End("s_" + dd().GetAnswerList()[1].mText);
    if (rig.Finished()) break;
    ASSERT_EQ(state(), ISDragAndDrop::Question);
    toDrop();
  }
  EXPECT_EQ(rightPlaces, (std::set<int>{1, 2, 3}));
  EXPECT_GT(rightInTheMiddle, 0);
  ASSERT_GT(askedAgain, 0);
  EXPECT_GT(askedAgainInAnotherOrder, 0) << "a question asked again is dealt again";
  ASSERT_EQ(seededDeals.size(), (std::size_t)kSeededAskings);
  std::set<std::vector<std::string>> seededOrders;
  for (std::size_t k = 0; k + 1 < seededDeals.size(); k += 2) {
    EXPECT_EQ(seededDeals[k], seededDeals[k + 1]) << "seed " << 100 + k / 2 << ", given twice";
    seededOrders.insert(seededDeals[k]);
  }
  EXPECT_GT(seededOrders.size(), 1u) << "other seeds, other orders";
}

TEST_F(DragAndDropTest, ThreeMissesMoveOnAndTheNextQuestionAllowsThreeAgain) {
  ASSERT_TRUE(start(book({dog("1"), dog("2")})));
  toDrop();
  auto miss = [&] {
    moveTo(placeOf("t"));
    judge();
    ASSERT_EQ(state(), ISDragAndDrop::Wrong);
    EXPECT_EQ(label("Box1"), "Wrong1");
    EXPECT_EQ(label("Box2"), "Wrong1");
    EXPECT_EQ(label("Box3"), "Wrong2");
    rig.cues.End("s_t");
  };
  const std::string firstPrompt = curriculum->GetCurrentQuestion()->mPrompt;
  miss();
  EXPECT_EQ(dd().GetWrongCount(), 1);
  // The same question again, its answers in a new order.
  EXPECT_EQ(state(), ISDragAndDrop::Question);
  EXPECT_EQ(curriculum->GetCurrentQuestion()->mPrompt, firstPrompt);
  toDrop();
  miss();
  toDrop();
  miss();
  EXPECT_EQ(dd().GetWrongCount(), 0);
  EXPECT_NE(curriculum->GetCurrentQuestion()->mPrompt, firstPrompt);
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_WRONG});
  toDrop();
  miss();
  toDrop();
  miss();
  EXPECT_EQ(state(), ISDragAndDrop::Question);
  EXPECT_EQ(exits(), 0);
  toDrop();
  miss();  // the third miss of the round's last question ends the run
  EXPECT_TRUE(rig.Finished());
  EXPECT_EQ(exits(), 1);
  EXPECT_FALSE(rig.cues.IsPlaying("m1"));
  EXPECT_EQ(rig.host.ambientResumes, 1);
}

TEST_F(DragAndDropTest, EmptyOrFailingCuesCountAsPlayedSoTheCartNeverWaits) {
  // A refused prompt, an answer cue missing from the package, no intro cues.
  rig.cues.refuse = {"p1", "s_g", "i1", "i2"};
  ASSERT_TRUE(start(book({dog()})));
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ISDragAndDrop::Drop; }));
  EXPECT_TRUE(rig.cues.Playing() == std::vector<std::string>{"m1"});
  moveTo(placeOf("g"));
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Destroyed(); }));
  EXPECT_EQ(answerStates(), std::vector<int>{Vireo::EAS_CORRECT});
  EXPECT_EQ(exits(), 1);
}

TEST_F(DragAndDropTest, ExitDuringTheLearningPartGoesToThePromptAndLaterEndsTheRun) {
  ASSERT_TRUE(start(book({dog()})));
  ASSERT_TRUE(rig.RunUntil([&] { return state() == ISDragAndDrop::Learning; }));
  rig.Exit();
  EXPECT_EQ(state(), ISDragAndDrop::Prompt);
  EXPECT_EQ(rig.host.uiPageEvents.back(), (std::pair<std::string, int>{"ShowRestart", 1}));
  rig.Restart();  // already at the prompt: nothing
  EXPECT_EQ(rig.cues.Requests("i1"), 1);
  rig.cues.End("i1");
  rig.cues.End("i2");
  ASSERT_EQ(state(), ISDragAndDrop::Drop);
  rig.Restart();
  EXPECT_EQ(state(), ISDragAndDrop::Prompt);
  EXPECT_EQ(rig.cues.Requests("i1"), 2);
  rig.Exit();
  EXPECT_TRUE(rig.Finished());
  EXPECT_EQ(exits(), 1);
  EXPECT_EQ(rig.host.ambientResumes, 1);
  EXPECT_EQ(rig.host.musicResumes, 1);
  EXPECT_FALSE(rig.cues.IsPlaying("m1"));
}

TEST_F(DragAndDropTest, APageLeftMidQuestionStopsTheMusicAndGivesTheBookItsSoundBack) {
  ASSERT_TRUE(start(book({dog()})));
  toDrop();
  ASSERT_TRUE(rig.cues.IsPlaying("m1"));
  rig.Drop();
  EXPECT_TRUE(rig.cues.Playing().empty());
  EXPECT_EQ(rig.host.musicResumes, 1);
  EXPECT_EQ(rig.host.ambientResumes, 1);
}

TEST_F(DragAndDropTest, ASceneMissingACartNodeEndsTheActivityInsteadOfStopping) {
  rig.scene->scene().RemoveChild(std::string("Box7"), true);
  ASSERT_TRUE(start(book({dog()})));
  EXPECT_TRUE(rig.Finished());
  EXPECT_EQ(exits(), 1);
}

}  // namespace
