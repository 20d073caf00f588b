// The read-aloud content of pages Meadow1, River1 and the story's end (the
// pages of spread "Tale"): the spoken narration
// (each word said by espeak-ng, trimmed and joined by sox, so every word's
// narration time is known exactly), the story texts as ".stb" with those
// times, the cue files of the narration and the dictionary descriptions
// (the narration also in the binary ".cub"; the tapped words' cues, in the
// third XML dialect, come from Words.cpp), the picture
// dictionary's entry, popup scene and picture, and River1's three reading
// levels with the buttons that switch between them.
//
// Meadow1 reads only when asked (its read button, or the HUD's read
// button), so a child can tap its dictionary word "Fox", or turn the page,
// at once; River1 reads its level's text aloud when it opens and again
// after a level change; the story's end reads each page as it opens.
#include "BookDemo.h"
#include "Loudness.h"
#include "tools/soundgen/SoundWriters.h"
#include "tools/stbmake/StbSource.h"

#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

extern char** environ;

namespace bookdemo {

namespace {

namespace fs = std::filesystem;

const char kAudio[] = "Data/DemoBook/Audio/";
const char kLanguages[] = "Data/DemoBook/Languages/";
// Beside the UI sheet its pictures are frames of.
const char kDictionaryScene[] = "Data/DemoBook/UI/VisualDictionary.xml";

// Where a page's story text sits on the page (scene coordinates).
const int kTextX = kStoryTextX, kTextY = kStoryTextY, kTextWidth = 432, kTextHeight = 90;

struct StoryPlan {
  std::string id;         // story-text key
  std::string text;       // the words, blank-separated
  std::string attributes; // per word, ';'-separated
  std::string narration;  // narration cue name; empty: not read aloud
};

const char kDictionaryWord[] = "Fox";
const char kDescription[] = "A fox is a wild dog with a bushy tail.";

// The reading levels' names: the middle of each narration cue's name
// ("<spread>_<page>_<level name>_Story_TXT") and the usage log's names.
const char* const kLevelNames[] = {"Level1", "Level2", "Level3"};
std::string levelName(int level) { return kLevelNames[level - 1]; }

// The story's end: the pages of spread "Tale" (its index in the book), each
// read aloud as it opens, the same text at every level.
const int kTaleSpread = 4;
const char* const kTaleTexts[] = {"At the sea the duck finds a red boat.", "Fox wakes up and runs to the sea.",
                                  "Fox and the duck sail home. The end."};

std::vector<StoryPlan> storyPlans() {
  std::vector<StoryPlan> plans;
  for (int level = 1; level <= 3; ++level)
    plans.push_back({"0_1_L" + std::to_string(level) + "_Story", "Fox naps in the green meadow.", "VD:True",
                     "0_1_" + levelName(level) + "_Story_TXT"});
  const char* river[] = {"The duck swims.", "The duck swims down the river.",
                         "The brown duck swims to the sea."};
  for (int level = 1; level <= 3; ++level)
    plans.push_back({"1_1_L" + std::to_string(level) + "_Story", river[level - 1], "",
                     "1_1_" + levelName(level) + "_Story_TXT"});
  for (int page = 1; page <= 3; ++page) {
    const std::string at = std::to_string(kTaleSpread) + "_" + std::to_string(page) + "_";
    for (int level = 1; level <= 3; ++level)
      plans.push_back({at + "L" + std::to_string(level) + "_Story", kTaleTexts[page - 1], "",
                       at + levelName(level) + "_Story_TXT"});
  }
  return plans;
}

std::string lowered(std::string text) {
  for (char& c : text) c = (char)std::tolower((unsigned char)c);
  return text;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Runs a program with its arguments (no shell); true when it exits with 0.
bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "bookdemo: cannot start %s\n", argv[0]);
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bookdemo: %s failed\n", argv[0]);
    return false;
  }
  return true;
}

