#pragma once
// The demo book as the generator builds it in memory before writing the title
// folder. One source file per concern fills it in (Skeleton.cpp, Hud.cpp,
// Reading.cpp, Words.cpp, Activities.cpp, MiniGames.cpp with RobotPage.cpp,
// Toy.cpp, Media.cpp, Microphone.cpp, DrawingPage.cpp); main.cpp calls them
// in that order and then writes everything with the engine's own writers:
//
//   <title>/AppInfo.json, MetaInfo.txt              what the launcher reads
//   <title>/Data/AppName.txt                         "DemoBook"
//   <title>/Data/DemoBook/config.xml                 the configuration tree (the
//                                                    build moves it beside the title
//                                                    folder and ships its .par form)
//   <title>/Data/DemoBook/Book/book.xml              book structure
//   <title>/Data/DemoBook/Book/flow.xml              reading path
//   <title>/Data/DemoBook/Book/<Spread>.xml          spread descriptions
//   <title>/Data/DemoBook/Book/<Spread>Scene.xml/.flb  each spread's scene file
//   <title>/<any file added with Book::addFile / addPicture>
//
// Hand-written content: the Lua scripts live in samples/DemoBook/ (laid out
// as the title folder) and are copied over the title folder by the build
// (target demobook_content, title folder in <build>/demobook/title, device
// folder in <build>/demobook/device); the curricula's XML lives in
// samples/Data/Curricula/ and is written into the book by Activities.cpp.
//
// Page scripts: every page runs "CommonScripts/LuaInteractibleScene.lua",
// which loads the page's "Event" scripts (PageLayout::addScript) and hands
// every engine call (OnElementTouched, ProcessEvent, OnEvent, ...) to each of
// them as handler(page, ...), `page.object` being the engine's page. A page
// script is a Lua file returning a table of handlers; OnCreate(page) runs when
// it is added (make the page's elements there). The placeholder pages but the
// activity pages carry "Scripts/Turn.lua": arrows at the bottom corners that
// turn the page (an activity page takes no touch while its activity runs and
// turns by itself).
//
// Spreads and pages (the names are the contract between the owners):
//   0 "Meadow": "Meadow1" read-aloud with a tappable dictionary word,
//               "Meadow2" physics drag toy
//   1 "River":  "River1" read-aloud at three levels, "River2" BinaryChoice
//   2 "Learn":  "LearnShake", "LearnMarksman", "LearnStrandfall",
//               "LearnWordBuild", "LearnDragDrop", "LearnTracing", "LearnEOB"
//   3 "Play":   "Play1".."Play4", one mini-game each (ids 0..3)
//   4 "Tale":   "Tale1".."Tale3", the story's end read aloud ("Tale3" the
//               last story page); read after "Learn" and before "Play"
//               (the reading path's order, Book::readingOrder), so the
//               spreads and pages before it keep their numbers
#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bookdemo {

// The book's name: the application name, the book part of the configuration
// keys and of "Data/<name>/".
inline const char* const kBookName = "DemoBook";
// Folder of the book-structure file, relative to the title folder; paths in
// spread descriptions (scripts, curricula) are relative to it.
inline const char* const kBookBase = "Data/DemoBook/Book/";

// Where a tap turns to the next page: the placeholder pages' "next" arrow
// covers this point, and so does the resume prompt's accept button, so a run
// that taps here after a restart comes back to where the book was left, with
// the prompt or without it (a page's outro goes to the remembered page).
inline constexpr int kNextX = 456, kNextY = 248;
// Shake and drag (LearnShake): the ground line the words fall onto, and
// the check button, right of the sentence and below the activity HUD.
inline constexpr int kShakeGroundY = 207;
inline constexpr int kShakeCheckX = 424, kShakeCheckY = 124, kShakeCheckSize = 40;
// Letter tracing (LearnTracing): the letter's shape the child traces over,
// a pale band along each stroke, wider than the ink.
inline constexpr std::uint32_t kTraceGuideColour = 0xFFF8E6;
inline constexpr int kTraceGuideRadius = 11;

