#pragma once
// The robot puzzle ("Puzzle"): a robot on a strip of ground 30 cells long and
// 5 high walks a program of five steps the child sets with arrow buttons,
// collecting stones of three kinds and stopping at obstacles and edges; it has
// two minutes to reach the goal cell past the right end. Everything it shows
// is a node of the page's scene; the page script hears the spread events.
#include "MiniGames/MiniGameBase.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

class FlashAnimatedElement;
class FlashGroupNode;
class FlashNode;
class Game;

// The ground the robot walks: 5 rows of 32 cells (columns 30 and 31 unused).
struct ObstacleCell {
  std::string name;  // the map node standing in the cell
  int kind = 0;
};

enum ObstacleKind : int {
  OBS_EMPTY = 0,
  OBS_GRAY_STONE = 1,
  OBS_WHITE_STONE = 2,
  OBS_GLASSY_STONE = 3,
  OBS_OBSTACLE = 4,
  OBS_TALL_OBSTACLE = 5,  // its cell and the one below
};

// What a step button holds.
enum RobotStepValue : int {
  STEP_EMPTY = 0,
  STEP_SELECTED = 1,
  STEP_LEFT = 2,
  STEP_RIGHT = 3,
  STEP_UP = 4,
  STEP_DOWN = 5,
};

enum RobotFacing : int { FACE_NONE = 0, FACE_LEFT = 1, FACE_UP = 2, FACE_RIGHT = 3, FACE_DOWN = 4 };

enum robot_state : int { ROBOT_NORMAL = 0, ROBOT_TURN = 1, ROBOT_COLLECT = 2, ROBOT_HIT = 3 };

namespace robotgrid {
constexpr int kColumns = 30;
constexpr int kMapColumns = 32;
constexpr int kRows = 5;
constexpr int kSteps = 5;
constexpr double kCell = 45.7;
constexpr int kGoalColumn = 30, kGoalRow = 2;
constexpr int kStartColumn = 1, kStartRow = 2;
// Where a map object, and the robot or a track marker, stand in a cell.
float objectX(double col);
float objectY(double row);
float robotX(double col);
float robotY(double row);
}  // namespace robotgrid

class Robot {
public:
  struct Point {
    float col, row;
  };

  Robot(FlashGroupNode* scene, Game* game);

  // Finds the nodes and puts the robot on the start cell (from the constructor).
  void Init();
  // Back on the start cell facing right, markers hidden, standing.
  void Reset();
  // Track points from the five step values, walked from the robot's cell;
  // a value that is no direction gives the unset point (0, 500).
  void SetTrack(const int steps[robotgrid::kSteps]);
  void ClearTrack();
  // Starts walking the track from its first point.
  void Move();
  // One step of the walk: animations first, then turning, then moving.
  void Update(float dt);

  int column() const { return mCol; }
  int row() const { return mRow; }
  bool moving() const { return mMoving; }
  int stepIndex() const { return mStep; }
  int blockedStep() const { return mBlocked; }
  void clearBlocked() { mBlocked = -1; }
  int facing() const { return mFacing; }
  float angle() const { return mAngle; }
  int state() const { return mState; }
  const Point& trackPoint(int i) const { return mTrack[i]; }
  void setTrackPoint(int i, float col, float row) { mTrack[i] = Point{col, row}; }
  void pushState(robot_state s) { mQueue.push_back(s); }
  FlashNode* node() const { return mNode; }
  FlashAnimatedElement* animation() const { return mAnim; }

private:
  void playAnim(const char* label);
  void applySkew();
  void enterNextState();
  void walk();
  // The step ahead cannot be walked: the event, the step marked, standing.
  void stopBlocked(const char* why);

  FlashGroupNode* mScene;
  Game* mGame;
  int mCol = robotgrid::kStartColumn, mRow = robotgrid::kStartRow;
  FlashNode* mNode = nullptr;
  FlashAnimatedElement* mAnim = nullptr;
  FlashNode* mMarkers[robotgrid::kSteps] = {};
  Point mTrack[robotgrid::kSteps] = {};
  float mCursorCol = 0, mCursorRow = 0;
  int mStep = 0;
  float mVelX = 0, mVelY = 0;
  float mSpeed = 0.3f;
  bool mMoving = false;
  int mBlocked = -1;
  int mFacing = FACE_RIGHT;
  int mTurnKind = 0;
  float mAngle = 0.0f;
  int mState = ROBOT_NORMAL;
  std::deque<robot_state> mQueue;
};

