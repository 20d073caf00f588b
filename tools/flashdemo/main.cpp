// flashdemo: writes the small animated scene the test title shows, as XML
// and as the binary form the engine reads first. Usage: flashdemo OUT_FOLDER
// (writes demo.xml and demo.flb, the sprite sheet legs.xml with its
// legs.ssb, and the physics page physics.xml with physics.flb; the pictures
// are demoart's sky, star, dot, knob and legs, looked up in "Data/Demo" of
// the title).
//
// Scene "Demo" (240 x 130, shown at (230, 130) of the screen by its camera):
//   rig      an element holding the camera, placed at (-230, -130)
//   button   a sprite with a 40 x 40 touch box; "Idle" loops, "Press" tints it
//   walker   "Intro" once (linear, then simple ease), then "Loop" looping
//            (custom curve, then a jump with no tween); it holds "spinner",
//            a dot circling on its own loop
//   legs     a sprite-sheet animation at (200, 104): frames "step1" (the
//            page's left half) and "step2" (its right half), changing every
//            half second
//   caption  a text layer, 100 x 24: "Ready" in white for the first second,
//            then "Go!" in yellow. The renderer puts the camera's world
//            matrix back on text, so text is placed in screen coordinates:
//            (290, 234) is in the scene's lower middle on the screen
//   sky      the backdrop
//   P1L0     a story-text layer: the title's book gives it the story of
//            page 1 at reading level 0, placed at (20, 215) of the screen
//            (left of the scene's view), whose words light up as a cue plays
#include "FlashRender/DataTypes/SpriteSheets/SpriteSheet.h"
#include "FlashRender/FlashFile.h"
#include "IStage/StoryTextLayer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char kScene[] = R"(<?xml version="1.0" encoding="utf-8"?>
<FlashFile FrameRate="24">
  <Images Count="4">
    <Image Name="sky" Path="sky.png"/>
    <Image Name="star" Path="star.png"/>
    <Image Name="dot" Path="dot.png"/>
    <Image Name="knob" Path="knob.png"/>
  </Images>
  <SpriteSheets Count="1">
    <SpriteSheet Name="legs" Path="legs.xml"/>
  </SpriteSheets>
  <AnimatedElements Count="3">
    <Element Name="rig" Duration="1">
      <Layers LayerCount="1">
        <CameraLayer Name="cam" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1" Width="240" Height="130"/>
        </CameraLayer>
      </Layers>
    </Element>
    <Element Name="walker" Duration="3">
      <NamedFrames KeyFrameCount="2">
        <Frame Name="Intro" StartTime="0" Duration="1"/>
        <Frame Name="Loop" StartTime="1" Duration="2"/>
      </NamedFrames>
      <Layers LayerCount="2">
        <AnimatedElementLayer Name="spinner" AnimatedElement="spinner" KeyFrameCount="1" Duration="3">
          <Key StartTime="0" Duration="3" X="180" Y="20" TransformX="180" TransformY="20" NamedFrame="" Loop="loop"/>
        </AnimatedElementLayer>
        <BitmapLayer Name="star" KeyFrameCount="4" Duration="3">
          <Key StartTime="0" Duration="0.5" Image="star" X="10" Y="10" TransformX="10" TransformY="10"><Tween TweenType="Linear"/></Key>
          <Key StartTime="0.5" Duration="0.5" Image="star" X="110" Y="10" TransformX="110" TransformY="10"><Tween TweenType="SimpleEase"/></Key>
          <Key StartTime="1" Duration="1" Image="star" X="110" Y="70" TransformX="110" TransformY="70"><Tween TweenType="Custom" P1X="0.7" P1Y="0" P2X="0.9" P2Y="0.4"/></Key>
          <Key StartTime="2" Duration="1" Image="star" X="200" Y="70" TransformX="200" TransformY="70"/>
        </BitmapLayer>
      </Layers>
    </Element>
    <Element Name="spinner" Duration="1">
      <Layers LayerCount="1">
        <BitmapLayer Name="dot" KeyFrameCount="4" Duration="1">
          <Key StartTime="0" Duration="0.25" Image="dot" X="0" Y="0"/>
          <Key StartTime="0.25" Duration="0.25" Image="dot" X="16" Y="0" TransformX="16"/>
          <Key StartTime="0.5" Duration="0.25" Image="dot" X="16" Y="16" TransformX="16" TransformY="16"/>
          <Key StartTime="0.75" Duration="0.25" Image="dot" X="0" Y="16" TransformY="16"/>
        </BitmapLayer>
      </Layers>
    </Element>
  </AnimatedElements>
  <Sprites Count="1">
    <Sprite Name="button" Duration="2">
      <NamedFrames KeyFrameCount="2">
        <Frame Name="Idle" StartTime="0" Duration="1"/>
        <Frame Name="Press" StartTime="1" Duration="1"/>
      </NamedFrames>
      <Layers LayerCount="2">
        <BoundingBoxLayer Name="box" KeyFrameCount="1" Duration="2">
          <Key StartTime="0" Duration="2" BoxWidth="40" BoxHeight="40"/>
        </BoundingBoxLayer>
        <BitmapLayer Name="face" KeyFrameCount="2" Duration="2">
          <Key StartTime="0" Duration="1" Image="knob"/>
          <Key StartTime="1" Duration="1" Image="knob" PercentR="0.2" PercentG="0.6" PercentB="1"/>
        </BitmapLayer>
      </Layers>
    </Sprite>
  </Sprites>
  <Scenes Count="1">
    <Scene Name="Demo" Duration="2">
      <Layers LayerCount="7">
        <StoryTextLayer Name="P1L0" KeyFrameCount="1" Duration="2">
          <Key StartTime="0" Duration="2" X="20" Y="215" Width="200" Height="50" Size="18" Color="FFFFFF" Format="left"/>
        </StoryTextLayer>
        <AnimatedElementLayer Name="rig" AnimatedElement="rig" KeyFrameCount="1" Duration="2">
          <Key StartTime="0" Duration="2" X="-230" Y="-130" TransformX="-230" TransformY="-130" NamedFrame="" Loop="loop"/>
        </AnimatedElementLayer>
        <SpriteLayer Name="button" Sprite="button" KeyFrameCount="1" Duration="2">
          <Key StartTime="0" Duration="2" X="10" Y="60" TransformX="10" TransformY="60" Animation="button" NamedFrame="Idle" Loop="loop"/>
        </SpriteLayer>
        <AnimatedElementLayer Name="walker" AnimatedElement="walker" KeyFrameCount="2" Duration="2">
          <Key StartTime="0" Duration="1" NamedFrame="Intro" Loop="play once"/>
          <Key StartTime="1" Duration="1" NamedFrame="Loop" Loop="loop"/>
        </AnimatedElementLayer>
        <SpriteSheetLayer Name="legs" SpriteSheet="legs" KeyFrameCount="4" Duration="2">
          <Key StartTime="0" Duration="0.5" X="200" Y="104" TransformX="200" TransformY="104" Frame="step1"/>
          <Key StartTime="0.5" Duration="0.5" X="200" Y="104" TransformX="200" TransformY="104" Frame="step2"/>
          <Key StartTime="1" Duration="0.5" X="200" Y="104" TransformX="200" TransformY="104" Frame="step1"/>
          <Key StartTime="1.5" Duration="0.5" X="200" Y="104" TransformX="200" TransformY="104" Frame="step2"/>
        </SpriteSheetLayer>
        <TextLayer Name="caption" KeyFrameCount="2" Duration="2">
          <Key StartTime="0" Duration="1" X="290" Y="234" TransformX="290" TransformY="234" Width="100" Height="24" Size="20" Text="Ready" Color="FFFFFF" Format="left"/>
          <Key StartTime="1" Duration="1" X="290" Y="234" TransformX="290" TransformY="234" Width="100" Height="24" Size="20" Text="Go!" Color="FFFF00" Format="left"/>
        </TextLayer>
        <BitmapLayer Name="sky" KeyFrameCount="1" Duration="2">
          <Key StartTime="0" Duration="2" Image="sky"/>
        </BitmapLayer>
      </Layers>
    </Scene>
  </Scenes>
