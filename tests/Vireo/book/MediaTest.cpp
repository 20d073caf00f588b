// Story texts by page and level, word texts, video and the microphone widget.
#include "BookEngineFixture.h"
#include "VideoWriters.h"

#include <deviceplatform/AppManager.h>
#include <deviceplatform/JsonFile.h>
#include <deviceplatform/SystemData.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace booktest2;

StoryText text(const char* words) {
  StoryText t(words, nullptr, nullptr, nullptr);
  t.m_text = words;
  return t;
}

struct MediaCase {
  const char* levelSet;  // "BookLevelSet"; empty: the key is missing
  std::vector<std::string> entries;
  const char* expectedText;  // null: nothing found
};

class Media : public BookEngine {};

TEST_F(Media, StoryTextIdsFollowTheLevelLetterAndFallBackToTheWildcard) {
  const MediaCase cases[] = {
      {"", {"2_1_L1_Story", "2_1_1_Story"}, "2_1_L1_Story"},
      {"X0", {"2_1_L1_Story", "2_1_1_Story"}, "2_1_1_Story"},
      {"x0", {"2_1_1_Story"}, "2_1_1_Story"},
      {"", {"2_1_B1_Other"}, "2_1_B1_Other"},       // wildcard 2_1_*1_*
      {"X0", {"2_1_Q1_Narration"}, "2_1_Q1_Narration"},
      {"L1", {"2_1_L2_Story", "2_1_L1_Story"}, "2_1_L2_Story"},  // offset 1: level 1 prints as 2
      {"", {"2_2_L1_Story", "3_1_L1_Story", "2_1_L2_Story"}, nullptr},
  };
  for (const MediaCase& c : cases) {
    SCOPED_TRACE(c.levelSet);
    story.clear();
    for (const std::string& id : c.entries) story[id] = text(id.c_str());
    std::vector<El> keys;
    if (*c.levelSet) keys.push_back(enginetest::prop("BookLevelSet", c.levelSet));
    start(keys);
    StoryText* found = engine->getStoryText(0, 1, 2);
    if (!c.expectedText) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->m_text, c.expectedText);
    }
    WqEngine::shutDown();
    engine = nullptr;
  }
}

// No text for the page says which table it was looked for in, and whether
// that table was read at all (a damaged one is not).
TEST_F(Media, AMissingStoryTextNamesItsTable) {
  story["1_1_L1_Story"] = text("elsewhere");
  start({});
  testing::internal::CaptureStdout();
  EXPECT_EQ(engine->getStoryText(0, 1, 2), nullptr);
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Story text is empty! (Data/Demo/Languages/Story_US.stb has no text 2_1_L1_Story)"),
            std::string::npos)
      << said;

  ASSERT_TRUE(enginetest::write("Data/Demo/Languages/Story_US.stb", std::string("\0\0\0\0\7\0\0\0", 8)));
  testing::internal::CaptureStdout();
  restart();
  EXPECT_EQ(engine->getStoryText(0, 1, 2), nullptr);
  said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("Story text file Data/Demo/Languages/Story_US.stb refused: damaged"), std::string::npos)
      << said;
  EXPECT_NE(said.find("Story text is empty! (Data/Demo/Languages/Story_US.stb was not loaded)"), std::string::npos)
      << said;
}

TEST_F(Media, CurrentValuesStandInForMinusOne) {
  story["-1_0_L2_Story"] = text("before any page");
  start({}, {}, 255);  // grade 255: level 2
  EXPECT_EQ(engine->storyTextId(-1, -1, -1), "-1_0_L2_Story");  // no page yet: index -1
  ASSERT_NE(engine->getStoryText(-1, -1, -1), nullptr);
  EXPECT_TRUE(engine->haveStoryText());
}

TEST_F(Media, WordTextsKeepTheirCaseExceptDescriptions) {
  manual["Fox_Word"] = text("tap");
  manual["Fox_Vd"] = text("fox");
  manual["fox_desc"] = text("a small wild dog");
  manual["Title"] = text("The Fox");
  start({});
  enginetest::CallLog log;
  enginetest::Scene scene(log);
  engine->setGameScene(&scene);

  EXPECT_STREQ(engine->getLocalText("Title"), "The Fox");
  EXPECT_EQ(engine->getLocalText("Missing"), nullptr);
  EXPECT_NE(engine->getPTAWord("Fox"), nullptr);
  EXPECT_STREQ(engine->getVDDescription("FOX"), "a small wild dog");
  EXPECT_EQ(engine->getVDDescription(nullptr), nullptr);
  engine->_playVDWord("Fox");
  engine->_playVDWord("Owl");
  engine->_playVDWord(nullptr);
  EXPECT_EQ(log.calls, std::vector<std::string>{"scene PopupVDScene"});
  engine->setGameScene(nullptr);
}

