// The demo book with one of its files damaged, one run each on its own copy
// of the title folder: the run ends as it should (the book goes on, or the
// title says it could not start), nothing crashes, the output names the file
// and what is wrong with it in a few lines, not one a frame, and where the
// book goes on, it does.
#include "BookDemo.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using bookrun::BookRun;
using bookrun::Input;

constexpr const char kBook[] = "Data/DemoBook/";

// A file of the title copy `title`, read, changed by `change` and written
// back; false when it cannot be read or `change` refuses.
bool rewrite(const std::string& title, const std::string& file, const std::function<bool(std::string&)>& change) {
  const std::string path = title + "/" + file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::string bytes = sbtest::readFile(path);
  // A link in the copy (the font) is replaced by the changed file, not followed.
  std::filesystem::remove(path, ec);
  return change(bytes) && sbtest::writeFile(path, bytes);
}

std::function<bool(std::string&)> cutTo(double fraction) {
  return [fraction](std::string& b) {
    b.resize((std::size_t)((double)b.size() * fraction));
    return true;
  };
}

// One bit flipped at the byte `at` gives (none: refused).
std::function<bool(std::string&)> flipAt(std::function<std::size_t(const std::string&)> at, unsigned char bit) {
  return [at, bit](std::string& b) {
    const std::size_t i = at(b);
    if (i >= b.size()) return false;
    b[i] = (char)(b[i] ^ bit);
    return true;
  };
}

// A scene cache's string as written: its length, then its bytes.
std::string stored(const std::string& text) {
  std::string s(4, '\0');
  s[0] = (char)text.size();
  return s + text;
}

// The last letter of the Meadow1 arrow layer's sprite name in MeadowScene.flb:
// the "next" that the layer after it ("SpriteLayer", the back arrow)
// follows directly.
std::size_t meadowArrowSprite(const std::string& b) {
  const std::size_t at = b.find(stored("next") + stored("SpriteLayer") + std::string(1, '\0'), b.find("Meadow1"));
  return at == std::string::npos ? at : at + 4 + 3;
}