// Word Catcher's bow (LearnMarksman): the top-left corner of its 60 x 60
// drawing at kBowX, kBowY (where the child takes it); its string joins the
// tips of its limbs kBowStringX right of that, and the arrow lies on it
// kBowNockY below. The drawn bow's string and arrow are kBowDrawnBack pixels
// further left.
inline constexpr int kBowX = 20, kBowY = 110, kBowStringX = 27, kBowNockY = 30;
inline constexpr int kBowDrawnBack = 16;

// The read-aloud pages (Reading.cpp): their story text's top-left corner,
// River1's three level buttons (a row of discs), Meadow1's read button
// (reads the page), and the picture-dictionary
// popup's card, with its close button in the card's top-right corner.
inline constexpr int kStoryTextX = 24, kStoryTextY = 40;
inline constexpr int kLevelButtonSize = 40, kLevelButtonY = 196, kLevelRing = 4;  // the chosen level's ring
inline constexpr int kReadButtonSize = 40, kReadButtonX = 220, kReadButtonY = 196;  // Meadow1's read button
// The story's fox on Tale2 (on the shore) and Tale3 (in the boat): the
// dictionary's fox (96 x 72) drawn two thirds its size, its top-left corner
// at kTaleFoxX/kTaleFoxY[page - 2].
inline constexpr int kTaleFoxW = 64, kTaleFoxH = 48;
inline constexpr int kTaleFoxX[2] = {44, 196}, kTaleFoxY[2] = {176, 168};
// Meadow1's microphone button (Microphone.cpp), right of the read button: it
// starts the microphone widget, shipped in the title as the package folder
// kWidgetPackage with the library kWidgetLibrary.
inline constexpr int kMicButtonSize = 40, kMicButtonX = 280, kMicButtonY = 196;
inline constexpr const char* kWidgetPackage = "KWIX-0x001E0003-000003";
inline constexpr const char* kWidgetLibrary = "libmicrophonewidget.so";
constexpr int LevelButtonX(int level) { return 100 + 60 * level; }
inline constexpr int kDictionaryCardX = 110, kDictionaryCardY = 40, kDictionaryCardW = 260, kDictionaryCardH = 184;
inline constexpr std::uint32_t kDictionaryCardColour = 0xFFF4D6;
inline constexpr int kDictionaryCloseX = kDictionaryCardX + kDictionaryCardW - 24,
                     kDictionaryCloseY = kDictionaryCardY + 24;

// The HUD over the spread pages (Hud.cpp), where scripted taps and
// screenshots find it. The menu button at the right edge opens the table of
// contents: a panel whose upper row has a card for each spread, in the
// order the story reads them (kTocSpreads), and whose lower row jumps to the
// four mini-games. The resume prompt's accept button covers kNextX/kNextY;
// "No" forgets the saved page. A reward popup (a badge, a level) is a narrow
// card with a medal over its two lines, sliding in from the left edge into
// the lower left corner: clear of the story text, of the picture
// dictionary's card (picture, word, description and buttons), of River1's
// level buttons, the page arrows and the HUD.
inline constexpr int kHudMenuX = 458, kHudMenuY = 46;
// The speech bubble, which reads a story page, under the menu button.
inline constexpr int kHudReadStoryX = 458, kHudReadStoryY = 80;
// The read-mode button under the touch hint: each press the next read mode;
// on its face a tag shows the mode that is on (its top-left corner at
// kHudReadModeShownX, kHudReadModeShownY, kHudReadModeShownW x
// kHudReadModeShownH; colours kReadModeColours, by mode 0, 1, 2), so that the
// HUD stays in its column at the right edge, off the pages' pictures, and
// above where Meadow2's toy can rest against the right wall.
inline constexpr int kHudReadModeX = 458, kHudReadModeY = 148;
inline constexpr int kHudReadModeShownW = 28, kHudReadModeShownH = 18;
inline constexpr int kHudReadModeShownX = kHudReadModeX - kHudReadModeShownW / 2,
                     kHudReadModeShownY = kHudReadModeY - kHudReadModeShownH / 2;
