#pragma once
// The activity test rig: everything a spread page, its HUD, the book engine
// and the cue sequencer give an activity, as doubles the test drives.
//  - FakeSequencer: cues start, fail or end when the test says so, including
//    a failure reported by the starting call itself and an end delivered
//    inside the starting call.
//  - RigHost: the HUD's "Restart" and "Exit" elements, the page and UI events
//    and the book's name.
//  - RigScene: a scene built in code from one scene file whose records carry
//    every label an activity plays (each label 0.5 s long); every labelled
//    play is logged as "path:label".
//  - ActivityRig: drives an activity as its page does (Init once; Update and
//    the scene while not finished; destroyed through the factory once it is
//    finished and no cue of type -1, 0 or 2 plays).
#include "Activities/ActivityBase.h"
#include "Activities/ActivityFactory.h"
#include "Activities/ActivityServices.h"
#include "DataBase/Curriculum/CurriculaBase.h"
#include "CurriculumFixtures.h"
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "FlashRender/DataTypes/LayerKinds/BitmapCameraBoxLayers.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Sprites/SpriteLayer.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "FlashRender/FlashFile.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "support/TestSupport.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace acttest {

// ---- sequencer ---------------------------------------------------------------

struct FakeCue {
  HSEQ_INSTID id = 0;
  std::string name;
  HSEQID tag = 0;
  int type = -1;
  int package = 0;
  std::uint32_t flags = 0;
  bool notify = false;
  ISSndSeqNotifyDelegates delegates;
};

class FakeSequencer : public IActivityCues {
public:
  // Names whose start fails (the call returns the failure code).
  std::set<std::string> refuse;
  // Names that end inside the call that starts them.
  std::set<std::string> endInsideStart;

  // Every start asked for, in order, as "name#tag" ("!" in front when refused).
  std::vector<std::string> requests;
  std::vector<FakeCue> started;  // the cues that started, in order
  std::vector<std::string> uiCues;
  int stopAllCount = 0;

  int Play(const ISSndSeqPlayParam& param, const ISSndSeqNotifyDelegates* delegates, HSEQ_INSTID* out) override;
  int PlayUI(const char* name, HSEQID tag, std::uint32_t flags) override;
  void StopByInstId(HSEQ_INSTID id, bool notify) override;
  void StopAllManaged() override;
  bool IsPlayingByInstId(HSEQ_INSTID id) override;
  bool HoldsAWaitByInstId(HSEQ_INSTID id) override;
  bool HoldsAWaitByTag(HSEQID tag) override;
  // A managed cue of that play type holds a wait (not looped), as the page
  // asks of the stage before it lets a finished activity go.
  bool HoldsAWaitByType(int type) const;
  // Without callbacks, as the stage's stop by tag.
  void StopByTag(HSEQID tag, int package) override;

  // Ends the oldest playing cue of that name and reports its stop; false
  // when none plays.
  bool End(const std::string& name);
  // Ends the playing cues one by one, oldest first, until none but music
  // (type 1) plays; each end may start further cues, which are ended too.
  // Returns the names ended. Stops after `limit` ends.
  std::vector<std::string> EndAllButMusic(int limit = 100);
  bool IsPlaying(const std::string& name) const;
  std::vector<std::string> Playing() const;
  // Names of the started cues, in order.
  std::vector<std::string> StartedNames() const;
  // Start requests of that name (started or refused).
  int Requests(const std::string& name) const;
  const FakeCue* Find(const std::string& name) const;  // the newest started of that name

private:
  void deliver(const FakeCue& cue, int oldState, int newState, bool byCall);
  std::vector<FakeCue> mActive;
  HSEQ_INSTID mNext = 1;
};

// ---- host ------------------------------------------------------------------

struct RigButton : IActivityControl {
  bool visible = true;
  std::vector<bool> changes;
  void SetVisible(bool v) override {
    visible = v;
    changes.push_back(v);
  }
};

class RigHost : public IActivityHost {
public:
  std::map<std::string, RigButton> buttons{{"Restart", {}}, {"Exit", {}}};
  bool uiPageShown = true;
  std::string bookName = "Demo";
  std::vector<std::pair<std::string, int>> spreadEvents;
  std::vector<std::pair<std::string, int>> uiPageEvents;
  int musicPauses = 0, musicResumes = 0, ambientPauses = 0, ambientResumes = 0;

  IActivityControl* GetUIButton(const std::string& name) override;
  void SendSpreadEvent(const char* name, int value) override { spreadEvents.emplace_back(name, value); }
  void SendUIPageEvent(const char* name, int value) override { uiPageEvents.emplace_back(name, value); }
  std::string GetBookName() const override { return bookName; }
  void PauseMusic() override { ++musicPauses; }
  void ResumeMusic() override { ++musicResumes; }
  void PauseAmbient() override { ++ambientPauses; }
  void ResumeAmbient() override { ++ambientResumes; }
  std::vector<bool> uiInput;
  std::vector<int> exitReasons;
  void SetUIInput(bool on) override { uiInput.push_back(on); }
  void SetActivityExitReason(int reason) override { exitReasons.push_back(reason); }
};

// ---- scene -----------------------------------------------------------------

// The labels every rig record carries, besides those a test adds.
std::vector<std::string> defaultLabels();

