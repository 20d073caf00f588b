// The robot puzzle's page ("Play2"): every node the game looks for, laid out
// on the game's grid (30 columns of 45.7 units from x 28, five rows from
// y 24; the goal cell just past the last column, on the middle row):
//
//   camera       an element holding the camera layer: the game moves it with
//                the robot, and the page is seen from where it stands
//   HUD          the controls, the page's title and arrows, moved with the
//                camera so they stay on screen: popmenu_bar (arrows L, R, U, D),
//                step_btn_1..5, go_btn, replay_btn, close_btn, timebar
//                (x1 : x3 x4) and scorebar (gray, white, glassy, each with
//                digits x10 and x1)
//   WellDone     the banner of a won run; blink_frame, the frame that blinks
//                round the steps when the robot is stopped; 321go, the
//                count-in of a replayed run
//   map          the stones "1_1", "1_2", "2_1", "3_1" and the obstacles
//                "4_1" (one cell) and "5_1" (two cells high), placed by the
//                game at random for each run
//   track        the five step markers "box1".."box5"
//   robot        the robot, its animations in the child "Layer 1"
//   goal         the flag on the goal cell, which the camera brings on screen
//
// Controls sit in a strip along the bottom between the page arrows, the
// clock and the score in the page's band right of its title, clear of the
// map, whose top row may hold a stone or a rock. Every picture is
// a frame of the Play spread's sheet, so the page draws in a few batches.
#include "ActivityScenes.h"
#include "BookDemo.h"
#include "Glyphs.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bookdemo {

namespace {

using scenexml::key;
using scenexml::Label;
using scenexml::num;

// The grid, as the game places things on it.
constexpr double kCell = 45.7;
double objectX(int col) { return col * kCell + 28 + 2.85; }
double objectY(int row) { return row * kCell + 24 + 2.85; }
double robotX(int col) { return col * kCell + 22.85 + 28; }
double robotY(int row) { return row * kCell + 22.85 + 24; }

// Where the controls are: the bottom strip (y 246..266) and the band
// (y 4..20).
constexpr int kStripY = 246, kBandY = 4;
// The card that says the time is up: in the HUD, so on screen wherever the
// camera is, below the screen until Scripts/Robot.lua brings it up.
constexpr int kTimeUpX = 120, kTimeUpW = 240, kTimeUpH = 60, kTimeUpHiddenY = 300;

std::string frame(const std::string& f) { return "Frame=\"" + f + "\""; }

// Labels one after the other, each `seconds` long (a frame when 0) and
// followed by a short gap: a label played once ends inside its own key (see
// labelledPicture), not on the next label's first frame.
constexpr float kGap = 0.05f;
std::vector<Label> spaced(const std::vector<std::string>& names, const std::vector<float>& seconds = {}) {
  std::vector<Label> out;
  float at = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const float d = i < seconds.size() ? seconds[i] : 0.05f;
    out.push_back({names[i], at, d});
    at += d + kGap;
  }
  return out;
}

float length(const std::vector<Label>& labels) {
  float end = kGap;
  for (const Label& l : labels) end = std::max(end, l.start + l.duration + kGap);
  return end;
}

// A sheet layer of several keys, each showing `frames[i]` for its label
// with the attributes `more[i]` (tint, visibility) at (x, y).
std::string labelledPicture(const std::string& name, const std::vector<Label>& labels,
                            const std::vector<std::string>& frames, const std::vector<std::string>& more, float x,
                            float y) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < labels.size(); ++i)
    keys.push_back(key(labels[i].start, labels[i].duration + kGap,
                       frame(frames[i]) + " " + scenexml::at(x, y) + (more[i].empty() ? "" : " " + more[i])));
  return scenexml::layer("SpriteSheetLayer", name, length(labels), keys,
                         std::string("SpriteSheet=\"") + kSpreadSheet + "\"");
}

