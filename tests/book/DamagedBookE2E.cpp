// The demo book with one of its files damaged, one run each on its own copy
// of the title folder: the run ends as it should (the book goes on, or the
// title says it could not start), nothing crashes, the output names the file
// and what is wrong with it in a few lines, not one a frame, and where the
// book goes on, it does: it lands on its page, and where the case turns the
// page, a tap on the next arrow a moment after the landing does so.
#include "BookDemo.h"
#include "support/BookRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <chrono>
#include <thread>
#include <memory>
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

// Cut to a fraction of the file, or (negative) to that many bytes.
std::function<bool(std::string&)> cutTo(double fraction) {
  return [fraction](std::string& b) {
    b.resize(fraction < 0 ? std::min(b.size(), (std::size_t)-fraction) : (std::size_t)((double)b.size() * fraction));
    return true;
  };
}

std::function<bool(std::string&)> cutBy(std::size_t bytes) {
  return [bytes](std::string& b) {
    if (b.size() <= bytes) return false;
    b.resize(b.size() - bytes);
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

// The child count of the configuration's leaf node `name` in config.par, set
// to -1 (refused: no such leaf).
std::function<bool(std::string&)> leafChildCountMinusOne(const std::string& name) {
  return [name](std::string& b) {
    const std::size_t at = b.find(stored(name));
    if (at == std::string::npos) return false;
    const std::size_t count = at + 4 + name.size();
    if (count + 4 > b.size() || b.compare(count, 4, std::string(4, '\0')) != 0) return false;
    b.replace(count, 4, std::string(4, '\xFF'));
    return true;
  };
}

// The last letter of the Meadow1 arrow layer's sprite name in MeadowScene.flb:
// the "next" that the layer after it ("SpriteLayer", the back arrow)
// follows directly.
std::size_t meadowArrowSprite(const std::string& b) {
  const std::size_t at = b.find(stored("next") + stored("SpriteLayer") + std::string(1, '\0'), b.find("Meadow1"));
  return at == std::string::npos ? at : at + 4 + 3;
}

// The configuration's ribbon picture for the rope game set to `path`.
std::function<bool(std::string&)> ribbonAt(const std::string& path) {
  return [path](std::string& b) {
    const std::string was = "\"Data/DemoBook/Book/Activities/Art/act_ribbon.png\"";
    const std::size_t at = b.find(was, b.find("name=\"RibbonTexture\""));
    if (at == std::string::npos) return false;
    b.replace(at, was.size(), "\"" + path + "\"");
    return true;
  };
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
  int landsOn = -1;                  // the page the book lands on, shown, not black (-1: not looked for)
  std::string alsoRemoved;           // another file taken out of the copy
  std::string saidOnce = "";         // in the run's output exactly once (empty: not looked for)
  std::string saidAgain = "";        // in the run's output more than once (empty: not looked for)
  // Puts something else at the file's path (a pipe, a folder, a link) in
  // place of changing its bytes; `damage` is then not used.
  std::function<bool(const std::string&)> putInstead = nullptr;
  int storyText = -1;  // the landed page's story text shown (1) or not (0); -1: not looked for
};

constexpr const char kFonts[] = "Data/Fonts/";

// The pages a case lands on (bookrun::pageShown's numbers).
constexpr int kMeadow1 = 0, kRiver1 = 2, kLearn1 = 4, kTale1 = 15;

// The first `from` in the file replaced by `to` (false when there is none).
std::function<bool(std::string&)> replaceFirst(const std::string& from, const std::string& to) {
  return [from, to](std::string& b) {
    const std::size_t at = b.find(from);
    if (at == std::string::npos) return false;
    b.replace(at, from.size(), to);
    return true;
  };
}

// The file's bytes replaced by those of another file of the book.
std::function<bool(std::string&)> replacedBy(const std::string& other) {
  return [other](std::string& b) {
    const char* title = std::getenv("SB_BOOK_TITLE_DIR");
    b = title ? sbtest::readFile(std::string(title) + "/" + other) : std::string();
    return !b.empty();
  };
}

// A pipe, a folder, or a link to `target` at the path.
bool pipeAt(const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; }
bool folderAt(const std::string& path) {
  std::error_code ec;
  return std::filesystem::create_directory(path, ec);
}
std::function<bool(const std::string&)> linkTo(const std::string& target) {
  return [target](const std::string& path) {
    std::error_code ec;
    std::filesystem::create_symlink(target, path, ec);
    return !ec;
  };
}

// Every table offset in a font file's table directory set far beyond its end.
bool hugeTableOffsets(std::string& b) {
  if (b.size() < 12) return false;
  const std::size_t tables = (std::size_t)(unsigned char)b[4] << 8 | (unsigned char)b[5];
  if (b.size() < 12 + 16 * tables) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t at = 12 + 16 * i + 8;
    b[at] = '\x7F';
    b[at + 1] = b[at + 2] = '\xFF';
    b[at + 3] = (char)(i * 16);
  }
  return true;
}

// What the book's sound files are cut to: a WAV file's header and the first
// samples, as a copy stopped early leaves it.
constexpr double kWavHeaderOnly = -64;

// The landing is looked for in a screenshot every other frame from the
// start up to kLandedBy, or on to the turn. The book landed at frame
// kLandsAt when the cases were written; the next arrow is tapped kSettle
// frames after the landing, and the page has turned within kTurnWithin
// frames of the tap.
constexpr int kLandedBy = 120, kLandsAt = 5, kSettle = 30, kTurnWithin = 10;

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
        "property \"StartSpread\" has type code 99",
        "; what was read before it names no book structure (Book.DemoBook.BookStructPath)", "could not start"},
       3, false, -1, std::string(kBook) + "config.xml"},
      // Cut short: the nodes before the cut are kept and the book plays.
      {"ConfigParCutBy4WithoutItsXml", 0, 1, std::string(kBook) + "config.par", cutBy(4), 150, 0,
       {"Error: config Data/DemoBook/config.par is damaged: at byte "}, 1, true, kMeadow1,
       std::string(kBook) + "config.xml"},
      {"ConfigParCutBy40WithoutItsXml", 0, 1, std::string(kBook) + "config.par", cutBy(40), 150, 0,
       {"Error: config Data/DemoBook/config.par is damaged: at byte "}, 1, true, kMeadow1,
       std::string(kBook) + "config.xml"},
      {"ConfigParLeafWithChildCountMinusOne", 0, 1, std::string(kBook) + "config.par",
       leafChildCountMinusOne("Pkg_1"), 150, 0,
       {"Error: config Data/DemoBook/config.par is damaged: at byte ", "node \"Pkg_1\" has a negative count"}, 1,
       true, kMeadow1, std::string(kBook) + "config.xml"},
      // Nothing to start from.
      {"EmptyConfigParWithoutItsXml", 0, 1, std::string(kBook) + "config.par", cutTo(0), 120, 4,
       {"its configuration is damaged (Data/DemoBook/config.par: at byte 0, the file is empty)", "could not start"},
       3, false, -1, std::string(kBook) + "config.xml"},
      {"DamagedLetterTask", 2, 6, std::string(kBook) + "Book/Activities/Letters/l/lower_l.task", cutTo(0.5), 700, 0,
       {"Load task file failed, please check the file name!!\n",
        "letter task Data/DemoBook/Book/Activities/Letters/l/lower_l.task refused: error "},
       4, false, -1, ""},
      {"DamagedPhonemeCache", 0, 1, std::string(kBook) + "Audio/Phonemes_US.sldb", cutTo(0.5), 150, 0,
       {"Sliding Sisi Bin Data/DemoBook/Audio/Phonemes_US.sldb refused: damaged file"}, 2, true, kMeadow1, ""},
      {"DamagedWordCollection", 0, 1, std::string(kBook) + "Words/Collection.dt", cutTo(0.5), 150, 0,
       {"Parsing error.\nError code: ", "Load PLB database failed, please check the file name!!\n",
        "word collection Data/DemoBook/Words/Collection.dt refused: error "},
       3, true, kMeadow1, ""},
      {"DamagedTracingMask", 2, 6, std::string(kBook) + "Book/Activities/Letters/l/lower_l.png", cutTo(0.5), 700, 0,
       {"ISTracing: load mask failed!\n", "mask Data/DemoBook/Book/Activities/Letters/l/lower_l.png refused"}, 3,
       false, -1, ""},
      // The rope game's ribbon picture, named by the configuration, leading
      // out of the title folder by "..", by "\\..\\" and as an absolute path.
      {"RibbonTextureClimbingOutOfTheTitle", 2, 3, std::string(kBook) + "config.xml",
       ribbonAt("Data/DemoBook/../../../outside-title/act_ribbon.png"), 400, 0,
       {"Path \"Data/DemoBook/../../../outside-title/act_ribbon.png\" named by the title's configuration "
        "(Book.DemoBook.Activities.Strandfall.RibbonTexture) refused: it leads out of the title folder"},
       1, false, -1, ""},
      {"RibbonTextureClimbingOutWithBackslashes", 2, 3, std::string(kBook) + "config.xml",
       ribbonAt("Data\\..\\..\\outside-title\\act_ribbon.png"), 400, 0,
       {"Path \"Data\\..\\..\\outside-title\\act_ribbon.png\" named by the title's configuration "
        "(Book.DemoBook.Activities.Strandfall.RibbonTexture) refused: it leads out of the title folder"},
       1, false, -1, ""},
      {"RibbonTextureAtAnAbsolutePath", 2, 3, std::string(kBook) + "config.xml",
       ribbonAt("/outside-title/act_ribbon.png"), 400, 0,
       {"Path \"/outside-title/act_ribbon.png\" named by the title's configuration "
        "(Book.DemoBook.Activities.Strandfall.RibbonTexture) refused: it leads out of the title folder"},
       1, false, -1, ""},
      {"BitFlippedMeadowSceneCache", 0, 1, std::string(kBook) + "Book/MeadowScene.flb", flipAt(meadowArrowSprite, 0x01),
       150, 0,
       {"Scene file Data/DemoBook/Book/MeadowScene.flb refused: damaged (symbol \"Meadow1\", layer \"next\": sprite "
        "\"nexu\" is not in the file)"},
       1, true, kMeadow1, ""},
      {"BitFlippedTaleSceneCache", 4, 1, std::string(kBook) + "Book/TaleScene.flb",
       flipAt([](const std::string& b) { return b.find("TaleSheet.xml"); }, 0x01), 240, 0,
       {"Scene file Data/DemoBook/Book/TaleScene.flb refused: damaged (sprite sheet \"spread\" names no file)"}, 1,
       false, kTale1, ""},
      // A sheet cache is checked against the frames its scenes show.
      {"BitFlippedRiverSheetCache", 1, 1, std::string(kBook) + "Book/Art/RiverSheet.ssb",
       flipAt([](const std::string& b) { return b.find("bgRiver") + 1; }, 0x02), 150, 0,
       {"Sprite sheet Data/DemoBook/Book/Art/RiverSheet.ssb refused: it has no frame \"bgRiver\" (symbol \"River1\", "},
       1, false, kRiver1, ""},
      // Sheet and scene XML that parses into values no page can show, with no
      // cache to read first.
      {"MeadowPhotoSheetWithARegionsWidthMisspelled", 0, 2, std::string(kBook) + "Book/Art/Meadow_photo.xml",
       replaceFirst("Y=\"2\" Width=", "Y=\"2\" Widht="), 150, 0,
       {"Sprite sheet Data/DemoBook/Book/Art/Meadow_photo.xml: frame \"meadow\", region 0 on page 0 (512 x 512): "
        "Width absent; the region is left out"},
       0, false, -1, std::string(kBook) + "Book/Art/Meadow_photo.ssb"},
      {"LearnSheetWithARegionBeyondItsPage", 2, 1, std::string(kBook) + "Book/Art/LearnSheet.xml",
       [](std::string& b) {  // the next arrow's region, wherever the packer put it
         const std::size_t frame = b.find("<Frame Name=\"next\"");
         const std::size_t y = frame == std::string::npos ? frame : b.find(" Y=\"", frame);
         const std::size_t end = y == std::string::npos ? y : b.find('"', y + 4);
         if (end == std::string::npos) return false;
         b.replace(y + 4, end - (y + 4), "99999999999999999999");
         return true;
       },
       150, 0,
       {"Sprite sheet Data/DemoBook/Book/Art/LearnSheet.xml: frame \"next\", region 0 on page 0 (512 x 512): "
        "Y=\"99999999999999999999\" does not fit; the region is left out"},
       0, false, kLearn1, std::string(kBook) + "Book/Art/LearnSheet.ssb"},
      {"RiverSceneWithADamagedDeclarationAndNoCache", 1, 1, std::string(kBook) + "Book/RiverScene.xml",
       replaceFirst("encoding=\"utf-8\"?>", "encoding=\"utf-8?>"), 150, 0,
       {"XML Data/DemoBook/Book/RiverScene.xml refused: its XML declaration is damaged (a quote unpaired)"}, 2, false,
       -1, std::string(kBook) + "Book/RiverScene.flb"},
      // Each damaged file named, not only what it leads to.
      {"LoadingSceneReplacedByAnotherFile", 0, 1, std::string(kBook) + "Loading/Loading.xml",
       replacedBy(std::string(kBook) + "UI/ActivityHud.xml"), 150, 0,
       {"Loading scene Data/DemoBook/Loading/Loading.xml has no scene \"Scene 1\"",
        "Scene file Data/DemoBook/Loading/Loading.xml: its sprite sheet \"hud\" (Data/DemoBook/Loading/HudSheet.xml) "
        "is not loaded"},
       2, true, kMeadow1, std::string(kBook) + "Loading/Loading.flb"},
      {"DamagedTracingInk", 2, 6, std::string(kBook) + "Book/Activities/Art/act_ink.png", cutTo(0.5), 300, 0,
       {"ISTracing: ink Data/DemoBook/Book/Activities/Art/act_ink.png refused",
        "PNG image Data/DemoBook/Book/Activities/Art/act_ink.png refused: ", "ISTracing: OnInitResources() failed!!"},
       3, false, -1, ""},
      // The UI sheet, a 4-4-4-4 picture of the engine's own kind, cut short.
      {"DamagedUiSheetUdi", 0, 1, std::string(kBook) + "UI/HudSheet.udi", cutTo(0.5), 150, 0,
       {"UDI image Data/DemoBook/UI/HudSheet.udi refused: its header gives the file "}, 3, true, kMeadow1, "",
       "UDI image Data/DemoBook/UI/HudSheet.udi refused: "},
      // A page's picture, tried ahead by the loading worker, then loaded:
      // named once.
      {"DamagedPagePictureUdi", 0, 2, std::string(kBook) + "Book/Art/Meadow_photo.udi", cutTo(0.5), 150, 0,
       {"UDI image Data/DemoBook/Book/Art/Meadow_photo.udi refused: its header gives the file "}, 3, false, -1, "",
       "UDI image Data/DemoBook/Book/Art/Meadow_photo.udi refused: "},
      {"DamagedDrawingPicture", 3, 1, "Data/Vro7/MiniGames/DrawAndRecording/M_P1.png", cutTo(-200), 300, 0,
       {"PNG image Data/Vro7/MiniGames/DrawAndRecording/M_P1.png refused: read past the end of the image data"}, 3,
       false, -1, ""},
      {"NarrationCutToItsHeader", 1, 1, std::string(kBook) + "Audio/1_1_Level2_Story_TXT.wav", cutTo(kWavHeaderOnly),
       150, 0, {}, 0, false, kRiver1, "",
       "audio: Data/DemoBook/Audio/1_1_Level2_Story_TXT.wav is damaged: its data chunk declares "},
      // A refused sound is read and named once; the sequencer's line for each
      // play stays.
      {"DamagedActivityPrompt", 2, 6, std::string(kBook) + "Book/Activities/Sounds/act_prompt.wav",
       [](std::string& b) {
         b = std::string("RIFF\0\0\0\0WAVEjunk", 16) + std::string(16, 'j');
         return true;
       },
       300, 0, {}, kAnyNumber, false, -1, "",
       "audio: cannot play Data/DemoBook/Book/Activities/Sounds/act_prompt.wav: ", "Play sound failed act_prompt.wav."},
      {"FontListWithAMissingPair", 0, 1, "Data/Fonts/FontList.txt",
       [](std::string& b) {
         b = "Story\nData/Fonts/Missing.ttf\n" + b;
         return true;
       },
       150, 0, {"font list Data/Fonts/FontList.txt: line 2 (\"Data/Fonts/Missing.ttf\") names no font file for \"Story\""},
       1, true, kMeadow1, ""},
      // A damaged font is named once, by the name its texts ask for, and
      // they get no font, said once: no other font is drawn in its place,
      // and the story text stays empty, said so once. The default font is a
      // link to the list's one, so damaging either damages the default.
      {"DejaVuSansCutInHalf", 0, 1, std::string(kFonts) + "DejaVuSans.ttf", cutTo(0.5), 150, 0,
       {"font Data/Fonts/ZqAndaleSans.ttf refused: its glyph of 'a' is empty: the glyph data is missing or cut short",
        "font Data/Fonts/ZqAndaleSans.ttf cannot be used: its texts are not shown",
        "has no font: its words are not shown"},
       2, true, kMeadow1, "", "font Data/Fonts/ZqAndaleSans.ttf refused: ", "", nullptr, 0},
      {"DejaVuSansWithHugeTableOffsets", 0, 1, std::string(kFonts) + "DejaVuSans.ttf", hugeTableOffsets, 150, 0,
       {"font Data/Fonts/ZqAndaleSans.ttf refused: damaged or not a font (FreeType error 2)"}, 2, true, kMeadow1, "",
       "font Data/Fonts/ZqAndaleSans.ttf refused: ", "", nullptr, 0},
      {"DefaultFontCutInHalf", 0, 1, std::string(kFonts) + "ZqAndaleSans.ttf", cutTo(0.5), 150, 0,
       {"font Data/Fonts/ZqAndaleSans.ttf refused: its glyph of 'a' is empty: the glyph data is missing or cut short",
        "font Data/Fonts/ZqAndaleSans.ttf cannot be used: its texts are not shown",
        "has no font: its words are not shown"},
       1, true, kMeadow1, "", "font Data/Fonts/ZqAndaleSans.ttf refused: ", "", nullptr, 0},
      {"DefaultFontWithHugeTableOffsets", 0, 1, std::string(kFonts) + "ZqAndaleSans.ttf", hugeTableOffsets, 150, 0,
       {"font Data/Fonts/ZqAndaleSans.ttf refused: damaged or not a font (FreeType error 2)",
        "font Data/Fonts/ZqAndaleSans.ttf cannot be used: its texts are not shown"},
       1, true, kMeadow1, "", "font Data/Fonts/ZqAndaleSans.ttf refused: ", "", nullptr, 0},
      {"DefaultFontAFolder", 0, 1, std::string(kFonts) + "ZqAndaleSans.ttf", nullptr, 150, 0,
       {"font Data/Fonts/ZqAndaleSans.ttf refused: it is a folder",
        "font Data/Fonts/ZqAndaleSans.ttf cannot be used: its texts are not shown"},
       1, true, kMeadow1, "", "font Data/Fonts/ZqAndaleSans.ttf refused: ", "", folderAt, 0},
      // The reading path replaced by another file, or with a node's id
      // beyond any number: the page turns' own lines stay, the file is named.
      {"ReadingPathReplacedByAnotherFile", 0, 1, std::string(kBook) + "Book/flow.xml",
       replacedBy(std::string(kBook) + "Book/book.xml"), 150, 0,
       {"[BranchPath] Reading path Data/DemoBook/Book/flow.xml refused: it has no <FlowChart> element (its root is "
        "<Book>)",
        "Could not goto Page 0 , The Page Was Not in Flowchart. Go to the first page instead."},
       1, false, -1, ""},
      {"ReadingPathWithAHugeNodeId", 0, 1, std::string(kBook) + "Book/flow.xml",
       replaceFirst("Id=\"4\"", "Id=\"99999999999999999999\""), 150, 0,
       {"[BranchPath] Node 3 links to the missing node 4 (reading path Data/DemoBook/Book/flow.xml); the path ends "
        "there"},
       0, true, kMeadow1, ""},
      // The title's metadata damaged, or a link to an endless device.
      {"MetaInfoWithAProductIdNoNumber", 0, 1, "MetaInfo.txt", replaceFirst("ProductId 4711", "ProductId 47x1"), 150,
       0, {"/MetaInfo.txt refused: its ProductId \"47x1\" is not a number of 32 bits"}, 1, true, kMeadow1, "",
       "MetaInfo.txt refused: "},
      {"MetaInfoWithoutItsVersion", 0, 1, "MetaInfo.txt", replaceFirst("PackageVersion", "# PackageVersion"), 150, 0,
       {"/MetaInfo.txt refused: it has no PackageVersion"}, 1, true, kMeadow1, "", "MetaInfo.txt refused: "},
      {"MetaInfoLinkedToDevZero", 0, 1, "MetaInfo.txt", nullptr, 150, 0,
       {"/MetaInfo.txt refused: where it really leads (links followed) is not inside the title folder"}, 1, true, kMeadow1, "", "MetaInfo.txt refused: ", "",
       linkTo("/dev/zero")},
      // A pipe or a folder at a cache's name (refused at the door), or at the
      // name of the XML a cache that reads stands for: named once, and the
      // other form read.
      {"MeadowSheetCacheAPipe", 0, 1, std::string(kBook) + "Book/Art/MeadowSheet.ssb", nullptr, 150, 0,
       {"File \"Data/DemoBook/Book/Art/MeadowSheet.ssb\" refused: it is a pipe"}, 1, true,
       kMeadow1, "", "MeadowSheet.ssb\" refused: ", "", pipeAt},
      {"MeadowSheetXmlAFolder", 0, 1, std::string(kBook) + "Book/Art/MeadowSheet.xml", nullptr, 150, 0,
       {"Sprite sheet Data/DemoBook/Book/Art/MeadowSheet.xml refused: it is a folder, not a regular file; its cache "
        "Data/DemoBook/Book/Art/MeadowSheet.ssb is read"},
       1, true, kMeadow1, "", "MeadowSheet.xml refused: ", "", folderAt},
      {"MeadowSceneCacheAPipe", 0, 1, std::string(kBook) + "Book/MeadowScene.flb", nullptr, 150, 0,
       {"File \"Data/DemoBook/Book/MeadowScene.flb\" refused: it is a pipe"}, 1, true,
       kMeadow1, "", "MeadowScene.flb\" refused: ", "", pipeAt},
      {"HudSceneXmlAFolder", 0, 1, std::string(kBook) + "UI/HUD_Mini.flx", nullptr, 150, 0,
       {"Scene file Data/DemoBook/UI/HUD_Mini.flx refused: it is a folder, not a regular file; its cache "
        "Data/DemoBook/UI/HUD_Mini.flb is read"},
       1, true, kMeadow1, "", "HUD_Mini.flx refused: ", "", folderAt},
      {"NarrationCuesCacheAFolder", 0, 1, std::string(kBook) + "Audio/Narration.cub", nullptr, 150, 0,
       {"File \"Data/DemoBook/Audio/Narration.cub\" refused: it is a folder"}, 1,
       true, kMeadow1, "", "Narration.cub\" refused: ", "", folderAt},
      {"NarrationCuesXmlAPipe", 0, 1, std::string(kBook) + "Audio/Narration.xml", nullptr, 150, 0,
       {"SoundCues: cue file Data/DemoBook/Audio/Narration.xml refused: it is a pipe, not a regular file; its cache "
        "Data/DemoBook/Audio/Narration.cub is read"},
       1, true, kMeadow1, "", "Narration.xml refused: ", "", pipeAt},
      {"PhonemeCacheAPipe", 0, 1, std::string(kBook) + "Audio/Phonemes_US.sldb", nullptr, 150, 0,
       {"File \"Data/DemoBook/Audio/Phonemes_US.sldb\" refused: it is a pipe"}, 1,
       true, kMeadow1, "", "Phonemes_US.sldb\" refused: ", "", pipeAt},
  };
  return all;
}

