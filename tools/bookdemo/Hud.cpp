// The HUD pages and their scripts, the table of contents, the resume prompt, the reward and badge popups.
//
// Both pages lie in the book's UI folder ("Root.UIBasePath"):
//   HUD_Mini.flx, scene "SpreadUI" (script HUD.lua): the menu button, the
//     read-story button and the touch hint down the right edge; the table of
//     contents (a panel with the spread buttons "Content1".."Content5" and
//     the mini-game buttons "MiniGame1".."MiniGame4", hidden until the menu
//     opens it); the resume prompt ("ResumePrompt" with "Title", "Text" and
//     the buttons "Yes" and "No"). The engine finds these nodes by name.
//   HUD_Reward.flx, scene "Scene 1" (script HUD_Reward.lua): the popup whose
//     first two children hold the popup's text and title, sliding in with
//     "BardgeTransIn" and out with "BardgeTransBack".
// The scripts are hand-written, in samples/DemoBook/Data/DemoBook/UI/.
#include "BookDemo.h"
#include "Glyphs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace bookdemo {

namespace {

const char kUi[] = "Data/DemoBook/UI/";
const double kButtonTime = 0.16;  // four one-frame looks

std::string n(double v) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << v;
  return s.str();
}

struct Key {
  double start, duration, x, y;
};

// A layer of several keys: a frame of the UI sheet (`ref` names the frame)
// or a sprite (`ref` names the sprite), placed at each key's point; `more`
// are further attributes of every key (a tint).
std::string keyedLayer(bool sprite, const std::string& name, const std::string& ref, const std::vector<Key>& keys,
                       const std::string& more = "") {
  double end = 0;
  for (const Key& k : keys) end = std::max(end, k.start + k.duration);
  const char* kind = sprite ? "SpriteLayer" : "SpriteSheetLayer";
  std::string s = std::string("<") + kind + " Name=\"" + name + "\"" +
                  (sprite ? " Sprite=\"" + ref + "\"" : std::string(" SpriteSheet=\"") + kUiSheet + "\"") +
                  " KeyFrameCount=\"" + std::to_string(keys.size()) + "\" Duration=\"" + n(end) + "\">";
  for (const Key& k : keys) {
    s += "<Key StartTime=\"" + n(k.start) + "\" Duration=\"" + n(k.duration) + "\" X=\"" + n(k.x) + "\" Y=\"" +
         n(k.y) + "\" TransformX=\"" + n(k.x) + "\" TransformY=\"" + n(k.y) + "\"";
    s += sprite ? " Animation=\"" + ref + "\" NamedFrame=\"\" Loop=\"loop\"" : " Frame=\"" + ref + "\"";
    s += (more.empty() ? "" : " " + more) + "/>";
  }
  return s + "</" + kind + ">";
}

std::string labels(const std::vector<std::pair<std::string, std::pair<double, double>>>& frames) {
  std::string s = "<NamedFrames KeyFrameCount=\"" + std::to_string(frames.size()) + "\">";
  for (const auto& f : frames)
    s += "<Frame Name=\"" + f.first + "\" StartTime=\"" + n(f.second.first) + "\" Duration=\"" +
         n(f.second.second) + "\"/>";
  return s + "</NamedFrames>";
}

std::string box(int w, int h, double duration) {
  const std::string d = n(duration);
  return "<BoundingBoxLayer Name=\"box\" KeyFrameCount=\"1\" Duration=\"" + d + "\"><Key StartTime=\"0\" Duration=\"" +
         d + "\" BoxWidth=\"" + std::to_string(w) + "\" BoxHeight=\"" + std::to_string(h) + "\"/></BoundingBoxLayer>";
}

std::string sprite(const std::string& name, double duration, const std::string& head,
                   const std::vector<std::string>& layers) {
  std::string s = "<Sprite Name=\"" + name + "\" Duration=\"" + n(duration) + "\">" + head + "<Layers LayerCount=\"" +
                  std::to_string(layers.size()) + "\">";
  for (const std::string& l : layers) s += l;
  return s + "</Layers></Sprite>";
}