// An instance of a record (element or sprite) standing still on `label`
// (empty: its start); the game plays its labels.
std::string still(const std::string& kind, const std::string& name, const std::string& record, double x, double y,
                  const std::string& label = "", bool visible = true) {
  const bool sprite = kind == "SpriteLayer";
  return scenexml::layer(kind, name, 1.0f,
                         {key(0, 1.0f,
                              scenexml::at((float)x, (float)y) + (sprite ? " Animation=\"" + record + "\"" : "") +
                                  " NamedFrame=\"" + label + "\" Loop=\"stop\"" +
                                  (visible ? "" : " Visible=\"false\""))},
                         (sprite ? "Sprite=\"" : "AnimatedElement=\"") + record + "\"");
}

// The seven-segment digits 0..9, 10 x 16.
Picture digit(int d) {
  static const char* const kSegments[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                            "acdfg",  "acdefg", "abc", "abcdefg", "abcdfg"};
  Picture p(10, 16, 0, 0);
  for (const char* s = kSegments[d]; *s; ++s) switch (*s) {
      case 'a': p.fill(1, 0, 8, 2, 0xFFFFFF); break;
      case 'b': p.fill(8, 1, 2, 7, 0xFFFFFF); break;
      case 'c': p.fill(8, 8, 2, 7, 0xFFFFFF); break;
      case 'd': p.fill(1, 14, 8, 2, 0xFFFFFF); break;
      case 'e': p.fill(0, 8, 2, 7, 0xFFFFFF); break;
      case 'f': p.fill(0, 1, 2, 7, 0xFFFFFF); break;
      case 'g': p.fill(1, 7, 8, 2, 0xFFFFFF); break;
    }
  return p;
}

// An arrow pointing left (0), right (1), up (2) or down (3) on a 20 x 20 tile.
Picture arrow(int way, std::uint32_t tile) {
  Picture p(20, 20, tile);
  for (int i = 0; i < 7; ++i)
    for (int j = -i; j <= i; ++j) {
      const int along = 4 + i, across = 10 + j;
      switch (way) {
        case 0: p.fill(along, across, 1, 1, 0x202020); break;
        case 1: p.fill(19 - along, across, 1, 1, 0x202020); break;
        case 2: p.fill(across, along, 1, 1, 0x202020); break;
        default: p.fill(across, 19 - along, 1, 1, 0x202020); break;
      }
    }
  return p;
}

// The Go button's face: a play sign on its colour.
Picture goButton(std::uint32_t face, std::uint32_t sign) {
  Picture p(36, 20, face);
  for (int y = 4; y <= 15; ++y) p.fill(14, y, (y <= 9 ? y - 4 : 15 - y) * 3 / 2 + 1, 1, sign);
  return p;
}

Picture frameOutline(int w, int h, std::uint32_t rgb) {
  Picture p(w, h, 0, 0);
  p.fill(0, 0, w, 2, rgb);
  p.fill(0, h - 2, w, 2, rgb);
  p.fill(0, 0, 2, h, rgb);
  p.fill(w - 2, 0, 2, h, rgb);
  return p;
}

// The card shown when the clock runs out, its words drawn into it: they
// never change, and as a picture of the page's sheet they stay on the card
// wherever the robot has taken the camera.
Picture timeUpCard() {
  Picture card(kTimeUpW, kTimeUpH, 0xFFF0A0);
  const std::string words = "Time is up!";
  constexpr int kSize = 28;
  constexpr std::uint32_t kInk = 0x603000;
  Picture measured;
  std::string why;
  if (!WordsPicture(words, kSize, kInk, measured, why) ||
      !DrawWords(card, (kTimeUpW - measured.width) / 2, 14, words, kSize, kInk, why))
    std::fprintf(stderr, "bookdemo: the robot's time-up card: %s\n", why.c_str());
  return card;
}