// A player of its own for case `c`, with the case's damaged copy of the
// title; empty, or what went wrong.
std::string damagedCopy(BookRun& book, const DamageCase& c) {
  if (!bookrun::titleStartingAt(book.work(), c.spread, c.page)) return "no copy of the title";
  if (c.putInstead) {
    const std::string path = book.titleFolder() + "/" + c.file;
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) || !c.putInstead(path)) return "could not put something else at " + c.file;
  } else if (!rewrite(book.titleFolder(), c.file, c.damage)) {
    return "could not damage " + c.file;
  }
  std::error_code ec;
  if (!c.alsoRemoved.empty() && !std::filesystem::remove(book.titleFolder() + "/" + c.alsoRemoved, ec))
    return "could not remove " + c.alsoRemoved;
  return "";
}

// The first of `frames` (in order) whose screenshot from the last run shows
// `page`, -1 when none does.
int firstShowing(const BookRun& book, const std::vector<int>& frames, int page) {
  sbtest::Image shot;
  for (int f : frames)
    if (book.screenshot(f, shot) && bookrun::pageShown(shot) == page) return f;
  return -1;
}

// Whether the story text's box of the landed page shows letters: dark
// pixels on its light ground.
bool storyTextShown(const sbtest::Image& shot) {
  std::size_t dark = 0;
  for (int y = 36; y < 74; ++y)
    for (int x = 20; x < 440; ++x) dark += bookrun::colourAt(shot, x, y) < 0x606060 ? 1 : 0;
  return dark > 50;
}

