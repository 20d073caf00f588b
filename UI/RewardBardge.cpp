/*
 * Shows queued reward popups one at a time on a page of their own. ShowRewardPage copies a record
 * into the queue and wakes the state machine, and Update then moves it through slide-in, display
 * and slide-back until the queue is empty. GoToState sets the state and OnEnter does the work of
 * entering it, while RewardBardge finds the scene nodes and plays the animations. Without a loaded
 * page the manager stays inactive.
 */
#include "UI/RewardBardge.h"

#include "DataBase/BookAppConfig.h"
#include "FlashRender/DataTypes/Scenes/FlashScene.h"
#include "FlashRender/DataTypes/Text/TextLayer.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/ConfigSystem/ConfigFile.h"
#include "IStage/ISSndApi.h"
#include "UI/UIManager.h"
#include "Vireo/WqEngine.h"

namespace {
constexpr const char* kTraceFile = "UI/RewardBardge.cpp";
constexpr const char* kPageName = "REWARDBARDGE_UI";

template <class T>
T* childAs(FlashNode* node, int index) {
  auto* group = dynamic_cast<FlashGroupNode*>(node);
  return group ? dynamic_cast<T*>(group->GetChildAt(index)) : nullptr;
}
}  // namespace

// ---- RewardBardge -----------------------------------------------------------

void RewardBardge::InitUIControls() {
  mPopup = childAs<FlashAnimatedElement>(mFlashScene, 0);
  // The title sits under the popup's child 1 and the text under child 0, so changing the order of
  // these children in the scene changes which field gets which string.
  mTitleField = childAs<TextNode>(childAs<FlashNode>(mPopup, 1), 0);
  mTextField = childAs<TextNode>(childAs<FlashNode>(mPopup, 0), 0);
  // Keyframes change neither the fields' visibility nor their text.
  if (mTitleField) mTitleField->SetAnimationIgnoreFlag(0x120);
  if (mTextField) mTextField->SetAnimationIgnoreFlag(0x120);
}

void RewardBardge::SetupRewardInfo(const RewardContent& record) {
  if (mTitleField) mTitleField->SetText(record.title.c_str());
  if (mTextField) mTextField->SetText(record.text.c_str());
}

void RewardBardge::PlayPopAnimation(std::string label) {
  if (mPopup) mPopup->PlayAnimation(label.c_str(), FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END, 0);
}

// Without a popup node this is false, so the two transition states pass on at the next Update
// instead of waiting forever.
bool RewardBardge::IsPlayingAnim() { return mPopup && mPopup->IsPlaying(); }

// ---- RewardBardgeManager ----------------------------------------------------

RewardBardgeManager::RewardBardgeManager() : RewardBardgeManager(UIManager::instance()) {}

RewardBardgeManager::RewardBardgeManager(UIManager& ui) : mUI(ui) {
  std::string key;
  const std::string book = Vireo::WqEngine::instance()->getBookName();
  BookAppConfig::BuildBookConfigPath(key, "BadgeIconIdleTime", book);
  mIdleTime = 1.0f;
  BookAppConfig::GetValue(gConfigFile.findPropertyNodeFrom(key.c_str(), nullptr, true), mIdleTime);
  mPage = mUI.CreateRewardBardgeUI(kPageName, "HUD_Reward.flx", "Scene 1", "HUD_Reward.lua", false);
  if (!mPage) {
    // Popups asked for later are still queued; nothing is shown.
    GE_TRACE(kTraceFile, "RewardBardgeManager: the popup page did not load; reward popups are off");
    return;
  }
  mPage->AddToRenderer(true);
  mPage->SetVisible(false);
}

RewardBardgeManager::~RewardBardgeManager() {
  if (mPage) mUI.RemoveUI(kPageName);
}

int RewardBardgeManager::ShowRewardPage(const char* title, const char* text, RewardType type) {
  if (!mPage) return 0;  // inactive: nothing would ever take the record
  mQueue.push_back(RewardContent{text ? text : "", title ? title : "", type});
  ShowRewardPageStart();
  return 0;
}

// A running cycle needs no start, because it returns to kNext after each popup and takes the next
// record there; restarting it would cut off the popup on screen. kHide counts as stopped, since it
// no longer looks at the queue.
void RewardBardgeManager::ShowRewardPageStart() {
  if (mState == kIdle || mState == kHide) GoToState(kNext);
}

void RewardBardgeManager::OnNotifyPress(void*, bool& handled) {
  handled = true;
  // Pushes the display time past an ordinary idle time: with the default 1.0 the next Update in
  // kOnScreen slides the popup back. A press during the slide-in has no effect, as entering
  // kOnScreen sets the time to zero.
  mElapsed += 800.0f;
}

void RewardBardgeManager::GoToState(RewardState state) {
  mState = state;
  OnEnter(state);
}

void RewardBardgeManager::OnEnter(RewardState state) {
  if (!mPage) return;
  switch (state) {
    case kNext:
      // Back in front of the current page.
      mPage->RemoveFromRender();
      mPage->AddToRenderer(true);
      mPage->SetVisible(true);
      break;
    case kTransitionIn:
      // The queue must not be empty here, which Update checks before it enters this state. The
      // record is passed by reference, so it may be popped only after it has been shown.
      ShowRewardPage(mQueue.front());
      mQueue.pop_front();
      break;
    case kOnScreen: mElapsed = 0.0f; break;
    case kTransitionBack: mPage->PlayPopAnimation("BardgeTransBack"); break;
    case kHide: mPage->SetVisible(false); break;
    case kIdle: break;
  }
}

void RewardBardgeManager::ShowRewardPage(const RewardContent& record) {
  mPage->SetVisible(true);
  mPage->PlayPopAnimation("BardgeTransIn");
  // Other kinds slide in silently and leave the text fields as they were.
  if (record.type != 0) return;
  mPage->SetupRewardInfo(record);
  PlayAlert();
}

void RewardBardgeManager::PlayAlert() {
  ISSnd_PlaySequence("UI_HUD_Icon_BadgeAlert_BadgeAlert", 0, -1, 1, 0, nullptr, false, nullptr, nullptr);
}

// Makes at most one state change per call. With an idle time of 1.0 and steps of 0.25, a popup
// leaves kOnScreen on the fourth update there.
void RewardBardgeManager::Update(float dt) {
  if (!mPage) return;
  switch (mState) {
    case kIdle: break;
    case kNext: GoToState(mQueue.empty() ? kHide : kTransitionIn); break;
    case kTransitionIn:
      if (!mPage->IsPlayingAnim()) GoToState(kOnScreen);
      break;
    case kOnScreen:
      mElapsed += dt;
      if (mElapsed >= mIdleTime) GoToState(kTransitionBack);
      break;
    case kTransitionBack:
      if (!mPage->IsPlayingAnim()) GoToState(kNext);
      break;
    case kHide: mState = kIdle; break;
  }
}