// A button: a touch box over its face (its caption drawn on it), and the
// four looks the UI plays by name.
std::string button(const std::string& name, const std::string& face, int w, int h) {
  const std::vector<std::string> layers = {box(w, h, kButtonTime), sheetLayer("face", kUiSheet, face, 0, 0, kButtonTime)};
  return sprite(name, kButtonTime,
                labels({{"Default", {0, 0.04}}, {"Pressed", {0.04, 0.04}}, {"Released", {0.08, 0.04}},
                        {"Disabled", {0.12, 0.04}}}),
                layers);
}

// A card with a white frame.
Picture card(int w, int h, std::uint32_t rgb, int frame = 2) {
  Picture p(w, h, 0xFFFFFF);
  p.fill(frame, frame, w - 2 * frame, h - 2 * frame, rgb);
  return p;
}

// A large card with a white frame as two plain colours of the UI sheet
// scaled to it, which keeps the sheet small: its face (frame `name`) and
// the white under it (frame "white"). The attributes of a key that place
// and scale them, the card's top-left corner at (0, 0).
constexpr int kPlain = 2;  // the side of a plain colour's frame
struct CardFaces {
  std::string face, white;
};
CardFaces cardFaces(Book& book, const std::string& name, int w, int h, std::uint32_t rgb, int frame = 2) {
  book.uiSheet.add("white", Picture(kPlain, kPlain, 0xFFFFFF));
  book.uiSheet.add(name, Picture(kPlain, kPlain, rgb));
  auto scaled = [](double v) { return n(v / kPlain); };
  return {"ScaleX=\"" + scaled(w - 2 * frame) + "\" ScaleY=\"" + scaled(h - 2 * frame) + "\"",
          "ScaleX=\"" + scaled(w) + "\" ScaleY=\"" + scaled(h) + "\""};
}
// The two layers of such a card at (x, y), front first.
std::vector<std::string> cardLayers(Book& book, const std::string& name, double x, double y, int w, int h,
                                    std::uint32_t rgb, double duration, int frame = 2) {
  const CardFaces c = cardFaces(book, name, w, h, rgb, frame);
  return {sheetLayer(name, kUiSheet, name, x + frame, y + frame, duration, c.face),
          sheetLayer(name + "Frame", kUiSheet, "white", x, y, duration, c.white)};
}

// A button's face with its caption drawn on it, where a caption text node
// would lay it out: no script changes these words, and a text node costs
// its font and its letters when the HUD is made. White letters with a dark
// edge, as the page titles: they read on a light card as on a dark one.
Picture captioned(Book& book, Picture face, const std::string& caption, int size) {
  constexpr int kEdge = 1;
  std::string why;
  Picture words;
  if (!OutlinedWordsPicture(caption, size, 0xFFFFFF, 0x202020, kEdge, words, why)) {
    book.addStep([why](const std::string&) {
      std::fprintf(stderr, "bookdemo: the HUD's caption: %s\n", why.c_str());
      return false;
    });
    return face;
  }
  const int left = 6 - kEdge, top = (face.height - size) / 2 - 2 - kEdge;
  for (int y = 0; y < words.height; ++y)
    for (int x = 0; x < words.width; ++x) {
      if (left + x >= face.width || top + y >= face.height) continue;
      const std::uint8_t* s = words.at(x, y);
      std::uint8_t* d = face.at(left + x, top + y);
      for (int c = 0; c < 3; ++c) d[c] = (std::uint8_t)((s[c] * s[3] + d[c] * (255 - s[3]) + 127) / 255);
    }
  return face;
}

Picture roundButton(std::uint32_t rgb) {
  Picture p(28, 28, 0, 0);
  p.disc(14, 14, 13, 0xFFFFFF);
  p.disc(14, 14, 11, rgb);
  return p;
}

