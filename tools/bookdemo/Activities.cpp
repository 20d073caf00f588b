// The demo book's eight activity pages: the scene of each page (the nodes,
// labels and records its activity binds), its "Activity" element with the
// curriculum and the activity HUD, the activity cues of package 4 (XML and
// its ".cub") with their sounds, the pictures the scenes show and the
// strokes of the letters the tracing page asks for.
//
// Every cue that a curriculum names gets a short sound of its kind, so a
// recording of a run tells what happened (ActivitySounds.h): prompts and
// instructions one middle tone, each word a pitch of its own, right answers
// a bright two-note call, wrong ones a low buzz, music a quiet four-note loop.
#include "ActivityScenes.h"
#include "ActivitySounds.h"
#include "BookDemo.h"
#include "Glyphs.h"
#include "LetterShapes.h"
#include "Loudness.h"
#include "GEBase/SafeXml.h"
#include "SoundWriters.h"
#include "data_tree/datatree.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <tuple>

namespace bookdemo {

namespace {

using namespace scenexml;
namespace fs = std::filesystem;

// Folders and files of the activities, relative to the book folder.
const char kArt[] = "Activities/Art/";
const char kSounds[] = "Activities/Sounds/";
const char kCues[] = "Activities/ActivityCues.xml";
const char kLessons[] = "Activities/Letters/";
const char kCurricula[] = "Curricula/";
// The activity HUD, under the UI pages' folder ("Root.UIBasePath").
const char kUiBase[] = "Data/DemoBook/UI/";
const char kHudFile[] = "ActivityHud.xml";
const char kHudScene[] = "ActivityHud";
const char kHudScript[] = "ActivityHud.lua";

struct ActivityPage {
  std::string spread;        // the spread that holds the page
  std::string page;          // page name, also the name of its scene
  std::string activityType;  // the activity key
  std::string curriculum;    // file name of its curriculum
  bool randomAnswer = true;
  // Above 0: the page seeds the standard generator with it as its intro
  // starts (SameDeal.lua), so its activity deals the same order on every
  // visit, whatever the book drew before.
  int sameDeal = 0;
  float length = 1.0f;             // seconds of its scene (PageSceneLength)
  std::vector<Label> sceneLabels;  // labels of the page scene itself
  std::vector<std::string> layers; // scene layers, top first
  // Records and pictures of this page alone: its elements go into its
  // spread's scene file, its pictures onto its spread's sheet.
  std::vector<std::string> elements;
  std::vector<std::pair<std::string, Picture>> pictures;
  // The layers go under the page's title rather than over it: the title's
  // text then draws after the activity's pictures, not between them.
  bool underTitle = false;
  // The label of the page scene its outro plays (none: the outro waits for
  // whatever the scene still plays).
  std::string outro;
};

struct ActivityContent {
  std::vector<ActivityPage> pages;   // book order
  std::vector<std::string> elements; // <Element> records
  std::vector<std::string> sprites;  // <Sprite> records
  // Why a picture the pages need could not be drawn (empty: all drawn).
  std::string failure;
};

// The small letters the tracing page asks for (the curriculum names them
// "LC" + letter) -> their strokes (LetterShapes.h). A letter's files sit in the folder
// named by the letter, named "lower_" + letter: its strokes (".task") and
// its mask (".png", where the ink may go), and its record in the scene is
// "Symbols/Symbol_lower_" + letter.
// A stroke with bends is a chain of straight segments, one from each of its
// points to the next: the stage follows the chain, so the "t" has the curled
// foot and the short bar of the drawing popup's.
std::vector<std::pair<std::string, std::vector<Stroke>>> letterStrokes() {
  return {{"l", LetterStrokes('l')}, {"t", LetterStrokes('t')}};
}
std::string letterFile(const std::string& letter) { return "lower_" + letter; }

// The ink's mask of a letter: opaque along its strokes (as wide as the
// tracing window around them), clear elsewhere; the tracing stage stretches
// it over 320 x 240 of the letter's box from its corner. It is drawn at half
// that size: the letter's question starts by decoding it, and a mask's edge
// needs no finer grain than two points.
Picture letterMask(const std::vector<Stroke>& strokes) {
  Picture mask(160, 120, 0, 0);
  for (const Stroke& s : strokes) {
    const auto points = StrokePoints(s);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const auto [x0, y0] = points[i];
      const auto [x1, y1] = points[i + 1];
      for (int step = 0; step <= 40; ++step) {
        const float t = step / 40.0f;
        mask.disc((int)((x0 + (x1 - x0) * t) / 2), (int)((y0 + (y1 - y0) * t) / 2), 9, 0xFFFFFF);
      }
    }
  }
  return mask;
}

// The letter's shape the child traces over, in its 100 x 100 box: a pale
// band along each stroke, outlined, a little narrower than the mask lets the
// ink go. The picture reaches `kGuideMargin` past the box on each side.
constexpr int kGuideMargin = 14;
Picture letterGuide(const std::vector<Stroke>& strokes) {
  Picture guide(100 + 2 * kGuideMargin, 100 + 2 * kGuideMargin, 0, 0);
  for (const auto& [radius, rgb] : {std::pair{kTraceGuideRadius + 2, 0x8C6E46u}, std::pair{kTraceGuideRadius, kTraceGuideColour}})
    for (const Stroke& s : strokes) {
      const auto points = StrokePoints(s);
      for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto [x0, y0] = points[i];
        const auto [x1, y1] = points[i + 1];
        const int steps = std::max(1, (int)std::hypot(x1 - x0, y1 - y0));
        for (int step = 0; step <= steps; ++step) {
          const float t = (float)step / (float)steps;
          guide.disc(kGuideMargin + (int)std::lround(x0 + (x1 - x0) * t),
                     kGuideMargin + (int)std::lround(y0 + (y1 - y0) * t), radius, rgb);
        }
      }
    }
  return guide;
}

// ---- pictures ------------------------------------------------------------------

// A card: rounded corners, a darker border.
Picture card(int w, int h, std::uint32_t fill, std::uint32_t border, std::uint8_t alpha = 255) {
  Picture p(w, h, 0, 0);
  const int r = 8;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int cx = x < r ? r : (x >= w - r ? w - r - 1 : x), cy = y < r ? r : (y >= h - r ? h - r - 1 : y);
      const double d = std::hypot(x - cx, y - cy);
      if (d > r) continue;
      const bool edge = d > r - 3 || x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
      p.fill(x, y, 1, 1, edge ? border : fill, edge ? 255 : alpha);
    }
  return p;
}

Picture round(int size, std::uint32_t rgb) {
  Picture p(size, size, 0, 0);
  p.disc(size / 2, size / 2, size / 2, rgb);
  return p;
}

// The shake-and-drag check button: a green disc with a white tick.
Picture check() {
  Picture p = round(kShakeCheckSize, 0x1E9632);
  const int n = kShakeCheckSize;
  for (int i = 0; i <= n / 5; ++i) p.disc(n * 3 / 10 + i, n / 2 + i, 2, 0xFFFFFF);
  for (int i = 0; i <= n * 2 / 5; ++i) p.disc(n / 2 + i, n * 7 / 10 - i, 2, 0xFFFFFF);
  return p;
}

// The letter cart's bed, as wide as its row of five boxes, on two wheels.
Picture cart() {
  Picture p(208, 26, 0, 0);
  p.fill(0, 0, 208, 12, 0x5A1414);
  p.fill(2, 2, 204, 8, 0xC83C32);
  for (int x : {34, 174}) {
    p.disc(x, 16, 9, 0x282828);
    p.disc(x, 16, 3, 0xB4B4B4);
  }
  return p;
}

// The letter cart's word pictures, kCartPictureSize square: each drawn on
// a white card as big as a box of the cart's row.
constexpr int kCartPictureSize = 38;
Picture cartPictureCard() { return card(kCartPictureSize, kCartPictureSize, 0xFFFFFF, 0x965A14); }
// A cat's head: pointed ears, green eyes, a pink nose and whiskers.
Picture catPicture() {
  Picture p = cartPictureCard();
  const std::uint32_t fur = 0xE6963C, dark = 0x3C2814;
  p.triangle(6, 18, 16, 12, 7, 4, fur);
  p.triangle(32, 18, 22, 12, 31, 4, fur);
  p.disc(19, 22, 12, fur);
  for (int x : {14, 24}) {
    p.ellipse(x, 19, 2, 3, 0x3CA03C);
    p.fill(x, 18, 1, 3, dark);
  }
  p.triangle(17, 24, 21, 24, 19, 27, 0xE6646E);
  for (int dy : {-2, 1}) {
    p.thick(3, 26 + dy, 13, 27, 0, dark);
    p.thick(25, 27, 35, 26 + dy, 0, dark);
  }
  return p;
}
// A pig's head: pink, its ears flopped forward, a big snout with two nostrils.
Picture pigPicture() {
  Picture p = cartPictureCard();
  const std::uint32_t skin = 0xF5A0B4, deep = 0xD2697D;
  p.disc(19, 21, 13, skin);
  p.triangle(6, 14, 14, 9, 5, 3, deep);
  p.triangle(32, 14, 24, 9, 33, 3, deep);
  p.ellipse(19, 25, 7, 5, deep);
  p.ellipse(16, 25, 1, 2, 0x5A2832);
  p.ellipse(22, 25, 1, 2, 0x5A2832);
  p.disc(13, 17, 2, 0x3C2814);
  p.disc(25, 17, 2, 0x3C2814);
  return p;
}
// A sailing boat on the water: a red hull, a mast and a white sail.
Picture boatPicture() {
  Picture p = cartPictureCard();
  p.fill(2, 29, 34, 7, 0x3C8CDC);
  p.triangle(5, 22, 33, 22, 27, 30, 0xC83C32);
  p.triangle(5, 22, 11, 30, 27, 30, 0xC83C32);
  p.fill(18, 4, 2, 19, 0x643C1E);
  p.triangle(20, 4, 20, 20, 31, 20, 0xF0F0E6);
  p.triangle(17, 7, 17, 20, 8, 20, 0xF0F0E6);
  return p;
}
// A grey cloud with blue drops falling from it.
Picture rainPicture() {
  Picture p = cartPictureCard();
  for (const auto& [x, y, r] : {std::tuple{12, 14, 6}, std::tuple{19, 10, 7}, std::tuple{26, 14, 6}})
    p.disc(x, y, r, 0x8C96A0);
  p.fill(12, 14, 14, 6, 0x8C96A0);
  for (const auto& [x, y] : {std::pair{10, 25}, std::pair{18, 28}, std::pair{26, 25}, std::pair{14, 32}, std::pair{23, 33}}) {
    p.triangle(x, y - 4, x - 2, y, x + 2, y, 0x2878DC);
    p.disc(x, y + 1, 2, 0x2878DC);
  }
  return p;
}
// A yellow crescent moon with a star beside it.
Picture moonPicture() {
  Picture p = cartPictureCard();
  p.disc(17, 19, 12, 0xF0C828);
  p.disc(23, 15, 11, 0xFFFFFF);
  p.triangle(29, 24, 27, 30, 33, 28, 0xF0C828);
  p.triangle(31, 24, 33, 30, 27, 28, 0xF0C828);
  return p;
}
// A green leaf with its stalk and veins.
Picture leafPicture() {
  Picture p = cartPictureCard();
  p.ellipse(20, 17, 13, 9, 0x3CA03C);
  p.triangle(30, 12, 30, 22, 36, 15, 0x3CA03C);
  p.thick(5, 26, 33, 14, 0, 0x1E641E);
  p.thick(3, 30, 8, 25, 1, 0x1E641E);
  for (int x : {12, 19, 26}) {
    const int y = 26 - (x - 5) * 12 / 28;  // on the midrib
    p.thick(x, y, x + 4, y - 6, 0, 0x1E641E);
    p.thick(x, y, x + 5, y + 4, 0, 0x1E641E);
  }
  return p;
}

// A wrong answer's mark: a thick red cross, outlined in white so it shows
// on a card and on the shade alike.
Picture cross() {
  Picture p(kMarkSize, kMarkSize, 0, 0);
  const int last = kMarkSize - 1, from = kMarkSize / 2 - 1 - kMarkReach;
  for (const auto& [radius, rgb] : {std::pair{7, 0xFFFFFFu}, std::pair{5, kMarkRed}})
    for (int i = from; i <= last - from; ++i) {
      p.disc(i, i, radius, rgb);
      p.disc(last - i, i, radius, rgb);
    }
  return p;
}

// The marksman's bow, facing the targets on the right: its limbs bend
// towards them from the grip, thinner to their tips, whose column
// kBowStringX the string joins at rest (kBowTipY above and below the
// grip's row kBowNockY). The string at rest and drawn, and the arrow on
// it, are pictures of their own.
constexpr int kBowTipY = 28;
constexpr std::uint32_t kBowString = 0x3C3C3C;

Picture bowLimbs() {
  Picture bow(60, 60, 0, 0);
  for (int y = kBowNockY - kBowTipY; y <= kBowNockY + kBowTipY; ++y)
    for (int x = 0; x < 60; ++x) {
      const double d = std::hypot(x + 2.0, y - (double)kBowNockY);
      const double inner = 37.0 + 3.0 * std::abs(y - kBowNockY) / kBowTipY;
      if (d >= inner && d <= 42.0) bow.fill(x, y, 1, 1, 0x784614);
    }
  bow.fill(37, kBowNockY - 7, 6, 14, 0x4A2A0A);  // the grip
  return bow;
}

// The string drawn back `pull` pixels: from each tip to the nocking point,
// `pull` left of the tips' column (the picture's left edge).
Picture bowString(int pull) {
  Picture string(pull + 1, 2 * kBowTipY + 1, 0, 0);
  string.thick(pull, 0, 0, kBowTipY, 0, kBowString);
  string.thick(0, kBowTipY, pull, 2 * kBowTipY, 0, kBowString);
  return string;
}