inline constexpr std::uint32_t kReadModeColours[3] = {0x3C9A3C, 0xE07820, 0x707070};
// The spreads the contents' cards 1, 2, ... jump to (indexes in the book).
inline constexpr int kTocSpreads[] = {0, 1, 2, 4, 3};
inline constexpr int kTocSpreadCount = (int)(sizeof(kTocSpreads) / sizeof(kTocSpreads[0]));
inline constexpr int HudTocSpreadX(int n) { return 72 + 80 * (n - 1); }
inline constexpr int kHudTocSpreadY = 78;
// The games' cards stand under the spreads' second to fifth: the lower left
// corner of the panel is where a reward popup rests, and a popup that comes
// while the contents is open covers no card there.
inline constexpr int HudTocGameX(int n) { return HudTocSpreadX(n + 1); }
inline constexpr int kHudTocGameY = 162;
inline constexpr int kResumeNoX = 104, kResumeNoY = 238;
inline constexpr std::uint32_t kHudPanelColour = 0x283C50;   // the table of contents, at (200, 120)
inline constexpr std::uint32_t kResumeCardColour = 0xFAF0DC;  // the resume prompt, at (240, 190)
inline constexpr int kRewardX = 6, kRewardY = 140, kRewardCardW = 100, kRewardCardH = 88;  // the popup at rest
inline constexpr std::uint32_t kRewardCardColour = 0xFFF5B4;  // a reward popup, at (14, 150)
inline constexpr std::uint32_t kRewardMedalColour = 0xE6A01E;  // its medal, at (56, 154)
// A wrong answer's mark (act_cross): a red cross outlined in white on a
// square kMarkSize across, its arms along the diagonals, their middle lines
// reaching kMarkReach pixels across and down from the square's middle.
inline constexpr int kMarkSize = 56, kMarkReach = 19;
inline constexpr std::uint32_t kMarkRed = 0xD21E1E;
// The marksman's targets: the rows of their words, the bottom one first. A
// miss's mark shows centred at (kMarksmanMarkX, the row + kMarksmanMarkBelow),
// over the middle of the card hit and under its word.
inline constexpr int kMarksmanTargetY[3] = {200, 130, 60};
inline constexpr int kMarksmanMarkX = 330, kMarksmanMarkBelow = 12;
// Badges of the demo (ids from 1, "Book.DemoBook.Achievements.<id>.*"):
// 1 the River spread visited, 2 a tapped word heard to its end, 3 a picture-
// dictionary word tapped, 4 an activity finished, 5 a page recorded with the
// microphone widget (type 13), 6 a reading level gained (type 6). Each has a
// title and a description, so each shows one popup.

// ---- pictures ---------------------------------------------------------------

// An RGBA picture drawn in code.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4

  Picture() = default;
  Picture(int w, int h, std::uint32_t rgb = 0x000000, std::uint8_t alpha = 255);
  // Fills a rectangle (clipped to the picture) with 0xRRGGBB.
  void fill(int x, int y, int w, int h, std::uint32_t rgb, std::uint8_t alpha = 255);
  // Fills a disc (clipped).
  void disc(int cx, int cy, int r, std::uint32_t rgb, std::uint8_t alpha = 255);
  // Fills an ellipse of half-axes rx, ry (clipped).
  void ellipse(int cx, int cy, int rx, int ry, std::uint32_t rgb, std::uint8_t alpha = 255);
  // Fills the triangle of three corners (clipped).
  void triangle(int x0, int y0, int x1, int y1, int x2, int y2, std::uint32_t rgb, std::uint8_t alpha = 255);
  // A line of discs of radius r from (x0, y0) to (x1, y1).
  void thick(int x0, int y0, int x1, int y1, int r, std::uint32_t rgb, std::uint8_t alpha = 255);
  // The picture made smaller to w x h (each at most its own): every pixel
  // the average of the part of the picture it covers, weighed by its alpha,
  // so that edges against the clear parts stay clean.
  Picture shrunk(int w, int h) const;
  std::uint8_t* at(int x, int y) { return &rgba[((std::size_t)y * (std::size_t)width + (std::size_t)x) * 4]; }
};