</FlashFile>
)";

// The physics page: scene "Physics" (the whole screen) with a valley for a
// ground, (0, 240) down to (240, 260) and up to (480, 240), and three
// sprites that fall into it: "ball" (an oval of 16, the dot), "crate" (a
// 40 x 40 box, the knob) and "wedge" (a triangle of three points). Each
// sprite's shape is centred on its picture.
const char kPhysics[] = R"(<?xml version="1.0" encoding="utf-8"?>
<FlashFile FrameRate="24">
  <Images Count="2">
    <Image Name="dot" Path="dot.png"/>
    <Image Name="knob" Path="knob.png"/>
  </Images>
  <Sprites Count="3">
    <Sprite Name="ball" Duration="1">
      <Layers LayerCount="2">
        <PhysicsShapeLayer Name="shape" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1"><Shape isOval="true" Width="16" Height="16" X="8" Y="8"/></Key>
        </PhysicsShapeLayer>
        <BitmapLayer Name="face" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1" Image="dot"/>
        </BitmapLayer>
      </Layers>
    </Sprite>
    <Sprite Name="crate" Duration="1">
      <Layers LayerCount="2">
        <PhysicsShapeLayer Name="shape" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1"><Shape isRectangle="true" Width="40" Height="40" X="20" Y="20"/></Key>
        </PhysicsShapeLayer>
        <BitmapLayer Name="face" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1" Image="knob"/>
        </BitmapLayer>
      </Layers>
    </Sprite>
    <Sprite Name="wedge" Duration="1">
      <Layers LayerCount="1">
        <PhysicsShapeLayer Name="shape" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1">
            <Shape Width="30" Height="30" X="15" Y="15" EdgeCount="3">
              <Point X="-15" Y="15"/><Point X="15" Y="15"/><Point X="0" Y="-15"/>
            </Shape>
          </Key>
        </PhysicsShapeLayer>
      </Layers>
    </Sprite>
  </Sprites>
  <Scenes Count="1">
    <Scene Name="Physics" Duration="1">
      <Physics>
        <Ground EdgeCount="2">
          <P X="0" Y="240"/><P X="240" Y="260"/><P X="240" Y="260"/><P X="480" Y="240"/>
        </Ground>
        <Objects ObjectCount="1"><O Animation="ball" X="120" Y="20"/></Objects>
      </Physics>
      <Layers LayerCount="3">
        <SpriteLayer Name="ball" Sprite="ball" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1" X="120" Y="20" TransformX="120" TransformY="20" Animation="ball" NamedFrame="" Loop="loop"/>
        </SpriteLayer>
        <SpriteLayer Name="crate" Sprite="crate" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1" X="300" Y="60" TransformX="300" TransformY="60" Animation="crate" NamedFrame="" Loop="loop"/>
        </SpriteLayer>
        <SpriteLayer Name="wedge" Sprite="wedge" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1" X="380" Y="120" TransformX="380" TransformY="120" Animation="wedge" NamedFrame="" Loop="loop"/>
        </SpriteLayer>
      </Layers>
    </Scene>
  </Scenes>
