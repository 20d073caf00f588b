/*
 * Runs a grid puzzle in which the player fills a row of step slots with directions and sends a
 * robot along them to a goal cell, collecting stones on the way. Touches go through ProcessInputs
 * to the handlers, which change mSteps; Robot::SetTrack turns those into target cells, and Go
 * starts the walk. Each update then lets the robot finish its clip, take one queued state or walk
 * a little, and afterwards advances the clock. Robot and Game call each other: the robot reads the
 * map and reports arrivals, blocked steps and the win, and the game reads the robot's step to
 * reset the menu. Scene nodes are found by name, so those names tie this code to the scene.
 */
#include "MiniGames/RobotPuzzle.h"

#include "FlashRender/Core/SceneGraph/FlashGroupNode.h"
#include "FlashRender/DataTypes/AnimatedElements/FlashAnimatedElement.h"
#include "GEBase/Math/FloatHack.h"
#include "GEBase/System.h"
#include "GEBase/Trace.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "MiniGames/SceneLinks.h"

#include <cmath>
#include <cstdio>

using namespace minigame;

namespace robotgrid {
// Scene position of a cell's object. The robot's offsets below are 20 units larger on both axes
// for the same cell, so the two pairs are not interchangeable.
float objectX(double col) { return (float)(col * kCell + 28 + 2.85); }
float objectY(double row) { return (float)(row * kCell + 24 + 2.85); }
float robotX(double col) { return (float)(col * kCell + 22.85 + 28); }
float robotY(double row) { return (float)(row * kCell + 22.85 + 24); }
}  // namespace robotgrid

using namespace robotgrid;

namespace {

const char* const kSource = "MiniGames/RobotPuzzle.cpp";
// Random draws one object may take to find a free cell before it is left out.
constexpr int kMaxPlacementTries = 1000;
// An unset track point lies far below the screen.
constexpr float kUnsetRow = 500.0f;

// Adds to the flags already set instead of replacing them; a missing node is accepted.
void addIgnoreFlags(FlashNode* node, int flags) {
  if (node) node->SetAnimationIgnoreFlag(node->GetAnimationIgnoreFlag() | flags);
}

// Turn from the current facing to the wanted one: 0 none, 1 quarter turn
// counter-clockwise, 2 clockwise, 3 half turn.
int turnKind(int from, int to) {
  if (from < FACE_LEFT || from > FACE_DOWN || to < FACE_LEFT || to > FACE_DOWN || from == to) return 0;
  // Adding 4 keeps the remainder from going negative. From up to left the difference is -1, which
  // becomes 3 and so a counter-clockwise quarter turn; from right to down it is 1, a clockwise
  // one.
  const int clockwise = (to - from + 4) % 4;  // facings run clockwise: left, up, right, down
  return clockwise == 1 ? 2 : clockwise == 2 ? 3 : 1;
}

// Kinds other than 1 and 2 get the half turn, so the caller has to sort out kind 0 first. The
// strings are animation labels, and their spelling has to agree with the animation data.
const char* turnAnimation(int kind) {
  return kind == 1 ? "Trun Left" : kind == 2 ? "Trun Right" : "Trun Around";
}

// Radians, positive for clockwise. The half turn is exactly two of the rounded quarter turns, so
// different ways of reaching a facing add up alike.
float turnAngle(int kind) { return kind == 1 ? -1.57f : kind == 2 ? 1.57f : kind == 3 ? 3.14f : 0.0f; }

}  // namespace

// --- Robot

Robot::Robot(FlashGroupNode* scene, Game* game) : mScene(scene), mGame(game) { Init(); }