// ---- sprite sheets ----------------------------------------------------------

// Pictures packed on the one page of a sprite sheet. Quads of one texture go
// to the GL in one draw call, while each picture of its own is a texture of
// its own and breaks the batch: pictures that share a sheet draw together.
// Frames are named like the pictures they hold.
inline constexpr int kMaxSheetSide = 512;
struct SheetLayout {
  std::vector<std::pair<std::string, Picture>> frames;
  // The page written as a 16-bit (5-6-5) ".udi" picture in place of a
  // 32-bit PNG: no alpha (every frame shows as an opaque rectangle), but its
  // frames are what a page script's picture functions can copy from.
  bool rgb565 = false;
  // The page written as a 16-bit (4-4-4-4) ".udi" picture in place of a
  // 32-bit PNG: read into the texture as it is, with nothing to decode, and
  // half the bytes; each channel, alpha too, in 16 steps.
  bool rgba4444 = false;
  // The page written as a 16-bit (5-5-5-1) ".udi" picture: 32 steps of each
  // colour and an alpha that is on or off (a pixel under half opaque is
  // clear). Its frames are what a page script's picture functions copy too,
  // their clear pixels left out, so a round picture copies round.
  bool rgba5551 = false;
  // Adds a frame (a name already there keeps its first picture).
  void add(const std::string& frame, const Picture& picture);
  // The packed page and the sheet's description naming it `pagePath`
  // (relative to the description); false when the frames do not fit on a
  // page of kMaxSheetSide (the largest texture the device loads).
  bool pack(Picture& page, std::string& xml, const std::string& pagePath) const;
};

// An empty sheet whose page is written as 4-4-4-4.
inline SheetLayout Rgba4444Sheet() {
  SheetLayout sheet;
  sheet.rgba4444 = true;
  return sheet;
}

// Every spread's scene file names its sheet (SpreadLayout::sheet) so.
inline const char* const kSpreadSheet = "spread";
// The sheet of the pictures of the pages in the UI folder that show over the
// spreads (the HUD, its popups, the activity HUD: Book::uiSheet), so that
// they draw in one batch however many of them show; the scene files that
// use it name it so, with the path kUiSheetFile + ".xml".
inline const char* const kUiSheet = "hud";
inline const char* const kUiSheetFile = "HudSheet";
// The entry of a scene file in the UI folder that names the UI sheet
// (SceneFileLayout::spriteSheets).
std::string UiSheetEntry();

// ---- scene files ------------------------------------------------------------

// One scene of a spread's scene file: its layers as XML text, front first
// (the first layer draws on top), e.g.
//   <BitmapLayer Name="sky" KeyFrameCount="1" Duration="1"><Key .../></BitmapLayer>
struct SceneLayout {
  std::string name;
  double duration = 1.0;
  std::vector<std::string> layers;
  // Inner XML placed before <Layers> (a <Physics> block, named frames...).
  std::string head;
};

// Adds a picture layer (a button beside the story text) just under the
// story text's card, so that the page's pictures draw in one run before its
// words; on top when the page has no story text.
void addUnderStoryText(SceneLayout& scene, const std::string& layer);

// A spread's scene file: shared symbols and one scene per page. Symbols are
// XML text of the file's own elements (<Image .../>, <Sprite>...</Sprite>,
// <Element>...</Element>, <SpriteSheet .../>).
struct SceneFileLayout {
  std::vector<std::string> images;        // <Image Name=".." Path=".."/> (paths relative to the file)
  std::vector<std::string> spriteSheets;  // <SpriteSheet Name=".." Path=".."/>
  std::vector<std::string> elements;      // <Element ...>...</Element>
  std::vector<std::string> sprites;       // <Sprite ...>...</Sprite>
  std::vector<SceneLayout> scenes;
  double frameRate = 24;

  SceneLayout* scene(const std::string& name);
  // Adds an image once (same name twice keeps the first).
  void addImage(const std::string& name, const std::string& path);
  // The whole file as XML text.
  std::string xml() const;
};

