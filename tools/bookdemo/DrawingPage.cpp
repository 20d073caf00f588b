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
//   the child the line to trace, in the letter's own tint), with the
//   control points "Bounding_ControlPoint1" round its start and
//   "Bounding_ControlPoint2" round its end.
//   Brush.png: the brush, a dark blue disc.
//
// The reading level picks the popup's mode: level 3 draws freely, level 1
// traces "bbb", any other level "bat". The popup's pictures are frames of
// its own sheet (DrawingSheet), the pencil a frame of the River spread's.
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
float guideLeft(const Stroke& s) { return std::min(s.x0, s.x1) * kLetterScale - kStrokeWidth / 2.0f; }
float guideTop(const Stroke& s) { return std::min(s.y0, s.y1) * kLetterScale - kStrokeWidth / 2.0f; }

// The guide of a stroke: its line, kStrokeWidth wide with round ends, in
// the letter's tint, clear around it.
Picture strokeGuide(char letter, const Stroke& s) {
  const float dx = (s.x1 - s.x0) * kLetterScale, dy = (s.y1 - s.y0) * kLetterScale;
  const int w = (int)std::lround(std::fabs(dx)) + kStrokeWidth, h = (int)std::lround(std::fabs(dy)) + kStrokeWidth;
  Picture p(w, h, 0, 0);
  const float x0 = s.x0 * kLetterScale - guideLeft(s), y0 = s.y0 * kLetterScale - guideTop(s);
  const int steps = (int)std::ceil(std::hypot(dx, dy)) + 1;
  for (int i = 0; i <= steps; ++i) {
    const float t = (float)i / (float)steps;
    p.disc((int)std::lround(x0 + dx * t), (int)std::lround(y0 + dy * t), kStrokeWidth / 2 - 1, LetterGuideColour(letter),
           kGuideAlpha);
  }
  return p;
}

// One stroke of a letter: its guide as the mask and a control point round
// each end, "Intro" and "Complete" a quarter second each.
std::string strokeRecord(char letter, int n, const Stroke& s) {
  using namespace scenexml;
  const float length = 2 * kLabel, half = kStrokeWidth / 2.0f;
  const std::string name = strokeName(letter, n);
  return spriteRecord("drawingStroke_" + name, length, labelsInRow({"Intro", "Complete"}, kLabel),
                      {box("Bounding_ControlPoint1", s.x0 * kLetterScale - half, s.y0 * kLetterScale - half,
                           kStrokeWidth, kStrokeWidth, length),
                       box("Bounding_ControlPoint2", s.x1 * kLetterScale - half, s.y1 * kLetterScale - half,
                           kStrokeWidth, kStrokeWidth, length),
                       clip("Mask", "drawingMask_" + name, guideLeft(s), guideTop(s), length)});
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
      strokes.push_back(sprite("Stroke" + std::to_string(n), "drawingStroke_" + name, 0, 0, kLabel, "Intro"));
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
    for (const Stroke& s : LetterStrokes(letter)) sheet.add("guide_" + strokeName(letter, ++n), strokeGuide(letter, s));
  }
  Picture exit(kExitSize, kExitSize, 0, 0);
  exit.disc(kExitSize / 2, kExitSize / 2, kExitSize / 2 - 1, 0xD03030);
  for (int i = 8; i < kExitSize - 8; ++i) {
    exit.fill(i, i, 3, 3, 0xFFFFFF);
    exit.fill(kExitSize - 3 - i, i, 3, 3, 0xFFFFFF);
  }
  sheet.add("exit", exit);
  book.addStep([sheet](const std::string& title) { return writeSheet(title + "/" + kUi + kSheetFile, sheet); });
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