// Whether most of a screenshot is lit: a page, not black.
bool lit(const sbtest::Image& shot) {
  std::size_t n = 0;
  for (int y = 0; y < shot.height; y += 4)
    for (int x = 0; x < shot.width; x += 4) n += bookrun::colourAt(shot, x, y) > 0x202020 ? 1 : 0;
  return n > (std::size_t)(shot.width / 4) * (shot.height / 4) / 2;
}

class DamagedBookE2E : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedBookE2E, TheRunEndsAsItShouldNamingTheFileAndTheReasonInAFewLines) {
  const DamageCase& c = GetParam();
  // The tap follows the landing: placed for where the book landed when the
  // case was written, the run is made again by a new player, the tap moved,
  // when the book lands elsewhere (the virtual clock makes each run the
  // same).
  std::unique_ptr<BookRun> book;
  bookrun::RunResult r;
  std::vector<int> shots;
  int landed = -1, tapped = -1, frames = c.frames;
  for (int landsAt = kLandsAt, runs = 0; runs < 2; ++runs) {
    book = std::make_unique<BookRun>();
    ASSERT_EQ(damagedCopy(*book, c), "");
    std::vector<Input> input;
    shots.clear();
    if (c.turnsPage) {
      tapped = landsAt + kSettle;
      input = bookrun::tap(tapped, bookdemo::kNextX, bookdemo::kNextY);
      frames = std::max(c.frames, tapped + kTurnWithin + 1);
    }
    if (c.landsOn >= 0)
      for (int f = 1; f <= std::max(kLandedBy, tapped + kTurnWithin); f += 2) shots.push_back(f);
    if (c.landsOn >= 0 && !c.turnsPage) shots.push_back(frames - 1);
    r = book->run(frames, input, shots);
    landed = c.landsOn >= 0 ? firstShowing(*book, shots, c.landsOn) : -1;
    if (!c.turnsPage || landed < 0 || landed == landsAt) break;
    std::printf("the book landed at frame %d, not %d: the tap moves with it and the run is made again\n", landed,
                landsAt);
    landsAt = landed;
  }
  const std::string said = r.out + r.err;
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  for (const std::string& part : c.said) EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
  if (!c.saidOnce.empty()) {
    EXPECT_EQ(sbtest::count(said, c.saidOnce), 1) << c.saidOnce << "\n" << said;
  }
  if (!c.saidAgain.empty()) {
    EXPECT_GE(sbtest::count(said, c.saidAgain), 2) << c.saidAgain << "\n" << said;
  }
  if (c.mostFailureLines != kAnyNumber) {
    const std::string failures = bookrun::failureLines(said);
    EXPECT_LE((std::size_t)std::count(failures.begin(), failures.end(), '\n'), c.mostFailureLines) << failures;
  }
  if (c.landsOn < 0) return;
  ASSERT_GE(landed, 0) << "no screenshot shows the book landed on page " << c.landsOn;
  sbtest::Image shot;
  ASSERT_TRUE(book->screenshot(landed, shot));
  EXPECT_TRUE(lit(shot)) << "the page shows, not black, as it lands at frame " << landed;
  if (c.storyText >= 0) {
    EXPECT_EQ(storyTextShown(shot), c.storyText == 1) << "the story text as the page lands at frame " << landed;
  }
  if (!c.turnsPage) {
    ASSERT_TRUE(book->screenshot(frames - 1, shot));
    EXPECT_EQ(bookrun::pageShown(shot), c.landsOn) << "the page stays";
    EXPECT_TRUE(lit(shot)) << "the page shows, not black, at the run's end";
    return;
  }
  // The landed page stays until the tap, which turns it.
  ASSERT_LT(landed, tapped) << "the tap came before the landing";
  for (int f : shots) {
    if (f < landed || f > tapped) continue;
    ASSERT_TRUE(book->screenshot(f, shot));
    EXPECT_EQ(bookrun::pageShown(shot), c.landsOn) << "frame " << f << ", before the tap at " << tapped;
  }
  const int turned = firstShowing(*book, shots, c.landsOn + 1);
  EXPECT_GT(turned, tapped) << "Meadow1's next arrow turns the page";
  EXPECT_LE(turned, tapped + kTurnWithin) << "Meadow1's next arrow turns the page";
}