// ---- spreads and pages ------------------------------------------------------

// A page of a spread description: the "Page" element itself (attributes
// Name, FlashScene, IntroAnim, LandingAnim, OutroAnim, Music, Ambient,
// EnableRTM, LastStoryPage...; children Indicators, SceneEvents,
// SceneObjects, DynamicObjects, MiniGame, Activity). Owners set attributes
// and add children directly on `xml`.
struct PageLayout {
  TiXmlElement xml{"Page"};
  std::string name() const;
  PageLayout& set(const char* attribute, const std::string& value);
  // A page script: an "Event" of "SceneEvents" whose path is relative to the
  // book folder (kBookBase), e.g. addScript("Meadow1", "Scripts/Meadow1.lua").
  PageLayout& addScript(const std::string& name, const std::string& path);
  // The element named `child`, created when missing.
  TiXmlElement& child(const char* name);
};

struct SpreadLayout {
  std::string name;
  std::vector<PageLayout> pages;
  SceneFileLayout sceneFile;
  // The pictures of the spread's scenes, shown by sheetLayer/touchSheetSprite
  // with the sheet kSpreadSheet: Book::write packs them into
  // "Art/<name>Sheet.png" with its description and names it in the scene file.
  SheetLayout sheet;
  // Further sheets of the spread's scenes, by the name the scene file gives
  // them: Book::write writes each as "Art/<spread>_<name>" and names it in
  // the scene file.
  std::vector<std::pair<std::string, SheetLayout>> moreSheets;

  PageLayout* page(const std::string& name);
  // Spread description file and scene file, relative to kBookBase.
  std::string descriptionFile() const { return name + ".xml"; }
  std::string sceneFileName() const { return name + "Scene.xml"; }
};

// ---- configuration ----------------------------------------------------------

// The configuration tree, by dotted key: set("Root.StartSpread", "int", "0")
// makes node "Root" with property "StartSpread". The last segment is the
// property; every segment before it a node. Types are the configuration
// file's type names ("bool", "int", "float", "string", ...).
class Config {
public:
  void set(const std::string& key, const std::string& type, const std::string& value);
  // A key under "Book.DemoBook.".
  void book(const std::string& key, const std::string& type, const std::string& value);
  bool has(const std::string& key) const;
  std::string xml() const;

private:
  struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> props;  // name -> (type, value)
    std::vector<Node> children;
    Node* child(const std::string& n);
    const Node* find(const std::string& n) const;
  };
  Node m_root;
  void write(const Node& n, TiXmlElement& into) const;
};

// ---- the book ---------------------------------------------------------------

class Book {
public:
  std::vector<SpreadLayout> spreads;
  Config config;
  // Scene files outside the spreads (loading scene, HUD pages), by path
  // relative to the title folder; written as XML and as the binary cache.
  std::map<std::string, SceneFileLayout> sceneFiles;
  // Cues of package 0 added by other owners than the narration's (music,
  // ambience, hint sounds): cue name and sound file in the narration's
  // audio folder; written into package 0's cue files with the narration.
  std::vector<std::pair<std::string, std::string>> narrationPackageCues;
  // The pictures of the UI pages' sheet (kUiSheet), written into the UI
  // folder with its description. The book's scene entry loads it with the
  // HUD, within one frame: its page is read without decoding, at the depth
  // its flat colours need.
  SheetLayout uiSheet = Rgba4444Sheet();
  // The spreads' names in the order the reading path goes through them;
  // empty: the book's order.
  std::vector<std::string> readingOrder;

  SpreadLayout* spread(const std::string& name);
  // The page of that name in any spread.
  PageLayout* page(const std::string& name);
  // Index of the spread holding that page, -1 when none.
  int spreadOf(const std::string& page) const;

  // A file of the title folder (path relative to it), written as given.
  void addFile(const std::string& path, const std::string& bytes);
  // A picture written as PNG, or as ".udi" when the path ends so.
  void addPicture(const std::string& path, const Picture& picture);
  // A sprite sheet (path relative to the title folder, no extension) written
  // before any scene file, so that the scene caches read it.
  void addSheet(const std::string& path, const SheetLayout& layout);
  // A step run after every file above is written, with the title folder's
  // path (for writers that need files on disk, like the scene caches).
  void addStep(std::function<bool(const std::string& titleDir)> step);