// Runs from the constructor while the Game that owns this robot is still being built, so nothing
// here may call into mGame.
void Robot::Init() {
  mNode = findNode(mScene, "robot", false);
  mAnim = findAnim(dynamic_cast<FlashGroupNode*>(mNode), "Layer 1", false);
  FlashGroupNode* track = findGroup(mScene, "track", false);
  for (int i = 0; i < kSteps; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "box%d", i + 1);
    mMarkers[i] = findNode(track, name, false);
  }
  mCol = kStartColumn;
  mRow = kStartRow;
  moveTo(mNode, robotX(mCol), robotY(mRow));
  // Seconds for one cell; walk turns it into a distance per update.
  mSpeed = 0.3f;
  // -1 means that no step is blocked; otherwise this holds the index of the step that failed.
  mBlocked = -1;
  mStep = 0;
  mMoving = false;
  for (Point& p : mTrack) p = Point{0, 0};
  playAnim("NORMAL");
}

void Robot::Reset() {
  mCol = kStartColumn;
  mRow = kStartRow;
  moveTo(mNode, robotX(mCol), robotY(mRow));
  mBlocked = -1;
  for (Point& p : mTrack) p = Point{0, 0};
  mStep = 0;
  playAnim("NORMAL");
  ClearTrack();
  // Brings the angle back to that of facing right, and has to come before mFacing is overwritten.
  // After a turn to up the angle is -1.57 and returns to 0; after a half turn to left it goes from
  // 3.14 to 6.28, about one full circle.
  if (mFacing == FACE_UP) mAngle += 1.57f;
  else if (mFacing == FACE_DOWN) mAngle -= 1.57f;
  else if (mFacing == FACE_LEFT) mAngle += 3.14f;
  applySkew();
  mFacing = FACE_RIGHT;
  // A state queued by the last run (a stone or a hit) belongs to it.
  mQueue.clear();
  mState = ROBOT_NORMAL;
  sendSpreadEvent("StopWalk", 0);
  mMoving = false;
}

// Follows the directions from the robot's present cell. Right, right, down from (c, r) gives (c+1,
// r), (c+2, r), (c+2, r+1). Cells outside the grid are stored as they come; walk tests them when
// the robot gets there.
void Robot::SetTrack(const int steps[kSteps]) {
  mCursorCol = (float)mCol;
  mCursorRow = (float)mRow;
  for (int i = 0; i < kSteps; ++i) {
    switch (steps[i]) {
      case STEP_LEFT: mCursorCol -= 1; break;
      case STEP_RIGHT: mCursorCol += 1; break;
      case STEP_UP: mCursorRow -= 1; break;
      case STEP_DOWN: mCursorRow += 1; break;
      // The continue belongs to the for loop: an unset slot leaves the cursor where it is, so
      // later directions carry on from the last chosen cell.
      default: mTrack[i] = Point{0, kUnsetRow}; continue;
    }
    mTrack[i] = Point{mCursorCol, mCursorRow};
  }
  for (int i = 0; i < kSteps; ++i) {
    addIgnoreFlags(mMarkers[i], FLASH_IGNORE_ANIMATION);
    moveTo(mMarkers[i], robotX(mTrack[i].col), robotY(mTrack[i].row));
  }
}

// Moves only the markers out of sight. mTrack stays as it is, which lets OnGo call this right
// after Move while the walk still needs the targets.
void Robot::ClearTrack() {
  for (FlashNode* marker : mMarkers) moveTo(marker, 0.0f, kUnsetRow);
}

// Queues a turn first so that the robot faces its first target before it walks. SetTrack must have
// filled the targets by then.
void Robot::Move() {
  mMoving = true;
  mStep = 0;
  sendSpreadEvent("Go", 0);
  mQueue.push_back(ROBOT_TURN);
}

void Robot::playAnim(const char* label) { play(mAnim, label); }

void Robot::applySkew() {
  // Equal skew on both axes amounts to a rotation.
  if (mNode) mNode->SetSkew(mAngle, mAngle);
}

// Nothing happens while a clip is playing. A turn is added to the angle only when its clip has
// ended, together with the change back to the normal pose, so the turn is not shown twice. Walking
// waits until no queued state has been entered.
void Robot::Update(float) {
  if (isPlaying(mAnim)) return;
  if (mState == ROBOT_TURN) {
    mAngle += turnAngle(mTurnKind);
    applySkew();
  }
  if (mState != ROBOT_NORMAL) {
    mState = ROBOT_NORMAL;
    playAnim("Normal");
  }
  enterNextState();
  if (mState != ROBOT_NORMAL) return;
  walk();
}

