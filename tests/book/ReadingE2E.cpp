// The demo book read aloud: River1's story read with the highlight moving
// word by word and its narration in the sound, a level change that shows and
// reads the other level's text, and Meadow1's dictionary word tapped: the
// word and its description are spoken, a badge is earned, and the picture
// dictionary opens, keeps the page from every touch, and closes on its
// button, after which the page reads on request; before it, a collection
// word tapped is sounded out phoneme by phoneme from the sliding-phoneme cues,
// and during the reading a tap on it only stops the reading. The HUD's speech
// bubble reads the page it is shown on, and read to me reads and turns the
// story's pages, also after the contents or a game chosen in them.
#include "BookDemo.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using bookrun::BookRun;
using bookrun::Input;

// Inside Meadow1's second word, "naps".
const int kNapsX = bookdemo::kStoryTextX + 62;
// The story text's area on the page.
const int kTextLeft = bookdemo::kStoryTextX, kTextTop = bookdemo::kStoryTextY, kTextRight = 456, kTextBottom = 130;

// The highlight colour of a story word being read: a strong purple or
// magenta (red and blue, no green), never the black of the other words.
bool highlighted(std::uint32_t c) {
  const int r = (int)(c >> 16) & 0xFF, g = (int)(c >> 8) & 0xFF, b = (int)c & 0xFF;
  return r > 90 && g < 70 && b > 90;
}
bool dark(std::uint32_t c) { return ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80; }

struct TextPixels {
  int highlighted = 0, dark = 0;
  double highlightX = -1;  // mean x of the highlighted pixels
};

TextPixels textPixels(const BookRun& book, int frame) {
  TextPixels out;
  sbtest::Image shot;
  if (!book.screenshot(frame, shot)) return out;
  double sumX = 0;
  for (int y = kTextTop; y < kTextBottom; ++y)
    for (int x = kTextLeft; x < kTextRight; ++x) {
      const std::uint32_t c = bookrun::colourAt(shot, x, y);
      if (highlighted(c)) {
        ++out.highlighted;
        sumX += x;
      } else if (dark(c)) {
        ++out.dark;
      }
    }
  if (out.highlighted) out.highlightX = sumX / out.highlighted;
  return out;
}

// Text-area pixels inked (dark or highlighted) in one screenshot but not in
// the other: near zero for the same text, large for another text.
int inkChanged(const BookRun& book, int frameA, int frameB) {
  sbtest::Image a, b;
  if (!book.screenshot(frameA, a) || !book.screenshot(frameB, b)) return -1;
  int changed = 0;
  for (int y = kTextTop; y < kTextBottom; ++y)
    for (int x = kTextLeft; x < kTextRight; ++x) {
      const std::uint32_t ca = bookrun::colourAt(a, x, y), cb = bookrun::colourAt(b, x, y);
      if ((dark(ca) || highlighted(ca)) != (dark(cb) || highlighted(cb))) ++changed;
    }
  return changed;
}

void add(std::vector<Input>& in, const std::vector<Input>& more) { in.insert(in.end(), more.begin(), more.end()); }

// Points of the page's title, on the band across the top, that are white and
// that are dark: white letters alone do not read on a light band, a dark edge
// around them does on every band.
struct TitleInk {
  int white = 0, dark = 0;
};
TitleInk titleInk(const sbtest::Image& shot) {
  TitleInk ink;
  for (int y = 0; y < 24; ++y)
    for (int x = 8; x < 200; ++x) {
      const std::uint32_t c = bookrun::colourAt(shot, x, y);
      if (bookrun::near(c, 0xFFFFFF, 24)) ++ink.white;
      if (((c >> 16) & 0xFF) < 64 && ((c >> 8) & 0xFF) < 64 && (c & 0xFF) < 64) ++ink.dark;
    }
  return ink;
}

bool started(const std::vector<std::string>& journal, const std::string& file) {
  for (const std::string& line : journal)
    if (line.rfind("StartAudio", 0) == 0 && line.find(file) != std::string::npos) return true;
  return false;
}

// The frame of a stage's record in the run kept, as a frame `written` for
// where the stage was written for comes.
int when(const bookrun::StagedRun& s, std::size_t stage, int written) {
  return written + (int)(stage < s.moved.size() ? s.moved[stage] : 0);
}

// The book played from its first page through `stages` (bookrun::runStaged)
// for `frames` frames, written for the last stage, with the screenshots
// `written` for each stage; all of them move with their stages.
bookrun::StagedRun played(const std::vector<bookrun::Stage>& stages, const std::vector<std::vector<int>>& written,
                          int frames) {
  return bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
    std::vector<int> shots;
    for (std::size_t k = 0; k < written.size(); ++k)
      for (int f : written[k]) shots.push_back(f + (int)moved[k]);
    return book.run(frames + (int)moved.back(), bookrun::placed(stages, moved), shots);
  });
}