// Seconds of sound in a WAV file made by sox: its frames over its rate.
// Negative when the file is not a readable sound file.
double wavSeconds(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return -1;
  sf_close(file);
  return info.samplerate > 0 ? (double)info.frames / info.samplerate : -1;
}

// One word spoken, without the silence espeak-ng puts around it, followed
// by a short pause: the pieces a narration is joined from.
bool speakWord(const std::string& word, const std::string& out, const std::string& scratch) {
  const std::string raw = scratch + "/raw.wav";
  return run({"espeak-ng", "-v", "en-us", "-s", "160", "-w", raw, word}) &&
         run({"sox", raw, "-r", "22050", "-c", "1", "-b", "16", out, "silence", "1", "0.02", "1%", "reverse",
              "silence", "1", "0.02", "1%", "reverse", "pad", "0.02", "0.08"});
}

std::string times(const std::vector<double>& ends) {
  std::string s;
  char buf[32];
  for (double t : ends) {
    std::snprintf(buf, sizeof buf, "%s%.3f", s.empty() ? "" : ";", t);
    s += buf;
  }
  return s;
}

std::string stbEntry(const std::string& id, const std::string& text, const std::string& attributes,
                     const std::string& narrationTimes, bool placed) {
  std::string s = "[" + id + "]\ntext = " + text + "\n";
  if (!attributes.empty()) s += "attributes = " + attributes + "\n";
  if (!narrationTimes.empty()) s += "times = " + narrationTimes + "\n";
  if (placed)
    s += "geometry = X:" + std::to_string(kTextX) + ", Y:" + std::to_string(kTextY) +
         ", Width:" + std::to_string(kTextWidth) + ", Height:" + std::to_string(kTextHeight) + "\n";
  return s;
}

