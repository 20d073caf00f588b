// The book's frame: what the launcher reads, the configuration, the five
// spreads with their pages, the boot logo and the loading scene. Each page
// starts as a placeholder (its spread's backdrop, a band in the page's own
// colour, its name, and arrows that turn the page); the owners of the
// other concerns replace or extend the pages they build.
#include "BookDemo.h"
#include "Glyphs.h"
#include "ToyPage.h"

#include <cstdio>

namespace bookdemo {

namespace {

struct SpreadPlan {
  const char* name;
  std::uint32_t backdrop;
  std::vector<const char*> pages;
};

const SpreadPlan kPlan[] = {
    {"Meadow", kMeadowColour, {"Meadow1", "Meadow2"}},
    {"River", 0x5A96DC, {"River1", "River2"}},
    {"Learn", 0xE6B450,
     {"LearnShake", "LearnMarksman", "LearnStrandfall", "LearnWordBuild", "LearnDragDrop", "LearnTracing",
      "LearnEOB"}},
    {"Play", 0xC878C8, {"Play1", "Play2", "Play3", "Play4"}},
    {"Tale", 0x8CC8DC, {"Tale1", "Tale2", "Tale3"}},
};

// What the band at the top of each page says: the story's titles.
const char* pageTitle(const char* page) {
  static const std::pair<const char*, const char*> kTitles[] = {
      {"Meadow1", "Fox in the Meadow"},  {"Meadow2", "Fox's Ball"},
      {"River1", "Down the River"},      {"River2", "Pick the Word"},
      {"LearnShake", "Shake a Sentence"}, {"LearnMarksman", "Word Catcher"},
      {"LearnStrandfall", "Word Ropes"},  {"LearnWordBuild", "Build a Word"},
      {"LearnDragDrop", "The Letter Cart"}, {"LearnTracing", "Trace a Letter"},
      {"LearnEOB", "What Did You Read?"}, {"Play1", "Draw and Tell"},
      {"Play2", "Robot Walk"},           {"Play3", "Float and Catch"},
      {"Play4", "Stepping Stones"},      {"Tale1", "The Red Boat"},
      {"Tale2", "Fox Runs to the Sea"},  {"Tale3", "Sailing Home"}};
  for (const auto& [name, title] : kTitles)
    if (std::string(page) == name) return title;
  return page;
}

// The edge around the page titles' white letters.
constexpr std::uint32_t kTitleEdge = 0x202020;
constexpr int kTitleEdgeWidth = 2;

// Folder of the pictures the spreads share (relative to kBookBase, where the
// scene files are).
const char kArt[] = "Art/";

void addLoadingScene(Book& book) {
  // A small scene "Scene 1": a dark card with three dots taking turns.
  SceneFileLayout loading;
  loading.addImage("card", "card.png");
  loading.addImage("dot", "dot.png");
  SceneLayout scene{"Scene 1", 0.9, {}, ""};
  for (int i = 0; i < 3; ++i) {
    const std::string x = std::to_string(204 + 28 * i);
    std::string layer = "<BitmapLayer Name=\"dot" + std::to_string(i) +
                        "\" KeyFrameCount=\"2\" Duration=\"0.9\">"
                        "<Key StartTime=\"0\" Duration=\"0.3\" Image=\"dot\" X=\"" + x + "\" Y=\"" +
                        std::to_string(i == 0 ? 120 : 128) + "\" TransformX=\"" + x + "\" TransformY=\"128\"/>";
    layer += "<Key StartTime=\"0.3\" Duration=\"0.6\" Image=\"dot\" X=\"" + x + "\" Y=\"128\" TransformX=\"" + x +
             "\" TransformY=\"128\"/></BitmapLayer>";
    scene.layers.push_back(layer);
  }
  // The card is one colour: a small picture drawn 16 times its size, so the
  // loading screen's first frame decodes a few hundred bytes, not a screenful.
  scene.layers.push_back(
      "<BitmapLayer Name=\"card\" KeyFrameCount=\"1\" Duration=\"0.9\"><Key StartTime=\"0\" Duration=\"0.9\" "
      "Image=\"card\" X=\"0\" Y=\"0\" TransformX=\"0\" TransformY=\"0\" ScaleX=\"16\" ScaleY=\"16\"/></BitmapLayer>");
  loading.scenes.push_back(scene);
  book.sceneFiles["Data/DemoBook/Loading/Loading.xml"] = loading;
  book.addPicture("Data/DemoBook/Loading/card.png", Picture(480 / 16, 272 / 16, 0x202838));
  Picture dot(16, 16, 0, 0);
  dot.disc(8, 8, 7, 0xF0F0F0);
  book.addPicture("Data/DemoBook/Loading/dot.png", dot);
  book.config.book("LoadingScene.FlashBasePath", "string", "Data/DemoBook/Loading/");
  book.config.book("LoadingScene.FlashFile", "string", "Loading.xml");
}

void addLogo(Book& book) {
  // Shown until the first spread has loaded: a warm card with a sun.
  Picture logo(480, 272, 0xF5E6C8);
  logo.fill(0, 200, 480, 72, 0x6EAA50);
  logo.disc(240, 120, 60, 0xF0B428);
  book.addPicture(std::string("Data/") + kBookName + "/Logo_Screen/bg1.udi", logo);
}

void addConfiguration(Book& book) {
  // Every key the engine reads, with the demo's values; the owners of the
  // other concerns replace the ones their content needs (Config::set keeps
  // one value per key).
  Config& c = book.config;
  // Frame and engine base.
  c.set("Debug.TraceLevel", "unsigned int", "1");
  c.set("Debug.ShowFPS", "bool", "false");
  c.set("Debug.ShowStat", "bool", "false");
  c.set("Debug.ImageCacheEnable", "bool", "true");
  c.set("Debug.ImageCacheMaxSizeMB", "unsigned int", "4");
  c.set("Debug.EnableMicrophoneDebug", "bool", "false");
  c.set("Debug.MatCacheEnable", "bool", "false");
  // Where the book opens (spread from 0, page from 1).
  c.set("Root.StartSpread", "int", "0");
  c.set("Root.StartPage", "int", "1");
  // HUD pages, the resume prompt's text (its first character is a marker),
  // the highlight colour of tapped words.
  c.set("Root.UIBasePath", "string", std::string("Data/") + kBookName + "/UI/");
  c.set("Root.TitlePopupText", "string", "!Go on where you stopped?");
  c.set("Root.SISIColorBlack", "string", "9900FF");
  c.set("Root.OpenAllAchievementF9", "bool", "false");
  // Book version and the cross level range of the reading levels.
  c.set("Root.BookVerHigh", "unsigned short", "1");
  c.set("Root.BookVerLow", "unsigned short", "0");
  c.set("Root.LvRangeLow", "int", "1");
  c.set("Root.LvRangeHigh", "int", "3");
  // Device sensors: shake thresholds, tilt bands and tilt ranges.
  c.set("Root.ShakeLevels", "string", "1.0,4.0,7.0");
  c.set("Root.AccTiltLevels", "string", "2");
  c.set("Root.TiltValueRange", "string", "18,4,-4,-18");
  // The child's recordings, in seconds.
  c.set("Book.RecordTimeSecond", "int", "10");
  // Starting levels by grade.
  c.set("AutoLeveling.bAccessEachActivity", "bool", "false");
  c.set("AutoLeveling.EarlyPreKLevel", "int", "1");
  c.set("AutoLeveling.PreKLevel", "int", "1");
  c.set("AutoLeveling.KLevel", "int", "2");
  c.set("AutoLeveling.GreaterKLevel", "int", "3");
  // The book.
  c.book("Language", "string", "US");
  c.book("BookStructPath", "string", std::string(kBookBase) + "book.xml");
  c.book("StoryTextMdd", "string", "Story");
  c.book("StoryTextManual", "string", "Words");
  c.book("SISIType", "string", "GlobalSISI");
  // Reading levels: story ids "..._L1_..." to "..._L3_...", their names in
  // the usage log, and the levelling window.
  c.book("BookLevelSet", "string", "L0");
  c.book("BookLvString", "string", "Level1,Level2,Level3");
  c.book("CrossLeveling", "bool", "false");
  c.book("GradeJudge", "bool", "true");
  c.book("LvAssessment", "int", "4");
  c.book("LvUpThreshold", "float", "0.75");
  c.book("LvDownThreshold", "float", "0.75");
  c.book("BadgeIconIdleTime", "float", "3.0");
  c.book("ShowTitlePopup", "bool", "true");
  // Keys that belong to the content of another concern are set there: the
  // cue packages ("SequencePkg.Pkg_<n>.AudioFilePath"/"CuesFileFullPath"),
  // "Root.PLBDatabase" and "VisualDictionary.*" (reading), the table of
  // contents ("SpreadTocButtonCount", "SpreadTocMapTable", ...,
  // "Root.HUDPreview", "Root.HUDMiniGamePreview") and the badges
  // ("Achievements.AchievementCount", "Achievements.<n>.*") (HUD), "MiniGame<n>.*" (mini-games) and the
  // activities' own keys ("letter_tracing_*", the Strandfall ribbon).
}

void addPlaceholderPages(Book& book) {
  // Arrows shared by every page: touching them turns the page (Turn.lua).
  Picture arrow(32, 32, 0, 0);
  for (int y = 0; y < 32; ++y) {
    const int half = y < 16 ? y : 31 - y;
    arrow.fill(4, y, half + 4, 1, 0xFFFFFF);
  }
  Picture back(32, 32, 0, 0);
  for (int y = 0; y < 32; ++y) {
    const int half = y < 16 ? y : 31 - y;
    back.fill(28 - half - 4, y, half + 4, 1, 0xFFFFFF);
  }

  int global = 0;
  for (const SpreadPlan& plan : kPlan) {
    SpreadLayout spread;
    spread.name = plan.name;
    // The backdrop, the bands and the arrows on the spread's sheet: with
    // the pictures the owners add to it, a page's pictures draw in a few
    // batches rather than one each.
    const std::string backdrop = std::string("bg") + plan.name;
    // Plain colours: small frames scaled to the page (480 x 272, the bands
    // 480 x 24).
    spread.sheet.add(backdrop, Picture(8, 8, plan.backdrop));
    spread.sheet.add("next", arrow);
    spread.sheet.add("prev", back);
    spread.sceneFile.sprites.push_back(touchSheetSprite("next", kSpreadSheet, "next", 32, 32));
    spread.sceneFile.sprites.push_back(touchSheetSprite("prev", kSpreadSheet, "prev", 32, 32));
    for (const char* name : plan.pages) {
      const std::string band = std::string("band") + name;
      spread.sheet.add(band, Picture(8, 8, PageBandColour(global)));
      // A still page: no intro or outro animation and a landing label of
      // one frame (a page leaves only once its landing has played), so a
      // page lands and leaves at once.
      // Its layers last as long as its scene, which an activity's steps may
      // pace (PageSceneLength).
      const double length = PageSceneLength(name);
      SceneLayout scene{name, length, {},
                      "<NamedFrames KeyFrameCount=\"1\"><Frame Name=\"Landing\" StartTime=\"0\" "
                      "Duration=\"0.04\"/></NamedFrames>"};
      // The title, a picture of the sheet where a text node of size 16 at
      // (16, 2) would show it: it never changes, and so the page's
      // pictures draw in one run with it and it costs the page's start no
      // font. White with a dark edge, it reads on every band, light or dark.
      const std::string title = std::string("title") + name;
      Picture words;
      std::string why;
      if (!OutlinedWordsPicture(pageTitle(name), 16, 0xFFFFFF, kTitleEdge, kTitleEdgeWidth, words, why))
        book.addStep([why](const std::string&) {
          std::fprintf(stderr, "bookdemo: a page's title: %s\n", why.c_str());
          return false;
        });
      spread.sheet.add(title, words);
      // An activity page has no arrows: they would take no touch.
      const bool arrows = !IsActivityPage(name);
      scene.layers = {sheetLayer("title", kSpreadSheet, title, 16 - kTitleEdgeWidth, 2 - kTitleEdgeWidth, length)};
      if (arrows)
        for (const std::string& layer : {spriteLayer("next", "next", 440, 232, length), spriteLayer("prev", "prev", 8, 232, length)})
          scene.layers.push_back(layer);
      scene.layers.push_back(sheetLayer("band", kSpreadSheet, band, 0, 0, length, "ScaleX=\"60\" ScaleY=\"3\""));
      scene.layers.push_back(sheetLayer("backdrop", kSpreadSheet, backdrop, 0, 0, length, "ScaleX=\"60\" ScaleY=\"34\""));
      spread.sceneFile.scenes.push_back(scene);
      PageLayout page;
      page.set("Name", name).set("FlashScene", name);
      page.set("IntroAnim", "_none_").set("LandingAnim", "Landing").set("OutroAnim", "_none_");
      if (arrows) page.addScript("Turn", "Scripts/Turn.lua");
      spread.pages.push_back(page);
      ++global;
    }
    book.spreads.push_back(spread);
  }
  if (PageLayout* last = book.page("Tale3")) last->set("LastStoryPage", "true");
  // The story's end comes between the activities and the games.
  book.readingOrder = {"Meadow", "River", "Learn", "Tale", "Play"};
}

}  // namespace

void BuildSkeleton(Book& book) {
  book.addFile("AppInfo.json", "{\n  \"App\": \"libstorybook.so\"\n}\n");
  book.addFile("MetaInfo.txt",
               "# The demo book's metadata, as the device keeps it for an installed title.\n"
               "ProductId 4711\nPartNumber DB-001\nPackageVersion 1.0.0\nTag Locale en-us\n");
  book.addFile("Data/AppName.txt", std::string(kBookName) + "\n");
  book.addFile("Data/Fonts/FontList.txt", "Sans\nData/Fonts/DejaVuSans.ttf\n");
  addConfiguration(book);
  addLogo(book);
  addLoadingScene(book);
  addPlaceholderPages(book);
}

}  // namespace bookdemo