TEST_F(Media, AVideoIsBreakableUntilOneIsPlayedOtherwise) {
  // In a fresh process, where no video has been played yet.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(std::_Exit(WqEngine::instance()->isVideoBreakable() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(Media, VideoPausesThePageUntilItEndsAndAMissingFileEndsAtOnce) {
  start({});
  enginetest::CallLog log;
  enginetest::Scene scene(log);
  engine->setGameScene(&scene);
  ASSERT_TRUE(enginetest::write("Video/intro.mp4", videogen::oggVideoBytes(videogen::flatClip(32, 16, 10, 500, {0xFF0000}, 0))));

  // A start is answered true whatever the file: one the platform cannot
  // show is found over by the next question, and the page resumes.
  EXPECT_TRUE(engine->playVideo("missing.mp4", true));
  EXPECT_FALSE(engine->isVideoPlaying());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"page ExitPause", "page EnterPause", "page ExitPause"}));
  log.clear();

  EXPECT_TRUE(engine->playVideo("intro.mp4", true));
  EXPECT_TRUE(engine->isVideoBreakable());
  EXPECT_TRUE(engine->isVideoPlaying());
  // A second video: the first closes, the page leaves pause and pauses again.
  EXPECT_TRUE(engine->playVideo("intro.mp4", false));
  EXPECT_FALSE(engine->isVideoBreakable());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"page ExitPause", "page EnterPause", "page ExitPause",
                                                  "page EnterPause"}));
  log.clear();
  host::Session::get().advanceClock(600 * 1000);
  EXPECT_FALSE(engine->isVideoPlaying());  // over: stopped, the page resumes
  EXPECT_EQ(log.calls, std::vector<std::string>{"page ExitPause"});
  engine->setGameScene(nullptr);
}

// A page whose Pause handler plays (or stops) the film again, as its pause
// and the resume of the film before run within a start: those calls are
// refused and said once, the start makes one player, and it plays.
TEST_F(Media, APlayFromThePagesPauseHandlerIsRefusedAndOneStartMakesOnePlayer) {
  start({});
  enginetest::CallLog log;
  enginetest::Scene scene(log);
  engine->setGameScene(&scene);
  ASSERT_TRUE(enginetest::write("Video/intro.mp4", videogen::oggVideoBytes(videogen::flatClip(32, 16, 10, 500, {0xFF0000}, 0))));
  int handled = 0;
  std::vector<bool> answers;
  scene.spread.page.pauseHandler = [&](bool) {
    // The engine's own depth would be the handler's: a few levels show it.
    if (++handled > 6) return;
    answers.push_back(engine->playVideo("intro.mp4", true));
    engine->stopVideo();
  };
  testing::internal::CaptureStdout();
  EXPECT_TRUE(engine->playVideo("intro.mp4", false));
  const std::string said = testing::internal::GetCapturedStdout();
  scene.spread.page.pauseHandler = nullptr;
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"page ExitPause", "page EnterPause"}));
  EXPECT_NE(said.find("PlayVideo \"intro.mp4\" refused: a video is starting"), std::string::npos) << said;
  EXPECT_EQ(said.find("refused"), said.rfind("refused")) << said;
  // The start's own film plays on, unbroken by the handler's stop.
  EXPECT_TRUE(engine->isVideoPlaying());
  EXPECT_FALSE(engine->isVideoBreakable());
  // Later calls are the page's own again; the player goes with the stop.
  engine->stopVideo();
  EXPECT_FALSE(engine->isVideoPlaying());
  EXPECT_TRUE(engine->playVideo("intro.mp4", true));
  EXPECT_TRUE(engine->isVideoPlaying());
  engine->setGameScene(nullptr);
}

TEST_F(Media, MicrophoneWidgetGetsTheRecordingPathAndTimeLimit) {
  start({});
  const std::string devicePath = host::Session::get().basePath();
  host::Session::get().setBasePath(box.data.path());  // a device without the widget
  EXPECT_FALSE(engine->LoadMicrophoneWidget());  // not installed: flags set all the same
  EXPECT_TRUE(engine->getCheckVoiceOnResume());
  EXPECT_TRUE(engine->isUserRecordEnable());

  struct Catch : CAppManager::Handler {
    std::string path, json;
    bool onPush(const std::string& p, void* document) override {
      path = p;
      Qrm::Value root = static_cast<Qrm::CJSonFile*>(document)->GetRoot();
      json = std::string(root["usedopengl"].asBool() ? "gl " : "nogl ") + root["audiofilename"].asString().raw() +
             " " + std::to_string(root["limittime"].asInt());
      return true;
    }
    bool onPop() override { return true; }
  } handler;
  // Installed: a package in the program folder that names itself the widget.
  const std::string package = CSystemData::Instance()->GetProgramFilesPath().raw() + "Recorder/";
  std::filesystem::create_directories(package);
  ASSERT_TRUE(sbtest::writeFile(package + "AppInfo.json", R"({"App": "recorder.so", "Widget": "MicrophoneWidget"})"));
  ASSERT_TRUE(sbtest::writeFile(package + "recorder.so", ""));
  CAppManager::Instance()->SetHandler(&handler);
  EXPECT_TRUE(engine->LoadMicrophoneWidget());
  CAppManager::Instance()->SetHandler(nullptr);
  host::Session::get().setBasePath(devicePath);
  EXPECT_EQ(handler.path, package);
  EXPECT_EQ(handler.json, "gl " + engine->getCurrentKidVoiceFullPath() + " 0");  // no "RecordTimeSecond": 0
  EXPECT_NE(engine->getCurrentKidVoiceFullPath().find("RecordAudios/"), std::string::npos);
}

}  // namespace