INSTANTIATE_TEST_SUITE_P(OneFile, DamagedBookE2E, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The rope game's ribbon picture turned into a link: to a file elsewhere in
// the title folder it is the picture as before; to a copy outside, it is
// refused, named, and the page plays on without it.
TEST(DamagedBookLinks, ALinkInsideTheTitleFolderWorksAndOneLeadingOutIsRefusedNamed) {
  namespace fs = std::filesystem;
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), 2, 3));
  const fs::path art = fs::path(book.titleFolder()) / kBook / "Book/Activities/Art";
  const fs::path outside = fs::path(book.work()) / "outside-title";
  fs::create_directories(art / "Kept");
  fs::create_directories(outside);
  fs::copy_file(art / "act_ribbon.png", outside / "act_ribbon.png");
  fs::rename(art / "act_ribbon.png", art / "Kept/act_ribbon.png");
  const std::string ribbon = "Data/DemoBook/Book/Activities/Art/act_ribbon.png";

  fs::create_symlink("Kept/act_ribbon.png", art / "act_ribbon.png");
  bookrun::RunResult r = book.run(400, {}, {});
  std::string said = r.out + r.err;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(said.find("act_ribbon.png"), std::string::npos) << said;  // loaded, nothing said of it
  EXPECT_EQ(said.find("refused"), std::string::npos) << said;

  fs::remove(art / "act_ribbon.png");
  fs::create_symlink(outside / "act_ribbon.png", art / "act_ribbon.png");
  r = book.run(400, {}, {});
  said = r.out + r.err;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  // Refused by the door as the picture is opened, named with the reason.
  EXPECT_NE(said.find("File \"" + ribbon +
                      "\" refused: where it really leads (links followed) is not inside the title folder"),
            std::string::npos)
      << said;
  const std::string failures = bookrun::failureLines(said);
  EXPECT_EQ(std::count(failures.begin(), failures.end(), '\n'), 1) << failures;
}