</FlashFile>
)";

// Two 16 x 16 frames side by side on one 32 x 16 page.
const char kSheet[] = R"(<?xml version="1.0" encoding="utf-8"?>
<SpriteSheet>
  <Pages Count="1">
    <Page Path="legs.png" Width="32" Height="16"/>
  </Pages>
  <Frames Count="2">
    <Frame Name="step1" RegionCount="1">
      <Region PageIndex="0" Filter="NEAREST" X="0" Y="0" Width="16" Height="16" DeltaX="0" DeltaY="0"/>
    </Frame>
    <Frame Name="step2" RegionCount="1">
      <Region PageIndex="0" Filter="NEAREST" X="16" Y="0" Width="16" Height="16" DeltaX="0" DeltaY="0"/>
    </Frame>
  </Frames>
</SpriteSheet>
)";

bool writeText(const std::string& path, const char* text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "flashdemo: cannot write %s\n", path.c_str());
  return (bool)out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: flashdemo OUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  IStage::RegisterStoryTextLayer();  // as the title does before it loads the scene
  if (!writeText(folder + "/demo.xml", kScene) || !writeText(folder + "/legs.xml", kSheet)) return 1;
  SpriteSheet sheet;
  if (!sheet.LoadXmlFromMemory(kSheet, sizeof(kSheet) - 1) || sheet.GetFrameCount() != 2) {
    std::fprintf(stderr, "flashdemo: the demo sheet does not load\n");
    return 1;
  }
  if (!sheet.SaveToBin(SpriteSheet::BinaryName(folder + "/legs.xml"))) {
    std::fprintf(stderr, "flashdemo: cannot write %s/legs.ssb\n", folder.c_str());
    return 1;
  }
  FlashFile file;
  // The scene names its sheet from the title folder ("Data/Demo/legs.xml"),
  // as the title finds it: it is read from there.
  std::error_code ec;
  const std::filesystem::path was = std::filesystem::current_path(ec);
  std::filesystem::current_path(std::filesystem::path(folder) / ".." / "..", ec);
  const bool loaded = file.LoadXmlFromMemory(kScene, sizeof(kScene) - 1, "Data/Demo");
  std::filesystem::current_path(was, ec);
  if (!loaded || !file.GetSceneDatas("Demo")) {
    std::fprintf(stderr, "flashdemo: the demo scene does not load\n");
    return 1;
  }
  if (!file.SaveToBin(folder + "/demo.flb")) {
    std::fprintf(stderr, "flashdemo: cannot write %s/demo.flb\n", folder.c_str());
    return 1;
  }
  FlashFile physics;
  if (!writeText(folder + "/physics.xml", kPhysics) ||
      !physics.LoadXmlFromMemory(kPhysics, sizeof(kPhysics) - 1, "Data/Demo") || !physics.GetSceneDatas("Physics") ||
      !physics.SaveToBin(folder + "/physics.flb")) {
    std::fprintf(stderr, "flashdemo: the physics page does not load or write\n");
    return 1;
  }
  return 0;
}
