// The microphone widget in the test's own process: what it accepts of its
// start document, and a recording from start to the title's return.
#include "MicrophoneScreen.h"
#include "MicrophoneWidget.h"

#include "deviceplatform/AppManager.h"
#include "deviceplatform/CameraHub.h"
#include "deviceplatform/Display.h"
#include "deviceplatform/Events.h"
#include "deviceplatform/HostSession.h"
#include "deviceplatform/JsonFile.h"
#include "support/SoundFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

namespace T = Orvane::Tessel;
namespace fs = std::filesystem;

// Builds a start document from raw JSON values, so a text must bring its own quotes and a wrong
// type can be put in as it stands. An empty value leaves the member out: document("", good, "10")
// has no "usedopengl".
std::string document(const std::string& gl, const std::string& file, const std::string& limit) {
  std::string json = "{";
  const auto add = [&json](const char* key, const std::string& value) {
    if (value.empty()) return;
    // The text is longer than the opening brace once a member is in, and only then is a comma
    // needed.
    json += std::string(json.size() > 1 ? "," : "") + "\"" + key + "\":" + value;
  };
  add("usedopengl", gl);
  add("audiofilename", file);
  add("limittime", limit);
  return json + "}";
}

class MicrophoneWidgetTest : public testing::Test {
protected:
  void SetUp() override {
    // The path ends in a slash, as do the others here, so file names are appended directly. Folder
    // "8/" stands for another player beside this one.
    player = box.data.path() + "7/";
    records = player + "TestPackage/RecordAudios/";
    fs::create_directories(records);
    fs::create_directories(box.data.path() + "8/");
  }
  // The parse is expected to succeed, so a refusal seen by the tests comes from readRequest and
  // not from broken JSON.
  bool read(const std::string& json, micwidget::Request& out, std::string& why) {
    Qrm::CJSonFile doc("", 0);
    EXPECT_TRUE(doc.LoadFromBuffer(json.data(), json.size())) << json;
    return micwidget::readRequest(&doc, player, out, why);
  }
  sbtest::HostSandbox box;
  std::string player, records;
};