// A run of `frames` frames, bounded: a run still going after `seconds` (its
// title hung on a file) is killed, and its exit code is then 137.
bookrun::RunResult boundedRun(BookRun& book, int frames, int seconds) {
  const int pid = book.start({{frames, "exit"}}, {});
  if (pid <= 0) return {};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  siginfo_t info{};
  for (;;) {
    info.si_pid = 0;
    if (::waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid) break;
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return book.stop(pid);
}

struct DoorCase {
  const char* name;
  int spread, page, frames;
  std::string file;  // made a pipe, or a link to a copy outside the title folder
  std::string said;  // the line naming it
  int exitCode;
};
void PrintTo(const DoorCase& c, std::ostream* os) { *os << c.name; }

constexpr int kHangsAfter = 180;  // seconds: a sanitizer run on a busy machine starts well within it

// The title's files made pipes: each is refused at once and named, never
// waited on; the title goes on, or says it cannot start.
const std::vector<DoorCase>& pipeCases() {
  static const std::vector<DoorCase> all = {
      {"AppName", 0, 1, 60, "Data/AppName.txt",
       "File \"Data/AppName.txt\" refused: it is a pipe, not a regular file", 4},
      {"Narration", 1, 1, 150, std::string(kBook) + "Audio/1_1_Level2_Story_TXT.wav",
       "audio: cannot play Data/DemoBook/Audio/1_1_Level2_Story_TXT.wav: it is a pipe, not a regular file", 0},
      {"DefaultFont", 0, 1, 60, "Data/Fonts/ZqAndaleSans.ttf",
       "font Data/Fonts/ZqAndaleSans.ttf refused: it is a pipe, not a regular file", 0},
  };
  return all;
}

class DamagedBookPipes : public ::testing::TestWithParam<DoorCase> {};

TEST_P(DamagedBookPipes, APipeUnderAFilesNameIsRefusedAtOnceAndNamed) {
  const DoorCase& c = GetParam();
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), c.spread, c.page));
  const std::string path = book.titleFolder() + "/" + c.file;
  ASSERT_TRUE(std::filesystem::remove(path));
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const bookrun::RunResult r = boundedRun(book, c.frames, kHangsAfter);
  const std::string said = r.out + r.err;
  ASSERT_NE(r.exitCode, 137) << "the title hung on the pipe " << c.file << "\n" << said;
  EXPECT_EQ(r.exitCode, c.exitCode) << said;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_NE(said.find(c.said), std::string::npos) << c.said << "\n" << said;
}