struct SpreadEntry {
  const char* name;
  std::uint32_t colour;
};
// The spreads, by their index in the book, as the skeleton colours their
// backdrops.
const SpreadEntry kSpreads[] = {
    {"Meadow", 0x8CC864}, {"River", 0x5A96DC}, {"Learn", 0xE6B450}, {"Play", 0xC878C8}, {"Tale", 0x8CC8DC}};
constexpr int kTocCardW = 72, kTocCardH = 60, kTocGameCardH = 44;

void addSpreadHud(Book& book) {
  SceneFileLayout file;
  const std::string ui = kUi;
  // The pictures are frames of the UI sheet.
  file.spriteSheets.push_back(UiSheetEntry());
  auto picture = [&](const std::string& name, const Picture& p) { book.uiSheet.add(name, p); };

  // Down the right edge: the menu (three bars), the read-story button (a
  // speech bubble) and the touch hint (a star that blinks white).
  Picture menu = roundButton(0x3C5A78);
  for (int i = 0; i < 3; ++i) menu.fill(8, 8 + 5 * i, 12, 2, 0xFFFFFF);
  picture("menu", menu);
  Picture speech = roundButton(0xF08C28);
  speech.fill(8, 9, 12, 8, 0xFFFFFF);
  speech.fill(10, 17, 3, 3, 0xFFFFFF);
  picture("readStory", speech);
  Picture hint(28, 28, 0, 0);
  hint.disc(14, 14, 12, 0xFFDC32);
  hint.disc(14, 14, 5, 0xFFFFFF);
  picture("hint", hint);
  Picture hintLit(28, 28, 0, 0);
  hintLit.disc(14, 14, 13, 0xFFFFFF);
  picture("hintLit", hintLit);

  file.sprites.push_back(button("menu", "menu", 28, 28));
  // The read-mode button: the menu's picture in orange (one texture with the
  // menu, drawn next to it).
  file.sprites.push_back(sprite("readMode", kButtonTime,
                                labels({{"Default", {0, 0.04}}, {"Pressed", {0.04, 0.04}}, {"Released", {0.08, 0.04}},
                                        {"Disabled", {0.12, 0.04}}}),
                                {box(28, 28, kButtonTime),
                                 sheetLayer("face", kUiSheet, "menu", 0, 0, kButtonTime,
                                            "PercentG=\"0.7\" PercentB=\"0.2\" PercentR=\"2\"")}));
  file.sprites.push_back(button("readStory", "readStory", 28, 28));
  // On the read-mode button's face, which mode is on: an orange tag with an open
  // book (read aloud page by page), a green one with a "play on" sign (read
  // to me: pages read and turned by themselves), a grey one with a struck
  // speaker (no narration). HUD.lua plays the label of the mode.
  Picture aloud(kHudReadModeShownW, kHudReadModeShownH, kReadModeColours[1]);
  aloud.fill(5, 4, 8, 10, 0xFFFFFF);
  aloud.fill(15, 4, 8, 10, 0xFFFFFF);
  aloud.fill(13, 5, 2, 9, 0xB05010);
  Picture toMe(kHudReadModeShownW, kHudReadModeShownH, kReadModeColours[0]);
  for (int y = 3; y <= 14; ++y) {
    const int w = (y <= 8 ? y - 3 : 14 - y) + 1;
    toMe.fill(5, y, w, 1, 0xFFFFFF);
    toMe.fill(15, y, w, 1, 0xFFFFFF);
  }
  Picture quiet(kHudReadModeShownW, kHudReadModeShownH, kReadModeColours[2]);
  quiet.fill(7, 6, 4, 6, 0xFFFFFF);
  for (int y = 3; y <= 14; ++y) quiet.fill(11, y, 4 - std::abs(y - 8) / 2, 1, 0xFFFFFF);
  for (int i = 0; i < 14; ++i) quiet.fill(6 + i, 2 + i, 2, 2, 0xE03030);
  picture("modeAloud", aloud);
  picture("modeToMe", toMe);
  picture("modeQuiet", quiet);
  // A label per mode ("Mode<n>"), each showing its tag from its start until
  // the next label's: a label played once rests on its own tag.
  auto modeKeys = [](double from) {
    std::vector<Key> keys;
    if (from > 0) keys.push_back({0, from, -1000, 0});
    keys.push_back({from, 0.2, 0, 0});
    if (from < 0.4) keys.push_back({from + 0.2, 0.6 - from - 0.2, -1000, 0});
    return keys;
  };
  file.sprites.push_back(sprite("readModeShown", 0.6,
                                labels({{"Mode0", {0.2, 0.1}}, {"Mode1", {0, 0.1}}, {"Mode2", {0.4, 0.1}}}),
                                {keyedLayer(false, "aloud", "modeAloud", modeKeys(0)),
                                 keyedLayer(false, "toMe", "modeToMe", modeKeys(0.2)),
                                 keyedLayer(false, "quiet", "modeQuiet", modeKeys(0.4))}));
  // The hint: "Default" the star, "Blink" two white flashes, "Press" one,
  // "Out" the star once more, then gone. A label played once stops at its end, so
  // no flash reaches the end of a label, and before its first flash the light
  // is off the sprite (a layer shows its first key until then): the star
  // rests unlit.
  file.sprites.push_back(sprite(
      "hint", 1.0,
      labels({{"Default", {0, 0.1}}, {"Blink", {0.1, 0.5}}, {"Press", {0.6, 0.15}}, {"Out", {0.75, 0.25}}}),
      {box(28, 28, 1.0),
       keyedLayer(false, "lit", "hintLit", {{0, 0.15, -1000, 0}, {0.15, 0.12, 0, 0}, {0.27, 0.08, -1000, 0}, {0.35, 0.12, 0, 0},
                                            {0.47, 0.18, -1000, 0}, {0.65, 0.06, 0, 0}, {0.71, 0.29, -1000, 0}}),
       keyedLayer(false, "face", "hint", {{0, 0.85, 0, 0}, {0.85, 0.15, -1000, 0}})}));

  // The table of contents: a panel, a card per spread in its backdrop colour
  // with its name, a card per mini-game.
  for (int i = 0; i < kTocSpreadCount; ++i) {
    const std::string c = "content" + std::to_string(i + 1);
    const SpreadEntry& spread = kSpreads[kTocSpreads[i]];
    picture(c, captioned(book, card(kTocCardW, kTocCardH, spread.colour), spread.name, 14));
    file.sprites.push_back(button(c, c, kTocCardW, kTocCardH));
  }
  for (int i = 0; i < 4; ++i) {
    const std::string g = "game" + std::to_string(i + 1);
    picture(g, captioned(book, card(kTocCardW, kTocGameCardH, 0xA050A0), "Game " + std::to_string(i + 1), 12));
    file.sprites.push_back(button(g, g, kTocCardW, kTocGameCardH));
  }
  // The panel catches the touches that miss its buttons.
  std::vector<std::string> panel = {box(416, 168, 1)};
  for (const std::string& l : cardLayers(book, "tocPanel", 0, 0, 416, 168, kHudPanelColour, 1)) panel.push_back(l);
  file.sprites.push_back(sprite("tocPanel", 1, "", panel));

  // The resume prompt: a card with the book's name, the question, and the
  // two answers; the accept button is where the page's "next" arrow is.
  picture("yes", captioned(book, card(96, 44, 0x3CA03C), "Yes", 16));
  picture("no", captioned(book, card(96, 44, 0xB43C3C), "No", 16));
  file.sprites.push_back(button("yes", "yes", 96, 44));
  file.sprites.push_back(button("no", "no", 96, 44));
  std::vector<std::string> prompt = {spriteLayer("Yes", "yes", 376, 216, 0.2), spriteLayer("No", "no", 56, 216, 0.2),
                                     textLayer("Title", "DemoBook", 60, 72, 360, 26, 20, "3C2814", 0.2),
                                     textLayer("Text", "Go on?", 60, 112, 390, 60, 16, "3C2814", 0.2)};
  for (const std::string& l : cardLayers(book, "resumeCard", 40, 60, 432, 208, kResumeCardColour, 0.2, 3))
    prompt.push_back(l);
  file.sprites.push_back(sprite("prompt", 0.2, labels({{"Show", {0, 0.2}}}), prompt));

  SceneLayout scene{"SpreadUI", 1.0, {}, ""};
  scene.layers.push_back(spriteLayer("ResumePrompt", "prompt", 0, 0));
  for (int i = 1; i <= kTocSpreadCount; ++i)
    scene.layers.push_back(spriteLayer("Content" + std::to_string(i), "content" + std::to_string(i),
                                       HudTocSpreadX(i) - kTocCardW / 2, kHudTocSpreadY - kTocCardH / 2));
  for (int i = 1; i <= 4; ++i)
    scene.layers.push_back(spriteLayer("MiniGame" + std::to_string(i), "game" + std::to_string(i),
                                       HudTocGameX(i) - kTocCardW / 2, kHudTocGameY - kTocGameCardH / 2));
  scene.layers.push_back(spriteLayer("TocPanel", "tocPanel", 24, 32));
  scene.layers.push_back(spriteLayer("Menu", "menu", kHudMenuX - 14, kHudMenuY - 14));
  // The tag in front of its button, on its face.
  scene.layers.push_back(spriteLayer("ReadModeShown", "readModeShown", kHudReadModeShownX, kHudReadModeShownY));
  scene.layers.push_back(spriteLayer("ReadMode", "readMode", kHudReadModeX - 14, kHudReadModeY - 14));
  scene.layers.push_back(spriteLayer("ReadStory", "readStory", kHudReadStoryX - 14, kHudReadStoryY - 14));
  scene.layers.push_back(spriteLayer("Indicator", "hint", 444, 100));
  file.scenes.push_back(scene);
  book.sceneFiles[ui + "HUD_Mini.flx"] = file;
}