// The arrow, its nock at its left end, in the middle of its height.
constexpr int kArrowW = 46, kArrowH = 12;
Picture arrow() {
  Picture a(kArrowW, kArrowH, 0, 0);
  a.fill(0, kArrowH / 2 - 1, kArrowW - 8, 2, 0x8B5A2B);
  a.triangle(kArrowW - 9, 1, kArrowW - 9, kArrowH - 1, kArrowW - 1, kArrowH / 2, 0x5A5A5A);
  a.triangle(1, kArrowH / 2, 10, kArrowH / 2, 4, 1, 0xD23C28);
  a.triangle(1, kArrowH / 2, 10, kArrowH / 2, 4, kArrowH - 1, 0xD23C28);
  return a;
}

std::vector<std::pair<std::string, Picture>> pictures() {
  Picture water(80, 24, 0x286EDC, 190);
  return {
      {"act_card", card(160, 90, 0xFFFAEB, 0x463C78)},
      {"act_tile", card(40, 40, 0xFFE696, 0x965A14)},
      {"act_slot", card(40, 40, 0xFFFFFF, 0x3C3C3C, 90)},
      {"act_star", round(32, 0xFFDC00)},
      {"act_cross", cross()},
      {"act_check", check()},
      {"act_dot", round(12, 0xFFFFFF)},
      {"act_shade", Picture(48, 48, 0x000028, 70)},
      {"act_barrel", card(60, 50, 0x965A28, 0x50280A)},
      {"act_water", water},
      {"act_bow", bowLimbs()},
      {"act_arrow", arrow()},
      {"act_cart", cart()},
      {"act_strip", Picture(2, 2, 0x3C2814, 110)},
      {"act_socket", card(40, 40, 0x50280A, 0x3C1E0A, 110)},
      {"act_ink", round(16, 0x285ADC)},
      {"act_ribbon", Picture(16, 16, 0xFFF0B4, 200)},
      {"act_string", bowString(0)},
      {"act_string_drawn", bowString(kBowDrawnBack)},
  };
}

// ---- labels and records shared by the pages ---------------------------------------

// Every page scene's length, as the book lays its pages out; the activity
// layers last as long, so they show as long as the page's own.
constexpr float kPage = 1.0f;

// The pictures of the activity pages are frames of their spread's sheet, so
// the pictures of a page draw in one batch (a picture of its own is a texture
// of its own, and each change of texture costs a draw call).

std::string frameOf(const std::string& image) { return "Frame=\"" + image + "\""; }

std::string pictureLayer(const std::string& name, float duration, const std::vector<std::string>& keys) {
  return layer("SpriteSheetLayer", name, duration, keys, std::string("SpriteSheet=\"") + kSpreadSheet + "\"");
}

// One picture at (x, y); `more` are further key attributes (scale, tint).
std::string picture(const std::string& name, const std::string& image, float x, float y, float duration,
                    const std::string& more = "") {
  return pictureLayer(name, duration, {key(0, duration, frameOf(image) + " " + at(x, y) + (more.empty() ? "" : " " + more))});
}

// A label played once ends a hundredth of a second past its last frame, on
// what the timeline shows there. Labels a little shorter than their slot,
// whose keys fill the whole slot, so end on their own look, not on the
// next label's.
constexpr float kSettle = 0.05f;
std::vector<Label> settled(std::vector<Label> labels) {
  for (Label& l : labels) l.duration -= kSettle;
  return labels;
}
// The time from a label's start to the next one's (the last one's own
// length, and the settling time when its labels are settled).
float slotOf(const std::vector<Label>& labels, std::size_t i, float tail) {
  return i + 1 < labels.size() ? labels[i + 1].start - labels[i].start : labels[i].duration + tail;
}

// A record with one picture that changes its tint with the labels: "Normal"
// as drawn, a right answer green, a wrong one red. `tail`: the settling
// time after the last label, when the labels are settled.
std::string tintedLayer(const std::string& name, const std::string& image, float x, float y,
                        const std::vector<Label>& labels, const std::string& more = "", float tail = 0) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Label& l = labels[i];
    std::string tint;
    if (l.name.rfind("CA", 0) == 0 || l.name.rfind("Right", 0) == 0 || l.name == "Correct")
      tint = "PercentR=\"0.6\" PercentB=\"0.6\"";
    else if (l.name.rfind("WA", 0) == 0 || l.name.rfind("Wrong", 0) == 0)
      tint = "PercentG=\"0.55\" PercentB=\"0.55\"";
    else if (l.name == "Hide" || l.name == "FadeOut" || l.name == "Drop" || l.name == "DropAnswer")
      tint = "PercentA=\"0.4\"";
    keys.push_back(key(l.start, slotOf(labels, i, tail), frameOf(image) + " " + at(x, y) + " " + tint + " " + more));
  }
  float end = labels.empty() ? 0.5f : labels.back().start + labels.back().duration + tail;
  return pictureLayer(name, end, keys);
}

float lengthOf(const std::vector<Label>& labels) {
  float end = 0.5f;
  for (const Label& l : labels) end = std::max(end, l.start + l.duration);
  return end;
}

// Letters known when the book is built, where the activity only picks a
// record or plays a label per letter and never sets a text, are pictures
// drawn here in the book's font: they draw in the batch of the page's other
// pictures, where a text node between two pictures would split it in two.
constexpr std::uint32_t kLetterInk = 0x402000;

// The key attributes that show `letter` where a centred text of `size` in
// a box `boxWidth` wide at (x, y) shows it: centred across the box by its
// advance, its baseline `size` below the box's top. The letter is drawn at
// `drawn` pixels and scaled to `size` where they differ (a letter shown at
// its own size lies on whole pixels, as the text's would); its picture joins
// the page's.
std::string letterLook(ActivityContent& out, ActivityPage& page, char letter, int drawn, float x, float y,
                       int boxWidth, int size) {
  Glyph glyph;
  std::string why;
  if (!DrawGlyph(letter, drawn, kLetterInk, glyph, why)) {
    if (out.failure.empty()) out.failure = why;
    return frameOf("") + " " + at(x, y) + " Visible=\"false\"";
  }
  const std::string name = "act_letter" + std::to_string(drawn) + "_" + letter;
  if (std::none_of(page.pictures.begin(), page.pictures.end(), [&](const auto& p) { return p.first == name; }))
    page.pictures.push_back({name, glyph.picture});
  // The text's ink lies a pixel right of and below the font's metrics.
  x += 1;
  y += 1;
  if (size == drawn)
    return frameOf(name) + " " + at(x + (float)((boxWidth - glyph.advance) / 2 + glyph.left), y + (float)(size - glyph.top));
  const float scale = (float)size / (float)drawn;
  return frameOf(name) + " " +
         at(x + (float)boxWidth / 2 + ((float)glyph.left - (float)glyph.advance / 2) * scale,
            y + (float)size - (float)glyph.top * scale) +
         " ScaleX=\"" + num(scale) + "\" ScaleY=\"" + num(scale) + "\"";
}

// An element that only carries labels (a timeline the activity plays and
// waits for), drawn as nothing.
std::string timing(const std::string& name, const std::vector<Label>& labels) {
  return element(name, lengthOf(labels), labels, {});
}

// A short-lived star: invisible but for the labels named, where it shows at
// the place `where` gives for the label; each label played once ends with
// the star gone, so no marker stays behind.
template <typename Where>
std::string flashesAt(const std::string& name, std::vector<Label> labels, const std::set<std::string>& lit,
                      Where where) {
  labels = settled(labels);
  const float length = lengthOf(labels) + kSettle;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Label& l = labels[i];
    const bool on = lit.count(l.name) > 0;
    const bool wrong = l.name.find("WA") != std::string::npos || l.name.find("Wrong") != std::string::npos;
    const std::pair<float, float> place = where(l.name);
    const std::string star = frameOf("act_star") + " " + at(place.first, place.second) +
                             (wrong ? " PercentG=\"0.2\" PercentB=\"0.2\"" : "");
    // A label played once stops on its last frame: the star is gone by then.
    const float shown = l.duration - kSettle;
    keys.push_back(key(l.start, shown, star + (on ? "" : " Visible=\"false\"")));
    keys.push_back(key(l.start + shown, slotOf(labels, i, kSettle) - shown, star + " Visible=\"false\""));
  }
  return element(name, length, labels, {pictureLayer("star", length, keys)});
}
std::string flashes(const std::string& name, const std::vector<Label>& labels, const std::set<std::string>& shown,
                    float x, float y) {
  return flashesAt(name, labels, shown, [x, y](const std::string&) { return std::make_pair(x, y); });
}

// A new page of the content, in book order.
ActivityPage& addPage(ActivityContent& out, const char* spread, const char* page, const char* type,
                      const char* curriculum) {
  ActivityPage& added = out.pages.emplace_back();
  added.spread = spread;
  added.page = page;
  added.activityType = type;
  added.curriculum = curriculum;
  return added;
}

// ---- the pages -----------------------------------------------------------------------

// Binary choice: two answer cards; the child hears a word and taps it.
// Card 1 covers (112, 100)-(252, 190) of the page, card 2 (268, 100)-(408,
// 190): clear of where a badge's popup rests on the left (BookDemo.h) and of
// the HUD's read-mode tag on the right.
constexpr float kChoiceX[2] = {112, 268};
constexpr float kChoiceW = 140;  // the card picture (160 wide) scaled
const char kChoiceScale[] = " ScaleX=\"0.875\"";
//
// In painter order the page's pictures come first and its texts after them
// (each change between pictures and text costs a draw call): the cards are
// drawn by the group's "Effects", under both answers, which hold only their
// words and touch boxes; the shade and the touch's star go over the words,
// the intro's line over everything, and the page's title over the activity.
void binaryChoice(ActivityContent& out) {
  // Each card label ends on its own keys (a right card's "CA" must not end
  // on the "WA" after it).
  const auto cardLabels = settled(labelsInRow({"Normal", "CA", "WA"}));
  const float cardLength = lengthOf(cardLabels) + kSettle;
  // A card's words, and the mark a wrong card keeps while its question is
  // asked again: a red cross (the letter times sign, in UTF-8) in its top
  // right corner, clear of its word; a letter, so that it draws with the
  // words, not between them. The activity plays the content's "Normal" only when it
  // sets a question's words, so the card plays "WA" on it and leaves it be
  // on its other labels (NamedFrame "-1"): the mark goes with the question.
  const auto contentLabels = settled(labelsInRow({"Normal", "WA"}));
  const float contentLength = lengthOf(contentLabels) + kSettle;
  const std::string mark = at(kChoiceW - 34, -4) + " Width=\"32\" Height=\"40\" Size=\"30\" Text=\"\xc3\x97\" Color=\"D21E1E\" "
                           "Format=\"center\"";
  out.elements.push_back(element("act/bc/content", contentLength, contentLabels,
                                 {layer("TextLayer", "Mark", contentLength,
                                        {key(0, 0.5f, mark + " Visible=\"false\""), key(0.5f, 0.5f, mark)}),
                                  text("Text", 0, 24, kChoiceW, 44, 30, "", "30207A", contentLength),
                                  picture("Yes", "act_star", kChoiceW / 2 - 16, 28, contentLength),
                                  picture("No", "act_dot", kChoiceW / 2 - 6, 38, contentLength, "PercentG=\"0.2\" PercentB=\"0.2\""),
                                  clip("Image", "act/empty", 40, 10, contentLength)}));
  std::vector<std::string> contentKeys;
  for (std::size_t i = 0; i < cardLabels.size(); ++i)
    contentKeys.push_back(key(cardLabels[i].start, slotOf(cardLabels, i, kSettle),
                              at(0, 0) + " NamedFrame=\"" + (cardLabels[i].name == "WA" ? "WA" : "-1") +
                                  "\" Loop=\"play once\""));
  out.sprites.push_back(spriteRecord("act/bc/answer", cardLength, cardLabels,
                                     {layer("AnimatedElementLayer", "Content", cardLength, contentKeys,
                                            "AnimatedElement=\"act/bc/content\""),
                                      box("Bounding_Shape", 0, 0, kChoiceW, 90, cardLength)}));
  out.elements.push_back(element("act/bc/holder", 0.5f, {}, {sprite("Answer", "act/bc/answer", 0, 0, 0.5f)}));
  out.sprites.push_back(spriteRecord("act/bc/mask", 0.5f, {},
                                     {box("Bounding_Shape", 0, 0, 480, 272, 0.5f),
                                      picture("shade", "act_shade", 0, 0, 0.5f, "ScaleX=\"10\" ScaleY=\"5.7\"")}));
  // The touch's mark, over the shade: a star for a right answer; for a wrong
  // one a red cross on the card tapped, which stays while the question is
  // asked again (the wrong word, then the prompt, about two seconds; the
  // activity greys every card meanwhile) and is gone before the next touch.
  // A label played once ends a little past its last frame, so each ends in
  // the empty look after it.
  const std::vector<Label> pressLabels = {
      {"Idle", 0, 0.5f - kSettle}, {"Right", 0.5f, 0.5f - kSettle}, {"Wrong", 1.0f, 2.0f - kSettle}};
  const float pressLength = lengthOf(pressLabels) + kSettle;
  std::vector<std::string> pressKeys;
  for (std::size_t i = 0; i < pressLabels.size(); ++i) {
    const Label& l = pressLabels[i];
    const float shown = l.duration - kSettle;
    const std::string look = l.name == "Wrong" ? frameOf("act_cross") + " " + at(-28, -28)
                                               : frameOf("act_star") + " " + at(-16, -16);
    pressKeys.push_back(key(l.start, shown, look + (l.name == "Idle" ? " Visible=\"false\"" : "")));
    pressKeys.push_back(key(l.start + shown, slotOf(pressLabels, i, kSettle) - shown, look + " Visible=\"false\""));
  }
  out.elements.push_back(element("act/bc/press", pressLength, pressLabels, {pictureLayer("mark", pressLength, pressKeys)}));
  // The effects play "CA" or "WA" with the number of the answer tapped: that
  // card turns green or red, a star over it. Each label ends on its own look.
  const auto effectLabels = settled(labelsInRow({"Normal", "CA0", "CA1", "WA0", "WA1"}));
  const float effectLength = lengthOf(effectLabels) + kSettle;
  std::vector<std::string> starKeys, cardKeys[2];
  for (std::size_t i = 0; i < effectLabels.size(); ++i) {
    const Label& l = effectLabels[i];
    const bool on = l.name != "Normal";
    const int picked = l.name.back() == '1' ? 1 : 0;
    const bool wrong = l.name.rfind("WA", 0) == 0;
    const float slot = slotOf(effectLabels, i, kSettle);
    starKeys.push_back(key(l.start, slot,
                           frameOf("act_star") + " " + at(kChoiceX[picked] + kChoiceW / 2 - 16, 70) + (on ? "" : " Visible=\"false\"") +
                               (wrong ? " PercentG=\"0.2\" PercentB=\"0.2\"" : "")));
    for (int card = 0; card < 2; ++card) {
      const std::string tint = !on || card != picked ? ""
                               : wrong               ? " PercentG=\"0.55\" PercentB=\"0.55\""
                                                     : " PercentR=\"0.6\" PercentB=\"0.6\"";
      cardKeys[card].push_back(key(l.start, slot, frameOf("act_card") + " " + at(kChoiceX[card], 100) + kChoiceScale + tint));
    }
  }
  out.elements.push_back(element("act/bc/effects", effectLength, effectLabels,
                                 {pictureLayer("star", effectLength, starKeys),
                                  pictureLayer("card1", effectLength, cardKeys[0]),
                                  pictureLayer("card2", effectLength, cardKeys[1])}));
  out.elements.push_back(element("act/bc/group", 0.5f, {},
                                 {clip("PressEffect", "act/bc/press", 0, 0, 0.5f, false, "-1"),
                                  sprite("Mask", "act/bc/mask", 0, 0, 0.5f),
                                  clip("Answer1", "act/bc/holder", kChoiceX[0], 100, 0.5f),
                                  clip("Answer2", "act/bc/holder", kChoiceX[1], 100, 0.5f),
                                  clip("Effects", "act/bc/effects", 0, 0, 0.5f, false, "Normal")}));
  out.elements.push_back(element("act/bc/intro", 3.0f, labelsInRow({"Level1", "Level2", "Level3"}, 1.0f),
                                 {text("title", 20, 30, 370, 40, 24, "Which word do you hear?", "FFFFFF", 3.0f)}));

  ActivityPage& page = addPage(out, "River", "River2", "eAT_BinaryChoice", "BinaryChoice.xml");
  page.randomAnswer = false;  // the cards keep their authored order: a scripted run knows where to tap
  page.underTitle = true;
  page.layers = {clip("Intro", "act/bc/intro", 0, 0, kPage), clip("BinaryChoice", "act/bc/group", 0, 0, kPage, true)};
}