TEST(ReadingE2E, RiverIsReadAloudWithTheHighlightMovingAndALevelChangeReadsTheOtherText) {
  // To Meadow2 once Meadow1 has landed, then to River1 (a spread load) once
  // Meadow2 has (each page's touch hint sounds); River1 reads its level's
  // text as it opens (the start level comes from the player's grade: level
  // 2 for a new player). Then level 1, whose text is read at once, and once
  // that is read, level 3. Each part of the input and the screenshots after
  // it are written for the sound that starts that part, and move with it.
  const int kRiver = 2, kLevel1 = 3, kLevel3 = 4;  // the stages below
  const auto levelTap = [](long frame, int level) {
    return bookrun::tap(frame, bookdemo::LevelButtonX(level) + 20, bookdemo::kLevelButtonY + 20);
  };
  const std::vector<bookrun::Stage> stages = {
      {"Meadow1", bookrun::soundStart("hint_show.wav"), 7, bookrun::tap(50, bookdemo::kNextX, bookdemo::kNextY), true},
      {"Meadow2", bookrun::soundStart("hint_show.wav"), 53, bookrun::tap(100, bookdemo::kNextX, bookdemo::kNextY), true},
      {"River1 read aloud", "Audio/1_1_Level", 104, levelTap(330, 1), true},
      {"River1's level 1 read", bookrun::soundStart("1_1_Level1_Story_TXT.wav"), 331, levelTap(520, 3), true},
      {"River1's level 3 read", bookrun::soundStart("1_1_Level3_Story_TXT.wav"), 521, {{600, "exit"}}, true}};
  // The screenshots written for each stage.
  const std::vector<std::vector<int>> written = {
      {}, {}, {135, 150, 175, 200, 225, 250, 310}, {360, 390, 510}, {550, 580}};
  const bookrun::StagedRun s = played(stages, written, 620);
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = *s.book;
  const auto at = [&s](std::size_t stage, int frame) { return when(s, stage, frame); };

  // The reading: the first word lit, then words further right, while the
  // page stays on River1; the highlight is gone once the narration ends.
  sbtest::Image first;
  ASSERT_TRUE(book.screenshot(at(kRiver, 150), first));
  ASSERT_EQ(bookrun::pageShown(first), 2);
  std::vector<double> centres;
  for (int frame : {135, 150, 175, 200, 225, 250}) {
    const TextPixels p = textPixels(book, at(kRiver, frame));
    if (p.highlighted > 20) centres.push_back(p.highlightX);
  }
  ASSERT_GE(centres.size(), 2u) << "the highlight was seen in fewer than two screenshots";
  EXPECT_GT(centres.back(), centres.front() + 20) << "the highlight did not move on";
  // The chosen level's button stands in a white ring: level 1 after its
  // tap, level 3 after its own.
  auto ringed = [&](int frame, int level) {
    sbtest::Image shot;
    return book.screenshot(frame, shot) &&
           bookrun::near(bookrun::colourAt(shot, bookdemo::LevelButtonX(level) + bookdemo::kLevelButtonSize / 2,
                                           bookdemo::kLevelButtonY - 2),
                         0xFFFFFF, 16);
  };
  EXPECT_TRUE(ringed(at(kLevel1, 360), 1));
  EXPECT_FALSE(ringed(at(kLevel1, 360), 3));
  EXPECT_TRUE(ringed(at(kLevel3, 580), 3));
  EXPECT_FALSE(ringed(at(kLevel3, 580), 1));
  const TextPixels after = textPixels(book, at(kRiver, 310));
  EXPECT_EQ(after.highlighted, 0);
  EXPECT_GT(after.dark, 100);  // the text stays shown

  // The narration plays: its file starts and the sound is loud while the
  // page reads, against the quiet first page.
  const std::vector<std::string> journal = book.journal();
  int levelsRead = 0;
  for (const char* level : {"Level1", "Level2", "Level3"})
    if (started(journal, std::string("1_1_") + level + "_Story_TXT.wav")) ++levelsRead;
  EXPECT_GE(levelsRead, 1);
  EXPECT_GT(book.soundEnergy(at(kRiver, 144) / 60.0, at(kRiver, 204) / 60.0),
            50 * book.soundEnergy(at(0, 24) / 60.0, at(0, 42) / 60.0) + 1e6);

  // A level change: another level's text replaces the first one and is read
  // aloud at once.
  EXPECT_GE(levelsRead, 2);
  const bool firstChanged = inkChanged(book, at(kRiver, 310), at(kLevel1, 390)) > 200,
             secondChanged = inkChanged(book, at(kLevel1, 510), at(kLevel3, 580)) > 200;
  EXPECT_TRUE(firstChanged || secondChanged);
  if (firstChanged) {
    EXPECT_GT(textPixels(book, at(kLevel1, 360)).highlighted + textPixels(book, at(kLevel1, 390)).highlighted, 20);
  }
  if (secondChanged) {
    EXPECT_GT(textPixels(book, at(kLevel3, 550)).highlighted + textPixels(book, at(kLevel3, 580)).highlighted, 20);
  }
}

