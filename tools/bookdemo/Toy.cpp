// The physics page (Meadow2) and its drag toy: a toy block that falls onto
// the meadow when the page lands and that the child drags around through the
// page's physics world (Scripts/Toy.lua makes it and hands it to physics).
// The page's camera photographs the meadow with the toy where it is
// (Scripts/Photo.lua).
#include "BookDemo.h"
#include "ToyPage.h"

#include <cstdio>
#include <string>

namespace bookdemo {

namespace {

// The page's 5-6-5 sheet, which the photo copies its pictures from.
const char kPhotoSheet[] = "photo";
// How far above the screen the walls reach, the sky's lid filling that.
constexpr int kSkyDepth = 64;

// The toy's sprite: its touch box, the physics shape (a square as large as
// the picture, centred on it) and the picture.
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

// A red block with a light rim and a yellow star-like dot in the middle.
Picture toyPicture() {
  Picture block(kToySize, kToySize, 0xF0C8A0);
  block.fill(3, 3, kToySize - 6, kToySize - 6, kToyColour);
  block.disc(kToySize / 2, kToySize / 2, kToySize / 8, 0xF5D232);
  return block;
}

// The sun in a patch of sky: a tile, since a 5-6-5 picture has no alpha.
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
  photo.rgb565 = true;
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
  page->addScript("Toy", "Scripts/Toy.lua");
  page->addScript("Photo", "Scripts/Photo.lua");
}

}  // namespace bookdemo