  // Writes the whole title folder; false (with a message on stderr) on the
  // first failure.
  bool write(const std::string& titleDir) const;

  // Reading path: one range node per spread, linked in book order. Owners
  // that need another path replace it.
  std::string flowChartXml() const;
  std::string bookXml() const;
  std::string spreadXml(const SpreadLayout& s) const;

private:
  std::map<std::string, std::string> m_files;
  std::map<std::string, Picture> m_pictures;
  std::map<std::string, SheetLayout> m_sheets;
  std::vector<std::function<bool(const std::string&)>> m_steps;
};

// Small helpers for writing scene XML.
std::string bitmapLayer(const std::string& name, const std::string& image, double x, double y, double duration = 1.0);
std::string spriteLayer(const std::string& name, const std::string& sprite, double x, double y,
                        double duration = 1.0);
std::string textLayer(const std::string& name, const std::string& text, double x, double y, int width, int height,
                      int size, const std::string& colour, double duration = 1.0);
// A sprite with a touch box the size of its picture and the picture itself.
std::string touchSprite(const std::string& name, const std::string& image, int width, int height);
// A layer showing one frame of a sheet, its top-left corner at (x, y);
// `more` are further key attributes (ScaleX="60" ...). A plain colour is best
// a small frame scaled up, which keeps the sheet small.
std::string sheetLayer(const std::string& name, const std::string& sheet, const std::string& frame, double x, double y,
                       double duration = 1.0, const std::string& more = "");
// touchSprite with its picture a frame of a sheet.
std::string touchSheetSprite(const std::string& name, const std::string& sheet, const std::string& frame, int width,
                             int height);

// The colour of the band across the top of every page (24 pixels high, the
// layer "band" of the page's scene), by the page's number in the whole book:
// the end-to-end tests tell the pages apart by it (bookrun::pageShown reads
// it right of the page's name). Pages that replace the placeholder keep the
// band layer; covering a few points of it is fine.
inline constexpr int kPageCount = 18;  // the pages of all spreads
inline std::uint32_t PageBandColour(int globalPage) {
  static const std::uint32_t kColours[kPageCount] = {0xC81E1E, 0x1EC81E, 0x1E1EC8, 0xC8C81E, 0xC81EC8, 0x1EC8C8,
                                                     0x781E1E, 0x1E781E, 0x1E1E78, 0x78781E, 0x781E78, 0x1E7878,
                                                     0xFF8000, 0x0080FF, 0x80FF00, 0xFF0080, 0x8000FF, 0x00FF80};
  const int n = (int)(sizeof(kColours) / sizeof(kColours[0]));
  return kColours[((globalPage % n) + n) % n];
}

// Writers for the .udi picture form and raw files: 32-bit red, green, blue,
// alpha, 16-bit 5-6-5 colour (alpha dropped), 16-bit 4-4-4-4 colour and
// alpha, or 16-bit 5-5-5-1 colour and a one-bit alpha.
std::string encodeUdi(const Picture& p);
std::string encodeUdi565(const Picture& p);
std::string encodeUdi4444(const Picture& p);
std::string encodeUdi5551(const Picture& p);
bool writeFile(const std::string& path, const std::string& bytes);
// A sheet at `path` (no extension): its page (PNG, or .udi for a 5-6-5 or
// 4-4-4-4 sheet), description (XML) and
// the description's binary cache; false (with a message) on failure.
bool writeSheet(const std::string& path, const SheetLayout& layout);

// ---- the concerns, one source file each ------------------------------------