// Takes at most one state from the queue per update. A turn that proves needless leaves the robot
// in its normal state, so it walks on in the same update.
void Robot::enterNextState() {
  robot_state next = ROBOT_NORMAL;
  if (!mQueue.empty()) {
    next = mQueue.front();
    mQueue.pop_front();
  }
  switch (next) {
    case ROBOT_TURN: {
      if (mStep < 0 || mStep >= kSteps) break;
      const Point& p = mTrack[mStep];
      // Neighbouring targets differ in one axis only, so testing columns before rows does not
      // matter for them; an equal cell gives FACE_NONE and no turn.
      const int wanted = p.col > mCol ? FACE_RIGHT : p.col < mCol ? FACE_LEFT : p.row > mRow ? FACE_DOWN
                                                                  : p.row < mRow ? FACE_UP : FACE_NONE;
      const int kind = turnKind(mFacing, wanted);
      if (kind == 0) break;
      mState = ROBOT_TURN;
      mTurnKind = kind;
      playAnim(turnAnimation(kind));
      // The facing changes at once while the angle follows when the clip ends, so a later turn is
      // worked out from the facing, not from the angle.
      mFacing = wanted;
      break;
    }
    case ROBOT_COLLECT:
      mState = ROBOT_COLLECT;
      playAnim("Gem");
      break;
    case ROBOT_HIT:
      mState = ROBOT_HIT;
      playAnim("Hit");
      break;
    default:
      break;
  }
}

// mBlocked must be set before HudUpdate, which reads it, blinks the frame, empties the menu and
// clears it again. The robot stays on the last cell it reached.
void Robot::stopBlocked(const char* why) {
  sendSpreadEvent(why, 0);
  mBlocked = mStep;
  mMoving = false;
  sendSpreadEvent("StopWalk", 0);
  mGame->HudUpdate();
}

void Robot::walk() {
  if (mMoving && mStep < kSteps) {
    const Point target = mTrack[mStep];
    // Tested before the bounds and the map, so the goal takes precedence over both. The robot's
    // cell is set to the goal without walking there; later updates then reach the end of this
    // method and wait for the well-done clip.
    if (target.col == kGoalColumn && target.row == kGoalRow) {
      sendSpreadEvent("StopWalk", 0);
      mMoving = false;
      mGame->Win();
      mCol = kGoalColumn;
      mRow = kGoalRow;
      return;
    }
    // Column 0 of the goal row lies within the grid but counts as outside too.
    if (target.col < 0 || target.col > kColumns - 1 || target.row < 0 || target.row > kRows - 1 ||
        (target.col == 0 && target.row == kGoalRow)) {
      stopBlocked("OutScreen");
      return;
    }
    const int col = (int)target.col, row = (int)target.row;
    // Stones have the kinds up to OBS_GLASSY_STONE and can be walked over; higher kinds stop the
    // robot before it enters the cell.
    if (mGame->cell(col, row).kind > OBS_GLASSY_STONE) {
      mQueue.push_back(ROBOT_HIT);
      stopBlocked("Obstacle");
      return;
    }
    // One cell in 0.3 s of 60 updates, whatever the frame time.
    const float tx = robotX(col), ty = robotY(row);
    // At 0.3 this divides the distance by 18. It is measured from the cell last reached, not from
    // the node, so the speed stays the same through the whole step.
    mVelX = (tx - robotX(mCol)) / (mSpeed * 60.0f);
    mVelY = (ty - robotY(mRow)) / (mSpeed * 60.0f);
    // One unit of tolerance, since adding float steps may not hit the target exactly. A missing
    // node counts as arrived, which also guards the other branch's use of mNode.
    const bool arrived = !mNode || (std::fabs(mNode->GetPosition().x - tx) <= 1.0f &&
                                    std::fabs(mNode->GetPosition().y - ty) <= 1.0f);
    if (arrived) {
      mCol = col;
      mRow = row;
      ++mStep;
      // A collected stone queues its clip here, ahead of the turn for the next step, so the robot
      // picks it up before turning.
      mGame->CheckPos(col, row);
      if (mStep <= kSteps - 1) mQueue.push_back(ROBOT_TURN);
    } else {
      addIgnoreFlags(mNode, FLASH_IGNORE_ANIMATION);
      mNode->UpdatePosition(mVelX, mVelY);
      mGame->CameraFollow(0.98f * mVelX);
    }
    return;
  }
  sendSpreadEvent("StopWalk", 0);
  // HudUpdate empties the menu when the step index has passed the last slot, so it has to run
  // before mStep goes back to 0 below.
  if (mMoving) mGame->HudUpdate();
  if (mStep > kSteps - 1) {
    mBlocked = -1;
    mStep = 0;
  }
  mMoving = false;
  // Reached on updates after the win: the game ends only when the well-done clip has stopped.
  if (mCol == kGoalColumn && mRow == kGoalRow && !mGame->isWellDonePlaying()) mGame->exit();
}

