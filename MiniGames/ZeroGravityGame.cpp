/*
 * Runs a catching game in which objects fall from the top of the scene and the player slides a
 * hand under them. Init finds the nodes and starts a run; each update then steps the effects, the
 * clock, the hand and the objects, in that order. ShowFloatObject sends objects down,
 * FloatObjectsUpdate moves them and passes hits to catchObject, and takeBack returns them to the
 * top. They share FloatObject::ShowCount, which has to match the number of objects marked shown.
 */
#include "MiniGames/ZeroGravityGame.h"

#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "GEBase/Math/FloatHack.h"
#include "GEBase/System.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace minigame;

namespace zgg {

namespace {

struct ObjectInfo {
  const char* name;
  int kind;
  int group;  // 0: counts nothing
};
// The group picks both the scene names and the counter: Beverage, group 2, uses the Required2
// digits and mScores[1].
const ObjectInfo kObjects[ZeroGravityGame::kObjectCount] = {
    {"Beverage", FLOAT_COUNTED, 2}, {"Chocolate_Beans", FLOAT_COUNTED, 1}, {"Fork", FLOAT_COUNTED, 3},
    {"Peanuts", FLOAT_COUNTED, 1},  {"Sandwich", FLOAT_COUNTED, 1},        {"Spoon", FLOAT_COUNTED, 3},
    {"Straw", FLOAT_COUNTED, 3},    {"Bearing", FLOAT_WRONG, 0},          {"Flashlight", FLOAT_WRONG, 0},
    {"Screwdriver", FLOAT_WRONG, 0}, {"Star", FLOAT_BONUS, 0},
};

// The value the page script hears for a catch of each group.
int correctValue(int group) { return group == 1 ? 0 : group == 2 ? 1 : 3; }

// Minus the object height, so a waiting object has its lower edge at y 0.
constexpr float kStartY = -73.0f;
constexpr float kObjectHeight = 73.0f;
constexpr float kObjectWidth = 113.0f;
constexpr float kHandWidth = 315.0f;
constexpr float kScreenBottom = 272.0f;
constexpr float kHandMinX = -80.0f, kHandMaxX = 245.0f;

// Gives 15 to 34, lowered by one each time the clock ticks. A star may go only below 0, so a value
// of 15 holds it back for 16 ticks.
int newStarCooldown() { return std::rand() % 20 + 15; }

// A world position for the effects' targets: the node's world origin.
FlashNode::Vector targetPosition(FlashNode* node) {
  return node ? node->GetWorldPostion() : FlashNode::Vector{0.0f, 0.0f};
}

}  // namespace

int FloatObject::ShowCount = 0;

FloatObject::FloatObject(FlashAnimatedElement* n, int k) : node(n), kind(k) { std::srand(sys::getTimeMS()); }

// Picks one of five columns, at x 6, 96, 186, 276 or 366.
void FloatObject::InitPos() { moveTo(node, (float)((std::rand() % 5) * 90 + 6), kStartY); }

// --- Score

void Score::Setup(FlashGroupNode* root, int group) {
  char name[32];
  std::snprintf(name, sizeof name, "Required%d_sn_1", group);
  ones = findAnim(root, name, true);
  std::snprintf(name, sizeof name, "Required%d_sn_10", group);
  tens = findAnim(root, name, true);
  std::snprintf(name, sizeof name, "The_diagram_marks_%d", group);
  marks = findAnim(root, name, true);
  countBg = findNode(marks, "Count_BG", false);
  std::snprintf(name, sizeof name, "UI_SFX_%d", group);
  effect = findAnim(root, name, true);
  play(ones, "0");
  play(tens, "0");
  play(marks, "Normal");
  // Tinted until the first catch, when Add sets the blend colour to full white.
  if (countBg) countBg->SetBlendColor(0.15f, 0.25f, 0.25f, 1.0f);
  count = 0;
}

void Score::Reset() {
  count = 0;
  play(ones, "0");
  play(tens, "0");
}

// The first catch lights the background and the tenth colours the marks. On that tenth catch count
// goes from 9 to 10, so the digits play "0" and "1".
void Score::Add() {
  const int was = count++;
  if (was == 0 && countBg) countBg->SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
  if (was == 9) play(marks, "Colored");
  playNumberLabel(ones, count % 10);
  if (tens) playNumberLabel(tens, count / 10);
}

// --- AnswerVFX

void AnswerVFX::Setup(FlashGroupNode* root) {
  right = findAnim(root, "R_SFX", true);
  star = findAnim(root, "S_SFX", true);
  time = findGroup(root, "Time", true);
  timeBg = findNode(time, "Time_bg", false);
  timeEffect = findAnim(root, "UI_SFX_4", true);
  show(right, false);
  show(star, false);
  rightActive = starActive = false;
  target = nullptr;
}

// Starts an effect at the caught object and aims it at the counter's background or the time
// background at 500 units a second. With dx 300 and dy -400 the length is about 500, the velocity
// about (300, -400), and the skew 1.57 - acos(0.6), about 0.64.
void AnswerVFX::Enable(AnswerVFX_TYPE type, FlashNode::Vector position, Score* counter) {
  FlashAnimatedElement* effect;
  FlashNode::Vector to;
  if (type == ANSWER_VFX_RIGHT) {
    position.x += 56;
    position.y += 36;
    target = counter;
    effect = right;
    to = targetPosition(counter ? counter->countBg : nullptr);
  } else {
    position.x += 25;
    position.y += 25;
    effect = star;
    to = targetPosition(timeBg);
  }
  if (!effect) return;
  effect->SetPosition(position);
  show(effect, true);
  effect->PlayAnimation(FLASH_LOOP, FLASH_CHILD_STOP_AT_END);
  const float dx = to.x - position.x, dy = to.y - position.y;
  const float length = FloatHack::FastSqrt1(dx * dx + dy * dy);
  float vx = 0, vy = 0, skew = 0;
  if (length > 0.0f) {
    vx = dx / length * 500.0f;
    vy = dy / length * 500.0f;
    // The approximate root can make the cosine pass 1 by a hair.
    float c = dx / length;
    c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
    skew = 1.57f - std::acos(c);
  }
  effect->SetSkew(skew, skew);
  if (type == ANSWER_VFX_RIGHT) {
    rightVelX = vx;
    rightVelY = vy;
    rightActive = true;
  } else {
    starVelX = vx;
    starVelY = vy;
    starActive = true;
  }
}

void AnswerVFX::Update(float dt) {
  if (rightActive && right) {
    right->UpdatePosition(rightVelX * dt, rightVelY * dt);
    FlashNode* bg = target ? target->countBg : nullptr;
    // The path is straight, so passing the target's height counts as arrival and x needs no test.
    // Without a background there is nothing to reach, and the flight ends at once.
    if (!bg || right->GetPosition().y < targetPosition(bg).y) {
      if (target && target->effect) target->effect->PlayAnimation(FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
      Disable(ANSWER_VFX_RIGHT);
    }
  }
  if (starActive && star) {
    star->UpdatePosition(starVelX * dt, starVelY * dt);
    if (!timeBg || star->GetPosition().y < targetPosition(timeBg).y) {
      if (timeEffect) timeEffect->PlayAnimation(FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
      Disable(ANSWER_VFX_STAR);
    }
  }
}

void AnswerVFX::Disable(AnswerVFX_TYPE type) {
  FlashAnimatedElement* effect = type == ANSWER_VFX_RIGHT ? right : star;
  show(effect, false);
  if (effect) effect->Stop();
  (type == ANSWER_VFX_RIGHT ? rightActive : starActive) = false;
}

bool FindInArray(int* values, int& value) {
  // The parameter is a reference, so a caller passing 5 finds 2 in its variable afterwards. The
  // array must hold at least four values.
  if (value == 5) value = 2;
  for (int i = 0; i < 4; ++i)
    if (values[i] == value) return true;
  return false;
}

// --- ZeroGravityGame

ZeroGravityGame::ZeroGravityGame(const ParamMap& params, void* scene)
    : IMiniGameBase(params), mScene(static_cast<FlashGroupNode*>(scene)), mStarCooldown(newStarCooldown()) {}

ZeroGravityGame::~ZeroGravityGame() {
  for (FloatObject* o : mObjects) delete o;
  // The objects of this game are gone, so none is on its way down.
  FloatObject::ShowCount = 0;
}

int ZeroGravityGame::enter() {
  if (mScene) {
    Init();
    sendSpreadEvent("InGame", 0);
  }
  return 0;
}

// Serves both the first start and a replay, so it has to undo whatever an earlier run left in the
// objects and counters.
void ZeroGravityGame::Init() {
  if (!mScene) return;
  mCountdown.attach(mScene);
  for (FloatObject* o : mObjects) delete o;
  mObjects.clear();
  mSecondsLeft = kGameSeconds;
  mTimeUp = false;
  mAllCollected = false;
  // This pointed at one of the objects just deleted, and ShowFloatObject would read it.
  mLast = nullptr;
  FloatObject::ShowCount = 0;
  for (const ObjectInfo& info : kObjects) {
    FloatObject* o = new FloatObject(findAnim(mScene, info.name, false), info.kind);
    // On a replay this also lifts a node that was still falling back above the screen.
    o->InitPos();
    if (info.group > 0) {
      o->counted = true;
      const std::string count = std::string(info.name) + "_Count";
      o->countNode = findAnim(mScene, count.c_str(), true);
      if (o->countNode) o->countNode->PlayAnimation(FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
      char name[32];
      std::snprintf(name, sizeof name, "Required%d_sn_1", info.group);
      o->ones = findAnim(mScene, name, true);
      std::snprintf(name, sizeof name, "Required%d_sn_10", info.group);
      o->tens = findAnim(mScene, name, true);
      play(o->ones, "0");
      play(o->tens, "0");
      o->counterIndex = info.group - 1;
    }
    mObjects.push_back(o);
  }
  mBg = findNode(mScene, "BG", false);
  mHand = findAnim(mScene, "Hand", false);
  moveTo(mHand, 293.0f, 342.0f);
  mVfx.Setup(mScene);
  for (int g = 0; g < 3; ++g) mScores[g].Setup(mScene, g + 1);
  mSecUnit = findAnim(mScene, "Time_sec_unit", true);
  mSecDecade = findAnim(mScene, "Time_sec_decade", true);
  mMinUnit = findAnim(mScene, "Time_min_unit", true);
  mMinDecade = findAnim(mScene, "Time_min_decade", true);
  play(mMinDecade, "0");
  mIntro = findAnim(mScene, "321go", false);
}

int ZeroGravityGame::exit() {
  sendSpreadEvent("OutGame", mAllCollected ? 1 : 0);
  mGameOver = true;
  return 0;
}

// 125 seconds play "2", "0" and "5". The tens of minutes keep the "0" that Init gave them.
void ZeroGravityGame::showTime() {
  playNumberLabel(mMinUnit, mSecondsLeft / 60);
  playNumberLabel(mSecDecade, mSecondsLeft % 60 / 10);
  playNumberLabel(mSecUnit, mSecondsLeft % 60 % 10);
}

int ZeroGravityGame::update(float dt) {
  if (mGameOver || isPlaying(mIntro)) return 0;
  // Comes before the time check so that an effect in flight can still finish after the seconds
  // have run out.
  mVfx.Update(dt);
  if (mSecondsLeft <= 0) {
    mTimeUp = true;
    return 0;
  }
  const int whole = (int)sys::getTime();
  if (!mTimecheckSet) {
    mTimecheckSet = true;
    mTimecheck = whole;
  }
  bool reachedZero = false;
  // The clock counts changes of the whole system second instead of adding up dt. The first call
  // only records the second, and a jump from 10 to 13 takes off one second, not three.
  if (whole != mTimecheck) {
    --mSecondsLeft;
    --mStarCooldown;
    mTimecheck = whole;
    showTime();
    reachedZero = mSecondsLeft <= 0;
  }
  if (mHandState == 0) {
    // The hand rises 2 units per update, and keys and catches count only from state 2. Without a
    // hand node that state is entered at once, and mHandTargetX stands in for its position.
    if (!mHand || mHand->GetPosition().y <= mHandTargetY) {
      mHandState = 2;
      mHandTargetX = 83.0f;
      mHandTargetY = 202.0f;
    } else {
      mHand->SetPosition(83.0f, mHand->GetPosition().y - 2.0f);
    }
  } else if (mHandState == 2 && mHand) {
    const FlashNode::Vector& p = mHand->GetPosition();
    if (std::fabs(p.x - mHandTargetX) > FLT_EPSILON || std::fabs(p.y - mHandTargetY) > FLT_EPSILON)
      mHand->SetPosition(mHandTargetX, mHandTargetY);
  }
  mCountdown.tick(dt);
  if (reachedZero) sendSpreadEvent("TimeUp", mAllCollected ? 1 : 0);
  ShowFloatObject();
  FloatObjectsUpdate();
  if (mBg) {
    if (!mBgPosSet) {
      mBgPosSet = true;
      mBgPos = mBg->GetPosition();
    }
    // The background drifts 0.05 per update and turns round past 20 and below 0, so one way takes
    // about 400 updates.
    if (mBgPos.y > 20) mBgMoveDir = -1.0f;
    if (mBgPos.y < 0) mBgMoveDir = 1.0f;
    mBgPos.y += mBgMoveDir * 0.05f;
    mBg->SetPosition(mBgPos);
  }
  return 0;
}

// Makes one random pick per update; a pick that fails a check is dropped, and the next update
// tries again.
void ZeroGravityGame::ShowFloatObject() {
  if (FloatObject::ShowCount >= kMaxFalling || mObjects.empty()) return;
  FloatObject* o = mObjects[(size_t)(std::rand() % (int)mObjects.size())];
  // An object the scene lacks is never sent.
  if (!o->node) return;
  if (mLast) {
    if (o->shown) return;
    // Waiting objects stand at y -73, so the last one sent must have fallen to about -23 before
    // another follows.
    if ((int)(mLast->y() - o->y()) < 50) return;
  }
  if (o->kind == FLOAT_BONUS) {
    // Held back until the cool-down has run out, the first object included.
    if (mStarCooldown >= 0) return;
    mStarCooldown = newStarCooldown();
  }
  // Clears the "Catch" label that an earlier catch may have left on the node.
  if (o->kind == FLOAT_WRONG) play(o->node, "Normal");
  o->shown = true;
  o->InitPos();
  mLast = o;
  ++FloatObject::ShowCount;
}

// Ends a fall, caught or missed, and readies the object for its next one. Call it only for a shown
// object: a second call would lower ShowCount again and let more than kMaxFalling fall.
void ZeroGravityGame::takeBack(FloatObject* o) {
  o->shown = false;
  o->speed = 0.5f;
  o->caught = false;
  --FloatObject::ShowCount;
  o->InitPos();
}

void ZeroGravityGame::catchObject(FloatObject* o) {
  // Copied first, because takeBack moves the object back to the top.
  const FlashNode::Vector at{o->x(), o->y()};
  if (o->kind == FLOAT_WRONG) {
    // A caught wrong object stays in the hand while "Catch" plays and meets the hit test again on
    // each update; this check keeps the event from repeating.
    if (!isPlaying(o->node)) {
      sendSpreadEvent("Wrong", 0);
      play(o->node, "Catch");
      // A wrong catch slows the other objects to the starting speed too.
      for (FloatObject* other : mObjects) other->speed = 0.5f;
    }
  } else if (o->kind == FLOAT_BONUS) {
    mVfx.Enable(ANSWER_VFX_STAR, at, nullptr);
    sendSpreadEvent("Bonus", 0);
    mSecondsLeft += kStarSeconds;
  } else if (o->counterIndex >= 0 && o->counterIndex < 3) {
    Score& counter = mScores[o->counterIndex];
    mVfx.Enable(ANSWER_VFX_RIGHT, at, &counter);
    counter.Add();
    // Counter indexes 0, 1 and 2 are sent as 0, 1 and 3.
    const int value = correctValue(o->counterIndex + 1);
    // Goes out once per run, at the first catch that leaves all three counters above zero, and
    // ahead of that catch's "Correct".
    if (!mAllCollected && mScores[0].count > 0 && mScores[1].count > 0 && mScores[2].count > 0) {
      sendSpreadEvent("CollectAll", value);
      mAllCollected = true;
    }
    sendSpreadEvent("Correct", value);
  }
  o->speed = 0.0f;
  o->caught = true;
  // A wrong object waits for its animation instead; FloatObjectsUpdate takes it back when that
  // ends.
  if (o->kind != FLOAT_WRONG) takeBack(o);
}

void ZeroGravityGame::FloatObjectsUpdate() {
  for (FloatObject* o : mObjects) {
    if (!o->shown) continue;
    if (!o->caught) {
      // The top speed rises as time runs out. With 90 seconds left it is 2.0 per update,
      // approached in steps of 0.01, so an object starting at 0.5 needs about 150 updates.
      const float limit = (290.0f - (float)mSecondsLeft) / 100.0f;
      if (o->speed < limit) o->speed += limit / 200.0f;
      else o->speed = limit;
    }
    // Has to come before the hit test, or the finished object, still in the hand, would be caught
    // anew.
    if (o->caught && o->kind == FLOAT_WRONG && !isPlaying(o->node)) {
      takeBack(o);
      continue;
    }
    bool caughtNow = false;
    if (mHandState == 2) {
      const float handX = mHand ? mHand->GetPosition().x : mHandTargetX;
      const float bottom = o->y() + kObjectHeight;
      // The lower edge must be in an 8-unit band, which a fall of about 2.9 per update at most
      // cannot skip, and the hand must cover the object's full width. A hand at x 83 reaches to
      // 398, so it catches the columns at 96, 186 and 276 but not 6 or 366.
      if (bottom >= 250.0f && bottom <= 258.0f && handX <= o->x() && handX + kHandWidth >= o->x() + kObjectWidth) {
        catchObject(o);
        caughtNow = true;
      }
    }
    if (!caughtNow && o->shown && o->y() >= kScreenBottom) takeBack(o);
    // Testing shown again keeps an object just taken back at its waiting height.
    if (o->shown && o->node) o->node->UpdatePosition(0.0f, o->speed);
  }
}

// Both ends still cover the outer columns: at -80 the hand reaches 235, past the first object's
// 119, and at 245 it starts left of the last one's 366.
void ZeroGravityGame::moveHandTo(float x) { mHandTargetX = std::min(std::max(x, kHandMinX), kHandMaxX); }

bool ZeroGravityGame::ProcessInputs(const InputMessage& msg) {
  // Keys change only the target; the next update puts the hand there.
  if (msg.type == IMT_KeyHeld) {
    if (mHandState == 2) {
      // The game's two keys: 2 moves the hand left, 1 right.
      if (msg.keys == 2) moveHandTo(mHandTargetX - 4.0f);
      else if (msg.keys == 1) moveHandTo(mHandTargetX + 4.0f);
    }
    return true;
  }
  if ((msg.type != IMT_TouchDown && msg.type != IMT_TouchUp) || !mScene) return true;
  FlashNode* node = mScene->PickNode(FlashNode::Vector{(float)msg.pos.x, (float)msg.pos.y});
  if (!node) return true;
  FlashAnimatedElement* button = dynamic_cast<FlashAnimatedElement*>(node);
  const std::string& name = node->GetName();
  if (msg.type == IMT_TouchDown) {
    if (name == "Close") {
      play(button, "Pressed");
      exit();
    } else if (name == "replay" && !isPlaying(mIntro)) {
      play(button, "Pressed");
      Init();
      // Follows Init, which looks mIntro up again. While it plays, update returns early, so the
      // new run stands still until it ends.
      if (mIntro) mIntro->PlayAnimation(FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
      sendSpreadEvent("Replay", 0);
    }
  } else if (name == "Close" || name == "replay") {
    play(button, "Normal");
  }
  return true;
}

}  // namespace zgg
