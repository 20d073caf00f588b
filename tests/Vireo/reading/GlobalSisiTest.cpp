// The tapped-word player: cue names, letters lit from cue events, and a word
// spoken to its end, interrupted, or missing its cue.
#include "Vireo/GlobalSisi.h"
#include "WordsFixture.h"

namespace {

using readingtest::Words;
using Vireo::GlobalSisi;

std::vector<std::string> gBadges;
void recordBadge(int type, const char* argument) { gBadges.push_back(std::to_string(type) + " " + argument); }

TEST(TappedWordCue, NameComesFromTheKey) {
  struct Case {
    const char* text;
    const char* pronunciation;
    const char* cue;
  } cases[] = {
      {"Big Dog", "", "SISI_big&dog"},  {"Ice Cream", "", "SISI_ice&cream"},
      {"read", "Red Colour", "SISI_red&colour"}, {"A1-b.C!", "", "SISI_a1-b.c!"},
      {"\xC3\x89t\xC3\xA9 Z", "", "SISI_\xC3\x89t\xC3\xA9&z"},  // only A to Z change
  };
  for (const Case& c : cases) EXPECT_EQ(GlobalSisi::CueNameFor(c.text, c.pronunciation), c.cue) << c.text;
}

TEST(TappedWordCue, HighlightAndSubIdListsGiveLetters) {
  struct Case {
    const char* highlight;
    const char* subId;
    std::vector<int> letters;
  } cases[] = {
      {"b,g", "0,2", {0, 2}},
      {"sh", "3", {3, 4}},
      {",,b,,,ee", "1,,4", {1, 4, 5}},  // runs of commas count as one
      {"", "", {}},
      {"b,g", "0", {}},                 // lists of different lengths: ignored
      {nullptr, nullptr, {}},           // a signal node: no lists
      {"ab", "x", {0, 1}},              // read as atoi reads it
      {"ab", "2147483647", {2147483647}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.highlight ? c.highlight : "(null)");
    GlobalSisi player;
    ISSequencerEvent e{8, 0, c.highlight, c.subId};
    player.PrepareHighLightInfo(e);
    EXPECT_EQ(player.GetColoredChars(), c.letters);
  }
}

class TappedWords : public Words {
protected:
  void SetUp() override {
    Words::SetUp();
    gBadges.clear();
    Vireo::SetBadgeCheck(&recordBadge);
    sound("p.wav", 100);
    package(3, R"(<Words SISIData="1">
  <Sequence Name="SISI_cat" Text="cat"><Sound FilePath="p.wav" Highlight="c" SubId="0"/>
    <Sound FilePath="p.wav" Highlight="a,t" SubId="1,2"/></Sequence>
  <Sequence Name="SISI_red&amp;dog" Text="red dog"><Sound FilePath="p.wav" Highlight="r,dog,zz" SubId="0,4,30"/></Sequence>
</Words>)");
  }
  void TearDown() override {
    Vireo::SetBadgeCheck(nullptr);
    Words::TearDown();
  }
};

TEST_F(TappedWords, AWordSpokenToItsEnd) {
  GlobalSisi player;
  ISActiveWord* cat = word("Cat");
  ASSERT_TRUE(player.Play(cat));
  EXPECT_EQ(player.GetCueName(), "SISI_cat");
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_EQ(cat->GetHighlightStatus(), ISActiveWord::SOUND_PLAYING);
  run(40);
  EXPECT_EQ(colouredLetters(cat), (std::vector<int>{0}));
  run(120);
  EXPECT_EQ(colouredLetters(cat), (std::vector<int>{1, 2}));  // each event starts from normal
  EXPECT_TRUE(gBadges.empty());
  run(300);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(gBadges, (std::vector<std::string>{"16 Cat"}));
  EXPECT_EQ(cat->GetHighlightStatus(), ISActiveWord::NORMAL);
  EXPECT_EQ(player.GetActiveWord(), cat);  // kept; the next play finds nothing to stop
}

TEST_F(TappedWords, ThePronunciationKeyNamesTheCueAndTheTextTheBadge) {
  GlobalSisi player;
  ISActiveWord* w = word("Rover", "Red Dog");
  ASSERT_TRUE(player.Play(w));
  run(40);
  // "zz" at 30 lies beyond the five letters: the word node skips it.
  EXPECT_EQ(colouredLetters(w), (std::vector<int>{0, 4}));
  run(300);
  EXPECT_EQ(gBadges, (std::vector<std::string>{"16 Rover"}));
}

TEST_F(TappedWords, ASecondWordSilencesTheFirst) {
  GlobalSisi player;
  ISActiveWord* first = word("cat");
  ISActiveWord* second = word("CAT");
  ASSERT_TRUE(player.Play(first));
  HSEQ_INSTID firstCue = player.GetInstanceId();
  run(40);
  ASSERT_TRUE(player.Play(second));
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(firstCue));
  EXPECT_EQ(first->GetHighlightStatus(), ISActiveWord::NORMAL);
  EXPECT_EQ(second->GetHighlightStatus(), ISActiveWord::SOUND_PLAYING);
  run(400);
  EXPECT_EQ(gBadges, (std::vector<std::string>{"16 CAT"}));
}

TEST_F(TappedWords, APageTurnSilencesTheWordWithoutBadge) {
  GlobalSisi player;
  ISActiveWord* cat = word("cat");
  ASSERT_TRUE(player.Play(cat));
  ISSnd_StopAllSequencer();  // the cue is managed
  run(400);
  EXPECT_TRUE(gBadges.empty());
  player.Stop();  // the old page going away
  EXPECT_EQ(cat->GetHighlightStatus(), ISActiveWord::NORMAL);
  EXPECT_EQ(player.GetActiveWord(), nullptr);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(TappedWords, AWordWithoutCueStaysNormal) {
  GlobalSisi player;
  ISActiveWord* w = word("zebra");
  EXPECT_FALSE(player.Play(w));
  EXPECT_EQ(w->GetHighlightStatus(), ISActiveWord::NORMAL);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.GetActiveWord(), w);
  player.Stop();  // nothing playing: nothing changes
  EXPECT_EQ(player.GetActiveWord(), w);
}

// The cue would go on for a while after the player is gone (AddressSanitizer
// reports a callback into it).
TEST_F(TappedWords, ADestroyedPlayerGetsNoCallback) {
  auto player = std::make_unique<GlobalSisi>();
  ISActiveWord* cat = word("cat");
  ASSERT_TRUE(player->Play(cat));
  HSEQ_INSTID id = player->GetInstanceId();
  player.reset();
  EXPECT_FALSE(ISSnd_IsSequencePlayingByInstId(id));
  run(400);
  EXPECT_TRUE(gBadges.empty());
}

}  // namespace
