// The book's media beyond narration, and the pages that use them:
//
//   music and ambience  Meadow2's ambience is a breeze (Ogg Vorbis); Play1
//                       plays a tune (MIDI, through the sound font) with the
//                       same breeze, both of which the drawing game pauses
//                       while it records and gives back afterwards
//   touch hints         Meadow1 (tap the read button, "TNR", done by
//                       Scripts/ReadOnRequest.lua) and Meadow2 (drag the
//                       block, "DNR", done by Scripts/Toy.lua):
//                       the HUD's blinking star, its show and touch sounds,
//                       and each hint's own cue
//   video               Meadow2's film button plays a short video (made here,
//                       the sun rising with three notes, three seconds long)
//                       that a touch breaks off (Scripts/Media.lua)
//   tutorial record     Scripts/Media.lua marks Meadow2's tutorial as seen
//
// Every cue here is one of package 0, written with the narration's
// (Book::narrationPackageCues), but for the HUD's own sounds (a badge's
// popup, the resume prompt, the dictionary's close button), which are the
// cues of package 1 ("Audio/UI/UiCues.xml"). The film button is a frame of
// the Meadow spread's sheet.
#include "BookDemo.h"
#include "Loudness.h"
#include "SoundWriters.h"
#include "VideoWriters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bookdemo {

namespace {

const char kAudio[] = "Data/DemoBook/Audio/";
const char kVideo[] = "Data/DemoBook/Video/";

// Cue names (package 0) and their files in the audio folder.
const char kTuneCue[] = "PlayTune";
const char kBreezeCue[] = "MeadowBreeze";
const char kHintShowCue[] = "UI_1_A_Interactable_Popup_Spread_SFX";
const char kHintTouchCue[] = "UI_1_A_Interactable_Icon_Spread_SFX";

// A soft chord that rises and falls over two seconds, looped as ambience.
soundgen::Pcm breeze() {
  soundgen::Pcm pcm;
  pcm.rate = 22050;
  const int frames = pcm.rate * 2;
  for (int i = 0; i < frames; ++i) {
    const double t = (double)i / pcm.rate;
    const double swell = 0.5 - 0.5 * std::cos(2 * M_PI * t / 2.0);
    pcm.samples.push_back((float)(0.18 * swell * (std::sin(2 * M_PI * 220 * t) + 0.6 * std::sin(2 * M_PI * 330 * t))));
  }
  return pcm;
}

// Eight notes up and down a major scale, a quarter each (two seconds), on a
// flute at full channel volume and touch: once the host's synthesizer has
// played it, about as far under the narration as the other loops (Loudness.h).
std::string playTune() {
  const int keys[] = {60, 64, 67, 72, 67, 64, 62, 60};
  std::vector<soundgen::MidiEvent> events = {{0, "\xC0\x49"}, {0, "\xB0\x07\x7F"}};
  for (int i = 0; i < 8; ++i) {
    events.push_back({i == 0 ? 0u : 60u, std::string{'\x90', (char)keys[i], '\x7F'}});
    events.push_back({420, std::string{'\x80', (char)keys[i], '\x00'}});
  }
  return soundgen::midiHeader(0, 1, 480) + soundgen::midiChunk("MTrk", soundgen::midiTrack(events));
}

// A hint's or the HUD's sound, at the book's one loudness.
std::string cueWav(const soundgen::Pcm& pcm) { return soundgen::wavBytes(atCueLoudness(pcm)); }

bool writeSounds(const std::string& title) {
  const std::string audio = title + "/" + kAudio;
  const std::string ogg = soundgen::oggBytes(atLoopLoudness(breeze()));
  if (ogg.empty()) {
    std::fprintf(stderr, "bookdemo: the ambience does not encode\n");
    return false;
  }
  return writeFile(audio + "breeze.ogg", ogg) && writeFile(audio + "tune.mid", playTune()) &&
         writeFile(audio + "hint_show.wav", cueWav(soundgen::tone(988, 120, 22050))) &&
         writeFile(audio + "hint_touch.wav", cueWav(soundgen::chime(22050))) &&
         writeFile(audio + "hint_tap.wav", cueWav(soundgen::tone(659, 300, 22050))) &&
         writeFile(audio + "hint_drag.wav", cueWav(soundgen::tone(784, 300, 22050)));
}

// The film: the sun rising over the meadow, full screen at 15 pictures a
// second, with three rising notes (one a second) as its sound; Ogg with
// Theora and Vorbis, which the host plays.
bool writeVideo(const std::string& title) {
  videogen::Clip clip;
  clip.width = kFilmWidth;
  clip.height = kFilmHeight;
  clip.fps = kFilmFps;
  clip.frames = kFilmFps * kFilmSeconds;
  clip.paint = [frames = clip.frames](int index, std::uint8_t* rgb) {
    const double t = frames > 1 ? (double)index / (frames - 1) : 0;
    const std::uint32_t sky = filmSky(t);
    const int sunY = filmSunY(t);
    for (int y = 0; y < kFilmHeight; ++y)
      for (int x = 0; x < kFilmWidth; ++x) {
        const int dx = x - kFilmSunX, dy = y - sunY;
        std::uint32_t c = sky;
        if (y >= kFilmGroundY) c = kFilmGround;
        else if (dx * dx + dy * dy < kFilmSunRadius * kFilmSunRadius) c = kFilmSun;
        std::uint8_t* p = rgb + 3 * (y * kFilmWidth + x);
        p[0] = (std::uint8_t)(c >> 16);
        p[1] = (std::uint8_t)(c >> 8);
        p[2] = (std::uint8_t)c;
      }
  };
  clip.sound.rate = 44100;
  for (std::size_t n = 0; n < std::size(kFilmNotes); ++n) {
    const soundgen::Pcm note = soundgen::tone(kFilmNotes[n], 1000, clip.sound.rate);
    clip.sound.samples.insert(clip.sound.samples.end(), note.samples.begin(), note.samples.end());
  }
  clip.sound = atCueLoudness(clip.sound);
  const std::string bytes = videogen::oggVideoBytes(clip);
  if (bytes.empty()) {
    std::fprintf(stderr, "bookdemo: the film does not encode\n");
    return false;
  }
  return writeFile(title + "/" + kVideo + kFilmFile, bytes);
}

// Package 1: the HUD's sounds.
const char kUiAudio[] = "Data/DemoBook/Audio/UI/";
const char kUiCues[] = "UiCues.xml";
const std::pair<const char*, const char*> kUiSounds[] = {{"UI_HUD_Icon_BadgeAlert_BadgeAlert", "badge.wav"},
                                                         {"UI_HUD_ResumeGame", "resume.wav"},
                                                         {"UI_HUD_Icon_RedX_RedX", "close.wav"}};

bool writeUiSounds(const std::string& title) {
  const std::string folder = title + "/" + kUiAudio;
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Cues Old_Fmt=\"1\">\n";
  for (const auto& [cue, file] : kUiSounds)
    xml += std::string("  <Sequence Name=\"") + cue + "\"><SeqNode Type=\"Audio\" FilePath=\"" + file +
           "\" Volume=\"100\"/></Sequence>\n";
  xml += "</Cues>\n";
  return writeFile(folder + kUiCues, xml) &&
         writeFile(folder + "badge.wav", cueWav(soundgen::chime(22050))) &&
         writeFile(folder + "resume.wav", cueWav(soundgen::tone(523, 200, 22050))) &&
         writeFile(folder + "close.wav", cueWav(soundgen::tone(392, 150, 22050)));
}

void addHints(PageLayout& page, const char* type, const char* cue) {
  TiXmlElement hint("Indicator");
  hint.SetAttribute("Type", type);
  hint.SetAttribute("Sequence", cue);
  page.child("Indicators").InsertEndChild(hint);
}

}  // namespace