INSTANTIATE_TEST_SUITE_P(OneFile, DamagedBookPipes, ::testing::ValuesIn(pipeCases()),
                         [](const ::testing::TestParamInfo<DoorCase>& info) { return std::string(info.param.name); });

// The title's files made links to a copy outside the title folder: none is
// read; each is refused and named.
const std::vector<DoorCase>& linkCases() {
  static const std::vector<DoorCase> all = {
      {"DefaultFont", 0, 1, 60, "Data/Fonts/ZqAndaleSans.ttf",
       "font Data/Fonts/ZqAndaleSans.ttf refused: where it really leads (links followed) is not inside the title "
       "folder",
       0},
      {"AppInfo", 0, 1, 60, "AppInfo.json",
       "AppInfo.json: where it really leads (links followed) is not inside the title folder", 4},
      {"MetaInfo", 0, 1, 60, "MetaInfo.txt",
       "MetaInfo.txt refused: where it really leads (links followed) is not inside the title folder", 0},
  };
  return all;
}

class DamagedBookLinksOut : public ::testing::TestWithParam<DoorCase> {};

TEST_P(DamagedBookLinksOut, AFileLinkedOutsideIsRefusedAndNamed) {
  namespace fs = std::filesystem;
  const DoorCase& c = GetParam();
  BookRun book;
  ASSERT_TRUE(bookrun::titleStartingAt(book.work(), c.spread, c.page));
  const fs::path path = book.titleFolder() + "/" + c.file;
  const fs::path outside = fs::path(book.work()) / "outside-title" / path.filename();
  fs::create_directories(outside.parent_path());
  fs::copy_file(path, outside);
  fs::remove(path);
  fs::create_symlink(outside, path);
  const bookrun::RunResult r = boundedRun(book, c.frames, kHangsAfter);
  const std::string said = r.out + r.err;
  EXPECT_EQ(r.exitCode, c.exitCode) << said;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_NE(said.find(c.said), std::string::npos) << c.said << "\n" << said;
}

INSTANTIATE_TEST_SUITE_P(OneFile, DamagedBookLinksOut, ::testing::ValuesIn(linkCases()),
                         [](const ::testing::TestParamInfo<DoorCase>& info) { return std::string(info.param.name); });

}  // namespace