// --- Game

Game::Game(const ParamMap& params, void* scene)
    : IMiniGameBase(params), mScene(static_cast<FlashGroupNode*>(scene)), mRobot(mScene, this) {}

// InitMap looks up the map node itself, so it can run before InitCtrls.
int Game::enter() {
  sendSpreadEvent("Intro", 0);
  InitMap();
  InitCtrls();
  InitialButtonState();
  // Relies on the direction values following each other as left, right, up, down. The slots 0 to 3
  // for arrows and 4 onwards for step buttons match the name table in handlerFor.
  for (int i = 0; i < 4; ++i) mHandlers[i] = [this, i] { OnArrow(STEP_LEFT + i); };
  for (int i = 0; i < kSteps; ++i) mHandlers[4 + i] = [this, i] { OnStep(i); };
  ShowScore();
  return 0;
}

int Game::update(float dt) {
  if (mTimedOut || mGameOver || isIntroPlaying()) return 0;
  mRobot.Update(dt);
  // Asked again because the robot's update may have ended the game at the goal; the clock must not
  // run on and end it a second time.
  if (!mGameOver) TickClock();
  return 0;
}

int Game::exit() {
  sendSpreadEvent("StopWalk", 0);
  // Counts kinds, not stones: four gray, no white and two glassy ones give 2.
  int kinds = 0;
  for (int n : mStones) kinds += n > 0 ? 1 : 0;
  sendSpreadEvent("Outro", kinds);
  mGameOver = true;
  return 0;
}

bool Game::isIntroPlaying() const { return isPlaying(mIntro); }
bool Game::isWellDonePlaying() const { return isPlaying(mWellDone); }

// Positions outside the map are ignored.
void Game::setCell(int col, int row, const std::string& name, int kind) {
  if (col < 0 || col >= kMapColumns || row < 0 || row >= kRows) return;
  mMap[row][col].name = name;
  mMap[row][col].kind = kind;
}

