// River1's pencil and the drawing popup it opens.
//
// River1 (the page with the three reading-level discs) has a pencil button
// (Scripts/Drawing.lua) that starts the page's drawing element; the element
// opens the UI page "DrawingPopup" from the UI folder ("Root.UIBasePath"):
//
//   DrawingInteractiblePopup.flx, scene "Scene 1" (script
//   DrawingInteractiblePopup.lua, which registers the exit button): a card,
//   the canvas "DrawingCanvas_1" (a drawing canvas layer, kCanvas* below)
//   and the exit button "Button_Exit" in the card's top-right corner; the
//   labels "Intro", "LandingPage" and "Outro".
//   Letter_b, Letter_a, Letter_t: the letters the word modes place on the
//   canvas, shaped as LetterShapes.h draws them; each stroke ("Stroke1",
//   "Stroke2", ...) has a "Mask" that shows where ink may land (and shows
//   the child the line to trace, in the letter's own tint), the control
//   points "Bounding_ControlPoint1", 2, ... round its start, each of its
//   bends and its end, a green dot on its start once its "Intro" has played
//   (the stroke to trace next) and its line in ink once its "Complete" has.
//   Brush.png: the brush, a dark blue disc.
//
// The reading level picks the popup's mode: level 3 draws freely, level 1
// traces "bbb" (the letter b three times), any other level "bat". The
// popup's pictures are frames of its own sheet (DrawingSheet), the pencil a
// frame of the River spread's.
#include "ActivityScenes.h"
#include "BookDemo.h"
#include "DrawingPage.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bookdemo {

