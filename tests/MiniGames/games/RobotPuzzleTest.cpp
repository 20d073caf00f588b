// The robot puzzle on a scene of our own: programming steps with the arrow
// and step buttons, the track markers, the walk with its turns, stones,
// obstacles, edges and the goal, the map placement, the clock and replay.
#include "GameSceneFixture.h"
#include "GeneralLibrary/InputSystem/InputMessage.h"
#include "MiniGames/RobotPuzzle.h"

#include <gtest/gtest.h>

#include <cmath>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using mgtest::Events;
using mgtest::label;
using mgtest::Scene;
using namespace robotgrid;

// Where the test scene puts the touchable controls (screen points inside them).
struct Point {
  int x, y;
};
// Each point lies inside a 40 x 40 sprite that the fixture places. Step button i starts at (50 *
// i, 230), so the third, at (100, 230), is hit at (115, 245). If a sprite moves, its point has to
// move with it.
const Point kStepBtn[5] = {{15, 245}, {65, 245}, {115, 245}, {165, 245}, {215, 245}};
// The arrows are children of the bar at (0, 180), so their offsets add to its position: R starts
// at (100, 180) and is hit at (115, 185).
const Point kArrow[4] = {{65, 185}, {115, 185}, {165, 185}, {215, 185}};  // L R U D
const Point kGo{315, 245};
const Point kClose{455, 15};
const Point kReplay{405, 15};

// Builds a whole puzzle page in code and drives the game as a player would, with screen touches
// and frames. Node names matter here, because the game finds its parts in the scene by name.
struct RobotPuzzleTest : testing::Test {
  RobotPuzzleTest() {
    FlashGroupNode* root = scene.root.get();
    // The HUD first: it is drawn, and picked, on top of the map.
    FlashGroupNode* hud = scene.group(root, "HUD");
    FlashAnimatedElement* menu = scene.sprite(hud, "popmenu_bar", 0, 180);
    const char* arrows[4] = {"L", "R", "U", "D"};
    for (int i = 0; i < 4; ++i) scene.sprite(menu, arrows[i], 50.0f + 50.0f * i, 0);
    for (int i = 0; i < 5; ++i) steps[i] = scene.sprite(hud, ("step_btn_" + std::to_string(i + 1)).c_str(), 50.0f * i, 230);
    go = scene.sprite(hud, "go_btn", 300, 230);
    scene.sprite(hud, "close_btn", 440, 0);
    scene.sprite(hud, "replay_btn", 390, 0);
    FlashGroupNode* timebar = scene.group(hud, "timebar", 200, 0);
    // The digits are touchable sprites too. Their offset of 500 keeps them far from all the touch
    // points above, so a tap meant for a button cannot land on them.
    for (const char* d : {"x1", "x3", "x4"}) scene.sprite(timebar, d, 500, 500);
    FlashGroupNode* scorebar = scene.group(hud, "scorebar", 0, 0);
    for (const char* kind : {"gray", "white", "glassy"}) {
      FlashGroupNode* counter = scene.group(scorebar, kind);
      scene.sprite(counter, "x10", 500, 500)->SetVisible(false, false);
      scene.sprite(counter, "x1", 500, 500);
    }
    scene.node(root, "camera");
    // x = 600 serves the same purpose: the farthest touch point is at x = 455.
    wellDone = scene.sprite(root, "WellDone", 600, 0);
    blink = scene.sprite(root, "blink_frame", 600, 0);
    intro = scene.sprite(root, "321go", 600, 0);
    map = scene.group(root, "map");
    // The digit before the underscore is the kind of object and the one after it numbers the
    // objects of that kind. The placement test compares that first digit with the kind stored in
    // the cell.
    for (const char* name : {"5_1", "4_1", "4_2", "3_1", "2_1", "1_1", "1_2"}) scene.node(map, name);
    FlashGroupNode* robotNode = scene.group(root, "robot");
    robotAnim = scene.sprite(robotNode, "Layer 1", 600, 0);
    FlashGroupNode* track = scene.group(root, "track");
    for (int i = 0; i < 5; ++i) markers[i] = scene.node(track, ("box" + std::to_string(i + 1)).c_str());
    robot = robotNode;
    // The game comes last, so the tree is complete whenever it looks for a node.
    game.reset(new Game({{"GameName", "Puzzle"}}, root));
  }