TEST(ReadingE2E, TheDictionaryWordSpeaksOpensThePopupWhichKeepsThePageAndClosesOnItsButton) {
  // Meadow1 reads only when asked: its words can be tapped once it has
  // landed (its touch hint sounds). First the collection word "naps" (the
  // second word), sounded out until the dictionary word "Fox" is tapped.
  std::vector<Input> landed = bookrun::tap(57, kNapsX, bookdemo::kStoryTextY + 12);
  add(landed, bookrun::tap(95, bookdemo::kStoryTextX + 14, bookdemo::kStoryTextY + 12));
  // Once the popup has opened (its sound starts): the arrow, which the open
  // popup takes, and the popup's close button.
  std::vector<Input> open = bookrun::tap(150, bookdemo::kNextX, bookdemo::kNextY);
  add(open, bookrun::tap(330, bookdemo::kDictionaryCloseX, bookdemo::kDictionaryCloseY));
  // Once it has closed (its sound), the page has its input again: its read
  // button reads the story.
  const std::vector<Input> closed = bookrun::tap(360, bookdemo::kReadButtonX + 20, bookdemo::kReadButtonY + 20);
  // The narration lasts about three seconds (180 frames). A tap on "naps"
  // while it plays only stops the reading; the next tap, with the page
  // landed again, sounds the word out.
  std::vector<Input> read = bookrun::tap(470, kNapsX, bookdemo::kStoryTextY + 12);
  add(read, bookrun::tap(500, kNapsX, bookdemo::kStoryTextY + 12));
  read.push_back({560, "exit"});
  const int kOpen = 1, kClosed = 2, kRead = 3;  // the stages below
  const std::vector<bookrun::Stage> stages = {
      {"Meadow1", bookrun::soundStart("hint_show.wav"), 7, landed, true},
      {"the dictionary popup", bookrun::soundStart("popup.wav"), 96, open, true},
      {"the popup's close", bookrun::soundStart("UI/close.wav"), 333, closed, true},
      {"Meadow1 read aloud", "Audio/0_1_", 361, read, true}};
  // The screenshots written for each stage.
  const std::vector<std::vector<int>> written = {{55}, {120, 200}, {355}, {390, 410, 480}};
  const bookrun::StagedRun s = played(stages, written, 580);
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = *s.book;
  const auto at = [&s](std::size_t stage, int frame) { return when(s, stage, frame); };

  const int cardX = bookdemo::kDictionaryCardX + 12, cardY = bookdemo::kDictionaryCardY + bookdemo::kDictionaryCardH - 12;
  auto cardShown = [&](int frame) {
    sbtest::Image shot;
    return book.screenshot(frame, shot) &&
           bookrun::near(bookrun::colourAt(shot, cardX, cardY), bookdemo::kDictionaryCardColour);
  };
  sbtest::Image before;
  ASSERT_TRUE(book.screenshot(at(0, 55), before));
  EXPECT_EQ(bookrun::pageShown(before), 0);
  EXPECT_FALSE(cardShown(at(0, 55)));
  EXPECT_EQ(textPixels(book, at(0, 55)).highlighted, 0);  // not read by itself
  EXPECT_TRUE(cardShown(at(kOpen, 120)));
  EXPECT_TRUE(cardShown(at(kOpen, 200)));  // the arrow tap went to the popup
  // The badge's popup, which the word earned, leaves the popup's close
  // button in sight (its red corner).
  for (int frame : {at(kOpen, 120), at(kOpen, 200)}) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(frame, shot));
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, bookdemo::kDictionaryCloseX - 12, bookdemo::kDictionaryCloseY - 12),
                              0xC03030, 24))
        << frame << " " << std::hex << bookrun::colourAt(shot, bookdemo::kDictionaryCloseX - 12, bookdemo::kDictionaryCloseY - 12);
  }
  // Resting beside the card, it covers neither the word's picture (the fox's
  // body, below its white chest) nor its description nor the story text.
  {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(at(kOpen, 200), shot));
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 14, 150), bookdemo::kRewardCardColour) &&
                bookrun::near(bookrun::colourAt(shot, 56, 154), bookdemo::kRewardMedalColour))
        << "the badge's popup at rest";
    EXPECT_TRUE(bookrun::near(bookrun::colourAt(shot, 225, 150), 0xE07020)) << std::hex << bookrun::colourAt(shot, 225, 150);
    int description = 0, popupOverText = 0;
    for (int y = 172; y < 192; ++y)
      for (int x = bookdemo::kDictionaryCardX + 16; x < 250; ++x)
        description += bookrun::near(bookrun::colourAt(shot, x, y), 0x202020, 40) ? 1 : 0;
    // (The text left of the card, under its first line: the tapped word is
    // lit in a colour near the popup's card, and so is the card's word.)
    for (int y = kTextTop + 30; y < kTextBottom; ++y)
      for (int x = kTextLeft; x < bookdemo::kDictionaryCardX; ++x)
        popupOverText += bookrun::near(bookrun::colourAt(shot, x, y), bookdemo::kRewardCardColour, 8) ? 1 : 0;
    EXPECT_GT(description, 40) << "the description's first words";
    EXPECT_EQ(popupOverText, 0);
  }
  sbtest::Image opened;
  ASSERT_TRUE(book.screenshot(at(kOpen, 200), opened));
  EXPECT_EQ(bookrun::pageShown(opened), 0);
  EXPECT_FALSE(cardShown(at(kClosed, 355)));
  EXPECT_GT(textPixels(book, at(kRead, 390)).highlighted + textPixels(book, at(kRead, 410)).highlighted, 20);
  // The page's touch hint (the star at the right edge) asks for a tap on the
  // read button: shown until then, gone once it has been followed.
  auto hintShown = [&](int frame) {
    sbtest::Image shot;
    return book.screenshot(frame, shot) && bookrun::near(bookrun::colourAt(shot, 458, 106), 0xFFDC32);
  };
  EXPECT_TRUE(hintShown(at(0, 55)));
  EXPECT_FALSE(hintShown(at(kRead, 410)));
  EXPECT_FALSE(hintShown(at(kRead, 480)));

  // The word's own cue, then its description, both heard; then the page's
  // narration.
  const std::vector<std::string> journal = book.journal();
  EXPECT_TRUE(started(journal, "word_fox.wav"));
  EXPECT_TRUE(started(journal, "desc_fox.wav"));
  EXPECT_TRUE(started(journal, "popup.wav"));
  EXPECT_TRUE(started(journal, "0_1_"));
  EXPECT_GT(book.soundEnergy(at(kOpen, 72) / 60.0, at(kOpen, 210) / 60.0),
            50 * book.soundEnergy(at(0, 24) / 60.0, at(0, 54) / 60.0) + 1e6);

  // The tapped collection word: the book's word collection and its
  // sliding phonemes loaded, and the word's cue from that cue file played
  // letter sound by letter sound (the "Fox" tap may cut it before the
  // whole word).
  EXPECT_EQ(r.out.find("Load PLB database failed"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Sliding Sisi"), std::string::npos) << r.out;
  auto startedAt = [&](const std::string& file) {
    for (std::size_t i = 0; i < journal.size(); ++i)
      if (journal[i].rfind("StartAudio", 0) == 0 && journal[i].find(file) != std::string::npos) return (long)i;
    return -1L;
  };
  const long n = startedAt("ph_n.wav"), a = startedAt("ph_a.wav"), p = startedAt("ph_p.wav");
  EXPECT_GE(n, 0);
  EXPECT_GT(a, n);
  // Each letter is said in full ("nnn", "a", "puh"), so the "Fox" tap may
  // come before the "p"; when it is heard, it is heard after the "a".
  if (p >= 0) {
    EXPECT_GT(p, a);
  }

  // The tap during the reading stopped it (no highlight left while the
  // narration would still be playing) and sounded nothing; the tap after
  // it sounded the word out once.
  EXPECT_EQ(textPixels(book, at(kRead, 480)).highlighted, 0);
  const long narration = startedAt("0_1_");
  ASSERT_GT(narration, p);
  int soundedAgain = 0;
  for (std::size_t i = (std::size_t)narration; i < journal.size(); ++i)
    if (journal[i].rfind("StartAudio", 0) == 0 && journal[i].find("ph_n.wav") != std::string::npos) ++soundedAgain;
  EXPECT_EQ(soundedAgain, 1);

  // The word earned the dictionary badge, announced with a reward popup
  // (an earned badge with a popup goes to the player's profile).
  EXPECT_NE(r.out.find("AchievementEarned id:"), std::string::npos) << r.out;
}

TEST(ReadingE2E, ReadToMeReadsTheWholeStoryToItsEndAndThenReadsAloudAgainFromTheFirstPage) {
  // On Meadow1, once it has landed (its touch hint sounds), the read-mode
  // button goes from reading aloud to read to me; nothing else is touched.
  // The screenshots move with the page's landing.
  std::vector<Input> in = bookrun::tap(300, bookdemo::kHudReadModeX, bookdemo::kHudReadModeY);
  in.push_back({1800, "exit"});
  const std::vector<bookrun::Stage> landed = {{"Meadow1", bookrun::soundStart("hint_show.wav"), 7, in, true}};
  int m = 0;  // how far the page's landing moved the frames written below
  std::vector<int> shots;
  const bookrun::StagedRun s = bookrun::runStaged(landed, [&](BookRun& book, const std::vector<long>& moved) {
    m = (int)moved[0];
    shots.clear();
    for (int f = 100; f <= 1780; f += 20) shots.push_back(f + m);
    return book.run(1820 + m, bookrun::placed(landed, moved), shots);
  });
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = *s.book;
  EXPECT_EQ(bookrun::failureLines(r.out), "");

  // The tag beside the button shows the mode: read aloud, then read to me.
  auto modeShown = [&](int frame, int mode) {
    sbtest::Image shot;
    return book.screenshot(frame, shot) &&
           bookrun::near(bookrun::colourAt(shot, bookdemo::kHudReadModeShownX + 3, bookdemo::kHudReadModeShownY + 2),
                         bookdemo::kReadModeColours[mode]);
  };
  EXPECT_TRUE(modeShown(100 + m, 1));
  EXPECT_TRUE(modeShown(320 + m, 0));

  // The story's pages in turn, each read aloud with its words lit one after
  // the other, its title edged on its band, and no touch hint of another
  // page; the activity and game pages, which read-to-me does not turn to,
  // are passed over; after the story's last page the book is back on its
  // first, reading aloud.
  const int kTale = 15;  // the first page of the story's end
  std::vector<int> pages;
  std::map<int, int> litShots;
  for (int f : shots) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(f, shot));
    const int page = bookrun::pageShown(shot);
    if (page >= 0 && page != 1 && (pages.empty() || pages.back() != page)) {
      pages.push_back(page);
      const TitleInk title = titleInk(shot);
      EXPECT_GT(title.white, 60) << "page " << page;
      EXPECT_GT(title.dark, 60) << "page " << page << ": the title's letters have no dark edge";
    }
    if (page >= kTale) {
      if (textPixels(book, f).highlighted > 20) ++litShots[page];
      EXPECT_FALSE(bookrun::near(bookrun::colourAt(shot, 458, 106), 0xFFDC32)) << "a hint on page " << page << " at " << f;
    }
  }
  EXPECT_EQ(pages, (std::vector<int>{0, 2, kTale, kTale + 1, kTale + 2, 0}));
  for (int page = kTale; page < kTale + 3; ++page) EXPECT_GE(litShots[page], 2) << page;
  const std::vector<std::string> journal = book.journal();
  for (const char* narration : {"4_1_Level", "4_2_Level", "4_3_Level"}) EXPECT_TRUE(started(journal, narration)) << narration;
  EXPECT_TRUE(modeShown(shots.back(), 1));
}

