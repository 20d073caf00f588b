// The mini-game pages of the Play spread and their configuration: one page
// per game, each naming its game by id ("MiniGame" + id + 1 in the book
// keys), with the nodes the game looks for in the page's scene and the
// game's page script ("Scripts/MiniGame.lua", added when the game starts)
// that prints every event the game sends:
//
//   Play1  id 0  "DrawAndRecord"  drawing board, crayons, tape, thumbnails
//   Play2  id 1  "Puzzle"         the robot, its HUD with arrows, steps, Go
//   Play3  id 2  "ZeroGravity"    falling objects, the hand, clock, counters, Close
//   Play4  id 3  "StepByStep2"    a "CountDown" animation running down
//
// The game layers go under the page arrows and over the placeholder's band,
// which stays visible at the top so screenshots still tell the page. Each
// game's moments sound (GameSounds.h): the page scripts play the cues on the
// game's events, the robot's timeline its own.
#include "ActivityScenes.h"
#include "BookDemo.h"
#include "GameSounds.h"
#include "Loudness.h"
#include "SoundWriters.h"

#include <string>
#include <vector>

namespace bookdemo {

namespace {

const char kArt[] = "Art/Games/";
// Where the drawing game looks for its pictures and brushes.
const char kDrawingFolder[] = "Data/Vro7/MiniGames/DrawAndRecording/";

std::string n(int v) { return std::to_string(v); }

constexpr int kGameRate = 22050;

// The zero-gravity page's time-up card, waiting below the screen until
// Scripts/ZeroGravity.lua brings it up.
constexpr int kZgCardX = 120, kZgCardW = 240, kZgCardH = 60, kZgCardHiddenY = 300;
// The hand's height: the game holds its top at y 202, the page arrows begin
// at y 232.
constexpr int kZgHandH = 28;
// The stepping stones' win card.
constexpr int kSbCardW = 240, kSbCardH = 60;
constexpr std::uint32_t kSbCardColour = 0xC8F0A0;
constexpr std::uint32_t kSbStoneLit = 0xF0D040;

// An invisible box (hit tests, the drawing area) placed at (x, y).
std::string boxLayer(const std::string& name, int x, int y, int width, int height) {
  return "<BoundingBoxLayer Name=\"" + name + "\" KeyFrameCount=\"1\" Duration=\"1\"><Key StartTime=\"0\" "
         "Duration=\"1\" X=\"" + n(x) + "\" Y=\"" + n(y) + "\" TransformX=\"" + n(x) + "\" TransformY=\"" + n(y) +
         "\" BoxWidth=\"" + n(width) + "\" BoxHeight=\"" + n(height) + "\"/></BoundingBoxLayer>";
}

// The pictures and sprite symbols of one spread's games. The pictures are
// frames of the spread's sheet, so a game's buttons draw in one batch.
struct Art {
  Book& book;
  SpreadLayout& spread;