  // Entering the game places the map's objects on cells that a test cannot foresee. Emptying every
  // cell afterwards makes a walk depend on nothing but the program and the cells a test sets
  // itself.
  void enterOnEmptyMap() {
    game->enter();
    scene.update(0);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) game->setCell(c, r, "", OBS_EMPTY);
  }
  // With the default type a full press is sent, and the result is true if either half was handled.
  // Both calls are made before the results are combined, so a handled down never suppresses the
  // up. Any other type sends just that one message.
  bool touch(Point p, int type = 0) {
    if (type) return game->ProcessInputs(InputMessage::touch(type, 0, p.x, p.y));
    const bool down = game->ProcessInputs(InputMessage::touch(IMT_TouchDown, 0, p.x, p.y));
    const bool up = game->ProcessInputs(InputMessage::touch(IMT_TouchUp, 0, p.x, p.y));
    return down || up;
  }
  // Arrow presses by letter, then Go.
  void program(const char* arrowsLRUD) {
    // The letter's index in "LRUD" is also its index in kArrow: 'U' gives 2, the point (165, 185).
    // Other letters must not be passed, since find would return npos. Go is left to the caller.
    for (const char* a = arrowsLRUD; *a; ++a) touch(kArrow[std::string("LRUD").find(*a)]);
  }
  // The first loop gives the robot up to three frames to start, otherwise the second could end
  // before the walk begins. 3000 frames are 50 seconds, a limit that stops a stuck walk from
  // hanging the test and stays below the game's 120-second clock.
  void runUntilStopped(int maxFrames = 3000) {
    for (int i = 0; i < 3 && !game->robot().moving(); ++i) mgtest::frame(*game, scene);
    for (int i = 0; i < maxFrames && game->robot().moving(); ++i) mgtest::frame(*game, scene);
    // 60 frames make one second, twice the half second that a label such as "Hit" lasts.
    for (int i = 0; i < 60; ++i) mgtest::frame(*game, scene);  // the last animation ends
  }
  std::vector<int> stepValues() const {
    std::vector<int> v;
    for (int i = 0; i < 5; ++i) v.push_back(game->step(i));
    return v;
  }

  // The order of these members matters. They are destroyed in reverse, so the game goes first,
  // while its scene nodes and the host that Events registers still exist.
  sbtest::HostSandbox sandbox;
  Events events;
  Scene scene;
  // These pointers are borrowed from the scene's tree; the fixture never deletes them.
  FlashAnimatedElement* steps[5];
  FlashAnimatedElement* go;
  FlashAnimatedElement* wellDone;
  FlashAnimatedElement* blink;
  FlashAnimatedElement* intro;
  FlashAnimatedElement* robotAnim;
  FlashGroupNode* map;
  FlashNode* robot;
  FlashNode* markers[5];
  std::unique_ptr<Game> game;
};