TEST(ReadingE2E, ReadToMeTurnsNoPageUnderTheOpenContentsAndTurnsOnceTheyClose) {
  // On Meadow1, once it has landed, read to me is chosen, which reads the
  // page, and the contents are opened while it reads. The reading
  // ends under the open contents: the book stays on Meadow1, its contents
  // open, and reads nothing more, however long they stay open (a child
  // choosing a card meets the card). Closed by the menu button, the book
  // turns to River1 and reads it.
  constexpr int kReadToMe = 300, kOpen = 340, kClose = 1300, kEnd = 1700;
  std::vector<Input> in = bookrun::tap(kReadToMe, bookdemo::kHudReadModeX, bookdemo::kHudReadModeY);
  add(in, bookrun::tap(kOpen, bookdemo::kHudMenuX, bookdemo::kHudMenuY));
  add(in, bookrun::tap(kClose, bookdemo::kHudMenuX, bookdemo::kHudMenuY));
  const std::vector<bookrun::Stage> landed = {{"Meadow1", bookrun::soundStart("hint_show.wav"), 7, in, true}};
  int m = 0;
  std::vector<int> shots;
  const bookrun::StagedRun s = bookrun::runStaged(landed, [&](BookRun& book, const std::vector<long>& moved) {
    m = (int)moved[0];
    shots.clear();
    for (int f = kOpen + 20; f <= kEnd; f += 20) shots.push_back(f + m);
    return book.run(kEnd + 20 + m, bookrun::placed(landed, moved), shots);
  });
  ASSERT_EQ(s.failure, "");
  const bookrun::RunResult& r = s.result;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const BookRun& book = *s.book;
  EXPECT_EQ(bookrun::failureLines(r.out), "");
  // Meadow1 (read on request) read from the mode's change, to its end well
  // before the contents close.
  const std::string journal = book.timedJournal();
  const std::vector<double> meadowReads = bookrun::journalTimesOf(journal, "StartAudio Data/DemoBook/Audio/0_1_Level");
  ASSERT_EQ(meadowReads.size(), 1u) << "Meadow1 read once, when read to me was chosen";
  EXPECT_GT(meadowReads[0] * 60, kReadToMe + m);
  const long riverRead = bookrun::journalFrameOf(journal, "StartAudio Data/DemoBook/Audio/1_1_Level");
  EXPECT_GT(riverRead, kClose + m) << "River1 read while the contents were open";
  EXPECT_LT(riverRead, kEnd + m) << "River1 not read once the contents closed";
  bool riverShown = false;
  for (int f : shots) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(f, shot));
    riverShown = riverShown || (f > kClose + m && bookrun::pageShown(shot) == 2);
    const bool open = bookrun::near(bookrun::colourAt(shot, 200, 120), bookdemo::kHudPanelColour);
    if (f < kClose + m) {
      EXPECT_TRUE(open) << "the contents closed by themselves at " << f - m;
      EXPECT_EQ(bookrun::pageShown(shot), 0) << "the book turned under the open contents at " << f - m;
    }
    if (f > kClose + m + 20) {
      EXPECT_FALSE(open) << f - m;
    }
  }
  EXPECT_TRUE(riverShown) << "River1 not shown once the contents closed";
}

