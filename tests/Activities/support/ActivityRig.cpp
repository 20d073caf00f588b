/*
 * Plays the part of the page, the HUD and the cue sequencer, so that a test can run one activity
 * step by step without sound or a screen. Constructing the rig registers its fake cues and host,
 * Start creates the activity on the prepared scene, and Frame then updates activity and scene
 * until the activity finishes and can be destroyed. A cue stays active until the test or the
 * activity ends it; its end is reported through the callback the activity gave, which may start
 * the next cue before the call returns. Tests read the outcome from the recorded requests and
 * labelled plays.
 */
#include "ActivityRig.h"

#include "GEBase/Rflx/RflxClass.h"
#include "IStage/ISSndApi.h"

#include <algorithm>
#include <sstream>

namespace acttest {

// ---- sequencer ---------------------------------------------------------------

int FakeSequencer::Play(const ISSndSeqPlayParam& param, const ISSndSeqNotifyDelegates* delegates,
                        HSEQ_INSTID* out) {
  const std::string name = param.name ? param.name : "";
  const std::string request = name + "#" + std::to_string(param.seqId);
  // A refused start leaves no cue behind: the id is 0, which the queries by id treat as not
  // playing, and no callback is made. A null name counts as empty and is refused too.
  if (name.empty() || refuse.count(name)) {
    requests.push_back("!" + request);
    if (out) *out = 0;
    return kISSndFail;
  }
  requests.push_back(request);
  FakeCue cue;
  cue.id = mNext++;
  cue.name = name;
  cue.tag = param.seqId;
  cue.type = param.type;
  cue.package = param.package;
  cue.flags = param.flags;
  cue.notify = param.notify;
  if (delegates) cue.delegates = *delegates;
  // Two lists: mActive loses a cue when it ends, while started keeps it, so Find can still show
  // its settings afterwards.
  mActive.push_back(cue);
  started.push_back(cue);
  // The id is written before the callback below runs, so a callback that reads it already finds
  // the new cue.
  if (out) *out = cue.id;
  deliver(cue, 0, 1, false);
  if (endInsideStart.count(name)) {
    // Looked up again by id because the start callback may have changed mActive. If it has already
    // stopped this cue, no second end is reported.
    auto it = std::find_if(mActive.begin(), mActive.end(), [&](const FakeCue& c) { return c.id == cue.id; });
    if (it != mActive.end()) {
      mActive.erase(it);
      deliver(cue, 1, 0, false);
    }
  }
  return 0;
}

// Only records the name; UI cues never become active, so they hold up neither a wait nor the end
// of the activity.
int FakeSequencer::PlayUI(const char* name, HSEQID tag, std::uint32_t flags) {
  uiCues.push_back(name ? name : "");
  return 0;
}

// Reports the stop with byCall true, which lets a callback tell it from the natural end that End
// reports with false. An id that is not active does nothing.
void FakeSequencer::StopByInstId(HSEQ_INSTID id, bool notify) {
  auto it = std::find_if(mActive.begin(), mActive.end(), [&](const FakeCue& c) { return c.id == id; });
  if (it == mActive.end()) return;
  const FakeCue cue = *it;
  mActive.erase(it);
  if (notify) deliver(cue, 1, 0, true);
}

// Silent: the cues are dropped without callbacks, so no follow-up cue can start from here. Cues
// without the managed flag play on.
void FakeSequencer::StopAllManaged() {
  ++stopAllCount;
  mActive.erase(std::remove_if(mActive.begin(), mActive.end(),
                               [](const FakeCue& c) { return (c.flags & IStage::ISSequencer::kFlagManaged) != 0; }),
                mActive.end());
}

bool FakeSequencer::IsPlayingByInstId(HSEQ_INSTID id) {
  return id != 0 && std::any_of(mActive.begin(), mActive.end(), [&](const FakeCue& c) { return c.id == id; });
}

// A looped cue never ends by itself, so it counts as playing but not as something to wait for.
bool FakeSequencer::HoldsAWaitByInstId(HSEQ_INSTID id) {
  return id != 0 && std::any_of(mActive.begin(), mActive.end(), [&](const FakeCue& c) {
    return c.id == id && !(c.flags & IStage::ISSequencer::kFlagLoop);
  });
}

bool FakeSequencer::HoldsAWaitByType(int type) const {
  return std::any_of(mActive.begin(), mActive.end(), [&](const FakeCue& c) {
    return (c.flags & IStage::ISSequencer::kFlagManaged) && !(c.flags & IStage::ISSequencer::kFlagLoop) &&
           c.type == type;
  });
}

bool FakeSequencer::HoldsAWaitByTag(HSEQID tag) {
  return std::any_of(mActive.begin(), mActive.end(),
                     [&](const FakeCue& c) { return c.tag == tag && !(c.flags & IStage::ISSequencer::kFlagLoop); });
}

void FakeSequencer::StopByTag(HSEQID tag, int package) {
  mActive.erase(std::remove_if(mActive.begin(), mActive.end(),
                               [&](const FakeCue& c) { return c.tag == tag && c.package == package; }),
                mActive.end());
}

bool FakeSequencer::End(const std::string& name) {
  auto it = std::find_if(mActive.begin(), mActive.end(), [&](const FakeCue& c) { return c.name == name; });
  if (it == mActive.end()) return false;
  // Copied and erased before the report, because the callback may start a cue; that can reallocate
  // mActive, and the ended cue must no longer count as playing.
  const FakeCue cue = *it;
  mActive.erase(it);
  deliver(cue, 1, 0, false);
  return true;
}

std::vector<std::string> FakeSequencer::EndAllButMusic(int limit) {
  std::vector<std::string> ended;
  for (int i = 0; i < limit; ++i) {
    // The search begins anew on each pass, as ending a cue may have added or removed others. The
    // limit stops a chain that keeps starting new cues.
    auto it = std::find_if(mActive.begin(), mActive.end(), [](const FakeCue& c) { return c.type != 1; });
    if (it == mActive.end()) break;
    const std::string name = it->name;
    End(name);
    ended.push_back(name);
  }
  return ended;
}

bool FakeSequencer::IsPlaying(const std::string& name) const {
  return std::any_of(mActive.begin(), mActive.end(), [&](const FakeCue& c) { return c.name == name; });
}

std::vector<std::string> FakeSequencer::Playing() const {
  std::vector<std::string> names;
  for (const FakeCue& c : mActive) names.push_back(c.name);
  return names;
}

std::vector<std::string> FakeSequencer::StartedNames() const {
  std::vector<std::string> names;
  for (const FakeCue& c : started) names.push_back(c.name);
  return names;
}

int FakeSequencer::Requests(const std::string& name) const {
  int n = 0;
  for (const std::string& r : requests) {
    // For "!snip#3" the mark is cut off and the last '#' stands at 4, the length of "snip", so it
    // counts for that name. "p10#0" does not count for "p1".
    const std::string plain = r[0] == '!' ? r.substr(1) : r;
    n += plain.compare(0, plain.rfind('#'), name) == 0 && plain.rfind('#') == name.size();
  }
  return n;
}

const FakeCue* FakeSequencer::Find(const std::string& name) const {
  // Searched from the back to get the newest. The pointer leads into started and is good only
  // until the next cue starts.
  for (auto it = started.rbegin(); it != started.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

void FakeSequencer::deliver(const FakeCue& cue, int oldState, int newState, bool byCall) {
  if (!cue.notify || !cue.delegates.stateChanged) return;
  // A copy: the callback may start or stop cues, changing the lists.
  const auto callback = cue.delegates.stateChanged;
  callback(ISSequencerStateChanged{cue.tag, oldState, newState, byCall});
}

// ---- host ------------------------------------------------------------------

IActivityControl* RigHost::GetUIButton(const std::string& name) {
  // With the UI page hidden even known buttons give null, which lets a test run an activity
  // without its HUD.
  if (!uiPageShown) return nullptr;
  auto it = buttons.find(name);
  return it == buttons.end() ? nullptr : &it->second;
}

// ---- scene -----------------------------------------------------------------

namespace {

const char* const kRecord = "RigClip";

// Animated elements that log their labelled plays into the rig.
template <class Base>
class Logged : public Base {
public:
  Logged(RigScene* rig, std::string path) : mRig(rig), mPath(std::move(path)) {}
  using Base::PlayAnimation;
  // The path is fixed when the node is made, so renaming or moving it later does not change its
  // log entries. Only calls that reach this overload are logged, a null start label as "path:";
  // the real animation then plays as usual.
  bool PlayAnimation(const char* startLabel, const char* endLabel, const char* loopLabel,
                     FlashAnimationPayMode payMode, FlashAnimationchildAnimationMode childMode, int frame) override {
    // Both modes are packed into one number: pay mode 1 with child mode 2 is kept as 12.
    mRig->log(mPath + ":" + (startLabel ? startLabel : ""), (int)payMode * 10 + (int)childMode);
    return Base::PlayAnimation(startLabel, endLabel, loopLabel, payMode, childMode, frame);
  }

private:
  RigScene* mRig;
  std::string mPath;
};

// Every label starts at 0 and lasts the full 0.5 s, so the labels overlap and differ only by name.
// Names go in unescaped and must not contain XML special characters.
std::string recordXml(const std::string& name, const std::vector<std::string>& labels) {
  std::ostringstream out;
  out << "<Element Name=\"" << name << "\" Duration=\"0.5\"><NamedFrames KeyFrameCount=\"" << labels.size() << "\">";
  for (const std::string& l : labels) out << "<Frame Name=\"" << l << "\" StartTime=\"0\" Duration=\"0.5\"/>";
  out << "</NamedFrames></Element>";
  return out.str();
}

}  // namespace

std::vector<std::string> defaultLabels() {
  std::vector<std::string> labels = {"Normal", "CA", "WA", "Right", "Wrong", "Outro", "Intro",
                                     "DropAnswer", "FadeOut", "Dazzle", "Drop", "TransTo"};
  // Adds twenty numbered labels, from "Level0" to "ShowCA_3", to the twelve plain ones.
  for (int i = 0; i <= 3; ++i) {
    for (const char* prefix : {"Level", "Normal", "CA", "WA", "ShowCA_"}) labels.push_back(prefix + std::to_string(i));
  }
  return labels;
}

RigScene::RigScene(std::vector<std::string> extraLabels, std::vector<std::string> symbols,
                   const std::string& sections) {
  std::vector<std::string> labels = defaultLabels();
  labels.insert(labels.end(), extraLabels.begin(), extraLabels.end());
  std::ostringstream xml;
  // The count includes the shared record that is written ahead of the symbols, hence the plus one.
  xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?><FlashFile FrameRate=\"24\"><AnimatedElements Count=\""
      << symbols.size() + 1 << "\">" << recordXml(kRecord, labels);
  for (const std::string& s : symbols) xml << recordXml(s, labels);
  xml << "</AnimatedElements>" << sections << "</FlashFile>";
  const std::string text = xml.str();
  mFile.LoadXmlFromMemory(text.data(), (unsigned)text.size(), "Data");
  mScene = new FlashScene();
  mScene->SetName("Scene");
  mScene->SetFlashFile(&mFile);
}

// The scene is deleted in the body, while mFile, whose animation data its nodes were given, is
// still alive.
RigScene::~RigScene() { delete mScene; }

// The scene itself has no entry, so its children start a path with their bare name: "Strandfall",
// then "Strandfall/HangAnswer1". A parent not attached through this class would be left out of the
// path in the same way.
std::string RigScene::pathOf(FlashGroupNode* parent, const std::string& name) const {
  auto it = mPaths.find(parent);
  return it == mPaths.end() || it->second.empty() ? name : it->second + "/" + name;
}

FlashGroupNode* RigScene::attach(FlashGroupNode* parent, FlashNode* node, const std::string& name) {
  FlashGroupNode* group = parent ? parent : mScene;
  mPaths[node] = pathOf(group, name);
  node->SetName(name);
  group->AddChild(node, true);
  return group;
}

FlashAnimatedElement* RigScene::Clip(FlashGroupNode* parent, const std::string& name, float x, float y) {
  // The path is needed by the constructor, before attach() stores it, so it is worked out here
  // from the parent.
  auto* node = new Logged<FlashAnimatedElement>(this, pathOf(parent ? parent : mScene, name));
  node->SetAnimationDatas(mFile.GetAnimationDatas(kRecord));
  node->SetPosition(x, y);
  attach(parent, node, name);
  return node;
}

SpriteNode* RigScene::Sprite(FlashGroupNode* parent, const std::string& name, float x, float y, float w, float h) {
  auto* node = new Logged<SpriteNode>(this, pathOf(parent ? parent : mScene, name));
  node->SetAnimationDatas(mFile.GetAnimationDatas(kRecord));
  node->SetPosition(x, y);
  attach(parent, node, name);
  Box(node, "Hit", 0, 0, w, h);
  return node;
}

TextNode* RigScene::Text(FlashGroupNode* parent, const std::string& name) {
  auto* node = new TextNode();
  attach(parent, node, name);
  return node;
}

BoundingBoxNode* RigScene::Box(FlashGroupNode* parent, const std::string& name, float x, float y, float w, float h) {
  auto* node = new BoundingBoxNode();
  node->SetSize(w, h);
  node->SetPosition(x, y);
  attach(parent, node, name);
  return node;
}

FlashNode* RigScene::Plain(FlashGroupNode* parent, const std::string& name) {
  auto* node = new FlashNode();
  attach(parent, node, name);
  return node;
}

std::vector<std::string> RigScene::PlaysSince(std::size_t from) const {
  // An index past the end is clamped and gives an empty list.
  return std::vector<std::string>(plays.begin() + (std::ptrdiff_t)std::min(from, plays.size()), plays.end());
}

bool RigScene::Played(const std::string& entry) const {
  return std::find(plays.begin(), plays.end(), entry) != plays.end();
}

int RigScene::ModesOf(const std::string& entry) const {
  auto it = mModes.find(entry);
  return it == mModes.end() ? -1 : it->second;
}

// ---- the page ------------------------------------------------------------------

ActivityRig::ActivityRig() : scene(std::make_unique<RigScene>()) {
  // The curricula are reflected classes.
  rflx::initialize();
  // The services are shared by the whole process, so the rig built last is the one activities talk
  // to.
  ActivityServices::SetHost(&host);
  ActivityServices::SetCues(&cues);
}

ActivityRig::~ActivityRig() {
  // A live activity goes first, while host and cues are still registered, in case its teardown
  // calls them.
  if (mActivity) Drop();
  ActivityServices::SetHost(nullptr);
  ActivityServices::SetCues(nullptr);
}

bool ActivityRig::Start(const std::string& key, CurriculaBase* curriculum) {
  mActivity = ActivityFactory::instance().Create(key);
  if (!mActivity) return false;
  mDestroyed = false;
  // Brings the transforms up to date first, so that Init sees the nodes where the test placed
  // them.
  scene->Refresh();
  mActivity->Init(&scene->scene(), curriculum);
  return true;
}

void ActivityRig::Frame(float dt) {
  if (!mActivity) return;
  if (!mActivity->IsFinished()) {
    // The activity is updated before the timelines move, so it sees an animation's progress one
    // frame later. The frame in which it finishes returns here as well, and destruction can come
    // with the next one at the earliest.
    mActivity->Update(dt);
    scene->Advance(dt);
    return;
  }
  using IStage::ISSequencer;
  // A managed cue of one of these types that is not looped keeps the finished activity alive; its
  // callback may still need it. Music is not asked about.
  for (int type : {ISSequencer::eST_UnDefine, ISSequencer::eST_Normal, ISSequencer::eST_Speech})
    if (cues.HoldsAWaitByType(type)) return;
  Drop();
}

void ActivityRig::Frames(int count, float dt) {
  for (int i = 0; i < count; ++i) Frame(dt);
}

bool ActivityRig::Touch(int type, int x, int y) {
  // Touches stop at a finished activity, even while it is kept for a last cue.
  if (!mActivity || mActivity->IsFinished()) return false;
  return mActivity->ProcessInputs(InputMessage::touch(type, 0, x, y));
}

void ActivityRig::Exit() {
  if (mActivity) mActivity->PushDown();
}

void ActivityRig::Restart() {
  if (mActivity) mActivity->Restart();
}

void ActivityRig::Drop() {
  if (!mActivity) return;
  ActivityFactory::instance().Destroy(mActivity);
  mActivity = nullptr;
  // Lets Finished() stay true after the activity is gone, so a wait for the end still succeeds.
  mDestroyed = true;
}

}  // namespace acttest