void addPictures(SheetLayout& sheet) {
  for (int d = 0; d < 10; ++d) sheet.add("rbD" + std::to_string(d), digit(d));
  Picture colon(4, 16, 0, 0);
  colon.fill(1, 4, 2, 2, 0xFFFFFF);
  colon.fill(1, 10, 2, 2, 0xFFFFFF);
  sheet.add("rbColon", colon);
  const char ways[4] = {'L', 'R', 'U', 'D'};
  for (int w = 0; w < 4; ++w) {
    sheet.add(std::string("rbArrow") + ways[w], arrow(w, 0xF0D020));
    sheet.add(std::string("rbStep") + ways[w], arrow(w, 0xFFFFFF));
  }
  sheet.add("rbStepEmpty", Picture(20, 20, 0x808080));
  sheet.add("rbStepEdit", Picture(20, 20, 0xFFFFFF));
  // Go: a play sign on green when the five steps are set, grey and flat
  // while a step is still empty.
  sheet.add("rbGo", goButton(0x30B030, 0xFFFFFF));
  sheet.add("rbGoOff", goButton(0x9A9A9A, 0xC8C8C8));
  sheet.add("rbTimeUp", timeUpCard());
  sheet.add("rbReplay", Picture(20, 20, 0x3090E0));
  sheet.add("rbClose", Picture(20, 20, 0xC03030));
  sheet.add("rbBlink", frameOutline(128, 26, 0xFF3030));
  Picture banner(200, 60, 0xFFE040);
  banner.fill(0, 0, 200, 4, 0xB07010);
  banner.fill(0, 56, 200, 4, 0xB07010);
  for (int i = 0; i < 3; ++i) banner.disc(60 + 40 * i, 30, 12, 0xF07010);
  sheet.add("rbWellDone", banner);
  Picture go(48, 48, 0, 0);
  go.disc(24, 24, 23, 0x30B030);
  sheet.add("rbGoSign", go);
  // Robot: a grey body with an eye on the side it faces (right at first),
  // centred on its node so that turning spins it in place.
  Picture robot(28, 28, 0x909090);
  robot.fill(0, 0, 28, 2, 0x404040);
  robot.fill(0, 26, 28, 2, 0x404040);
  robot.disc(21, 14, 4, 0x20E0FF);
  sheet.add("rbRobot", robot);
  sheet.add("rbMarker", Picture(8, 8, 0x3060F0));
  // Stones and obstacles, a cell's size less a margin.
  Picture stone(30, 30, 0, 0);
  const std::uint32_t stones[3] = {0x8C8C8C, 0xF4F4F4, 0x80E0FF};
  for (int k = 0; k < 3; ++k) {
    Picture s = stone;
    s.disc(15, 15, 13, stones[k]);
    sheet.add("rbStone" + std::to_string(k + 1), s);
  }
  sheet.add("rbRock", Picture(40, 40, 0x6A4A2A));
  sheet.add("rbTallRock", Picture(40, 86, 0x5A3A1A));
  // The cloth low on its pole, clear of the touch hint that the HUD shows
  // at the screen's right edge above it when the camera has reached the goal.
  Picture flag(40, 40, 0, 0);
  flag.fill(4, 2, 3, 38, 0x303030);
  flag.fill(7, 16, 26, 18, 0xE02020);
  sheet.add("rbGoal", flag);
  sheet.add("rbGround", Picture(8, 8, 0x9CC87A));
  sheet.add("rbLane", Picture(8, 8, 0x8CBA6A));
}