// Shake and drag: a sentence with blanks; shaking drops the missing words,
// which the child drags back into place.
//
// A word is its text alone, coloured by its look (green when judged right,
// red when wrong), in the sentence's own size, so that the words, the
// sentence and the shake hint draw as one run of text; the check button and
// the shade come after them, over everything the activity shows (a word
// being dragged, drawn last, excepted).
void shakeAndDrag(ActivityContent& out) {
  // Each label ends on its own look, a little before the next label's
  // ("Hide", for a question that hides its answers, shows no face: the
  // words show once they have fallen).
  const auto wordLabels =
      settled(labelsInRow({"Normal", "Shake", "Jump", "Dropped", "Correct", "Wrong", "Hide"}, 0.5f + kSettle));
  const float wordLength = lengthOf(wordLabels) + kSettle;
  std::vector<std::string> wordKeys;
  for (std::size_t i = 0; i < wordLabels.size(); ++i) {
    const std::string& look = wordLabels[i].name;
    const char* colour = look == "Correct" ? "1E8228" : look == "Wrong" ? "C8281E" : "1E3C96";
    wordKeys.push_back(key(wordLabels[i].start, slotOf(wordLabels, i, kSettle),
                           at(0, 0) + " Width=\"70\" Height=\"24\" Size=\"20\" Text=\"\" Color=\"" + colour +
                               "\" Format=\"left\"" + (look == "Hide" ? " Visible=\"false\"" : "")));
  }
  out.elements.push_back(element("act/sad/wordtext", wordLength, wordLabels,
                                 {layer("TextLayer", "Text", wordLength, wordKeys)}));
  // "Dropped" marks the ground line the words fall onto (its y in the
  // sprite), clear of the screen's bottom edge and the page arrows; it shows
  // nothing.
  out.elements.push_back(timing("act/sad/ground", labelsInRow({"Normal", "Dropped"})));
  out.sprites.push_back(spriteRecord("Answer", wordLength, wordLabels,
                                     {clip("TextControl", "act/sad/wordtext", 0, 0, wordLength, false, "Normal"),
                                      box("Bounding_Shape", 0, 0, 70, 24, wordLength),
                                      clip("Dropped", "act/sad/ground", 0, kShakeGroundY, wordLength, false, "Normal")}));
  const auto rootLabels = labelsInRow({"Normal", "TransTo", "TransBack", "Popup", "Popdown"});
  // The check button: a green disc with a white tick, hidden until it pops
  // up (once every blank is filled) and again once it pops down; each label
  // ends on its own look.
  const auto checkLabels = settled(labelsInRow({"Normal", "Pressed", "Popup", "Popdown"}));
  const float checkLength = lengthOf(checkLabels) + kSettle;
  std::vector<std::string> checkKeys;
  for (std::size_t i = 0; i < checkLabels.size(); ++i) {
    const std::string& look = checkLabels[i].name;
    checkKeys.push_back(key(checkLabels[i].start, slotOf(checkLabels, i, kSettle),
                            frameOf("act_check") + " " + at(0, 0) +
                                (look == "Popdown" ? " Visible=\"false\"" : "") +
                                (look == "Pressed" ? " PercentR=\"0.7\" PercentG=\"0.7\" PercentB=\"0.7\"" : "")));
  }
  out.sprites.push_back(spriteRecord("act/sad/check", checkLength, checkLabels,
                                     {box("Bounding_Shape", 0, 0, kShakeCheckSize, kShakeCheckSize, checkLength),
                                      pictureLayer("face", checkLength, checkKeys)}));
  // The shake hint shows from its "Popup" until its "Popdown"; each label
  // ends on its own look.
  const auto notifyLabels = settled(labelsInRow({"Normal", "Popup", "Popdown"}));
  std::vector<std::string> notifyKeys;
  for (std::size_t i = 0; i < notifyLabels.size(); ++i)
    notifyKeys.push_back(key(notifyLabels[i].start, slotOf(notifyLabels, i, kSettle),
                             at(0, 0) + " Width=\"200\" Height=\"30\" Size=\"20\" Text=\"Shake me!\" Color=\"FFFF80\" "
                                        "Format=\"center\"" +
                                 (notifyLabels[i].name == "Popup" ? "" : " Visible=\"false\"")));
  out.elements.push_back(element("act/sad/notify", lengthOf(notifyLabels) + kSettle, notifyLabels,
                                 {layer("TextLayer", "words", lengthOf(notifyLabels) + kSettle, notifyKeys)}));
  out.elements.push_back(element("act/sad/mediatext", 0.5f, {},
                                 {layer("StoryTextLayer", "Text", 0.5f,
                                        {key(0, 0.5f, "X=\"0\" Y=\"0\" Width=\"440\" Height=\"70\" Size=\"20\" "
                                                      "Color=\"20204A\" Format=\"left\"")})}));
  // The words go in just after "Check": under it and the shade, over the
  // sentence and the hint.
  out.elements.push_back(element("act/sad/root", lengthOf(rootLabels), rootLabels,
                                 {sprite("Mask", "act/bc/mask", 0, 0, lengthOf(rootLabels)),
                                  sprite("Check", "act/sad/check", kShakeCheckX, kShakeCheckY, lengthOf(rootLabels),
                                         "Popdown"),
                                  clip("MediaText", "act/sad/mediatext", 20, 40, lengthOf(rootLabels)),
                                  clip("ShakeNotify", "act/sad/notify", 140, 210, lengthOf(rootLabels))}));
  ActivityPage& page = addPage(out, "Learn", "LearnShake", "eAT_ShakeAndDrag", "ShakeAndDrag.xml");
  page.layers = {clip("ShakeAndDrag", "act/sad/root", 0, 0, kPage)};
}

