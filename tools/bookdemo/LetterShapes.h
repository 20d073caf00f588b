#pragma once
// The shapes of the small letters the demo book has the child trace: each
// a few straight strokes in the letter's 100 x 100 box (y down), in the
// order and direction a hand writes them. The letter tracing activity and
// the drawing popup both draw their letters from here.
#include <vector>

namespace bookdemo {

struct Stroke {
  float x0, y0, x1, y1;
};

// "l" one stroke down; "t" down and then across; "b" its stem down, then
// its bowl from the stem across, down and back; "a" its bowl from the top
// right across, down and back, then its stem down on the right. Empty for
// any other letter.
inline std::vector<Stroke> LetterStrokes(char letter) {
  switch (letter) {
    case 'l': return {{50, 10, 50, 90}};
    case 't': return {{50, 10, 50, 90}, {20, 35, 80, 35}};
    case 'b': return {{30, 10, 30, 90}, {30, 45, 70, 45}, {70, 45, 70, 90}, {70, 90, 30, 90}};
    case 'a': return {{70, 45, 30, 45}, {30, 45, 30, 90}, {30, 90, 70, 90}, {70, 40, 70, 90}};
    default: return {};
  }
}

}  // namespace bookdemo
