#pragma once
// Scripted input for the demo book's activity pages, shared by the runs that
// play them: strokes, shakes, the activity HUD's buttons, the page arrows
// that lead to the first activity, and the complaints a run must not print.
#include "support/BookRun.h"

#include "BookDemo.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace bookrun {

// The activity HUD's exit and restart buttons.
inline constexpr int kExitX = 460, kExitY = 46;
inline constexpr int kRestartX = 420, kRestartY = 46;

inline void add(std::vector<Input>& to, const std::vector<Input>& more) { to.insert(to.end(), more.begin(), more.end()); }

// Every input of `in` `frames` later.
inline std::vector<Input> shifted(std::vector<Input> in, long frames) {
  for (Input& i : in) i.frame += frames;
  return in;
}

// Meadow1 -> Meadow2 -> River1 -> River2 by the page arrows, from the book's
// start, as the stages of a run (runStagedAfter): each page's arrow tapped
// once the page has landed (its touch hint sounds), River1's once it has
// read itself aloud (its narration starts as the River spread, loaded on
// the worker in real time, opens), so that the binary choice of River2
// begins once the last tap has turned. `onMeadow2`: more input on Meadow2,
// written for its landing as its arrow is.
inline std::vector<Stage> wayToRiver2(const std::vector<Input>& onMeadow2 = {}) {
  std::vector<Input> meadow2 = tap(120, bookdemo::kNextX, bookdemo::kNextY);
  meadow2.insert(meadow2.begin(), onMeadow2.begin(), onMeadow2.end());
  return {{"Meadow1", soundStart("hint_show.wav"), 7, tap(80, bookdemo::kNextX, bookdemo::kNextY), true},
          {"Meadow2", soundStart("hint_show.wav"), 83, meadow2, true},
          {"River1 read aloud", "Audio/1_1_Level", 124, tap(400, bookdemo::kNextX, bookdemo::kNextY), true}};
}

// A finger put down on the first point, moved through the others and lifted
// on the last, two frames apart.
inline std::vector<Input> stroke(long frame, const std::vector<std::pair<int, int>>& points) {
  std::vector<Input> out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::string at = " " + std::to_string(points[i].first) + " " + std::to_string(points[i].second);
    out.push_back({frame + 2 * (long)i, (i == 0 ? "touch-down" : "touch-move") + at});
  }
  if (!points.empty())
    out.push_back({frame + 2 * (long)points.size(),
                   "touch-up " + std::to_string(points.back().first) + " " + std::to_string(points.back().second)});
  return out;
}

// A straight stroke in twenty steps.
inline std::vector<Input> line(long frame, int x0, int y0, int x1, int y1) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i <= 20; ++i) points.push_back({x0 + (x1 - x0) * i / 20, y0 + (y1 - y0) * i / 20});
  return stroke(frame, points);
}

// The tracing page's "t" on screen: its stem, from its green dot down and
// round its foot to its red dot (points 3 pixels apart, so that a finger
// sampled a quarter of a second apart stays within the stage's reach), and
// its bar, shorter than the stem is tall, across from (214, 122) to
// (258, 122).
inline std::vector<std::pair<int, int>> tracingTStem() {
  const std::pair<int, int> corners[] = {{234, 96}, {234, 156}, {238, 170}, {248, 176}, {260, 170}};
  std::vector<std::pair<int, int>> stem = {corners[0]};
  for (std::size_t k = 1; k < std::size(corners); ++k) {
    const auto [x0, y0] = corners[k - 1];
    const auto [x1, y1] = corners[k];
    const int steps = std::max(1, std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 3);
    for (int i = 1; i <= steps; ++i) stem.push_back({x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps});
  }
  return stem;
}
inline constexpr int kTracingTBarX0 = 214, kTracingTBarX1 = 258, kTracingTBarY = 122;

// A drag along the strip at the bottom of the letter cart's page that
// slides the cart, from the middle of the strip by `dx`, two frames a step.
inline std::vector<Input> slide(long frame, int dx) {
  constexpr int kStripX = 225, kStripY = 247;
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i <= 4; ++i) points.push_back({kStripX + dx * i / 4, kStripY});
  return stroke(frame, points);
}