void BuildSkeleton(Book& book);    // Skeleton.cpp: structure, config, logo, loading scene, placeholders
void BuildHud(Book& book);         // Hud.cpp: HUD, TOC, resume prompt, reward and badge popups
void BuildReading(Book& book);     // Reading.cpp: narration, cues, story texts, dictionary, levels, story pages
void BuildActivities(Book& book);  // Activities.cpp: the activity pages
// The length in seconds of a page's scene (Activities.cpp): a second, but
// for a page whose scene paces the steps of its activity.
double PageSceneLength(const std::string& page);
// Whether the page runs an activity (Activities.cpp). Such a page takes no
// touch of its own while the activity runs and turns by itself once it is
// done, so it has no page arrows.
bool IsActivityPage(const std::string& page);
void BuildMiniGames(Book& book);   // MiniGames.cpp: the mini-game pages
void BuildMicrophone(Book& book);  // Microphone.cpp: Meadow1's microphone button, the widget's package
// RobotPage.cpp: the robot puzzle's nodes on the page `page` of the spread.
void BuildRobotPage(SpreadLayout& spread, const std::string& page);
void BuildToy(Book& book);         // Toy.cpp: the physics page and its drag toy
void BuildWords(Book& book);       // Words.cpp: word collection, sliding phonemes, tapped words' cues
void BuildMedia(Book& book);       // Media.cpp: music, ambience, touch hints, video
void BuildDrawingPage(Book& book); // DrawingPage.cpp: River1's pencil and the drawing popup
// Meadow2's film button (Media.cpp), top-left corner.
inline constexpr int kFilmX = 24, kFilmY = 36;
// The film it plays (Media.cpp), "Video/Sunrise.ogv": the sun rising over the
// meadow at the screen's size, its sky going from dawn to day, with three
// notes of a second each. The tests look for its pictures and notes.
inline constexpr const char kFilmFile[] = "Sunrise.ogv";
inline constexpr int kFilmWidth = 480, kFilmHeight = 272, kFilmFps = 15, kFilmSeconds = 3;
inline constexpr int kFilmSunX = 240, kFilmSunRadius = 36, kFilmGroundY = 200;
inline constexpr std::uint32_t kFilmSun = 0xFFD232, kFilmGround = 0x5AA03C;
inline constexpr double kFilmNotes[] = {523.25, 659.25, 783.99};
// The sky's colour and the sun's centre row at time t (0: the first picture, 1: the last).
inline std::uint32_t filmSky(double t) {
  const std::uint32_t dawn = 0xFF9A5A, day = 0x8CC8FF;
  std::uint32_t c = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const double a = (dawn >> shift) & 0xFF, b = (day >> shift) & 0xFF;
    c |= (std::uint32_t)(a + (b - a) * t + 0.5) << shift;
  }
  return c;
}
inline int filmSunY(double t) { return (int)(230 - 150 * t + 0.5); }

// Reading.cpp's speech, shared with Words.cpp: speaks the text word by word
// (espeak-ng, trimmed and joined by sox) into one WAV; `ends` gets the second
// at which each word has been said. `scratch` is a folder for the pieces.
bool Speak(const std::string& text, const std::string& outWav, const std::string& scratch, std::vector<double>& ends);
// Brings a spoken WAV file (mono) to the narration's loudness at its loudest
// half second, as the book's other sounds are (Loudness.h): a word said
// alone comes out of espeak-ng as much as 5 dB under a sentence. False,
// with a message, when it holds no speech or would clip.
bool LevelSpeech(const std::string& wav);
// One sound of a word said alone, as a child is taught to say it: the
// phonemes (espeak-ng's phoneme input) spoken, trimmed of the silence around
// them and levelled (a consonant said alone is far quieter than a word,
// where espeak-ng voices it at all).
bool SpeakSound(const std::string& phonemes, const std::string& outWav, const std::string& scratch);
// Writes the binary ".cub" beside the cue file `cuePath` (relative to the
// title folder, already written) of sequencer package `package`: what the
// engine's reader makes of the XML, read back to check; false (with a
// message) when the XML does not load or the cache would read otherwise.
bool WriteCueCache(const std::string& title, int package, const std::string& cuePath, const std::string& folder);
// The audio folder and cue file of sequencer package `package` (book keys).
void ConfigurePackage(Book& book, int package, const std::string& audioFolder, const std::string& cueFile);

}  // namespace bookdemo
