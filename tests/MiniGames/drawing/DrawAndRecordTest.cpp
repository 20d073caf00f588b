#include "MiniGames/DrawAndRecord/DrawAndRecord.h"
#include "MiniGames/MiniGameFactory.h"
#include "MiniGames/MiniGameHost.h"
#include "MiniGames/Painting/GraffitiBoard.h"

#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "GERender/GLDynamicRender.h"
#include "GERender/KWRenderTarget.h"
#include "GERender/RenderHeader.h"
#include "GESound/GESound.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "SoundWriters.h"
#include "rendertest/GLTestSupport.h"
#include "../support/MiniGameFixtures.h"

#include "deviceplatform/AudioHub.h"
#include "deviceplatform/Events.h"
#include "deviceplatform/HostSession.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kBoardX = 100, kBoardY = 50, kBoardW = 40, kBoardH = 30;

// What the page and the book engine would do, recorded.
class FakeHost : public SilentMiniGameHost {
public:
  void SendSpreadEvent(const char* name, int value) override {
    events.push_back(std::string(name) + (value ? "=1" : ""));
  }
  void PauseMusic() override { ++musicPauses; }
  void ResumeMusic() override { ++musicResumes; }
  bool AnyCueHoldsAWait() override { return cuePlaying; }
  void StopAllCues() override { ++cueStops; }
  std::string GetSpreadPageString() override { return "S1P2"; }
  bool StartAudioCapture(const std::string& path, unsigned seconds) override {
    capturePath = path;
    captureLimit = seconds;
    soundgen::Pcm pcm;
    pcm.samples.assign(44100 / 5, 0.25f);  // a fifth of a second
    capturing = sbtest::writeFile(path, soundgen::wavBytes(pcm));
    return capturing;
  }
  void StopAudioCapture() override { capturing = false; }
  bool IsAudioCaptureRunning() override { return capturing; }

  bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }

  std::vector<std::string> events;
  int musicPauses = 0, musicResumes = 0, cueStops = 0;
  bool cuePlaying = false, capturing = false;
  std::string capturePath;
  unsigned captureLimit = 0;
};

SpriteNode* addSprite(FlashGroupNode* root, const char* name, float x, float y, float w, float h) {
  auto* sprite = new SpriteNode();
  sprite->SetName(name);
  sprite->SetPosition(x, y);
  if (w > 0) {
    auto* box = new BoundingBoxNode();
    box->SetSize(w, h);
    sprite->AddChild(box, false);
  }
  root->AddChild(sprite, false);
  return sprite;
}

// The colour of line-art picture k (0..4).
unsigned char shade(int k) { return (unsigned char)(40 * k + 20); }

InputMessage touch(int type, int x, int y) { return InputMessage::touch(type, 0, x, y); }

class DrawAndRecordTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    sbtest::glContext();
    GLDynamicRender::instance().Init();
    host::resetAudio();
    host::captureAudio(true);
    ASSERT_EQ(GESound::sndInit(), 0);
  }

  // Each test has its own sandbox, current while it runs: no picture, map or
  // voice note of another test is found.
  void SetUp() override {
    ASSERT_TRUE(inTitle.entered());
    minitest::writeBrushes(sandbox.title.path());
    for (int k = 0; k < 5; ++k)
      minitest::writeRgbaPng(sandbox.title.path() + minitest::kArtFolder + "M_P" + std::to_string(k + 1) + ".png",
                             kBoardW, kBoardH, minitest::solid(kBoardW, kBoardH, shade(k), 100, 200, 255));
    SetMiniGameHost(&hostFake);
    prefix = sandbox.data.path() + "7/TestPackage/S1P2-";
    root = new FlashGroupNode();
    const char* buttons[] = {"Check", "RedCrayon", "BlueCrayon", "PurpleCrayon", "Eraser",
                             "Tape",  "Play",      "Stop",       "Close"};
    for (int i = 0; i < 9; ++i) addSprite(root, buttons[i], 30.0f * (float)i, 200, 20, 20);
    for (int i = 0; i < 3; ++i)
      addSprite(root, ("Thumbnail" + std::to_string(i)).c_str(), 300, 10.0f + 40.0f * (float)i, 40, 30);
    wheel = addSprite(root, "ScrollWheel", 400, 150, 0, 0);
    auto* area = new BoundingBoxNode();
    area->SetName("Bounding_Shape");
    area->SetPosition(kBoardX, kBoardY);
    area->SetSize(kBoardW, kBoardH);
    root->AddChild(area, false);
    root->Update(0, true);
    game = MiniGameFactory::instance().createMiniGame("DrawAndRecord", {{"GameName", "DrawAndRecord"}}, root);
    ASSERT_NE(game, nullptr);
    drawing = dynamic_cast<DrawAndRecord*>(game);
    ASSERT_NE(drawing, nullptr);
  }

  void TearDown() override {
    MiniGameFactory::instance().destroyMiniGame(game);
    delete root;
    SetMiniGameHost(nullptr);
  }

  // One page frame: the game, the scene, then drawing.
  void frame(int ms = 16) {
    host::Session::get().advanceClock((std::uint64_t)ms * 1000);
    GESound::sndUpdate(ms / 1000.0f);
    host::pumpAudio();
    host::deliverEvents();
    game->update(ms / 1000.0f);
    root->Update(ms / 1000.0f, false);
    game->Render();
  }
  void tap(const char* button) {
    int x = 10 + 30 * buttonIndex(button), y = 210;
    game->ProcessInputs(touch(IMT_TouchDown, x, y));
    game->ProcessInputs(touch(IMT_TouchUp, x, y));
  }
  static int buttonIndex(const std::string& name) {
    const char* names[] = {"Check", "RedCrayon", "BlueCrayon", "PurpleCrayon", "Eraser", "Tape", "Play", "Stop", "Close"};
    for (int i = 0; i < 9; ++i)
      if (name == names[i]) return i;
    return -1;
  }
  // A short stroke at board point (x, y).
  void stroke(int x, int y) {
    game->ProcessInputs(touch(IMT_TouchDown, kBoardX + x, kBoardY + y));
    game->ProcessInputs(touch(IMT_TouchDrag, kBoardX + x + 2, kBoardY + y));
    frame();
    game->ProcessInputs(touch(IMT_TouchUp, kBoardX + x + 2, kBoardY + y));
  }
  const unsigned char* canvasAt(int x, int y) {
    KWRenderTarget* c = drawing->Board()->GetCanvas();
    return c->Pixels() + ((std::size_t)y * c->width() + (std::size_t)x) * 4;
  }
  void turnWheelTo(float degrees) {
    wheel->SetSkew(degrees / 57.29578f, degrees / 57.29578f);
    frame();
  }
  void save() {
    game->ProcessInputs(touch(IMT_TouchDown, 10, 210));
    game->ProcessInputs(touch(IMT_TouchUp, 10, 210));
  }

  sbtest::HostSandbox sandbox;
  minitest::CurrentFolder inTitle{sandbox.title.path()};
  FakeHost hostFake;
  std::string prefix;
  FlashGroupNode* root = nullptr;
  SpriteNode* wheel = nullptr;
  IMiniGameBase* game = nullptr;
  DrawAndRecord* drawing = nullptr;
};

TEST_F(DrawAndRecordTest, EachCrayonAndTheEraserPaintTheBoard) {
  game->enter();
  EXPECT_EQ(hostFake.events, (std::vector<std::string>{"Game_Music", "Game_Intro1"}));
  frame();
  EXPECT_EQ(drawing->CurrentPicture(), 0);
  EXPECT_EQ((int)canvasAt(5, 5)[0], shade(0));

  struct Case {
    const char* button;
    int r, g, b;
  };
  int x = 4;
  for (Case c : {Case{"RedCrayon", 255, 0, 0}, Case{"BlueCrayon", 0, 0, 255}, Case{"PurpleCrayon", 255, 0, 255}}) {
    hostFake.events.clear();
    tap(c.button);
    stroke(x, 10);
    EXPECT_TRUE(hostFake.has("Game_Select_Marker")) << c.button;
    EXPECT_TRUE(hostFake.has("Game_Marker")) << c.button;
    const unsigned char* p = canvasAt(x + 1, 10);
    EXPECT_EQ((int)p[0], c.r) << c.button;
    EXPECT_EQ((int)p[1], c.g) << c.button;
    EXPECT_EQ((int)p[2], c.b) << c.button;
    x += 10;
  }
  // The eraser brings the line art back over the red.
  hostFake.events.clear();
  tap("Eraser");
  stroke(4, 10);
  EXPECT_TRUE(hostFake.has("Game_Select_Eraser"));
  EXPECT_TRUE(hostFake.has("Game_Eraser"));
  const unsigned char* p = canvasAt(5, 10);
  EXPECT_EQ((int)p[0], shade(0));
  EXPECT_EQ((int)p[1], 100);
  EXPECT_EQ((int)p[2], 200);
  EXPECT_EQ((int)p[3], 255);
}