bool writeStb(const std::string& path, const std::string& source) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (!stbsource::compile(source, bytes, error)) {
    std::fprintf(stderr, "bookdemo: story texts of %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// ---- the cue files --------------------------------------------------------

struct Cue {
  std::string name;
  std::string file;
};

// Dialect of "Sequence" elements with typed nodes.
std::string sequenceDialect(const std::vector<Cue>& cues) {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Cues Old_Fmt=\"1\">\n";
  for (const Cue& c : cues)
    x += "  <Sequence Name=\"" + c.name + "\"><SeqNode Type=\"Audio\" FilePath=\"" + c.file +
         "\" Volume=\"100\"/></Sequence>\n";
  return x + "</Cues>\n";
}

// Dialect of "SoundCue" elements.
std::string soundCueDialect(const std::vector<Cue>& cues) {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Cues>\n";
  for (const Cue& c : cues)
    x += "  <SoundCue SoundCueName=\"" + c.name + "\" SequenceName=\"" + c.name + "\"><SoundNode FilePath=\"" +
         c.file + "\" Volume=\"100\"/></SoundCue>\n";
  return x + "</Cues>\n";
}

// ---- the pages -----------------------------------------------------------

std::string storyLayer(const std::string& name) {
  return "<StoryTextLayer Name=\"" + name + "\" KeyFrameCount=\"1\" Duration=\"1\"><Key StartTime=\"0\" "
         "Duration=\"1\" Width=\"" + std::to_string(kTextWidth) + "\" Height=\"" + std::to_string(kTextHeight) +
         "\" Size=\"20\" Color=\"000000\" Format=\"left\"/></StoryTextLayer>";
}

// The story text's layers, one per level, named for the page's number in
// its spread ("P<page>L<level>"), and a white card behind them, so the words
// read on any backdrop.
void addStoryLayers(SpreadLayout& spread, const std::string& page, int pageNumber = 1) {
  SceneLayout* scene = spread.sceneFile.scene(page);
  if (!scene) return;
  std::vector<std::string> layers;
  for (int level = 1; level <= 3; ++level)
    layers.push_back(storyLayer("P" + std::to_string(pageNumber) + "L" + std::to_string(level)));
  // A plain colour: a small frame of the spread's sheet scaled to the card.
  spread.sheet.add("textcard", Picture(2, 2, 0xFFFFFF, 230));
  layers.push_back(sheetLayer("textcard", kSpreadSheet, "textcard", kTextX - 8, kTextY - 8, 1.0,
                              "ScaleX=\"" + std::to_string((kTextWidth + 16) / 2) + "\" ScaleY=\"" +
                                  std::to_string((kTextHeight + 16) / 2) + "\""));
  scene->layers.insert(scene->layers.begin(), layers.begin(), layers.end());
}

void addLevelButtons(Book& book, SpreadLayout& spread, PageLayout& page) {
  SceneLayout* scene = spread.sceneFile.scene(page.name());
  if (!scene) return;
  const std::uint32_t colours[] = {0xE05050, 0xE0A030, 0x50A050};
  for (int level = 1; level <= 3; ++level) {
    const std::string name = "level" + std::to_string(level);
    Picture button(kLevelButtonSize, kLevelButtonSize, 0, 0);
    button.disc(kLevelButtonSize / 2, kLevelButtonSize / 2, kLevelButtonSize / 2 - 1, colours[level - 1]);
    for (int dot = 0; dot < level; ++dot) button.disc(10 + 10 * dot, kLevelButtonSize / 2, 3, 0xFFFFFF);
    spread.sheet.add(name, button);
    spread.sceneFile.sprites.push_back(touchSheetSprite(name, kSpreadSheet, name, kLevelButtonSize, kLevelButtonSize));
    scene->layers.insert(scene->layers.begin(),
                         spriteLayer(name, name, LevelButtonX(level), kLevelButtonY));
  }
  // The chosen level's button stands in a white ring (Levels.lua shows the
  // ring of the book's reading level): under the buttons, so their touches
  // stay theirs.
  Picture ring(kLevelButtonSize + 2 * kLevelRing, kLevelButtonSize + 2 * kLevelRing, 0, 0);
  const int c = kLevelButtonSize / 2 + kLevelRing;
  ring.disc(c, c, c - 1, 0xFFFFFF);
  ring.disc(c, c, kLevelButtonSize / 2 - 1, 0, 0);
  spread.sheet.add("levelRing", ring);
  const auto buttons = std::find_if(scene->layers.begin(), scene->layers.end(), [](const std::string& l) {
    return l.rfind("<SpriteLayer Name=\"level", 0) == 0;
  });
  std::vector<std::string> rings;
  for (int level = 1; level <= 3; ++level) {
    const std::string name = "levelMark" + std::to_string(level);
    spread.sceneFile.sprites.push_back("<Sprite Name=\"" + name + "\" Duration=\"1\"><Layers LayerCount=\"1\">" +
                                       sheetLayer("face", kSpreadSheet, "levelRing", 0, 0) + "</Layers></Sprite>");
    rings.push_back(spriteLayer(name, name, LevelButtonX(level) - kLevelRing, kLevelButtonY - kLevelRing));
  }
  scene->layers.insert(buttons + 3, rings.begin(), rings.end());
  page.addScript("Levels", "Scripts/Levels.lua");
}

// A button that reads the page on request; the page's script keeps it from
// reading by itself.
void addReadButton(Book& book, SpreadLayout& spread, PageLayout& page) {
  SceneLayout* scene = spread.sceneFile.scene(page.name());
  if (!scene) return;
  Picture button(kReadButtonSize, kReadButtonSize, 0, 0);
  button.disc(kReadButtonSize / 2, kReadButtonSize / 2, kReadButtonSize / 2 - 1, 0x3070C0);
  // A "play" triangle pointing right.
  for (int y = 10; y <= 30; ++y) button.fill(14, y, std::min(y - 10, 30 - y) * 3 / 2 + 1, 1, 0xFFFFFF);
  spread.sheet.add("read", button);
  spread.sceneFile.sprites.push_back(touchSheetSprite("read", kSpreadSheet, "read", kReadButtonSize, kReadButtonSize));
  addUnderStoryText(*scene, spriteLayer("read", "read", kReadButtonX, kReadButtonY));
  page.addScript("ReadOnRequest", "Scripts/ReadOnRequest.lua");
}

// The dictionary's fox, 96 x 72: sitting, seen from the side and looking
// right, with what makes it a fox: tall pointed ears, a long pointed snout
// with a black nose, a white chin and chest, black feet and a long bushy
// tail with a white tip lying on the ground behind it.
Picture dictionaryFox() {
  constexpr std::uint32_t fur = 0xE07020, edge = 0x8C3C10, white = 0xFFFFFF, black = 0x281E14;
  Picture p(96, 72, 0, 0);
  // The tail, outlined so that it stands apart from the body.
  p.ellipse(20, 62, 20, 9, edge);
  p.ellipse(20, 62, 18, 7, fur);
  p.ellipse(5, 62, 5, 6, white);
  // The haunch and the chest, then the front legs' black feet.
  p.ellipse(40, 50, 20, 17, edge);
  p.ellipse(40, 50, 18, 15, fur);
  p.ellipse(58, 42, 11, 18, fur);
  p.ellipse(63, 44, 5, 12, white);
  for (int x : {52, 60}) {
    p.fill(x, 52, 6, 16, fur);
    p.fill(x - 1, 64, 8, 6, black);
  }
  p.ellipse(34, 66, 8, 4, black);  // the hind foot
  // The head: the ears, the skull, the snout (white below), the nose, the eye.
  p.triangle(52, 16, 61, 12, 54, 0, fur);
  p.triangle(55, 13, 59, 12, 55, 4, black);
  p.triangle(60, 12, 69, 13, 66, 0, fur);
  p.triangle(63, 12, 67, 12, 66, 4, black);
  p.disc(62, 20, 11, fur);
  p.triangle(64, 13, 66, 29, 90, 24, fur);
  p.triangle(60, 25, 88, 26, 66, 31, white);
  p.disc(88, 24, 3, black);
  p.ellipse(67, 18, 2, 3, black);
  return p;
}

// The pictures of the story's end, under its text: the sea, the red boat,
// the fox and the duck, as far as each page has come.
void addTalePictures(SpreadLayout& spread, const std::string& page, int step) {
  SceneLayout* scene = spread.sceneFile.scene(page);
  if (!scene) return;
  Picture sea(8, 8, 0x2C6CB0);
  Picture sun(40, 40, 0, 0);
  sun.disc(20, 20, 18, 0xF0C030);
  Picture boat(96, 48, 0, 0);
  boat.fill(8, 28, 80, 16, 0xC03028);
  boat.fill(46, 2, 4, 26, 0x604020);
  for (int y = 4; y < 26; ++y) boat.fill(50, y, (y - 4) * 3 / 2, 1, 0xF8F8F0);
  // The story's fox is the dictionary's, two thirds its size.
  const Picture fox = dictionaryFox().shrunk(kTaleFoxW, kTaleFoxH);
  Picture duck(36, 30, 0, 0);
  duck.disc(16, 20, 10, 0xA07040);
  duck.disc(26, 10, 7, 0x2E8B57);
  duck.fill(32, 9, 4, 3, 0xF0A020);
  spread.sheet.add("taleSea", sea);
  spread.sheet.add("taleSun", sun);
  spread.sheet.add("taleBoat", boat);
  spread.sheet.add("taleFox", fox);
  spread.sheet.add("taleDuck", duck);
  const double length = scene->duration;
  std::vector<std::string> layers;
  // Sitting in the boat at the end; on the shore and on the water before.
  if (step >= 2) layers.push_back(sheetLayer("fox", kSpreadSheet, "taleFox", kTaleFoxX[step - 2], kTaleFoxY[step - 2], length));
  layers.push_back(sheetLayer("duck", kSpreadSheet, "taleDuck", step == 3 ? 262 : 150, step == 3 ? 176 : 208, length));
  layers.push_back(sheetLayer("boat", kSpreadSheet, "taleBoat", step == 3 ? 210 : 260, 190, length));
  layers.push_back(sheetLayer("sun", kSpreadSheet, "taleSun", 380, 140, length));
  layers.push_back(sheetLayer("sea", kSpreadSheet, "taleSea", 0, 224, length, "ScaleX=\"60\" ScaleY=\"6\""));
  // Over the backdrop, under the arrows, the title and the text.
  std::size_t at = scene->layers.size();
  for (std::size_t i = 0; i < scene->layers.size(); ++i)
    if (scene->layers[i].find("Name=\"band\"") != std::string::npos) at = i;
  scene->layers.insert(scene->layers.begin() + (std::ptrdiff_t)at, layers.begin(), layers.end());
}

// ---- the picture dictionary ------------------------------------------------

std::string labelled(const std::string& name, const std::vector<std::pair<std::string, double>>& labels,
                     const std::string& layers, int layerCount) {
  double total = 0;
  std::string frames;
  for (const auto& [label, seconds] : labels) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "<Frame Name=\"%s\" StartTime=\"%.2f\" Duration=\"%.2f\"/>", label.c_str(), total,
                  seconds);
    frames += buf;
    total += seconds;
  }
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.2f", total);
  return "<Sprite Name=\"" + name + "\" Duration=\"" + duration + "\"><NamedFrames KeyFrameCount=\"" +
         std::to_string(labels.size()) + "\">" + frames + "</NamedFrames><Layers LayerCount=\"" +
         std::to_string(layerCount) + "\">" + layers + "</Layers></Sprite>";
}