TEST_F(RobotPuzzleTest, ArrowsFillTheProgramStepByStepAndGoWaitsForAllFive) {
  enterOnEmptyMap();
  EXPECT_EQ(events.values("Intro"), std::vector<int>{0});
  EXPECT_EQ(stepValues(), (std::vector<int>{STEP_SELECTED, 0, 0, 0, 0}));
  EXPECT_EQ(label(go), "disabled");
  // The start cell is column 1, row 2: 1 * 45.7 + 22.85 + 28 = 96.55 and 2 * 45.7 + 22.85 + 24 =
  // 138.25.
  EXPECT_EQ(robot->GetPosition().x, 96.55f);
  EXPECT_EQ(robot->GetPosition().y, 138.25f);

  EXPECT_TRUE(touch(kArrow[1]));  // right
  EXPECT_EQ(stepValues(), (std::vector<int>{STEP_RIGHT, STEP_SELECTED, 0, 0, 0}));
  EXPECT_TRUE(game->stepEnabled(1));
  EXPECT_FALSE(game->stepEnabled(2));
  EXPECT_EQ(game->selectedStep(), 1);
  EXPECT_EQ(label(steps[0]), "selected_R");
  EXPECT_EQ(label(steps[1]), "pressed");
  EXPECT_FALSE(game->goEnabled());
  EXPECT_FALSE(touch(kGo));  // a disabled Go takes no touch
  touch(kStepBtn[2], IMT_TouchDown);  // not enabled yet: nothing changes
  EXPECT_EQ(game->selectedStep(), 1);

  // Fills steps 2 to 4, which leaves the selection on step 5 and Go still disabled.
  program("RUU");
  EXPECT_FALSE(game->goEnabled());
  // Back to step 2 and change it: the selection moves, the later steps stay.
  EXPECT_TRUE(touch(kStepBtn[1], IMT_TouchDown));
  EXPECT_EQ(game->selectedStep(), 1);
  program("D");
  // Step 5 reads empty, not selected, because touching step 2 took the selection away from it. It
  // has to be touched again before the last arrow can fill it.
  EXPECT_EQ(stepValues(), (std::vector<int>{STEP_RIGHT, STEP_DOWN, STEP_UP, STEP_UP, STEP_EMPTY}));
  EXPECT_TRUE(touch(kStepBtn[4], IMT_TouchDown));
  program("R");
  EXPECT_TRUE(game->goEnabled());
  EXPECT_EQ(label(go), "normal");
  // Each value is the number of the step that was filled, counted from 1. The second 2 is the
  // change of step 2 from right to down.
  EXPECT_EQ(events.values("Arrow"), (std::vector<int>{1, 2, 3, 4, 2, 5}));
}