TEST_F(DrawAndRecordTest, SavesFillTheThumbnailsOldestFirstAndWriteTheMap) {
  game->enter();
  frame();
  // Nothing to save yet: Check does nothing.
  save();
  EXPECT_FALSE(hostFake.has("Saved_btn"));

  turnWheelTo(2 * 72 + 36);
  EXPECT_EQ(drawing->CurrentPicture(), 2);
  EXPECT_TRUE(hostFake.has("Game_Spinner=1"));
  EXPECT_TRUE(hostFake.has("Game_Image3"));
  EXPECT_EQ((int)canvasAt(1, 1)[0], shade(2));
  stroke(10, 10);
  save();
  EXPECT_TRUE(hostFake.has("Saved_btn"));
  EXPECT_EQ(sbtest::readFile(prefix + "PictureMap"), "2-2|0--1|1--1|");
  sbtest::Image saved;
  ASSERT_TRUE(sbtest::readPng(prefix + "2.png", saved));
  EXPECT_EQ(saved.width, kBoardW);
  EXPECT_EQ((int)saved.at(11, 10)[0], 255);  // the red stroke
  EXPECT_EQ((int)saved.at(1, 1)[0], shade(2));
  EXPECT_EQ(drawing->Thumbnail(0)->mX, 300.0f);
  EXPECT_EQ(drawing->Thumbnail(0)->mY, 10.0f);
  EXPECT_NE(drawing->Thumbnail(0)->mTexture, 0u);
  EXPECT_FALSE(drawing->Board()->HasUnsavedStrokes());

  // The thumbnail is drawn in its slot.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  RH_Set2DMode(0, 0, 480, 272);
  game->Render();
  EXPECT_EQ(sbtest::pixelAt(305, 15).r, shade(2));

  // Three more saves reuse the files oldest first: 1, 0, then 2 again.
  std::vector<int> files;
  for (int i = 0; i < 3; ++i) {
    stroke(20, 20);
    save();
    files.push_back(drawing->Thumbnail(0)->mFileNumber);
  }
  EXPECT_EQ(files, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(sbtest::readFile(prefix + "PictureMap"), "2-2|0-2|1-2|");

  // A new game reads the map and the drawings back.
  MiniGameFactory::instance().destroyMiniGame(game);
  game = MiniGameFactory::instance().createMiniGame("DrawAndRecord", {}, root);
  drawing = dynamic_cast<DrawAndRecord*>(game);
  game->enter();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(drawing->Thumbnail(i)->mPictureIndex, 2) << i;
    EXPECT_NE(drawing->Thumbnail(i)->mTexture, 0u) << i;
  }
}