// Marksman: a bow on the left, three words on the right; the child pulls the
// bow back and lets go at the word heard.
//
// How long a missed word stays on its card, marked, before it goes.
constexpr float kMissSeconds = 1.6f;
void marksman(ActivityContent& out) {
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::string letter(1, c);
    out.sprites.push_back(spriteRecord(letter, 0.5f, {},
                                       {box("Bounding_Shape", 0, 0, 14, 24, 0.5f),
                                        text("glyph", 0, 0, 14, 24, 20, letter, "30207A", 0.5f)}));
  }
  // Each label played once ends on its own look (a drawn bow stays drawn
  // until it is let go).
  const auto bowLabels = settled(labelsInRow({"Normal", "Prompt", "Dragging", "Shoot_1", "Shoot_2", "Shoot_3"}));
  const float bowLength = lengthOf(bowLabels) + kSettle;
  // The bow's looks turn about its grip, to aim: each is drawn around its
  // origin there (kGripX, kGripY of the bow's 60 x 60).
  constexpr float kGripX = 40, kGripY = kBowNockY;
  // At rest the string joins the tips and the arrow lies on it; drawn, both
  // are kBowDrawnBack further back. The resting look has two labels: the
  // arrow on the string ("Nocked"), and flown ("Loosed", while a shot plays).
  const float restX = (float)kBowStringX - kGripX, drawnX = restX - (float)kBowDrawnBack;
  auto stringAt = [&](const char* image, float x, float length) {
    return picture("string", image, x, (float)(-kBowTipY), length);
  };
  auto arrowAt = [&](float x, float length) { return picture("arrow", "act_arrow", x, (float)(-kArrowH / 2), length); };
  const auto idleLabels = settled(labelsInRow({"Nocked", "Loosed"}));
  const float idleLength = lengthOf(idleLabels) + kSettle;
  const std::string arrowFrame = frameOf("act_arrow") + " " + at(restX, (float)(-kArrowH / 2));
  out.elements.push_back(element(
      "act/ms/idle", idleLength, idleLabels,
      {pictureLayer("arrow", idleLength,
                    {key(0, slotOf(idleLabels, 0, kSettle), arrowFrame),
                     key(idleLabels[1].start, slotOf(idleLabels, 1, kSettle), arrowFrame + " Visible=\"false\"")}),
       stringAt("act_string", restX, idleLength),
       box("Bounding_Shape", -kGripX, -kGripY, 60, 60, idleLength),
       picture("bow", "act_bow", -kGripX, -kGripY, idleLength)}));
  out.elements.push_back(element("act/ms/dragging", 0.5f, {},
                                 {arrowAt(drawnX, 0.5f), stringAt("act_string_drawn", drawnX, 0.5f),
                                  picture("bow", "act_bow", -kGripX, -kGripY, 0.5f)}));
  // The drawn bow shows while "Dragging" plays, the resting one otherwise,
  // its arrow flown while a shot plays.
  auto bowLook = [&](const char* name, const char* record, auto shown, auto nested) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < bowLabels.size(); ++i)
      keys.push_back(key(bowLabels[i].start, slotOf(bowLabels, i, kSettle),
                         at(kGripX, kGripY) + " NamedFrame=\"" + nested(bowLabels[i].name) + "\" Loop=\"loop\"" +
                             (shown(bowLabels[i].name) ? "" : " Visible=\"false\"")));
    return layer("AnimatedElementLayer", name, bowLength, keys, std::string("AnimatedElement=\"") + record + "\"");
  };
  const auto whole = [](const std::string&) { return std::string(); };
  out.elements.push_back(element(
      "act/ms/bow", bowLength, bowLabels,
      {bowLook("Idle", "act/ms/idle", [](const std::string& l) { return l != "Dragging"; },
               [](const std::string& l) { return std::string(l.rfind("Shoot_", 0) == 0 ? "Loosed" : "Nocked"); }),
       bowLook("Dragging", "act/ms/dragging", [](const std::string& l) { return l == "Dragging"; }, whole)}));
  // The words' own timelines, which the activity waits on: short, so the
  // words show as soon as the prompt's look has played.
  out.elements.push_back(timing("act/ms/word", {}));
  // A shot plays "Right_" or "Wrong_" with the target's number on the words
  // and on the effect.
  std::vector<std::string> shotNames = {"Normal", "Prompt"};
  for (const char* kind : {"Right_", "Wrong_"})
    for (int n = 1; n <= 3; ++n) shotNames.push_back(kind + std::to_string(n));
  // Each label ends on its own look. A miss ("Wrong_" and the target's
  // number) lasts longer: the activity takes the missed word away once it
  // has played, so the card hit shows the miss until then, reddened and
  // crossed out under its word, and the cross goes with the word.
  std::vector<Label> textsRow;
  float textsAt = 0;
  for (const std::string& name : shotNames) {
    const float each = name.rfind("Wrong_", 0) == 0 ? kMissSeconds : 0.5f;
    textsRow.push_back({name, textsAt, each});
    textsAt += each;
  }
  const auto textsLabels = settled(textsRow);
  const float textsLength = lengthOf(textsLabels) + kSettle;
  // The targets' word anchors, the first at the bottom; a shot's star shows
  // at the left end of the card hit (the number in "Right_" or "Wrong_").
  const float anchorY[3] = {kMarksmanTargetY[0], kMarksmanTargetY[1], kMarksmanTargetY[2]};
  // The targets' cards, under the words: they show with the words, from
  // the "Normal" the activity plays as it shows them, and are gone while a
  // question's "Prompt" plays, before its words show (the element starts on
  // that look).
  std::vector<std::string> textsLayers = {clip("Text_0", "act/ms/word", 0, 0, textsLength),
                                          clip("Text_1", "act/ms/word", 0, 0, textsLength),
                                          clip("Text_2", "act/ms/word", 0, 0, textsLength)};
  // Over the cards and under the words (drawn with the cards, in one
  // batch): each target's miss, a cross over the middle of its card.
  for (int i = 0; i < 3; ++i) {
    const std::string cross = frameOf("act_cross") + " " +
                              at(kMarksmanMarkX - kMarkSize / 2, anchorY[i] + kMarksmanMarkBelow - kMarkSize / 2);
    const std::string miss = "Wrong_" + std::to_string(i + 1);
    std::vector<std::string> keys;
    for (std::size_t l = 0; l < textsLabels.size(); ++l) {
      const Label& label = textsLabels[l];
      const float shown = label.duration - kSettle;
      keys.push_back(key(label.start, shown, cross + (label.name == miss ? "" : " Visible=\"false\"")));
      keys.push_back(key(label.start + shown, slotOf(textsLabels, l, kSettle) - shown, cross + " Visible=\"false\""));
    }
    textsLayers.push_back(pictureLayer("miss" + std::to_string(i + 1), textsLength, keys));
  }
  for (int i = 0; i < 3; ++i) {
    const std::string card = frameOf("act_card") + " " + at(274, anchorY[i] - 8) + " ScaleX=\"0.7\" ScaleY=\"0.45\"";
    const std::string miss = "Wrong_" + std::to_string(i + 1);
    std::vector<std::string> keys;
    for (std::size_t l = 0; l < textsLabels.size(); ++l) {
      const Label& label = textsLabels[l];
      const std::string look = card + (label.name == "Prompt" ? " Visible=\"false\"" : "");
      if (label.name != miss) {
        keys.push_back(key(label.start, slotOf(textsLabels, l, kSettle), look));
        continue;
      }
      // The card missed turns red while its cross shows.
      const float shown = label.duration - kSettle;
      keys.push_back(key(label.start, shown, look + " PercentG=\"0.55\" PercentB=\"0.55\""));
      keys.push_back(key(label.start + shown, slotOf(textsLabels, l, kSettle) - shown, look));
    }
    textsLayers.push_back(pictureLayer("target" + std::to_string(i + 1), textsLength, keys));
  }
  out.elements.push_back(element("act/ms/texts", textsLength, textsLabels, textsLayers));
  shotNames.push_back("Outro");
  const auto effectLabels = labelsInRow(shotNames);
  out.elements.push_back(flashesAt("act/ms/effect", effectLabels,
                                   {"Right_1", "Right_2", "Right_3", "Wrong_1", "Wrong_2", "Wrong_3"},
                                   [&anchorY](const std::string& label) {
                                     const int n = label.empty() ? 0 : label.back() - '1';
                                     return std::make_pair(238.0f, anchorY[n >= 0 && n < 3 ? n : 0] - 8);
                                   }));
  const auto rootLabels = labelsInRow({"Normal", "Learning", "Prompt", "Outro"});
  out.elements.push_back(element("act/ms/root", lengthOf(rootLabels), rootLabels,
                                 {clip("Effect", "act/ms/effect", 0, 0, lengthOf(rootLabels), false, "-1"),
                                  clip("Texts", "act/ms/texts", 0, 0, lengthOf(rootLabels), false, "Prompt"),
                                  // Upside down (the bow looks the same so): a
                                  // tilt the activity gives to aim at the upper
                                  // target turns its arrow up.
                                  layer("AnimatedElementLayer", "Bow", lengthOf(rootLabels),
                                        {key(0, lengthOf(rootLabels),
                                             at(kBowX, kBowY + 60) +
                                                 " ScaleY=\"-1\" NamedFrame=\"Normal\" Loop=\"loop\"")},
                                        "AnimatedElement=\"act/ms/bow\"")}));
  ActivityPage& page = addPage(out, "Learn", "LearnMarksman", "eAT_Marksman", "Marksman.xml");
  page.randomAnswer = false;  // the answers in their written order, for a scripted run
  page.sceneLabels = labelsInRow({"Learning", "Prompt"}, kPage / 2);
  page.layers = {clip("Marksman", "act/ms/root", 0, 0, kPage)};
  // A word is centred on its anchor: the middle of its card.
  for (int i = 0; i < 3; ++i)
    page.layers.push_back(box("Bounding_Shape" + std::to_string(i + 1), 330, anchorY[i], 90, 24, kPage));
}

std::string glidingKey(float start, float duration, const std::string& attributes);

// Strandfall: three words hang on ropes over barrels; the child swipes
// through the rope of the word heard.
//
// The ropes and the words are text of one size (a rope is a bar stretched
// to its length), so the three hanging ropes and their words draw as one run
// of text after the barrels, the water and the stars; the page's title goes
// over the activity.
void strandfall(ActivityContent& out) {
  constexpr int kSize = 22;
  // A rope fades once cut; each label ends on its own look.
  const auto ropeLabels = settled(labelsInRow({"Normal", "Cut", "Drop", "FadeOut", "Dazzle"}));
  const float ropeLength = lengthOf(ropeLabels) + kSettle;
  std::vector<std::string> ropeKeys;
  for (std::size_t i = 0; i < ropeLabels.size(); ++i) {
    const std::string& look = ropeLabels[i].name;
    const bool faded = look == "Drop" || look == "FadeOut";
    ropeKeys.push_back(key(ropeLabels[i].start, slotOf(ropeLabels, i, kSettle),
                           at(-9, -12) + " ScaleX=\"4\" ScaleY=\"6.2\" Width=\"6\" Height=\"30\" Size=\"" +
                               std::to_string(kSize) + "\" Text=\"|\" Color=\"" + (faded ? "CE9C44" : "8C5A1E") +
                               "\" Format=\"center\""));
  }
  out.elements.push_back(element("act/sf/rope", ropeLength, ropeLabels,
                                 {box("Bounding", -8, 0, 22, 150, ropeLength),
                                  layer("TextLayer", "line", ropeLength, ropeKeys)}));
  // The word: dark, green once shown as the right answer.
  const auto wordLabels = settled(labelsInRow({"Normal", "Right"}));
  std::vector<std::string> wordKeys;
  for (std::size_t i = 0; i < wordLabels.size(); ++i)
    wordKeys.push_back(key(wordLabels[i].start, slotOf(wordLabels, i, kSettle),
                           at(0, 0) + " Width=\"90\" Height=\"30\" Size=\"" + std::to_string(kSize) +
                               "\" Text=\"\" Color=\"" + (wordLabels[i].name == "Right" ? "1E8228" : "3C1E0A") +
                               "\" Format=\"center\""));
  out.elements.push_back(element("act/sf/text", lengthOf(wordLabels) + kSettle, wordLabels,
                                 {layer("TextLayer", "TextControl", lengthOf(wordLabels) + kSettle, wordKeys)}));
  // The answer shows its word under the rope's end; "Drop" lets it fall into
  // the barrel, where it stays until the word is shown again.
  const auto answerLabels =
      labelsInRow({"Normal", "Drop", "DropAnswer", "Dazzle", "FadeOut", "WA", "ShowCA_1", "ShowCA_2", "ShowCA_3"});
  constexpr float kWordX = -42, kWordY = 4, kFallen = 64;
  std::vector<std::string> wordPlaces;
  for (std::size_t i = 0; i < answerLabels.size(); ++i) {
    const Label& l = answerLabels[i];
    const bool shown = l.name.rfind("ShowCA", 0) == 0;
    const std::string place = at(kWordX, l.name == "DropAnswer" ? kWordY + kFallen : kWordY) + " NamedFrame=\"" +
                              (shown ? "Right" : "Normal") + "\" Loop=\"play once\"";
    wordPlaces.push_back(l.name == "Drop" ? glidingKey(l.start, l.duration, place) : key(l.start, l.duration, place));
  }
  out.elements.push_back(element("act/sf/answer", lengthOf(answerLabels), answerLabels,
                                 {layer("AnimatedElementLayer", "Text", lengthOf(answerLabels), wordPlaces,
                                        "AnimatedElement=\"act/sf/text\"")}));
  out.elements.push_back(element("act/sf/hang", 2.0f, labelsInRow({"Normal", "Drop", "DropAnswer", "FadeOut"}),
                                 {clip("Answer", "act/sf/answer", 0, 150, 2.0f), clip("Rope", "act/sf/rope", 0, 0, 2.0f)}));
  const auto partLabels = labelsInRow({"Normal", "Normal1", "Normal2", "Normal3", "Drop", "DropAnswer", "Dazzle",
                                       "FadeOut", "WA1", "WA2", "WA3", "ShowCA_1", "ShowCA_2", "ShowCA_3"});
  // The barrels play "Normal" + n once and stay on it.
  const auto barrelLabels = settled(partLabels);
  out.elements.push_back(element("act/sf/barrel", lengthOf(barrelLabels) + kSettle, barrelLabels,
                                 {tintedLayer("wood", "act_barrel", 0, 0, barrelLabels, "", kSettle)}));
  out.elements.push_back(element("act/sf/water", lengthOf(partLabels), partLabels,
                                 {picture("water", "act_water", 0, 0, lengthOf(partLabels))}));
  // The stars of a right cut: played whole, each shows for most of a second
  // and is gone long before its end, which the activity waits for before
  // the next question; the scene never starts them by itself.
  out.elements.push_back(flashesAt("act/sf/star", {{"Idle", 0, 0.1f}, {"Burst", 0.1f, 0.9f}, {"Rest", 1.0f, 5.95f}},
                                   {"Burst"},
                                   [](const std::string&) { return std::make_pair(0.0f, 0.0f); }));
  out.elements.push_back(timing("act/sf/curtain", partLabels));
  // The hanging ropes and words on top, the pictures under them.
  std::vector<std::string> rootLayers;
  for (int k = 0; k < 3; ++k)
    rootLayers.push_back(clip("HangAnswer" + std::to_string(k + 1), "act/sf/hang", 90.0f + 150 * k, 0, 0.5f));
  rootLayers.push_back(clip("Congratulate", "act/sf/star", 300, 36, 0.5f, false, "-1"));
  rootLayers.push_back(clip("Curtain", "act/sf/curtain", 0, 0, 0.5f));
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k + 1);
    const float x = 90.0f + 150 * k;
    rootLayers.push_back(clip("Star" + n, "act/sf/star", x - 16, 150, 0.5f, false, "-1"));
    rootLayers.push_back(clip("BarrelFront" + n, "act/sf/barrel", x - 30, 214, 0.5f));
    rootLayers.push_back(clip("Barrel" + n, "act/sf/barrel", x - 30, 210, 0.5f));
    rootLayers.push_back(clip("Water" + n, "act/sf/water", x - 40, 246, 0.5f));
  }
  out.elements.push_back(element("act/sf/root", 0.5f, {}, rootLayers));
  ActivityPage& page = addPage(out, "Learn", "LearnStrandfall", "eAT_Strandfall", "Strandfall.xml");
  page.randomAnswer = false;  // the answers in their written order, for a scripted run
  page.underTitle = true;
  page.layers = {clip("Strandfall", "act/sf/root", 0, 0, kPage)};
}

// Word builder: a word with a gap ("d#g") and letter tiles to drag into it.
// Each word's letters are such that one tile alone makes a word ("d_g" with
// "o", "a", "e": dog, not dag or deg), and the picture left of the word
// tells which word is meant: it is drawn with the word's first letter (the
// activity shows a fixed letter by docking its slot to "Letters/" + the
// letter, and a question differs from the others by its letters alone), so
// a word's first letter is never a tile nor another word's letter.
//
// A word pair ("fi##" with "ch", "sh", "th") has one gap two letters wide,
// filled by a two-letter tile. Its word starts at the row's first slot (a
// three-letter word takes the three after it), its gap over the third and
// fourth, its tiles in the letter tiles' row (which it hides).
//
// Each slot's and tile's node stands at the middle of its 40 x 40 square,
// a pair's at the middle of its 90 x 40 one: the activity takes a tile
// dropped within 24.5 (a pair within 49) either side of a gap's node and 32
// above or below it, which so covers the gap drawn.
//
// The face under the picture is the activity's character: it smiles at a
// right word and frowns at a wrong one, and while it frowns a red frame and
// cross lie over the gap, on the tile the child put there, until the tile
// goes back to its row.