std::string boxLayer(int w, int h, double seconds) {
  char d[32];
  std::snprintf(d, sizeof d, "%.2f", seconds);
  return std::string("<BoundingBoxLayer Name=\"box\" KeyFrameCount=\"1\" Duration=\"") + d +
         "\"><Key StartTime=\"0\" Duration=\"" + d + "\" BoxWidth=\"" + std::to_string(w) + "\" BoxHeight=\"" +
         std::to_string(h) + "\"/></BoundingBoxLayer>";
}

// The popup's pictures are frames of the UI sheet, drawn under its words:
// over a page they join the HUD's run, and its two texts (in one font) draw
// from one glyph page. The card is two plain colours scaled to it (its face
// and the band along its top).
const char* const kDictionarySheet = kUiSheet;

void addDictionary(Book& book) {
  constexpr int kPlain = 2, kCardBand = 4, kDictionaryTextSize = 14;
  Picture close(32, 32, 0xC03030);
  for (int i = 6; i < 26; ++i) {
    close.fill(i, i, 3, 3, 0xFFFFFF);
    close.fill(31 - i - 2, i, 3, 3, 0xFFFFFF);
  }
  Picture replay(32, 32, 0x3070C0);
  replay.disc(16, 16, 9, 0xFFFFFF);
  replay.disc(16, 16, 5, 0x3070C0);
  Picture blank(96, 72, 0xF0F0F0);
  SheetLayout& sheet = book.uiSheet;
  sheet.add("dictCardFace", Picture(kPlain, kPlain, kDictionaryCardColour));
  sheet.add("dictCardBand", Picture(kPlain, kPlain, 0x805020));
  sheet.add("dictClose", close);
  sheet.add("dictReplay", replay);
  sheet.add("dictFox", dictionaryFox());
  sheet.add("dictBlank", blank);
  auto face = [](const std::string& frame, double seconds) {
    return sheetLayer("face", kDictionarySheet, frame, 0, 0, seconds);
  };

  SceneFileLayout layout;
  layout.spriteSheets.push_back(UiSheetEntry());
  const std::string buttonLayers = boxLayer(32, 32, 0.2);
  layout.sprites.push_back(labelled("closeButton", {{"Pressed", 0.1}, {"Normal", 0.1}},
                                  buttonLayers + face("dictClose", 0.2), 2));
  layout.sprites.push_back(labelled("replayButton", {{"Pressed", 0.1}, {"Normal", 0.1}},
                                  buttonLayers + face("dictReplay", 0.2), 2));
  layout.sprites.push_back(labelled("picture", {{"Normal", 0.1}, {"Press", 0.5}}, face("dictBlank", 0.6), 1));
  // The word's picture: still for "Normal", a hop for "Press".
  layout.elements.push_back(
      "<Element Name=\"VD/" + std::string(kDictionaryWord) +
      "\" Duration=\"0.6\"><NamedFrames KeyFrameCount=\"2\"><Frame Name=\"Normal\" StartTime=\"0\" Duration=\"0.1\"/>"
      "<Frame Name=\"Press\" StartTime=\"0.1\" Duration=\"0.5\"/></NamedFrames><Layers LayerCount=\"1\">"
      "<SpriteSheetLayer Name=\"face\" SpriteSheet=\"" + std::string(kDictionarySheet) + "\" KeyFrameCount=\"3\" Duration=\"0.6\">"
      "<Key StartTime=\"0\" Duration=\"0.1\" Frame=\"dictFox\" X=\"0\" Y=\"0\" TransformX=\"0\" TransformY=\"0\"/>"
      "<Key StartTime=\"0.1\" Duration=\"0.25\" Frame=\"dictFox\" X=\"0\" Y=\"-12\" TransformX=\"0\" TransformY=\"-12\"/>"
      "<Key StartTime=\"0.35\" Duration=\"0.25\" Frame=\"dictFox\" X=\"0\" Y=\"0\" TransformX=\"0\" TransformY=\"0\"/>"
      "</SpriteSheetLayer></Layers></Element>");
  // The word and its description over every picture of the popup (they
  // overlap none of them), in one font.
  const std::string group =
      "<StoryTextLayer Name=\"MediaText\" KeyFrameCount=\"1\" Duration=\"0.2\"><Key StartTime=\"0\" Duration=\"0.2\" "
      "X=\"16\" Y=\"12\" TransformX=\"16\" TransformY=\"12\" Width=\"200\" Height=\"30\" Size=\"" +
      std::to_string(kDictionaryTextSize) + "\" Color=\"000000\" Format=\"left\"/></StoryTextLayer>" +
      textLayer("MessageText", " ", 16, 132, kDictionaryCardW - 32, 40, kDictionaryTextSize, "202020", 0.2) +
      spriteLayer("Close", "closeButton", kDictionaryCardW - 40, 8, 0.2) +
      spriteLayer("Replay", "replayButton", kDictionaryCardW - 80, 8, 0.2) +
      spriteLayer("Animation", "picture", (kDictionaryCardW - 96) / 2, 50, 0.2) +
      sheetLayer("cardBand", kDictionarySheet, "dictCardBand", 0, 0, 0.2,
                 "ScaleX=\"" + std::to_string(kDictionaryCardW / kPlain) + "\" ScaleY=\"" +
                     std::to_string(kCardBand / kPlain) + "\"") +
      sheetLayer("card", kDictionarySheet, "dictCardFace", 0, 0, 0.2,
                 "ScaleX=\"" + std::to_string(kDictionaryCardW / kPlain) + "\" ScaleY=\"" +
                     std::to_string(kDictionaryCardH / kPlain) + "\"");
  layout.sprites.push_back("<Sprite Name=\"dictionaryGroup\" Duration=\"0.2\"><Layers LayerCount=\"7\">" + group +
                         "</Layers></Sprite>");
  SceneLayout scene{"VisualDirectory", 0.4, {}, ""};
  scene.head =
      "<NamedFrames KeyFrameCount=\"2\"><Frame Name=\"Popup\" StartTime=\"0\" Duration=\"0.2\"/>"
      "<Frame Name=\"Popdown\" StartTime=\"0.2\" Duration=\"0.2\"/></NamedFrames>";
  scene.layers.push_back(spriteLayer("VisualDirectory", "dictionaryGroup", kDictionaryCardX, kDictionaryCardY, 0.4));
  layout.scenes.push_back(scene);
  book.sceneFiles[kDictionaryScene] = layout;
  book.config.book("VisualDictionary.FlashScene", "string", kDictionaryScene);
  // Looking a word up earns the HUD's picture-dictionary badge (type 15).
  book.config.book("VisualDictionary.VDDescSequenceFmt", "string", "VD_%s_Desc");
}