struct DamageCase {
  const char* name;  // the test's
  int spread, page;  // where the book starts
  std::string file;  // the file damaged, from the title folder
  std::function<bool(std::string&)> damage;
  int frames;
  int exitCode;
  std::vector<std::string> said;     // each in the run's output
  std::size_t mostFailureLines;      // of bookrun::failureLines
  bool turnsPage;                    // Meadow1's next arrow, tapped, turns to Meadow2
  int shownFrame = -1;               // a frame whose screenshot shows a page, not black
  std::string alsoRemoved;           // another file taken out of the copy
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// A case whose failure lines are not counted.
constexpr std::size_t kAnyNumber = SIZE_MAX;

const std::vector<DamageCase>& cases() {
  static const std::vector<DamageCase> all = {
      {"ZeroLengthMeadowSheetPng", 0, 1, std::string(kBook) + "Book/Art/MeadowSheet.png", cutTo(0), 150, 0,
       {"Data/DemoBook/Book/Art/MeadowSheet.png"}, 3, false, -1, ""},
      {"BitFlippedPlaySheetPng", 3, 1, std::string(kBook) + "Book/Art/PlaySheet.png",
       flipAt([](const std::string& b) { return b.size() / 2; }, 0x08), 300, 0,
       {"Data/DemoBook/Book/Art/PlaySheet.png"}, 3, false, -1, ""},
      {"DamagedConfigParWithoutItsXml", 0, 1, std::string(kBook) + "config.par",
       // The start spread's type code, 99.
       [](std::string& b) {
         const std::size_t at = b.find("StartSpread");
         if (at == std::string::npos) return false;
         b[at + 11] = 99;
         return true;
       },
       120, 4,
       {"its configuration is damaged (Data/DemoBook/config.par: at byte ",
        "property \"StartSpread\" has type code 99", "could not start"},
       3, false, -1, std::string(kBook) + "config.xml"},
      {"DamagedLetterTask", 2, 6, std::string(kBook) + "Book/Activities/Letters/l/lower_l.task", cutTo(0.5), 700, 0,
       {"letter task Data/DemoBook/Book/Activities/Letters/l/lower_l.task refused: error "},
       3, false, -1, ""},
      {"DamagedPhonemeCache", 0, 1, std::string(kBook) + "Audio/Phonemes_US.sldb", cutTo(0.5), 150, 0,
       {"Sliding Sisi Bin Data/DemoBook/Audio/Phonemes_US.sldb refused: damaged file"}, 2, true, -1, ""},
      {"DamagedWordCollection", 0, 1, std::string(kBook) + "Words/Collection.dt", cutTo(0.5), 150, 0,
       {"word collection Data/DemoBook/Words/Collection.dt refused: error "}, 2, true, -1, ""},
      {"DamagedTracingMask", 2, 6, std::string(kBook) + "Book/Activities/Letters/l/lower_l.png", cutTo(0.5), 700, 0,
       {"mask Data/DemoBook/Book/Activities/Letters/l/lower_l.png refused"}, 3, false, -1, ""},
      {"BitFlippedMeadowSceneCache", 0, 1, std::string(kBook) + "Book/MeadowScene.flb", flipAt(meadowArrowSprite, 0x01),
       150, 0,
       {"Scene file Data/DemoBook/Book/MeadowScene.flb refused: damaged (symbol \"Meadow1\", layer \"next\": sprite "
        "\"nexu\" is not in the file)"},
       1, true, -1, ""},
      {"BitFlippedTaleSceneCache", 4, 1, std::string(kBook) + "Book/TaleScene.flb",
       flipAt([](const std::string& b) { return b.find("TaleSheet.xml"); }, 0x01), 240, 0,
       {"Scene file Data/DemoBook/Book/TaleScene.flb refused: damaged (sprite sheet \"spread\" names no file)"}, 1,
       false, 220, ""},
      {"FontListWithAMissingPair", 0, 1, "Data/Fonts/FontList.txt",
       [](std::string& b) {
         b = "Story\nData/Fonts/Missing.ttf\n" + b;
         return true;
       },
       150, 0, {"font list Data/Fonts/FontList.txt: line 2 (\"Data/Fonts/Missing.ttf\") names no font file for \"Story\""},
       1, true, -1, ""},
  };
  return all;
}

class DamagedBookE2E : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedBookE2E, TheRunEndsAsItShouldNamingTheFileAndTheReasonInAFewLines) {
  const DamageCase& c = GetParam();
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), c.spread, c.page));
  ASSERT_TRUE(rewrite(book.titleFolder(), c.file, c.damage)) << c.file;
  if (!c.alsoRemoved.empty()) {
    ASSERT_TRUE(std::filesystem::remove(book.titleFolder() + "/" + c.alsoRemoved));
  }

  std::vector<Input> input;
  std::vector<int> shots;
  if (c.turnsPage) {
    input = bookrun::tap(80, bookdemo::kNextX, bookdemo::kNextY);
    shots = {70, 110};
  }
  if (c.shownFrame >= 0) shots.push_back(c.shownFrame);
  const bookrun::RunResult r = book.run(c.frames, input, shots);
  const std::string said = r.out + r.err;
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  for (const std::string& part : c.said) EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
  if (c.mostFailureLines != kAnyNumber) {
    const std::string failures = bookrun::failureLines(said);
    EXPECT_LE((std::size_t)std::count(failures.begin(), failures.end(), '\n'), c.mostFailureLines) << failures;
  }
  if (c.turnsPage) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(70, shot));
    EXPECT_EQ(bookrun::pageShown(shot), 0);
    ASSERT_TRUE(book.screenshot(110, shot));
    EXPECT_EQ(bookrun::pageShown(shot), 1) << "Meadow1's next arrow turns the page";
  }
  if (c.shownFrame >= 0) {
    sbtest::Image shot;
    ASSERT_TRUE(book.screenshot(c.shownFrame, shot));
    std::size_t lit = 0;
    for (int y = 0; y < shot.height; y += 4)
      for (int x = 0; x < shot.width; x += 4) lit += bookrun::colourAt(shot, x, y) > 0x202020 ? 1 : 0;
    EXPECT_GT(lit, (std::size_t)(shot.width / 4) * (shot.height / 4) / 2) << "the page shows, not black";
  }
}

INSTANTIATE_TEST_SUITE_P(OneFile, DamagedBookE2E, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
