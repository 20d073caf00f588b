#pragma once
// A letter-tracing stage on the headless context, in a title folder that we
// fill here: the activity scene (a "Letter" group, the two guide dots, the
// letter's box and one letter symbol), a two-stroke ".task" file written
// for the test, the letter's mask, the ink picture and the book's keys.
#include "../../FlashRender/render/FlashRenderFixture.h"

#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/FlashFile.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "GeneralLibrary/InputSystem/InputManager.h"
#include "IStage/ISBookServices.h"
#include "IStage/ISTracing/ISTracing.h"
#include "rendertest/GLTestSupport.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tracingtest {

// The letter's box is 320 x 240 at (80, 16); the symbol's box is 100 x 100,
// so the letter sits at (190, 86).
const char kScene[] = R"(<?xml version="1.0" encoding="utf-8"?>
<FlashFile FrameRate="24">
  <AnimatedElements Count="3">
    <Element Name="dot" Duration="2">
      <NamedFrames KeyFrameCount="2">
        <Frame Name="Touch" StartTime="0" Duration="1"/>
        <Frame Name="Normal" StartTime="1" Duration="1"/>
      </NamedFrames>
      <Layers LayerCount="1">
        <BoundingBoxLayer Name="hit" KeyFrameCount="1" Duration="2">
          <Key StartTime="0" Duration="2" BoxWidth="8" BoxHeight="8"/>
        </BoundingBoxLayer>
      </Layers>
    </Element>
    <Element Name="holder" Duration="1">
      <Layers LayerCount="0"/>
    </Element>
    <Element Name="Symbols/Symbol_upper_A" Duration="4">
      <NamedFrames KeyFrameCount="4">
        <Frame Name="Begin1" StartTime="0" Duration="1"/>
        <Frame Name="Finish1" StartTime="1" Duration="1"/>
        <Frame Name="OutSide2" StartTime="2" Duration="1"/>
        <Frame Name="Finish_Letter" StartTime="3" Duration="1"/>
      </NamedFrames>
      <Layers LayerCount="1">
        <BoundingBoxLayer Name="Bounding_Shape" KeyFrameCount="1" Duration="4">
          <Key StartTime="0" Duration="4" BoxWidth="100" BoxHeight="100"/>
        </BoundingBoxLayer>
      </Layers>
    </Element>
  </AnimatedElements>
  <Scenes Count="1">
    <Scene Name="Tracing" Duration="1">
      <Layers LayerCount="4">
        <AnimatedElementLayer Name="Letter" AnimatedElement="holder" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1" NamedFrame="" Loop="loop"/>
        </AnimatedElementLayer>
        <AnimatedElementLayer Name="GreenDot" AnimatedElement="dot" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1" NamedFrame="" Loop="loop"/>
        </AnimatedElementLayer>
        <AnimatedElementLayer Name="RedDot" AnimatedElement="dot" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1" NamedFrame="" Loop="loop"/>
        </AnimatedElementLayer>
        <BoundingBoxLayer Name="Bounding_Shape" KeyFrameCount="1" Duration="1">
          <Key StartTime="0" Duration="1" X="80" Y="16" TransformX="80" TransformY="16" BoxWidth="320" BoxHeight="240"/>
        </BoundingBoxLayer>
      </Layers>
    </Scene>
  </Scenes>
</FlashFile>
)";

// Stroke 1 runs right along y 50 of the letter, stroke 2 down along x 50.
const char kTask[] =
    "{lines: ["
    "{radii: 10, segments: [{x0: 10, y0: 50, x1: 90, y1: 50, control_points_x: [30, 70], control_points_y: [50, 50]}]},"
    "{radii: 10, segments: [{x0: 50, y0: 10, x1: 50, y1: 90, control_points_x: [50, 50], control_points_y: [30, 70]}]}"
    "]}";

const float kLetterX = 190, kLetterY = 86;

class Book : public IStage::ISBookServices {
public:
  std::string GetBookName() const override { return "Demo"; }
  std::string GetLanguage() const override { return "US"; }
  void SendSpreadEvent(const char*, int) override {}
};

class Owner : public IStage::ISTracingOwner {
public:
  void ShowRestart(bool show) override { restart.push_back(show); }
  void onLiftUp() override { ++liftUps; }
  std::vector<bool> restart;
  int liftUps = 0;
};

// An RGBA picture of w x h, opaque (colour c) inside the rectangle, clear elsewhere.
inline bool writePicture(const std::string& path, int w, int h, int x0, int y0, int x1, int y1,
                         sbtest::Rgba c) {
  std::vector<unsigned char> rgba((size_t)w * h * 4, 0);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      unsigned char* p = &rgba[((size_t)y * w + x) * 4];
      p[0] = (unsigned char)c.r, p[1] = (unsigned char)c.g, p[2] = (unsigned char)c.b, p[3] = 255;
    }
  return sbtest::writeRgbaPng(path, rgba.data(), w, h);
}