// The records the page's layers use; `pageLayers`, the page's own title and
// arrow layers, go into the HUD.
void addRecords(SceneFileLayout& file, const std::vector<std::string>& pageLayers) {
  // Digits: label n shows n (the game plays them by number).
  std::vector<std::string> names, frames, more;
  for (int d = 0; d < 10; ++d) {
    names.push_back(std::to_string(d));
    frames.push_back("rbD" + std::to_string(d));
    more.push_back("");
  }
  const auto digitLabels = spaced(names);
  file.elements.push_back(
      scenexml::element("rbDigit", length(digitLabels), digitLabels,
                        {labelledPicture("digit", digitLabels, frames, more, 0, 0)}));
  // A tens digit that shows nothing for 0, for counters whose game plays the
  // tens from the start (the zero-gravity page's).
  more[0] = "Visible=\"false\"";
  file.elements.push_back(
      scenexml::element("rbTens", length(digitLabels), digitLabels,
                        {labelledPicture("digit", digitLabels, frames, more, 0, 0)}));

  // Buttons: a touch box and one picture a label.
  const auto button = [&file](const std::string& name, int w, int h, const std::vector<std::string>& labelNames,
                              const std::vector<std::string>& pictures, const std::vector<std::string>& looks) {
    const auto labels = spaced(labelNames);
    const float seconds = length(labels);
    file.sprites.push_back(scenexml::spriteRecord(
        name, seconds, labels,
        {scenexml::box("box", 0, 0, (float)w, (float)h, seconds), labelledPicture("face", labels, pictures, looks, 0, 0)}));
  };
  const std::string pressed = "PercentR=\"0.6\" PercentG=\"0.6\" PercentB=\"0.6\"";
  const char ways[4] = {'L', 'R', 'U', 'D'};
  for (char w : ways) {
    const std::string picture = std::string("rbArrow") + w;
    button(std::string("rbArrow") + w, 20, 20, {"normal", "pressed"}, {picture, picture}, {"", pressed});
  }
  button("rbStep", 20, 20, {"normal", "pressed", "selected_L", "selected_R", "selected_U", "selected_D"},
         {"rbStepEmpty", "rbStepEdit", "rbStepL", "rbStepR", "rbStepU", "rbStepD"}, {"", "", "", "", "", ""});
  button("rbGo", 36, 20, {"normal", "pressed", "disabled"}, {"rbGo", "rbGo", "rbGoOff"}, {"", pressed, ""});
  button("rbReplay", 20, 20, {"normal", "pressed"}, {"rbReplay", "rbReplay"}, {"", pressed});
  button("rbClose", 20, 20, {"normal", "pressed"}, {"rbClose", "rbClose"}, {"", pressed});

  // The arrow bar: "step1" is where a new program starts.
  file.elements.push_back(scenexml::element(
      "rbArrows", 0.1f, spaced({"step1"}),
      {still("SpriteLayer", "L", "rbArrowL", 0, 0, "normal"), still("SpriteLayer", "R", "rbArrowR", 24, 0, "normal"),
       still("SpriteLayer", "U", "rbArrowU", 48, 0, "normal"), still("SpriteLayer", "D", "rbArrowD", 72, 0, "normal")}));
  // The clock, m:ss.
  file.elements.push_back(scenexml::element(
      "rbClock", 1.0f, {},
      {still("AnimatedElementLayer", "x1", "rbDigit", 0, 0, "2"), sheetLayer("colon", kSpreadSheet, "rbColon", 12, 0),
       still("AnimatedElementLayer", "x3", "rbDigit", 18, 0, "0"),
       still("AnimatedElementLayer", "x4", "rbDigit", 30, 0, "0")}));
  // A counter: the stone's picture, half size, and two digits (the tens
  // shown from ten on).
  for (int k = 1; k <= 3; ++k)
    file.elements.push_back(scenexml::element(
        "rbCounter" + std::to_string(k), 1.0f, {},
        {still("AnimatedElementLayer", "x10", "rbDigit", 18, 0, "0", false),
         still("AnimatedElementLayer", "x1", "rbDigit", 30, 0, "0"),
         sheetLayer("stone", kSpreadSheet, "rbStone" + std::to_string(k), 0, 0, 1.0, "ScaleX=\"0.5\" ScaleY=\"0.5\"")}));
  file.elements.push_back(scenexml::element(
      "rbScore", 1.0f, {},
      {still("AnimatedElementLayer", "gray", "rbCounter1", 0, 0), still("AnimatedElementLayer", "white", "rbCounter2", 50, 0),
       still("AnimatedElementLayer", "glassy", "rbCounter3", 100, 0)}));

  std::vector<std::string> hud = {still("AnimatedElementLayer", "popmenu_bar", "rbArrows", 60, kStripY, "step1")};
  for (int i = 1; i <= 5; ++i)
    hud.push_back(still("SpriteLayer", "step_btn_" + std::to_string(i), "rbStep", 168 + 24 * (i - 1), kStripY,
                        i == 1 ? "pressed" : "normal"));
  hud.push_back(still("SpriteLayer", "go_btn", "rbGo", 296, kStripY, "disabled"));
  hud.push_back(still("SpriteLayer", "replay_btn", "rbReplay", 348, kStripY, "normal"));
  hud.push_back(still("SpriteLayer", "close_btn", "rbClose", 388, kStripY, "normal"));
  hud.push_back(still("AnimatedElementLayer", "timebar", "rbClock", 420, kBandY));
  hud.push_back(still("AnimatedElementLayer", "scorebar", "rbScore", 250, kBandY));
  file.sprites.push_back(scenexml::spriteRecord(
      "rbTimeUpCard", 1.0f, {}, {sheetLayer("face", kSpreadSheet, "rbTimeUp", 0, 0)}));
  hud.insert(hud.begin(), still("SpriteLayer", "TimeUpCard", "rbTimeUpCard", kTimeUpX, kTimeUpHiddenY));
  hud.insert(hud.begin(), pageLayers.begin(), pageLayers.end());
  file.elements.push_back(scenexml::element("rbHud", 1.0f, {}, hud));

  // The banner of a won run: the game waits for "normal" to end.
  const auto wellDoneLabels = spaced({"hidden", "normal"}, {0.05f, 1.0f});
  file.elements.push_back(scenexml::element(
      "rbWellDone", length(wellDoneLabels), wellDoneLabels,
      {labelledPicture("banner", wellDoneLabels, {"rbWellDone", "rbWellDone"}, {"Visible=\"false\"", ""}, 140, 80)}));
  // The frame round the steps: "blink" flashes it, "normal" hides it.
  const std::string frameAt = frame("rbBlink") + " " + scenexml::at(164, kStripY - 3);
  const std::string off = " Visible=\"false\"";
  file.elements.push_back(scenexml::element(
      "rbBlink", 0.75f, {{"normal", 0, 0.05f}, {"blink", 0.1f, 0.55f}},
      {scenexml::layer("SpriteSheetLayer", "frame", 0.75f,
                       {key(0, 0.1f, frameAt + off), key(0.1f, 0.15f, frameAt), key(0.25f, 0.15f, frameAt + off),
                        key(0.4f, 0.15f, frameAt), key(0.55f, 0.2f, frameAt + off)},
                       std::string("SpriteSheet=\"") + kSpreadSheet + "\"")}));
  // The count-in of a replayed run: 3, 2, 1, go, then nothing.
  // (It stands on its first, empty frame until the game plays it.)
  const auto countLabels =
      spaced({"none", "three", "two", "one", "go", "gone"}, {0.05f, 0.35f, 0.35f, 0.35f, 0.35f, 0.05f});
  const std::string big = "ScaleX=\"3\" ScaleY=\"3\"", hidden = "Visible=\"false\"";
  file.elements.push_back(scenexml::element(
      "rb321go", length(countLabels), {},
      {labelledPicture("count", countLabels, {"rbD3", "rbD3", "rbD2", "rbD1", "rbGoSign", "rbGoSign"},
                       {hidden, big, big, big, "", hidden}, 225, 112)}));
  // The robot's looks; turning, collecting and bumping take a moment,
  // during which the robot waits.
  const auto robotLabels = spaced({"NORMAL", "Normal", "Gem", "Hit", "Trun Left", "Trun Right", "Trun Around"},
                                  {0.05f, 0.05f, 0.3f, 0.3f, 0.2f, 0.2f, 0.3f});
  // The robot's sounds from its timeline: a sound layer whose keys start
  // the cues of collecting and bumping ("-1": nothing to do).
  std::vector<std::string> soundKeys;
  for (const Label& l : robotLabels) {
    const std::string command = l.name == "Gem" ? "play RobotGem" : l.name == "Hit" ? "play RobotHit" : "-1";
    soundKeys.push_back(key(l.start, l.duration + kGap, "Name=\"" + command + "\""));
  }
  const std::string sounds = scenexml::layer("SoundLayer", "sounds", length(robotLabels), soundKeys);
  file.elements.push_back(scenexml::element(
      "rbRobotLooks", length(robotLabels), robotLabels,
      {labelledPicture("body", robotLabels,
                       {"rbRobot", "rbRobot", "rbRobot", "rbRobot", "rbRobot", "rbRobot", "rbRobot"},
                       {"", "", "PercentR=\"0.6\" PercentG=\"1\" PercentB=\"1.4\"",
                        "PercentG=\"0.4\" PercentB=\"0.4\"", "", "", ""},
                       -14, -14),
       sounds}));
  file.sprites.push_back(scenexml::spriteRecord(
      "rbRobot", 1.0f, {}, {still("AnimatedElementLayer", "Layer 1", "rbRobotLooks", 0, 0, "NORMAL")}));
  // The camera: its parent's place is where the page is seen from.
  file.elements.push_back(scenexml::element(
      "rbCamera", 1.0f, {},
      {scenexml::layer("CameraLayer", "lens", 1.0f, {key(0, 1.0f, scenexml::at(0, 0) + " Width=\"480\" Height=\"272\"")})}));
  // Map objects (kind_number), placed by the game; they start off the grid.
  std::vector<std::string> map;
  const char* stones[] = {"1_1", "1_2", "2_1", "3_1"};
  for (const char* s : stones)
    map.push_back(sheetLayer(s, kSpreadSheet, std::string("rbStone") + s[0], 0, 600));
  map.push_back(sheetLayer("4_1", kSpreadSheet, "rbRock", 0, 600));
  map.push_back(sheetLayer("5_1", kSpreadSheet, "rbTallRock", 0, 600));
  file.elements.push_back(scenexml::element("rbMap", 1.0f, {}, map));
  std::vector<std::string> track;
  for (int i = 1; i <= 5; ++i) track.push_back(sheetLayer("box" + std::to_string(i), kSpreadSheet, "rbMarker", 0, 500));
  file.elements.push_back(scenexml::element("rbTrack", 1.0f, {}, track));
}

}  // namespace