void Game::InitMap() {
  // Only the kind is reset; the old names may stay, since the kind alone decides whether a cell is
  // taken.
  for (auto& row : mMap)
    for (int c = 0; c < kColumns; ++c) row[c].kind = OBS_EMPTY;
  tMath::iRandomSeed(sys::getTimeMS());
  // The map is placed before the controls are looked up.
  mMapNode = findGroup(mScene, "map", false);
  // The start cell is never free, so nothing can land on the robot. The row limit is tested before
  // the map is read, which makes asking about row + 1 valid.
  auto isFree = [this](int col, int row) {
    return row < kRows && mMap[row][col].kind == OBS_EMPTY && !(col == kStartColumn && row == kStartRow);
  };
  int window = 2;
  // Tall obstacles go first because they need two cells, and stones last, taking what is left.
  for (int kind = OBS_TALL_OBSTACLE; kind >= OBS_GRAY_STONE; --kind) {
    // A group holds at most 64 children, so this ends.
    for (int n = 1;; ++n) {
      char name[24];
      std::snprintf(name, sizeof name, "%d_%d", kind, n);
      FlashNode* node = findNode(mMapNode, name, false);
      // Numbering starts at 1 for each kind and the first missing name ends it, so nodes after a
      // gap would not be placed.
      if (!node) break;
      // One row fewer for tall obstacles, so that the lower cell is still on the map.
      const int rows = kind == OBS_TALL_OBSTACLE ? kRows - 1 : kRows;
      int col = 0, row = 0;
      bool placed = false;
      for (int tries = 0; tries < kMaxPlacementTries && !placed; ++tries) {
        if (kind <= OBS_GLASSY_STONE) {
          col = 2 + tMath::iRandom() % 27;
          row = tMath::iRandom() % kRows;
        } else {
          // Obstacles are drawn in bands of six columns starting at 2, 9, 16 and 23. Columns 8, 15
          // and 22 between them get none, which keeps a passage open from top to bottom.
          col = window + tMath::iRandom() % 6;
          row = tMath::iRandom() % rows;
        }
        // A tall obstacle needs the cell below free as well.
        placed = isFree(col, row) && (kind != OBS_TALL_OBSTACLE || isFree(col, row + 1));
      }
      // Moves to the next band even when the object found no place; after 23 it starts again at 2.
      if (kind >= OBS_OBSTACLE) window = window + 7 > 23 ? 2 : window + 7;
      if (!placed) {
        GE_TRACE(kSource, "robot puzzle: no free cell left for map object %s, left out\n", name);
        show(node, false);
        continue;
      }
      mMap[row][col].kind = kind;
      mMap[row][col].name = name;
      if (kind == OBS_TALL_OBSTACLE) {
        // Both cells carry the same kind and name, so the robot is stopped by either half.
        mMap[row + 1][col].kind = kind;
        mMap[row + 1][col].name = name;
      }
      moveTo(node, objectX(col), objectY(row));
      // A stone collected in an earlier run was hidden.
      show(node, true);
    }
  }
}

void Game::InitCtrls() {
  mCamera = findNode(mScene, "camera", false);
  mHud = findGroup(mScene, "HUD", false);
  mWellDone = findAnim(mScene, "WellDone", false);
  mBlinkFrame = findAnim(mScene, "blink_frame", false);
  mMapNode = findGroup(mScene, "map", false);
  mIntro = findAnim(mScene, "321go", false);
  FlashGroupNode* popMenu = findGroup(mHud, "popmenu_bar", false);
  // One node serves in two roles: as a group to find the arrows in, and as an element to play and
  // show.
  mPopMenu = dynamic_cast<FlashAnimatedElement*>(popMenu);
  mGoBtn = findAnim(mHud, "go_btn", false);
  for (int i = 0; i < kSteps; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "step_btn_%d", i + 1);
    mStepBtns[i] = findAnim(mHud, name, false);
  }
  mTimeBar = findGroup(mHud, "timebar", false);
  mCloseBtn = findAnim(mHud, "close_btn", false);
  mReplayBtn = findAnim(mHud, "replay_btn", false);
  mScoreBar = findGroup(mHud, "scorebar", false);
  const char* arrows[4] = {"L", "R", "U", "D"};
  for (int i = 0; i < 4; ++i) mArrows[i] = findAnim(popMenu, arrows[i], false);
  mMinutes = findAnim(mTimeBar, "x1", false);
  mTensOfSeconds = findAnim(mTimeBar, "x3", false);
  mSeconds = findAnim(mTimeBar, "x4", false);
  const char* kinds[3] = {"gray", "white", "glassy"};
  for (int i = 0; i < 3; ++i) {
    FlashGroupNode* counter = findGroup(mScoreBar, kinds[i], false);
    mScoreDigits[i][0] = findAnim(counter, "x10", false);
    mScoreDigits[i][1] = findAnim(counter, "x1", false);
  }
  moveTo(mCamera, 0, 0);
  moveTo(mHud, 0, 0);
  show(mWellDone, false);
  show(mIntro, false);
  // The first second is counted from here.
  mLastTick = sys::getTimeMS();
  ShowTime();
}

