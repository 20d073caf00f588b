#pragma once
// Reward popups: a badge earned or a reading level gained slides in on the
// page "REWARDBARDGE_UI", stays a configured time, slides back, and the next
// queued one follows. The page is drawn beside the current UI page and never
// becomes current, so it takes no input.
#include "GEBase/Singleton.h"
#include "UI/UIPage.h"

#include <deque>
#include <string>

class FlashAnimatedElement;
class TextNode;
class UIManager;

// 0 is the only kind the book passes; only it fills the texts and sounds.
using RewardType = int;

// The strings are not copied: they stay valid until the popup has shown.
// The texts are copies: a badge's title and description come from the
// configuration and outlive no call.
struct RewardContent {
  std::string text;
  std::string title;
  RewardType type = 0;
};

class RewardBardge : public UIPage {
public:
  ~RewardBardge() override = default;
  void PlayPopAnimation(std::string label) override;
  bool IsPlayingAnim() override;
  // Binds the popup and its two text fields by child position.
  void InitUIControls() override;
  void SetupRewardInfo(const RewardContent& record);
  TextNode* GetTitleField() const { return mTitleField; }
  TextNode* GetTextField() const { return mTextField; }

private:
  FlashAnimatedElement* mPopup = nullptr;
  TextNode* mTitleField = nullptr;
  TextNode* mTextField = nullptr;
};

class RewardBardgeManager : public Singleton<RewardBardgeManager, Tag_Singleton_Manual> {
public:
  enum RewardState : int {
    kIdle = 0,
    kNext = 1,
    kTransitionIn = 2,
    kOnScreen = 3,
    kTransitionBack = 4,
    kHide = 5,
  };

  // Creates (or finds) the popup page in the UI manager.
  RewardBardgeManager();
  explicit RewardBardgeManager(UIManager& ui);
  virtual ~RewardBardgeManager();

  // Queues a popup and starts the cycle when it is not running; always 0.
  int ShowRewardPage(const char* title, const char* text, RewardType type);
  void ShowRewardPageStart();
  void ShowRewardPageEnd() { GoToState(kHide); }
  // True while records wait (the one on screen has left the queue).
  bool IsShowingRewardPage() const { return !mQueue.empty(); }
  void OnNotifyPress(void* sender, bool& handled);
  void Update(float dt);
  void GoToState(RewardState state);

  RewardState GetState() const { return mState; }
  float GetIdleTime() const { return mIdleTime; }
  RewardBardge* GetPage() const { return mPage; }

protected:
  // The alert cue at a popup's start.
  virtual void PlayAlert();

private:
  void OnEnter(RewardState state);
  void ShowRewardPage(const RewardContent& record);

  UIManager& mUI;
  std::deque<RewardContent> mQueue;
  RewardBardge* mPage = nullptr;
  float mIdleTime = 1.0f;
  float mElapsed = 0.0f;
  RewardState mState = kIdle;
};