TEST_F(DrawAndRecordTest, ADrawingAndItsVoiceNoteAreSavedAndPlayedBack) {
  game->enter();
  frame();
  turnWheelTo(72 + 36);  // picture 1
  hostFake.events.clear();

  // Arm the tape while a cue plays: recording waits for silence.
  hostFake.cuePlaying = true;
  tap("Tape");
  EXPECT_TRUE(hostFake.has("OnRecord_btn"));
  frame();
  EXPECT_FALSE(drawing->IsRecording());
  save();  // nothing while a recording is armed
  EXPECT_FALSE(hostFake.has("Saved_btn"));
  hostFake.cuePlaying = false;
  frame();
  ASSERT_TRUE(drawing->IsRecording());
  EXPECT_EQ(hostFake.capturePath, prefix + "record.wav");
  EXPECT_EQ(hostFake.captureLimit, 30u);
  tap("Tape");  // stops the capture
  EXPECT_TRUE(hostFake.has("OffRecord_btn"));
  frame();
  EXPECT_FALSE(drawing->IsRecording());
  EXPECT_TRUE(drawing->HasNewRecording());

  // A new recording alone can be saved; the note follows the drawing.
  save();
  EXPECT_TRUE(hostFake.has("Saved_btn"));
  const std::string note = prefix + "2.png.wav";
  EXPECT_FALSE(sbtest::readFile(note).empty());
  EXPECT_TRUE(sbtest::readFile(prefix + "record.wav").empty());

  // Another picture, then the thumbnail: the wheel turns back to the middle
  // of picture 1 and the saved drawing comes back with its note.
  turnWheelTo(4 * 72 + 10);
  EXPECT_EQ(drawing->CurrentPicture(), 4);
  game->ProcessInputs(touch(IMT_TouchDown, 310, 20));
  EXPECT_NEAR(wheel->GetSkew().x * 57.29578f, 108.0f, 0.01f);
  EXPECT_EQ(drawing->VoiceNotePath(), note);
  // The switch comes with the next frame, while the finger is still down;
  // its event is held until the finger lifts.
  hostFake.events.clear();
  frame();
  EXPECT_EQ(drawing->CurrentPicture(), 1);
  EXPECT_FALSE(hostFake.has("Game_Image2"));
  game->ProcessInputs(touch(IMT_TouchUp, 310, 20));
  EXPECT_TRUE(hostFake.has("Game_Image2"));
  EXPECT_EQ(drawing->VoiceNotePath(), note);

  hostFake.events.clear();
  tap("Play");
  EXPECT_TRUE(hostFake.has("Play_btn"));
  frame();
  ASSERT_TRUE(drawing->IsPlaying());
  EXPECT_FALSE(root->GetChild("Play", false)->IsVisible());
  int pauses = hostFake.musicPauses;
  for (int i = 0; i < 20 && drawing->IsPlaying(); ++i) frame(20);
  EXPECT_FALSE(drawing->IsPlaying());
  EXPECT_TRUE(hostFake.has("OnPlayOver"));
  EXPECT_TRUE(root->GetChild("Play", false)->IsVisible());
  EXPECT_GE(hostFake.musicResumes, 1);
  EXPECT_GE(pauses, 1);

  // Saving a new drawing into that file without a new recording drops the
  // old note, so the drawing never plays another's voice.
  stroke(5, 5);
  save();
  stroke(5, 5);
  save();
  stroke(5, 5);
  save();
  EXPECT_EQ(drawing->Thumbnail(0)->mFileNumber, 2);
  EXPECT_TRUE(sbtest::readFile(note).empty());
}

// A voice note that cannot be moved to its drawing's name is named, and the
// recording stays where it was, not lost unsaid.
TEST_F(DrawAndRecordTest, AVoiceNoteThatCannotBeKeptIsNamedAndLeftInPlace) {
  game->enter();
  frame();
  tap("Tape");
  frame();
  ASSERT_TRUE(drawing->IsRecording());
  tap("Tape");
  frame();
  ASSERT_TRUE(drawing->HasNewRecording());
  // A folder, not empty, where the note would go.
  const std::string note = prefix + "2.png.wav";
  std::filesystem::create_directories(note + "/held");
  testing::internal::CaptureStdout();
  save();
  const std::string traced = testing::internal::GetCapturedStdout();
  EXPECT_NE(traced.find("record.wav is not kept as " + note + ": it is a folder"), std::string::npos) << traced;
  EXPECT_FALSE(sbtest::readFile(prefix + "record.wav").empty());
}

TEST_F(DrawAndRecordTest, WheelSectorsAndClosing) {
  game->enter();
  frame();
  struct Case {
    float degrees;
    int picture;
  };
  for (Case c : {Case{-30, 4}, Case{0, 0}, Case{71.9f, 0}, Case{72.5f, 1}, Case{719, 4}, Case{360 + 150, 2}}) {
    turnWheelTo(c.degrees);
    EXPECT_EQ(drawing->CurrentPicture(), c.picture) << c.degrees;
  }
  // A voice note that cannot play ends at once and keeps Play shown.
  hostFake.events.clear();
  tap("Play");
  frame();
  EXPECT_TRUE(hostFake.has("OnPlayOver"));
  EXPECT_TRUE(root->GetChild("Play", false)->IsVisible());

  hostFake.events.clear();
  tap("Close");
  EXPECT_TRUE(game->isMiniGameOver());
  EXPECT_EQ(hostFake.events, (std::vector<std::string>{"Close_btn"}));
}

}  // namespace