  // A touchable sprite symbol "<name>" showing a plain picture.
  std::string sprite(const std::string& name, int width, int height, std::uint32_t rgb) {
    return sprite(name, Picture(width, height, rgb));
  }
  // The same showing a picture of its own.
  std::string sprite(const std::string& name, const Picture& picture) {
    const std::string image = "g" + name;
    spread.sheet.add(image, picture);
    spread.sceneFile.sprites.push_back(touchSheetSprite(name, kSpreadSheet, image, picture.width, picture.height));
    return name;
  }
};

// Game layers go right under the arrows ("next", "prev" come first).
void addLayers(SpreadLayout& spread, const std::string& page, const std::vector<std::string>& layers) {
  SceneLayout* scene = spread.sceneFile.scene(page);
  if (!scene) return;
  const std::size_t at = scene->layers.size() < 2 ? scene->layers.size() : 2;
  scene->layers.insert(scene->layers.begin() + (std::ptrdiff_t)at, layers.begin(), layers.end());
}

void configure(Book& book, PageLayout& page, int id, const std::string& game) {
  page.child("MiniGame").SetAttribute("Id", id);
  const std::string key = "MiniGame" + n(id + 1) + ".";
  book.config.book(key + "Name", "string", game);
  book.config.book(key + "Type", "string", "XUI");
  // Added to the page's scripts when the game starts.
  book.config.book(key + "Script", "string", "Scripts/MiniGame.lua");
}

// Five line-art pictures the child colours in: outlines on white, 200 x 150.
void addDrawingPictures(Book& book) {
  for (int k = 1; k <= 5; ++k) {
    Picture p(200, 150, 0xFFFFFF);
    p.fill(0, 0, 200, 3, 0x202020);
    p.fill(0, 147, 200, 3, 0x202020);
    p.fill(0, 0, 3, 150, 0x202020);
    p.fill(197, 0, 3, 150, 0x202020);
    for (int i = 0; i < k; ++i) {
      const int cx = 30 + i * 35, cy = 75;
      p.disc(cx, cy, 16, 0x202020);
      p.disc(cx, cy, 13, 0xFFFFFF);
    }
    book.addPicture(std::string(kDrawingFolder) + "M_P" + n(k) + ".png", p);
  }
  // The crayon's two round brushes.
  Picture small(8, 8, 0, 0), big(16, 16, 0, 0);
  small.disc(4, 4, 3, 0xFFFFFF);
  big.disc(8, 8, 7, 0xFFFFFF);
  book.addPicture(std::string(kDrawingFolder) + "Brush.png", small);
  book.addPicture(std::string(kDrawingFolder) + "BrushBig.png", big);
}

const char kPressedTint[] = "PercentR=\"0.6\" PercentG=\"0.6\" PercentB=\"0.6\"";

// An instance of a sprite standing still on one of its labels at (x, y).
std::string stillSprite(const std::string& name, const std::string& sprite, int x, int y, const std::string& label) {
  return "<SpriteLayer Name=\"" + name + "\" Sprite=\"" + sprite + "\" KeyFrameCount=\"1\" Duration=\"1\"><Key StartTime=\"0\" "
         "Duration=\"1\" X=\"" + n(x) + "\" Y=\"" + n(y) + "\" TransformX=\"" + n(x) + "\" TransformY=\"" + n(y) +
         "\" Animation=\"" + sprite + "\" NamedFrame=\"" + label + "\" Loop=\"stop\"/></SpriteLayer>";
}

// A touchable sprite "<name>" of a plain picture with two looks the game
// plays: `first` (a frame) and `second` (`seconds` long, tinted by `tint`);
// each label ends inside its own key.
void twoLooks(SpreadLayout& spread, const std::string& name, const Picture& picture, const std::string& first,
              const std::string& second, const std::string& seconds, const std::string& tint) {
  const std::string frame = "g" + name;
  const int width = picture.width, height = picture.height;
  spread.sheet.add(frame, picture);
  const double secondEnd = 0.1 + std::stod(seconds);
  const auto keyAt = [&frame](const std::string& start, const std::string& duration, const std::string& more) {
    return "<Key StartTime=\"" + start + "\" Duration=\"" + duration + "\" Frame=\"" + frame +
           "\" X=\"0\" Y=\"0\" TransformX=\"0\" TransformY=\"0\"" + more + "/>";
  };
  const std::string length = std::to_string(secondEnd + 0.1);
  spread.sceneFile.sprites.push_back(
      "<Sprite Name=\"" + name + "\" Duration=\"" + length + "\"><NamedFrames KeyFrameCount=\"2\"><Frame Name=\"" +
      first + "\" StartTime=\"0\" Duration=\"0.05\"/><Frame Name=\"" + second + "\" StartTime=\"0.1\" Duration=\"" +
      seconds + "\"/></NamedFrames><Layers LayerCount=\"2\">" + boxLayer("box", 0, 0, width, height) +
      "<SpriteSheetLayer Name=\"face\" SpriteSheet=\"" + kSpreadSheet + "\" KeyFrameCount=\"2\" Duration=\"" + length +
      "\">" + keyAt("0", "0.1", "") + keyAt("0.1", std::to_string(secondEnd), " " + tint) +
      "</SpriteSheetLayer></Layers></Sprite>");
}

// The drawing game's buttons, each with a sign of what it does: the check
// mark saves the drawing, the round red dot records, the triangle plays the
// recording back and the square stops it, the cross closes; the crayons are
// crayons (a pointed stick of their colour), the eraser a white block with a
// pink band.
Picture drawingButton(const std::string& name, std::uint32_t colour) {
  constexpr int kSide = 28;
  const bool crayon = name.find("Crayon") != std::string::npos;
  Picture p(kSide, kSide, crayon || name == "Eraser" ? 0xF4EEDC : colour);
  if (crayon) {
    p.fill(5, 12, 14, 6, colour);                                   // the stick
    for (int x = 19; x < 25; ++x) p.fill(x, 12 + (x - 19) / 2, 1, 6 - (x - 19), colour);  // its point
    p.fill(8, 12, 2, 6, 0x000000, 90);                              // the paper band
  } else if (name == "Eraser") {
    p.fill(5, 9, 18, 10, 0xFFFFFF);
    p.fill(5, 9, 6, 10, 0xF090A0);
  } else if (name == "Check") {
    for (int i = 0; i < 6; ++i) p.fill(6 + i, 13 + i, 3, 3, 0xFFFFFF);
    for (int i = 0; i < 11; ++i) p.fill(11 + i, 18 - i, 3, 3, 0xFFFFFF);
  } else if (name == "Tape") {
    p.disc(14, 14, 9, 0xFFFFFF);
    p.disc(14, 14, 7, 0xE02020);
  } else if (name == "Play") {
    for (int y = 7; y <= 21; ++y) p.fill(9, y, (y <= 14 ? y - 7 : 21 - y) * 3 / 2 + 1, 1, 0xFFFFFF);
  } else if (name == "Stop") {
    p.fill(8, 8, 12, 12, 0xFFFFFF);
  } else if (name == "Close") {
    for (int i = 6; i < 20; ++i) {
      p.fill(i, i, 3, 3, 0xFFFFFF);
      p.fill(kSide - 3 - i, i, 3, 3, 0xFFFFFF);
    }
  }
  return p;
}

// A game's "replay" button: a white ring, open at its top right, whose end
// is an arrowhead (the way round it goes again).
Picture replayButton(std::uint32_t colour) {
  constexpr int kSide = 28, kMiddle = kSide / 2;
  Picture p(kSide, kSide, colour);
  p.disc(kMiddle, kMiddle, 9, 0xFFFFFF);
  p.disc(kMiddle, kMiddle, 6, colour);
  p.fill(kMiddle + 1, 3, 11, 11, colour);
  p.triangle(kMiddle - 1, 1, kMiddle - 1, 10, kMiddle + 6, 5, 0xFFFFFF);
  return p;
}

// The same of a plain picture.
void twoLooks(SpreadLayout& spread, const std::string& name, int width, int height, std::uint32_t rgb,
              const std::string& first, const std::string& second, const std::string& seconds,
              const std::string& tint) {
  twoLooks(spread, name, Picture(width, height, rgb), first, second, seconds, tint);
}

void buildDrawing(Book& book, SpreadLayout& spread, Art& art) {
  addDrawingPictures(book);
  std::vector<std::string> layers;
  const char* buttons[] = {"Check", "RedCrayon", "BlueCrayon", "PurpleCrayon", "Eraser",
                           "Tape",  "Play",      "Stop",       "Close"};
  const std::uint32_t colours[] = {0x30B030, 0xE02020, 0x2040E0, 0xA030C0, 0xF0F0F0,
                                   0x404040, 0x40A0C0, 0x40A0C0, 0xC03030};
  for (int i = 0; i < 9; ++i) {
    const std::string name = buttons[i], sprite = "dr" + name;
    const int x = 250 + (i % 3) * 34, y = 40 + (i / 3) * 34;
    const Picture face = drawingButton(name, colours[i]);
    // The buttons the game presses and lets go have those two looks.
    if (name == "Check" || name == "Tape" || name == "Close") {
      twoLooks(spread, sprite, face, "Normal", "Pressed", "0.05", kPressedTint);
      layers.push_back(stillSprite(name, sprite, x, y, "Normal"));
    } else {
      art.sprite(sprite, face);
      layers.push_back(spriteLayer(name, sprite, x, y));
    }
  }
  // The wheel that picks the picture: centred on its node, so a drag round
  // it (Scripts/Wheel.lua) turns it about its middle; the notch shows where
  // it points.
  Picture wheel(40, 40, 0, 0);
  wheel.disc(20, 20, 19, 0xE0C040);
  wheel.disc(20, 6, 4, 0x804000);
  spread.sheet.add("gdrWheel", wheel);
  spread.sceneFile.sprites.push_back(
      "<Sprite Name=\"drWheel\" Duration=\"1\"><Layers LayerCount=\"2\">" +
      boxLayer("box", -20, -20, 40, 40) + sheetLayer("face", kSpreadSheet, "gdrWheel", -20, -20) + "</Layers></Sprite>");
  layers.push_back(spriteLayer("ScrollWheel", "drWheel", 290, 170));
  art.sprite("drSlot", 60, 45, 0xD8D8D8);
  for (int i = 0; i < 3; ++i) layers.push_back(spriteLayer("Thumbnail" + n(i), "drSlot", 364, 40 + i * 55));
  layers.push_back(boxLayer("Bounding_Shape", 30, 40, 200, 150));
  addLayers(spread, "Play1", layers);
  if (PageLayout* page = spread.page("Play1")) page->addScript("Wheel", "Scripts/Wheel.lua");
}

// The zero-gravity page: the hand the child moves with the game's two keys
// (buttons 1 and 2, a window's Up and Down keys: 1 moves it right, 2 left),
// the objects falling onto it, the clock counting the game's seconds down,
// a counter for each of the three groups of good things, "replay" and
// "Close"; when the time is up, a card says so (Scripts/ZeroGravity.lua
// brings it in) over the game standing still.
void buildZeroGravity(SpreadLayout& spread, Art& art) {
  std::vector<std::string> layers;
  // The time-up card, first so it is drawn over everything, below the screen
  // until the page script brings it up.
  spread.sheet.add("gzgTimeUp", Picture(kZgCardW, kZgCardH, 0xFFF0A0));
  spread.sceneFile.sprites.push_back(scenexml::spriteRecord(
      "zgTimeUp", 1.0f, {},
      {scenexml::text("words", 0, 14, kZgCardW, 32, 28, "Time is up!", "603000", 1.0f),
       sheetLayer("face", kSpreadSheet, "gzgTimeUp", 0, 0)}));
  layers.push_back(spriteLayer("TimeUpCard", "zgTimeUp", kZgCardX, kZgCardHiddenY));
  // Close and replay say what they do, as the drawing game's buttons do: a
  // white cross, a ring that turns back on itself.
  twoLooks(spread, "zgClose", drawingButton("Close", 0xC03030), "Normal", "Pressed", "0.05", kPressedTint);
  layers.push_back(stillSprite("Close", "zgClose", 440, 30, "Normal"));
  twoLooks(spread, "zgReplay", replayButton(0x3090E0), "Normal", "Pressed", "0.05", kPressedTint);
  layers.push_back(stillSprite("replay", "zgReplay", 404, 30, "Normal"));
  // The clock, m:ss, with the robot page's digits (the same spread), under
  // the buttons, right of where the objects fall.
  layers.push_back(scenexml::clip("Time_min_unit", "rbDigit", 416, 66, 1.0f, false, "1"));
  layers.push_back(sheetLayer("TimeColon", kSpreadSheet, "rbColon", 428, 66));
  layers.push_back(scenexml::clip("Time_sec_decade", "rbDigit", 434, 66, 1.0f, false, "0"));
  layers.push_back(scenexml::clip("Time_sec_unit", "rbDigit", 446, 66, 1.0f, false, "0"));
  // Caught objects fly to counters; wrong ones and the star are drawn apart.
  // Each group of good things has its colour, and its counter shows it.
  const struct {
    const char* name;
    int group;
  } counted[] = {{"Beverage", 2}, {"Chocolate_Beans", 1}, {"Fork", 3}, {"Peanuts", 1},
                 {"Sandwich", 1}, {"Spoon", 3},           {"Straw", 3}};
  const std::uint32_t groupColour[3] = {0x40C040, 0x4080F0, 0xF09030};
  for (int g = 1; g <= 3; ++g) {
    const std::string swatch = "zgGroup" + n(g);
    spread.sheet.add(swatch, Picture(12, 12, groupColour[g - 1]));
    // The swatch, then the count's tens (blank below ten) and ones.
    const int x = 10 + 44 * (g - 1);
    layers.push_back(sheetLayer("Group" + n(g), kSpreadSheet, swatch, x, 38));
    layers.push_back(scenexml::clip("Required" + n(g) + "_sn_10", "rbTens", x + 14, 36, 1.0f, false, "0"));
    layers.push_back(scenexml::clip("Required" + n(g) + "_sn_1", "rbDigit", x + 26, 36, 1.0f, false, "0"));
    // Narrow enough that no falling object crosses x 400, where screenshots
    // read the page's band.
    art.sprite("zgGood" + n(g), 30, 24, groupColour[g - 1]);
  }
  const char* wrong[] = {"Bearing", "Flashlight", "Screwdriver"};
  // A wrong object shows "Normal" as it falls and "Catch" (red) when the
  // hand takes it, which the game waits for before sending it up again.
  twoLooks(spread, "zgBad", 30, 24, 0x303030, "Normal", "Catch", "0.4", "PercentR=\"3\" PercentG=\"0.5\" PercentB=\"0.5\"");
  art.sprite("zgStar", 24, 24, 0xF0E020);
  for (const auto& o : counted) layers.push_back(spriteLayer(o.name, "zgGood" + n(o.group), 0, -73));
  for (const char* o : wrong) layers.push_back(spriteLayer(o, "zgBad", 0, -73));
  layers.push_back(spriteLayer("Star", "zgStar", 0, -73));
  // The hand, risen from below: as wide as the span in which it catches an
  // object (the game's hand is 315 units wide for objects 113 wide), and low
  // enough that, risen to its row, it stays above the page arrows wherever
  // it goes, the next arrow at the right edge too.
  art.sprite("zgHand", 315 - 113 + 30, kZgHandH, 0xF0A070);
  layers.push_back(spriteLayer("Hand", "zgHand", 293, 342));
  addLayers(spread, "Play3", layers);
  if (PageLayout* page = spread.page("Play3")) page->addScript("ZeroGravity", "Scripts/ZeroGravity.lua");
}

// The stepping stones' countdown: kSbCount seconds, shown in the robot
// page's digits (the same spread's) at twice their size, the ones a key a
// second from kSbCount down to 0 and the tens a key for each tens digit
// (none below ten); the game plays it once and offers its restart when it
// has stopped, on 0.
constexpr int kSbCount = 20;
constexpr float kSbLastKey = 0.1f;
std::string stoneCountdown() {
  const float length = (float)kSbCount + kSbLastKey;
  const std::string digit = "ScaleX=\"2\" ScaleY=\"2\" Frame=\"rbD";
  std::vector<std::string> tens, units;
  for (int s = 0; s <= kSbCount; ++s) {
    const int left = kSbCount - s;
    const float duration = s < kSbCount ? 1.0f : kSbLastKey;
    units.push_back(scenexml::key((float)s, duration, digit + n(left % 10) + "\" " + scenexml::at(24, 0)));
    // A tens digit's key lasts from its first second to the next digit's.
    if (s > 0 && left % 10 != 9) continue;
    const float until = left < 10 ? length : (float)(s + left % 10 + 1);
    tens.push_back(scenexml::key((float)s, until - (float)s,
                                 digit + n(left / 10) + "\" " + scenexml::at(0, 0) + (left < 10 ? " Visible=\"false\"" : "")));
  }
  const std::string sheet = std::string("SpriteSheet=\"") + kSpreadSheet + "\"";
  // "Count", the whole count for the page's script to play again, ends
  // within its last key, on 0.
  return scenexml::spriteRecord("sbCount", length, {{"Count", 0, (float)kSbCount + kSbLastKey / 2}},
                                {scenexml::layer("SpriteSheetLayer", "tens", length, tens, sheet),
                                 scenexml::layer("SpriteSheetLayer", "units", length, units, sheet)});
}

// The page's own game (Scripts/StepByStep.lua): three stones to tap in
// order while the countdown runs; the last one, or "Close", ends the game.
// The last one wins, and a card says so (below the screen until then). When
// the countdown has run out first, the zero-gravity page's time-up card and
// ring arrow (records of the same spread) come up, the arrow on the card,
// and the arrow plays again.
void buildStepByStep(SpreadLayout& spread, Art& art) {
  art.sprite("sbClose", drawingButton("Close", 0xC03030));
  spread.sheet.add("gsbWin", Picture(kSbCardW, kSbCardH, kSbCardColour));
  spread.sceneFile.sprites.push_back(scenexml::spriteRecord(
      "sbWinCard", 1.0f, {},
      {scenexml::text("words", 0, 14, kSbCardW, 32, 28, "Well done!", "1E5A1E", 1.0f),
       sheetLayer("face", kSpreadSheet, "gsbWin", 0, 0)}));
  std::vector<std::string> layers = {stillSprite("Replay", "zgReplay", 326, 316, "Normal"),
                                     spriteLayer("TimeUpCard", "zgTimeUp", 120, 300),
                                     spriteLayer("WinCard", "sbWinCard", 120, 300),
                                     spriteLayer("Close", "sbClose", 400, 40)};
  // A stone lit: the same yellow for each.
  spread.sheet.add("gsbStepLit", Picture(36, 36, kSbStoneLit));
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "Step" + n(i), look = "sbStep" + n(i);
    // "normal" shows the stone as it waits, "done" lit; each label ends
    // within its own key, so a row played back to "normal" shows unlit.
    spread.sheet.add("g" + look, Picture(36, 36, 0x5A78B4 + 0x101010 * (std::uint32_t)i));
    spread.sceneFile.sprites.push_back(
        "<Sprite Name=\"" + look + "\" Duration=\"0.2\"><NamedFrames KeyFrameCount=\"2\"><Frame Name=\"normal\" "
        "StartTime=\"0\" Duration=\"0.05\"/><Frame Name=\"done\" StartTime=\"0.1\" Duration=\"0.05\"/></NamedFrames>"
        "<Layers LayerCount=\"2\">" + boxLayer("box", 0, 0, 36, 36) +
        "<SpriteSheetLayer Name=\"face\" SpriteSheet=\"" + kSpreadSheet + "\" KeyFrameCount=\"2\" Duration=\"0.2\">"
        "<Key StartTime=\"0\" Duration=\"0.1\" Frame=\"g" + look + "\" X=\"0\" Y=\"0\" TransformX=\"0\" TransformY=\"0\"/>"
        "<Key StartTime=\"0.1\" Duration=\"0.1\" Frame=\"gsbStepLit\" X=\"0\" Y=\"0\" TransformX=\"0\" "
        "TransformY=\"0\"/></SpriteSheetLayer></Layers></Sprite>");
    layers.push_back("<SpriteLayer Name=\"" + name + "\" Sprite=\"" + look + "\" KeyFrameCount=\"1\" Duration=\"1\">"
                     "<Key StartTime=\"0\" Duration=\"1\" X=\"" + n(60 + 90 * i) + "\" Y=\"180\" TransformX=\"" +
                     n(60 + 90 * i) + "\" TransformY=\"180\" Animation=\"" + look +
                     "\" NamedFrame=\"normal\" Loop=\"stop\"/></SpriteLayer>");
  }
  // A sprite, so the page's script can play it again too.
  spread.sceneFile.sprites.push_back(stoneCountdown());
  layers.push_back(scenexml::sprite("CountDown", "sbCount", 216, 120, 1.0f));
  addLayers(spread, "Play4", layers);
  if (PageLayout* page = spread.page("Play4")) page->addScript("StepByStep", "Scripts/StepByStep.lua");
}

// The games' sounds (GameSounds.h), cues of package 0: the robot's timeline
// starts its stone's and its bump's, the pages' scripts the others. Each is
// written at the book's one loudness (Loudness.h).
soundgen::Pcm notes(const std::vector<std::pair<double, int>>& pitches) {
  soundgen::Pcm out = soundgen::tone(pitches.front().first, pitches.front().second, kGameRate);
  for (std::size_t i = 1; i < pitches.size(); ++i) {
    const soundgen::Pcm more = soundgen::tone(pitches[i].first, pitches[i].second, kGameRate);
    out.samples.insert(out.samples.end(), more.samples.begin(), more.samples.end());
  }
  return out;
}

// How long a game's time-up card stays before the page goes on.
constexpr double kTimeUpCardSeconds = 4.0;

soundgen::Pcm gameSound(const GameSound& s) {
  const double hz = s.hz;
  if (&s == &kRobotGo) {
    // The robot's motor, a pulse for each of the five cells it walks.
    soundgen::Pcm walk;
    walk.rate = kGameRate;
    for (int step = 0; step < 5; ++step) {
      const soundgen::Pcm pulse = soundgen::tone(hz, s.ms / 5 - 80, kGameRate);
      walk.samples.insert(walk.samples.end(), pulse.samples.begin(), pulse.samples.end());
      walk.samples.insert(walk.samples.end(), (std::size_t)kGameRate * 80 / 1000, 0.0f);
    }
    return walk;
  }
  if (&s == &kZgCatch) return notes({{hz, 100}, {hz * 1.5, s.ms - 100}});
  if (&s == &kZgBonus) return notes({{hz, 120}, {hz * 1.26, 120}, {hz * 1.5, s.ms - 240}});
  if (&s == &kGameWin) return notes({{hz, 250}, {hz * 1.26, 250}, {hz * 1.5, 250}, {hz * 2, s.ms - 750}});
  if (&s == &kGameTimeUp) {
    // The falling notes, then quiet: the page waits for the sound before it
    // goes on, so the card that says the time is up stays long enough for a
    // parent to read it aloud. (The quiet does not count in the loudness.)
    soundgen::Pcm timeUp = notes({{hz, 500}, {hz * 0.84, 400}, {hz * 0.67, s.ms - 900}});
    timeUp.samples.resize((std::size_t)(timeUp.rate * kTimeUpCardSeconds) * (std::size_t)timeUp.channels, 0.0f);
    return timeUp;
  }
  return notes({{hz, s.ms}});
}

const GameSound* const kGameSounds[] = {&kRobotArrow,    &kRobotGo,       &kRobotGem,      &kRobotHit,
                                        &kZgCatch,       &kZgWrong,       &kZgBonus,       &kStoneSteps[0],
                                        &kStoneSteps[1], &kStoneSteps[2], &kStoneWrong,    &kGameWin,
                                        &kGameTimeUp};

void addGameSounds(Book& book) {
  for (const GameSound* s : kGameSounds) book.narrationPackageCues.push_back({s->cue, s->file});
  book.addStep([](const std::string& title) {
    const std::string audio = title + "/Data/DemoBook/Audio/";
    for (const GameSound* s : kGameSounds)
      if (!writeFile(audio + s->file, soundgen::wavBytes(atCueLoudness(gameSound(*s))))) return false;
    return true;
  });
}

}  // namespace

void BuildMiniGames(Book& book) {
  SpreadLayout* spread = book.spread("Play");
  if (!spread) return;
  Art art{book, *spread};
  struct Slot {
    const char* page;
    const char* game;
  } slots[] = {{"Play1", "DrawAndRecord"}, {"Play2", "Puzzle"}, {"Play3", "ZeroGravity"}, {"Play4", "StepByStep2"}};
  for (int id = 0; id < 4; ++id)
    if (PageLayout* page = spread->page(slots[id].page)) configure(book, *page, id, slots[id].game);
  buildDrawing(book, *spread, art);
  BuildRobotPage(*spread, "Play2");
  if (PageLayout* page = spread->page("Play2")) page->addScript("Robot", "Scripts/Robot.lua");
  addGameSounds(book);
  buildZeroGravity(*spread, art);
  buildStepByStep(*spread, art);
}

}  // namespace bookdemo