void addRewardPopup(Book& book) {
  SceneFileLayout file;
  const std::string ui = kUi;
  // The pictures are frames of the UI sheet: the popup shows over a page
  // with the HUD and draws in the HUD's batch.
  file.spriteSheets.push_back(UiSheetEntry());
  Picture medal(48, 48, 0, 0);
  medal.disc(24, 24, 23, 0xFFFFFF);
  medal.disc(24, 24, 20, kRewardMedalColour);
  medal.disc(24, 24, 9, 0xFFF0A0);
  book.uiSheet.add("medal", medal);
  const CardFaces card = cardFaces(book, "rewardCard", kRewardCardW, kRewardCardH, kRewardCardColour);

  // Each part slides in from the left edge with "BardgeTransIn" and back out
  // with "BardgeTransBack", level with its place, so on its way it crosses
  // nothing the place itself is clear of; the stay between them is the
  // engine's.
  const double away = kRewardX + kRewardCardW;
  auto slide = [away](bool isSprite, const std::string& name, const std::string& ref, double x, double y,
                      const std::string& more = "") {
    return keyedLayer(isSprite, name, ref,
                      {{0, 0.08, x - away, y}, {0.08, 0.08, x - away / 2, y}, {0.16, 0.09, x, y},
                       {0.25, 0.09, x, y}, {0.34, 0.08, x - away / 2, y}, {0.42, 0.08, x - away, y}},
                      more);
  };
  // The title and the text in one font (size and spacing), so the popup's
  // letters draw from one glyph page in one call over the page; both under
  // the medal.
  constexpr int kMargin = 6, kMedal = 48, kLine = 16;
  const int lineW = kRewardCardW - 2 * kMargin;
  file.sprites.push_back(sprite("rewardText", 1, "", {textLayer("field", "", 0, 0, lineW, kLine, 12, "5A3C14")}));
  file.sprites.push_back(sprite("rewardTitle", 1, "", {textLayer("field", "", 0, 0, lineW, kLine, 12, "3C2814")}));
  // The page finds the text holder as the popup's first child, the title
  // holder as its second.
  const double medalY = 4, titleY = medalY + kMedal + 2, textY = titleY + kLine;
  file.sprites.push_back(sprite("rewardPopup", 0.5, labels({{"BardgeTransIn", {0, 0.25}}, {"BardgeTransBack", {0.25, 0.25}}}),
                                {slide(true, "text", "rewardText", kMargin, textY),
                                 slide(true, "title", "rewardTitle", kMargin, titleY),
                                 slide(false, "medal", "medal", (kRewardCardW - kMedal) / 2.0, medalY),
                                 slide(false, "card", "rewardCard", 2, 2, card.face),
                                 slide(false, "cardFrame", "white", 0, 0, card.white)}));
  SceneLayout scene{"Scene 1", 1.0, {spriteLayer("popup", "rewardPopup", kRewardX, kRewardY)}, ""};
  file.scenes.push_back(scene);
  book.sceneFiles[ui + "HUD_Reward.flx"] = file;
}

