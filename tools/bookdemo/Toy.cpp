// The physics page (Meadow2) and its drag toy: the fox's ball, which falls onto
// the meadow when the page lands and that the child drags around through the
// page's physics world (Scripts/Toy.lua makes it and hands it to physics).
// The page's camera photographs the meadow with the toy where it is
// (Scripts/Photo.lua), with a flash over the page and a shutter's click.
#include "ActivityScenes.h"
#include "BookDemo.h"
#include "Loudness.h"
#include "SoundWriters.h"
#include "ToyPage.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace bookdemo {

namespace {

// The page's 5-5-5-1 sheet, which the photo copies its pictures from.
const char kPhotoSheet[] = "photo";
// How far above the screen the walls reach, the sky's lid filling that.
constexpr int kSkyDepth = 64;

// The toy's sprite: its touch box, the physics shape (a square as large as
// the picture, centred on it: the ball stands still where it lands, as the
// walls and the photo expect) and the picture.
std::string toySprite() {
  const std::string size = std::to_string(kToySize), half = std::to_string(kToySize / 2);
  return "<Sprite Name=\"toy\" Duration=\"1\"><Layers LayerCount=\"3\">"
         "<BoundingBoxLayer Name=\"box\" KeyFrameCount=\"1\" Duration=\"1\"><Key StartTime=\"0\" Duration=\"1\" "
         "BoxWidth=\"" + size + "\" BoxHeight=\"" + size + "\"/></BoundingBoxLayer>"
         "<PhysicsShapeLayer Name=\"shape\" KeyFrameCount=\"1\" Duration=\"1\"><Key StartTime=\"0\" Duration=\"1\">"
         "<Shape isRectangle=\"true\" Width=\"" + size + "\" Height=\"" + size + "\" X=\"" + half + "\" Y=\"" + half +
         "\"/></Key></PhysicsShapeLayer>"
         + sheetLayer("face", kPhotoSheet, "toy", 0, 0) + "</Layers></Sprite>";
}

// The page's ground: the meadow's floor and a wall at each edge of the
// screen (the ground is a line from left to right, so its points go down
// the left wall, along the floor and up the right wall).
std::string ground() {
  const std::string floor = std::to_string(kToyFloorY), top = std::to_string(-kSkyDepth);
  auto p = [](int x, const std::string& y) { return "<P X=\"" + std::to_string(x) + "\" Y=\"" + y + "\"/>"; };
  return "<Physics><Ground EdgeCount=\"3\">" + p(0, top) + p(0, floor) + p(0, floor) + p(480, floor) + p(480, floor) +
         p(480, top) + "</Ground></Physics>";
}

// The sky's lid: a still body above the screen, between the tops of the
// walls, so that a toy flung upwards comes back down on the meadow instead
// of flying over a wall (Scripts/Toy.lua gives it its body).
std::string skySprite() {
  const std::string depth = std::to_string(kSkyDepth);
  return "<Sprite Name=\"sky\" Duration=\"1\"><Layers LayerCount=\"1\">"
         "<PhysicsShapeLayer Name=\"shape\" KeyFrameCount=\"1\" Duration=\"1\"><Key StartTime=\"0\" Duration=\"1\">"
         "<Shape isRectangle=\"true\" Width=\"480\" Height=\"" + depth + "\" X=\"240\" Y=\"" +
         std::to_string(kSkyDepth / 2) + "\"/></Key></PhysicsShapeLayer></Layers></Sprite>";
}

// The fox's ball: a red ball, clear around it, in shade round its rim, with
// a soft light and a white gleam above its middle. It looks the same turned
// over by a quarter or a half, but for where the light is: the photo copies
// the picture unturned, and what it shows of the red across the ball's lower
// half is what the screen shows at any such turn.
Picture toyPicture() {
  Picture ball(kToySize, kToySize, 0, 0);
  const int c = kToySize / 2;
  ball.disc(c, c, kToyRadius, kToyShadeColour);
  ball.disc(c, c, kToyRedRadius, kToyColour);
  ball.disc(c, c - 8, 7, kToyLightColour);
  ball.disc(c - 2, c - 10, 2, 0xFFF0E6);
  return ball;
}

// The sun in a patch of sky: a tile, the photo's sky around it.
Picture sunPicture() {
  Picture sun(kSunSize, kSunSize, kSkyColour);
  sun.disc(kSunSize / 2, kSunSize / 2, kSunSize / 3, kSunColour);
  return sun;
}

// A dark camera body with its lens and a light flash on top.
Picture cameraPicture() {
  Picture camera(kCameraW, kCameraH, 0x383838);
  camera.fill(3, 2, 8, 4, 0xF0F0F0);
  camera.disc(kCameraW / 2, kCameraH / 2 + 2, 7, 0xB0B0B0);
  camera.disc(kCameraW / 2, kCameraH / 2 + 2, 4, 0x2050A0);
  return camera;
}

// The camera's flash: a white frame of the spread's sheet scaled over the
// whole page, hidden by the page script until it plays "flash" (the "idle"
// label's key alone does not hide it before a label has played), which
// shows it bright for a moment, then fades it out (a linear tween of its
// alpha) and hides it again. Drawn in front of the page's other pictures, on
// the sheet of its title and arrows, it joins their run of draws.
constexpr int kFlashTile = 2;
const char kFlashFrame[] = "flashWhite";

std::string flashSprite() {
  using scenexml::key;
  using scenexml::num;
  constexpr float kIdle = 0.05f, kHold = 0.08f, kEnd = 0.02f;
  const float fade = (float)kFlashSeconds - kHold - kEnd, length = kIdle + (float)kFlashSeconds;
  const std::string look = std::string("Frame=\"") + kFlashFrame + "\" " + scenexml::at(0, 0) + " ScaleX=\"" +
                           std::to_string(480 / kFlashTile) + "\" ScaleY=\"" + std::to_string(272 / kFlashTile) + "\"";
  const std::string bright = look + " PercentA=\"" + num((float)kFlashAlpha) + "\"";
  std::string fading = key(kIdle + kHold, fade, bright);
  fading = fading.substr(0, fading.size() - 2) + "><Tween TweenType=\"Linear\"/></Key>";
  const std::string face = scenexml::layer(
      "SpriteSheetLayer", "face", length,
      {key(0, kIdle, look + " Visible=\"false\""), key(kIdle, kHold, bright), fading,
       key(length - kEnd, kEnd, look + " PercentA=\"0\" Visible=\"false\"")},
      std::string("SpriteSheet=\"") + kSpreadSheet + "\"");
  return scenexml::spriteRecord("camFlash", length, {{"idle", 0, kIdle}, {"flash", kIdle, (float)kFlashSeconds}}, {face});
}

// The shutter's click: two bursts of noise over a low knock (the blades
// opening, then closing), each filling one of the two 50 ms stretches the
// sound lasts, so that at the book's loudness its peaks stay low (about
// -10 dBFS) under a voice or a loop it meets. The noise is the same every
// build (a fixed linear congruential sequence).
soundgen::Pcm shutterSound() {
  constexpr int kRate = 22050, kBurstMs = 50;
  soundgen::Pcm pcm;
  pcm.rate = kRate;
  pcm.samples.assign((std::size_t)kRate * 2 * kBurstMs / 1000, 0.0f);
  std::uint32_t seed = 20261216u;
  float smooth = 0;
  for (const auto& [burst, knockHz] : {std::pair<int, double>{0, 190}, {1, 150}}) {
    const std::size_t from = (std::size_t)kRate * (std::size_t)(burst * kBurstMs) / 1000;
    for (std::size_t i = 0; i < (std::size_t)kRate * kBurstMs / 1000; ++i) {
      const double t = (double)i / kRate;
      seed = seed * 1664525u + 1013904223u;
      const float noise = (float)(seed >> 8) / (float)(1u << 24) * 2.0f - 1.0f;
      smooth += 0.45f * (noise - smooth);  // a little less hiss
      const double envelope = std::exp(-t / 0.025) * std::min(1.0, t / 0.001);
      pcm.samples[from + i] += (float)(envelope * (0.4 * smooth + 0.6 * std::sin(2 * M_PI * knockHz * t)));
    }
  }
  return pcm;
}

}  // namespace

