#pragma once
// The zero-gravity game ("ZeroGravity"): eleven objects drift down the
// screen one after another and the child moves a hand left and right with
// two keys to catch them. Seven count toward three groups shown in the HUD,
// three are wrong catches that slow everything down, and a star adds time.
// A game lasts 60 seconds. All visuals are nodes of the page's scene; the
// page script hears the spread events.
#include "FlashRender/Core/SceneGraph/FlashNode.h"
#include "MiniGames/MiniGameBase.h"
#include "MiniGames/SceneLinks.h"

#include <vector>

class FlashAnimatedElement;
class FlashGroupNode;

namespace zgg {

enum FloatObjectKind : int { FLOAT_COUNTED = 0, FLOAT_WRONG = 1, FLOAT_BONUS = 2 };

// One drifting object: its sprite and how it falls.
class FloatObject {
public:
  // Reseeds the standard generator from the clock, as every object does.
  FloatObject(FlashAnimatedElement* node, int kind);
  virtual ~FloatObject() = default;

  // Somewhere along the top, just above the screen.
  void InitPos();
  float x() const { return node ? node->GetPosition().x : 0.0f; }
  float y() const { return node ? node->GetPosition().y : 0.0f; }

  FlashAnimatedElement* node;
  float speed = 0.5f;
  int kind;
  bool shown = false;
  bool caught = false;
  bool counted = false;
  FlashAnimatedElement* countNode = nullptr;
  FlashAnimatedElement* ones = nullptr;
  FlashAnimatedElement* tens = nullptr;
  int counterIndex = -1;

  // Objects on their way down.
  static int ShowCount;
};

// One HUD counter of a group (1..3).
class Score {
public:
  void Setup(FlashGroupNode* root, int group);
  void Reset();
  void Add();

  int count = 0;
  FlashAnimatedElement* ones = nullptr;
  FlashAnimatedElement* tens = nullptr;
  FlashNode* countBg = nullptr;
  FlashAnimatedElement* effect = nullptr;
  FlashAnimatedElement* marks = nullptr;
};

enum AnswerVFX_TYPE : int { ANSWER_VFX_RIGHT = 0, ANSWER_VFX_STAR = 1 };

// The effects that fly from a caught object to its counter or to the clock.
class AnswerVFX {
public:
  void Setup(FlashGroupNode* root);
  void Enable(AnswerVFX_TYPE type, FlashNode::Vector position, Score* counter);
  void Update(float dt);
  void Disable(AnswerVFX_TYPE type);

  FlashAnimatedElement* right = nullptr;
  FlashAnimatedElement* star = nullptr;
  FlashGroupNode* time = nullptr;
  FlashNode* timeBg = nullptr;
  FlashAnimatedElement* timeEffect = nullptr;
  Score* target = nullptr;
  float rightVelX = 0, rightVelY = 0;
  float starVelX = 0, starVelY = 0;
  bool rightActive = false, starActive = false;
};

// A value of 5 counts as 2; true when it is one of the four values.
bool FindInArray(int* values, int& value);

class ZeroGravityGame : public IMiniGameBase {
public:
  static constexpr int kGameSeconds = 60;
  static constexpr int kObjectCount = 11;
  static constexpr int kMaxFalling = 5;
  static constexpr int kStarSeconds = 11;

  // scene: the page's scene root node (a FlashGroupNode), kept, not owned.
  ZeroGravityGame(const ParamMap& params, void* scene);
  ~ZeroGravityGame() override;

  int enter() override;
  int exit() override;
  int update(float dt) override;
  bool isMiniGameOver() override { return mGameOver; }
  // Keys move the hand; "Close" ends the game, "replay" sets it up again.
  bool ProcessInputs(const InputMessage& msg) override;
  // Everything set up afresh: objects, counters, clock digits, 60 seconds.
  void Init() override;
  virtual int render() { return 0; }
  void FloatObjectsUpdate();
  void ShowFloatObject();

  // For the tests.
  const std::vector<FloatObject*>& objects() const { return mObjects; }
  int secondsLeft() const { return mSecondsLeft; }
  void setSecondsLeft(int s) { mSecondsLeft = s; }
  int handState() const { return mHandState; }
  float handTargetX() const { return mHandTargetX; }
  bool allCollected() const { return mAllCollected; }
  bool timeUp() const { return mTimeUp; }
  int starCooldown() const { return mStarCooldown; }
  void setStarCooldown(int s) { mStarCooldown = s; }
  const Score& score(int group) const { return mScores[group - 1]; }
  const AnswerVFX& effects() const { return mVfx; }
  FloatObject* lastSent() const { return mLast; }
  float countdownSeconds() const { return mCountdown.seconds(); }

private:
  void takeBack(FloatObject* o);
  void catchObject(FloatObject* o);
  void showTime();
  // The hand's target x, kept within the hand's bounds.
  void moveHandTo(float x);

  bool mGameOver = false;
  FlashGroupNode* mScene;
  minigame::CountdownText mCountdown;
  FlashAnimatedElement* mHand = nullptr;
  int mHandState = 0;
  float mHandTargetX = 83.0f, mHandTargetY = 202.0f;
  std::vector<FloatObject*> mObjects;
  FloatObject* mLast = nullptr;
  FlashAnimatedElement* mIntro = nullptr;  // "321go"
  FlashNode* mBg = nullptr;
  FlashAnimatedElement* mSecUnit = nullptr;
  FlashAnimatedElement* mSecDecade = nullptr;
  FlashAnimatedElement* mMinUnit = nullptr;
  FlashAnimatedElement* mMinDecade = nullptr;
  int mSecondsLeft = kGameSeconds;
  int mGroupIndex[7] = {0, 1, 2, 3, 4, 5, 6};
  bool mAllCollected = false;
  bool mTimeUp = false;
  AnswerVFX mVfx;
  Score mScores[3];
  int mStarCooldown;
  // The clock's whole second at the last tick, and the drifting background.
  bool mTimecheckSet = false;
  int mTimecheck = 0;
  bool mBgPosSet = false;
  FlashNode::Vector mBgPos{0.0f, 0.0f};
  float mBgMoveDir = 1.0f;
};

}  // namespace zgg