void addConfiguration(Book& book) {
  Config& c = book.config;
  // The table of contents: every spread, each opening on its first page, and
  // the four mini-game pages of "Play".
  std::string spreads;
  for (int i = 0; i < kTocSpreadCount; ++i)
    spreads += "<" + std::to_string(i + 1) + "," + std::to_string(kTocSpreads[i]) + "-1>";
  c.book("SpreadTocButtonCount", "int", std::to_string(kTocSpreadCount));
  c.book("MiniGameTocButtonCount", "int", "4");
  c.book("SpreadTocMapTable", "string", spreads);
  c.book("MiniGameTocMapTable", "string", "<1,3-1><2,3-2><3,3-3><4,3-4>");
  // (A popup stays "BadgeIconIdleTime" seconds, the skeleton's 3.0, between
  // sliding in and out: long enough to read its two lines.)

  // The badges; each has a title and a description, so each shows a popup.
  struct Badge {
    const char* type;
    const char* title;
    const char* description;
    const char* param;  // "name=value" or empty
  };
  const Badge badges[] = {
      {"3", "River Explorer", "You found the river.", "story1Spread=1"},
      {"16", "Good Listener", "You listened to a word.", ""},
      {"15", "Word Finder", "You opened the picture dictionary.", ""},
      {"5", "Busy Bee", "You finished an activity.", ""},
      {"13", "Storyteller", "You read the page aloud.", ""},
      {"6", "Level Up!", "You read at a new level.", ""},
  };
  const int count = (int)(sizeof(badges) / sizeof(badges[0]));
  c.book("Achievements.AchievementCount", "int", std::to_string(count));
  for (int i = 0; i < count; ++i) {
    const std::string key = "Achievements." + std::to_string(i + 1) + ".";
    c.book(key + "type", "int", badges[i].type);
    c.book(key + "goal", "int", "1");
    c.book(key + "title", "string", badges[i].title);
    c.book(key + "discription", "string", badges[i].description);
    const std::string param = badges[i].param;
    if (!param.empty()) {
      const std::size_t eq = param.find('=');
      c.book(key + param.substr(0, eq), "string", param.substr(eq + 1));
    }
  }
}

}  // namespace

void BuildHud(Book& book) {
  addSpreadHud(book);
  addRewardPopup(book);
  addConfiguration(book);
}

}  // namespace bookdemo