TEST(ReadingE2E, ReadToMeGoesWhereTheChildChoosesInTheContentsOpenedWhileItRead) {
  // As above; long after Meadow1's reading has ended under the open
  // contents, the child taps "Game 1": the book goes to that game (its tune
  // plays), and River1 is never read.
  constexpr int kReadToMe = 300, kOpen = 340, kGame = 1000, kEnd = 1400;
  std::vector<Input> in = bookrun::tap(kReadToMe, bookdemo::kHudReadModeX, bookdemo::kHudReadModeY);
  add(in, bookrun::tap(kOpen, bookdemo::kHudMenuX, bookdemo::kHudMenuY));
  add(in, bookrun::tap(kGame, bookdemo::HudTocGameX(1), bookdemo::kHudTocGameY));
  in.push_back({kEnd, "exit"});
  const std::vector<bookrun::Stage> landed = {{"Meadow1", bookrun::soundStart("hint_show.wav"), 7, in, true}};
  int m = 0;
  const bookrun::StagedRun s = bookrun::runStaged(landed, [&](BookRun& book, const std::vector<long>& moved) {
    m = (int)moved[0];
    return book.run(kEnd + 20 + m, bookrun::placed(landed, moved), {});
  });
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  EXPECT_EQ(bookrun::failureLines(s.result.out), "");
  const std::string journal = s.book->timedJournal();
  EXPECT_EQ(bookrun::journalFrameOf(journal, "StartAudio Data/DemoBook/Audio/1_1_Level"), -1) << "River1 read";
  const long tune = bookrun::journalFrameOf(journal, "tune.mid");
  EXPECT_GT(tune, kGame + m) << "the game's tune before the card was tapped";
  EXPECT_LT(tune, kEnd + m) << "the game not reached";
}