TEST_F(MicrophoneWidgetTest, TheStartDocumentIsReadOrRefusedWithItsReason) {
  const std::string good = "\"" + records + "0_1.wav\"";
  // A folder with a fitting name: the ending alone must not make it a file to record into.
  fs::create_directories(records + "folder.wav");
  // A link to another folder of the data folder is taken, as the door takes
  // it for every file of the player's; one leading out of it is not.
  fs::create_symlink(box.data.path() + "8/", records + "away");
  sbtest::TempDir outside;
  fs::create_symlink(outside.path(), records + "out");
  // A plain file where a path such as "file/x.wav" needs a folder.
  sbtest::writeFile(records + "file", "");
  ASSERT_EQ(::mkfifo((records + "pipe.wav").c_str(), 0600), 0);
  // The refusal is a fragment to be found in the reason, and the limit counts only for accepted
  // documents. The path with "../../../8/" climbs from RecordAudios past TestPackage and "7" into
  // the other player's folder, and is refused for the step itself. The link "away" reaches that
  // same folder and is accepted.
  struct Case {
    std::string json;
    const char* refusal;  // empty: accepted
    int limit;
  } cases[] = {
      {document("true", good, "10"), "", 10},
      {document("false", good, "1"), "", 1},
      {document("true", "\"" + records + "LOUD.WAV\"", "5"), "", 5},
      {document("true", good, "0"), "", micwidget::kMaxSeconds},  // no time of its own
      {document("true", good, "100000"), "", micwidget::kMaxSeconds},
      {document("", good, "10"), "no \"usedopengl\"", 0},
      {document("1", good, "10"), "\"usedopengl\" is no true or false", 0},
      {document("true", "", "10"), "no \"audiofilename\"", 0},
      {document("true", "7", "10"), "\"audiofilename\" is no text", 0},
      {document("true", good, ""), "no \"limittime\"", 0},
      {document("true", good, "\"10\""), "\"limittime\" is no whole number", 0},
      {document("true", good, "2.5"), "\"limittime\" is no whole number", 0},
      {document("true", good, "-1"), "\"limittime\" is negative", 0},
      {"[1, 2]", "no JSON object", 0},
      {document("true", "\"0_1.wav\"", "10"), "is not a full path", 0},
      {document("true", "\"" + records + "../../../8/x.wav\"", "10"), "\"..\" step", 0},
      {document("true", "\"" + records + "./0_1.wav\"", "10"), "\"..\" step", 0},
      {document("true", "\"" + box.data.path() + "8/x.wav\"", "10"), "outside the player's folder", 0},
      {document("true", "\"" + records + "away/x.wav\"", "10"), "", 10},
      {document("true", "\"" + records + "out/x.wav\"", "10"), "not inside the player's folder", 0},
      {document("true", "\"" + records + "file/x.wav\"", "10"), "no folder to record into", 0},
      {document("true", "\"" + records + "pipe.wav\"", "10"), "names something that is no file", 0},
      {document("true", "\"" + records + "none/x.wav\"", "10"), "no folder to record into", 0},
      {document("true", "\"" + records + "0_1.txt\"", "10"), "no \".wav\" file", 0},
      {document("true", "\"" + records + ".wav\"", "10"), "no \".wav\" file", 0},
      {document("true", "\"" + records + "folder.wav\"", "10"), "no file", 0},
      // The file system would see "0_1.dat": the name checked is the name written.
      {document("true", "\"" + records + "0_1.dat\\u0000.wav\"", "10"), "control character", 0},
      {document("true", "\"" + records + "0_1\\t.wav\"", "10"), "control character", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    micwidget::Request request;
    std::string why;
    const bool accepted = read(c.json, request, why);
    // An empty refusal starts with its terminating zero, which marks the case as one to accept.
    EXPECT_EQ(accepted, *c.refusal == 0) << why;
    if (accepted) EXPECT_EQ(request.limitSeconds, c.limit);
    else EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
  }
  std::string why;
  micwidget::Request request;
  // A null document is an input to be refused with a reason, not a precondition.
  EXPECT_FALSE(micwidget::readRequest(nullptr, player, request, why));
  EXPECT_EQ(why, "no start document");
  // Nothing was made on the way: no folder, no file.
  EXPECT_FALSE(fs::exists(records + "none"));
  EXPECT_TRUE(fs::is_empty(box.data.path() + "8/"));
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// The application manager as the widget sees it: pops are counted.
struct Manager : CAppManager::Handler {
  // Both the end of the loop in runFrames and the checks that a widget left, and did so once, rest
  // on this count.
  int pops = 0;
  bool onPush(const std::string&, void*) override { return true; }
  bool onPop() override {
    ++pops;
    return true;
  }
};

class WidgetRun : public MicrophoneWidgetTest {
protected:
  void SetUp() override {
    // The folders come first, then clean event and display state. The handler must be in place
    // before a widget starts, because a refused document pops already during Enter.
    MicrophoneWidgetTest::SetUp();
    host::resetEvents();
    host::resetDisplay();
    CAppManager::Instance()->SetHandler(&manager);
    // One second of a square wave, 20 samples high and 20 low. It begins high, so the first
    // recorded sample can be checked against 8000.
    std::vector<std::int16_t> tone(host::kMicrophoneRate);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (std::int16_t)(i % 40 < 20 ? 8000 : -8000);
    host::setMicrophoneInput(tone);
  }
  void TearDown() override {
    // The manager is a member of the fixture and the application manager is not, so the pointer is
    // taken back before the fixture goes.
    CAppManager::Instance()->SetHandler(nullptr);
    host::setMicrophoneInput({});
  }
  // Frames of the widget until it leaves (at most `frames`); its frame count.
  int runFrames(micwidget::MicrophoneWidget& widget, int frames) {
    int n = 0;
    for (; n < frames && manager.pops == 0; ++n) {
      // The order matters: time moves, then events arrive, then the widget looks at both, so a
      // touch posted before the call is seen in its first frame. A step is 1000000 / 60 = 16666
      // microseconds, slightly under a sixtieth of a second.
      host::Session::get().advanceClock(1000000 / 60);
      host::deliverEvents();
      widget.Update();
    }
    return n;
  }
  std::unique_ptr<micwidget::MicrophoneWidget> start(const std::string& json) {
    Qrm::CJSonFile doc("", 0);
    EXPECT_TRUE(doc.LoadFromBuffer(json.data(), json.size()));
    auto widget = std::make_unique<micwidget::MicrophoneWidget>(&doc);
    // Enter can already end the widget, so callers check recording() or the pop count before
    // running frames.
    widget->Enter();  // the document is gone by now: the widget read it
    return widget;
  }
  Manager manager;
};

TEST_F(WidgetRun, RecordsUpToItsTimeLimitShowsItsScreenAndLeaves) {
  const std::string path = records + "0_1.wav";
  auto widget = start(document("true", "\"" + path + "\"", "1"));
  ASSERT_TRUE(widget->recording());
  // Exactly 30 means the widget did not leave halfway through its second.
  EXPECT_EQ(runFrames(*widget, 30), 30);
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  ASSERT_TRUE(host::presentedFrame(w, h, rgba));
  // Packs red, green and blue into one number and drops alpha, the form the widget's colour
  // constants have.
  const auto colour = [&](int x, int y) {
    const std::uint8_t* p = &rgba[((std::size_t)y * (std::size_t)w + (std::size_t)x) * 4];
    return (std::uint32_t)p[0] << 16 | (std::uint32_t)p[1] << 8 | p[2];
  };
  EXPECT_EQ(colour(micwidget::kDoneX + 5, micwidget::kDoneY + 5), micwidget::kDoneColour);
  // At half the time the left end of the bar is filled and the right end is not, so the two
  // samples together show a bar in motion.
  EXPECT_EQ(colour(micwidget::kBarX + 2, micwidget::kBarY + 2), micwidget::kBarFillColour) << "time is going";
  EXPECT_EQ(colour(micwidget::kBarX + micwidget::kBarWidth - 2, micwidget::kBarY + 2), micwidget::kBarColour);
  EXPECT_FALSE(fs::exists(path)) << "written when the recording ends";

  // Sixty steps of 16666 microseconds make 999960, just short of the second, so the limit is
  // reached in frame 61: 30 frames above and at most 31 here.
  EXPECT_LE(runFrames(*widget, 60), 31);
  EXPECT_EQ(manager.pops, 1);
  EXPECT_FALSE(widget->recording());
  sbtest::Sound wav;
  ASSERT_TRUE(sbtest::readSound(path, wav));
  // The clock has run a little past the second by then, yet the file must hold no more than the
  // limit.
  ASSERT_EQ(wav.frames(), 16000) << "one second, the limit";
  EXPECT_TRUE(wav.pcm16Wav);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.rate, host::kMicrophoneRate);
  EXPECT_EQ(wav.samples[0], 8000) << "what the microphone heard";
  // Exit comes before the count, since the widget may hold its display handle until then.
  widget->Exit();
  EXPECT_EQ(host::liveDisplayHandles(), 0) << "the screen is given back";
}

TEST_F(WidgetRun, ATouchOnDoneStopsTheRecordingEarlyAndOthersDoNot) {
  const std::string path = records + "0_1.wav";
  auto widget = start(document("true", "\"" + path + "\"", "10"));
  runFrames(*widget, 15);
  host::postEvent(T::CEventMessage::Touch(1, 20, 20));  // beside the done area
  // These frames give the widget the chance to react to the wrong touch before the pop count is
  // read.
  runFrames(*widget, 15);
  EXPECT_EQ(manager.pops, 0);
  host::postEvent(T::CEventMessage::Touch(1, micwidget::kDoneX + 10, micwidget::kDoneY + 10));
  // One frame is enough: the touch is delivered and acted on in the same pass.
  runFrames(*widget, 1);
  EXPECT_EQ(manager.pops, 1);
  // Half a second and a frame: 31 frames of 1/60 s.
  sbtest::Sound wav;
  ASSERT_TRUE(sbtest::readSound(path, wav));
  // Computed in whole milliseconds at 16 samples each: 31 * 16666 = 516646 microseconds, cut to
  // 516 ms, gives 8256 samples. Dividing in another order would give a different count.
  EXPECT_EQ(wav.frames(), (long)(31u * (1000000u / 60u) / 1000u * 16u));
  widget->Exit();
}

TEST_F(WidgetRun, ARefusedDocumentLeavesAtOnceWritingNothing) {
  // The path is well formed and its folder exists, so being outside the player's folder is the one
  // reason to refuse it.
  auto widget = start(document("true", "\"" + box.data.path() + "8/x.wav\"", "10"));
  EXPECT_FALSE(widget->recording());
  // No frame has been run, so the pop came from starting the widget. Neither a surface nor a
  // capture may be left open at this point, before Exit.
  EXPECT_EQ(manager.pops, 1);
  EXPECT_EQ(host::liveDisplayHandles(), 0);
  EXPECT_EQ(host::runningCaptureCount(), 0);
  // Exit must also work on a widget that did not get as far as recording, and the folder is
  // checked after it, so a file written on leaving would be noticed.
  widget->Exit();
  EXPECT_TRUE(fs::is_empty(box.data.path() + "8/"));
}

}  // namespace