class Game : public IMiniGameBase {
public:
  static constexpr int kRunSeconds = 120;

  // scene: the page's scene root node (a FlashGroupNode), kept, not owned.
  Game(const ParamMap& params, void* scene);

  int enter() override;
  int exit() override;
  int update(float dt) override;
  bool isMiniGameOver() override { return mGameOver; }
  bool ProcessInputs(const InputMessage& msg) override;
  // Draws nothing: the page draws the scene.
  virtual int render() { return 0; }

  // Called by the robot.
  void HudUpdate();
  void CheckPos(int col, int row);
  void CameraFollow(float dx);
  void Win();
  const ObstacleCell& cell(int col, int row) const { return mMap[row][col]; }
  bool isIntroPlaying() const;
  bool isWellDonePlaying() const;

  // Stones and obstacles at random: obstacles in windows moving right along
  // the strip, stones anywhere from column 2; never on the start cell.
  void InitMap();
  // A new run: full time, a new map, an empty program (the replay button).
  void ResetRun();

  // For the scene's own checks and the tests.
  Robot& robot() { return mRobot; }
  int step(int i) const { return mSteps[i]; }
  bool stepEnabled(int i) const { return mStepEnabled[i]; }
  int selectedStep() const { return mSelected; }
  bool goEnabled() const { return mGoEnabled; }
  int secondsLeft() const { return mSecondsLeft; }
  void setSecondsLeft(int s) { mSecondsLeft = s; }
  int stones(int kind) const { return kind >= 1 && kind <= 3 ? mStones[kind - 1] : 0; }
  float cameraOffsetX() const { return mCamX; }
  bool timedOut() const { return mTimedOut; }
  void setCell(int col, int row, const std::string& name, int kind);
  // The arrow handlers (2 left .. 5 down) and step buttons (0..4), as touches reach them.
  void OnArrow(int value);
  void OnStep(int index);
  void OnGo();

private:
  using Handler = std::function<void()>;
  void InitCtrls();
  void InitialButtonState();
  void MenuReset();
  void ShowMenu(bool visible);
  void PlayStepLabels();
  void ShowScore();
  void ShowTime();
  void TickClock();
  bool TouchDown(FlashNode* node);
  bool TouchUp(FlashNode* node);
  // The handler bound to a control's name; null for other names.
  const Handler* handlerFor(FlashNode* node) const;

  FlashGroupNode* mScene;
  FlashNode* mCamera = nullptr;
  FlashGroupNode* mHud = nullptr;
  FlashAnimatedElement* mWellDone = nullptr;
  FlashAnimatedElement* mBlinkFrame = nullptr;
  FlashGroupNode* mMapNode = nullptr;
  FlashAnimatedElement* mIntro = nullptr;  // "321go"
  FlashAnimatedElement* mPopMenu = nullptr;
  FlashAnimatedElement* mGoBtn = nullptr;
  FlashAnimatedElement* mStepBtns[robotgrid::kSteps] = {};
  FlashGroupNode* mTimeBar = nullptr;
  FlashAnimatedElement* mCloseBtn = nullptr;
  FlashAnimatedElement* mReplayBtn = nullptr;
  FlashGroupNode* mScoreBar = nullptr;
  FlashAnimatedElement* mArrows[4] = {};  // L, R, U, D
  FlashAnimatedElement* mMinutes = nullptr;
  FlashAnimatedElement* mTensOfSeconds = nullptr;
  FlashAnimatedElement* mSeconds = nullptr;
  FlashAnimatedElement* mScoreDigits[3][2] = {};  // gray, white, glassy: tens, ones

  bool mTimedOut = false;
  bool mGameOver = false;
  bool mStepEnabled[robotgrid::kSteps] = {};
  bool mGoEnabled = false;
  bool mGoHeld = false;
  int mSteps[robotgrid::kSteps] = {};
  int mRemembered = 0;
  int mSelected = 0;
  // Left, right, up, down arrows, then step buttons 1 to 5.
  Handler mHandlers[9];
  ObstacleCell mMap[robotgrid::kRows][robotgrid::kMapColumns];
  Robot mRobot;
  float mCamX = 0, mCamY = 0;
  std::uint32_t mLastTick = 0;
  int mSecondsLeft = kRunSeconds;
  int mStones[3] = {};
};