// The word pictures, kWordPictureW x kWordPictureH.
constexpr int kWordPictureW = 110, kWordPictureH = 100;
// A brown dog standing, seen from the side, looking right.
Picture dogPicture() {
  Picture p(kWordPictureW, kWordPictureH, 0, 0);
  const std::uint32_t fur = 0xA0642D, dark = 0x6E4020, light = 0xD7A064;
  p.thick(20, 52, 8, 30, 3, fur);  // the tail, up
  for (int x : {26, 40, 62, 76}) p.fill(x, 62, 9, 30, x == 40 || x == 76 ? dark : fur);
  for (int x : {26, 40, 62, 76}) p.fill(x - 1, 88, 12, 5, dark);  // paws
  p.ellipse(52, 58, 34, 17, fur);
  p.ellipse(50, 64, 20, 8, light);  // the belly
  p.fill(70, 30, 16, 28, fur);       // the neck
  p.disc(84, 30, 16, fur);           // the head
  p.ellipse(98, 38, 10, 7, light);  // the muzzle
  p.disc(106, 35, 3, 0x1E1E1E);      // the nose
  p.disc(100, 47, 3, 0xE6646E);      // the tongue
  p.ellipse(76, 30, 6, 13, dark);   // the ear, hanging
  p.disc(88, 25, 3, 0xFFFFFF);
  p.disc(89, 25, 2, 0x1E1E1E);       // the eye
  p.fill(68, 44, 18, 5, 0xD23228);   // the collar
  return p;
}
// A yellow bus, seen from the side, going right.
Picture busPicture() {
  Picture bus(kWordPictureW, kWordPictureH, 0, 0);
  const Picture body = card(104, 58, 0xF5C31E, 0x6E5014);
  for (int y = 0; y < body.height; ++y)
    for (int x = 0; x < body.width; ++x) {
      const std::uint8_t* c = &body.rgba[((std::size_t)y * (std::size_t)body.width + (std::size_t)x) * 4];
      if (c[3]) bus.fill(3 + x, 18 + y, 1, 1, (std::uint32_t)c[0] << 16 | (std::uint32_t)c[1] << 8 | c[2], c[3]);
    }
  const std::uint32_t glass = 0xAADCF5;
  for (int x : {12, 34, 56}) bus.fill(x, 26, 18, 16, glass);
  bus.fill(84, 26, 16, 16, glass);     // the windscreen
  bus.fill(84, 46, 12, 24, glass);     // the door
  bus.fill(6, 52, 76, 3, 0x323232);    // a stripe
  bus.disc(101, 64, 3, 0xFFF5C8);      // the headlight
  for (int x : {26, 80}) {
    bus.disc(x, 78, 12, 0x282828);
    bus.disc(x, 78, 5, 0xB4B4B4);
  }
  return bus;
}

// The character's face, 48 x 48: `mood` 0 plain, 1 smiling, -1 frowning.
constexpr int kFace = 48;
Picture face(int mood) {
  Picture p = round(kFace, 0x6E5014);
  p.disc(kFace / 2, kFace / 2, kFace / 2 - 2, 0xFFD23C);
  p.disc(17, 19, 3, 0x3C2814);
  p.disc(31, 19, 3, 0x3C2814);
  for (int i = -9; i <= 9; ++i) {
    const int bend = (81 - i * i) / 12;  // 0 at the ends, 6 in the middle
    p.disc(24 + i, 32 + (mood > 0 ? bend - 3 : mood < 0 ? 3 - bend : 0), 1, 0x3C2814);
  }
  return p;
}
// The mark of a wrong tile, over the 40 x 40 gap from 4 left and above: a
// red frame and a red cross through which the tile's letter still shows.
Picture wrongMark() {
  Picture p(48, 48, 0, 0);
  for (int i = 0; i < 4; ++i) {
    p.fill(i, 0, 1, 48, 0xD21E1E);
    p.fill(47 - i, 0, 1, 48, 0xD21E1E);
    p.fill(0, i, 48, 1, 0xD21E1E);
    p.fill(0, 47 - i, 48, 1, 0xD21E1E);
  }
  p.thick(8, 8, 39, 39, 2, 0xD21E1E, 170);
  p.thick(39, 8, 8, 39, 2, 0xD21E1E, 170);
  return p;
}

// A fish swimming right: an orange body, its tail, a fin and an eye.
Picture fishPicture() {
  Picture p(kWordPictureW, kWordPictureH, 0, 0);
  const std::uint32_t body = 0xF08C28, dark = 0xB45A14;
  p.triangle(8, 30, 8, 78, 34, 54, dark);  // the tail
  p.ellipse(60, 54, 38, 22, body);
  p.triangle(48, 34, 72, 34, 56, 18, dark);  // the fin on its back
  p.triangle(52, 70, 66, 70, 56, 82, dark);  // the fin below
  for (int x : {44, 56, 68}) p.thick(x, 42, x - 4, 66, 1, dark);  // stripes
  p.disc(84, 48, 5, 0xFFFFFF);
  p.disc(86, 48, 3, 0x1E1E1E);  // the eye
  p.thick(94, 58, 98, 56, 1, 0x6E2810);  // the mouth
  return p;
}

// The word's squares: slot p's gap at (kSlotX + kSlotStep (p - 1), kSlotY),
// kGap square (slot 0 only for a word pair); the letter tiles' row.
constexpr float kSlotX = 170, kSlotStep = 50, kSlotY = 80, kGap = 40;
constexpr float kLetterTileX = 150, kLetterTileStep = 60, kLetterTileY = 190;
constexpr int kSlots = 4;
float slotLeft(int p) { return kSlotX + kSlotStep * (float)(p - 1); }
// A pair's gap and tiles, kPairW wide: the gap over slots 2 and 3, the
// tiles in the letter tiles' row from kPairTileX every kPairTileStep.
constexpr float kPairW = 2 * kGap + kSlotStep - kGap, kPairTileX = 120, kPairTileStep = 100;

// The words' pictures by the word's first letter, drawn where they show
// from the first letter's slot: left of the word.
struct WordPicture {
  char letter;
  const char* name;
  Picture (*draw)();
  int slot;  // the slot of the word's first letter
  float x;   // the picture's left edge
};
constexpr float kWordPictureY = 44;
const WordPicture kWordPictures[] = {
    {'d', "act_dog", dogPicture, 1, 40}, {'b', "act_bus", busPicture, 1, 40}, {'f', "act_fish", fishPicture, 0, 6}};
// The two-letter tiles of the word pairs, each letter in a box kPairLetterW
// wide either side of the tile's middle.
const char* const kPairs[] = {"sh", "ch", "th"};
constexpr float kPairLetterW = 14;
// The character.
constexpr float kFaceX = 66, kFaceY = 176;

void wordBuilder(ActivityContent& out) {
  ActivityPage& page = addPage(out, "Learn", "LearnWordBuild", "eAT_WordBuild", "WordBuilder.xml");
  page.sameDeal = 12;  // the words in the same order every run: "bus", "fish", "dog"
  // The letters the tiles and slots show (the activity docks a tile's
  // "LetterAnim" to "Letters/" + its letter), pictures on the tile's face;
  // a word's first letter brings the word's picture.
  const auto tileLabels = labelsInRow({"Normal", "InstanceFrame", "WiredlessFrame", "Pressed", "OnFire"});
  constexpr float kHalf = kGap / 2;
  for (char l : {'a', 'b', 'd', 'e', 'f', 'g', 'i', 'o', 's', 'u'}) {
    std::vector<std::string> layers = {
        pictureLayer("glyph", 0.5f, {key(0, 0.5f, letterLook(out, page, l, 24, -kHalf, 6 - kHalf, (int)kGap, 24))})};
    for (const WordPicture& w : kWordPictures)
      if (w.letter == l) {
        page.pictures.push_back({w.name, w.draw()});
        layers.push_back(picture("picture", w.name, w.x - slotLeft(w.slot) - kHalf, kWordPictureY - kSlotY - kHalf, 0.5f));
      }
    page.elements.push_back(element(std::string("Letters/") + l, 0.5f, {}, layers));
  }
  // A pair's symbol carries a "1" ("Letters/sh1"): its two letters side by
  // side in the middle of its square.
  for (const char* pair : kPairs) {
    std::vector<std::string> keys;
    for (int i = 0; i < 2; ++i) keys.push_back(letterLook(out, page, pair[i], 24, i == 0 ? -kPairLetterW : 0, 6 - kHalf, (int)kPairLetterW, 24));
    page.elements.push_back(element(std::string("Letters/") + pair + "1", 0.5f, {},
                                    {pictureLayer("first", 0.5f, {key(0, 0.5f, keys[0])}),
                                     pictureLayer("second", 0.5f, {key(0, 0.5f, keys[1])})}));
  }
  out.elements.push_back(timing("act/wb/letteranim", tileLabels));
  auto square = [&](const char* record, const char* face, float w) {
    return spriteRecord(record, lengthOf(tileLabels), tileLabels,
                        {clip("LetterAnim", "act/wb/letteranim", 0, 0, lengthOf(tileLabels)),
                         box("Bounding_Shape", -w / 2, -kHalf, w, kGap, lengthOf(tileLabels)),
                         tintedLayer("face", face, -w / 2, -kHalf, tileLabels)});
  };
  out.sprites.push_back(square("act/wb/tile", "act_tile", kGap));
  out.sprites.push_back(square("act/wb/slot", "act_slot", kGap));
  page.pictures.push_back({"act_pairtile", card((int)kPairW, (int)kGap, 0xFFE696, 0x965A14)});
  page.pictures.push_back({"act_pairslot", card((int)kPairW, (int)kGap, 0xFFFFFF, 0x3C3C3C, 90)});
  out.sprites.push_back(square("act/wb/pairtile", "act_pairtile", kPairW));
  out.sprites.push_back(square("act/wb/pairslot", "act_pairslot", kPairW));
  const auto fireLabels = labelsInRow({"Normal", "OnFire"});
  out.elements.push_back(flashes("act/wb/fire", fireLabels, {"OnFire"}, 4, -30));
  // The character: plain, then smiling or frowning while a right or a wrong
  // word's feedback plays (the frown from the feedback's second sound until
  // the tiles go back), each label ending on the plain face. The wrong
  // mark lies over the middle slot, where every word of the page has its gap.
  page.pictures.push_back({"act_face", face(0)});
  page.pictures.push_back({"act_face_happy", face(1)});
  page.pictures.push_back({"act_face_sad", face(-1)});
  page.pictures.push_back({"act_wrongmark", wrongMark()});
  // A label played once ends a little past its last frame: each ends inside
  // the plain look that follows it, before the next label's slot.
  const std::vector<Label> faceLabels = {
      {"Normal", 0, 0.5f - kSettle}, {"TumbrikHappy", 0.5f, 1.6f - kSettle}, {"TumbrikSad", 2.1f, 1.6f - kSettle}};
  const float faceLength = lengthOf(faceLabels) + kSettle;
  const std::string plain = frameOf("act_face") + " " + at(0, 0);
  const std::string mark = frameOf("act_wrongmark") + " " + at(kSlotX + kSlotStep - 4 - kFaceX, kSlotY - 4 - kFaceY);
  std::vector<std::string> faceKeys, markKeys;
  for (std::size_t i = 0; i < faceLabels.size(); ++i) {
    const Label& l = faceLabels[i];
    const float shown = l.duration - kSettle, slot = slotOf(faceLabels, i, kSettle);
    const bool sad = l.name == "TumbrikSad";
    const std::string look = l.name == "Normal" ? plain : frameOf(sad ? "act_face_sad" : "act_face_happy") + " " + at(0, 0);
    faceKeys.push_back(key(l.start, shown, look));
    faceKeys.push_back(key(l.start + shown, slot - shown, plain));
    markKeys.push_back(key(l.start, shown, mark + (sad ? "" : " Visible=\"false\"")));
    markKeys.push_back(key(l.start + shown, slot - shown, mark + " Visible=\"false\""));
  }
  out.elements.push_back(element("act/wb/tumbrik", faceLength, faceLabels,
                                 {pictureLayer("mark", faceLength, markKeys), pictureLayer("face", faceLength, faceKeys)}));
  // The check button: the shake-and-drag check, a green disc with a white
  // tick. The activity plays "Normal" on it as each tile is let go, and
  // shows it while the word is filled and a tap on it is taken (none of its
  // cues playing: the tile's knock, a reminder).
  const std::string checkFace = frameOf("act_check") + " " + at(0, 0);
  out.sprites.push_back(spriteRecord("act/wb/check", 0.5f, labelsInRow({"Normal", "Pressed"}),
                                     {box("Bounding_Shape", 0, 0, kShakeCheckSize, kShakeCheckSize, 1.0f),
                                      pictureLayer("face", 1.0f, {key(0, 1.0f, checkFace)})}));

  // The scene paces the word builder with a label per step and reading level.
  std::vector<std::string> steps;
  for (const char* step : {"Learning", "Intro", "Question"})
    for (int level = 1; level <= 3; ++level) steps.push_back(step + std::to_string(level));
  page.sceneLabels = labelsInRow(steps, kPage / (float)steps.size());
  // The tiles and the word's boxes are the question's: the scene keeps them
  // out of sight while the learning part and the intro play (the activity
  // shows them from the start, and until the first question deals them
  // they are blank), and shows them from the question's labels on, which
  // come once the word's letters are set.
  const float question = kPage * 6 / (float)steps.size();
  const auto questionPart = [question](const std::string& name, const char* record, float x, float y) {
    const std::string look = at(x, y) + " Animation=\"" + record + "\" NamedFrame=\"\" Loop=\"play once\"";
    return layer("SpriteLayer", name, kPage,
                 {key(0, question, look + " Visible=\"false\""), key(question, kPage - question, look)},
                 std::string("Sprite=\"") + record + "\"");
  };
  // The character under the tiles' row (drawn after them): its wrong mark
  // goes over the tile in the gap.
  page.layers.push_back(clip("Tumbrik", "act/wb/tumbrik", kFaceX, kFaceY, kPage));
  for (int k = 0; k < 3; ++k) {
    page.layers.push_back(questionPart("AnswerFrame" + std::to_string(k), "act/wb/tile", kLetterTileX + kLetterTileStep * k + kHalf, kLetterTileY + kHalf));
    page.layers.push_back(questionPart("AnswerDoubleFrame" + std::to_string(k), "act/wb/pairtile",
                                       kPairTileX + kPairTileStep * k + kPairW / 2, kLetterTileY + kHalf));
  }
  for (int p = 0; p < kSlots; ++p) {
    page.layers.push_back(questionPart("QuestionFrame" + std::to_string(p), "act/wb/slot", slotLeft(p) + kHalf, kSlotY + kHalf));
    page.layers.push_back(clip("FireWorks" + std::to_string(p), "act/wb/fire", slotLeft(p), kSlotY, kPage));
  }
  page.layers.push_back(questionPart("QuestionDoubleFrame0", "act/wb/pairslot", slotLeft(2) + kPairW / 2, kSlotY + kHalf));
  page.layers.push_back(sprite("CheckComeOut", "act/wb/check", 410, 120, kPage));  // clear of the HUD
}