class TracingTest : public flashtest::FlashRenderTest {
protected:
  void SetUp() override {
    flashtest::FlashRenderTest::SetUp();
    IStage::ISSetBookServices(&book);
    namespace fs = std::filesystem;
    fs::create_directories(dir.file("lessons/A"));
    ASSERT_TRUE(sbtest::writeFile(dir.file("scene.xml"), kScene));
    ASSERT_TRUE(sbtest::writeFile(dir.file("lessons/A/upper_A.task"), kTask));
    // The mask is opaque over the left part of the first stroke only:
    // letter columns 0..40, rows 47..53 (the ink is 10 pixels wide).
    ASSERT_TRUE(writePicture(dir.file("lessons/A/A.png"), 320, 240, 0, 47, 40, 53, {255, 255, 255, 255}));
    ASSERT_TRUE(writePicture(dir.file("ink.png"), 8, 8, 0, 0, 8, 8, {255, 0, 0, 255}));
    ASSERT_TRUE(sbtest::writeFile(dir.file("config.xml"), R"(<?xml version="1.0"?>
<Config>
  <Item name="Book" nodeType="childNode">
    <Demo name="Demo" nodeType="childNode">
      <Props nodeType="nodeProperty">
        <P name="letter_tracing_lesson_path" type="string" value=")" + dir.file("lessons/") + R"("/>
        <P name="letter_tracing_tex_path" type="string" value=")" + dir.file("ink") + R"("/>
        <P name="letter_tracing_line_size" type="float" value="10"/>
      </Props>
    </Demo>
  </Item>
</Config>)"));
    gConfigFile.unload();
    ASSERT_TRUE(gConfigFile.load(dir.file("config.xml").c_str()));
    ASSERT_TRUE(file.Load(dir.file("scene.xml")));
    scene = file.CreateScene("Tracing");
    ASSERT_NE(scene, nullptr);
    connect();
  }
  void TearDown() override {
    stage.reset();
    delete scene;
    gConfigFile.unload();
    IStage::ISSetBookServices(nullptr);
    touch(0, 0, false);
    touch(0, 0, false);
    flashtest::FlashRenderTest::TearDown();
  }
  // The stage as the activity starts it, its signals logged.
  void connect() {
    stage = std::make_unique<IStage::ISTracing>(&owner);
    stage->sigTraceBegin.connect([this] { log.push_back("begin"); });
    stage->sigOutSide.connect([this] { log.push_back("outside"); });
    stage->sigLiftUp.connect([this] { log.push_back("lift"); });
    // As the activity does, input stops at a finished stroke until the next starts.
    stage->sigStrokeFinish.connect([this] {
      log.push_back("stroke" + std::to_string(stage->GetLetter()->CurrentStroke() + 1));
      stage->m_inputEnabled = false;
    });
    stage->sigLetterFinish.connect([this] { log.push_back("letter"); });
    stage->sigAnimEnd.connect([this](IStage::ISTracing::TracingAnimFlag f) { log.push_back("anim" + std::to_string(f)); });
    stage->OnCreate();
  }
  // One frame of input: the finger at (x, y) of the letter, down or up.
  void touch(float x, float y, bool down) {
    TouchScreen& t = InputManager::instance().touchScreen();
    t.setTpData(TPData{(int)(kLetterX + x), (int)(kLetterY + y), down});
    t.update();
    if (stage) stage->UpdateInput();
  }
  // Drags the finger along the letter from a to b in steps of 4 pixels.
  void drag(float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const int steps = (int)(std::sqrt(dx * dx + dy * dy) / 4) + 1;
    for (int i = 0; i <= steps; ++i) touch(ax + dx * i / steps, ay + dy * i / steps, true);
  }
  // Starts the letter "CAPA" with its mask and brushes across row 50 from
  // column 10 to 60, then draws the frame.
  void brushAcrossTheMaskedLetter() {
    ASSERT_EQ(stage->OnInitResources(scene), 0);
    stage->ChangeLetter("CAPA");
    ASSERT_TRUE(stage->HasMask());
    stage->m_inputEnabled = true;
    drag(10, 50, 60, 50);
    render();
  }
  void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) {
      scene->Update(dt, false);
      stage->OnUpdate(dt);
    }
  }
  void render() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    FlashRenderer& r = FlashRenderer::instance();
    r.Begin();
    stage->OnRender();
    r.End();
  }
  sbtest::Rgba inkAt(float x, float y) { return sbtest::pixelAt((int)(kLetterX + x), (int)(kLetterY + y)); }

  sbtest::TempDir dir;
  Book book;
  Owner owner;
  FlashFile file;
  FlashScene* scene = nullptr;
  std::unique_ptr<IStage::ISTracing> stage;
  std::vector<std::string> log;
};

}  // namespace tracingtest