void BuildRobotPage(SpreadLayout& spread, const std::string& page) {
  SceneLayout* scene = spread.sceneFile.scene(page);
  if (!scene) return;
  addPictures(spread.sheet);
  // The page's title and arrows ride in the HUD, which the game moves with
  // its camera: left among the page's layers they would scroll away with the
  // map, and the band drawn along the map would hide the title.
  std::vector<std::string> pageLayers;
  for (auto it = scene->layers.begin(); it != scene->layers.end();)
    if (it->find(" Name=\"next\"") != std::string::npos || it->find(" Name=\"prev\"") != std::string::npos ||
        it->find(" Name=\"title\"") != std::string::npos) {
      pageLayers.push_back(*it);
      it = scene->layers.erase(it);
    } else {
      ++it;
    }
  addRecords(spread.sceneFile, pageLayers);
  const double gridRight = objectX(31);
  const std::vector<std::string> layers = {
      still("AnimatedElementLayer", "321go", "rb321go", 0, 0),
      still("AnimatedElementLayer", "WellDone", "rbWellDone", 0, 0, "hidden"),
      still("AnimatedElementLayer", "blink_frame", "rbBlink", 0, 0, "normal"),
      still("AnimatedElementLayer", "HUD", "rbHud", 0, 0),
      still("AnimatedElementLayer", "camera", "rbCamera", 0, 0),
      still("SpriteLayer", "robot", "rbRobot", robotX(1), robotY(2)),
      still("AnimatedElementLayer", "track", "rbTrack", 0, 0),
      still("AnimatedElementLayer", "map", "rbMap", 0, 0),
      sheetLayer("goal", kSpreadSheet, "rbGoal", objectX(30), objectY(2)),
      // The goal row as a lane the whole way, on ground as long as the grid.
      sheetLayer("lane", kSpreadSheet, "rbLane", 0, objectY(2) - 2.85, 1.0,
                 "ScaleX=\"" + num((float)(gridRight / 8)) + "\" ScaleY=\"" + num((float)(kCell / 8)) + "\""),
      sheetLayer("ground", kSpreadSheet, "rbGround", 0, 24, 1.0,
                 "ScaleX=\"" + num((float)(gridRight / 8)) + "\" ScaleY=\"" + num((float)(5 * kCell / 8)) + "\""),
      // The page's band and backdrop as long as the grid, for when the camera
      // has moved on.
      sheetLayer("bandAlong", kSpreadSheet, "band" + page, 0, 0, 1.0,
                 "ScaleX=\"" + num((float)(gridRight / 8)) + "\" ScaleY=\"3\""),
      sheetLayer("backdropAlong", kSpreadSheet, "bg" + spread.name, 0, 0, 1.0,
                 "ScaleX=\"" + num((float)(gridRight / 8)) + "\" ScaleY=\"34\"")};
  // Over the band.
  scene->layers.insert(scene->layers.begin(), layers.begin(), layers.end());
}

}  // namespace bookdemo