void BuildToy(Book& book) {
  SpreadLayout* meadow = book.spread("Meadow");
  PageLayout* page = book.page(kToyPage);
  SceneLayout* scene = meadow ? meadow->sceneFile.scene(kToyPage) : nullptr;
  if (!page || !scene) {
    std::fprintf(stderr, "bookdemo: no page %s to put the toy on\n", kToyPage);
    return;
  }
  // The page's backdrop and band on the photo sheet, so that the photo can
  // copy the meadow and the page's pictures draw in one run of that sheet.
  const std::string band = std::string("band") + kToyPage;
  const Picture* bandPicture = nullptr;
  for (const auto& [name, picture] : meadow->sheet.frames)
    if (name == band) bandPicture = &picture;
  if (!bandPicture) {
    std::fprintf(stderr, "bookdemo: no band on %s to put the meadow under\n", kToyPage);
    return;
  }
  SheetLayout photo;
  photo.rgba5551 = true;
  photo.add("meadow", Picture(480, 272, kMeadowColour));
  photo.add(band, *bandPicture);
  photo.add("toy", toyPicture());
  photo.add("sun", sunPicture());
  photo.add("camera", cameraPicture());
  meadow->moreSheets.emplace_back(kPhotoSheet, photo);
  meadow->sceneFile.sprites.push_back(toySprite());
  meadow->sceneFile.sprites.push_back(skySprite());
  meadow->sceneFile.sprites.push_back(touchSheetSprite("camera", kPhotoSheet, "camera", kCameraW, kCameraH));
  scene->head += ground();
  for (std::string& layer : scene->layers) {
    if (layer.find(" Name=\"backdrop\"") != std::string::npos)
      layer = sheetLayer("meadow", kPhotoSheet, "meadow", 0, 0, scene->duration);
    else if (layer.find(" Name=\"band\"") != std::string::npos)
      layer = sheetLayer("band", kPhotoSheet, band, 0, 0, scene->duration, "ScaleX=\"60\" ScaleY=\"3\"");
  }
  // Behind the page arrows and the title, in front of the band and backdrop.
  std::size_t at = 0;
  while (at < scene->layers.size() && scene->layers[at].find(" Name=\"band\"") == std::string::npos) ++at;
  // The toy turns about its middle, where its body's centre is, so its node
  // stands where its picture shows it at any quarter turn (the photo copies
  // the picture at the node's place, unturned).
  auto turnsAbout = [](int x, int y) {
    return "TransformX=\"" + std::to_string(x) + "\" TransformY=\"" + std::to_string(y) + "\"";
  };
  std::string toy = spriteLayer("toy", "toy", kToyStartX, kToyStartY);
  const std::string corner = turnsAbout(kToyStartX, kToyStartY);
  toy.replace(toy.find(corner), corner.size(), turnsAbout(kToyStartX + kToySize / 2, kToyStartY + kToySize / 2));
  scene->layers.insert(scene->layers.begin() + (long)at, toy);
  scene->layers.insert(scene->layers.begin() + (long)at, spriteLayer("sky", "sky", 0, -kSkyDepth));
  // The sun behind the toy, the camera just in front of it: the three pictures
  // of the photo sheet drawn one after another, in one run of that sheet.
  scene->layers.insert(scene->layers.begin() + (long)at + 1, sheetLayer("sun", kPhotoSheet, "sun", kSunX, kSunY));
  scene->layers.insert(scene->layers.begin() + (long)at, spriteLayer("camera", "camera", kCameraX, kCameraY));
  // The flash in front of everything on the page.
  meadow->sheet.add(kFlashFrame, Picture(kFlashTile, kFlashTile, 0xFFFFFF));
  meadow->sceneFile.sprites.push_back(flashSprite());
  scene->layers.insert(scene->layers.begin(), scenexml::sprite("flash", "camFlash", 0, 0, scene->duration, "idle"));
  book.narrationPackageCues.push_back({kShutterCue, kShutterFile});
  book.addStep([](const std::string& title) {
    return writeFile(title + "/Data/DemoBook/Audio/" + kShutterFile,
                     soundgen::wavBytes(atCueLoudness(shutterSound())));
  });
  page->addScript("Toy", "Scripts/Toy.lua");
  page->addScript("Photo", "Scripts/Photo.lua");
}

}  // namespace bookdemo