// ---- the spoken content, made when the title folder is written ----------------

bool writeSpokenContent(const std::string& title, const std::vector<std::pair<std::string, std::string>>& moreCues) {
  const std::string scratch = title + "/.speech";
  std::error_code ec;
  fs::create_directories(scratch, ec);
  fs::create_directories(title + "/" + kAudio, ec);

  std::string story, manual;
  std::vector<Cue> narration;
  std::map<std::string, std::pair<std::string, std::string>> spoken;  // text -> file, narration times
  for (const StoryPlan& plan : storyPlans()) {
    std::string narrationTimes;
    if (!plan.narration.empty()) {
      // A text read at several levels is spoken once.
      auto& [file, spokenTimes] = spoken[plan.text];
      if (file.empty()) {
        std::vector<double> ends;
        file = plan.narration + ".wav";
        if (!Speak(plan.text, title + "/" + kAudio + file, scratch, ends)) return false;
        spokenTimes = times(ends);
      }
      narrationTimes = spokenTimes;
      narration.push_back({plan.narration, file});
    }
    story += stbEntry(plan.id, plan.text, plan.attributes, narrationTimes, true) + "\n";
  }
  const std::string word = kDictionaryWord;
  manual += stbEntry(word + "_Vd", word, "VD:True", "", false) + "\n";
  const std::string lower = lowered(word);
  manual += stbEntry(lower + "_desc", kDescription, "", "", false);
  if (!writeStb(title + "/" + kLanguages + "Story_US.stb", story) ||
      !writeStb(title + "/" + kLanguages + "Words_US.stb", manual))
    return false;

  // The word's description (the word itself is spoken through the tapped
  // words' cues, Words.cpp).
  std::vector<double> ends;
  if (!Speak(kDescription, title + "/" + kAudio + "desc_" + lower + ".wav", scratch, ends))
    return false;
  narration.push_back({"UI_1_A_Visual_Dictionary_Pop_Up_Spread_SFX", "popup.wav"});
  if (!soundgen::writeFile(title + "/" + kAudio + "popup.wav", soundgen::wavBytes(atCueLoudness(soundgen::chime(22050)))))
    return false;

  for (const auto& [cue, file] : moreCues) narration.push_back({cue, file});
  const std::string narrationCues = std::string(kAudio) + "Narration.xml";
  const std::vector<Cue> descriptions = {{"VD_" + word + "_Desc", "desc_" + lower + ".wav"}};
  bool ok = writeFile(title + "/" + narrationCues, sequenceDialect(narration)) &&
            WriteCueCache(title, 0, narrationCues, kAudio) &&
            writeFile(title + "/" + kAudio + "Descriptions.xml", soundCueDialect(descriptions));
  fs::remove_all(scratch, ec);
  return ok;
}

}  // namespace