namespace {

const char kUi[] = "Data/DemoBook/UI/";
const char kSheet[] = "drawing";
const char kSheetFile[] = "DrawingSheet";
const float kLabel = 0.25f;  // each of the popup's labels

// The popup's card, behind the canvas.
constexpr int kCardX = 20, kCardY = 30, kCardW = 440, kCardH = 230;

// One frame of the popup's sheet at (x, y) for the popup's whole timeline.
std::string sheetAt(const std::string& name, const std::string& frame, float x, float y, const std::string& more = "") {
  return sheetLayer(name, kSheet, frame, x, y, 3 * kLabel, more);
}

const char kLetters[] = {'b', 'a', 't'};

// A letter's n-th stroke (from 1) names its record, mask and guide so.
std::string strokeName(char letter, int n) { return std::string(1, letter) + std::to_string(n); }

// The corner of a stroke's guide in its letter, the guide reaching half the
// stroke's width beyond its line.
float guideLeft(const Stroke& s) {
  float x = s.x0;
  for (const auto& p : StrokePoints(s)) x = std::min(x, p.first);
  return x * kLetterScale - kStrokeWidth / 2.0f;
}
float guideTop(const Stroke& s) {
  float y = s.y0;
  for (const auto& p : StrokePoints(s)) y = std::min(y, p.second);
  return y * kLetterScale - kStrokeWidth / 2.0f;
}

// A stroke's line drawn as discs of `radius` along each of its parts, in
// a picture that holds its guide.
Picture strokeLine(const Stroke& s, int radius, std::uint32_t colour, std::uint8_t alpha) {
  const std::vector<std::pair<float, float>> points = StrokePoints(s);
  float right = 0, bottom = 0;
  for (const auto& p : points) {
    right = std::max(right, p.first * kLetterScale - guideLeft(s));
    bottom = std::max(bottom, p.second * kLetterScale - guideTop(s));
  }
  Picture pic((int)std::lround(right) + kStrokeWidth / 2, (int)std::lround(bottom) + kStrokeWidth / 2, 0, 0);
  for (std::size_t k = 1; k < points.size(); ++k) {
    const float x0 = points[k - 1].first * kLetterScale - guideLeft(s), y0 = points[k - 1].second * kLetterScale - guideTop(s);
    const float dx = (points[k].first - points[k - 1].first) * kLetterScale,
                dy = (points[k].second - points[k - 1].second) * kLetterScale;
    const int steps = (int)std::ceil(std::hypot(dx, dy)) + 1;
    for (int i = 0; i <= steps; ++i) {
      const float t = (float)i / (float)steps;
      pic.disc((int)std::lround(x0 + dx * t), (int)std::lround(y0 + dy * t), radius, colour, alpha);
    }
  }
  return pic;
}

// The guide of a stroke: its line, kStrokeWidth wide with round ends, in
// the letter's tint, clear around it; its ink, once traced: a narrower line
// in the brush's colour.
Picture strokeGuide(char letter, const Stroke& s) {
  return strokeLine(s, kStrokeWidth / 2 - 1, LetterGuideColour(letter), kGuideAlpha);
}
Picture strokeInk(const Stroke& s) { return strokeLine(s, kStrokeWidth / 4, kDrawInkColour, 255); }

// One stroke of a letter: its guide as the mask, a control point round
// its start, each bend and its end. "Intro" ends with a green dot on its
// start (the stroke to trace next); "Complete" with the stroke inked, which
// stays when the canvas's ink is wiped for the next stroke. A stroke that
// has not had its turn shows its guide alone.
std::string strokeRecord(char letter, int n, const Stroke& s) {
  using namespace scenexml;
  // Each label a little shorter than its slot, so that it ends on its own
  // look.
  const std::vector<Label> labels = {{"Intro", 0, kLabel - 0.05f}, {"Complete", kLabel, kLabel - 0.05f}};
  const float length = 2 * kLabel, half = kStrokeWidth / 2.0f, dot = kStartDot / 2.0f;
  const std::string name = strokeName(letter, n);
  std::vector<std::string> layers;
  const std::string start = "Frame=\"start\" " + at(s.x0 * kLetterScale - dot, s.y0 * kLetterScale - dot);
  layers.push_back(layer("SpriteSheetLayer", "start", length,
                         {key(0, 0.05f, start + " Visible=\"false\""), key(0.05f, kLabel - 0.05f, start),
                          key(kLabel, kLabel, start + " Visible=\"false\"")},
                         std::string("SpriteSheet=\"") + kSheet + "\""));
  const std::string ink = "Frame=\"ink_" + name + "\" " + at(guideLeft(s), guideTop(s));
  layers.push_back(layer("SpriteSheetLayer", "ink", length,
                         {key(0, kLabel, ink + " Visible=\"false\""), key(kLabel, kLabel, ink)},
                         std::string("SpriteSheet=\"") + kSheet + "\""));
  layers.push_back(clip("Mask", "drawingMask_" + name, guideLeft(s), guideTop(s), length));
  int point = 0;
  for (const auto& [x, y] : StrokePoints(s))
    layers.push_back(box("Bounding_ControlPoint" + std::to_string(++point), x * kLetterScale - half,
                         y * kLetterScale - half, kStrokeWidth, kStrokeWidth, length));
  // A stroke traced to its end sounds as its "Complete" starts ("-1":
  // nothing before).
  layers.push_back(layer("SoundLayer", "sounds", length,
                         {key(0, kLabel, "Name=\"-1\""),
                          key(kLabel, kLabel, std::string("Name=\"play ") + kStrokeCompleteSound.cue + "\"")}));
  return spriteRecord("drawingStroke_" + name, length, labels, layers);
}

SceneFileLayout popupScene() {
  using namespace scenexml;
  SceneFileLayout file;
  file.spriteSheets.push_back(std::string("<SpriteSheet Name=\"") + kSheet + "\" Path=\"" + kSheetFile + ".xml\"/>");
  for (const char letter : kLetters) {
    std::vector<std::string> strokes;
    int n = 0;
    for (const Stroke& s : LetterStrokes(letter)) {
      const std::string name = strokeName(letter, ++n);
      file.elements.push_back(element("drawingMask_" + name, 2 * kLabel, {},
                                      {sheetLayer("guide", kSheet, "guide_" + name, 0, 0, 2 * kLabel)}));
      file.sprites.push_back(strokeRecord(letter, n, s));
      // The word mode plays each stroke's labels in its turn; the letter's
      // own timeline starts none of them. A later stroke goes over an
      // earlier one, so its start dot shows over the ink before it.
      strokes.insert(strokes.begin(),
                     sprite("Stroke" + std::to_string(n), "drawingStroke_" + name, 0, 0, kLabel, "-1"));
    }
    file.sprites.push_back(spriteRecord(std::string("Letter_") + letter, kLabel, {}, strokes));
  }
  // The exit button with the four looks the UI plays by name.
  const float look = 0.04f;
  file.sprites.push_back(spriteRecord("drawingExit", 4 * look,
                                      labelsInRow({"Default", "Pressed", "Released", "Disabled"}, look),
                                      {box("box", 0, 0, kExitSize, kExitSize, 4 * look),
                                       sheetLayer("face", kSheet, "exit", 0, 0, 4 * look)}));
  SceneLayout scene;
  scene.name = "Scene 1";
  scene.duration = 3 * kLabel;
  scene.head = namedFrames(labelsInRow({"Intro", "LandingPage", "Outro"}, kLabel));
  scene.layers = {
      sprite("Button_Exit", "drawingExit", kDrawExitX, kDrawExitY, 3 * kLabel),
      layer("DrawingCanvasLayer", "DrawingCanvas_1", 3 * kLabel,
            {key(0, 3 * kLabel,
                 "Width=\"" + num(kCanvasW) + "\" Height=\"" + num(kCanvasH) + "\" " + at(kCanvasX, kCanvasY))}),
      sheetAt("card", "card", kCardX, kCardY,
              "ScaleX=\"" + num(kCardW / 4.0f) + "\" ScaleY=\"" + num(kCardH / 4.0f) + "\"")};
  file.scenes.push_back(scene);
  return file;
}

}  // namespace