// The story's readings, as the run's journal records them: a narration of
// spread s's page p starts ("0_1_Level" for Meadow1).
std::string narration(const char* page) { return std::string("StartAudio Data/DemoBook/Audio/") + page + "_Level"; }

// Whether the story words light one after the other in the screenshots of
// `frames`: a word lit in two of them at least, the later further right.
::testing::AssertionResult wordsLit(const BookRun& book, const std::vector<int>& frames) {
  std::vector<double> centres;
  for (int f : frames) {
    const TextPixels p = textPixels(book, f);
    if (p.highlighted > 20) centres.push_back(p.highlightX);
  }
  if (centres.size() < 2) return ::testing::AssertionFailure() << "a word lit in " << centres.size() << " screenshots";
  if (centres.back() <= centres.front() + 20) return ::testing::AssertionFailure() << "the lit word did not move on";
  return ::testing::AssertionSuccess();
}

// Screenshots from `from` to `to`, `step` frames apart.
std::vector<int> framesFrom(int from, int to, int step) {
  std::vector<int> out;
  for (int f = from; f <= to; f += step) out.push_back(f);
  return out;
}

TEST(ReadingE2E, TheSpeechBubbleReadsEachStoryPageItIsShownOnWithItsWordsLit) {
  // Meadow1, which reads only when asked, once it has landed: the bubble
  // reads it. On to River1, which reads as it opens: once that reading has
  // ended, the bubble reads it again. Then read to me, which reads River1;
  // a touch on the page stops that reading and the page lands; the bubble
  // reads it once more, and, the page being read to the child, the book
  // turns on to the story's end (Tale1) and reads it. Each part of the input
  // and its screenshots are written for the record that starts that part.
  const auto bubble = [](long frame) { return bookrun::tap(frame, bookdemo::kHudReadStoryX, bookdemo::kHudReadStoryY); };
  const auto next = [](long frame) { return bookrun::tap(frame, bookdemo::kNextX, bookdemo::kNextY); };
  std::vector<Input> readToMe = bookrun::tap(1500, 240, 160);  // on River1's picture, clear of its buttons
  add(readToMe, bubble(1620));
  const int kMeadowRead = 1, kRiverAgain = 4, kStopped = 5, kReadToChild = 6, kTale = 7;  // the stages below
  const std::vector<bookrun::Stage> stages = {
      {"Meadow1", bookrun::soundStart("hint_show.wav"), 7, bubble(300), true},
      {"Meadow1 read by the bubble", narration("0_1"), 302, next(540), true},
      {"Meadow2", bookrun::soundStart("hint_show.wav"), 544, next(720), true},
      {"River1 read as it opens", narration("1_1"), 725, bubble(1200), true},
      {"River1 read by the bubble", narration("1_1"), 1202,
       bookrun::tap(1440, bookdemo::kHudReadModeX, bookdemo::kHudReadModeY), true},
      {"River1 read to the child", narration("1_1"), 1442, readToMe, true},
      {"River1 read to the child by the bubble", narration("1_1"), 1622, {}, true},
      {"Tale1 read after it", narration("4_1"), 1799, {{1830, "exit"}}, true}};
  const std::vector<std::vector<int>> written = {
      {290}, framesFrom(310, 450, 20), {}, {1190}, framesFrom(1210, 1350, 20), {1610}, framesFrom(1630, 1770, 20), {1810}};
  const bookrun::StagedRun s = played(stages, written, 1840);
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  EXPECT_EQ(bookrun::failureLines(s.result.out), "");
  const BookRun& book = *s.book;
  const auto at = [&s](std::size_t stage, int frame) { return when(s, stage, frame); };
  const auto shots = [&](std::size_t stage, int from, int to) {
    std::vector<int> out;
    for (int f : framesFrom(from, to, 20)) out.push_back(at(stage, f));
    return out;
  };

  // Meadow1 read nothing before the bubble's tap, and read from it.
  EXPECT_GT(s.at(kMeadowRead), at(0, 300)) << "Meadow1 read before the bubble was tapped";
  EXPECT_LT(s.at(kMeadowRead), at(0, 300) + 10) << "the bubble's tap did not read Meadow1";
  EXPECT_EQ(textPixels(book, at(0, 290)).highlighted, 0);
  EXPECT_TRUE(wordsLit(book, shots(kMeadowRead, 310, 450))) << "Meadow1";
  // River1 read again by the bubble once its own reading was over, then
  // in read to me after the touch that stopped it; each time its words lit
  // and none before the tap.
  for (const int stage : {kRiverAgain, kReadToChild}) {
    SCOPED_TRACE(stages[stage].name);
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(at(stage, stage == kRiverAgain ? 1210 : 1630), shot));
    EXPECT_EQ(bookrun::pageShown(shot), 2);
    EXPECT_EQ(textPixels(book, at(stage - 1, stage == kRiverAgain ? 1190 : 1610)).highlighted, 0);
    EXPECT_TRUE(wordsLit(book, stage == kRiverAgain ? shots(stage, 1210, 1350) : shots(stage, 1630, 1770)));
  }
  EXPECT_LT(s.at(kReadToChild), at(kStopped, 1620) + 10) << "the bubble's tap did not read River1";
  // Read to the child, the page turned once the bubble's reading ended.
  sbtest::Image tale;
  ASSERT_TRUE(book.screenshot(at(kTale, 1810), tale));
  EXPECT_EQ(bookrun::pageShown(tale), 15);
}