// The letter cart's places, 1 to 3 from the left: the cart starts each
// asking under place 2. `cartTo` slides it from there to `place` along the
// strip (nothing for place 2).
inline std::vector<Input> cartTo(long frame, int place) {
  return place == 2 ? std::vector<Input>{} : slide(frame, 104 * (place - 2));
}

// The answers a usage log's run of an activity holds, in order: true for a
// right one.
inline std::vector<bool> answersOf(const std::string& run) {
  std::vector<bool> out;
  auto endsAt = [&](std::size_t at, const std::string& word) {
    return at >= word.size() && run.compare(at - word.size(), word.size(), word) == 0;
  };
  for (std::size_t at = run.find("Answer"); at != std::string::npos; at = run.find("Answer", at + 1)) {
    if (endsAt(at, "Correct")) out.push_back(true);
    else if (endsAt(at, "Wrong")) out.push_back(false);
  }
  return out;
}

// Where the letter cart deals its right tile is the standard generator's
// draw, drawn again at every asking, and what the page draws meanwhile
// depends on the answers before: a test learns it from the run. `tried`
// makes a run of the book whose cart goes to `place` at the asking
// `asking` (counted from 0; the askings before as the test plays them) and
// returns the usage log's run of the letter cart. The place of the right
// tile at that asking (0 when no run judged it).
inline int rightPlaceOfCart(std::size_t asking, const std::function<std::string(int place)>& tried) {
  for (int place : {1, 2}) {
    const std::vector<bool> answers = answersOf(tried(place));
    if (answers.size() <= asking) return 0;
    if (answers[asking]) return place;
  }
  return 3;
}

// Shake and drag (LearnShake): once shaken, the two words lie on the ground,
// one on the left place, one on the right; `shakeAnswer` drags the left one into
// the first blank (`leftFirst`) or the second, then the right one into the
// other blank, and presses the check button, which pops up once both are
// filled.
inline constexpr int kShakeLeftX = 186, kShakeRightX = 256, kShakeWordY = bookdemo::kShakeGroundY + 14;
inline constexpr int kShakeBlankX[2] = {94, 160}, kShakeBlankY = 56;
inline std::vector<Input> intoBlank(long frame, int groundX, int blank) {
  return stroke(frame, {{groundX, kShakeWordY}, {200, 160}, {140, 100}, {kShakeBlankX[blank], kShakeBlankY}});
}
inline std::vector<Input> shakeAnswer(long frame, bool leftFirst) {
  std::vector<Input> out = intoBlank(frame, kShakeLeftX, leftFirst ? 0 : 1);
  add(out, intoBlank(frame + 20, kShakeRightX, leftFirst ? 1 : 0));
  add(out, tap(frame + 70, bookdemo::kShakeCheckX + bookdemo::kShakeCheckSize / 2,
               bookdemo::kShakeCheckY + bookdemo::kShakeCheckSize / 2));
  return out;
}

// A shake: the device tilted hard one way and the other for six frames,
// then held still.
inline std::vector<Input> shake(long frame) {
  std::vector<Input> out;
  for (long i = 0; i < 6; ++i) out.push_back({frame + i, i % 2 ? "tilt -12 12 0" : "tilt 12 -12 0"});
  out.push_back({frame + 6, "tilt 0 0 0"});
  return out;
}

// Lines of the runner's output that say something failed, was refused, was
// not found or is lacking, or that an activity gave up.
inline std::vector<std::string> complaints(const std::string& out) {
  std::vector<std::string> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    for (const char* word : {"failed", "refused", "not found", "lacks", "the activity ends"})
      if (line.find(word) != std::string::npos) {
        found.push_back(line);
        break;
      }
  return found;
}

// How often a record occurs in a log (sbtest::count: not overlapping).
using sbtest::count;

// One activity's records in the usage log: from its start to the next
// activity's start (empty when it never started).
inline std::string runOf(const std::string& log, const std::string& activity) {
  const std::size_t start = log.find(activityStart(activity));
  if (start == std::string::npos) return "";
  return log.substr(start, log.find("ActivityStart", start + 1) - start);
}

}  // namespace bookrun