bool Speak(const std::string& text, const std::string& out, const std::string& scratch, std::vector<double>& ends) {
  std::vector<std::string> pieces = {"sox"};
  double at = 0;
  ends.clear();
  int n = 0;
  for (const std::string& w : words(text)) {
    const std::string piece = scratch + "/w" + std::to_string(n++) + ".wav";
    if (!speakWord(w, piece, scratch)) return false;
    const double seconds = wavSeconds(piece);
    if (seconds <= 0) {
      std::fprintf(stderr, "bookdemo: no narration for \"%s\"\n", w.c_str());
      return false;
    }
    at += seconds;
    ends.push_back(at);
    pieces.push_back(piece);
  }
  pieces.push_back(out);
  return run(pieces);
}

bool LevelSpeech(const std::string& wav) {
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  soundgen::Pcm pcm;
  if (file) {
    pcm.rate = info.samplerate;
    pcm.channels = info.channels;
    if (info.frames > 0 && info.channels == 1 && info.frames < 60 * (sf_count_t)info.samplerate) {
      pcm.samples.resize((std::size_t)info.frames);
      pcm.samples.resize((std::size_t)sf_readf_float(file, pcm.samples.data(), info.frames));
    }
    sf_close(file);
  }
  // Said too short to be heard, or not at all.
  if (pcm.samples.size() < (std::size_t)pcm.rate / 8 || soundgen::dbfs(soundgen::loudestHalfSecond(pcm)) < -60) {
    std::fprintf(stderr, "bookdemo: no speech in %s\n", wav.c_str());
    return false;
  }
  pcm = atCueLoudness(std::move(pcm));
  float peak = 0;
  for (float v : pcm.samples) peak = std::max(peak, std::fabs(v));
  if (peak >= 1) {
    std::fprintf(stderr, "bookdemo: %s would clip at the narration's loudness\n", wav.c_str());
    return false;
  }
  return soundgen::writeFile(wav, soundgen::wavBytes(pcm));
}