TEST_F(RobotPuzzleTest, TrackMarkersStandOnTheProgrammedCells) {
  enterOnEmptyMap();
  program("RRUUR");
  // Traced from the start cell (1, 2): two steps right reach column 3, two up reach row 0, and the
  // last one right ends at (4, 0).
  const int cells[5][2] = {{2, 2}, {3, 2}, {3, 1}, {3, 0}, {4, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(game->robot().trackPoint(i).col, cells[i][0]) << i;
    EXPECT_EQ(game->robot().trackPoint(i).row, cells[i][1]) << i;
    EXPECT_FLOAT_EQ(markers[i]->GetPosition().x, (float)(cells[i][0] * 45.7 + 22.85 + 28)) << i;
    EXPECT_FLOAT_EQ(markers[i]->GetPosition().y, (float)(cells[i][1] * 45.7 + 22.85 + 24)) << i;
  }
  EXPECT_TRUE(touch(kGo));
  EXPECT_EQ(events.count("Go"), 1);
  for (FlashNode* m : markers) EXPECT_EQ(m->GetPosition().y, 500.0f);  // cleared once walking
  EXPECT_FALSE(game->goEnabled());
  // While the robot walks only the close button reacts.
  EXPECT_FALSE(touch(kArrow[0]));
  EXPECT_FALSE(touch(kReplay));
  runUntilStopped();
  EXPECT_EQ(game->robot().column(), 4);
  EXPECT_EQ(game->robot().row(), 0);
  // The last step was to the right, so the turns up and back must cancel out and leave the angle
  // at zero.
  EXPECT_EQ(game->robot().facing(), FACE_RIGHT);
  EXPECT_NEAR(game->robot().angle(), 0.0f, 1e-5f);
  EXPECT_NEAR(robot->GetPosition().x, robotX(4), 1.0f);
  EXPECT_NEAR(robot->GetPosition().y, robotY(0), 1.0f);
  // Five steps walked: the program starts over.
  EXPECT_EQ(stepValues(), (std::vector<int>{STEP_SELECTED, 0, 0, 0, 0}));
  EXPECT_EQ(game->robot().stepIndex(), 0);
}

TEST_F(RobotPuzzleTest, WalkCollectsStonesStopsAtAnObstacleAndTheLastTickExits) {
  enterOnEmptyMap();
  // The names match nodes of the map group, which is how collecting a stone can hide its node as
  // well as empty its cell.
  game->setCell(2, 2, "1_1", OBS_GRAY_STONE);
  game->setCell(3, 2, "2_1", OBS_WHITE_STONE);
  game->setCell(5, 2, "4_1", OBS_OBSTACLE);
  // The program aims at columns 2 to 6. The obstacle in column 5 blocks the fourth step, so the
  // robot stays in column 4 and the fifth step is never walked.
  program("RRRRR");
  EXPECT_TRUE(touch(kGo));
  runUntilStopped();
  EXPECT_EQ(events.values("CollectStone"), (std::vector<int>{1, 2}));
  EXPECT_EQ(game->stones(1), 1);
  EXPECT_EQ(game->stones(2), 1);
  EXPECT_FALSE(map->GetChild("1_1", false)->IsVisible());
  EXPECT_EQ(game->cell(2, 2).kind, OBS_EMPTY);
  EXPECT_EQ(events.count("Obstacle"), 1);
  EXPECT_EQ(game->robot().column(), 4);
  EXPECT_EQ(label(blink), "blink");
  EXPECT_EQ(label(robotAnim), "Normal");  // after "Hit" played
  EXPECT_EQ(game->robot().blockedStep(), -1);
  EXPECT_EQ(stepValues(), (std::vector<int>{STEP_SELECTED, 0, 0, 0, 0}));
  EXPECT_GT(events.count("StopWalk"), 1);

  // The clock: two minutes read 2:00; with no second left the next tick ends the game.
  game->setSecondsLeft(0);
  mgtest::advanceSeconds(1.1);
  events.clear();
  mgtest::frame(*game, scene);
  EXPECT_TRUE(game->isMiniGameOver());
  EXPECT_EQ(events.values("Outro"), std::vector<int>{2});
}

TEST_F(RobotPuzzleTest, ClockCountsSecondsOnItsDigits) {
  enterOnEmptyMap();
  // The group is fetched first because the score counters also have a child called "x1".
  FlashGroupNode* timebar = dynamic_cast<FlashGroupNode*>(scene.root->GetChild("timebar", true));
  auto digits = [&] {
    return label(timebar->GetChild("x1", false)) + ":" + label(timebar->GetChild("x3", false)) +
           label(timebar->GetChild("x4", false));
  };
  EXPECT_EQ(digits(), "2:00");
  // Slightly more than a second passes, so exactly one tick is due. The extra frame further down
  // adds too little time for another.
  mgtest::advanceSeconds(1.01);
  mgtest::frame(*game, scene);
  EXPECT_EQ(game->secondsLeft(), 119);
  EXPECT_EQ(digits(), "1:59");
  mgtest::frame(*game, scene);
  EXPECT_EQ(game->secondsLeft(), 119);  // one tick per second
}

TEST_F(RobotPuzzleTest, EdgesOfTheGroundAndTheGoal) {
  struct Case {
    float col, row;
    const char* event;
  } cases[] = {{0, 2, "OutScreen"}, {30, 1, "OutScreen"}, {30, 3, "OutScreen"}, {-1, 2, "OutScreen"},
               {2, 5, "OutScreen"}, {2, -1, "OutScreen"}, {30, 2, "Win"},
               // A tall obstacle stands in its cell and the one below.
               {5, 1, "Obstacle"}, {5, 2, "Obstacle"}, {5, 3, nullptr}};
  // Each case gets its own scene and game, so the robot starts from (1, 2) every time. That scene
  // has no map group, which leaves the two cells set below as the only obstacles. The event
  // recorder is shared, so it is cleared after enter.
  for (const Case& c : cases) {
    Scene own;
    own.node(nullptr, "robot");
    FlashAnimatedElement* done = own.sprite(nullptr, "WellDone");
    Game g({}, own.root.get());
    g.enter();
    g.setCell(5, 1, "5_1", OBS_TALL_OBSTACLE);
    g.setCell(5, 2, "5_1", OBS_TALL_OBSTACLE);
    events.clear();
    // All five points are the same, so the first step already heads for the cell under test,
    // however far away it is.
    for (int i = 0; i < 5; ++i) g.robot().setTrackPoint(i, c.col, c.row);
    g.robot().Move();
    for (int i = 0; i < 60; ++i) mgtest::frame(g, own);
    if (!c.event) {  // a free cell: walked onto
      EXPECT_EQ(events.count("Obstacle") + events.count("OutScreen"), 0);
      EXPECT_EQ(g.robot().row(), 3);
      continue;
    }
    EXPECT_EQ(events.count(c.event), 1) << c.col << "," << c.row;
    EXPECT_FALSE(g.robot().moving());
    // Column 30 is the goal in row 2 alone; rows 1 and 3 of that column count as leaving the
    // ground. On a win the robot's column does change, while a refused step leaves it at 1.
    if (std::string(c.event) == "Win") {
      EXPECT_TRUE(done->IsVisible());
      EXPECT_EQ(g.robot().column(), 30);
      // Over once the well-done animation has finished.
      for (int i = 0; i < 60 && !g.isMiniGameOver(); ++i) mgtest::frame(g, own);
      EXPECT_TRUE(g.isMiniGameOver());
      EXPECT_EQ(events.count("Outro"), 1);
    } else {
      EXPECT_EQ(g.robot().column(), 1);
      EXPECT_FALSE(g.isMiniGameOver());
    }
  }
}

TEST_F(RobotPuzzleTest, ReplayTurnsTheRobotBackToFacingRightAndStartsANewRun) {
  enterOnEmptyMap();
  // From (1, 2) the cells are (1, 1), (1, 0), (2, 0) and then (2, -1). The robot turns before the
  // refused step, so it stays on (2, 0) facing up.
  program("UURUU");  // the fourth step leaves the ground upwards
  EXPECT_TRUE(touch(kGo));
  runUntilStopped();
  EXPECT_EQ(events.count("OutScreen"), 1);
  EXPECT_EQ(game->robot().facing(), FACE_UP);
  EXPECT_NEAR(game->robot().angle(), -1.57f, 1e-5f);
  EXPECT_EQ(game->robot().column(), 2);
  EXPECT_EQ(game->robot().row(), 0);

  // A value other than 120 is needed to show that replay resets the clock.
  game->setSecondsLeft(30);
  events.clear();
  EXPECT_TRUE(touch(kReplay));
  EXPECT_EQ(events.values("Replay"), std::vector<int>{0});
  EXPECT_EQ(game->robot().facing(), FACE_RIGHT);
  EXPECT_NEAR(game->robot().angle(), 0.0f, 1e-5f);
  EXPECT_EQ(robot->GetSkew().x, robot->GetSkew().y);
  EXPECT_EQ(game->robot().column(), 1);
  EXPECT_EQ(game->secondsLeft(), 120);
  EXPECT_TRUE(intro->IsPlaying());
  // While "321go" plays touches are not handled and nothing moves.
  EXPECT_FALSE(touch(kArrow[1]));
  EXPECT_FALSE(touch(kStepBtn[0], IMT_TouchDown));
  // Two seconds would normally cost two ticks, but the clock is held while the intro plays.
  mgtest::advanceSeconds(2);
  mgtest::frame(*game, scene);
  EXPECT_EQ(game->secondsLeft(), 120);
  // Just the scene is updated here, so the game gets no tick. The limit is 60 seconds, well above
  // the sprite's 14.5 (29 labels of half a second).
  for (int i = 0; i < 600 && intro->IsPlaying(); ++i) scene.update(0.1f);
  EXPECT_TRUE(touch(kArrow[1]));

  // Close ends the game at once.
  events.clear();
  EXPECT_TRUE(touch(kClose));
  EXPECT_TRUE(game->isMiniGameOver());
  EXPECT_EQ(events.values("Outro"), std::vector<int>{0});
}

TEST_F(RobotPuzzleTest, MapPlacesObjectsInTheirWindowsOnFreeCells) {
  for (int run = 0; run < 20; ++run) {
    mgtest::advanceSeconds(0.137);
    // The first run places objects through enter and the later ones through ResetRun, so both
    // paths must keep the same rules.
    if (run == 0) game->enter();
    else game->ResetRun();
    int tall = 0;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const ObstacleCell& cell = game->cell(c, r);
        if (cell.kind == OBS_EMPTY) continue;
        // The robot's start cell must stay free.
        EXPECT_FALSE(c == 1 && r == 2);
        EXPECT_GE(c, 2);
        FlashNode* node = map->GetChild(cell.name, false);
        ASSERT_NE(node, nullptr) << cell.name;
        EXPECT_TRUE(node->IsVisible());
        EXPECT_EQ(cell.name[0] - '0', cell.kind);
        // A tall object has one node but fills two cells, so comparing its node with each cell's
        // position would fail. It is counted here and checked after the loop.
        if (cell.kind == OBS_TALL_OBSTACLE) {
          ++tall;
          continue;
        }
        EXPECT_FLOAT_EQ(node->GetPosition().x, objectX(c));
        EXPECT_FLOAT_EQ(node->GetPosition().y, objectY(r));
      }
    // The tall obstacle covers its cell and the one below, in the first window.
    EXPECT_EQ(tall, 2);
    FlashNode* tallNode = map->GetChild("5_1", false);
    // Turns the position back into a cell: x = 122.25 gives (122.25 - 30.85) / 45.7 = 2. Rounding
    // absorbs the float error.
    const int c = (int)std::lround((tallNode->GetPosition().x - 30.85) / 45.7);
    const int r = (int)std::lround((tallNode->GetPosition().y - 26.85) / 45.7);
    EXPECT_GE(c, 2);
    EXPECT_LE(c, 7);
    EXPECT_EQ(game->cell(c, r).kind, OBS_TALL_OBSTACLE);
    EXPECT_EQ(game->cell(c, r + 1).name, "5_1");
    // The next obstacles go to the next windows.
    FlashNode* o1 = map->GetChild("4_1", false);
    FlashNode* o2 = map->GetChild("4_2", false);
    // The windows are six columns wide and start seven apart: 2 to 7, 9 to 14, 16 to 21.
    EXPECT_GE(o1->GetPosition().x, objectX(9));
    EXPECT_LE(o1->GetPosition().x, objectX(14));
    EXPECT_GE(o2->GetPosition().x, objectX(16));
    EXPECT_LE(o2->GetPosition().x, objectX(21));
  }
}

TEST_F(RobotPuzzleTest, MoreObjectsThanFreeCellsEndsPlacementWithATrace) {
  Scene own;
  FlashGroupNode* crowded = own.group(nullptr, "map");
  // At most two tall obstacles fit a column of a six-column window: 48 in all.
  for (int n = 1; n <= 60; ++n) own.node(crowded, ("5_" + std::to_string(n)).c_str());
  Game g({}, own.root.get());
  CaptureStdout();
  g.enter();
  const std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("no free cell"), std::string::npos);
  int cells = 0, shown = 0;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) cells += g.cell(c, r).kind == OBS_TALL_OBSTACLE;
  for (int n = 1; n <= 60; ++n) shown += crowded->GetChild("5_" + std::to_string(n), false)->IsVisible();
  // Every object shown must own exactly two cells, and one that found no place must be hidden. A
  // half-placed object would break this equation.
  EXPECT_EQ(cells, 2 * shown);
  // With room for 48 at most, some of the 60 must stay hidden. The lower limit catches placement
  // that gives up too early.
  EXPECT_LT(shown, 60);
  EXPECT_GT(shown, 30);
}

}  // namespace