// Letter cart (drag and drop): a word with a gap rides on a cart, a row of
// letter boxes; three answer tiles hang above it. While the scene's "Drop"
// plays, the child slides the cart under a tile (dragging along the strip at
// the bottom, or with the left and right buttons) and the tiles sink toward
// it; when "Drop" ends, the tile over the gap fills it and the word is judged.
//
// The activity places the cart and its row by the question: the gap's box
// stands at x 124, 228 or 332 at the three places, so the tiles hang there;
// the strip that grabs the cart follows the gap's slot. Every question of the
// book (DragAndDrop.xml) has its gap from the cart's middle slot, so the
// strip stands where the page draws it and the row where its layers put it.

// The page scene's labels: the steps of a question, as long as each needs
// (the learning labels show the cart sliding to each place and back; the
// child slides it while "Drop" plays).
struct CartStep {
  const char* name;
  float seconds;
};
//
// The activity puts the cart under the middle place as each question starts
// and judges the tile over the cart when "Drop" ends, moved or not: the
// tiles first hang still high above the cart for kCartHang seconds, while
// the strip's arrows blink, so the child sees them and has time to slide
// the cart before they sink (kCartSink seconds) and one falls into its gap.
constexpr float kCartHang = 6.0f, kCartSink = 8.0f;
// The page's outro plays "Outro" (no tile and no star; the cart and its
// word stay where the activity put them), so a page left by the HUD's exit
// while the tiles hang or sink goes on at once, not once "Drop" has run its
// fourteen seconds: the outro waits for what its scene plays.
constexpr CartStep kCartSteps[] = {{"Learn1", 1.2f}, {"Learn2", 1.2f}, {"Learn3", 1.2f}, {"FadeIn", 0.5f},
                                   {"Question", 0.5f}, {"Drop", kCartHang + kCartSink}, {"Answer", 0.5f},
                                   {"Right", 1.0f},    {"Wrong", 1.0f},              {"Outro", 0.1f}};
std::vector<Label> cartLabels() {
  std::vector<Label> labels;
  float at = 0;
  for (const CartStep& step : kCartSteps) {
    labels.push_back({step.name, at, step.seconds});
    at += step.seconds;
  }
  return labels;
}
const Label& cartLabel(const std::vector<Label>& labels, const std::string& name) {
  return *std::find_if(labels.begin(), labels.end(), [&](const Label& l) { return l.name == name; });
}
// The page lasts past its last label, so that label ends on its own look.
float cartPageLength() { return lengthOf(cartLabels()) + kSettle; }

// Cart geometry (screen pixels) at the middle place, for a gap in the middle
// slot: box k of the row at (kRowX + 40 k, kRowY), its letter 4 right and 14
// down, the cart at (kCartX, kCartY). The boxes' pictures hang 6 below their
// node, the letters' glyphs 4 above theirs (the glyph centred on the box).
constexpr float kRowX = 148, kRowY = 194, kCartX = 205, kCartY = 138, kLetterDX = 4, kLetterDY = 14;
// The tiles: tile j (boxes 5 + 2j and 6 + 2j) over the gap's box at place
// j + 1, hanging at kTileUpY and sunk to kTileDownY by the end of "Drop".
constexpr float kTileX[3] = {124, 228, 332};
constexpr float kTileUpY = 60, kTileDownY = 140;
// The strip along the bottom that grabs the cart (the activity's, for the
// gap in the middle slot).
constexpr int kStripX = 96, kStripY = 226, kStripW = 258, kStripH = 42;

// A key whose position glides to the next key's.
std::string glidingKey(float start, float duration, const std::string& attributes) {
  const std::string k = key(start, duration, attributes);
  return k.substr(0, k.size() - 2) + "><Tween TweenType=\"Linear\"/></Key>";
}

// A letter's or box's layer: its keys place it and leave its own labels to
// the activity (NamedFrame "-1": the scene's labels neither start nor re-time
// it).
std::string cartSlotLayer(const std::string& name, const std::string& record, float length,
                          const std::vector<std::string>& keys) {
  return layer("AnimatedElementLayer", name, length, keys, "AnimatedElement=\"" + record + "\"");
}
std::string slotAt(float x, float y) { return at(x, y) + " NamedFrame=\"-1\" Loop=\"play once\""; }

void dragAndDrop(ActivityContent& out) {
  ActivityPage& page = addPage(out, "Learn", "LearnDragDrop", "eAT_DragAndDrop", "DragAndDrop.xml");
  // A letter: a label per letter and the same followed by "1" for the
  // enlarged letter (while the cart is dragged); "#" is the empty letter.
  // Each letter is a picture of the sheet (the activity only plays labels),
  // so the letters draw in one batch with the boxes whatever depths the
  // activity gives the slots; the enlarged one is the same picture scaled.
  std::vector<std::string> letterNames = {"#", "#1"};
  for (char c = 'a'; c <= 'z'; ++c) {
    letterNames.push_back(std::string(1, c));
    letterNames.push_back(std::string(1, c) + "1");
  }
  const auto letterLabels = settled(labelsInRow(letterNames, 0.25f));
  std::vector<std::string> glyphKeys;
  for (std::size_t i = 0; i < letterLabels.size(); ++i) {
    const std::string& name = letterLabels[i].name;
    const bool enlarged = name.size() > 1;
    const std::string look = name[0] == '#' ? frameOf("") + " " + at(0, 0) + " Visible=\"false\""
                             : enlarged    ? letterLook(out, page, name[0], 22, -5, -9, 40, 30)
                                           : letterLook(out, page, name[0], 22, 0, -4, 30, 22);
    glyphKeys.push_back(key(letterLabels[i].start, slotOf(letterLabels, i, kSettle), look));
  }
  const float letterLength = lengthOf(letterLabels) + kSettle;
  page.elements.push_back(element("act/dd/letter", letterLength, letterLabels,
                                  {pictureLayer("glyph", letterLength, glyphKeys)}));
  // The first letter of the cart's word (slot 1: every word of the book has
  // three or four letters) brings the word's picture, in the empty box left
  // of it, so the picture rides with the word and says which word is meant.
  // No two words of the book start with the same letter.
  const struct {
    char letter;
    const char* name;
    Picture (*draw)();
  } firstLetters[] = {{'c', "act_cart_cat", catPicture},   {'p', "act_cart_pig", pigPicture},
                      {'b', "act_cart_boat", boatPicture}, {'r', "act_cart_rain", rainPicture},
                      {'m', "act_cart_moon", moonPicture}, {'l', "act_cart_leaf", leafPicture}};
  std::vector<std::string> pictureKeys;
  for (std::size_t i = 0; i < letterLabels.size(); ++i) {
    const char l = letterLabels[i].name[0];
    const auto* w = std::find_if(std::begin(firstLetters), std::end(firstLetters), [l](const auto& f) { return f.letter == l; });
    const std::string shown = w == std::end(firstLetters) ? frameOf("") + " Visible=\"false\""
                                                          : frameOf(w->name) + " " + at(-40 - kLetterDX + 1, 7 - kLetterDY);
    pictureKeys.push_back(key(letterLabels[i].start, slotOf(letterLabels, i, kSettle), shown));
  }
  for (const auto& f : firstLetters) page.pictures.push_back({f.name, f.draw()});
  page.elements.push_back(element("act/dd/first", letterLength, letterLabels,
                                  {pictureLayer("glyph", letterLength, glyphKeys),
                                   pictureLayer("picture", letterLength, pictureKeys)}));
  // A box: "#" none, "Merge" joined to the next box, "Normal" the last of a
  // group (a gap after it), "Done" right (green), "Wrong1" and "Wrong2" wrong
  // (red; "Wrong2" the word's last box).
  const auto boxLabels = settled(labelsInRow({"#", "Merge", "Normal", "Done", "Wrong1", "Wrong2"}, 0.25f));
  std::vector<std::string> boxKeys;
  for (std::size_t i = 0; i < boxLabels.size(); ++i) {
    const std::string& name = boxLabels[i].name;
    const bool joined = name == "Merge" || name == "Done" || name == "Wrong1";
    std::string look = frameOf("act_tile") + " " + at(0, 6) + " ScaleX=\"" + (joined ? "1" : "0.95") + "\" ScaleY=\"0.95\"";
    if (name == "#") look += " Visible=\"false\"";
    if (name == "Done") look += " PercentR=\"0.6\" PercentB=\"0.6\"";
    if (name.rfind("Wrong", 0) == 0) look += " PercentG=\"0.55\" PercentB=\"0.55\"";
    boxKeys.push_back(key(boxLabels[i].start, slotOf(boxLabels, i, kSettle), look));
  }
  const float boxLength = lengthOf(boxLabels) + kSettle;
  out.elements.push_back(element("act/dd/box", boxLength, boxLabels, {pictureLayer("face", boxLength, boxKeys)}));
  // The cart: its bed and wheels under the row, and an empty socket under
  // the middle slots, which shows through the gap.
  const float rowLeft = kRowX - kCartX;  // box 0, from the cart
  out.sprites.push_back(spriteRecord("act/dd/cart", 0.5f, {},
                                     {box("Bounding_Shape", rowLeft - 4, kRowY - kCartY, 208, 70, 0.5f),
                                      picture("socket2", "act_socket", rowLeft + 80, kRowY - kCartY + 6, 0.5f),
                                      picture("socket3", "act_socket", rowLeft + 120, kRowY - kCartY + 6, 0.5f),
                                      picture("bed", "act_cart", rowLeft - 4, kRowY - kCartY + 44, 0.5f)}));

  page.sameDeal = 8;  // the questions and tiles in the same order, for a scripted run
  page.outro = "Outro";
  const std::vector<Label> labels = cartLabels();
  const float length = cartPageLength();
  page.length = length;
  page.sceneLabels = labels;
  const Label& drop = cartLabel(labels, "Drop");
  const float dropEnd = drop.start + drop.duration;
  // The stars light while "Right" plays (not while the scene holds the end
  // of "Answer", a hundredth of a second into "Right", as the cart flies).
  const Label& right = cartLabel(labels, "Right");
  const float lit = right.start + kSettle, litEnd = right.start + right.duration;
  const std::string star = frameOf("act_star") + " " + at(224, 40) + " ScaleX=\"1.5\" ScaleY=\"1.5\"";
  page.layers.push_back(pictureLayer("Stars", length,
                                     {key(0, lit, star + " Visible=\"false\""), key(lit, litEnd - lit, star),
                                      key(litEnd, length - litEnd, star + " Visible=\"false\"")}));
  // Every letter over every box, so that each letter shows over the boxes
  // of its depth. Slots 0..4 ride on the cart, 5..10 are the tiles, which
  // sink while "Drop" plays and are gone once the answer has been shown
  // (the cart flies off past them).
  auto slotKeys = [&](int slot, float dx, float dy) -> std::vector<std::string> {
    if (slot < 5) return {key(0, length, slotAt(kRowX + 40 * slot + dx, kRowY + dy))};
    const int tile = (slot - 5) / 2;
    const float x = kTileX[tile] + 40 * ((slot - 5) % 2) + dx;
    return {key(0, drop.start + kCartHang, slotAt(x, kTileUpY + dy)),
            glidingKey(drop.start + kCartHang, kCartSink, slotAt(x, kTileUpY + dy)),
            key(dropEnd, right.start - dropEnd, slotAt(x, kTileDownY + dy)),
            key(right.start, length - right.start, slotAt(x, kTileDownY + dy) + " Visible=\"false\"")};
  };
  for (int i = 0; i < 11; ++i)
    page.layers.push_back(
        cartSlotLayer("Letter" + std::to_string(i), i == 1 ? "act/dd/first" : "act/dd/letter", length,
                      slotKeys(i, kLetterDX, kLetterDY)));
  for (int i = 0; i < 11; ++i)
    page.layers.push_back(cartSlotLayer("Box" + std::to_string(i), "act/dd/box", length, slotKeys(i, 0, 0)));
  // The strip's arrows, one at each end, over the cart (whose bed covers the
  // right one at the middle place): they blink while the tiles hang, a
  // third of a second dim in each.
  auto arrow = [&](const std::string& name, const std::string& image, float x) {
    const std::string look = frameOf(image) + " " + at(x, kStripY + 7) + " ScaleX=\"0.875\" ScaleY=\"0.875\"";
    const std::string bright = look + " PercentA=\"0.8\"", dim = look + " PercentA=\"0.25\"";
    std::vector<std::string> keys = {key(0, drop.start, bright)};
    float t = drop.start;
    for (; t + 1.0f <= drop.start + kCartHang; t += 1.0f) {
      keys.push_back(key(t, 0.66f, bright));
      keys.push_back(key(t + 0.66f, 0.34f, dim));
    }
    keys.push_back(key(t, length - t, bright));
    return pictureLayer(name, length, keys);
  };
  page.layers.push_back(arrow("stripLeft", "prev", kStripX + 4));
  page.layers.push_back(arrow("stripRight", "next", kStripX + kStripW - 32));
  // The cart: while a learning label plays it slides to place 1, to place 3
  // and back (104 pixels a place); the activity places it from then on.
  std::vector<std::string> cartKeys;
  auto cartAt = [](float x) {
    return at(x, kCartY) + " Animation=\"act/dd/cart\" NamedFrame=\"\" Loop=\"play once\"";
  };
  float learnEnd = 0;
  for (const Label& l : labels) {
    if (l.name.rfind("Learn", 0) != 0) continue;
    const float third = l.duration / 3;
    cartKeys.push_back(glidingKey(l.start, third, cartAt(kCartX)));
    cartKeys.push_back(glidingKey(l.start + third, third, cartAt(kCartX - 104)));
    cartKeys.push_back(glidingKey(l.start + 2 * third, l.duration - 2 * third, cartAt(kCartX + 104)));
    learnEnd = l.start + l.duration;
  }
  cartKeys.push_back(key(learnEnd, length - learnEnd, cartAt(kCartX)));
  page.layers.push_back(layer("SpriteLayer", "Cart", length, cartKeys, "Sprite=\"act/dd/cart\""));
  // The strip, behind the cart: a dark band.
  page.layers.push_back(picture("strip", "act_strip", kStripX, kStripY, length,
                                "ScaleX=\"" + num(kStripW / 2.0f) + "\" ScaleY=\"" + num(kStripH / 2.0f) + "\""));
}