// Only the first slot is open and selected; OnArrow opens the following ones in turn.
void Game::MenuReset() {
  for (int i = 0; i < kSteps; ++i) {
    mStepEnabled[i] = i == 0;
    mSteps[i] = i == 0 ? STEP_SELECTED : STEP_EMPTY;
    mRobot.setTrackPoint(i, 0, 0);
  }
  mSelected = 0;
}

void Game::InitialButtonState() {
  MenuReset();
  mGoEnabled = false;
  addIgnoreFlags(mGoBtn, FLASH_IGNORE_ANIMATION);
  play(mGoBtn, "disabled");
}

void Game::ShowMenu(bool visible) {
  for (FlashAnimatedElement* b : mStepBtns) {
    addIgnoreFlags(b, FLASH_IGNORE_VISIBILITY);
    show(b, visible);
  }
  addIgnoreFlags(mPopMenu, FLASH_IGNORE_VISIBILITY);
  show(mPopMenu, visible);
}

void Game::PlayStepLabels() {
  // Indexed by the step value, so the order must follow the STEP_ constants. Values outside the
  // table show the normal label.
  static const char* const labels[6] = {"normal", "pressed", "selected_L", "selected_R", "selected_U", "selected_D"};
  for (int i = 0; i < kSteps; ++i) {
    const int v = mSteps[i] >= 0 && mSteps[i] <= 5 ? mSteps[i] : 0;
    play(mStepBtns[i], labels[v]);
  }
}

void Game::HudUpdate() {
  // Clearing the blocked step after the reset makes the frame blink once for each failure.
  if (mRobot.blockedStep() != -1) {
    play(mBlinkFrame, "blink");
    MenuReset();
    mRobot.clearBlocked();
  }
  if (mRobot.stepIndex() > kSteps - 1) MenuReset();
  PlayStepLabels();
  bool all = true;
  for (int v : mSteps) all = all && v >= STEP_LEFT && v <= STEP_DOWN;
  // Go needs a direction in every slot and a robot at rest. The labels above are played after the
  // resets, so they show the emptied menu.
  mGoEnabled = all && !mRobot.moving();
  if (!mGoEnabled) play(mGoBtn, "disabled");
  else if (!mGoHeld) play(mGoBtn, "normal", FLASH_LOOP);
}

void Game::ShowScore() {
  for (int i = 0; i < 3; ++i) {
    // Two digits only: 12 shows as 1 and 2, and 100 would show as 0 and 0. The tens digit is made
    // visible once it is above 0.
    const int tens = mStones[i] / 10 % 10, ones = mStones[i] % 10;
    minigame::playNumber(mScoreDigits[i][0], tens);
    minigame::playNumber(mScoreDigits[i][1], ones);
    if (tens > 0) show(mScoreDigits[i][0], true);
  }
}

void Game::ShowTime() {
  const int s = mSecondsLeft < 0 ? 0 : mSecondsLeft;
  FlashAnimatedElement* digits[3] = {mSeconds, mTensOfSeconds, mMinutes};
  // Seconds, tens of seconds, minutes, in the order of the digits above: 95 gives 5, 3 and 1.
  const int values[3] = {s % 60 % 10, s % 60 / 10, s / 60 % 10};
  for (int i = 0; i < 3; ++i) {
    addIgnoreFlags(digits[i], FLASH_IGNORE_ANIMATION);
    minigame::playNumber(digits[i], values[i]);
  }
}

void Game::TickClock() {
  const std::uint32_t now = sys::getTimeMS();
  // Unsigned subtraction stays right when the millisecond counter wraps round. However long the
  // gap, one call takes off at most one second.
  if (now - mLastTick <= 1000) return;
  mLastTick = now;
  if (mSecondsLeft > 0) {
    --mSecondsLeft;
  } else {
    // The run ends on the tick that finds the time already at 0, so 0:00 stays on show for a
    // second before that.
    mTimedOut = true;
    exit();
  }
  ShowTime();
}