void BuildDrawingPage(Book& book) {
  SheetLayout sheet;
  sheet.add("card", Picture(4, 4, kDrawCardColour));
  // The lines to trace: light guides whose alpha lets ink land on them.
  for (const char letter : kLetters) {
    int n = 0;
    for (const Stroke& s : LetterStrokes(letter)) {
      sheet.add("guide_" + strokeName(letter, ++n), strokeGuide(letter, s));
      sheet.add("ink_" + strokeName(letter, n), strokeInk(s));
    }
  }
  Picture start(kStartDot, kStartDot, 0, 0);
  start.disc(kStartDot / 2, kStartDot / 2, kStartDot / 2 - 1, 0x20A040);
  sheet.add("start", start);
  Picture exit(kExitSize, kExitSize, 0, 0);
  exit.disc(kExitSize / 2, kExitSize / 2, kExitSize / 2 - 1, 0xD03030);
  for (int i = 8; i < kExitSize - 8; ++i) {
    exit.fill(i, i, 3, 3, 0xFFFFFF);
    exit.fill(kExitSize - 3 - i, i, 3, 3, 0xFFFFFF);
  }
  sheet.add("exit", exit);
  book.addSheet(std::string(kUi) + kSheetFile, sheet);
  Picture brush(6, 6, 0, 0);
  brush.disc(3, 3, 3, kDrawInkColour);
  book.addPicture(std::string(kUi) + "Brush.png", brush);
  book.sceneFiles[std::string(kUi) + "DrawingInteractiblePopup.flx"] = popupScene();

  SpreadLayout* river = book.spread("River");
  PageLayout* page = river ? river->page("River1") : nullptr;
  SceneLayout* scene = river ? river->sceneFile.scene("River1") : nullptr;
  if (!page || !scene) return;
  Picture pencil(kPencilSize, kPencilSize, 0, 0);
  pencil.disc(kPencilSize / 2, kPencilSize / 2, kPencilSize / 2 - 1, 0x8050B0);
  for (int i = 10; i < kPencilSize - 10; ++i) pencil.fill(kPencilSize - 4 - i, i - 2, 5, 5, 0xFFE080);
  river->sheet.add("pencil", pencil);
  river->sceneFile.sprites.push_back(touchSheetSprite("pencil", kSpreadSheet, "pencil", kPencilSize, kPencilSize));
  scene->layers.insert(scene->layers.begin(), spriteLayer("pencil", "pencil", kPencilX, kPencilY));
  page->addScript("Drawing", "Scripts/Drawing.lua");
}

}  // namespace bookdemo