TEST(ReadingE2E, ReadToMeGoesOnReadingAndTurningAfterAGameChosenInTheContents) {
  // On Meadow1, once it has landed, read to me is chosen, which reads the
  // page; the contents are opened while it reads, and once that reading has
  // ended under them, "Game 3" (Float and Catch) is chosen. Once the game
  // shows, its right arrow goes back to Meadow1, which, read to the child,
  // is read again as it opens, its words lit, and turns to River1, which
  // is read in turn. The game's first frame is looked for in the
  // screenshots of each frame around where it comes.
  constexpr int kGame = 3, kGamePage = 13;  // Float and Catch, the Play spread's third page
  std::vector<Input> chosen = bookrun::tap(360, bookdemo::kHudMenuX, bookdemo::kHudMenuY);
  add(chosen, bookrun::tap(600, bookdemo::HudTocGameX(kGame), bookdemo::kHudTocGameY));
  const std::vector<bookrun::Stage> stages = {
      {"Meadow1", bookrun::soundStart("hint_show.wav"), 7,
       bookrun::tap(300, bookdemo::kHudReadModeX, bookdemo::kHudReadModeY), true},
      {"Meadow1 read to the child", narration("0_1"), 302, chosen, true},
      {"the game shown", bookrun::pageOnScreen(kGamePage), 602, bookrun::tap(842, bookdemo::kNextX, bookdemo::kNextY),
       false, 0, true},
      {"Meadow1 read again", narration("0_1"), 847, {}, true},
      {"River1 read after it", narration("1_1"), 1038, {{1080, "exit"}}, true}};
  const std::vector<std::vector<int>> written = {
      {}, bookrun::everyFrame(580, 660), {}, framesFrom(852, 1012, 20), {1070}};
  const bookrun::StagedRun s = played(stages, written, 1090);
  ASSERT_EQ(s.failure, "");
  ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
  EXPECT_EQ(bookrun::failureLines(s.result.out), "");
  const BookRun& book = *s.book;
  const auto at = [&s](std::size_t stage, int frame) { return when(s, stage, frame); };

  // Meadow1's first reading ended under the open contents, before the card.
  const std::vector<double> meadowReads = bookrun::journalTimesOf(book.timedJournal(), narration("0_1"));
  ASSERT_EQ(meadowReads.size(), 2u);
  EXPECT_LT(meadowReads[0] * 60, at(1, 600));
  // Back from the game: Meadow1 shown and read, its words lit, then River1.
  sbtest::Image shot;
  ASSERT_TRUE(book.screenshot(at(3, 852), shot));
  EXPECT_EQ(bookrun::pageShown(shot), 0);
  std::vector<int> reading;
  for (int f : framesFrom(852, 1012, 20)) reading.push_back(at(3, f));
  EXPECT_TRUE(wordsLit(book, reading));
  ASSERT_TRUE(book.screenshot(at(4, 1070), shot));
  EXPECT_EQ(bookrun::pageShown(shot), 2);
}