// Called when the robot reaches a cell. Stones are counted at their kind less one, and the cell is
// then emptied so that crossing it again counts nothing; InitMap shows the hidden node again.
void Game::CheckPos(int col, int row) {
  if (col < 0 || col >= kColumns || row < 0 || row >= kRows) return;
  ObstacleCell& c = mMap[row][col];
  if (c.kind < OBS_GRAY_STONE || c.kind > OBS_GLASSY_STONE) return;
  mRobot.pushState(ROBOT_COLLECT);
  sendSpreadEvent("CollectStone", c.kind);
  show(findNode(mMapNode, c.name.c_str(), false), false);
  ++mStones[c.kind - 1];
  ShowScore();
  c.kind = OBS_EMPTY;
}

// Scrolls once the robot is more than 228.5 units from its left reference, and no longer from
// column 26 on. The HUD and overlays move by the same amount as the camera, so they keep their
// place on the screen.
void Game::CameraFollow(float dx) {
  if (mRobot.column() >= 26 || !mRobot.node()) return;
  const float x = mRobot.node()->GetPosition().x;
  if (x - 22.85f > 228.5f && (mRobot.column() - 5) * kCell < 960) {
    FlashNode* followers[4] = {mCamera, mHud, mWellDone, mBlinkFrame};
    for (FlashNode* n : followers)
      if (n) n->UpdatePosition(dx, 0);
    // Read back from the camera node when there is one, because ProcessInputs adds this offset to
    // touch positions.
    mCamX = mCamera ? mCamera->GetPosition().x : mCamX + dx;
  } else if (x - 22.85f <= 228.5f) {
    mCamX = 0;
  }
}

// Shows the clip but does not end the game; Robot::walk calls exit once the clip has stopped.
void Game::Win() {
  GE_TRACE(kSource, "You Win\n");
  show(mWellDone, true);
  play(mWellDone, "normal");
  sendSpreadEvent("Win", 0);
}

void Game::ResetRun() {
  mSecondsLeft = kRunSeconds;
  for (int& n : mStones) n = 0;
  mCamX = 0;
  mTimedOut = false;
  mGoEnabled = false;
  // Restarted so that the time since the last tick of the old run is not charged to the new one.
  mLastTick = sys::getTimeMS();
  FlashNode* origin[4] = {mCamera, mHud, mWellDone, mBlinkFrame};
  for (FlashNode* n : origin) moveTo(n, 0, 0);
  // The well-done of a won run would otherwise stay over the new one.
  show(mWellDone, false);
  mRobot.Reset();
  InitMap();
  InitialButtonState();
  ShowScore();
  ShowTime();
  ShowMenu(true);
  MenuReset();
  PlayStepLabels();
  play(mPopMenu, "step1");
}

void Game::OnStep(int k) {
  if (k < 0 || k >= kSteps || !mStepEnabled[k]) return;
  // The slot being left gets its remembered value back before the new slot's value is saved. If
  // slot 1 is selected and slot 0 holds left, choosing slot 0 restores slot 1, remembers left and
  // marks slot 0. Choosing the selected slot again changes nothing, thanks to this order.
  mSteps[mSelected] = mRemembered;
  mRemembered = mSteps[k];
  mSteps[k] = STEP_SELECTED;
  mSelected = k;
  HudUpdate();
}

// On a fresh menu, left goes into slot 0, slot 1 opens, and the selection moves there. When the
// next slot is already open, as when an earlier step is changed, the selection stays. The whole
// track is then worked out anew.
void Game::OnArrow(int value) {
  mSteps[mSelected] = value;
  mRemembered = value;
  // Sent before the selection moves on, and counted from 1.
  sendSpreadEvent("Arrow", mSelected + 1);
  if (mSelected <= 3 && !mStepEnabled[mSelected + 1]) {
    mStepEnabled[mSelected + 1] = true;
    if (mSteps[mSelected + 1] == STEP_EMPTY) {
      ++mSelected;
      mSteps[mSelected] = STEP_SELECTED;
      mRemembered = STEP_EMPTY;
    }
  }
  mRobot.SetTrack(mSteps);
  HudUpdate();
}

