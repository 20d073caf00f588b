// The physics page (Meadow2) and its drag toy: a toy block that falls onto
// the meadow when the page lands and that the child drags around through the
// page's physics world (Scripts/Toy.lua makes it and hands it to physics).
#include "BookDemo.h"
#include "ToyPage.h"

#include <cstdio>

namespace bookdemo {

namespace {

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
         "<BitmapLayer Name=\"face\" KeyFrameCount=\"1\" Duration=\"1\"><Key StartTime=\"0\" Duration=\"1\" "
         "Image=\"toy\"/></BitmapLayer></Layers></Sprite>";
}

// The page's ground: the meadow's floor and a wall at each edge of the
// screen, so the toy stays in sight whatever the child does with it.
std::string ground() {
  const std::string floor = std::to_string(kToyFloorY);
  auto p = [](int x, const std::string& y) { return "<P X=\"" + std::to_string(x) + "\" Y=\"" + y + "\"/>"; };
  return "<Physics><Ground EdgeCount=\"3\">" + p(0, "0") + p(0, floor) + p(0, floor) + p(480, floor) + p(480, floor) +
         p(480, "0") + "</Ground></Physics>";
}

// A red block with a light rim and a yellow star-like dot in the middle.
Picture toyPicture() {
  Picture block(kToySize, kToySize, 0xF0C8A0);
  block.fill(3, 3, kToySize - 6, kToySize - 6, kToyColour);
  block.disc(kToySize / 2, kToySize / 2, kToySize / 8, 0xF5D232);
  return block;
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
  book.addPicture(std::string(kBookBase) + "Art/toy.png", toyPicture());
  meadow->sceneFile.addImage("toy", "Art/toy.png");
  meadow->sceneFile.sprites.push_back(toySprite());
  scene->head += ground();
  // Behind the page arrows and the title, in front of the band and backdrop.
  std::size_t at = 0;
  while (at < scene->layers.size() && scene->layers[at].find(" Name=\"band\"") == std::string::npos) ++at;
  scene->layers.insert(scene->layers.begin() + (long)at, spriteLayer("toy", "toy", kToyStartX, kToyStartY));
  page->addScript("Toy", "Scripts/Toy.lua");
}

}  // namespace bookdemo
