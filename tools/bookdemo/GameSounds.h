#pragma once
// The mini-game pages' sounds: their cues (package 0) and the pitch each is
// made of, shared by the generator (MiniGames.cpp) and the end-to-end checks
// that listen for them in a run's recording. No two start on the same
// pitch, so a recording tells which one sounded.

namespace bookdemo {

struct GameSound {
  const char* cue;
  const char* file;
  double hz;  // the pitch the checks listen for (the sound's first note)
  int ms;     // its length
};

// The robot puzzle (Scripts/Robot.lua, and the robot's own timeline for the
// stone and the bump).
inline constexpr GameSound kRobotArrow = {"RobotArrow", "robot_arrow.wav", 740, 90};
inline constexpr GameSound kRobotGo = {"RobotGo", "robot_go.wav", 262, 1400};
inline constexpr GameSound kRobotGem = {"RobotGem", "robot_gem.wav", 1320, 150};
inline constexpr GameSound kRobotHit = {"RobotHit", "robot_hit.wav", 147, 250};
// The zero-gravity game (Scripts/ZeroGravity.lua).
inline constexpr GameSound kZgCatch = {"ZgCatch", "zg_catch.wav", 1047, 220};
inline constexpr GameSound kZgWrong = {"ZgWrong", "zg_wrong.wav", 165, 400};
inline constexpr GameSound kZgBonus = {"ZgBonus", "zg_bonus.wav", 1397, 360};
// The stepping stones (Scripts/StepByStep.lua): a note for each stone, up
// the row, and a low one for a stone out of turn.
inline constexpr GameSound kStoneSteps[3] = {{"StoneStep1", "stone_1.wav", 587, 200},
                                             {"StoneStep2", "stone_2.wav", 698, 200},
                                             {"StoneStep3", "stone_3.wav", 831, 200}};
inline constexpr GameSound kStoneWrong = {"StoneWrong", "stone_wrong.wav", 175, 350};
// Every game's end: a won game's fanfare, and the falling notes of a game
// whose time ran out (the stepping stones' then offer to play again). A
// page that goes on waits for them first.
inline constexpr GameSound kGameWin = {"GameWin", "game_win.wav", 523, 1500};
inline constexpr GameSound kGameTimeUp = {"GameTimeUp", "game_time_up.wav", 370, 1400};

}  // namespace bookdemo
