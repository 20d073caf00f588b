// A voice the child recorded while the title was suspended earns its badge
// at the resume that finds the recording, once; without one the check waits
// for the next resume.
#include "GameStates/BookApp.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "UserArchive/EngineArchiveLink.h"
#include "UserArchive/PlayerProfile.h"
#include "Vireo/EngineArchive.h"
#include "Vireo/WqEngine.h"
#include "support/BookFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enginetest::El;
using enginetest::node;
using enginetest::prop;

std::vector<std::string> gPopups;
void catchPopup(const char* title, const char*, int) { gPopups.push_back(title); }

El typed(const std::string& name, const std::string& type, const std::string& value) {
  return El("P").a("name", name).a("type", type).a("value", value);
}

// A configuration node whose name is not an XML name (an achievement id).
El item(const std::string& name, std::vector<El> props) {
  El n = node("Item", std::move(props));
  n.a("name", name);
  return n;
}

// No popup catcher and no configuration after the test, also when it stops early.
struct PopupsOfThisTest {
  PopupsOfThisTest() { gPopups.clear(); }
  ~PopupsOfThisTest() {
    Vireo::SetRewardPopup(nullptr);
    gConfigFile.unload();
  }
};

TEST(ResumeVoice, ARecordingFoundAtResumeEarnsItsBadgeOnce) {
  sbtest::HostSandbox box;
  PopupsOfThisTest popups;
  // One badge of the recorded-voice kind, titled so that it shows.
  El config("Config");
  config.c(El("Item").a("name", "Book").a("nodeType", "childNode").c(node(
      "Demo", {}, {node("Achievements", {typed("AchievementCount", "int", "1")},
                        {item("1", {typed("type", "int", "13"), typed("goal", "int", "1"), prop("title", "Voice"),
                                    prop("discription", "You recorded your voice.")})})})));
  ASSERT_TRUE(enginetest::write(box.title.file("config.xml"), config.document()));
  ASSERT_TRUE(gConfigFile.load(box.title.file("config.xml").c_str()));
  Vireo::WqEngine* engine = Vireo::WqEngine::instance();
  engine->setBookName("Demo");
  TitleEngineArchiveLink();  // the engine's badges are the title's save file's, as in the title
  GetTitleArchiver()->releaseRecords();  // with the badges configured above
  Vireo::SetRewardPopup(&catchPopup);

  engine->setCheckVoiceOnResume(false);
  BookApp::SuspendApp();
  EXPECT_TRUE(engine->getCheckVoiceOnResume());
  BookApp::ResumeApp();  // nothing recorded yet
  EXPECT_TRUE(engine->getCheckVoiceOnResume());
  EXPECT_TRUE(gPopups.empty());

  ASSERT_TRUE(enginetest::write(engine->getCurrentKidVoiceFullPath(), "RIFF"));
  BookApp::ResumeApp();
  EXPECT_FALSE(engine->getCheckVoiceOnResume());
  EXPECT_EQ(gPopups, std::vector<std::string>{"New Badge"});
  BookApp::ResumeApp();  // checked already
  EXPECT_EQ(gPopups.size(), 1u);
}

}  // namespace