// The story's fox on Tale2 (on the shore) and Tale3 (in the boat) is the
// dictionary's fox at two thirds its size: seen at its place on the page
// as it is read, its pointed ears stand apart with the page between and
// around their points, its snout ends in a black nose, its chest is white
// and its bushy tail has a white tip. (Places in the 64 x 48 picture.)
TEST(ReadingE2E, TheStorysFoxIsDrawnAsTheDictionarysFox) {
  const bool fur = true, notFur = false;
  struct Spot {
    const char* what;
    int x, y;
    bool orange;
    std::uint32_t colour;  // 0: not checked beyond orange or not
  };
  const Spot spots[] = {{"the left ear's point", 36, 2, fur, 0},   {"the right ear's point", 43, 3, fur, 0},
                        {"between the ears", 40, 3, notFur, 0},     {"left of the left ear", 33, 2, notFur, 0},
                        {"right of the right ear", 47, 3, notFur, 0}, {"the snout", 50, 13, fur, 0},
                        {"the nose", 58, 16, notFur, 0x281E14},      {"the chest", 42, 29, notFur, 0xFFFFFF},
                        {"the tail", 14, 41, fur, 0},               {"the tail's tip", 3, 41, notFur, 0xFFFFFF}};
  for (int page : {2, 3}) {
    SCOPED_TRACE("Tale" + std::to_string(page));
    // The page's narration starting: the page is on the screen, read.
    const std::string read = bookrun::soundStart("4_" + std::to_string(page) + "_Level1_Story_TXT.wav");
    const std::vector<bookrun::Stage> stages = {{"the page read", read, 7, {}, true}};
    const bookrun::StagedRun s = bookrun::runStaged(stages, [&](BookRun& book, const std::vector<long>& moved) {
      if (!bookrun::titleStartingAt(book.work(), 4, page)) return bookrun::RunResult{-1, "", "no copy of the title"};
      return book.run(200 + (int)moved[0], {}, {70 + (int)moved[0]});
    });
    ASSERT_EQ(s.failure, "");
    ASSERT_EQ(s.result.exitCode, 0) << s.result.err;
    EXPECT_EQ(bookrun::failureLines(s.result.out), "");
    sbtest::Image shot;
    ASSERT_TRUE(s.book->screenshot(70 + (int)s.moved[0], shot));
    const int left = bookdemo::kTaleFoxX[page - 2], top = bookdemo::kTaleFoxY[page - 2];
    for (const Spot& spot : spots) {
      const std::uint32_t c = bookrun::colourAt(shot, left + spot.x, top + spot.y);
      EXPECT_EQ(bookrun::near(c, 0xE07020, 40), spot.orange) << spot.what << std::hex << ": " << c;
      if (spot.colour) {
        EXPECT_TRUE(bookrun::near(c, spot.colour, 40)) << spot.what << std::hex << ": " << c;
      }
    }
  }
}

}  // namespace