// Where the tracing page's dots (12 across, centred on their node) wait,
// clear of the page.
constexpr float kDotAwayX = -40, kDotAwayY = -40;

// Letter tracing: the letter sits in a box; the child follows its strokes
// from the green dot.
void letterTracing(ActivityContent& out) {
  const auto dotLabels = labelsInRow({"Normal", "Touch"});
  out.elements.push_back(element("act/lt/dot", lengthOf(dotLabels), dotLabels,
                                 {box("hit", -6, -6, 12, 12, lengthOf(dotLabels)),
                                  picture("face", "act_dot", -6, -6, lengthOf(dotLabels), "PercentR=\"0.2\" PercentB=\"0.2\"")}));
  out.elements.push_back(element("act/lt/reddot", lengthOf(dotLabels), dotLabels,
                                 {box("hit", -6, -6, 12, 12, lengthOf(dotLabels)),
                                  picture("face", "act_dot", -6, -6, lengthOf(dotLabels), "PercentG=\"0.2\" PercentB=\"0.2\"")}));
  out.elements.push_back(element("act/empty", 0.5f, {}, {}));
  ActivityPage& page = addPage(out, "Learn", "LearnTracing", "eAT_LetterTracing", "LetterTracing.xml");
  // Each visit asks its round's letters in the same order, "l" (one stroke)
  // before "t", however the page was reached.
  page.sameDeal = 4;
  // The letters' own records: a 100 x 100 box with the letter's shape in it,
  // the guide the child traces over, through every look the stage plays
  // (green once the letter is finished).
  std::vector<std::string> symbolLabels = {"Normal", "Finish_Letter"};
  for (int s = 1; s <= 2; ++s)
    for (const char* l : {"Begin", "Finish", "OutSide"}) symbolLabels.push_back(l + std::to_string(s));
  const std::vector<Label> labels = labelsInRow(symbolLabels);
  const float length = lengthOf(labels);
  for (const auto& letter : letterStrokes()) {
    const std::string guide = "act_guide_" + letter.first;
    page.pictures.push_back({guide, letterGuide(letter.second)});
    std::vector<std::string> keys;
    for (const Label& l : labels)
      keys.push_back(key(l.start, l.duration,
                         frameOf(guide) + " " + at(-kGuideMargin, -kGuideMargin) +
                             (l.name == "Finish_Letter" ? " PercentR=\"0.6\" PercentB=\"0.6\"" : "")));
    page.elements.push_back(element("Symbols/Symbol_" + letterFile(letter.first), length, labels,
                                    {box("Bounding_Shape", 0, 0, 100, 100, length), pictureLayer("guide", length, keys)}));
  }
  // The dots wait off the page until the activity puts them on the
  // letter's first stroke, so none shows in a corner as the page opens.
  page.layers = {clip("GreenDot", "act/lt/dot", kDotAwayX, kDotAwayY, kPage),
                 clip("RedDot", "act/lt/reddot", kDotAwayX, kDotAwayY, kPage),
                 clip("Letter", "act/empty", 0, 0, kPage), box("Bounding_Shape", 90, 16, 300, 240, kPage)};
}

// End of book: a quiz on the story's words, three answer cards under the
// question. The words are texts the quiz sets and every picture of the page
// lies under them, so the pictures draw in one batch and the words in one
// text pass: the cards are the root's bottom layers, and the tapped card's
// tint is the effect's, shown through the question's cover.
void endOfBook(ActivityContent& out) {
  // Card k: the answer control's place in the root, and the card picture
  // there, seen from a node at `from` in the root.
  auto cardX = [](int k) { return 20.0f + 160 * (float)k; };
  constexpr float kCardY = 150, kQuestionX = 180, kQuestionY = 40;
  auto card = [&](int k, float fromX = 0, float fromY = 0) {
    return frameOf("act_card") + " " + at(cardX(k) - fromX, kCardY - fromY) + " ScaleX=\"0.75\" ScaleY=\"0.89\"";
  };
  // The quiz plays its labels once, each ending on its own look.
  const auto cardLabels = settled(labelsInRow({"Normal", "CA", "WA"}));
  const float cardLength = lengthOf(cardLabels) + kSettle;
  out.elements.push_back(element("act/eob/text", 0.5f, {}, {text("Text", 0, 0, 120, 40, 24, "", "30207A", 0.5f)}));
  out.sprites.push_back(spriteRecord("act/eob/answer", cardLength, cardLabels,
                                     {clip("TextControl", "act/eob/text", 0, 20, cardLength),
                                      clip("PicControl", "act/empty", 0, 0, cardLength),
                                      box("Bounding_Shape", 0, 0, 120, 80, cardLength)}));
  // The question is a word (no picture node: the quiz asks by words). It
  // plays "Normal" as each question starts and "CA" or "WA" on a tap: its
  // "Normal" covers the three cards with untinted ones, hiding the last
  // tap's tint, which shows again on the next tap. A second between its
  // labels, so each ends on its own look.
  const std::vector<Label> questionLabels = {{"Normal", 0, 0.5f}, {"CA", 1, 0.5f}, {"WA", 2, 0.5f}};
  const float questionLength = 3;
  std::vector<std::string> questionLayers = {clip("TextControl", "act/eob/text", 0, 0, questionLength)};
  for (int k = 0; k < 3; ++k) {
    const std::string cover = card(k, kQuestionX, kQuestionY);
    questionLayers.push_back(pictureLayer("cover" + std::to_string(k + 1), questionLength,
                                          {key(0, 1, cover), key(1, questionLength - 1, cover + " Visible=\"false\"")}));
  }
  out.elements.push_back(element("act/eob/question", questionLength, questionLabels, questionLayers));
  // A star over the answer tapped, and that card tinted, green or red:
  // "CA0".."CA2" and "WA0".."WA2".
  const auto effectLabels = settled(labelsInRow({"Normal", "CA0", "CA1", "CA2", "WA0", "WA1", "WA2", "Outro"}));
  std::vector<std::string> starKeys, cardKeys;
  for (std::size_t i = 0; i < effectLabels.size(); ++i) {
    const Label& l = effectLabels[i];
    const bool on = l.name.size() == 3, wrong = l.name.rfind("WA", 0) == 0;
    const int k = on ? l.name[2] - '0' : 0;
    const float slot = slotOf(effectLabels, i, kSettle);
    starKeys.push_back(key(l.start, slot,
                           frameOf("act_star") + " " + at(cardX(k) + 44, 110) + (on ? "" : " Visible=\"false\"") +
                               (wrong ? " PercentG=\"0.2\" PercentB=\"0.2\"" : "")));
    cardKeys.push_back(key(l.start, slot,
                           card(k) + (on ? "" : " Visible=\"false\"") +
                               (wrong ? " PercentG=\"0.55\" PercentB=\"0.55\"" : " PercentR=\"0.6\" PercentB=\"0.6\"")));
  }
  const float effectLength = lengthOf(effectLabels) + kSettle;
  out.elements.push_back(element("act/eob/effects", effectLength, effectLabels,
                                 {pictureLayer("star", effectLength, starKeys), pictureLayer("card", effectLength, cardKeys)}));
  const auto rootLabels = labelsInRow({"Normal", "Outro"});
  const float rootLength = lengthOf(rootLabels);
  std::vector<std::string> rootLayers;
  for (int k = 0; k < 3; ++k)
    rootLayers.push_back(
        sprite("AnswerControl" + std::to_string(k + 1), "act/eob/answer", cardX(k), kCardY, rootLength, "Normal"));
  rootLayers.push_back(clip("QuestionControl", "act/eob/question", kQuestionX, kQuestionY, rootLength));
  rootLayers.push_back(clip("Effects", "act/eob/effects", 0, 0, rootLength, false, "Normal"));
  for (int k = 0; k < 3; ++k)
    rootLayers.push_back(pictureLayer("card" + std::to_string(k + 1), rootLength,
                                      {key(0, rootLength, card(k))}));
  out.elements.push_back(element("act/eob/root", rootLength, rootLabels, rootLayers));
  ActivityPage& page = addPage(out, "Learn", "LearnEOB", "eAT_EOB", "EndOfBook.xml");
  page.randomAnswer = false;  // the answers in their written order, for a scripted run
  page.layers = {clip("EndOfBook", "act/eob/root", 0, 0, kPage)};
}

// ---- cues and their sounds -----------------------------------------------------------

// Every cue name a curriculum holds: element texts and attribute values that
// start with the book's prefix. A score's prefix names the cues the prefix
// and a score make (the rope game's outro says "<prefix>2" after two
// first-try answers): one for each score a round can reach.
constexpr int kMostScore = 9;
void collectCues(const TiXmlElement* e, std::set<std::string>& out) {
  for (; e; e = e->NextSiblingElement()) {
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
      const std::string value = a->Value();
      if (value.rfind("Demo_", 0) != 0) continue;
      out.insert(value);
      if (value.size() > 7 && value.compare(value.size() - 7, 7, "_Score_") == 0)
        for (int score = 1; score <= kMostScore; ++score) out.insert(value + std::to_string(score));
    }
    if (const char* t = e->GetText())
      if (std::string(t).rfind("Demo_", 0) == 0) out.insert(t);
    collectCues(e->FirstChildElement(), out);
  }
}

bool contains(const std::string& name, std::initializer_list<const char*> parts) {
  for (const char* p : parts)
    if (name.find(p) != std::string::npos) return true;
  return false;
}

void append(soundgen::Pcm& to, const soundgen::Pcm& more) {
  to.samples.insert(to.samples.end(), more.samples.begin(), more.samples.end());
}

enum class SoundKind { Prompt, Question, Word, Right, Wrong, Music, Drop };

// A question names the word it asks for after "_Q_" ("Demo_Pick_Q_Ship"
// asks for "ship"): it says that word, with the word's own sound, before
// any answer and each time it is asked again.
const char kQuestionMark[] = "_Q_";
std::string questionWord(const std::string& cue) {
  const std::size_t at = cue.find(kQuestionMark);
  return at == std::string::npos ? std::string() : "Demo_Word_" + cue.substr(at + sizeof kQuestionMark - 1);
}

SoundKind cueKind(const std::string& cue) {
  if (contains(cue, {"_Music"})) return SoundKind::Music;
  // A tile landing in its gap: a short knock, over before the child can
  // reach the tick it brings (the word builder takes no tap on the tick
  // while a cue of its own plays).
  if (contains(cue, {"_Plop"})) return SoundKind::Drop;
  if (contains(cue, {"_Right", "_Yes", "_Cheer", "_Ding", "_Got_", "_Well_Done", "_Score_"})) return SoundKind::Right;
  // (A stroke off the line or lifted is told with a word, "stay" or "keep",
  // said over the stroke's buzz: a prompt, not a second buzz on top of it.)
  if (contains(cue, {"_Oops", "_Buzz", "_No", "_Splash", "_Try_Later"})) return SoundKind::Wrong;
  if (contains(cue, {"_Word_", "_Letter_"})) return SoundKind::Word;
  if (!questionWord(cue).empty()) return SoundKind::Question;
  return SoundKind::Prompt;
}

// The sound file a cue plays, in package 4's audio folder: one per kind,
// and one per word.
std::string soundFile(const std::string& cue) {
  switch (cueKind(cue)) {
    case SoundKind::Music: return "act_music.wav";
    case SoundKind::Right: return "act_right.wav";
    case SoundKind::Wrong: return "act_wrong.wav";
    case SoundKind::Word: return "w_" + cue + ".wav";
    case SoundKind::Question: return "w_" + questionWord(cue) + ".wav";
    case SoundKind::Drop: return "act_drop.wav";
    case SoundKind::Prompt: break;
  }
  return "act_prompt.wav";
}