void Game::OnGo() {
  if (!mGoEnabled) return;
  mRobot.Move();
  mRobot.ClearTrack();
  HudUpdate();
  // Comes last because HudUpdate, seeing the robot move, has just played the disabled label.
  play(mGoBtn, "pressed");
}

// A name's place in this table is its index in mHandlers, so the two must be changed together. An
// unset handler gives null, like an unknown name.
const Game::Handler* Game::handlerFor(FlashNode* node) const {
  if (!node) return nullptr;
  static const char* const names[9] = {"L", "R", "U", "D", "step_btn_1", "step_btn_2",
                                       "step_btn_3", "step_btn_4", "step_btn_5"};
  for (int i = 0; i < 9; ++i)
    if (node->GetName() == names[i]) return mHandlers[i] ? &mHandlers[i] : nullptr;
  return nullptr;
}

bool Game::ProcessInputs(const InputMessage& msg) {
  if (msg.type != IMT_TouchDown && msg.type != IMT_TouchUp) return false;
  if (isIntroPlaying() || !mScene) return false;
  // Touches arrive in screen coordinates; the camera offset turns them into scene coordinates.
  FlashNode* node = mScene->PickNode(FlashNode::Vector{msg.pos.x + mCamX, msg.pos.y + mCamY});
  addIgnoreFlags(node, FLASH_IGNORE_ANIMATION);
  return msg.type == IMT_TouchDown ? TouchDown(node) : TouchUp(node);
}

bool Game::TouchDown(FlashNode* node) {
  const std::string name = node ? node->GetName() : std::string();
  // Tested before the walk check, so closing works while the robot moves; the other buttons are
  // refused then.
  if (name == "close_btn") {
    play(mCloseBtn, "pressed");
    return true;
  }
  if (mRobot.moving()) return false;
  if (name == "replay_btn") {
    play(mReplayBtn, "pressed");
    return true;
  }
  if (name == "go_btn") {
    if (!mGoEnabled) return false;
    mGoHeld = true;
    play(mGoBtn, "pressed");
    return true;
  }
  // Nine is the length of the prefix. Step buttons act on the press, whereas arrows only show it
  // and act on the release.
  if (name.compare(0, 9, "step_btn_") == 0) {
    const Handler* h = handlerFor(node);
    if (!h) return false;
    (*h)();
    return true;
  }
  if (name == "L" || name == "R" || name == "U" || name == "D") {
    play(dynamic_cast<FlashAnimatedElement*>(node), "pressed");
    return true;
  }
  return false;
}

bool Game::TouchUp(FlashNode* node) {
  const std::string name = node ? node->GetName() : std::string();
  if (name == "close_btn") {
    play(mCloseBtn, "normal");
    exit();
    return true;
  }
  if (mRobot.moving()) return false;
  if (name == "replay_btn") {
    play(mReplayBtn, "normal");
    show(mIntro, true);
    ResetRun();
    // Played after the reset. While it runs, update and ProcessInputs return early, so neither the
    // robot nor the clock starts before it ends.
    if (mIntro) mIntro->PlayAnimation(FLASH_PLAY_ONCE_2, FLASH_CHILD_STOP_AT_END);
    sendSpreadEvent("Replay", 0);
    return true;
  }
  if (name == "go_btn" && mGoEnabled) {
    mGoHeld = false;
    play(mGoBtn, "normal");
    OnGo();
    return true;
  }
  // Every arrow up to the one released is set back; anything else sets all back.
  static const char* const arrows[4] = {"L", "R", "U", "D"};
  int i = 0;
  for (; i < 4; ++i) {
    play(mArrows[i], "normal");
    if (name == arrows[i]) break;
  }
  if (i == 4) {
    play(mCloseBtn, "normal");
    return false;
  }
  // The position in the arrow list is also the handler's index, so both keep the order left,
  // right, up, down.
  if (mHandlers[i]) mHandlers[i]();
  return true;
}