class RigScene {
public:
  // `symbols`: extra records of the file (pictures found by name);
  // `sections`: raw XML sections of the file after its records (a
  // "Sprites" section, for example).
  explicit RigScene(std::vector<std::string> extraLabels = {}, std::vector<std::string> symbols = {},
                    const std::string& sections = "");
  ~RigScene();
  RigScene(const RigScene&) = delete;
  RigScene& operator=(const RigScene&) = delete;

  FlashScene& scene() { return *mScene; }
  FlashFile& file() { return mFile; }

  // New nodes attached to `parent` (the scene when null). Animated elements
  // and sprites play the rig record and log their labelled plays.
  FlashAnimatedElement* Clip(FlashGroupNode* parent, const std::string& name, float x = 0, float y = 0);
  // A sprite with a bounding-box child covering (0, 0)-(w, h) of its space.
  SpriteNode* Sprite(FlashGroupNode* parent, const std::string& name, float x, float y, float w, float h);
  TextNode* Text(FlashGroupNode* parent, const std::string& name);
  BoundingBoxNode* Box(FlashGroupNode* parent, const std::string& name, float x, float y, float w, float h);
  FlashNode* Plain(FlashGroupNode* parent, const std::string& name);

  // Transforms brought up to date (after building or moving nodes).
  void Refresh() { mScene->Update(0.0f, false); }
  // Advances every timeline by dt.
  void Advance(float dt) { mScene->Update(dt, false); }

  // Every labelled play, "path:label" with the path from the scene down
  // ("BinaryChoice/Answer1/Answer:CA").
  std::vector<std::string> plays;
  // Plays logged since the index, for a test that only looks at what followed.
  std::vector<std::string> PlaysSince(std::size_t from) const;
  bool Played(const std::string& entry) const;
  // Play modes of the newest logged play of `entry` ("path:label"): pay*10+child, -1 when none.
  int ModesOf(const std::string& entry) const;

  void log(const std::string& entry, int modes) {
    plays.push_back(entry);
    mModes[entry] = modes;
  }

private:
  std::string pathOf(FlashGroupNode* parent, const std::string& name) const;
  FlashGroupNode* attach(FlashGroupNode* parent, FlashNode* node, const std::string& name);
  FlashFile mFile;
  FlashScene* mScene = nullptr;
  std::map<const FlashNode*, std::string> mPaths;
  std::map<std::string, int> mModes;
};

// ---- curricula ---------------------------------------------------------------

// Writes the XML to a temporary file and loads a curriculum of type C from it.
template <class C>
std::unique_ptr<C> loadCurriculum(const sbtest::TempDir& dir, const std::string& xml, bool random = false) {
  static int counter = 0;
  const std::string path = dir.file("curriculum" + std::to_string(++counter) + ".xml");
  sbtest::writeFile(path, xml);
  auto c = std::make_unique<C>();
  c->SetCurriculaPath(path);
  c->SetRandomAnswer(random);
  if (!c->Load(path)) return nullptr;
  return c;
}

// ---- the page ------------------------------------------------------------------

class ActivityRig {
public:
  ActivityRig();
  ~ActivityRig();
  ActivityRig(const ActivityRig&) = delete;
  ActivityRig& operator=(const ActivityRig&) = delete;

  FakeSequencer cues;
  RigHost host;
  booktest::CurriculaDoubles curricula;
  sbtest::TempDir dir;
  std::unique_ptr<RigScene> scene;

  // Creates the activity for the key and calls Init with the rig's scene;
  // false when the factory made nothing.
  bool Start(const std::string& key, CurriculaBase* curriculum);
  ActivityBase* activity() const { return mActivity; }
  template <class T>
  T* as() const {
    return dynamic_cast<T*>(mActivity);
  }
  bool Finished() const { return mActivity ? mActivity->IsFinished() : mDestroyed; }
  bool Destroyed() const { return mDestroyed; }

  // One page frame of dt seconds.
  void Frame(float dt = 0.05f);
  void Frames(int count, float dt = 0.05f);
  // Frames until the predicate holds (true) or `limit` frames ran (false).
  template <class P>
  bool RunUntil(P pred, int limit = 400, float dt = 0.05f) {
    for (int i = 0; i < limit; ++i) {
      if (pred()) return true;
      Frame(dt);
    }
    return pred();
  }
  // A touch message to the activity, as the page forwards it; false when
  // there is no live activity or it did not use the message.
  bool Touch(int type, int x, int y);
  bool Tap(int x, int y) {
    const bool down = Touch(IMT_TouchDown, x, y);
    const bool up = Touch(IMT_TouchUp, x, y);
    return down || up;
  }
  void Exit();     // the HUD's exit button
  void Restart();  // the HUD's restart button
  // Destroys a live activity at once, as a page that is left does.
  void Drop();

  RigButton& button(const std::string& name) { return host.buttons[name]; }
  // How many times a run ended (the usage log's "exit" records).
  int Exits() const {
    int n = 0;
    for (const std::string& r : curricula.log.records) n += r == "exit";
    return n;
  }

private:
  ActivityBase* mActivity = nullptr;
  bool mDestroyed = false;
};

// The state of each answer the curriculum kept, in order (Vireo::EAS_...).
inline std::vector<int> answerStates(const CurriculaBase& curriculum) {
  std::vector<int> out;
  for (const auto& a : curriculum.GetAnswerLog()) out.push_back(a.state);
  return out;
}

}  // namespace acttest
