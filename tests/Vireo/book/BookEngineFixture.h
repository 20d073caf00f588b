#pragma once
// The book engine started on a small book "Demo" (no spreads needed): its
// configuration with the levelling and achievement keys a test chooses, its
// story texts, a fresh save file linked to the engine, reward popups caught,
// and the player's profile grade and id set on the host.
#include "DataBase/StoryText.h"
#include "GEBase/Rflx/Rflx.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "UserArchive/ArchiveAchievement.h"
#include "UserArchive/ArchiveLevel.h"
#include "UserArchive/EngineArchiveLink.h"
#include "UserArchive/PlayerProfile.h"
#include "Vireo/EngineArchive.h"
#include "Vireo/WqEngine.h"
#include "support/BookDoubles.h"
#include "support/BookFixture.h"

#include <deviceplatform/HostSession.h>
#include <deviceplatform/Qrm.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace booktest2 {

using enginetest::El;
using enginetest::node;
using Vireo::WqEngine;

inline El typed(const std::string& name, const std::string& type, const std::string& value) {
  return El("P").a("name", name).a("type", type).a("value", value);
}

inline std::vector<std::string>& popups() {
  static std::vector<std::string> shown;
  return shown;
}
inline void catchPopup(const char* title, const char*, int) { popups().push_back(title); }

class BookEngine : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(rflx::initialize(), 0); }

  void SetUp() override {
    ASSERT_EQ(::chdir(box.title.path().c_str()), 0);
    host::Session::get().setPlayerId(1);
    popups().clear();
    Vireo::SetRewardPopup(&catchPopup);
  }
  void TearDown() override {
    Vireo::SetRewardPopup(nullptr);
    Vireo::SetEngineArchive(nullptr);
    WqEngine::shutDown();
    gConfigFile.unload();
  }

  // Book keys of "Book.Demo" (typed properties) and root keys; then the
  // engine starts with a new save file.
  void start(std::vector<El> bookKeys, std::vector<El> rootKeys = {}, int grade = 1) {
    Qrm::CPlayerProfile profile(host::Session::get().playerId());
    profile.SetGrade(grade);
    profile.Save();
    bookKeys.push_back(enginetest::prop("BookStructPath", "Book/book.xml"));
    bookKeys.push_back(enginetest::prop("StoryTextMdd", "Story"));
    bookKeys.push_back(enginetest::prop("StoryTextManual", "Manual"));
    El config("Config");
    config.c(node("Root", std::move(rootKeys)));
    std::vector<El> children = achievementNodes();
    children.insert(children.end(), bookNodes.begin(), bookNodes.end());
    config.c(El("Item").a("name", "Book").a("nodeType", "childNode").c(node("Demo", bookKeys, std::move(children))));
    ASSERT_TRUE(enginetest::write(box.title.file("config.xml"), config.document()));
    gConfigFile.unload();
    ASSERT_TRUE(gConfigFile.load(box.title.file("config.xml").c_str()));
    ASSERT_TRUE(enginetest::write("Book/book.xml", enginetest::bookXml({}, {})));
    writeTable("Data/Demo/Languages/Story_US.stb", story);
    writeTable("Data/Demo/Languages/Manual_US.stb", manual);
    restart();
  }

  // A new engine on the same save record (a title started again).
  void restart() {
    if (engine) WqEngine::shutDown();
    engine = WqEngine::instance();
    engine->setBookName("Demo");
    Vireo::SetEngineArchive(link.get());
    WqEngine::startUp();
  }

  void writeTable(const std::string& path, const std::map<std::string, StoryText>& entries) {
    std::vector<unsigned char> bytes =
        encodeStoryTextFile(0, std::vector<std::pair<std::string, StoryText>>(entries.begin(), entries.end()));
    ASSERT_TRUE(enginetest::write(path, std::string(bytes.begin(), bytes.end())));
  }

  // Achievements with a title and a description in the configuration.
  std::vector<El> achievementNodes() {
    std::vector<El> items;
    for (int id : titled) {
      // Node names that are numbers are not element names.
      El item("Item");
      item.a("name", std::to_string(id)).a("nodeType", "childNode");
      El props("Props");
      props.a("nodeType", "nodeProperty");
      props.c(enginetest::prop("title", "T" + std::to_string(id)));
      props.c(enginetest::prop("discription", "D" + std::to_string(id)));
      item.c(std::move(props));
      items.push_back(std::move(item));
    }
    if (items.empty()) return {};
    return {node("Achievements", {}, std::move(items))};
  }

  // A save file never written: every record new.
  void newSave() {
    profile.reset(new PlayerProfile(box.data.file("Book.dat")));
    link.reset(new EngineArchiveLink(profile.get()));
  }

  ArchiveLevel* level() { return profile->data_of<ArchiveLevel>(); }
  ArchiveAchievement* achievements() { return profile->data_of<ArchiveAchievement>(); }

  sbtest::HostSandbox box;
  std::unique_ptr<PlayerProfile> profile{new PlayerProfile(box.data.file("Book.dat"))};
  std::unique_ptr<EngineArchiveLink> link{new EngineArchiveLink(profile.get())};
  std::map<std::string, StoryText> story, manual;
  std::vector<int> titled;
  // Further child nodes of "Book.Demo" (dotted book keys).
  std::vector<El> bookNodes;
  WqEngine* engine = nullptr;
};

}  // namespace booktest2
