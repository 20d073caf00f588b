#pragma once
// The shapes of the small letters the demo book has the child trace: each
// a few strokes in the letter's 100 x 100 box (y down), in the order and
// direction a hand writes them. A stroke runs from (x0, y0) through its
// bends, if any, to (x1, y1). The letter tracing activity (which follows a
// stroke's bends as straight segments) and the drawing popup both draw
// their letters from here.
#include <utility>
#include <vector>

namespace bookdemo {

struct Stroke {
  float x0, y0, x1, y1;
  std::vector<std::pair<float, float>> bends = {};
};

// The points of a stroke in order: its start, its bends, its end.
inline std::vector<std::pair<float, float>> StrokePoints(const Stroke& s) {
  std::vector<std::pair<float, float>> points{{s.x0, s.y0}};
  points.insert(points.end(), s.bends.begin(), s.bends.end());
  points.push_back({s.x1, s.y1});
  return points;
}

// "l" one stroke down; "t" down, curling to the right at its foot, and
// then across, shorter than its stem is tall and a third of the way down
// (a "t", not a cross); "b" its stem down, then
// its bowl from the stem round to the right and back; "a" its bowl from the
// top right round to the left and back, then its stem down on the right.
// Empty for any other letter.
inline std::vector<Stroke> LetterStrokes(char letter) {
  switch (letter) {
    case 'l': return {{50, 10, 50, 90}};
    case 't': return {{44, 10, 70, 84, {{44, 72}, {48, 84}, {58, 90}}}, {24, 36, 68, 36}};
    case 'b': return {{30, 10, 30, 90}, {30, 55, 30, 86, {{50, 44}, {70, 56}, {70, 78}, {50, 90}}}};
    case 'a': return {{70, 52, 70, 80, {{50, 42}, {30, 54}, {30, 78}, {50, 90}}}, {70, 40, 70, 90}};
    default: return {};
  }
}

}  // namespace bookdemo