bool SpeakSound(const std::string& phonemes, const std::string& out, const std::string& scratch) {
  // Brought up to full scale before the silence is trimmed, so a quiet hiss
  // is not taken for silence.
  const std::string raw = scratch + "/raw.wav";
  return run({"espeak-ng", "-v", "en-us", "-s", "120", "-w", raw, "[[" + phonemes + "]]"}) &&
         run({"sox", raw, "-r", "22050", "-c", "1", "-b", "16", out, "norm", "-3", "silence", "1", "0.02", "1%",
              "reverse", "silence", "1", "0.02", "1%", "reverse", "pad", "0.02", "0.08"}) &&
         LevelSpeech(out);
}

void ConfigurePackage(Book& book, int package, const std::string& audioFolder, const std::string& cueFile) {
  const std::string key = "SequencePkg.Pkg_" + std::to_string(package);
  book.config.book(key + ".AudioFilePath", "string", audioFolder);
  book.config.book(key + ".CuesFileFullPath", "string", audioFolder + cueFile);
}

void BuildReading(Book& book) {
  SpreadLayout* meadow = book.spread("Meadow");
  SpreadLayout* river = book.spread("River");
  if (meadow) {
    addStoryLayers(*meadow, "Meadow1");
    if (PageLayout* page = meadow->page("Meadow1")) addReadButton(book, *meadow, *page);
  }
  if (river) {
    addStoryLayers(*river, "River1");
    if (PageLayout* page = river->page("River1")) addLevelButtons(book, *river, *page);
  }
  if (SpreadLayout* tale = book.spread("Tale"))
    for (int page = 1; page <= 3; ++page) {
      const std::string name = "Tale" + std::to_string(page);
      addTalePictures(*tale, name, page);
      addStoryLayers(*tale, name, page);
    }
  addDictionary(book);

  // The highlight of the word being read: an opaque purple, read as a
  // number with red in its lowest byte and alpha in its highest (without
  // the alpha byte the highlighted word would not show at all).
  book.config.set("Root.SISIColorBlack", "string", "FFFF0099");
  book.config.book("BookLvString", "string",
                    std::string(kLevelNames[0]) + "," + kLevelNames[1] + "," + kLevelNames[2]);
  ConfigurePackage(book, 0, kAudio, "Narration.xml");
  ConfigurePackage(book, 5, kAudio, "Descriptions.xml");
  book.addStep([&book](const std::string& title) { return writeSpokenContent(title, book.narrationPackageCues); });
}

}  // namespace bookdemo