void BuildMedia(Book& book) {
  auto& cues = book.narrationPackageCues;
  cues.push_back({kTuneCue, "tune.mid"});
  cues.push_back({kBreezeCue, "breeze.ogg"});
  cues.push_back({kHintShowCue, "hint_show.wav"});
  cues.push_back({kHintTouchCue, "hint_touch.wav"});
  cues.push_back({"Hint_Tap", "hint_tap.wav"});
  cues.push_back({"Hint_Drag", "hint_drag.wav"});
  book.addStep(writeSounds);
  book.addStep(writeUiSounds);
  ConfigurePackage(book, 1, kUiAudio, kUiCues);
  book.addStep(writeVideo);

  if (PageLayout* page = book.page("Meadow1")) addHints(*page, "TNR", "Hint_Tap");
  if (PageLayout* page = book.page("Meadow2")) {
    addHints(*page, "DNR", "Hint_Drag");
    page->set("Ambient", kBreezeCue);
    page->addScript("Media", "Scripts/Media.lua");
  }
  if (PageLayout* page = book.page("Play1")) page->set("Music", kTuneCue).set("Ambient", kBreezeCue);
  // The word builder pauses the book's ambience for its own music and gives
  // it back when it ends.
  if (PageLayout* page = book.page("LearnWordBuild")) page->set("Ambient", kBreezeCue);

  // The film button, top left under the band.
  SpreadLayout* meadow = book.spread("Meadow");
  SceneLayout* scene = meadow ? meadow->sceneFile.scene("Meadow2") : nullptr;
  if (!scene) return;
  Picture film(32, 24, 0x303030);
  for (int x = 3; x < 32; x += 7) {
    film.fill(x, 2, 3, 3, 0xF0F0F0);
    film.fill(x, 19, 3, 3, 0xF0F0F0);
  }
  film.fill(8, 7, 16, 10, 0xFFD232);
  meadow->sheet.add("film", film);
  meadow->sceneFile.sprites.push_back(touchSheetSprite("film", kSpreadSheet, "film", 32, 24));
  // Right under the page arrows.
  const std::size_t at = scene->layers.size() < 2 ? scene->layers.size() : 2;
  scene->layers.insert(scene->layers.begin() + (std::ptrdiff_t)at, spriteLayer("film", "film", kFilmX, kFilmY));
}

}  // namespace bookdemo