// Each cue plays its sound and then waits a little, so the activities keep
// the pace of a spoken book. The cues are as loud as the narration
// (Loudness.h); the music, a loop under them, well under it.
void addSounds(Book& book, const std::set<std::string>& cues) {
  const int rate = 22050;
  const std::string folder = std::string(kBookBase) + kSounds;
  auto cue = [](const soundgen::Pcm& pcm) { return soundgen::wavBytes(atCueLoudness(pcm)); };
  soundgen::Pcm music = soundgen::tone(392, 500, rate, 1, 0.12);
  for (double hz : {494.0, 587.0, 494.0}) append(music, soundgen::tone(hz, 500, rate, 1, 0.12));
  soundgen::Pcm right = soundgen::tone(kRightPitch, 180, rate);
  append(right, soundgen::tone(kRightPitch * 1.5, 220, rate));
  book.addFile(folder + "act_music.wav", soundgen::wavBytes(atLoopLoudness(music)));
  book.addFile(folder + "act_right.wav", cue(right));
  book.addFile(folder + "act_wrong.wav", cue(soundgen::tone(kWrongPitch, 400, rate)));
  book.addFile(folder + "act_prompt.wav", cue(soundgen::tone(kPromptPitch, 450, rate)));
  book.addFile(folder + "act_drop.wav", cue(soundgen::tone(kDropPitch, kDropMs, rate)));
  // A word's sound, for its own cue and for the questions that ask for it
  // (a word only asked for has no cue of its own).
  std::set<std::string> words;
  for (const std::string& name : cues) {
    const SoundKind kind = cueKind(name);
    if (kind == SoundKind::Word) words.insert(name);
    if (kind == SoundKind::Question) words.insert(questionWord(name));
  }
  for (const std::string& word : words)
    book.addFile(folder + soundFile(word), cue(soundgen::tone(WordPitch(word), 350, rate)));
}

std::string cueFile(const std::set<std::string>& cues) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Cues Old_Fmt=\"\">\n";
  for (const std::string& name : cues) {
    const SoundKind kind = cueKind(name);
    // The sound's own length, then a breath; a tile's knock has none.
    const int wait = kind == SoundKind::Music    ? 2000
                     : kind == SoundKind::Prompt ? 600
                     : kind == SoundKind::Drop   ? 0
                                                 : 450;
    out += "  <Sequence Name=\"" + name + "\">\n    <SeqNode Type=\"Audio\" FilePath=\"" + soundFile(name) +
           "\" Volume=\"100\"/>\n";
    if (wait > 0) out += "    <SeqNode Type=\"Wait\" Wait=\"" + std::to_string(wait) + "\"/>\n";
    out += "  </Sequence>\n";
  }
  return out + "</Cues>\n";
}

// A letter's strokes in the ".task" data-tree form, printed by the data
// tree's own writer from the tree it parsed (so a stroke file that the
// engine cannot read fails the build here).
bool taskFile(const std::vector<Stroke>& strokes, std::string& out) {
  std::string text = "{lines: [";
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    // A straight segment for each pair of the stroke's points in turn, its
    // controls a third and two thirds along it.
    const auto points = StrokePoints(strokes[i]);
    text += std::string(i ? ", " : "") + "{radii: 12, segments: [";
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      const auto [x0, y0] = points[k];
      const auto [x1, y1] = points[k + 1];
      const float dx = x1 - x0, dy = y1 - y0;
      text += std::string(k ? ", " : "") + "{x0: " + num(x0) + ", y0: " + num(y0) + ", x1: " + num(x1) +
              ", y1: " + num(y1) + ", control_points_x: [" + num(x0 + dx / 3) + ", " + num(x0 + 2 * dx / 3) +
              "], control_points_y: [" + num(y0 + dy / 3) + ", " + num(y0 + 2 * dy / 3) + "]}";
    }
    text += "]}";
  }
  text += "]}";
  dt_datatree_d* tree = nullptr;
  char* printed = nullptr;
  const bool ok = dt_create_datatree(&tree, nullptr) == 0 && dt_load_datatree_string(tree, text.c_str()) == 0 &&
                  dt_save_datatree_string(tree, &printed, 0) == 0 && printed;
  if (ok) out = printed;
  if (printed) dt_free((void**)&printed);
  if (tree) {
    dt_unload_datatree(tree);
    dt_destroy_datatree(tree);
  }
  return ok;
}

ActivityContent makeContent() {
  ActivityContent out;
  binaryChoice(out);
  shakeAndDrag(out);
  marksman(out);
  strandfall(out);
  wordBuilder(out);
  dragAndDrop(out);
  letterTracing(out);
  endOfBook(out);
  return out;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The activity's labels join the scene's own (a scene reads one list of
// named frames).
void addSceneLabels(SceneLayout& scene, const std::vector<Label>& labels) {
  if (labels.empty()) return;
  const std::string open = "<NamedFrames KeyFrameCount=\"";
  const std::size_t at = scene.head.find(open);
  if (at == std::string::npos) {
    scene.head += namedFrames(labels);
    return;
  }
  const std::size_t countAt = at + open.size();
  const int count = std::atoi(scene.head.c_str() + countAt);
  const std::size_t close = scene.head.find("</NamedFrames>", countAt);
  if (close == std::string::npos) return;
  std::string frames = namedFrames(labels);
  frames = frames.substr(frames.find("<Frame "));
  frames = frames.substr(0, frames.rfind("</NamedFrames>"));
  scene.head.insert(close, frames);
  scene.head.replace(countAt, scene.head.find('"', countAt) - countAt, std::to_string(count + (int)labels.size()));
}

// The activity HUD page: "Exit" and "Restart" in the top right corner
// (its script, ActivityHud.lua, is written by hand).
void addActivityHud(Book& book) {
  if (!book.config.has("Root.UIBasePath")) book.config.set("Root.UIBasePath", "string", kUiBase);
  Picture exit(32, 32, 0, 0);
  exit.disc(16, 16, 15, 0xC83232);
  for (int i = 8; i < 24; ++i) {
    exit.fill(i, i, 2, 2, 0xFFFFFF);
    exit.fill(30 - i, i, 2, 2, 0xFFFFFF);
  }
  Picture restart(32, 32, 0, 0);
  restart.disc(16, 16, 15, 0x32A046);
  restart.disc(16, 16, 9, 0xFFFFFF);
  restart.disc(16, 16, 6, 0x32A046);
  restart.fill(16, 4, 12, 12, 0x32A046);
  // Frames of the UI sheet, so the two buttons draw in one batch with the
  // HUD over the page.
  book.uiSheet.add("act_exit", exit);
  book.uiSheet.add("act_restart", restart);
  SceneFileLayout hud;
  hud.spriteSheets.push_back(UiSheetEntry());
  // A button's looks by its state: pressed and disabled fade.
  const auto looks = labelsInRow({"Default", "Pressed", "Released", "Disabled"});
  for (const char* button : {"Exit", "Restart"}) {
    std::vector<std::string> keys;
    for (const Label& l : looks)
      keys.push_back(key(l.start, l.duration,
                         std::string("Frame=\"") + (button[0] == 'E' ? "act_exit" : "act_restart") + "\" " + at(0, 0) +
                             (l.name == "Pressed" ? " PercentA=\"0.6\"" : l.name == "Disabled" ? " PercentA=\"0.3\"" : "")));
    hud.sprites.push_back(spriteRecord(button, lengthOf(looks), looks,
                                       {box("Bounding_Shape", 0, 0, 32, 32, lengthOf(looks)),
                                        layer("SpriteSheetLayer", "face", lengthOf(looks), keys,
                                              std::string("SpriteSheet=\"") + kUiSheet + "\"")}));
  }
  hud.scenes.push_back(SceneLayout{kHudScene, 1.0,
                                 {sprite("Exit", "Exit", 444, 30, 1.0f), sprite("Restart", "Restart", 404, 30, 1.0f)},
                                 namedFrames(labelsInRow({"TransTo"}))});
  book.sceneFiles[std::string(kUiBase) + kHudFile] = hud;
}

bool loadedByPath(const std::string& picture) { return picture == "act_ink" || picture == "act_ribbon"; }

}  // namespace

double PageSceneLength(const std::string& page) {
  for (const ActivityPage& a : makeContent().pages)
    if (a.page == page) return a.length;
  return kPage;
}

bool IsActivityPage(const std::string& page) {
  for (const ActivityPage& a : makeContent().pages)
    if (a.page == page) return true;
  return false;
}

void BuildActivities(Book& book) {
  const ActivityContent content = makeContent();
  if (!content.failure.empty())
    book.addStep([why = content.failure](const std::string&) {
      std::fprintf(stderr, "bookdemo: the activity pages' letters: %s\n", why.c_str());
      return false;
    });

  // The ink and the ribbon, which the activities load by path; the other
  // pictures go on the sheets of the spreads below.
  for (const auto& p : pictures())
    if (loadedByPath(p.first)) book.addPicture(std::string(kBookBase) + kArt + p.first + ".png", p.second);

  std::set<std::string> spreadsDone;
  for (const ActivityPage& a : content.pages) {
    SpreadLayout* spread = book.spread(a.spread);
    PageLayout* page = spread ? spread->page(a.page) : nullptr;
    SceneLayout* scene = spread ? spread->sceneFile.scene(a.page) : nullptr;
    if (!page || !scene) {
      std::fprintf(stderr, "bookdemo: no page %s in spread %s for its activity\n", a.page.c_str(), a.spread.c_str());
      continue;
    }
    // Every record goes into each spread file that holds an activity page.
    if (spreadsDone.insert(a.spread).second) {
      SceneFileLayout& file = spread->sceneFile;
      for (const auto& p : pictures())
        if (!loadedByPath(p.first)) spread->sheet.add(p.first, p.second);
      file.elements.insert(file.elements.end(), content.elements.begin(), content.elements.end());
      file.sprites.insert(file.sprites.end(), content.sprites.begin(), content.sprites.end());
    }
    for (const auto& p : a.pictures) spread->sheet.add(p.first, p.second);
    spread->sceneFile.elements.insert(spread->sceneFile.elements.end(), a.elements.begin(), a.elements.end());
    // The activity's nodes above the page's own (its title, band and backdrop
    // stay behind them), or above all but its title.
    auto over = scene->layers.begin();
    if (a.underTitle) {
      const auto title = std::find_if(scene->layers.begin(), scene->layers.end(), [](const std::string& l) {
        return l.rfind("<TextLayer Name=\"title\"", 0) == 0;
      });
      if (title != scene->layers.end()) over = title + 1;
    }
    scene->layers.insert(over, a.layers.begin(), a.layers.end());
    if (scene->duration != a.length)
      std::fprintf(stderr, "bookdemo: page %s lasts %g s, its activity layers %g s\n", a.page.c_str(), scene->duration,
                   (double)a.length);
    addSceneLabels(*scene, a.sceneLabels);

    TiXmlElement& activity = page->child("Activity");
    activity.SetAttribute("Path", std::string(kCurricula) + a.curriculum);
    activity.SetAttribute("ActivityType", a.activityType);
    if (!a.randomAnswer) activity.SetAttribute("RandomAnswer", "false");
    if (!a.outro.empty()) page->set("OutroAnim", a.outro);
    if (a.sameDeal > 0) page->addScript("SameDeal" + std::to_string(a.sameDeal), "Scripts/SameDeal.lua");
    activity.SetAttribute("FlashResource", kHudFile);
    activity.SetAttribute("FlashScene", kHudScene);
    activity.SetAttribute("Script", kHudScript);
  }

  // The curricula as written by hand, and the cues they name.
  // The marksman's own cues, for drawing the bow and for the shot, besides.
  std::set<std::string> cues = {"5_5_A2_B1_Activity_Arrow_SFX", "Marksman_Shot_SFX"};
  for (const auto& entry : fs::directory_iterator(std::string(BOOKDEMO_SAMPLES_DIR) + "/Data/Curricula")) {
    if (entry.path().extension() != ".xml") continue;
    std::string bytes, why;
    TiXmlDocument doc;
    if (!readFile(entry.path().string(), bytes) || !sbxml::LoadBuffer(doc, bytes.data(), bytes.size(), &why)) {
      std::fprintf(stderr, "bookdemo: curriculum %s: %s\n", entry.path().c_str(), why.c_str());
      continue;
    }
    collectCues(doc.FirstChildElement(), cues);
    book.addFile(std::string(kBookBase) + kCurricula + entry.path().filename().string(), bytes);
  }
  addSounds(book, cues);
  book.addFile(std::string(kBookBase) + kCues, cueFile(cues));
  book.config.book("SequencePkg.Pkg_4.AudioFilePath", "string", std::string(kBookBase) + kSounds);
  book.config.book("SequencePkg.Pkg_4.CuesFileFullPath", "string", std::string(kBookBase) + kCues);
  // The title reads the package from its ".cub", made from the XML once the
  // folder is written.
  book.addStep([](const std::string& title) {
    return WriteCueCache(title, 4, std::string(kBookBase) + kCues, std::string(kBookBase) + kSounds);
  });

  addActivityHud(book);

  // Letter tracing: the letters' strokes, the ink and the line width.
  for (const auto& letter : letterStrokes()) {
    std::string task;
    if (!taskFile(letter.second, task)) {
      std::fprintf(stderr, "bookdemo: the strokes of %s do not print\n", letter.first.c_str());
      continue;
    }
    const std::string files = std::string(kBookBase) + kLessons + letter.first + "/" + letterFile(letter.first);
    book.addFile(files + ".task", task);
    book.addPicture(files + ".png", letterMask(letter.second));
  }
  book.config.book("letter_tracing_lesson_path", "string", std::string(kBookBase) + kLessons);
  // The ink's picture, named without its extension (the brush tries each).
  book.config.book("letter_tracing_tex_path", "string", std::string(kBookBase) + kArt + "act_ink");
  book.config.book("letter_tracing_line_size", "float", "14");
  // The swipe trail of the rope game.
  book.config.book("Activities.Strandfall.RibbonTexture", "string", std::string(kBookBase) + kArt + "act_ribbon.png");
}

}  // namespace bookdemo
